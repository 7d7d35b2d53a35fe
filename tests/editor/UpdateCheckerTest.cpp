// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/UpdateChecker.h"
#include "support/LocalHttpServer.h"
#include "support/MessageDelivery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vyre
{
namespace
{
using vyre::test::CannedResponse;
using vyre::test::LocalHttpServer;
using vyre::test::deliverPendingMessages;

constexpr const char* runningVersion = "1.0.1";
constexpr const char* versionPath = "/vyre-latest-version";
// Long enough for any job on a loaded machine; a job that needs it has hung.
constexpr int jobGraceMs = 30000;
// Short time-outs keep the slow-server cases short (the request rounds them up to whole seconds).
constexpr int shortTimeoutMs = 1000;
// Long enough that a close waiting for it would be unmistakable.
constexpr int longTimeoutMs = 60000;

juce::ThreadPool makeUpdatePool()
{
    return juce::ThreadPool (juce::ThreadPoolOptions {}.withNumberOfThreads (1));
}

// Waits until the pool has run every queued job (removing jobs would drop those not yet started).
bool waitForJobsToFinish (juce::ThreadPool& pool)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (jobGraceMs);

    while (pool.getNumJobs() > 0)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (1);
    }

    return true;
}

// What the editor would see: the versions handed to its callback.
struct CheckResult
{
    bool finished = false;
    std::vector<juce::String> shownVersions;
};

CheckResult runCheck (const juce::URL& endpoint, const juce::String& currentVersion = runningVersion,
                      int connectionTimeoutMs = Update::Checker::defaultConnectionTimeoutMs)
{
    juce::Component editor;
    auto pool = makeUpdatePool();
    CheckResult result;

    Update::Checker::check (pool, endpoint, currentVersion, editor,
                            [&result] (const juce::String& version)
                            {
                                EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
                                result.shownVersions.push_back (version);
                            },
                            connectionTimeoutMs);

    result.finished = waitForJobsToFinish (pool);
    deliverPendingMessages();
    return result;
}

CheckResult runCheckAgainst (const CannedResponse& response, const juce::String& currentVersion = runningVersion)
{
    LocalHttpServer server ({ { versionPath, response } });
    EXPECT_TRUE (server.isListening());
    return runCheck (server.url (versionPath), currentVersion);
}

std::string bodyOfLength (const std::string& start, size_t length)
{
    return start + std::string (length - start.size(), ' ');
}

TEST (UpdateVersionTest, ValidVersionsAreThreeGroupsOfOneToSixDigits)
{
    for (const auto* valid : { "1.0.1", "12.3.456", "0.0.0", "999999.999999.999999", " 1.0.2\n", "\t1.0.2 " })
        EXPECT_TRUE (Update::isValidVersion (valid)) << valid;

    for (const auto* invalid : { "1.0", "1.0.1.2", "1.a.0", "1..2", "1.0.1234567", "v1.0.2", "1.0.2-beta", "", ".1.0",
                                 "1.0.", "1.0.+2", "1.0.-2", "1. 0.2", "1,0,2", "\xef\xbc\x91.0.2" })
        EXPECT_FALSE (Update::isValidVersion (juce::String::fromUTF8 (invalid))) << invalid;
}

