// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/Decibels.h"
#include "dsp/DesignCache.h"
#include "dsp/LinearSmoother.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <limits>
#include <vector>

namespace vyre::dsp
{
/** A curve over the macro's 0..100: rises linearly to the height at the start, holds it to the end, then rises to the top at 100. */
struct MacroPlateau
{
    float start {};
    float end {};
    float height {};
};

/** The macro through the mix plateau: 0 at macro 0, 1 at macro 100. Out-of-range values are clamped. */
float macroToMix (float macro, const MacroPlateau& plateau) noexcept;
/** The macro through the width plateau: 0 at macro 0, 1.5 at macro 100. Out-of-range values are clamped. */
float macroToWidth (float macro, const MacroPlateau& plateau) noexcept;

/** One doubled voice: its detune, its base delay and the length of its delay sweep. */
struct DoublerVoiceSettings
{
    float pitchCents {};
    float delayMs {};
    float sweepMs {};
};

/** What the micro-pitch doubler reads from the parameters once per block. */
struct MicroPitchDoublerSettings
{
    bool enabled {};
    float macro {};
    MacroPlateau mixPlateau;
    MacroPlateau widthPlateau;
    float correlation {};
    float gainDb {};
    float placement {};
    DoublerVoiceSettings left;
    DoublerVoiceSettings right;
};

/**
    Thickens and widens the voice with two detuned, delayed copies: each side
    feeds a delay line that is read back through two crossfaded taps whose
    delay sweeps at the rate that gives the side's pitch offset.
*/
class MicroPitchDoubler
{
public:
    /** Sizes the delay lines, the dry copy and the voice buffers and sets the smoothers' ramp, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Back to rest: silent delay lines, start phases, every smoother at its start value with no ramp pending. */
    void reset() noexcept;
    /** Mixes the two doubled voices into the first two channels of the wet buffer, in place; a block longer than the prepared size is left untouched. */
    void process (const MicroPitchDoublerSettings& settings, juce::AudioBuffer<float>& wet) noexcept;

    /**
        Puts each voice's sweep phase where a sweep at these settings stands after running from its
        start phase since position 0, so that playback from a timeline position always sweeps alike.
    */
    void setPhasesAtPosition (const MicroPitchDoublerSettings& settings, juce::int64 positionSamples) noexcept;

    /** The left voice's sweep phase, in [0, 1). */
    double getLeftPhase() const noexcept { return leftVoice.phase; }
    /** The right voice's sweep phase, in [0, 1). */
    double getRightPhase() const noexcept { return rightVoice.phase; }

private:
    // A ring of samples with a copy of its first sample after its last, so that interpolating
    // between the last and the first needs no wrap.
    struct DelayLine
    {
        std::vector<float> samples;
        int writeIndex = 0;

        void prepare (int length);
        void clear() noexcept;
        int length() const noexcept { return static_cast<int> (samples.size()) - 1; }
        void write (const float* input, int numSamples) noexcept;
    };

    // Per sample of the block: how far behind its newest sample each tap reads, and the first
    // tap's weight, first planned as the sweep phase. A plain delay reads one place twice.
    struct TapPlan
    {
        std::vector<double> firstBehind;
        std::vector<double> secondBehind;
        std::vector<float> firstWeight;
    };

    // Per sample of the block: the line sample before a tap's read and the fraction toward the next.
    struct TapReads
    {
        std::vector<int> index;
        std::vector<float> fraction;

        void prepare (int maximumBlockSize);
    };

    // A voice's detune, delay and sweep for one sample, and the phase step that gives the detune.
    struct VoiceTiming
    {
        float pitchCents = 0.0f;
        float delaySamples = 0.0f;
        float sweepSamples = 0.0f;
        float phaseIncrement = 0.0f;
        bool shifting = false;
    };

    static constexpr float noTarget = -std::numeric_limits<float>::infinity();

    struct Voice
    {
        DelayLine line;
        double phase = 0.0;
        LinearSmoother pitchCents;
        LinearSmoother delayMs;
        LinearSmoother sweepMs;
        // The timing at the targets the smoothers last rested at, worked out again only when they move.
        VoiceTiming restingTiming;
        DesignCache<3> restingTimingDesign { { 0.0f, 0.0f, 0.0f }, { noTarget, noTarget, noTarget } };

        bool timingAtRest() const noexcept;
        std::array<float, 3> targets() const noexcept;
    };

    // The block's input as the voices hear it; right is left again for a mono buffer.
    struct StereoInput
    {
        const float* left;
        const float* right;
    };

    bool fits (const juce::AudioBuffer<float>& wet) const noexcept;
    void resetVoice (Voice& voice, double startPhase, const DoublerVoiceSettings& start) noexcept;
    void setTargets (const MicroPitchDoublerSettings& settings) noexcept;
    static void setVoiceTargets (Voice& voice, const DoublerVoiceSettings& settings) noexcept;
    VoiceTiming nextVoiceTiming (Voice& voice) const noexcept;
    double phaseAtPosition (double startPhase, const DoublerVoiceSettings& voice, juce::int64 positionSamples) const noexcept;
    VoiceTiming restingVoiceTiming (Voice& voice) const noexcept;
    static void planTaps (double& phase, const VoiceTiming& timing, TapPlan& plan, int i) noexcept;
    void planVoice (Voice& voice, int numSamples) noexcept;
    void planMovingVoice (Voice& voice, int numSamples) noexcept;
    void planPlainDelay (const VoiceTiming& timing, int numSamples) noexcept;
    void planRestingSweep (double& phase, const VoiceTiming& timing, int numSamples) noexcept;
    void weighTaps (int numSamples) noexcept;
    void locateTaps (const Voice& voice, int numSamples) noexcept;
    void readVoice (const Voice& voice, float* samples, int numSamples) const noexcept;
    void computeLineInputs (const StereoInput& dry, float* leftInput, float* rightInput, int numSamples) noexcept;
    void runVoice (Voice& voice, float* samples, int numSamples) noexcept;
    void mixVoices (const StereoInput& dry, const float* leftVoiceSamples, const float* rightVoiceSamples,
                    float* outLeft, float* outRight, int numSamples) noexcept;

    static constexpr int numVoices = 2;

    double sampleRate = 44100.0;
    int preparedChannels = 0;
    // Each voice's line input, replaced in place by the voice's output.
    juce::AudioBuffer<float> voiceSamples;
    TapPlan tapPlan;
    TapReads firstReads;
    TapReads secondReads;
    Voice leftVoice;
    Voice rightVoice;

    LinearSmoother mixSmoother;
    LinearSmoother widthSmoother;
    LinearSmoother correlationSmoother;
    LinearSmoother gainSmoother;
    LinearSmoother placementSmoother;
    CachedGain gainFromDb;
};
} // namespace vyre::dsp
