#!/usr/bin/python3
"""The orthophoto of src/pictures/UvxPMPicBuilderGenerator_bench.cpp, and gdalwarp cutting it
into the same tiles the picture builder writes there.

  bench-picbuilder-gdalwarp.py make FOLDER
      writes FOLDER/ortho.tif (tiled, uncompressed RGB GeoTIFF) and FOLDER/ortho.tfw: a square
      of PIXELS x PIXELS pixels of 0.5 m from (X0, Y0), PIXELS from VX_BENCH_PICBUILDER_PIXELS
      (20000, a 10 km square, when unset).
  bench-picbuilder-gdalwarp.py [FOLDER]
      makes the orthophoto in FOLDER (a temporary one when none is given; an orthophoto already
      there is used as it is), then runs one gdalwarp a tile of 1 km, 0.5 m pixels, area mean,
      with a world file (named by row from the south and column from the west, as the builder
      names them), and prints the total wall time and the largest peak memory of the runs as
      /usr/bin/time -v reports them.
"""

import os
import re
import subprocess
import sys
import tempfile
import time

import numpy as np
from osgeo import gdal

gdal.UseExceptions()

X0, Y0, PIXEL, TILE = 500000.0, 5400000.0, 0.5, 1000.0
ROWS = 512


def pixels():
    return int(os.environ.get("VX_BENCH_PICBUILDER_PIXELS", "20000"))


def make(folder):
    n = pixels()
    path = os.path.join(folder, "ortho.tif")
    ds = gdal.GetDriverByName("GTiff").Create(path, n, n, 3, gdal.GDT_Byte,
                                              options=["TILED=YES", "TFW=YES", "BIGTIFF=IF_NEEDED"])
    ds.SetGeoTransform([X0, PIXEL, 0, Y0 + n * PIXEL, 0, -PIXEL])
    x = np.arange(n, dtype=np.int32)[np.newaxis, :]
    # Fields and edges: blocks of 37 pixels in slowly changing colours, with a fine texture.
    for top in range(0, n, ROWS):
        y = np.arange(top, min(n, top + ROWS), dtype=np.int32)[:, np.newaxis]
        cell = (x // 37) * 7 + (y // 37) * 13
        fine = (x * 5 + y * 3) % 23
        bands = (
            (60 + (cell * 11) % 120 + fine),
            (80 + (cell * 17) % 100 + ((x ^ y) & 15)),
            (40 + (cell * 5) % 90 + fine * 2),
        )
        for i, band in enumerate(bands):
            ds.GetRasterBand(i + 1).WriteArray(band.astype(np.uint8), 0, top)
    ds = None
    for side in ("ortho.tif.aux.xml",):
        if os.path.exists(os.path.join(folder, side)):
            os.remove(os.path.join(folder, side))


def warp(folder):
    side = pixels() * PIXEL
    count = int(np.ceil(side / TILE - 1e-9))
    source = os.path.join(folder, "ortho.tif")
    out = os.path.join(folder, "gdalwarp")
    os.makedirs(out, exist_ok=True)
    peak_kb, tiles = 0, 0
    start = time.perf_counter()
    for r in range(count):
        for c in range(count):
            x0, y0 = X0 + c * TILE, Y0 + r * TILE
            x1, y1 = min(x0 + TILE, X0 + side), min(y0 + TILE, Y0 + side)
            target = os.path.join(out, "out%03d%03d.tif" % (r, c))
            run = subprocess.run(["/usr/bin/time", "-v", "gdalwarp", "-q", "-overwrite",
                                  "-te", repr(x0), repr(y0), repr(x1), repr(y1), "-tr", "0.5", "0.5",
                                  "-r", "average", "-co", "TFW=YES", source, target],
                                 check=True, capture_output=True, text=True)
            peak_kb = max(peak_kb, int(re.search(r"Maximum resident set size \(kbytes\): (\d+)",
                                                 run.stderr).group(1)))
            tiles += 1
    seconds = time.perf_counter() - start
    print("gdalwarp: %d tiles of %d px over %d x %d px in %.2f s, peak %.1f MB"
          % (tiles, int(TILE / PIXEL), pixels(), pixels(), seconds, peak_kb / 1024.0))


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "make":
        make(sys.argv[2])
        return
    with tempfile.TemporaryDirectory() as scratch:
        folder = sys.argv[1] if len(sys.argv) > 1 else scratch
        if not os.path.exists(os.path.join(folder, "ortho.tif")):
            start = time.perf_counter()
            make(folder)
            print("orthophoto made in %.1f s" % (time.perf_counter() - start))
        warp(folder)


if __name__ == "__main__":
    main()
