// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/BrowserLauncher.h"
#include "testkit/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <sys/wait.h>

namespace vyre
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
// True while this process has a child, running or finished and not yet reaped.
bool hasChildren()
{
    int status = 0;
    return ! (::waitpid (-1, &status, WNOHANG) < 0 && errno == ECHILD);
}

// The launched program runs on its own; the deadline only keeps a broken launch from hanging the suite.
bool appears (const juce::File& file)
{
    for (int attempt = 0; attempt < 2000 && ! file.exists(); ++attempt)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return file.exists();
}

TEST (BrowserLauncher, LeavesNoChildBehindAndHandsTheAddressOverAsOneArgument)
{
    const vyre::test::TemporaryFolder folder;
    // touch stands in for the browser: the file it makes is named by the argument exactly as it
    // arrived, which a shell would have split at the spaces and expanded.
    const auto page = folder.file ("vyre-manual?a=1&b='2' $(id) ; x");
    const std::vector<std::string> programs { "/nonexistent/browser", "touch" };

    ASSERT_TRUE (BrowserLauncher::launchDetached (programs, page.getFullPathName().toStdString()));
    EXPECT_FALSE (hasChildren());
    EXPECT_TRUE (appears (page));
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}
#endif
} // namespace
} // namespace vyre
