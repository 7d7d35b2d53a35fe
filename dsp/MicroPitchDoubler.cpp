// SPDX-License-Identifier: AGPL-3.0-or-later
#include "dsp/MicroPitchDoubler.h"

#include "dsp/Decibels.h"
#include "dsp/FastMath.h"
#include "dsp/Simd.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace vyre::dsp
{
namespace
{
    constexpr float macroMaximum = 100.0f;
    constexpr float plateauEdgeMinimum = 0.01f;
    constexpr float plateauEdgeMaximum = 99.99f;
    constexpr float mixTop = 1.0f;
    constexpr float widthTop = 1.5f;

    // The deepest read is 50 ms delay plus 80 ms sweep; the line keeps 140 ms plus a block and a guard.
    constexpr double delayLineSeconds = 0.14;
    constexpr int delayLineGuardSamples = 8;
    // A mono-prepared doubler still takes a stereo pair.
    constexpr int minimumPreparedChannels = 2;

    constexpr double leftStartPhase = 0.25;
    constexpr double rightStartPhase = 0.75;
    constexpr float startMix = 0.0f;
    constexpr float startWidth = 1.0f;
    constexpr float startCorrelation = 0.0f;
    constexpr float startGain = 1.0f;
    constexpr float startPlacement = 0.0f;
    constexpr DoublerVoiceSettings leftStart { -10.0f, 10.0f, 15.0f };
    constexpr DoublerVoiceSettings rightStart { 10.0f, 20.0f, 30.0f };

    // Below this the side is heard as a plain delay rather than a shifted one.
    constexpr float shiftingThresholdCents = 0.001f;
    constexpr float centsPerOctave = 1200.0f;
    constexpr float minimumReadSamples = 1.0f;
    constexpr float minimumSweepSamples = 1.0f;
    constexpr float millisecondsToSeconds = 0.001f;

    float mapThroughPlateau (float macro, const MacroPlateau& plateau, float top) noexcept
    {
        const auto m = std::clamp (macro, 0.0f, macroMaximum);
        const auto start = std::clamp (plateau.start, plateauEdgeMinimum, plateauEdgeMaximum);
        const auto end = std::clamp (plateau.end, start, plateauEdgeMaximum);
        const auto height = std::clamp (plateau.height, 0.0f, top);

        if (m <= start)
            return height * m / start;
        if (m <= end)
            return height;
        return height + (m - end) * (top - height) / (macroMaximum - end);
    }

    // A select between constants rather than between sums, so that loops over it vectorise.
    double oppositePhase (double phase) noexcept
    {
        return phase + (phase < 0.5 ? 0.5 : -0.5);
    }

    // A tap's extra delay, in sweeps, as atZero + perTurn x phase. Rising pitch: it shrinks as the
    // phase grows, so the tap reads faster than the line is written. Both forms are exact: 1 - phase
    // and phase, with no branch in the loop.
    struct SweepOffset
    {
        double atZero;
        double perTurn;

        double at (double phase) const noexcept { return atZero + perTurn * phase; }
    };

    SweepOffset sweepOffsetFor (float pitchCents) noexcept
    {
        return pitchCents > 0.0f ? SweepOffset { 1.0, -1.0 } : SweepOffset { 0.0, 1.0 };
    }

    // How far behind its newest sample each tap reads at a sweep phase; the second tap reads half a
    // sweep away.
    struct TapDelays
    {
        double first;
        double second;
    };

    TapDelays tapDelays (double phase, SweepOffset offset, double sweepSamples, double delaySamples) noexcept
    {
        return { offset.at (phase) * sweepSamples + delaySamples, offset.at (oppositePhase (phase)) * sweepSamples + delaySamples };
    }

    // A plain delay reads at least a sample behind.
    double plainDelayBehind (float delaySamples) noexcept
    {
        return static_cast<double> (std::max (delaySamples, minimumReadSamples));
    }

    // The phase only ever grows, so below 1 it is its own fractional part.
    double advancePhase (double phase, float increment) noexcept
    {
        phase += static_cast<double> (increment);
        if (phase >= 1.0)
            phase -= std::floor (phase);
        return phase;
    }

    // Raised-cosine weights of the two taps sum to 1 and silence each tap where its read position jumps.
    float firstTapWeight (float phase) noexcept
    {
        return 0.5f - 0.5f * cosineOfTurns (phase);
    }

    float millisecondsToSamples (float milliseconds, float sampleRate) noexcept
    {
        return milliseconds * sampleRate * millisecondsToSeconds;
    }

    float sweepSamplesFor (float sweepMs, float sampleRate) noexcept
    {
        return std::max (millisecondsToSamples (sweepMs, sampleRate), minimumSweepSamples);
    }

    // The delay moves by |1 - ratio| samples per sample, which is what shifts the pitch by the ratio.
    float phaseIncrementFor (float pitchCents, float sweepSamples) noexcept
    {
        const auto ratio = std::exp2 (pitchCents / centsPerOctave);
        return std::abs (1.0f - ratio) / sweepSamples;
    }

    // The side toward which the voices move keeps unity gain; the other fades with the cosine.
    float placementGain (float placement) noexcept
    {
        return std::cos (placement * juce::MathConstants<float>::halfPi);
    }

    // Gains of the left and right doubled voices; a factor of exactly 1 leaves a voice as it is.
    struct PlacementGains
    {
        float left = 1.0f;
        float right = 1.0f;
    };

    PlacementGains placementGains (float placement) noexcept
    {
        PlacementGains gains;
        if (placement > 0.0f)
            gains.left = placementGain (placement);
        else if (placement < 0.0f)
            gains.right = placementGain (-placement);
        return gains;
    }
} // namespace

float macroToMix (float macro, const MacroPlateau& plateau) noexcept
{
    return mapThroughPlateau (macro, plateau, mixTop);
}

float macroToWidth (float macro, const MacroPlateau& plateau) noexcept
{
    return mapThroughPlateau (macro, plateau, widthTop);
}

void MicroPitchDoubler::DelayLine::prepare (int length)
{
    samples.assign (static_cast<size_t> (length) + 1, 0.0f);
    writeIndex = 0;
}

void MicroPitchDoubler::DelayLine::clear() noexcept
{
    std::fill (samples.begin(), samples.end(), 0.0f);
    writeIndex = 0;
}

void MicroPitchDoubler::DelayLine::write (const float* input, int numSamples) noexcept
{
    const auto untilEnd = std::min (numSamples, length() - writeIndex);
    std::copy_n (input, untilEnd, samples.begin() + writeIndex);
    std::copy_n (input + untilEnd, numSamples - untilEnd, samples.begin());
    samples.back() = samples.front();
    writeIndex = untilEnd < numSamples ? numSamples - untilEnd : writeIndex + numSamples;
    writeIndex = writeIndex == length() ? 0 : writeIndex;
}

void MicroPitchDoubler::TapReads::prepare (int maximumBlockSize)
{
    index.assign (static_cast<size_t> (maximumBlockSize), 0);
    fraction.assign (static_cast<size_t> (maximumBlockSize), 0.0f);
}

void MicroPitchDoubler::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    const auto maximumBlockSize = static_cast<int> (spec.maximumBlockSize);
    const auto lineLength = maximumBlockSize + static_cast<int> (std::ceil (delayLineSeconds * sampleRate)) + delayLineGuardSamples;

    for (auto* voice : { &leftVoice, &rightVoice })
    {
        voice->line.prepare (lineLength);
        for (auto* smoother : { &voice->pitchCents, &voice->delayMs, &voice->sweepMs })
            prepareSmoother (*smoother, sampleRate);
    }
    for (auto* smoother : { &mixSmoother, &widthSmoother, &correlationSmoother, &gainSmoother, &placementSmoother })
        prepareSmoother (*smoother, sampleRate);

    preparedChannels = std::max (minimumPreparedChannels, static_cast<int> (spec.numChannels));
    voiceSamples.setSize (numVoices, maximumBlockSize);
    for (auto* taps : { &tapPlan.firstBehind, &tapPlan.secondBehind })
        taps->assign (static_cast<size_t> (maximumBlockSize), 0.0);
    tapPlan.firstWeight.assign (static_cast<size_t> (maximumBlockSize), 0.0f);
    firstReads.prepare (maximumBlockSize);
    secondReads.prepare (maximumBlockSize);

    reset();
}

