// SPDX-License-Identifier: AGPL-3.0-or-later
#include "support/DoublePrecisionChain.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace vyre::test::reference
{
namespace
{
    using Formulas = juce::dsp::IIR::ArrayCoefficients<double>;

    int rampSamples (double fs) { return static_cast<int> (std::floor (0.03 * fs)); }
    double toGain (double decibels) { return decibels > -100.0 ? std::pow (10.0, decibels / 20.0) : 0.0; }
    double onePole (double fs, double seconds) { return 1.0 - std::exp (-1.0 / (fs * seconds)); }
    double maximumFrequency (double fs) { return static_cast<float> (0.45 * fs); }
    double clampLowerFirst (double value, double lower, double upper) { return value < lower ? lower : std::min (value, upper); }
    double shaper (double u) { return u / (1.0 + std::abs (u)); }

    template <typename Smoother>
    void prepare (Smoother& smoother, double fs, double value)
    {
        smoother.reset (rampSamples (fs));
        smoother.setCurrentAndTargetValue (value);
    }

    // The AX generator curves at a shape position s, coefficients from their values at s = 0 and s = 1.
    double generate (int generator, double x, double s)
    {
        const auto at = [s] (double atZero, double atOne) { return atZero + (atOne - atZero) * s; };
        switch (generator)
        {
            case 1: return shaper (at (1.15, 1.85) * x + at (0.18, 0.72)) - shaper (at (0.18, 0.72));
            case 2:
            {
                const auto rise = 1.0 - std::exp (-at (1.8, 4.4) * std::abs (x));
                return x >= 0.0 ? rise : -at (0.18, 0.72) * rise;
            }
            case 3: return shaper (x + at (0.25, 0.85) * x * x) - at (0.12, 0.32) * x;
            case 4: return shaper (x) + s * (shaper (x + at (0.0, 0.85)) - shaper (at (0.0, 0.85)) - shaper (x));
            default: return shaper (std::max (x, 0.0)) - at (0.08, 0.38) * shaper (std::max (-x, 0.0));
        }
    }

    double mapThroughPlateau (double macro, const dsp::MacroPlateau& plateau, double top)
    {
        const auto m = std::clamp (macro, 0.0, 100.0);
        const auto start = std::clamp (static_cast<double> (plateau.start), 0.01, 99.99);
        const auto end = std::clamp (static_cast<double> (plateau.end), start, 99.99);
        const auto height = std::clamp (static_cast<double> (plateau.height), 0.0, top);
        if (m <= start)
            return height * m / start;
        if (m <= end)
            return height;
        return height + (m - end) * (top - height) / (100.0 - end);
    }
} // namespace

Buffer toDouble (const juce::AudioBuffer<float>& buffer)
{
    Buffer copy (buffer.getNumChannels(), buffer.getNumSamples());
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            copy.setSample (c, i, buffer.getSample (c, i));
    return copy;
}

double errorDb (const juce::AudioBuffer<float>& ours, const Buffer& reference)
{
    double error = 0.0, signal = 0.0;
    for (int c = 0; c < reference.getNumChannels(); ++c)
        for (int i = 0; i < reference.getNumSamples(); ++i)
        {
            const auto r = reference.getSample (c, i);
            const auto e = static_cast<double> (ours.getSample (c, i)) - r;
            error += e * e;
            signal += r * r;
        }
    return 10.0 * std::log10 (error / signal);
}

void Biquad::design (const std::array<double, 6>& raw)
{
    coefficients = { raw[0] / raw[3], raw[1] / raw[3], raw[2] / raw[3], raw[4] / raw[3], raw[5] / raw[3] };
}

void Biquad::process (Buffer& buffer)
{
    for (int c = 0; c < std::min (buffer.getNumChannels(), static_cast<int> (memories.size())); ++c)
        process (c, buffer.getWritePointer (c), buffer.getNumSamples());
}

void Biquad::process (int channel, double* samples, int numSamples)
{
    const auto [b0, b1, b2, a1, a2] = coefficients;
    auto& [z1, z2] = memories[static_cast<size_t> (channel)];
    for (int i = 0; i < numSamples; ++i)
    {
        const auto input = samples[i];
        const auto output = input * b0 + z1;
        z1 = input * b1 - output * a1 + z2;
        z2 = input * b2 - output * a2;
        samples[i] = output;
    }
    for (auto* z : { &z1, &z2 })
        if (std::abs (*z) <= 1.0e-8)
            *z = 0.0;
}

void InputAutoGain::prepare (double sampleRate, int maximumBlockSize)
{
    fs = sampleRate;
    curve.assign (static_cast<size_t> (maximumBlockSize), 1.0);
}

void InputAutoGain::process (const dsp::InputAutoGainSettings& s, Buffer& buffer)
{
    active = s.enabled;
    if (! active)
    {
        envelope = gainDb = 0.0;
        std::fill (curve.begin(), curve.end(), 1.0);
        return;
    }

    const auto coefficient = [this] (double ms) { return onePole (fs, std::max (ms * 0.001, 0.0001)); };
    const auto window = coefficient (s.windowMs), attack = coefficient (s.attackMs), release = coefficient (s.releaseMs);
    const auto channels = buffer.getNumChannels();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        double sum = 0.0;
        for (int c = 0; c < channels; ++c)
            sum += buffer.getSample (c, i) * buffer.getSample (c, i);
        envelope += (sum / channels - envelope) * window;

        const auto level = envelope > 1.0e-12 ? 10.0 * std::log10 (envelope) : -120.0;
        auto desired = gainDb;
        if (level >= s.freezeThresholdDb)
        {
            const auto towardsTarget = s.targetDb - level;
            desired = towardsTarget < -s.maxAttenuationDb ? -s.maxAttenuationDb : std::min<double> (s.maxBoostDb, towardsTarget);
        }
        gainDb += (desired - gainDb) * (gainDb > desired ? attack : release);

        curve[static_cast<size_t> (i)] = toGain (gainDb);
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, buffer.getSample (c, i) * curve[static_cast<size_t> (i)]);
    }
}

