#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The parameter trees and hosted plug-ins expect a message manager on the test thread.
int main (int argc, char** argv)
{
   #if VYRE_TESTS_ACT_AS_DESKTOP_APP
    // Plug-in hosts are desktop applications, and the framework treats those differently under X:
    // it readies Xlib for threads and keeps X errors (such as a missing window manager's atoms)
    // from ending the process. The factory is never called.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
   #endif

    const juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
