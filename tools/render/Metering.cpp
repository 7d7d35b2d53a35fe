// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/Metering.h"

#include "dsp/KWeighting.h"

#include <cmath>
#include <numeric>

namespace vyre::render
{
namespace
{
    constexpr double loudnessOffsetDb = -0.691;
    constexpr double subBlockSeconds = 0.1;
    constexpr int subBlocksPerGatingBlock = 4;
    constexpr double absoluteGateLufs = -70.0;
    constexpr double relativeGateLu = -10.0;

    double loudnessOf (double meanSquare) noexcept
    {
        return meanSquare > 0.0 ? loudnessOffsetDb + 10.0 * std::log10 (meanSquare) : silenceDb;
    }

    double meanSquareOf (double loudnessLufs) noexcept
    {
        return std::pow (10.0, (loudnessLufs - loudnessOffsetDb) / 10.0);
    }
} // namespace

void PeakMeter::process (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = std::max (peak, buffer.getMagnitude (channel, 0, numSamples));
}

double PeakMeter::getPeakDbfs() const noexcept
{
    return peak > 0.0f ? 20.0 * std::log10 (static_cast<double> (peak)) : silenceDb;
}

void LoudnessMeter::prepare (double sampleRate, int numChannels)
{
    const auto [shelf, highPass] = dsp::KWeighting::standard (sampleRate);
    weightings.assign (static_cast<size_t> (std::max (0, numChannels)), { dsp::Biquad<1> (shelf), dsp::Biquad<1> (highPass) });
    subBlockLength = std::max (1, static_cast<int> (std::lround (subBlockSeconds * sampleRate)));
    samplesInSubBlock = 0;
    subBlockEnergy = 0.0;
    subBlockMeanSquares.clear();
}

double LoudnessMeter::weigh (int channel, double sample) noexcept
{
    auto value = dsp::Lanes<1>::all (sample);
    for (auto& section : weightings[static_cast<size_t> (channel)])
        value = section.process (value);
    return value[0];
}

void LoudnessMeter::process (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto channels = std::min (buffer.getNumChannels(), static_cast<int> (weightings.size()));
    for (int i = 0; i < numSamples; ++i)
    {
        for (int channel = 0; channel < channels; ++channel)
        {
            const auto weighted = weigh (channel, static_cast<double> (buffer.getSample (channel, i)));
            subBlockEnergy += weighted * weighted;
        }

        if (++samplesInSubBlock == subBlockLength)
            finishSubBlock();
    }
}

void LoudnessMeter::finishSubBlock()
{
    subBlockMeanSquares.push_back (subBlockEnergy / static_cast<double> (subBlockLength));
    subBlockEnergy = 0.0;
    samplesInSubBlock = 0;
}

double LoudnessMeter::getIntegratedLoudnessLufs() const
{
    std::vector<double> blocks;
    for (size_t first = 0; first + subBlocksPerGatingBlock <= subBlockMeanSquares.size(); ++first)
    {
        const auto begin = subBlockMeanSquares.begin() + static_cast<std::ptrdiff_t> (first);
        blocks.push_back (std::accumulate (begin, begin + subBlocksPerGatingBlock, 0.0) / subBlocksPerGatingBlock);
    }

    const auto gatedMean = [&blocks] (double gateLufs)
    {
        const auto threshold = meanSquareOf (gateLufs);
        double sum = 0.0;
        int count = 0;
        for (const auto block : blocks)
        {
            if (block > threshold)
            {
                sum += block;
                ++count;
            }
        }
        return count > 0 ? sum / count : 0.0;
    };

    const auto absoluteGated = gatedMean (absoluteGateLufs);
    if (absoluteGated <= 0.0)
        return silenceDb;

    const auto relativeGate = std::max (absoluteGateLufs, loudnessOf (absoluteGated) + relativeGateLu);
    return loudnessOf (gatedMean (relativeGate));
}
} // namespace vyre::render