bool MicroPitchDoubler::fits (const juce::AudioBuffer<float>& wet) const noexcept
{
    return wet.getNumChannels() <= preparedChannels && wet.getNumSamples() <= voiceSamples.getNumSamples();
}

void MicroPitchDoubler::resetVoice (Voice& voice, double startPhase, const DoublerVoiceSettings& start) noexcept
{
    voice.line.clear();
    voice.phase = startPhase;
    voice.restingTimingDesign.forget();
    snapSmoother (voice.pitchCents, start.pitchCents);
    snapSmoother (voice.delayMs, start.delayMs);
    snapSmoother (voice.sweepMs, start.sweepMs);
}

void MicroPitchDoubler::reset() noexcept
{
    resetVoice (leftVoice, leftStartPhase, leftStart);
    resetVoice (rightVoice, rightStartPhase, rightStart);
    snapSmoother (mixSmoother, startMix);
    snapSmoother (widthSmoother, startWidth);
    snapSmoother (correlationSmoother, startCorrelation);
    snapSmoother (gainSmoother, startGain);
    snapSmoother (placementSmoother, startPlacement);
}

void MicroPitchDoubler::setTargets (const MicroPitchDoublerSettings& settings) noexcept
{
    setSmootherTarget (mixSmoother, macroToMix (settings.macro, settings.mixPlateau));
    setSmootherTarget (widthSmoother, macroToWidth (settings.macro, settings.widthPlateau));
    setSmootherTarget (correlationSmoother, settings.correlation);
    setSmootherTarget (gainSmoother, gainFromDb.fromDecibels (settings.gainDb));
    setSmootherTarget (placementSmoother, settings.placement);

    setVoiceTargets (leftVoice, settings.left);
    setVoiceTargets (rightVoice, settings.right);
}

