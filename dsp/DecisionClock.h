// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>

namespace vyre::dsp
{
/**
    When a stage that decides at intervals (the de-esser's gain, the loudness compensation)
    decides: every interval samples of the stream, counted on the stream's own samples across the
    host's calls. Any split of the stream into blocks then meets the decisions at the same samples,
    so the effect does not depend on the host's block size.
*/
class DecisionClock
{
public:
    /** 64 samples at 48 kHz, the same time at every rate. */
    static constexpr double intervalSeconds = 64.0 / 48000.0;
    /** The stages' time behaviour was tuned on blocks of 512 samples at 48 kHz. */
    static constexpr double tunedBlockSeconds = 512.0 / 48000.0;

    /** The interval for this rate (at least one sample); the stream starts afresh. */
    void prepare (double sampleRate) noexcept
    {
        intervalSamples = std::max (1, static_cast<int> (std::lround (sampleRate * intervalSeconds)));
        secondsPerInterval = static_cast<double> (intervalSamples) / sampleRate;
        reset();
    }

    /** The stream starts afresh: the next decision comes a whole interval from now. */
    void reset() noexcept { position = 0; }

    /** Samples from the current one to the next decision, which falls after the last of them. */
    int samplesToDecision() const noexcept { return intervalSamples - position; }
    /** Samples since the last decision. */
    int getPosition() const noexcept { return position; }
    /** Samples between two decisions. */
    int getIntervalSamples() const noexcept { return intervalSamples; }

    /**
        The share of the remaining distance a glide covers per interval when it covers
        sharePerTunedBlock per tuned block, so that it keeps its time behaviour at every rate.
    */
    double glidePerInterval (double sharePerTunedBlock) const noexcept
    {
        return 1.0 - std::pow (1.0 - sharePerTunedBlock, secondsPerInterval / tunedBlockSeconds);
    }

    /**
        Splits numSamples of the stream at its decisions: piece (start, length, decides) for each
        piece in order, decides true where the piece ends on a decision. The clock moves on after
        each piece, so a piece can ask it where in the interval it starts.
    */
    template <typename Piece>
    void forEachPiece (int numSamples, Piece&& piece) noexcept
    {
        for (int start = 0; start < numSamples;)
        {
            const auto length = std::min (numSamples - start, samplesToDecision());
            const auto decides = length == samplesToDecision();
            piece (start, length, decides);
            position = decides ? 0 : position + length;
            start += length;
        }
    }

private:
    int intervalSamples = 1;
    double secondsPerInterval = intervalSeconds;
    int position = 0;
};
} // namespace vyre::dsp
