#!/usr/bin/python3
"""Times gdal_grid on the data of src/project/UvxPMGenerateDGM_bench.cpp: the same 140,000
points and the same 10 m nodes over the 11 km square (pixel centres on the nodes), by
inverse distance weighting (power 2, radius 50) and linearly in the triangulation."""

import math
import os
import subprocess
import tempfile
import time

POINTS, SECTORS, SECTOR, CELLS = 140000, 22, 500.0, 50
EXTENT = SECTORS * SECTOR
CELL = SECTOR / CELLS
NODES = int(EXTENT / CELL) + 1


def point(i):
    x = math.fmod(i * 0.6180339887498949, 1.0) * EXTENT
    y = math.fmod(i * 0.41421356237309515, 1.0) * EXTENT
    return x, y, 300.0 + 25.0 * math.sin(x / 700.0) * math.cos(y / 900.0) + 0.002 * x


with tempfile.TemporaryDirectory() as folder:
    csv = os.path.join(folder, 'points.csv')
    with open(csv, 'w') as out:
        out.write('x,y,z\n')
        for i in range(POINTS):
            out.write('%.17g,%.17g,%.17g\n' % point(i))
    vrt = os.path.join(folder, 'points.vrt')
    with open(vrt, 'w') as out:
        out.write('<OGRVRTDataSource><OGRVRTLayer name="points"><SrcDataSource>%s</SrcDataSource>'
                  '<GeometryType>wkbPoint</GeometryType>'
                  '<GeometryField encoding="PointFromColumns" x="x" y="y" z="z"/>'
                  '</OGRVRTLayer></OGRVRTDataSource>' % csv)
    half = CELL / 2
    grid = ['-txe', str(-half), str(EXTENT + half), '-tye', str(-half), str(EXTENT + half),
            '-outsize', str(NODES), str(NODES), '-ot', 'Float64', '-l', 'points']
    for name, algorithm in (('idw', 'invdistnn:power=2.0:radius=50:max_points=10000'), ('linear', 'linear')):
        start = time.perf_counter()
        subprocess.run(['gdal_grid', '-q', '-a', algorithm] + grid + [vrt, os.path.join(folder, name + '.tif')],
                       check=True)
        print('gdal_grid %s: %.2f s for %d nodes' % (name, time.perf_counter() - start, NODES * NODES))
