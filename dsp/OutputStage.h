// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/DecisionClock.h"
#include "dsp/Decibels.h"
#include "dsp/DesignCache.h"
#include "dsp/FilterBank.h"
#include "dsp/LinearSmoother.h"
#include "dsp/Simd.h"

#include <array>

namespace vyre::dsp
{
/** What the output stage reads from the parameters once per block. */
struct OutputStageSettings
{
    float wetLowcutHz {};
    float amount {};
    float trimDb {};
    bool wetOnly {};
    float autoGainStrength {};
    float autoGainMaxCompensationDb {};
};

/**
    Ends every processed block: high-passes the wet signal, writes
    (wet x amount + dry) x trim into the host buffer, and ramps a loudness
    compensation that keeps more amount from simply meaning louder. The
    compensation measures the last 512 samples' worth (at 48 kHz) of the stream
    at each decision of a DecisionClock and ramps to the new gain over the
    interval that follows, so it is the same at every block size.
*/
class OutputStage
{
public:
    /** Sizes the filters' memories, designs the loudness filters and sets the smoother ramps, then resets at these settings. */
    void prepare (const juce::dsp::ProcessSpec& spec, const OutputStageSettings& current);
    /**
        Back to rest: low-cut and loudness filter memories and the measured energies zero, the
        low-cut design forgotten, a whole interval to the next decision, and amount and trim at
        these (current) settings with no ramp pending, so that a reset never ramps the level. The
        compensation keeps its estimate and holds its current gain until the next decision.
    */
    void reset (const OutputStageSettings& current) noexcept;

    /**
        Wet low-cut on the wet buffer's prepared channels, measured against the dry where the dry has
        the wet's samples, then the mix into the first numOutputChannels of output.
    */
    void process (const OutputStageSettings& settings,
                  juce::AudioBuffer<float>& wet,
                  const juce::AudioBuffer<float>& dry,
                  juce::AudioBuffer<float>& output,
                  int numOutputChannels) noexcept;

    /** The compensation as constructed (estimate 0 dB, gain 1), so that playback from a start owes nothing to what came before it. */
    void forgetCompensation() noexcept
    {
        compensationEstimateDb = 0.0f;
        rampStartGain = rampTargetGain = 1.0f;
    }

    /** Last measured compensation in dB, before strength and limit. */
    float getCompensationEstimateDb() const noexcept { return compensationEstimateDb; }
    /** The compensation gain the ramp gives the stream's next sample. */
    float getAppliedCompensationGain() const noexcept { return compensationGainAt (decisions.getPosition()); }
    /** The wet low-cut's current design. */
    const BiquadCoefficients& getWetLowCutCoefficients() const noexcept { return wetLowCut.getCoefficients(); }

private:
    // The low-cut designs again when its frequency moves by more than 0.1 Hz; -1 Hz forces the first design.
    static constexpr float designToleranceHz = 0.1f;
    static constexpr float restDesignHz = -1.0f;

    // The compensation's K-weighting of one signal.
    struct KWeightingBanks
    {
        FilterBank highPass;
        FilterBank shelf;
    };

    // K-weighted energies of a stretch of the stream: the dry's, the wet's and their cross products, summed over channels.
    struct Energies
    {
        double dry = 0.0;
        double wet = 0.0;
        double cross = 0.0;

        Energies& operator+= (const Energies& more) noexcept
        {
            dry += more.dry;
            wet += more.wet;
            cross += more.cross;
            return *this;
        }
    };

    // The measurement window in intervals between decisions: 512 samples at 48 kHz.
    static constexpr size_t windowIntervals = 8;

    // The samples [start, start + numSamples) of the buffers.
    struct Piece
    {
        int start;
        int numSamples;
    };

    void designWetLowCut (float frequencyHz) noexcept;
    Energies lowCutAndMeasure (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry, int numMeasuredChannels, Piece piece) noexcept;
    // C adjacent channels (one, or a stereo pair) from firstChannel.
    template <std::size_t C>
    VYRE_DSP_HOT_LOOP Energies lowCutAndMeasureLanes (float* const* wet, const float* const* dry, int firstChannel, Piece piece, bool measured) noexcept;
    void decide (const OutputStageSettings& settings, int numMeasuredChannels) noexcept;
    float targetCompensationGain (const OutputStageSettings& settings) noexcept;
    void updateCompensationEstimate (float amount, const Energies& energies, int numChannels, int numSamples) noexcept;
    float compensationStepPerSample() const noexcept;
    float compensationGainAt (int position) const noexcept;
    void holdCompensationGain() noexcept;
    void mix (const OutputStageSettings& settings,
              const juce::AudioBuffer<float>& wet,
              const juce::AudioBuffer<float>& dry,
              juce::AudioBuffer<float>& output,
              int numOutputChannels,
              Piece piece) noexcept;

    double sampleRate = 44100.0;

    FilterBank wetLowCut;
    DesignCache<1> wetLowCutDesign { { designToleranceHz }, { restDesignHz } };

    LinearSmoother amountSmoother;
    LinearSmoother trimSmoother;
    CachedGain trimGain;

    KWeightingBanks dryLoudness;
    KWeightingBanks wetLoudness;
    DecisionClock decisions;
    Energies intervalEnergies;
    std::array<Energies, windowIntervals> windowEnergies {};
    size_t oldestInterval = 0;
    float compensationEstimateDb = 0.0f;
    // The ramp across the current interval, from the gain of the decision before to that of the last.
    float rampStartGain = 1.0f;
    float rampTargetGain = 1.0f;
};
} // namespace vyre::dsp
