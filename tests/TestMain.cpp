#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The parameter trees and hosted plug-ins expect a message manager on the test thread.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
