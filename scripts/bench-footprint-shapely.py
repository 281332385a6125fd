#!/usr/bin/python3
"""Times GEOS (shapely) on the data of src/scene/objects/UoglObjectOutlines_bench.cpp: the
union of the 200,000 triangles of a wobbled 400 x 250 terrain tile, and its area."""

import math
import timeit

from shapely.geometry import Polygon
from shapely.ops import unary_union

CELLS_X, CELLS_Y = 400, 250


def corner(i, j):
    inner = 0 < i < CELLS_X and 0 < j < CELLS_Y
    if not inner:
        return (float(i), float(j))
    return (i + 0.3 * math.sin(i * 0.7 + j * 0.3), j + 0.3 * math.cos(i * 0.5 - j * 0.9))


def triangles():
    result = []
    for j in range(CELLS_Y):
        for i in range(CELLS_X):
            a, b, c, d = corner(i, j), corner(i + 1, j), corner(i + 1, j + 1), corner(i, j + 1)
            result.append(Polygon([a, b, c]))
            result.append(Polygon([a, c, d]))
    return result


tris = triangles()
seconds = min(timeit.repeat(lambda: unary_union(tris).area, number=1, repeat=3))
print(f"shapely unary_union of {len(tris)} triangles: {seconds * 1000:.0f} ms, area {unary_union(tris).area:.6f}")
