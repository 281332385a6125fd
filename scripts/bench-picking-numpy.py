#!/usr/bin/python3
"""Times numpy's brute force on the data of src/render/UoglPickers_bench.cpp: the nearest hit
in front of 64 rays among a million triangles (1,000 nodes of 1,000), every triangle tested
(Moeller and Trumbore, vectorised). Same generator, same triangles, same rays."""

import os
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'support', 'python'))
from benchsequence import Sequence  # noqa: E402
from raytriangles import hits  # noqa: E402


def main():
    random = Sequence()
    corners = np.empty((1000 * 1000, 3, 3))
    k = 0
    for n in range(1000):
        cx, cy = (n % 40) * 10.0, (n // 40) * 10.0
        for _ in range(1000):
            x, y, z = cx + 10 * random.next(), cy + 10 * random.next(), 10 * random.next()
            for c in range(3):
                corners[k, c] = (x + 2 * random.next() - 1, y + 2 * random.next() - 1, z + 2 * random.next() - 1)
            k += 1
    corners = corners.astype(np.float32).astype(np.float64)  # the mesh keeps single precision
    rays = [((400 * random.next(), 250 * random.next(), 50.0),
             (0.2 * random.next() - 0.1, 0.2 * random.next() - 0.1, -1.0)) for _ in range(64)]
    a = corners[:, 0]
    e1 = corners[:, 1] - a
    e2 = corners[:, 2] - a
    start = time.perf_counter()
    hits_found = 0
    for o, d in rays:
        hits_found += int(np.isfinite(hits(o, d, a, e1, e2).min()))
    elapsed = time.perf_counter() - start
    print(f"numpy brute force: {elapsed / 64 * 1000:.1f} ms per ray, {hits_found} of 64 rays hit")


main()