void InputAutoGain::undo (Buffer& buffer) const
{
    if (! active)
        return;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample (c, i, buffer.getSample (c, i) / std::max (curve[static_cast<size_t> (i)], 1.0e-6));
}

void Decisions::prepare (double sampleRate)
{
    fs = sampleRate;
    interval = std::max (1, static_cast<int> (std::lround (fs * dsp::DecisionClock::intervalSeconds)));
    position = 0;
}

void Decisions::forEachPiece (int numSamples, const std::function<void (int, int, bool)>& piece)
{
    for (int start = 0; start < numSamples;)
    {
        const auto length = std::min (numSamples - start, interval - position);
        const auto decides = position + length == interval;
        piece (start, length, decides);
        position = decides ? 0 : position + length;
        start += length;
    }
}

double Decisions::tunedBlocksPerInterval() const
{
    return interval / fs / dsp::DecisionClock::tunedBlockSeconds;
}

void DeEsser::prepare (double sampleRate, int numChannels)
{
    fs = sampleRate;
    decisions.prepare (fs);
    bell.prepare (numChannels);
    band.prepare (1);
    attack = onePole (fs, 0.001);
    release = onePole (fs, 0.01);
    glide = 1.0 - std::pow (0.9, decisions.tunedBlocksPerInterval());
}

double DeEsser::target (const dsp::DeEsserSettings& s) const
{
    const auto fullDb = 10.0 * std::log10 (fullEnvelope);
    if (! (fullEnvelope >= 1.0e-5 && fullDb >= -60.0))
        return 0.0;

    const auto bandDb = bandEnvelope < 1.0e-5 ? -100.0 : 10.0 * std::log10 (bandEnvelope);
    const auto detection = bandDb - fullDb;
    if (detection <= s.thresholdDb)
        return 0.0;

    const auto amount = (1.0 - 1.0 / std::max (static_cast<double> (s.ratio), 1.0)) * (detection - s.thresholdDb);
    return amount > -s.rangeDb ? s.rangeDb : -amount;
}

