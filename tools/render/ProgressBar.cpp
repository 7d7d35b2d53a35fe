// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/ProgressBar.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vyre::render
{
namespace
{
    constexpr int barWidth = 40;
    constexpr int fullPercent = 100;
    constexpr size_t maximumDetailLength = 40;
    constexpr int lineWidth = barWidth + 24 + static_cast<int> (maximumDetailLength);
} // namespace

ProgressBar::ProgressBar (std::ostream& output) noexcept : stream (output)
{
}

void ProgressBar::show (double fractionDone, const std::string& detail)
{
    const auto fraction = std::clamp (fractionDone, 0.0, 1.0);
    const auto percent = static_cast<int> (std::floor (fraction * fullPercent));
    const auto shortDetail = detail.substr (0, maximumDetailLength);
    if (percent == shownPercent && shortDetail == shownDetail)
        return;
    // A shorter line than the last one must not leave the end of the last one standing.
    const auto shrinks = shortDetail.size() < shownDetail.size();
    shownPercent = percent;
    shownDetail = shortDetail;

    const auto filled = static_cast<size_t> (percent * barWidth / fullPercent);
    stream << (shrinks ? erasingText() : "\r") << "rendering [" << std::string (filled, '#') << std::string (barWidth - filled, '.')
           << "] " << percent << " %" << (shortDetail.empty() ? "" : ", ") << shortDetail << std::flush;
}

void ProgressBar::finish()
{
    if (shownPercent < 0)
        return;
    stream << erasingText() << std::flush;
    shownPercent = -1;
    shownDetail.clear();
}

std::string ProgressBar::erasingText()
{
    return '\r' + std::string (lineWidth, ' ') + '\r';
}
} // namespace vyre::render