void MicroPitchDoubler::setVoiceTargets (Voice& voice, const DoublerVoiceSettings& settings) noexcept
{
    setSmootherTarget (voice.pitchCents, settings.pitchCents);
    setSmootherTarget (voice.delayMs, settings.delayMs);
    setSmootherTarget (voice.sweepMs, settings.sweepMs);
}

bool MicroPitchDoubler::Voice::timingAtRest() const noexcept
{
    return ! (pitchCents.isSmoothing() || delayMs.isSmoothing() || sweepMs.isSmoothing());
}

std::array<float, 3> MicroPitchDoubler::Voice::targets() const noexcept
{
    return { pitchCents.getTargetValue(), delayMs.getTargetValue(), sweepMs.getTargetValue() };
}

MicroPitchDoubler::VoiceTiming MicroPitchDoubler::restingVoiceTiming (Voice& voice) const noexcept
{
    const auto targets = voice.targets();
    if (voice.restingTimingDesign.needsDesign (targets))
    {
        voice.restingTiming = nextVoiceTiming (voice);
        voice.restingTimingDesign.remember (targets);
    }
    return voice.restingTiming;
}

MicroPitchDoubler::VoiceTiming MicroPitchDoubler::nextVoiceTiming (Voice& voice) const noexcept
{
    const auto sr = static_cast<float> (sampleRate);
    VoiceTiming timing;
    timing.pitchCents = voice.pitchCents.getNextValue();
    timing.delaySamples = millisecondsToSamples (voice.delayMs.getNextValue(), sr);
    timing.shifting = std::abs (timing.pitchCents) >= shiftingThresholdCents;

    // A plain delay neither sweeps nor moves its sweep smoother.
    if (! timing.shifting)
        return timing;

    timing.sweepSamples = sweepSamplesFor (voice.sweepMs.getNextValue(), sr);
    timing.phaseIncrement = phaseIncrementFor (timing.pitchCents, timing.sweepSamples);
    return timing;
}

void MicroPitchDoubler::setPhasesAtPosition (const MicroPitchDoublerSettings& settings, juce::int64 positionSamples) noexcept
{
    leftVoice.phase = phaseAtPosition (leftStartPhase, settings.left, positionSamples);
    rightVoice.phase = phaseAtPosition (rightStartPhase, settings.right, positionSamples);
}

double MicroPitchDoubler::phaseAtPosition (double startPhase, const DoublerVoiceSettings& voice, juce::int64 positionSamples) const noexcept
{
    // A plain delay does not sweep: its phase waits at the start.
    if (std::abs (voice.pitchCents) < shiftingThresholdCents || positionSamples <= 0)
        return startPhase;

    const auto increment = phaseIncrementFor (voice.pitchCents, sweepSamplesFor (voice.sweepMs, static_cast<float> (sampleRate)));
    const auto phase = startPhase + static_cast<double> (positionSamples) * static_cast<double> (increment);
    return phase - std::floor (phase);
}

