// SPDX-License-Identifier: AGPL-3.0-or-later
// The plug-in's own message thread, which runs the framework's messages while no host drives
// them: it sleeps while nothing waits, yet messages and timers reach it at once, and a host takes
// the messages over (and gives them back) without delay. A process of its own, as in a host: the
// test thread is no message thread until a host-driven loop makes it one.
#include "plugin/formats/lv2/Lv2MessageLoop.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

// Long enough for any thread of a loaded machine to be scheduled; a thread that missed its
// wake-up would wait forever.
constexpr auto mostDeliveryTime = std::chrono::milliseconds (500);
constexpr auto rest = std::chrono::seconds (1);

pid_t currentThreadId()
{
    return static_cast<pid_t> (syscall (SYS_gettid));
}

/** How often a thread of this process has woken from a wait so far. */
long wakeUpsOf (pid_t thread)
{
    std::ifstream status ("/proc/self/task/" + std::to_string (thread) + "/status");
    constexpr std::string_view field = "voluntary_ctxt_switches:";
    for (std::string line; std::getline (status, line);)
        if (line.starts_with (field))
            return std::stol (line.substr (field.size()));
    return -1;
}

/** Where a message ran, and how long after it was posted. */
struct Delivery
{
    pid_t thread = 0;
    Clock::duration delay {};
};

/** Posts a message from this thread and waits for it, running messages here while a host loop is given. */
std::optional<Delivery> postAndWait (vyre::lv2::HostDrivenMessageLoop* hostLoop = nullptr)
{
    juce::WaitableEvent delivered;
    Delivery delivery;
    const auto posted = Clock::now();
    juce::MessageManager::callAsync ([&]
    {
        delivery = { currentThreadId(), Clock::now() - posted };
        delivered.signal();
    });
    if (hostLoop != nullptr)
        hostLoop->runPendingMessages();
    if (! delivered.wait (static_cast<double> (std::chrono::milliseconds (mostDeliveryTime).count())))
        return std::nullopt;
    return delivery;
}

class PluginMessageThread : public testing::Test
{
protected:
    // As in the plug-in: the framework first, then its message thread.
    juce::ScopedJuceInitialiser_GUI framework;
    std::optional<vyre::lv2::PluginMessageThread> messageThread { std::in_place };
};

TEST_F (PluginMessageThread, SleepsWhileNothingWaitsAndRunsAMessageAtOnceAfterwards)
{
    const auto first = postAndWait();
    ASSERT_TRUE (first.has_value());
    ASSERT_NE (first->thread, currentThreadId());

    const auto wakeUpsBefore = wakeUpsOf (first->thread);
    std::this_thread::sleep_for (rest);
    EXPECT_LE (wakeUpsOf (first->thread) - wakeUpsBefore, 1);

    const auto afterRest = postAndWait();
    ASSERT_TRUE (afterRest.has_value());
    EXPECT_EQ (afterRest->thread, first->thread);
    EXPECT_LE (afterRest->delay, mostDeliveryTime);
}

TEST_F (PluginMessageThread, ATimerKeepsItsRate)
{
    constexpr int intervalMs = 20;
    constexpr int expectedCallbacks = 1000 / intervalMs;

    struct Counter final : juce::Timer
    {
        std::atomic<int> callbacks { 0 };
        void timerCallback() override { ++callbacks; }
    } counter;

    // Timers start and stop on the message thread.
    juce::MessageManager::callAsync ([&] { counter.startTimer (intervalMs); });
    std::this_thread::sleep_for (rest);
    juce::WaitableEvent stopped;
    juce::MessageManager::callAsync ([&] { counter.stopTimer(); stopped.signal(); });
    ASSERT_TRUE (stopped.wait (static_cast<double> (std::chrono::milliseconds (mostDeliveryTime).count())));

    EXPECT_GE (counter.callbacks.load(), expectedCallbacks / 2);
    EXPECT_LE (counter.callbacks.load(), expectedCallbacks + 1);
}

TEST_F (PluginMessageThread, AHostTakesTheMessagesOverAndGivesThemBackWithoutDelay)
{
    const auto own = postAndWait();
    ASSERT_TRUE (own.has_value());
    std::this_thread::sleep_for (rest);

    {
        const auto takeOverStart = Clock::now();
        vyre::lv2::HostDrivenMessageLoop hostLoop;
        EXPECT_LE (Clock::now() - takeOverStart, mostDeliveryTime);

        const auto onHost = postAndWait (&hostLoop);
        ASSERT_TRUE (onHost.has_value());
        EXPECT_EQ (onHost->thread, currentThreadId());
    }

    const auto givenBack = postAndWait();
    ASSERT_TRUE (givenBack.has_value());
    EXPECT_NE (givenBack->thread, currentThreadId());
    EXPECT_LE (givenBack->delay, mostDeliveryTime);
}

TEST_F (PluginMessageThread, EndsWithoutDelayAfterARest)
{
    ASSERT_TRUE (postAndWait().has_value());
    std::this_thread::sleep_for (rest);

    const auto endStart = Clock::now();
    messageThread.reset();
    EXPECT_LE (Clock::now() - endStart, mostDeliveryTime);
}
} // namespace
