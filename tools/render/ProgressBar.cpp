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
    constexpr int lineWidth = barWidth + 24;
} // namespace

ProgressBar::ProgressBar (std::ostream& output) noexcept : stream (output)
{
}

void ProgressBar::show (double fractionDone)
{
    const auto fraction = std::clamp (fractionDone, 0.0, 1.0);
    const auto percent = static_cast<int> (std::floor (fraction * fullPercent));
    if (percent == shownPercent)
        return;
    shownPercent = percent;

    const auto filled = static_cast<size_t> (percent * barWidth / fullPercent);
    stream << "\rrendering [" << std::string (filled, '#') << std::string (barWidth - filled, '.') << "] "
           << percent << " %" << std::flush;
}

void ProgressBar::finish()
{
    if (shownPercent < 0)
        return;
    stream << erasingText() << std::flush;
    shownPercent = -1;
}

std::string ProgressBar::erasingText()
{
    return '\r' + std::string (lineWidth, ' ') + '\r';
}
} // namespace vyre::render
