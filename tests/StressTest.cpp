// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/VyreProcessor.h"
#include "plugin/Parameters.h"
#include "support/ProcessorDriving.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using vyre::VyreProcessor;

namespace
{
namespace id = vyre::ParameterIds;
using vyre::test::allFinite;
using vyre::test::peakOf;
using vyre::test::process;
using vyre::test::setParameter;

constexpr std::array sampleRates { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 };
constexpr int preparedBlockSize = 512;
// 4096 and 5000 are longer than prepared and run in pieces of the prepared size.
constexpr std::array blockSizes { 0, 1, 2, 7, 64, 511, 4096, 5000, 300 };

struct Layout
{
    int inputs;
    int outputs;
};
constexpr std::array layouts { Layout { 1, 1 }, Layout { 1, 2 }, Layout { 2, 2 } };

// With every stage on at its defaults (trim 0 dB, compensation limit 12 dB) the output stays
// within 12 dB of the input peak: the compensation only adds gain where the wet copy cancels
// part of the dry, and the dry plus a wet copy of the same peak is +6 dB (the measured worst).
constexpr float defaultsInputPeak = 0.5f;
constexpr float defaultsHeadroomDb = 12.0f;

std::string describe (const Layout& layout)
{
    return std::to_string (layout.inputs) + " -> " + std::to_string (layout.outputs);
}

/** A voice-like test signal: a gliding tone plus noise, steady in peak level. */
class TestSignal
{
public:
    TestSignal (double sampleRateToUse, float peak, juce::int64 seed) : sampleRate (sampleRateToUse), peakLevel (peak), random (seed) {}

    /** The host's buffer for the next block: as many channels as the wider bus, input on the first ones. */
    void fill (juce::AudioBuffer<float>& buffer, int inputChannels)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            phase += juce::MathConstants<double>::twoPi * (toneHz + glideHz * std::sin (phase * glideRate)) / sampleRate;
            const auto tone = static_cast<float> (std::sin (phase));
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                const auto noise = 2.0f * random.nextFloat() - 1.0f;
                buffer.setSample (c, i, c < inputChannels ? peakLevel * (toneShare * tone + noiseShare * noise) : 0.0f);
            }
        }
    }

    float peak() const noexcept { return peakLevel; }

private:
    static constexpr double toneHz = 220.0;
    static constexpr double glideHz = 150.0;
    static constexpr double glideRate = 1.0e-4;
    static constexpr float toneShare = 0.6f;
    static constexpr float noiseShare = 0.4f;

    double sampleRate;
    float peakLevel;
    juce::Random random;
    double phase = 0.0;
};

/** Every stage on at its defaults, the full amount and the widest stereo: all of the chain is heard. */
void everyStageOn (VyreProcessor& processor)
{
    for (const auto* stageSwitch : vyre::test::stageSwitches())
        setParameter (processor, stageSwitch, 1.0f);
    setParameter (processor, id::vyreAmount, 1.0f);
    setParameter (processor, id::microPitchMacro, 100.0f);
}

/** The raw value of all 69 parameters, as the chain reads them. */
std::vector<float> rawValues (VyreProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : vyre::test::allParameters (processor))
        values.push_back (vyre::test::rawValue (processor, parameter->paramID));
    return values;
}

TEST (Stress, EverySampleRateLayoutAndBlockSizeStaysFiniteAndBounded)
{
    for (const auto& layout : layouts)
        for (const auto sampleRate : sampleRates)
        {
            VyreProcessor processor;
            ASSERT_TRUE (vyre::test::setLayout (processor, layout.inputs, layout.outputs));
            everyStageOn (processor);
            processor.prepareToPlay (sampleRate, preparedBlockSize);

            TestSignal signal (sampleRate, defaultsInputPeak, 1);
            for (const auto size : blockSizes)
            {
                juce::AudioBuffer<float> buffer (std::max (layout.inputs, layout.outputs), size);
                signal.fill (buffer, layout.inputs);
                process (processor, buffer);
                ASSERT_TRUE (allFinite (buffer)) << describe (layout) << " at " << sampleRate << " Hz, block of " << size;
                ASSERT_LE (peakOf (buffer), signal.peak() * juce::Decibels::decibelsToGain (defaultsHeadroomDb))
                    << describe (layout) << " at " << sampleRate << " Hz, block of " << size;
            }
        }
}

