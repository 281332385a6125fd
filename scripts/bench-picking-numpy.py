#!/usr/bin/python3
"""Times numpy's brute force on the data of src/render/UoglPickers_bench.cpp: the nearest hit
in front of 64 rays among a million triangles (1,000 nodes of 1,000), every triangle tested
(Moeller and Trumbore, vectorised). Same generator, same triangles, same rays."""

import time

import numpy as np


class Sequence:
    def __init__(self):
        self.state = 42

    def next(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % 2**64
        return (self.state >> 11) * 2.0**-53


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
    hits = 0
    for o, d in rays:
        o = np.array(o); d = np.array(d)
        p = np.cross(d, e2)
        det = np.einsum('ij,ij->i', e1, p)
        ok = np.abs(det) > 1e-12
        inv = np.where(ok, 1 / np.where(ok, det, 1), 0)
        s = o - a
        u = np.einsum('ij,ij->i', s, p) * inv
        q = np.cross(s, e1)
        v = (q @ d) * inv
        t = np.einsum('ij,ij->i', e2, q) * inv
        t = np.where(ok & (u > -1e-8) & (v > -1e-8) & (u + v < 1 + 1e-8) & (t > 0), t, np.inf)
        hits += int(np.isfinite(t.min()))
    elapsed = time.perf_counter() - start
    print(f"numpy brute force: {elapsed / 64 * 1000:.1f} ms per ray, {hits} of 64 rays hit")


main()
