// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace vyre::dsp
{
/** Peak meter with per-block ballistics; its level in dB is published for the editor. */
class LevelMeter
{
public:
    /** Attack and release per block for blocks of the given size. */
    void prepare (double sampleRate, int maximumBlockSize) noexcept;
    /** Level 0, published level -100 dB. */
    void reset() noexcept;
    /** Follows the buffer's peak over all channels; a buffer marked silent reads 0. */
    void update (const juce::AudioBuffer<float>& buffer) noexcept;
    /** The published level, floored at -100 dB; safe to read from any thread. */
    float getLevelDb() const noexcept;
    /** Factor towards a higher peak, per block. */
    float getAttack() const noexcept { return attack; }
    /** Decay factor per block. */
    float getRelease() const noexcept { return release; }

private:
    float attack = 0.0f;
    float release = 0.0f;
    float level = 0.0f;
    // Published as a gain: the reader, not the audio thread, pays for the logarithm.
    std::atomic<float> publishedLevel { 0.0f };
};
} // namespace vyre::dsp
