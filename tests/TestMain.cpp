// SPDX-License-Identifier: AGPL-3.0-or-later
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

// The parameter trees and hosted plug-ins expect a message manager on the test thread.
int main (int argc, char** argv)
{
   #if VYRE_TESTS_ACT_AS_DESKTOP_APP
    // Plug-in hosts are desktop applications, and the framework treats those differently under X:
    // it readies Xlib for threads and keeps X errors (such as a missing window manager's atoms)
    // from ending the process. The factory is never called.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
   #endif

    // Without a display of its own a test must find none: the framework would open ":0", which may be
    // the virtual display of another test that ctest runs beside this one, and end with it.
    if (const auto* display = std::getenv ("DISPLAY"); display == nullptr || *display == '\0')
        setenv ("DISPLAY", "none", 1);

    const juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
