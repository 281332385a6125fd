#!/usr/bin/python3
"""Times GEOS (shapely) on the data of src/exchange/cut/UModellerCutter_bench.cpp: cropping a
terrain of 1,001,112 triangles to a smooth outline of 900 corners with four holes of 25
corners each, as an STRtree query of the triangles followed by the intersection of every
candidate with the polygon. Same formulas, same triangles."""

import math
import time

import numpy
from shapely.geometry import Polygon
from shapely.strtree import STRtree

CELLS_X, CELLS_Y = 708, 707


def ring(cx, cy, radius, corners, hole):
    points = []
    for k in range(corners):
        a = (-2.0 if hole else 2.0) * math.pi * k / corners
        r = radius * (1.0 + 0.1 * math.sin(7.0 * a) + 0.05 * math.sin(31.0 * a))
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return points


def triangles():
    out = []
    for j in range(CELLS_Y):
        for i in range(CELLS_X):
            a, b, c, d = (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)
            if (i + j) % 2 == 0:
                out.append(Polygon([a, b, c]))
                out.append(Polygon([a, c, d]))
            else:
                out.append(Polygon([a, b, d]))
                out.append(Polygon([b, c, d]))
    return out


polygon = Polygon(ring(354.0, 353.5, 300.0, 900, False),
                  [ring(x, y, 40.0, 25, True) for x, y in ((250, 250), (460, 250), (250, 460), (460, 460))])
tris = triangles()
start = time.perf_counter()
tree = STRtree(tris)
candidates = tree.query(polygon)
pieces = [t.intersection(polygon) for t in candidates]
seconds = time.perf_counter() - start
area = sum(p.area for p in pieces)
print(f"shapely crop of {len(tris)} triangles: {seconds:.2f} s ({len(candidates)} candidates, area {area:.3f})")
