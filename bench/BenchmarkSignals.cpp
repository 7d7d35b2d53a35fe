// SPDX-License-Identifier: AGPL-3.0-or-later
#include "BenchmarkSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vyre::bench
{
namespace
{
    constexpr int rightChannelDelaySamples = 240;

    juce::AudioBuffer<float> loadVoiceClip()
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (VYRE_VOICE_CLIP)));
        if (reader == nullptr)
            throw std::runtime_error ("cannot read the voice clip " VYRE_VOICE_CLIP);

        const auto length = static_cast<int> (reader->lengthInSamples);
        juce::AudioBuffer<float> mono (1, length);
        reader->read (&mono, 0, length, 0, true, false);

        juce::AudioBuffer<float> stereo (2, length);
        stereo.copyFrom (0, 0, mono, 0, 0, length);
        stereo.clear (1, 0, rightChannelDelaySamples);
        stereo.copyFrom (1, rightChannelDelaySamples, mono, 0, 0, length - rightChannelDelaySamples);
        return stereo;
    }
} // namespace

const juce::AudioBuffer<float>& voiceClip()
{
    static const auto clip = loadVoiceClip();
    return clip;
}

void fillVoiceBlock (juce::AudioBuffer<float>& block, int index) noexcept
{
    const auto& clip = voiceClip();
    const auto blocksInClip = clip.getNumSamples() / block.getNumSamples();
    const auto start = (index % blocksInClip) * block.getNumSamples();
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        block.copyFrom (channel, 0, clip, channel % clip.getNumChannels(), start, block.getNumSamples());
}
} // namespace vyre::bench
