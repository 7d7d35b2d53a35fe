#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Draws an input and a processed voice file side by side: level over time and
long-term spectrum, each panel holding both signals.

Usage: plot_comparison.py INPUT.wav OUTPUT.wav PICTURE.png [--title TEXT]
Reads integer PCM WAV files (16, 24 or 32 bits, mono or stereo).
"""

import argparse
import sys
import wave

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (the backend must be chosen first)
import numpy as np  # noqa: E402

LEVEL_WINDOW_SECONDS = 0.05
LEVEL_HOP_SECONDS = 0.01
FLOOR_DB = -80.0
SPECTRUM_FLOOR_DB = -160.0
SPECTRUM_RANGE_DB = 80.0
SPECTRUM_FFT_SIZE = 8192
SMOOTHING_OCTAVES = 1.0 / 12.0
LOWEST_SHOWN_HZ = 20.0
INPUT_COLOUR = "#8a8f98"
OUTPUT_COLOUR = "#c2410c"


def read_wav(path):
    """Samples as float64 in -1..1, shape (frames, channels), and the sample rate."""
    with wave.open(path, "rb") as f:
        channels, width, rate, frames = f.getnchannels(), f.getsampwidth(), f.getframerate(), f.getnframes()
        raw = f.readframes(frames)
    if width == 3:
        bytes_ = np.frombuffer(raw, dtype=np.uint8).reshape(-1, 3)
        padded = np.zeros((bytes_.shape[0], 4), dtype=np.uint8)
        padded[:, 1:] = bytes_
        data = padded.view("<i4").reshape(-1) / 2.0**31
    elif width in (2, 4):
        data = np.frombuffer(raw, dtype="<i%d" % width) / 2.0 ** (8 * width - 1)
    else:
        sys.exit("plot_comparison: %s: unsupported sample width of %d bytes" % (path, width))
    return data.reshape(-1, channels), rate


def to_db(power, floor_db=FLOOR_DB):
    return np.maximum(10.0 * np.log10(np.maximum(power, 1e-30)), floor_db)


def level_over_time(samples, rate):
    """RMS level in dBFS of short windows, averaged in power over the channels."""
    window = int(LEVEL_WINDOW_SECONDS * rate)
    hop = int(LEVEL_HOP_SECONDS * rate)
    power = np.mean(samples**2, axis=1)
    if len(power) < window:
        return np.zeros(1), np.full(1, FLOOR_DB)
    cumulative = np.concatenate(([0.0], np.cumsum(power)))
    starts = np.arange(0, len(power) - window + 1, hop)
    mean_power = (cumulative[starts + window] - cumulative[starts]) / window
    # A full-scale sine reads 0 dBFS, as on a peak-calibrated meter.
    return (starts + window / 2) / rate, to_db(2.0 * mean_power)


def long_term_spectrum(samples, rate):
    """Welch-averaged power spectrum in dB, smoothed over a fraction of an octave."""
    mono = np.mean(samples, axis=1)
    size = min(SPECTRUM_FFT_SIZE, max(256, len(mono)))
    mono = np.pad(mono, (0, max(0, size - len(mono))))
    window = np.hanning(size)
    hop = size // 2
    frames = [mono[i:i + size] * window for i in range(0, len(mono) - size + 1, hop)]
    power = np.mean(np.abs(np.fft.rfft(frames, axis=1)) ** 2, axis=0) * 2.0 / np.sum(window) ** 2
    frequencies = np.fft.rfftfreq(size, 1.0 / rate)

    cumulative = np.concatenate(([0.0], np.cumsum(power)))
    half_band = 2.0 ** (SMOOTHING_OCTAVES / 2.0)
    low = np.searchsorted(frequencies, frequencies / half_band, side="left")
    high = np.maximum(np.searchsorted(frequencies, frequencies * half_band, side="right"), low + 1)
    smoothed = (cumulative[high] - cumulative[low]) / (high - low)
    shown = frequencies >= LOWEST_SHOWN_HZ
    return frequencies[shown], to_db(smoothed[shown], SPECTRUM_FLOOR_DB)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("picture")
    parser.add_argument("--title", default="Input and output")
    args = parser.parse_args()

    dry, dry_rate = read_wav(args.input)
    wet, wet_rate = read_wav(args.output)

    figure, (levels, spectra) = plt.subplots(1, 2, figsize=(14, 5.5), dpi=110)
    figure.suptitle(args.title, fontsize=13)

    for samples, rate, label, colour, width in ((dry, dry_rate, "input", INPUT_COLOUR, 1.6),
                                                (wet, wet_rate, "output", OUTPUT_COLOUR, 1.1)):
        times, level = level_over_time(samples, rate)
        levels.plot(times, level, color=colour, linewidth=width, label=label)
        frequencies, spectrum = long_term_spectrum(samples, rate)
        spectra.semilogx(frequencies, spectrum, color=colour, linewidth=width, label=label)

    levels.set_title("Level over time (RMS, 50 ms windows)")
    levels.set_xlabel("time (s)")
    levels.set_ylabel("level (dBFS)")
    levels.set_ylim(FLOOR_DB, 0.0)

    spectra.set_title("Long-term spectrum (1/12-octave smoothed)")
    spectra.set_xlabel("frequency (Hz)")
    spectra.set_ylabel("power (dB)")
    spectra.set_xlim(LOWEST_SHOWN_HZ, max(dry_rate, wet_rate) / 2.0)
    top = np.ceil(max(long_term_spectrum(dry, dry_rate)[1].max(), long_term_spectrum(wet, wet_rate)[1].max()) / 10.0) * 10.0
    spectra.set_ylim(top - SPECTRUM_RANGE_DB, top + 5.0)

    for axes in (levels, spectra):
        axes.grid(True, which="both", alpha=0.3)
        axes.legend(loc="lower right")

    figure.tight_layout()
    figure.savefig(args.picture)


if __name__ == "__main__":
    main()
