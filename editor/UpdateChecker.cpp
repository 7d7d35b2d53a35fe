// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/UpdateChecker.h"

#include <array>
#include <cstring>
#include <optional>

namespace vyre::Update
{
namespace
{
constexpr int versionPartCount = 3;
constexpr int maxVersionPartLength = 6;
constexpr int httpOk = 200;

std::optional<std::array<int, versionPartCount>> parseVersion (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text.trim(), ".", {});

    if (parts.size() != versionPartCount)
        return std::nullopt;

    std::array<int, versionPartCount> numbers {};

    for (size_t index = 0; index < numbers.size(); ++index)
    {
        const auto& part = parts.getReference (static_cast<int> (index));

        if (part.isEmpty() || part.length() > maxVersionPartLength || ! part.containsOnly ("0123456789"))
            return std::nullopt;

        numbers[index] = part.getIntValue();
    }

    return numbers;
}

/** The trimmed body text when it is 1 to maxBodyBytes - 1 bytes of UTF-8 without NUL. */
std::optional<juce::String> bodyText (const char* bytes, int numBytes)
{
    if (numBytes < 1 || numBytes >= Checker::maxBodyBytes)
        return std::nullopt;

    if (std::memchr (bytes, 0, static_cast<size_t> (numBytes)) != nullptr
        || ! juce::CharPointer_UTF8::isValidString (bytes, numBytes))
        return std::nullopt;

    return juce::String::fromUTF8 (bytes, numBytes).trim();
}

/** One version request. The request is cancelled as soon as the pool asks the job to stop, so
    that an editor closing during a stalled answer does not wait for the time-outs. */
class VersionCheckJob final : public juce::ThreadPoolJob,
                              private juce::Thread::Listener
{
public:
    VersionCheckJob (const juce::URL& endpointToAsk,
                     const juce::String& runningVersion,
                     std::function<void (const juce::String&)> onNewer,
                     int timeoutMs)
        : juce::ThreadPoolJob ("Vyre update check"),
          endpoint (endpointToAsk),
          currentVersion (runningVersion),
          onNewerVersion (std::move (onNewer)),
          connectionTimeoutMs (timeoutMs)
    {
        addListener (this);
    }

    ~VersionCheckJob() override { removeListener (this); }

    JobStatus runJob() override
    {
        const auto remoteVersion = fetchRemoteVersion();

        if (remoteVersion && isNewerVersion (*remoteVersion, currentVersion))
            juce::MessageManager::callAsync ([callback = std::move (onNewerVersion), version = *remoteVersion]
                                             { callback (version); });

        return jobHasFinished;
    }

private:
    std::optional<juce::String> fetchRemoteVersion()
    {
        juce::WebInputStream request (endpoint, false);
        request.withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (0);

        setActiveRequest (&request);
        const auto connected = ! shouldExit() && request.connect (nullptr);
        std::optional<juce::String> text;

        if (connected && request.getStatusCode() == httpOk)
        {
            std::array<char, Checker::maxBodyBytes> body {};
            const auto numBytes = readBody (request, body);
            text = bodyText (body.data(), numBytes);
        }

        setActiveRequest (nullptr);
        return text;
    }

    static int readBody (juce::InputStream& stream, std::array<char, Checker::maxBodyBytes>& body)
    {
        int numBytes = 0;

        while (numBytes < Checker::maxBodyBytes)
        {
            const auto numRead = stream.read (body.data() + numBytes, Checker::maxBodyBytes - numBytes);

            if (numRead <= 0)
                break;

            numBytes += numRead;
        }

        return numBytes;
    }

    void setActiveRequest (juce::WebInputStream* request)
    {
        const juce::ScopedLock lock (requestLock);
        activeRequest = request;
    }

    void exitSignalSent() override
    {
        const juce::ScopedLock lock (requestLock);

        if (activeRequest != nullptr)
            activeRequest->cancel();
    }

    const juce::URL endpoint;
    const juce::String currentVersion;
    std::function<void (const juce::String&)> onNewerVersion;
    const int connectionTimeoutMs;

    juce::CriticalSection requestLock;
    juce::WebInputStream* activeRequest = nullptr;
};

bool isOptOutSet (const juce::String& optOutValue)
{
    const auto value = optOutValue.trim();
    for (const auto* on : { "1", "true", "yes", "on" })
        if (value.equalsIgnoreCase (on))
            return true;
    return false;
}
} // namespace

bool isValidVersion (const juce::String& text)
{
    return parseVersion (text).has_value();
}

bool isNewerVersion (const juce::String& remoteVersion, const juce::String& currentVersion)
{
    const auto remote = parseVersion (remoteVersion);
    const auto current = parseVersion (currentVersion);
    return remote && current && *remote > *current;
}

bool isCheckAllowed (const juce::URL& endpoint, bool enabledInSettings, const juce::String& optOutValue)
{
    return endpoint.toString (true).startsWithIgnoreCase ("https://") && enabledInSettings && ! isOptOutSet (optOutValue);
}

bool isCheckAllowed (const juce::URL& endpoint, bool enabledInSettings)
{
    return isCheckAllowed (endpoint, enabledInSettings,
                           juce::SystemStats::getEnvironmentVariable (optOutEnvironmentVariable, {}));
}

void Checker::check (juce::ThreadPool& pool,
                     const juce::URL& endpoint,
                     const juce::String& currentVersion,
                     juce::Component& owner,
                     std::function<void (const juce::String&)> onNewerVersion,
                     int connectionTimeoutMs)
{
    auto deliverWhileOwnerExists = [safeOwner = juce::Component::SafePointer<juce::Component> (&owner),
                                    callback = std::move (onNewerVersion)] (const juce::String& version)
    {
        if (safeOwner != nullptr)
            callback (version);
    };

    pool.addJob (new VersionCheckJob (endpoint, currentVersion, std::move (deliverWhileOwnerExists), connectionTimeoutMs),
                 true);
}
} // namespace vyre::Update
