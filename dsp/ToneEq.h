// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "dsp/DesignCache.h"
#include "dsp/FilterBank.h"

#include <array>

namespace vyre::dsp
{
/** One band's controls as read once per block. */
struct ToneEqBandSettings
{
    bool enabled {};
    float frequencyHz {};
    float gainDb {};
    float q {};
};

/** What the tone EQ reads from the parameters once per block. */
struct ToneEqSettings
{
    ToneEqBandSettings lowShelf;
    ToneEqBandSettings eq1;
    ToneEqBandSettings eq2;
};

/** The three bands, in processing order. */
enum class ToneEqBand
{
    lowShelf,
    eq1,
    eq2
};

/**
    Shapes the wet voice before saturation: a low shelf and two bells in series.
    A band that is switched off freezes with its memory and design, so switching
    it back on continues where it stopped.
*/
class ToneEq
{
public:
    /** Bands in the series, the low shelf first. */
    static constexpr size_t numBands = 3;

    /** Sizes the three banks for the channel count, then resets. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Back to rest: memories zero, designs forgotten, so the next active block designs anew. */
    void reset() noexcept;
    /** Runs the enabled bands over the buffer in place, redesigning a band only when its settings moved. */
    void process (const ToneEqSettings& settings, juce::AudioBuffer<float>& buffer) noexcept;
    /** process() without the run: designs the enabled bands and returns them in order, for the caller to run in one pass with the filters before them. */
    std::span<FilterBank* const> designBands (const ToneEqSettings& settings) noexcept;

    /** A band's current design. */
    const BiquadCoefficients& getCoefficients (ToneEqBand band) const noexcept;
    /** A band's per-channel memory, to see that a switched-off band froze. */
    const BiquadMemory& getMemory (ToneEqBand band, int channel) const noexcept;

private:
    using Designer = BiquadCoefficients (*) (double, float, float, float) noexcept;
    // The clamped frequency (Hz), gain (dB) and Q the current design came from.
    using Design = DesignCache<3>;
    // A band designs again when its frequency moves by more than 0.1 Hz, its gain by 0.01 dB or its Q by 0.001.
    static constexpr Design::Values designTolerances { 0.1f, 0.01f, 0.001f };
    // No control produces these, so the first active block designs.
    static constexpr Design::Values restDesign { -1.0f, 1000.0f, -1.0f };

    struct Band
    {
        Designer designer;
        FilterBank bank;
        Design design { designTolerances, restDesign };
    };

    Design::Values clampedDesign (const ToneEqBandSettings& settings) const noexcept;
    void updateDesign (Band& band, const ToneEqBandSettings& settings) noexcept;
    Band& band (ToneEqBand which) noexcept { return bands[static_cast<size_t> (which)]; }
    const Band& band (ToneEqBand which) const noexcept { return bands[static_cast<size_t> (which)]; }

    double sampleRate = 44100.0;
    std::array<FilterBank*, numBands> enabledBanks {};
    std::array<Band, numBands> bands { { { &BiquadDesign::lowShelf, {} }, { &BiquadDesign::peak, {} }, { &BiquadDesign::peak, {} } } };
};
} // namespace vyre::dsp
