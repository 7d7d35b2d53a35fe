// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <memory>

// The framework's messages (timers, repaints, async updates) inside an LV2 host, as the
// framework's own plug-in client runs them: a thread of the plug-in's while no editor is open,
// and the host's editor thread, from its idle calls, while one is.
namespace vyre::lv2
{
/** Keeps the plug-in's message thread alive; shared by every instance in the process. */
class PluginMessageThread
{
public:
    PluginMessageThread();
    ~PluginMessageThread();
    PluginMessageThread (const PluginMessageThread&) = delete;
    PluginMessageThread& operator= (const PluginMessageThread&) = delete;

private:
    struct Shared;
    std::unique_ptr<Shared> shared;
};

/** While it lives, the calling thread is the message thread and runs the messages on each idle call. */
class HostDrivenMessageLoop
{
public:
    HostDrivenMessageLoop();
    ~HostDrivenMessageLoop();
    HostDrivenMessageLoop (const HostDrivenMessageLoop&) = delete;
    HostDrivenMessageLoop& operator= (const HostDrivenMessageLoop&) = delete;

    /** Runs every message that is waiting. */
    void runPendingMessages();

private:
    struct Shared;
    std::unique_ptr<Shared> shared;
};
} // namespace vyre::lv2
