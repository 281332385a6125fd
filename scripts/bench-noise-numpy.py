#!/usr/bin/python3
"""Times numpy.loadtxt and gdal_contour -p on the data of
src/noise/UDBSonicResultExporter_bench.cpp: the same points file of 316 x 316 immission points
10 m apart (tab-separated, decimal commas) and the same day grid as a GeoTIFF (pixel centres
on the nodes), contoured into polygons at the level scale's edges 35 to 80 dB."""

import math
import os
import subprocess
import tempfile
import time

import numpy as np
from osgeo import gdal

NODES, STEP = 316, 10.0
SOURCES = ((1500, 6200, 105), (3400, 6900, 100), (2600, 7800, 98))
LEVELS = [35, 40, 45, 50, 55, 60, 65, 70, 75, 80]


def day_level(x, y):
    total = 0.0
    for sx, sy, power in SOURCES:
        r = max(math.hypot(x - sx, y - sy), 1.0)
        total += 10 ** ((power - 20 * math.log10(r) - 11) / 10)
    return 10 * math.log10(total)


def comma(value, digits):
    return ('%.*f' % (digits, value)).replace('.', ',')


with tempfile.TemporaryDirectory() as folder:
    points = os.path.join(folder, 'points.txt')
    with open(points, 'w') as out:
        for i in range(NODES):
            for j in range(NODES):
                x, y = 1000 + i * STEP, 5000 + j * STEP
                day = day_level(x, y)
                out.write('\t'.join([comma(x, 1), comma(y, 1), comma(312.5, 2), '0', comma(day, 2),
                                     comma(day - 10, 2)]) + '\n')
    best = math.inf
    for _ in range(3):
        start = time.perf_counter()
        table = np.loadtxt(points, delimiter='\t', encoding='utf-8', converters=lambda s: float(s.replace(',', '.')))
        best = min(best, time.perf_counter() - start)
    print('numpy.loadtxt: %.0f ms for %d points' % (best * 1000, len(table)))

    # x runs along the grid's rows, y along its columns; the raster's rows run north to south.
    grid = table[:, 4].reshape(NODES, NODES).T[::-1]
    tif = os.path.join(folder, 'day.tif')
    raster = gdal.GetDriverByName('GTiff').Create(tif, NODES, NODES, 1, gdal.GDT_Float64)
    raster.SetGeoTransform((1000 - STEP / 2, STEP, 0, 5000 + (NODES - 0.5) * STEP, 0, -STEP))
    raster.GetRasterBand(1).WriteArray(grid)
    raster = None
    best = math.inf
    for n in range(3):
        shape = os.path.join(folder, 'isophones%d.shp' % n)
        start = time.perf_counter()
        subprocess.run(['gdal_contour', '-q', '-p', '-amin', 'LOW', '-fl'] + [str(v) for v in LEVELS] +
                       [tif, shape], check=True)
        best = min(best, time.perf_counter() - start)
    print('gdal_contour -p: %.0f ms for %d nodes' % (best * 1000, NODES * NODES))
