#!/usr/bin/python3
"""Times GEOS (shapely) on the data of src/project/UvxPMSectorGenerator_bench.cpp: the
touching test (prepared intersects) of every 100 x 100 cell of the 125,000 x 100,000 extent
against the smooth outline of 10,000 corners. Same formulas, same rectangles."""

import math
import resource
import time

from shapely.geometry import Polygon, box
from shapely.prepared import prep

CORNERS = 10000
WIDTH, HEIGHT, CELL = 125000.0, 100000.0, 100.0


def outline():
    points = []
    for i in range(CORNERS):
        a = 2.0 * math.pi * i / CORNERS
        r = 58000.0 * (1.0 + 0.1 * math.sin(7.0 * a) + 0.05 * math.sin(31.0 * a))
        points.append((WIDTH / 2 + r * math.cos(a), HEIGHT / 2 + r * math.sin(a)))
    return Polygon(points)


area = prep(outline())
start = time.perf_counter()
kept = 0
for j in range(int(HEIGHT / CELL)):
    for i in range(int(WIDTH / CELL)):
        kept += area.intersects(box(i * CELL, j * CELL, (i + 1) * CELL, (j + 1) * CELL))
elapsed = time.perf_counter() - start
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
print(f"prepared intersects of {int(WIDTH / CELL * HEIGHT / CELL)} cells: {kept} kept, "
      f"{elapsed * 1000:.0f} ms, peak {peak:.0f} MB")
