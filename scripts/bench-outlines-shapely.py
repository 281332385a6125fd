#!/usr/bin/python3
"""Times GEOS (shapely) on the data of src/geometry/UDBOutlineContains_bench.cpp: 2^20 point
tests against smooth outlines of 1,000, 10,000 and 100,000 corners (prepared geometry,
vectorized), and the split of the 100,000-corner outline into about 1,000 square cells.
Same formulas, same points."""

import math
import timeit

import numpy
from shapely.geometry import Polygon, box
from shapely.prepared import prep
import shapely.vectorized

QUERIES = 1 << 20


def smooth(count):
    points = []
    for i in range(count):
        a = 2.0 * math.pi * i / count
        r = 1000.0 * (1.0 + 0.1 * math.sin(7.0 * a) + 0.05 * math.sin(31.0 * a))
        points.append((r * math.cos(a), r * math.sin(a)))
    return Polygon(points)


def query_points(count):
    i = numpy.arange(1, count + 1, dtype=numpy.float64)
    u = numpy.fmod(i * 0.7548776662466927, 1.0)
    v = numpy.fmod(i * 0.5698402909980532, 1.0)
    return u * 2400.0 - 1200.0, v * 2400.0 - 1200.0


def best_of(runs, work):
    result = work()
    return min(timeit.repeat(work, number=1, repeat=runs)), result


xs, ys = query_points(QUERIES)
for corners in (1000, 10000, 100000):
    polygon = smooth(corners)
    prepared = prep(polygon)
    seconds, inside = best_of(3, lambda: shapely.vectorized.contains(prepared, xs, ys).sum())
    print(f"contains {corners} corners: {seconds * 1e9 / QUERIES:.1f} ns per point ({inside} inside)")

polygon = smooth(100000)
minx, miny, maxx, maxy = polygon.bounds
size = 2300.0 / 31.0


def split():
    pieces = []
    nx = int((maxx - minx) / size)
    ny = int((maxy - miny) / size)
    for i in range(nx + 1):
        for j in range(ny + 1):
            cell = box(minx + i * size, miny + j * size, minx + (i + 1) * size, miny + (j + 1) * size)
            piece = polygon.intersection(cell)
            if not piece.is_empty:
                pieces.append(piece)
    return len(pieces)


start = timeit.default_timer()
pieces = split()
seconds = timeit.default_timer() - start
print(f"split of 100,000 corners into cells of {size:.2f}: {seconds * 1e3:.0f} ms ({pieces} pieces)")
