#!/usr/bin/python3
"""Times GEOS (shapely) on the data of src/morvex/polygons/PolygonSets_bench.cpp: the fusion
of 10,000 building-size rectangles and the triangulation of a 100,000-corner polygon with
100 holes. Same generator, same seed, same polygons."""

import math
import os
import sys
import time

from shapely.geometry import Polygon, box
from shapely.ops import triangulate, unary_union

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'support', 'python'))
from benchsequence import Sequence  # noqa: E402


def best_of(runs, work):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        result = work()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, result


random = Sequence()
boxes = []
for _ in range(10000):
    cx, cy = random.next() * 1000, random.next() * 1000
    w, h = 8 + random.next() * 17, 8 + random.next() * 17
    boxes.append(box(cx, cy, cx + w, cy + h))
seconds, fused = best_of(3, lambda: unary_union(boxes))
print(f"unary_union of 10,000 rectangles: {seconds * 1000:.1f} ms, area {fused.area:.3f}")

random = Sequence()
outer = []
for i in range(90000):
    angle = 2 * math.pi * i / 90000
    r = 1000 + 50 * math.sin(7 * angle) + 0.01 * random.next()
    outer.append((r * math.cos(angle), r * math.sin(angle)))
holes = []
for h in range(100):
    cx, cy = -450 + 100 * (h % 10), -450 + 100 * (h // 10)
    ring = []
    for i in range(100):
        angle = -2 * math.pi * i / 100
        r = 20 + 10 * random.next()
        ring.append((cx + r * math.cos(angle), cy + r * math.sin(angle)))
    holes.append(ring)
polygon = Polygon(outer, holes)
seconds, triangles = best_of(3, lambda: triangulate(polygon))
print(f"triangulate of a 100,000-corner polygon with 100 holes: {seconds * 1000:.1f} ms, "
      f"{len(triangles)} triangles (Delaunay of the corners, holes not kept)")
print(f"polygon area {polygon.area:.3f}")
