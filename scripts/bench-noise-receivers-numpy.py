#!/usr/bin/python3
"""Times the numpy noise model on the free-field cases that src/noise/USonicCalculator_bench.cpp
writes (every 500th receiver of its grid) and compares its levels with the program's.

Usage: VX_BENCH_SONIC_CASES=FOLDER vx_noise_bench --benchmark_filter=FreeField
       bench-noise-receivers-numpy.py FOLDER
"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support", "python"))
from noise_receivers import receiver_level  # noqa: E402


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "free_field_cases.json")) as f:
        data = json.load(f)
    with open(os.path.join(folder, "free_field_levels.txt")) as f:
        ours = [float(line) for line in f]
    start = time.perf_counter()
    levels = [receiver_level(cases, data["octaves"]) for cases in data["receivers"]]
    seconds = time.perf_counter() - start
    cases = sum(len(c) for c in data["receivers"])
    worst = max(abs(a - b) for a, b in zip(levels, ours))
    print(f"numpy model: {len(levels)} receivers, {cases} subsections, {seconds:.2f} s, "
          f"{len(levels) / seconds:.1f} receivers/s; largest difference to ours {worst:.2e} dB")


if __name__ == "__main__":
    main()
