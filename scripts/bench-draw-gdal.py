#!/usr/bin/python3
"""Times gdal_rasterize on the data of src/environments/generate/UvxPMEnvironmentGenerator_bench.cpp:
100,000 polygons of 16 corners, each with a hole of 8 corners and none overlapping another,
burnt into 4096 x 4096 pixels.
Same generator, same seed, same polygons; prints the time and the number of pixels burnt."""

import math
import os
import resource
import subprocess
import sys
import tempfile
import time

from osgeo import gdal, ogr

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'support', 'python'))
from benchsequence import Sequence  # noqa: E402

POLYGONS = 100000
SIDE = 4096
WORLD = 20000


def ring(x, y, radius, corners, reverse):
    geometry = ogr.Geometry(ogr.wkbLinearRing)
    order = range(corners, -1, -1) if reverse else range(corners + 1)
    for i in order:
        angle = 2 * math.pi * (i % corners) / corners
        geometry.AddPoint_2D(x + radius * math.cos(angle), y + radius * math.sin(angle))
    return geometry


random = Sequence()
with tempfile.TemporaryDirectory() as folder:
    source = os.path.join(folder, "polygons.gpkg")
    data = ogr.GetDriverByName("GPKG").CreateDataSource(source)
    layer = data.CreateLayer("polygons", geom_type=ogr.wkbPolygon)
    layer.StartTransaction()
    for i in range(POLYGONS):
        x = (i % 317 + 0.5) * 63 + (random.next() - 0.5) * 2
        y = (i // 317 + 0.5) * 63 + (random.next() - 0.5) * 2
        r = 10 + random.next() * 20
        polygon = ogr.Geometry(ogr.wkbPolygon)
        polygon.AddGeometry(ring(x, y, r, 16, False))
        polygon.AddGeometry(ring(x, y, r / 2, 8, True))
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetGeometry(polygon)
        layer.CreateFeature(feature)
    layer.CommitTransaction()
    data = None
    best = best_cpu = None
    for _ in range(3):
        out = os.path.join(folder, "burnt.tif")
        used = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run(["gdal_rasterize", "-q", "-burn", "1", "-ot", "Byte", "-te", "0", "0", str(WORLD), str(WORLD),
                        "-ts", str(SIDE), str(SIDE), source, out], check=True)
        elapsed = time.perf_counter() - start
        now = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = now.ru_utime + now.ru_stime - used.ru_utime - used.ru_stime
        best = elapsed if best is None else min(best, elapsed)
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
    burnt = int((gdal.Open(out).ReadAsArray() > 0).sum())
print(f"gdal_rasterize of {POLYGONS:,} holed polygons into {SIDE} x {SIDE}: {best * 1000:.1f} ms wall, "
      f"{best_cpu * 1000:.1f} ms CPU, {burnt} pixels")
