// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>
#include <map>
#include <memory>
#include <string>

namespace vyre::test
{
/** A canned answer: bytes sent as they are, then the connection is either closed or held open
    without another byte until the server stops (a stalled server). */
struct CannedResponse
{
    std::string bytes;
    bool stallAfterSending = false;

    /** A complete HTTP/1.1 answer with the given status line and body. */
    static CannedResponse http (const std::string& status, const std::string& body, const std::string& extraHeaders = {})
    {
        return { "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string (body.size())
                     + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body,
                 false };
    }
};

/** An HTTP server on 127.0.0.1 and a free port, answering each path with a canned response,
    one connection at a time. Unknown paths get 404. */
class LocalHttpServer final : private juce::Thread
{
public:
    explicit LocalHttpServer (std::map<std::string, CannedResponse> routesToServe)
        : juce::Thread ("Local HTTP server"),
          routes (std::move (routesToServe)),
          // A client that hangs up before reading everything must not end the test process.
          previousBrokenPipeHandler (std::signal (SIGPIPE, SIG_IGN))
    {
        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    ~LocalHttpServer() override
    {
        stopThread (5000);
        listener.close();
        std::signal (SIGPIPE, previousBrokenPipeHandler);
    }

    bool isListening() const { return isThreadRunning(); }

    /** The address of a path on this server, "http://127.0.0.1:port/path". */
    juce::URL url (const std::string& path) const
    {
        return juce::URL ("http://127.0.0.1:" + juce::String (listener.getBoundPort()) + juce::String (path));
    }

    /** Signalled once a response has been sent (for a stalled one: the part before the stall). */
    bool waitUntilAnswered (int timeoutMs) { return answered.wait (timeoutMs); }

    /** How many requests arrived. */
    int getRequestCount() const { return requestCount.load(); }

private:
    static constexpr int pollIntervalMs = 20;
    static constexpr int maxRequestHeadBytes = 16384;

    void run() override
    {
        while (! threadShouldExit())
        {
            if (listener.waitUntilReady (true, pollIntervalMs) != 1)
                continue;

            if (std::unique_ptr<juce::StreamingSocket> connection { listener.waitForNextConnection() })
                serve (*connection);
        }
    }

    void serve (juce::StreamingSocket& connection)
    {
        const auto path = readRequestPath (connection);
        ++requestCount;

        const auto route = routes.find (path);
        const auto response = route != routes.end() ? route->second : CannedResponse::http ("404 Not Found", "");

        connection.write (response.bytes.data(), static_cast<int> (response.bytes.size()));
        answered.signal();

        while (response.stallAfterSending && ! threadShouldExit())
            wait (pollIntervalMs);
    }

    // The path of the request line "GET /path HTTP/1.1", once the whole head has arrived.
    std::string readRequestPath (juce::StreamingSocket& connection)
    {
        std::string head;

        while (head.find ("\r\n\r\n") == std::string::npos && head.size() < maxRequestHeadBytes && ! threadShouldExit())
        {
            if (connection.waitUntilReady (true, pollIntervalMs) != 1)
                continue;

            char buffer[1024];
            const auto numRead = connection.read (buffer, sizeof (buffer), false);

            if (numRead <= 0)
                break;

            head.append (buffer, static_cast<size_t> (numRead));
        }

        const auto pathStart = head.find (' ') + 1;
        return head.substr (pathStart, head.find (' ', pathStart) - pathStart);
    }

    const std::map<std::string, CannedResponse> routes;
    const decltype (SIG_IGN) previousBrokenPipeHandler;
    juce::StreamingSocket listener;
    juce::WaitableEvent answered { true };
    std::atomic<int> requestCount { 0 };
};
} // namespace vyre::test
