// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/formats/lv2/Lv2MessageLoop.h"

// The framework's plug-in message thread needs its X window system declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

// The one place the plug-in uses the framework's private classes: juce::detail::MessageThread
// and juce::detail::HostDrivenEventLoop, which the framework's own plug-in clients run their
// messages with. They may change in any release. On an upgrade, compare
// juce_audio_plugin_client/detail/juce_LinuxMessageThread.h (and how the framework's LV2 and
// VST3 clients use it) with what this file expects, then move the version below.
#if JUCE_MAJOR_VERSION != 8 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 6
    #error "Lv2MessageLoop.cpp relies on JUCE 8.0.6's private message-thread classes: check them for this version"
#endif
#include <juce_audio_plugin_client/detail/juce_LinuxMessageThread.h>

namespace vyre::lv2
{
struct PluginMessageThread::Shared
{
    juce::SharedResourcePointer<juce::detail::MessageThread> thread;
};

PluginMessageThread::PluginMessageThread() : shared (std::make_unique<Shared>()) {}
PluginMessageThread::~PluginMessageThread() = default;

struct HostDrivenMessageLoop::Shared
{
    juce::SharedResourcePointer<juce::detail::HostDrivenEventLoop> loop;
};

HostDrivenMessageLoop::HostDrivenMessageLoop() : shared (std::make_unique<Shared>()) {}
HostDrivenMessageLoop::~HostDrivenMessageLoop() = default;

void HostDrivenMessageLoop::runPendingMessages()
{
    shared->loop->processPendingEvents();
}
} // namespace vyre::lv2
