// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/Decibels.h"

#include <juce_core/juce_core.h>

namespace vyre
{
/**
    The output meter's held peak: it jumps up to every new maximum, stays for two seconds,
    then falls at 15 dB per second until it meets the level.
*/
class PeakHold
{
public:
    /** Held peak at -100 dB and the clock forgotten, as when the host starts playing. */
    void reset() noexcept;
    /** One frame at timeSeconds with the current level; returns the held peak in dB. */
    float advance (float levelDb, double timeSeconds) noexcept;
    /** Forgets when the last frame was, so that the next one counts no time passed. */
    void forgetClock() noexcept { lastMeterTime = 0.0; }
    /** True when the held peak equals this level, so that it stays while the level does. */
    bool isSettledAt (float levelDb) const noexcept { return juce::exactlyEqual (peakHoldDb, levelDb); }
    /** The held peak in dB. */
    float getPeakDb() const noexcept { return peakHoldDb; }

private:
    float peakHoldDb = restingPeakDb;
    double peakHoldTime = 0.0;
    double lastMeterTime = 0.0;

    static constexpr float restingPeakDb = vyre::dsp::minusInfinityDb;
};
} // namespace vyre