TEST (Stress, PreparingAgainForAnotherRateOrSizeKeepsEveryParameter)
{
    struct Preparation
    {
        double sampleRate;
        int blockSize;
    };
    constexpr Preparation preparations[] { { 44100.0, 256 }, { 96000.0, 64 }, { 8000.0, 4096 }, { 384000.0, 32 }, { 48000.0, 1 } };

    VyreProcessor processor;
    juce::Random random (3);
    for (auto* parameter : vyre::test::allParameters (processor))
        if (parameter->paramID != id::bypass)
            parameter->setValueNotifyingHost (random.nextFloat());
    const auto before = rawValues (processor);

    for (const auto& preparation : preparations)
    {
        processor.prepareToPlay (preparation.sampleRate, preparation.blockSize);
        TestSignal signal (preparation.sampleRate, defaultsInputPeak, 5);
        for (const auto size : { preparation.blockSize, 2 * preparation.blockSize + 1, preparation.blockSize / 2 })
        {
            juce::AudioBuffer<float> buffer (2, size);
            signal.fill (buffer, 2);
            process (processor, buffer);
            ASSERT_TRUE (allFinite (buffer)) << preparation.sampleRate << " Hz, prepared for " << preparation.blockSize;
        }
        EXPECT_EQ (rawValues (processor), before) << preparation.sampleRate << " Hz, prepared for " << preparation.blockSize;
    }
}

/** A long run under random automation: the host moves every parameter, re-prepares and varies its blocks. */
class AutomationRun
{
public:
    AutomationRun (const Layout& layoutToUse, juce::int64 seed) : layout (layoutToUse), random (seed)
    {
        EXPECT_TRUE (vyre::test::setLayout (processor, layout.inputs, layout.outputs));
        parameters = vyre::test::allParameters (processor);
        EXPECT_EQ (parameters.size(), static_cast<size_t> (vyre::numParameters));
    }

    void run (int preparations, int blocksPerPreparation)
    {
        for (int preparation = 0; preparation < preparations; ++preparation)
        {
            const auto sampleRate = sampleRates[static_cast<size_t> (random.nextInt (static_cast<int> (sampleRates.size())))];
            const auto preparedSize = preparedSizes[static_cast<size_t> (random.nextInt (static_cast<int> (preparedSizes.size())))];
            const auto values = rawValues (processor);
            processor.prepareToPlay (sampleRate, preparedSize);
            ASSERT_EQ (rawValues (processor), values) << "prepare changed a parameter";

            // A steady level per preparation, anywhere from quiet to full scale.
            const auto levelDb = minimumInputDb * random.nextFloat();
            TestSignal signal (sampleRate, juce::Decibels::decibelsToGain (levelDb), random.nextInt64());
            for (int block = 0; block < blocksPerPreparation; ++block)
            {
                if (random.nextInt (automationInterval) == 0)
                    automateEverything();

                juce::AudioBuffer<float> buffer (std::max (layout.inputs, layout.outputs), nextBlockSize (preparedSize));
                signal.fill (buffer, layout.inputs);
                process (processor, buffer);
                ASSERT_TRUE (allFinite (buffer)) << describe (layout) << " at " << sampleRate << " Hz, block " << block;
                worstPeakDbfs = std::max (worstPeakDbfs, juce::Decibels::gainToDecibels (peakOf (buffer)));
            }
        }
    }

    /** The loudest block of the run, in dB relative to full scale: with every control at a corner the chain adds up to
        about +110 dB, so no fixed ceiling tells a fault from a setting, and the run checks that the audio stays finite. */
    float worstPeak() const noexcept { return worstPeakDbfs; }

private:
    // Corners are where hosts park automation, so a quarter of the moves go to an end of the range.
    void automateEverything()
    {
        for (auto* parameter : parameters)
        {
            auto value = random.nextFloat();
            if (random.nextInt (cornerOdds) == 0)
                value = random.nextBool() ? 1.0f : 0.0f;
            if (parameter->paramID == id::bypass)
                value = random.nextInt (bypassOdds) == 0 ? 1.0f : 0.0f;
            parameter->setValueNotifyingHost (value);
        }
    }

    int nextBlockSize (int preparedSize)
    {
        if (random.nextInt (oddSizeOdds) == 0)
            return blockSizes[static_cast<size_t> (random.nextInt (static_cast<int> (blockSizes.size())))];
        return random.nextInt (2 * preparedSize + 1);
    }

    static constexpr std::array preparedSizes { 32, 128, 512, 1024 };
    static constexpr float minimumInputDb = -60.0f;
    static constexpr int automationInterval = 4;
    static constexpr int cornerOdds = 4;
    static constexpr int bypassOdds = 10;
    static constexpr int oddSizeOdds = 8;

    Layout layout;
    juce::Random random;
    VyreProcessor processor;
    std::vector<juce::RangedAudioParameter*> parameters;
    float worstPeakDbfs = -100.0f;
};

TEST (Stress, LongRandomAutomationOfEveryParameterStaysFinite)
{
    constexpr int preparations = 20;
    constexpr int blocksPerPreparation = 250;

    for (size_t index = 0; index < layouts.size(); ++index)
    {
        AutomationRun run (layouts[index], static_cast<juce::int64> (index) + 1);
        run.run (preparations, blocksPerPreparation);
        RecordProperty ("worstPeakDbfs" + std::to_string (index), std::to_string (run.worstPeak()));
    }
}
} // namespace