void DeEsser::process (const dsp::DeEsserSettings& s, Buffer& buffer)
{
    const auto f = clampLowerFirst (s.frequencyHz, 20.0, maximumFrequency (fs));
    const auto q = std::max (static_cast<double> (s.q), 0.1);
    band.design (Formulas::makeBandPass (fs, f, q));

    std::vector<double> sidechain (static_cast<size_t> (buffer.getNumSamples()), 0.0);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sidechain[static_cast<size_t> (i)] += buffer.getSample (c, i);
    for (auto& x : sidechain)
        x /= std::max (buffer.getNumChannels(), 1);

    // The bell's gain moves at decisions only, after the piece before them has been filtered.
    decisions.forEachPiece (buffer.getNumSamples(), [&] (int start, int length, bool decides)
    {
        if (s.enabled)
        {
            std::vector<double> bandSamples (sidechain.begin() + start, sidechain.begin() + start + length);
            band.process (0, bandSamples.data(), length);
            const auto follow = [this] (double& value, double power) { value += (power - value) * (power > value ? attack : release); };
            for (int i = 0; i < length; ++i)
            {
                follow (bandEnvelope, bandSamples[static_cast<size_t> (i)] * bandSamples[static_cast<size_t> (i)]);
                follow (fullEnvelope, sidechain[static_cast<size_t> (start + i)] * sidechain[static_cast<size_t> (start + i)]);
            }
        }

        bell.design (Formulas::makePeakFilter (fs, f, q, toGain (gainReductionDb)));
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            bell.process (c, buffer.getWritePointer (c, start), length);

        if (decides)
            gainReductionDb += ((s.enabled ? target (s) : 0.0) - gainReductionDb) * glide;
    });
}

void ToneEq::prepare (double sampleRate, int numChannels)
{
    fs = sampleRate;
    for (auto& b : bands)
        b.prepare (numChannels);
}

void ToneEq::process (const dsp::ToneEqSettings& s, Buffer& buffer)
{
    const dsp::ToneEqBandSettings* settings[] { &s.lowShelf, &s.eq1, &s.eq2 };
    for (size_t k = 0; k < bands.size(); ++k)
    {
        const auto& b = *settings[k];
        if (! b.enabled)
            continue;
        const auto f = clampLowerFirst (b.frequencyHz, 20.0, maximumFrequency (fs));
        const auto gain = toGain (clampLowerFirst (b.gainDb, -18.0, 18.0));
        const auto q = clampLowerFirst (b.q, 0.1, 10.0);
        bands[k].design (k == 0 ? Formulas::makeLowShelf (fs, f, q, gain) : Formulas::makePeakFilter (fs, f, q, gain));
        bands[k].process (buffer);
    }
}

void AxStage::prepare (double sampleRate, int numChannels)
{
    fs = sampleRate;
    for (auto* filter : { &preHighPass, &toneShelf, &airShelf, &postLowCut })
        filter->prepare (numChannels);
    for (auto* smoother : { &mix, &inputGain, &thresholdGain, &driveGain, &shape, &outputGain })
        reference::prepare (*smoother, fs, 0.0);
}

