// SPDX-License-Identifier: AGPL-3.0-or-later
#include "editor/PeakHold.h"

#include <algorithm>

namespace vyre
{
namespace
{
constexpr double holdSeconds = 2.0;
constexpr double fallDbPerSecond = 15.0;
} // namespace

void PeakHold::reset() noexcept
{
    peakHoldDb = restingPeakDb;
    peakHoldTime = 0.0;
    lastMeterTime = 0.0;
}

float PeakHold::advance (float levelDb, double timeSeconds) noexcept
{
    const auto elapsedSeconds = lastMeterTime > 0.0 ? timeSeconds - lastMeterTime : 0.0;
    lastMeterTime = timeSeconds;

    if (levelDb >= peakHoldDb)
    {
        peakHoldDb = levelDb;
        peakHoldTime = timeSeconds;
    }
    else if (timeSeconds - peakHoldTime > holdSeconds)
    {
        peakHoldDb = std::max (static_cast<float> (peakHoldDb - fallDbPerSecond * elapsedSeconds), levelDb);
    }
    return peakHoldDb;
}
} // namespace vyre
