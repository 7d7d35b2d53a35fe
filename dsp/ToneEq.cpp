// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/ToneEq.h"

#include "dsp/Decibels.h"

#include <cmath>

namespace vyre::dsp
{
namespace
{
    constexpr float minimumFrequencyHz = 20.0f;
    constexpr float maximumGainDb = 18.0f;
    constexpr float minimumQ = 0.1f;
    constexpr float maximumQ = 10.0f;

    // The lower limit wins, so a sample rate too low for the upper limit still designs at 20 Hz.
    float clampLowerFirst (float value, float lower, float upper) noexcept
    {
        return value < lower ? lower : std::min (value, upper);
    }
} // namespace

void ToneEq::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    for (auto& b : bands)
        b.bank.prepare (spec);
    reset();
}

void ToneEq::reset() noexcept
{
    for (auto& b : bands)
    {
        b.bank.reset();
        b.design.forget();
    }
}

void ToneEq::process (const ToneEqSettings& settings, juce::AudioBuffer<float>& buffer) noexcept
{
    FilterBank::processInSeries (designBands (settings), buffer);
}

std::span<FilterBank* const> ToneEq::designBands (const ToneEqSettings& settings) noexcept
{
    size_t numEnabled = 0;
    const auto collect = [&] (Band& b, const ToneEqBandSettings& bandSettings)
    {
        if (! bandSettings.enabled)
            return;
        updateDesign (b, bandSettings);
        enabledBanks[numEnabled++] = &b.bank;
    };
    collect (band (ToneEqBand::lowShelf), settings.lowShelf);
    collect (band (ToneEqBand::eq1), settings.eq1);
    collect (band (ToneEqBand::eq2), settings.eq2);
    return std::span (enabledBanks).first (numEnabled);
}

const BiquadCoefficients& ToneEq::getCoefficients (ToneEqBand which) const noexcept
{
    return band (which).bank.getCoefficients();
}

const BiquadMemory& ToneEq::getMemory (ToneEqBand which, int channel) const noexcept
{
    return band (which).bank.getMemory (channel);
}

ToneEq::Design::Values ToneEq::clampedDesign (const ToneEqBandSettings& settings) const noexcept
{
    return { clampLowerFirst (settings.frequencyHz, minimumFrequencyHz, maximumDesignFrequency (sampleRate)),
             clampLowerFirst (settings.gainDb, -maximumGainDb, maximumGainDb),
             clampLowerFirst (settings.q, minimumQ, maximumQ) };
}

void ToneEq::updateDesign (Band& b, const ToneEqBandSettings& settings) noexcept
{
    const auto wanted = clampedDesign (settings);
    if (! b.design.needsDesign (wanted))
        return;

    const auto [frequencyHz, gainDb, q] = wanted;
    b.bank.setCoefficients (b.designer (sampleRate, frequencyHz, q, decibelsToGain (gainDb)));
    b.design.remember (wanted);
}
} // namespace vyre::dsp