void MicroPitchDoubler::planTaps (double& phase, const VoiceTiming& timing, TapPlan& plan, int i) noexcept
{
    const auto index = static_cast<size_t> (i);
    if (! timing.shifting)
    {
        const auto behind = plainDelayBehind (timing.delaySamples);
        plan.firstBehind[index] = behind;
        plan.secondBehind[index] = behind;
        plan.firstWeight[index] = 0.0f;
        return;
    }

    const auto delays = tapDelays (phase, sweepOffsetFor (timing.pitchCents), timing.sweepSamples, timing.delaySamples);
    plan.firstBehind[index] = delays.first;
    plan.secondBehind[index] = delays.second;
    plan.firstWeight[index] = static_cast<float> (phase);
    phase = advancePhase (phase, timing.phaseIncrement);
}

void MicroPitchDoubler::process (const MicroPitchDoublerSettings& settings, juce::AudioBuffer<float>& wet) noexcept
{
    const auto channels = wet.getNumChannels();
    const auto samples = wet.getNumSamples();
    if (! settings.enabled || channels == 0 || samples == 0 || ! fits (wet))
        return;

    setTargets (settings);

    // The mix reads each dry sample before it writes the same one, so the wet buffer is its own dry copy.
    const auto stereo = channels >= 2;
    const StereoInput dry { wet.getReadPointer (0), wet.getReadPointer (stereo ? 1 : 0) };

    // Each voice runs through the whole block on its own, then both are mixed in: every smoother
    // still steps once per sample, and each loop keeps its own state in registers.
    auto* left = voiceSamples.getWritePointer (0);
    auto* right = voiceSamples.getWritePointer (1);
    computeLineInputs (dry, left, right, samples);
    runVoice (leftVoice, left, samples);
    runVoice (rightVoice, right, samples);
    mixVoices (dry, left, right, wet.getWritePointer (0), stereo ? wet.getWritePointer (1) : nullptr, samples);
}

VYRE_DSP_HOT_LOOP void MicroPitchDoubler::computeLineInputs (const StereoInput& dry, float* leftInput, float* rightInput, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto mid = (dry.left[i] + dry.right[i]) * 0.5f;
        const auto side = (dry.left[i] - dry.right[i]) * 0.5f * (1.0f - correlationSmoother.getNextValue());
        leftInput[i] = mid + side;
        rightInput[i] = mid - side;
    }
}

void MicroPitchDoubler::runVoice (Voice& voice, float* samples, int numSamples) noexcept
{
    // The block is written first: no tap reads ahead of its own sample, and the line holds a
    // block more than the deepest read.
    voice.line.write (samples, numSamples);
    planVoice (voice, numSamples);
    weighTaps (numSamples);
    locateTaps (voice, numSamples);
    readVoice (voice, samples, numSamples);
}

void MicroPitchDoubler::planVoice (Voice& voice, int numSamples) noexcept
{
    if (! voice.timingAtRest())
    {
        planMovingVoice (voice, numSamples);
        return;
    }

    // Smoothers at rest yield their targets for the whole block, so the timing is worked out once.
    const auto timing = restingVoiceTiming (voice);
    if (timing.shifting)
        planRestingSweep (voice.phase, timing, numSamples);
    else
        planPlainDelay (timing, numSamples);
}

void MicroPitchDoubler::planMovingVoice (Voice& voice, int numSamples) noexcept
{
    // The phase lives in a register for the loop: the plan's stores could otherwise overwrite it.
    auto phase = voice.phase;
    for (int i = 0; i < numSamples; ++i)
        planTaps (phase, nextVoiceTiming (voice), tapPlan, i);
    voice.phase = phase;
}

void MicroPitchDoubler::planPlainDelay (const VoiceTiming& timing, int numSamples) noexcept
{
    const auto behind = plainDelayBehind (timing.delaySamples);
    std::fill_n (tapPlan.firstBehind.begin(), numSamples, behind);
    std::fill_n (tapPlan.secondBehind.begin(), numSamples, behind);
    std::fill_n (tapPlan.firstWeight.begin(), numSamples, 0.0f);
}

