#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Compares two 32-bit float WAV files sample by sample.

Usage: compare_wav.py EXPECTED ACTUAL TOLERANCE
Prints the largest absolute difference and where it is; exits 1 when the files differ in
rate, channels or length, or when any difference exceeds TOLERANCE.
"""
import array
import math
import struct
import sys

FORMAT_FLOAT = 3
FORMAT_EXTENSIBLE = 0xFFFE


def read_float_wav(path):
    with open(path, "rb") as handle:
        data = handle.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")

    position, channels, rate, audio_format, bits = 12, 0, 0, 0, 0
    while position + 8 <= len(data):
        chunk_id, size = struct.unpack_from("<4sI", data, position)
        body = position + 8
        if chunk_id == b"fmt ":
            audio_format, channels, rate = struct.unpack_from("<HHI", data, body)
            bits = struct.unpack_from("<H", data, body + 14)[0]
            if audio_format == FORMAT_EXTENSIBLE:
                audio_format = struct.unpack_from("<H", data, body + 24)[0]
        elif chunk_id == b"data":
            if audio_format != FORMAT_FLOAT or bits != 32:
                sys.exit(f"{path}: not 32-bit float (format {audio_format}, {bits} bits)")
            samples = array.array("f")
            samples.frombytes(data[body:body + size - size % 4])
            if sys.byteorder != "little":
                samples.byteswap()
            return rate, channels, samples
        position = body + size + (size & 1)
    sys.exit(f"{path}: no audio data")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    expected_path, actual_path, tolerance = sys.argv[1], sys.argv[2], float(sys.argv[3])
    expected_rate, expected_channels, expected = read_float_wav(expected_path)
    actual_rate, actual_channels, actual = read_float_wav(actual_path)

    if (expected_rate, expected_channels, len(expected)) != (actual_rate, actual_channels, len(actual)):
        print(f"shape differs: {expected_rate} Hz x {expected_channels} x {len(expected)} samples "
              f"against {actual_rate} Hz x {actual_channels} x {len(actual)} samples")
        return 1

    largest, where, differing = 0.0, 0, 0
    for index, (a, b) in enumerate(zip(expected, actual)):
        if not (math.isfinite(a) and math.isfinite(b)):
            frame, channel = divmod(index, expected_channels)
            print(f"sample not finite at frame {frame} channel {channel}: {a} against {b}")
            return 1
        difference = abs(a - b)
        if difference > 0.0:
            differing += 1
        if difference > largest:
            largest, where = difference, index

    frame, channel = divmod(where, expected_channels)
    print(f"{len(expected) // expected_channels} frames, {differing} samples differ, largest difference "
          f"{largest:.3g} at frame {frame} channel {channel} (tolerance {tolerance:g})")
    return 0 if largest <= tolerance else 1


if __name__ == "__main__":
    sys.exit(main())