void AxStage::process (const dsp::AxStageSettings& s, Buffer& buffer)
{
    if (! s.enabled)
        return;

    const auto dry = buffer;
    mix.setTargetValue (s.amount);
    inputGain.setTargetValue (toGain (s.inputCalibrationDb));
    thresholdGain.setTargetValue (toGain (s.limiterThresholdDb));
    driveGain.setTargetValue (toGain (s.saturationDriveDb));
    shape.setTargetValue (s.saturationShape);
    outputGain.setTargetValue (toGain (s.outputDb));

    const auto nyquistLimit = maximumFrequency (fs);
    const auto tone = std::clamp (static_cast<double> (s.tone), 0.0, 1.0);
    const auto preHz = std::min<double> (s.preHighpassHz, nyquistLimit), postHz = std::min<double> (s.postLowcutHz, nyquistLimit);
    toneShelf.design (Formulas::makeHighShelf (fs, std::min (2200.0 + 6800.0 * tone, nyquistLimit), 0.707, toGain (-4.0 + 11.0 * tone)));
    airShelf.design (Formulas::makeHighShelf (fs, clampLowerFirst (s.airFreqHz, 20.0, nyquistLimit), 0.707,
                                              toGain (std::clamp (static_cast<double> (s.airGainDb), -12.0, 12.0))));

    if (preHz > 0.0)
    {
        preHighPass.design (Formulas::makeHighPass (fs, preHz, 0.707));
        preHighPass.process (buffer);
    }
    toneShelf.process (buffer);

    const auto generator = s.generatorMode >= 0.0f && s.generatorMode < 5.0f ? static_cast<int> (s.generatorMode) : 0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto in = inputGain.getNextValue(), ceiling = std::max (thresholdGain.getNextValue(), 0.001);
        const auto drive = driveGain.getNextValue(), position = shape.getNextValue(), out = outputGain.getNextValue();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto limited = ceiling * shaper (buffer.getSample (c, i) * in / ceiling);
            buffer.setSample (c, i, generate (generator, limited * drive, position) * out);
        }
    }

    airShelf.process (buffer);
    if (postHz > 0.0)
    {
        postLowCut.design (Formulas::makeHighPass (fs, postHz, 0.707));
        postLowCut.process (buffer);
    }

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto m = mix.getNextValue();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample (c, i, buffer.getSample (c, i) * m + dry.getSample (c, i) * (1.0 - m));
    }
}

void MicroPitchDoubler::prepare (double sampleRate, int maximumBlockSize)
{
    fs = sampleRate;
    const auto lineLength = static_cast<size_t> (maximumBlockSize + static_cast<int> (std::ceil (0.14 * fs)) + 8);
    const struct
    {
        Voice& voice;
        double phase;
        float pitchCents, delayMs, sweepMs;
    } starts[] { { left, 0.25, -10.0f, 10.0f, 15.0f }, { right, 0.75, 10.0f, 20.0f, 30.0f } };
    for (const auto& start : starts)
    {
        start.voice.line.assign (lineLength, 0.0);
        start.voice.writeIndex = 0;
        start.voice.phase = start.phase;
        reference::prepare (start.voice.pitchCents, fs, start.pitchCents);
        reference::prepare (start.voice.delayMs, fs, start.delayMs);
        reference::prepare (start.voice.sweepMs, fs, start.sweepMs);
    }
    reference::prepare (mix, fs, 0.0);
    reference::prepare (width, fs, 1.0);
    reference::prepare (correlation, fs, 0.0);
    reference::prepare (gain, fs, 1.0);
    reference::prepare (placement, fs, 0.0);
}

double MicroPitchDoubler::Voice::read (double samplesBehind) const
{
    const auto length = static_cast<double> (line.size());
    auto position = writeIndex - samplesBehind - 1.0;
    while (position < 0.0)
        position += length;
    while (position >= length)
        position -= length;
    const auto i0 = static_cast<size_t> (position);
    const auto i1 = (i0 + 1) % line.size();
    return line[i0] + (line[i1] - line[i0]) * (position - static_cast<double> (i0));
}

double MicroPitchDoubler::Voice::next (float sampleRate)
{
    const auto pitch = pitchCents.getNextValue();
    const auto delay = delayMs.getNextValue() * sampleRate * 0.001f;
    if (std::abs (pitch) < 0.001f)
        return read (std::max (delay, 1.0f));

    // The sweep's timing in single precision, as the product defines it.
    const auto ratio = std::exp2 (pitch / 1200.0f);
    const auto sweep = std::max (sweepMs.getNextValue() * sampleRate * 0.001f, 1.0f);
    const auto offset = [pitch] (double x) { return pitch > 0.0f ? 1.0 - x : x; };
    const auto opposite = phase < 0.5 ? phase + 0.5 : phase - 0.5;
    const auto tap1 = read (offset (phase) * sweep + delay);
    const auto tap2 = read (offset (opposite) * sweep + delay);
    const auto weight = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * phase);
    phase += static_cast<double> (std::abs (1.0f - ratio) / sweep);
    phase -= std::floor (phase);
    return weight * tap1 + (1.0 - weight) * tap2;
}