VYRE_DSP_HOT_LOOP void MicroPitchDoubler::planRestingSweep (double& phase, const VoiceTiming& timing, int numSamples) noexcept
{
    // The phase's recursion alone first, then every tap from its phase several samples at a time:
    // the same arithmetic as one sample at a time.
    auto* first = tapPlan.firstBehind.data();
    auto* second = tapPlan.secondBehind.data();
    auto* weights = tapPlan.firstWeight.data();

    auto running = phase;
    for (int i = 0; i < numSamples; ++i)
    {
        first[i] = running;
        running = advancePhase (running, timing.phaseIncrement);
    }
    phase = running;

    const auto offset = sweepOffsetFor (timing.pitchCents);
    const auto sweep = static_cast<double> (timing.sweepSamples);
    const auto delay = static_cast<double> (timing.delaySamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto samplePhase = first[i];
        const auto delays = tapDelays (samplePhase, offset, sweep, delay);
        weights[i] = static_cast<float> (samplePhase);
        first[i] = delays.first;
        second[i] = delays.second;
    }
}

VYRE_DSP_HOT_LOOP void MicroPitchDoubler::weighTaps (int numSamples) noexcept
{
    // Apart from the phase's own recursion, so that the weights are worked out several at a time.
    auto* weights = tapPlan.firstWeight.data();
    for (int i = 0; i < numSamples; ++i)
        weights[i] = firstTapWeight (weights[i]);
}

VYRE_DSP_HOT_LOOP void MicroPitchDoubler::locateTaps (const Voice& voice, int numSamples) noexcept
{
    const auto length = static_cast<double> (voice.line.length());
    // Where the block's first sample went; it may lie a wrap below 0.
    const auto firstNewest = static_cast<double> (voice.line.writeIndex - numSamples);

    // Every read lies within one line length of its newest sample, so one wrap either way is enough.
    // Adding 0 leaves a position as it is.
    const auto locate = [length] (double position, TapReads& reads, size_t i) noexcept
    {
        position += position < 0.0 ? length : 0.0;
        position -= position >= length ? length : 0.0;
        const auto before = static_cast<int> (position);
        reads.index[i] = before;
        reads.fraction[i] = static_cast<float> (position - static_cast<double> (before));
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto index = static_cast<size_t> (i);
        const auto newest = firstNewest + static_cast<double> (i);
        locate (newest - tapPlan.firstBehind[index], firstReads, index);
        locate (newest - tapPlan.secondBehind[index], secondReads, index);
    }
}

VYRE_DSP_HOT_LOOP void MicroPitchDoubler::readVoice (const Voice& voice, float* samples, int numSamples) const noexcept
{
    const auto* line = voice.line.samples.data();
    const auto read = [line] (const TapReads& reads, size_t i) noexcept
    {
        const auto before = line[reads.index[i]];
        const auto after = line[reads.index[i] + 1];
        return before + (after - before) * reads.fraction[i];
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto index = static_cast<size_t> (i);
        const auto weight = tapPlan.firstWeight[index];
        samples[i] = weight * read (firstReads, index) + (1.0f - weight) * read (secondReads, index);
    }
}

VYRE_DSP_HOT_LOOP void MicroPitchDoubler::mixVoices (const StereoInput& dry, const float* leftVoiceSamples, const float* rightVoiceSamples,
                                                     float* outLeft, float* outRight, int numSamples) noexcept
{
    struct Mixing
    {
        float gain;
        float width;
        PlacementGains placement;
        float mix;
    };

    // The pointers in locals and the mono case decided once, so that the loop vectorises.
    const auto* dryLeft = dry.left;
    const auto* dryRight = dry.right;
    const auto mixInto = [=, this] (auto writesRight) noexcept
    {
        constexpr int oneLoop = 1; // both outputs are written per sample index
        forEachSmoothedSample (
            oneLoop,
            numSamples,
            [] (float gain, float width, float placement, float mix) noexcept { return Mixing { gain, width, placementGains (placement), mix }; },
            [=] (int, int i, const Mixing& m) noexcept
            {
                const auto yl = leftVoiceSamples[i] * m.gain;
                const auto yr = rightVoiceSamples[i] * m.gain;
                const auto m2 = (yl + yr) * 0.5f;
                const auto s2 = (yl - yr) * 0.5f * m.width;
                const auto l2 = (m2 + s2) * m.placement.left;
                const auto r2 = (m2 - s2) * m.placement.right;

                outLeft[i] = dryLeft[i] + (l2 - dryLeft[i]) * m.mix;
                if constexpr (decltype (writesRight)::value)
                    outRight[i] = dryRight[i] + (r2 - dryRight[i]) * m.mix;
            },
            gainSmoother,
            widthSmoother,
            placementSmoother,
            mixSmoother);
    };

    if (outRight != nullptr)
        mixInto (std::true_type {});
    else
        mixInto (std::false_type {});
}
} // namespace vyre::dsp
