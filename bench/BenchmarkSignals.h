// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vyre::bench
{
/** The bundled voice clip as a stereo buffer (right = left delayed by a few milliseconds, so the sides differ). */
const juce::AudioBuffer<float>& voiceClip();

/** Copies block number `index` of the voice clip (wrapping around) into `block`. */
void fillVoiceBlock (juce::AudioBuffer<float>& block, int index) noexcept;
} // namespace vyre::bench