TEST (UpdateVersionTest, NewerMeansNumericallyGreaterMajorThenMinorThenPatch)
{
    struct Case { const char* remote; const char* current; bool newer; };
    const Case cases[] = {
        { "1.0.2", "1.0.1", true },    { "1.1.0", "1.0.1", true },   { "2.0.0", "1.0.1", true },
        { "1.0.1", "1.0.1", false },   { "1.0.0", "1.0.1", false },  { "0.9.9", "1.0.1", false },
        { "1.0.10", "1.0.9", true },   { "1.0.9", "1.0.10", false }, { "1.2.0", "1.10.0", false },
        { "01.0.2", "1.0.1", true },   { "1.0.01", "1.0.1", false }, { "10.0.0", "9.99.999", true },
        { "v1.0.2", "1.0.1", false },  { "1.0.2", "1.0", false },    { "1.0.2-beta", "1.0.1", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Update::isNewerVersion (c.remote, c.current), c.newer) << c.remote << " against " << c.current;
}

TEST (UpdateCheckTest, OnlyANewerVersionInAnOkAnswerReachesTheEditorTrimmed)
{
    struct Case { const char* name; CannedResponse response; std::vector<juce::String> shown; };
    const Case cases[] = {
        { "newer patch", CannedResponse::http ("200 OK", "1.0.2"), { "1.0.2" } },
        { "newer minor", CannedResponse::http ("200 OK", "1.1.0"), { "1.1.0" } },
        { "newer major", CannedResponse::http ("200 OK", "2.0.0"), { "2.0.0" } },
        { "padded", CannedResponse::http ("200 OK", " 1.0.2\n"), { "1.0.2" } },
        { "63 bytes", CannedResponse::http ("200 OK", bodyOfLength ("1.0.2", 63)), { "1.0.2" } },
        { "same", CannedResponse::http ("200 OK", "1.0.1"), {} },
        { "older", CannedResponse::http ("200 OK", "0.9.9"), {} },
        { "prefixed", CannedResponse::http ("200 OK", "v1.0.2"), {} },
        { "two parts", CannedResponse::http ("200 OK", "1.0"), {} },
        { "suffixed", CannedResponse::http ("200 OK", "1.0.2-beta"), {} },
        { "empty body", CannedResponse::http ("200 OK", ""), {} },
        { "64 bytes", CannedResponse::http ("200 OK", bodyOfLength ("1.0.2", 64)), {} },
        { "long body", CannedResponse::http ("200 OK", bodyOfLength ("1.0.2", 100000)), {} },
        { "NUL inside", CannedResponse::http ("200 OK", std::string ("1.0.2\0x", 7)), {} },
        { "not found", CannedResponse::http ("404 Not Found", "1.0.2"), {} },
        { "server error", CannedResponse::http ("500 Internal Server Error", "1.0.2"), {} },
        { "no content", CannedResponse::http ("204 No Content", ""), {} },
        { "not HTTP", { "1.0.2\r\n", false }, {} },
    };

    for (const auto& c : cases)
    {
        const auto result = runCheckAgainst (c.response);
        EXPECT_TRUE (result.finished) << c.name;
        EXPECT_EQ (result.shownVersions, c.shown) << c.name;
    }
}

TEST (UpdateCheckTest, NumericComparisonReachesTheEditor)
{
    EXPECT_EQ (runCheckAgainst (CannedResponse::http ("200 OK", "1.0.10"), "1.0.9").shownVersions,
               std::vector<juce::String> { "1.0.10" });
}

TEST (UpdateCheckTest, RedirectsAreNotFollowed)
{
    for (const auto* status : { "301 Moved Permanently", "302 Found" })
    {
        LocalHttpServer server ({ { versionPath, CannedResponse::http (status, "", "Location: /moved\r\n") },
                                  { "/moved", CannedResponse::http ("200 OK", "9.9.9") } });
        const auto result = runCheck (server.url (versionPath));
        EXPECT_TRUE (result.finished) << status;
        EXPECT_TRUE (result.shownVersions.empty()) << status;
        EXPECT_EQ (server.getRequestCount(), 1) << status;
    }
}

TEST (UpdateCheckTest, ServersThatStopAnsweringTimeOutSilently)
{
    const CannedResponse silent { "", true };
    const CannedResponse stalledInBody { "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n1.0", true };

    for (const auto& response : { silent, stalledInBody })
    {
        LocalHttpServer server ({ { versionPath, response } });
        const auto result = runCheck (server.url (versionPath), runningVersion, shortTimeoutMs);
        EXPECT_TRUE (result.finished);
        EXPECT_TRUE (result.shownVersions.empty());
    }
}

/** A port on 127.0.0.1 that is bound but not listening: it refuses connections, and stays this
    process's own, where a closed one could be taken by a server of a test running beside this one. */
class RefusingPort
{
public:
    RefusingPort()
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);
        if (socketHandle >= 0 && ::bind (socketHandle, reinterpret_cast<sockaddr*> (&address), length) == 0
            && ::getsockname (socketHandle, reinterpret_cast<sockaddr*> (&address), &length) == 0)
            boundPort = ntohs (address.sin_port);
    }

    ~RefusingPort() { ::close (socketHandle); }

    RefusingPort (const RefusingPort&) = delete;
    RefusingPort& operator= (const RefusingPort&) = delete;

    /** The bound port, or 0 when none could be bound. */
    int port() const { return boundPort; }

