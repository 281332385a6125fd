#!/usr/bin/python3
"""Times shapely's STRtree over the boxes of src/buildings_trees/buildings/UQTCells_bench.cpp:
a million 10 m by 12 m boxes at random places over 10 km by 10 km, from the same sequence."""

import os
import sys
import time

import shapely
from shapely.geometry import box
from shapely.strtree import STRtree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'support', 'python'))
from benchsequence import Sequence  # noqa: E402

BUILDINGS = 1_000_000
EXTENT = 10000.0


def main():
    random = Sequence()
    boxes = []
    for _ in range(BUILDINGS):
        x = random.next() * EXTENT
        y = random.next() * EXTENT
        boxes.append(box(x, y, x + 10, y + 12))
    times = []
    for _ in range(3):
        start = time.perf_counter()
        tree = STRtree(boxes)
        tree.query(box(0, 0, 1, 1))  # shapely 1.8 builds the tree on the first query
        times.append(time.perf_counter() - start)
    print(f"shapely {shapely.__version__} STRtree over {BUILDINGS} boxes: median {sorted(times)[1] * 1000:.0f} ms")


if __name__ == "__main__":
    main()
