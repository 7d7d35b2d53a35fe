// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>

namespace vyre::render
{
/** A one-line progress bar redrawn in place with carriage returns; meant for a terminal. */
class ProgressBar
{
public:
    /** Draws nothing until the first show(). */
    explicit ProgressBar (std::ostream& stream) noexcept;

    /** Redraws the bar when the whole percentage or the detail after it has changed. */
    void show (double fractionDone, const std::string& detail = {});
    /** Erases the bar so that the next output starts on a clean line. */
    void finish();
    /** What finish() writes: the bar's line blanked, the cursor back at its start. */
    static std::string erasingText();

private:
    std::ostream& stream;
    int shownPercent = -1;
    std::string shownDetail;
};
} // namespace vyre::render