private:
    const int socketHandle = ::socket (AF_INET, SOCK_STREAM, 0);
    int boundPort = 0;
};

TEST (UpdateCheckTest, NoServerAtTheAddressIsSilent)
{
    const RefusingPort reserved;
    const auto port = reserved.port();
    ASSERT_GT (port, 0);

    const auto result = runCheck (juce::URL ("http://127.0.0.1:" + juce::String (port) + versionPath));
    EXPECT_TRUE (result.finished);
    EXPECT_TRUE (result.shownVersions.empty());
}

TEST (UpdateCheckTest, ClosingTheEditorDuringAStalledAnswerDoesNotWaitForTheTimeOut)
{
    const CannedResponse silent { "", true };
    const CannedResponse stalledInBody { "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n1.0", true };

    for (const auto& response : { silent, stalledInBody })
    {
        LocalHttpServer server ({ { versionPath, response } });
        juce::Component editor;
        auto pool = makeUpdatePool();
        bool shown = false;

        Update::Checker::check (pool, server.url (versionPath), runningVersion, editor,
                                [&shown] (const juce::String&) { shown = true; }, longTimeoutMs);
        ASSERT_TRUE (server.waitUntilAnswered (jobGraceMs));

        // What the editor's destructor does: stop the pool's job, waiting without a limit.
        const auto closeStartMs = juce::Time::getMillisecondCounterHiRes();
        EXPECT_TRUE (pool.removeAllJobs (true, -1));
        const auto closeMs = juce::Time::getMillisecondCounterHiRes() - closeStartMs;

        EXPECT_LT (closeMs, Update::Checker::defaultConnectionTimeoutMs);
        deliverPendingMessages();
        EXPECT_FALSE (shown);
    }
}

TEST (UpdateCheckTest, AResultArrivingAfterTheEditorClosedIsDropped)
{
    LocalHttpServer server ({ { versionPath, CannedResponse::http ("200 OK", "1.0.2") } });
    auto pool = makeUpdatePool();
    bool shown = false;

    {
        juce::Component editor;
        Update::Checker::check (pool, server.url (versionPath), runningVersion, editor,
                                [&shown] (const juce::String&) { shown = true; });
        // The answer is posted to the message thread, which is busy here until the editor is gone.
        ASSERT_TRUE (waitForJobsToFinish (pool));
    }

    deliverPendingMessages();
    EXPECT_FALSE (shown);
}

TEST (UpdateGateTest, TheEditorChecksOnlyOverHttpsWhenNotSwitchedOff)
{
    struct Case { const char* endpoint; bool enabledInSettings; const char* optOut; bool allowed; };
    const Case cases[] = {
        { "https://velmarok.example/vyre-latest-version", true, "", true },
        { "HTTPS://velmarok.example/vyre-latest-version", true, "", true },
        { "http://velmarok.example/vyre-latest-version", true, "", false },
        { "ftp://velmarok.example/vyre-latest-version", true, "", false },
        { "velmarok.example/vyre-latest-version", true, "", false },
        { "", true, "", false },
        { "https://velmarok.example/vyre-latest-version", false, "", false },
        { "https://velmarok.example/vyre-latest-version", true, "1", false },
        { "https://velmarok.example/vyre-latest-version", true, " true ", false },
        { "https://velmarok.example/vyre-latest-version", true, "YES", false },
        { "https://velmarok.example/vyre-latest-version", true, "0", true },
        { "https://velmarok.example/vyre-latest-version", true, "no", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Update::isCheckAllowed (juce::URL (c.endpoint), c.enabledInSettings, c.optOut), c.allowed)
            << c.endpoint << ", settings " << c.enabledInSettings << ", opt-out '" << c.optOut << "'";
}

TEST (UpdateGateTest, TheEnvironmentVariableSwitchesTheCheckOff)
{
    const auto endpoint = juce::URL ("https://velmarok.example/vyre-latest-version");

    ::unsetenv (Update::optOutEnvironmentVariable);
    EXPECT_TRUE (Update::isCheckAllowed (endpoint, true));

    ::setenv (Update::optOutEnvironmentVariable, "1", 1);
    EXPECT_FALSE (Update::isCheckAllowed (endpoint, true));
    ::unsetenv (Update::optOutEnvironmentVariable);
}
} // namespace
} // namespace vyre
