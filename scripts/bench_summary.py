# SPDX-License-Identifier: AGPL-3.0-or-later
"""Prints the benchmark tables (ns per sample and real-time factor; ms per particle frame) and checks the
performance targets."""
import json
import re
import sys

REALTIME_TARGET = 400.0        # whole processor, 48 kHz stereo, 512-sample blocks, one core
LV2_REALTIME_TARGET = 400.0    # the LV2 bundle under vyre-lv2bench, the same conditions
PEER_RATIO_TARGET = 0.2        # our cost over the Calf chain's
SMALL_BLOCK_COST_LIMIT = 1.3   # cost per sample at 32 samples over the cost at 512
FRAME_TARGET_MS = 2.0          # particle frame step + paint, full pool, CPU time, minimum of the repetitions
SHADOW_RENDER_LIMIT_MS = 1.0   # rendering the four shadows of a 660-pixel knob again, one core

MS_PER_UNIT = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def load(path):
    """The fastest repetition of the audio runs by (name, rate, block, full) and of the other
    benchmarks by name; the particle frames' minimum by (name, width, height)."""
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    table = {}
    frames = {}
    others = {}
    for run in runs:
        name, _, args = run["name"].partition("/")
        values = dict(part.split(":") for part in args.split("/") if ":" in part)
        if name in ("sparkleFrame", "sparkleRender"):
            if run.get("aggregate_name") == "min":
                frames[(name, int(values["width"]), int(values["height"]))] = (run["cpu_time"], run["real_time"])
            continue
        if run.get("run_type") == "aggregate":
            continue
        if "rate" not in values:
            milliseconds = run["cpu_time"] * MS_PER_UNIT[run["time_unit"]]
            others[run["name"]] = min(milliseconds, others.get(run["name"], milliseconds))
            continue
        key = (name, int(values["rate"]), int(values["block"]), int(values["full"]))
        if key not in table or run["s_per_sample"] * 1e9 < table[key][0]:
            table[key] = (run["s_per_sample"] * 1e9, run["realtime_x"])
    return table, frames, others


def print_table(table):
    print(f"{'benchmark':<20}{'rate':>8}{'block':>7}{'setting':>10}{'ns/sample':>12}{'x realtime':>12}")
    for (name, rate, block, full), (ns, realtime) in sorted(table.items()):
        setting = "full" if full else "default"
        print(f"{name:<20}{rate:>8}{block:>7}{setting:>10}{ns:>12.2f}{realtime:>12.0f}")


def print_frames(frames):
    labels = {"sparkleFrame": "step + paint", "sparkleRender": "step + render"}
    print(f"{'particle frame':<20}{'size':>12}{'ms cpu':>10}{'ms wall':>10}")
    for (name, width, height), (cpu, wall) in sorted(frames.items()):
        print(f"{labels[name]:<20}{f'{width}x{height}':>12}{cpu:>10.3f}{wall:>10.3f}")


def check(label, passed, detail):
    print(f"{'PASS' if passed else 'FAIL'}  {label}: {detail}")
    return passed


def main():
    table, frames, others = load(sys.argv[1])
    print_table(table)
    for name, milliseconds in sorted(others.items()):
        print(f"{name:<36}{milliseconds:>10.3f} ms")
    print()
    if frames:
        print_frames(frames)
        print()

    results = []
    for full in (0, 1):
        setting = "Mix 1 / Stereo 100" if full else "defaults"
        key512 = ("wholeProcessor", 48000, 512, full)
        key32 = ("wholeProcessor", 48000, 32, full)
        if key512 in table:
            realtime = table[key512][1]
            results.append(check(f"whole processor, 48 kHz, 512, {setting}", realtime >= REALTIME_TARGET,
                                 f"{realtime:.0f} x real time (target {REALTIME_TARGET:.0f})"))
        if key512 in table and key32 in table:
            ratio = table[key32][0] / table[key512][0]
            results.append(check(f"32-sample blocks, {setting}", ratio <= SMALL_BLOCK_COST_LIMIT,
                                 f"{ratio:.2f} x the cost per sample at 512 (limit {SMALL_BLOCK_COST_LIMIT})"))

    if "knobShadowsRenderedOnly" in others:
        rendering = others["knobShadowsRenderedOnly"]
        results.append(check("knob shadows rendered again, 660 px", rendering <= SHADOW_RENDER_LIMIT_MS,
                             f"{rendering:.3f} ms (limit {SHADOW_RENDER_LIMIT_MS} ms)"))

    for (name, width, height), (cpu, _) in sorted(frames.items()):
        if name != "sparkleFrame":
            continue
        results.append(check(f"particle frame, {width} x {height}, full pool", cpu < FRAME_TARGET_MS,
                             f"{cpu:.2f} ms CPU, best of the repetitions (target under {FRAME_TARGET_MS:.0f} ms)"))

    for line in sys.argv[2:]:
        match = re.search(r"LV2 real time at (\d+) samples: ([0-9.]+)", line)
        if match and match.group(1) == "512":
            realtime = float(match.group(2))
            results.append(check("LV2 bundle under vyre-lv2bench, 48 kHz, 512", realtime >= LV2_REALTIME_TARGET,
                                 f"{realtime:.0f} x real time, best of the runs (target {LV2_REALTIME_TARGET:.0f})"))
        match = re.search(r"peer ratio .* at (\d+) samples: ([0-9.]+)", line)
        if match:
            ratio = float(match.group(2))
            results.append(check(f"peer chain, {match.group(1)}-sample blocks", ratio <= PEER_RATIO_TARGET,
                                 f"{ratio:.2f} of the Calf chain's cost (target {PEER_RATIO_TARGET})"))

    print()
    print(f"{sum(results)} of {len(results)} performance targets met")


if __name__ == "__main__":
    main()
