"""Prints the benchmark table (ns per sample, real-time factor) and checks the performance targets."""
import json
import re
import sys

REALTIME_TARGET = 200.0        # whole processor, 48 kHz stereo, 512-sample blocks, one core
PEER_RATIO_TARGET = 0.5        # our cost over the Calf chain's
SMALL_BLOCK_COST_LIMIT = 1.5   # cost per sample at 32 samples over the cost at 512
SHADOW_RENDER_LIMIT_MS = 1.0   # rendering the four shadows of a 660-pixel knob again, one core

MS_PER_UNIT = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def load(path):
    """The audio benchmarks keyed by (name, rate, block, full), and the others by name."""
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    table = {}
    others = {}
    for run in runs:
        if "/" not in run["name"]:
            others[run["name"]] = run["cpu_time"] * MS_PER_UNIT[run["time_unit"]]
            continue
        name, args = run["name"].split("/", 1)
        values = dict(part.split(":") for part in args.split("/"))
        key = (name, int(values["rate"]), int(values["block"]), int(values["full"]))
        table[key] = (run["s_per_sample"] * 1e9, run["realtime_x"])
    return table, others


def print_table(table):
    print(f"{'benchmark':<20}{'rate':>8}{'block':>7}{'setting':>10}{'ns/sample':>12}{'x realtime':>12}")
    for (name, rate, block, full), (ns, realtime) in sorted(table.items()):
        setting = "full" if full else "default"
        print(f"{name:<20}{rate:>8}{block:>7}{setting:>10}{ns:>12.2f}{realtime:>12.0f}")


def check(label, passed, detail):
    print(f"{'PASS' if passed else 'FAIL'}  {label}: {detail}")
    return passed


def main():
    table, others = load(sys.argv[1])
    print_table(table)
    for name, milliseconds in sorted(others.items()):
        print(f"{name:<36}{milliseconds:>10.3f} ms")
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

    for line in sys.argv[2:]:
        match = re.search(r"at (\d+) samples: ([0-9.]+)", line)
        if match:
            ratio = float(match.group(2))
            results.append(check(f"peer chain, {match.group(1)}-sample blocks", ratio <= PEER_RATIO_TARGET,
                                 f"{ratio:.2f} of the Calf chain's cost (target {PEER_RATIO_TARGET})"))

    if "knobShadowsRenderedOnly" in others:
        rendering = others["knobShadowsRenderedOnly"]
        results.append(check("knob shadows rendered again, 660 px", rendering <= SHADOW_RENDER_LIMIT_MS,
                             f"{rendering:.3f} ms (limit {SHADOW_RENDER_LIMIT_MS} ms)"))

    print()
    print(f"{sum(results)} of {len(results)} performance targets met")


if __name__ == "__main__":
    main()
