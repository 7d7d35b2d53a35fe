// SPDX-License-Identifier: AGPL-3.0-or-later
#include "support/VoiceClip.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <stdexcept>

namespace vyre::test
{
juce::AudioBuffer<float> voiceClip (double sampleRate, double seconds)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (VYRE_VOICE_CLIP)));
    if (reader == nullptr)
        throw std::runtime_error ("cannot read the voice clip " VYRE_VOICE_CLIP);

    const auto clipLength = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> clip (1, clipLength);
    reader->read (&clip, 0, clipLength, 0, true, false);

    const auto length = static_cast<int> (seconds * sampleRate);
    const auto delay = static_cast<int> (0.005 * sampleRate);
    juce::AudioBuffer<float> voice (2, length + delay);
    juce::LagrangeInterpolator resampler;
    resampler.process (reader->sampleRate / sampleRate, clip.getReadPointer (0), voice.getWritePointer (0), length + delay);

    juce::AudioBuffer<float> stereo (2, length);
    stereo.copyFrom (0, 0, voice, 0, delay, length);
    stereo.copyFrom (1, 0, voice, 0, 0, length);
    return stereo;
}
} // namespace vyre::test
