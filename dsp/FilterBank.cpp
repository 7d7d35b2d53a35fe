#include "dsp/FilterBank.h"

namespace vyre::dsp
{
namespace
{
    using Factory = juce::dsp::IIR::ArrayCoefficients<float>;

    // Same normalisation as juce::dsp::IIR::Coefficients, without its heap array.
    BiquadCoefficients normalise (const std::array<float, 6>& raw) noexcept
    {
        const auto a0 = raw[3];
        const auto a0Inverse = ! juce::approximatelyEqual (a0, 0.0f) ? 1.0f / a0 : 0.0f;
        return { raw[0] * a0Inverse, raw[1] * a0Inverse, raw[2] * a0Inverse, raw[4] * a0Inverse, raw[5] * a0Inverse };
    }

    void snapToZero (float& value) noexcept
    {
        constexpr float snapLimit = 1.0e-8f;
        if (! (value < -snapLimit || value > snapLimit))
            value = 0.0f;
    }
} // namespace

BiquadCoefficients BiquadDesign::highPass (double sampleRate, float frequencyHz, float q) noexcept
{
    return normalise (Factory::makeHighPass (sampleRate, frequencyHz, q));
}

BiquadCoefficients BiquadDesign::bandPass (double sampleRate, float frequencyHz, float q) noexcept
{
    return normalise (Factory::makeBandPass (sampleRate, frequencyHz, q));
}

BiquadCoefficients BiquadDesign::peak (double sampleRate, float frequencyHz, float q, float gainFactor) noexcept
{
    return normalise (Factory::makePeakFilter (sampleRate, frequencyHz, q, gainFactor));
}

BiquadCoefficients BiquadDesign::lowShelf (double sampleRate, float frequencyHz, float q, float gainFactor) noexcept
{
    return normalise (Factory::makeLowShelf (sampleRate, frequencyHz, q, gainFactor));
}

BiquadCoefficients BiquadDesign::highShelf (double sampleRate, float frequencyHz, float q, float gainFactor) noexcept
{
    return normalise (Factory::makeHighShelf (sampleRate, frequencyHz, q, gainFactor));
}

void FilterBank::prepare (const juce::dsp::ProcessSpec& spec)
{
    memories.assign (std::max<size_t> (1, spec.numChannels), { 0.0f, 0.0f });
}

void FilterBank::reset() noexcept
{
    for (auto& memory : memories)
        memory = { 0.0f, 0.0f };
}

void FilterBank::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto channels = std::min (buffer.getNumChannels(), getNumChannels());
    for (int channel = 0; channel < channels; ++channel)
        processChannel (channel, buffer.getWritePointer (channel), buffer.getNumSamples());
}

void FilterBank::processChannel (int channel, float* samples, int numSamples) noexcept
{
    if (channel < 0 || channel >= getNumChannels())
        return;

    const auto [b0, b1, b2, a1, a2] = coefficients;
    auto& memory = memories[static_cast<size_t> (channel)];
    auto z1 = memory[0];
    auto z2 = memory[1];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto input = samples[i];
        const auto output = input * b0 + z1;
        samples[i] = output;
        z1 = input * b1 - output * a1 + z2;
        z2 = input * b2 - output * a2;
    }

    snapToZero (z1);
    snapToZero (z2);
    memory = { z1, z2 };
}
} // namespace vyre::dsp
