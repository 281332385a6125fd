#!/usr/bin/python3
"""Times contourpy on the data of src/morvex/iso/IsoGrid_bench.cpp: a 2,000 x 2,000 grid of
the same field, filled bands between twelve levels (the greatest open upwards) and the lines
of every level."""

import time

import contourpy
import numpy as np

SIZE = 2000
LEVELS = [-1.4 + 0.25 * i for i in range(12)]

r, c = np.mgrid[0:SIZE, 0:SIZE].astype(float)
x, y = c / 100.0, r / 100.0
z = np.sin(1.3 * x) * np.cos(0.9 * y) + 0.5 * np.sin(0.31 * x * y) + 0.05 * x
top = float(z.max()) + 1.0


def best_of(runs, work):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        work()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


for name in ("serial", "threaded"):
    kwargs = {"name": name}
    if name == "threaded":
        kwargs["thread_count"] = 0
    gen = contourpy.contour_generator(c, r, z, **kwargs)
    bounds = LEVELS + [top]
    filled = best_of(3, lambda: [gen.filled(bounds[i], bounds[i + 1]) for i in range(len(LEVELS))])
    lines = best_of(3, lambda: [gen.lines(level) for level in LEVELS])
    print(f"contourpy {name}: filled, twelve bands {filled * 1000:.0f} ms; lines, twelve levels {lines * 1000:.0f} ms")
