// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/VocalChain.h"

#include "dsp/FiniteInput.h"

#include <algorithm>

namespace vyre::dsp
{
void VocalChain::prepare (const juce::dsp::ProcessSpec& hostSpec, const ChainSettings& current)
{
    // Prepared for pieces, not host blocks: a render at any longer block then equals one at this size.
    auto spec = hostSpec;
    spec.maximumBlockSize = std::min (spec.maximumBlockSize, static_cast<juce::uint32> (maxPieceSamples));

    const auto channels = static_cast<int> (spec.numChannels);
    const auto maximumBlockSize = static_cast<int> (spec.maximumBlockSize);
    dryBuffer.setSize (channels, maximumBlockSize);
    wetBuffer.setSize (channels, maximumBlockSize);

    inputAutoGain.prepare (spec);
    preDeEsser.prepare (spec);
    toneEq.prepare (spec);
    axStage.prepare (spec);
    postDeEsser.prepare (spec);
    microPitchDoubler.prepare (spec);
    outputStage.prepare (spec, current.outputStage);
}

void VocalChain::reset (const ChainSettings& current) noexcept
{
    inputAutoGain.reset();
    preDeEsser.reset();
    toneEq.reset();
    axStage.reset();
    postDeEsser.reset();
    microPitchDoubler.reset();
    outputStage.reset (current.outputStage);
}

void VocalChain::startAt (const ChainSettings& current, juce::int64 positionSamples) noexcept
{
    reset (current);
    axStage.settleAt (current.axStage);
    outputStage.forgetCompensation();
    microPitchDoubler.setPhasesAtPosition (current.microPitchDoubler, positionSamples);
}

void VocalChain::jumpTo (const ChainSettings& current, juce::int64 positionSamples) noexcept
{
    microPitchDoubler.setPhasesAtPosition (current.microPitchDoubler, positionSamples);
}

void VocalChain::releaseBuffers()
{
    dryBuffer.setSize (0, 0);
    wetBuffer.setSize (0, 0);
}

void VocalChain::process (const ChainSettings& settings, juce::AudioBuffer<float>& buffer, int numInputChannels, int numOutputChannels) noexcept
{
    // Channels beyond the prepared ones are left as they came; hosts never send them.
    const auto channels = std::min (numOutputChannels, dryBuffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();
    const auto preparedSamples = dryBuffer.getNumSamples();
    if (numSamples <= preparedSamples)
    {
        processPiece (settings, buffer, numInputChannels, channels);
        return;
    }

    // A longer block runs as consecutive pieces of the prepared size, so nothing grows here.
    if (preparedSamples == 0)
        return;

    const auto inputCleared = buffer.hasBeenCleared();
    auto* const* data = buffer.getArrayOfWritePointers();
    for (int start = 0; start < numSamples; start += preparedSamples)
    {
        juce::AudioBuffer<float> piece (data, buffer.getNumChannels(), start, std::min (preparedSamples, numSamples - start));
        if (inputCleared)
            piece.clear();
        processPiece (settings, piece, numInputChannels, channels);
    }
}

void VocalChain::processPiece (const ChainSettings& settings, juce::AudioBuffer<float>& buffer, int numInputChannels, int numOutputChannels) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    juce::AudioBuffer<float> dry (dryBuffer.getArrayOfWritePointers(), numOutputChannels, numSamples);
    juce::AudioBuffer<float> wet (wetBuffer.getArrayOfWritePointers(), numOutputChannels, numSamples);
    fillWorkingBuffers (buffer, numInputChannels, dry, wet);

    // Only a block with audio steers the levelling.
    if (numOutputChannels > 0 && numSamples > 0)
        inputAutoGain.process (settings.inputAutoGain, wet);
    filterBeforeSaturation (settings, wet);
    axStage.process (settings.axStage, wet);
    postDeEsser.process (settings.postDeEsser, wet);
    inputAutoGain.undo (wet);
    microPitchDoubler.process (settings.microPitchDoubler, wet);
    outputStage.process (settings.outputStage, wet, dry, buffer, numOutputChannels);
}

void VocalChain::filterBeforeSaturation (const ChainSettings& settings, juce::AudioBuffer<float>& wet) noexcept
{
    // The pre de-esser's bell and the tone EQ's bands run in one pass between the bell's
    // decisions, the samples kept in double from the first to the last.
    const auto bands = toneEq.designBands (settings.toneEq);
    std::array<FilterBank*, 1 + ToneEq::numBands> series {};
    std::copy (bands.begin(), bands.end(), series.begin() + 1);
    const auto bellAndBands = std::span (series).first (1 + bands.size());
    const auto bellRan = preDeEsser.processPieces (settings.preDeEsser, wet, [&] (FilterBank& bell, juce::AudioBuffer<float>& piece) noexcept
    {
        series[0] = &bell;
        FilterBank::processInSeries (bellAndBands, piece);
    });
    if (! bellRan)
        FilterBank::processInSeries (bands, wet);
}

void VocalChain::fillWorkingBuffers (const juce::AudioBuffer<float>& input, int numInputChannels,
                                     juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet) noexcept
{
    const auto samples = dry.getNumSamples();
    const auto inputChannels = std::min (numInputChannels, input.getNumChannels());
    for (int channel = 0; channel < dry.getNumChannels(); ++channel)
    {
        if (inputChannels == 0 || input.hasBeenCleared())
        {
            dry.clear (channel, 0, samples);
            wet.clear (channel, 0, samples);
            continue;
        }

        const auto source = channel < inputChannels ? channel : 0;
        copyFiniteOrZero (input.getReadPointer (source), dry.getWritePointer (channel), wet.getWritePointer (channel), samples);
    }
}
} // namespace vyre::dsp
