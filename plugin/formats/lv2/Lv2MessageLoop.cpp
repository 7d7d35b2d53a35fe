#include "plugin/formats/lv2/Lv2MessageLoop.h"

// The framework's plug-in message thread needs its X window system declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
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
