#!/usr/bin/python3
"""Times shapely's vectorised point test (contains_xy, or shapely.vectorized.contains before 2.0) on the data of src/buildings_trees/trees/UvxPMTreesGroup_bench.cpp:
a million trees under 1,000 forest polygons (every third a clearing); the first polygon in
order that contains a tree decides it. Same generator, same polygons, same trees."""

import math
import os
import sys
import time

import numpy as np
import shapely
from shapely.geometry import Polygon

try:
    contains_xy = shapely.contains_xy
except AttributeError:  # shapely 1.8
    from shapely.vectorized import contains as contains_xy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'support', 'python'))
from benchsequence import Sequence  # noqa: E402

POLYGONS = 1000
TREES = 1_000_000


def main():
    random = Sequence()
    polys = []
    for p in range(POLYGONS):
        cx, cy = 2000 * random.next(), 2000 * random.next()
        half = 10 + 20 * random.next()
        angle = math.pi * random.next()
        corners = []
        for c in range(4):
            a = angle + c * math.pi / 2
            corners.append((cx + half * math.sqrt(2.0) * math.cos(a), cy + half * math.sqrt(2.0) * math.sin(a)))
        polys.append(Polygon(corners))
    xy = np.empty((TREES, 2))
    for t in range(TREES):
        xy[t, 0] = 2000 * random.next()
        xy[t, 1] = 2000 * random.next()
    start = time.perf_counter()
    decided = np.zeros(TREES, dtype=bool)
    active = np.ones(TREES, dtype=bool)
    for p, poly in enumerate(polys):
        inside = contains_xy(poly, xy[:, 0], xy[:, 1]) & ~decided
        active[inside] = p % 3 != 2
        decided |= inside
    elapsed = time.perf_counter() - start
    print(f"shapely point test: {elapsed * 1000:.0f} ms for {TREES} trees under {POLYGONS} polygons; "
          f"switched off {int((~active).sum())}")


main()
