"""Judges iso lines and bands against contourpy (and gdal_contour) on the same node grid.

Reads a JSON case: rows, columns, node positions x, y and values z (row by row), our lines
per level and our band rings per level (plan points), optionally each band's triangles.
Prints one line per judged item:

  line <i> <hausdorff distance / grid size>
  band <i> <our area> <contourpy area> <symmetric difference / our area> <valid> <spikes>
       <|signed area - even-odd area| / area>
  gdal <i> <symmetric difference with gdal_contour / our area>
  tri <i> <triangle area sum / band area - 1> <union area / band area - 1>
      <symmetric difference of the union with the band / band area>

Upper levels given as null are open: everything above the lower level.
"""

import functools
import json
import os
import subprocess
import sys
import tempfile

import contourpy
import numpy as np
from shapely import wkb
from shapely.geometry import LinearRing, LineString, MultiLineString, Polygon, box
from shapely.ops import unary_union


def ours_band(rings):
    """The even-odd area of the rings (they never cross) and their summed signed area."""
    polys = [Polygon(r) for r in rings]
    if not polys:
        return Polygon(), 0.0, True
    valid = all(p.is_valid for p in polys)
    signed = sum(p.area * (1 if LinearRing(r).is_ccw else -1) for p, r in zip(polys, rings))
    area = functools.reduce(lambda a, b: a.symmetric_difference(b), polys)
    return area, signed, valid and area.is_valid


def spikes(rings):
    """Points where a ring goes out and comes straight back, or repeats itself."""
    count = 0
    for r in rings:
        n = len(r)
        for i in range(n):
            a, b, c = r[i - 1], r[i], r[(i + 1) % n]
            if a == b or a == c:
                count += 1
    return count


def contourpy_band(gen, z, lower, upper):
    if upper is None:
        upper = max(float(np.nanmax(z)), lower) + 1.0
    points, offsets = gen.filled(lower, upper)
    polys = [Polygon(p[o[0]:o[1]], [p[o[i]:o[i + 1]] for i in range(1, len(o) - 1)]) for p, o in zip(points, offsets)]
    return unary_union(polys) if polys else Polygon()


def snap(value, levels):
    """The level gdal_contour wrote with seven digits, or the value itself."""
    near = min(levels, key=lambda level: abs(level - value))
    return near if abs(near - value) <= 1e-6 * max(1.0, abs(value)) else value


def gdal_bands(case, z, levels):
    """gdal_contour's polygons between the fixed levels, cut to the box of the node centres
    (it draws to the pixels' outer edges), by (lower, upper)."""
    from osgeo import gdal, ogr
    rows, cols = case["rows"], case["columns"]
    out = {}
    with tempfile.TemporaryDirectory() as tmp:
        tif = os.path.join(tmp, "grid.tif")
        ds = gdal.GetDriverByName("GTiff").Create(tif, cols, rows, 1, gdal.GDT_Float64)
        ds.SetGeoTransform((-0.5, 1, 0, 0.5, 0, -1))
        ds.GetRasterBand(1).WriteArray(z)
        ds = None
        gpkg = os.path.join(tmp, "bands.gpkg")
        subprocess.run(["gdal_contour", "-q", "-p", "-amin", "lo", "-amax", "hi", "-fl"] +
                       [repr(level) for level in levels] + [tif, gpkg], check=True)
        source = ogr.Open(gpkg)
        layer = source.GetLayer()
        centres = box(0, -(rows - 1), cols - 1, 0)
        for feature in layer:
            geom = wkb.loads(bytes(feature.GetGeometryRef().ExportToWkb()))
            key = tuple(sorted(snap(feature.GetField(f), levels) for f in ("lo", "hi")))
            out.setdefault(key, []).append(geom.intersection(centres))
        source = None
    return {k: unary_union(v) for k, v in out.items()}


def main():
    with open(sys.argv[1]) as f:
        case = json.load(f)
    rows, cols = case["rows"], case["columns"]
    x = np.array(case["x"], dtype=float).reshape(rows, cols)
    y = np.array(case["y"], dtype=float).reshape(rows, cols)
    z = np.array(case["z"], dtype=float).reshape(rows, cols)
    size = max(np.ptp(x), np.ptp(y))
    gen = contourpy.contour_generator(x, y, z)
    for i, entry in enumerate(case.get("lines", [])):
        theirs = [LineString(l) for l in gen.lines(entry["level"]) if len(l) >= 2]
        mine = [LineString(l) for l in entry["polylines"]] + [LineString(l + [l[0]]) for l in entry["polygons"]]
        if not theirs and not mine:
            print("line", i, 0.0)
        elif not theirs or not mine:
            print("line", i, float("inf"))
        else:
            print("line", i, MultiLineString(mine).hausdorff_distance(MultiLineString(theirs)) / size)
    bands = case.get("bands", [])
    fixed = sorted({b["lower"] for b in bands})
    gdal = gdal_bands(case, z, fixed) if case.get("gdal") else {}
    for i, band in enumerate(bands):
        mine, signed, valid = ours_band(band["rings"])
        theirs = contourpy_band(gen, z, band["lower"], band["upper"])
        area = mine.area
        scale = area if area > 0 else 1.0
        print("band", i, area, theirs.area, mine.symmetric_difference(theirs).area / scale, int(valid),
              spikes(band["rings"]), abs(signed - area) / scale)
        if band["upper"] is not None and (band["lower"], band["upper"]) in gdal:
            print("gdal", i, mine.symmetric_difference(gdal[(band["lower"], band["upper"])]).area / scale)
        if "triangles" in band:
            tris = [Polygon(t) for t in band["triangles"]]
            total = sum(t.area for t in tris)
            union = unary_union(tris).area if tris else 0.0
            print("tri", i, total / scale - (1 if area > 0 else 0), union / scale - (1 if area > 0 else 0),
                  mine.symmetric_difference(unary_union(tris) if tris else Polygon()).area / scale)


main()