void MicroPitchDoubler::process (const dsp::MicroPitchDoublerSettings& s, Buffer& buffer)
{
    const auto channels = buffer.getNumChannels();
    if (! s.enabled || channels == 0 || buffer.getNumSamples() == 0)
        return;

    mix.setTargetValue (mapThroughPlateau (s.macro, s.mixPlateau, 1.0));
    width.setTargetValue (mapThroughPlateau (s.macro, s.widthPlateau, 1.5));
    correlation.setTargetValue (s.correlation);
    gain.setTargetValue (toGain (s.gainDb));
    placement.setTargetValue (s.placement);
    for (auto [voice, settings] : { std::pair { &left, &s.left }, std::pair { &right, &s.right } })
    {
        voice->pitchCents.setTargetValue (settings->pitchCents);
        voice->delayMs.setTargetValue (settings->delayMs);
        voice->sweepMs.setTargetValue (settings->sweepMs);
    }

    const auto sampleRate = static_cast<float> (fs);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto l = buffer.getSample (0, i), r = buffer.getSample (channels > 1 ? 1 : 0, i);
        const auto mid = (l + r) * 0.5;
        const auto side = (l - r) * 0.5 * (1.0 - correlation.getNextValue());
        for (auto [voice, sample] : { std::pair { &left, mid + side }, std::pair { &right, mid - side } })
        {
            voice->line[static_cast<size_t> (voice->writeIndex)] = sample;
            voice->writeIndex = (voice->writeIndex + 1) % static_cast<int> (voice->line.size());
        }
        const auto leftVoice = left.next (sampleRate);
        const auto rightVoice = right.next (sampleRate);

        const auto g = gain.getNextValue();
        const auto yl = leftVoice * g, yr = rightVoice * g;
        const auto w = width.getNextValue();
        const auto m2 = (yl + yr) * 0.5, s2 = (yl - yr) * 0.5 * w;
        auto l2 = m2 + s2, r2 = m2 - s2;
        const auto p = placement.getNextValue();
        if (p > 0.0)
            l2 *= std::cos (p * std::numbers::pi / 2.0);
        if (p < 0.0)
            r2 *= std::cos (-p * std::numbers::pi / 2.0);
        const auto k = mix.getNextValue();
        buffer.setSample (0, i, l + (l2 - l) * k);
        if (channels > 1)
            buffer.setSample (1, i, r + (r2 - r) * k);
    }
}

void OutputStage::prepare (double sampleRate, int numChannels, const dsp::OutputStageSettings& current)
{
    fs = sampleRate;
    decisions.prepare (fs);
    window.assign (8, {});
    lowCut.prepare (numChannels);
    for (auto* weighting : { &dryWeighting, &wetWeighting })
    {
        (*weighting)[0].prepare (numChannels);
        (*weighting)[1].prepare (numChannels);
        (*weighting)[0].design (Formulas::makeHighPass (fs, 38.0, 0.5));
        (*weighting)[1].design (Formulas::makeHighShelf (fs, 1682.0, 0.707, std::pow (10.0, 4.0 / 20.0)));
    }
    reference::prepare (amount, fs, current.amount);
    reference::prepare (trim, fs, toGain (current.trimDb));
}

