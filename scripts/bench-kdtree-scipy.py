#!/usr/bin/python3
"""Times scipy's cKDTree on the data of src/buildings_trees/trees/UDBKdSingle3d_bench.cpp:
building over 10 million points and a million square queries (query_ball_point with p = inf,
all cores). Same generator, same points (single precision), same query squares."""

import os
import sys
import time

import numpy as np
from scipy.spatial import cKDTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'support', 'python'))
from benchsequence import Sequence  # noqa: E402

POINTS = 10_000_000
QUERIES = 1_000_000
BLOCK = 1 << 20
A, C = np.uint64(6364136223846793005), np.uint64(1442695040888963407)
with np.errstate(over='ignore'):
    # state_(k+1) = A^(k+1) * s + C * (1 + A + ... + A^k): integer arrays wrap modulo 2^64.
    MULT = np.cumprod(np.full(BLOCK, A, dtype=np.uint64))
    ADD = C * np.cumsum(np.concatenate([[np.uint64(1)], MULT[:-1]]))


def sequence_block(random, count):
    """The next count numbers of the sequence, a block at a time."""
    out = np.empty(count)
    done = 0
    while done < count:
        n = min(BLOCK, count - done)
        with np.errstate(over='ignore'):
            states = MULT[:n] * np.uint64(random.state) + ADD[:n]
        random.state = int(states[-1])
        out[done:done + n] = (states >> np.uint64(11)).astype(np.float64) * 2.0**-53
        done += n
    return out


def main():
    random = Sequence()
    values = sequence_block(random, 3 * POINTS + 2 * QUERIES)
    pts = values[:3 * POINTS].reshape(-1, 3)
    xy = np.empty((POINTS, 2), dtype=np.float32)
    xy[:, 0] = (10000 * pts[:, 0]).astype(np.float32)
    xy[:, 1] = (10000 * pts[:, 1]).astype(np.float32)
    centres = (np.floor(10000 * values[3 * POINTS:] * 1024) / 1024).astype(np.float32).reshape(-1, 2)
    xy = xy.astype(np.float64)
    start = time.perf_counter()
    tree = cKDTree(xy, leafsize=64)
    built = time.perf_counter() - start
    start = time.perf_counter()
    counts = tree.query_ball_point(centres.astype(np.float64), r=5.0, p=np.inf, workers=-1, return_length=True)
    queried = time.perf_counter() - start
    print(f"cKDTree build: {built * 1000:.0f} ms; {QUERIES} square queries: {queried * 1000:.0f} ms; "
          f"points found {int(counts.sum())}")


main()