void OutputStage::process (const dsp::OutputStageSettings& s, Buffer& wet, const Buffer& dry, Buffer& output)
{
    lowCut.design (Formulas::makeHighPass (fs, std::clamp<double> (s.wetLowcutHz, 20.0, maximumFrequency (fs)), 0.707));
    lowCut.process (wet);

    // The compensation: the K-weighted energy of dry + amount x wet against the dry's alone, over
    // the last eight intervals at each decision, ramped to across the interval after it.
    auto dryWeighted = dry, wetWeighted = wet;
    for (auto& filter : dryWeighting)
        filter.process (dryWeighted);
    for (auto& filter : wetWeighting)
        filter.process (wetWeighted);

    amount.setTargetValue (s.amount);
    trim.setTargetValue (toGain (s.trimDb));
    const auto dryFactor = s.wetOnly ? 0.0 : 1.0;
    decisions.forEachPiece (wet.getNumSamples(), [&] (int start, int length, bool decides)
    {
        for (int i = start; i < start + length; ++i)
        {
            for (int c = 0; c < dry.getNumChannels(); ++c)
            {
                const auto d = dryWeighted.getSample (c, i), w = wetWeighted.getSample (c, i);
                energies[0] += d * d;
                energies[1] += w * w;
                energies[2] += d * w;
            }

            const auto a = amount.getNextValue(), t = trim.getNextValue();
            const auto position = decisions.getPosition() + i - start;
            const auto ramp = rampStart + position * (rampTarget - rampStart) / decisions.getInterval();
            for (int c = 0; c < output.getNumChannels(); ++c)
                output.setSample (c, i, (wet.getSample (c, i) * a + dry.getSample (c, i) * dryFactor) * t * ramp);
        }
        if (decides)
            decide (s, dry.getNumChannels());
    });
}

void OutputStage::decide (const dsp::OutputStageSettings& s, int numChannels)
{
    window.erase (window.begin());
    window.push_back (std::exchange (energies, {}));
    double dryEnergy = 0.0, wetEnergy = 0.0, crossEnergy = 0.0;
    for (const auto& [d, w, x] : window)
    {
        dryEnergy += d;
        wetEnergy += w;
        crossEnergy += x;
    }
    if (dryEnergy > numChannels * 8.0 * decisions.getInterval() * 1.0e-10)
    {
        const auto a = std::clamp (static_cast<double> (s.amount), 0.0, 1.0);
        const auto predicted = dryEnergy + 2.0 * a * crossEnergy + a * a * wetEnergy;
        if (std::isfinite (predicted) && predicted > 1.0e-20)
            estimateDb = std::max (20.0 * std::log10 (std::sqrt (dryEnergy / predicted)), -100.0);
    }
    const auto limitDb = std::clamp (static_cast<double> (s.autoGainMaxCompensationDb), 0.0, 24.0);
    rampStart = rampTarget;
    rampTarget = toGain (std::clamp (std::clamp (s.autoGainStrength * 0.01, 0.0, 1.0) * estimateDb, -limitDb, limitDb));
}

void Chain::prepare (double sampleRate, int maximumBlockSize, int numChannels, const dsp::ChainSettings& current)
{
    inputAutoGain.prepare (sampleRate, maximumBlockSize);
    preDeEsser.prepare (sampleRate, numChannels);
    postDeEsser.prepare (sampleRate, numChannels);
    toneEq.prepare (sampleRate, numChannels);
    axStage.prepare (sampleRate, numChannels);
    microPitchDoubler.prepare (sampleRate, maximumBlockSize);
    outputStage.prepare (sampleRate, numChannels, current.outputStage);
}

Buffer Chain::process (const dsp::ChainSettings& settings, const Buffer& input)
{
    auto wet = input;
    Buffer output (input.getNumChannels(), input.getNumSamples());
    inputAutoGain.process (settings.inputAutoGain, wet);
    preDeEsser.process (settings.preDeEsser, wet);
    toneEq.process (settings.toneEq, wet);
    axStage.process (settings.axStage, wet);
    postDeEsser.process (settings.postDeEsser, wet);
    inputAutoGain.undo (wet);
    microPitchDoubler.process (settings.microPitchDoubler, wet);
    outputStage.process (settings.outputStage, wet, input, output);
    return output;
}
} // namespace vyre::test::reference
