"""Referee for environment pictures: rasterizes polygons with gdal_rasterize and compares
with a picture the program drew, leaving out pixels within one pixel of any polygon edge.

usage: rasterize_compare.py PICTURE.raw WIDTH HEIGHT XMIN YMIN XMAX YMAX LAYERS.json [GROUND.raw]
PICTURE.raw holds WIDTH x HEIGHT pixels of blue, green, red, alpha, north row first.
LAYERS.json is a list, drawn in order, of {"wkt": ..., "rgb": [r, g, b]} over a white ground,
or over the pixels of GROUND.raw (same layout) when given. A layer may add "band": d, for
the strokes of its rings d units to either side (square ends, mitred corners) instead of its
area, and "alpha": a, the constant opacity it is blended with: each covered pixel becomes
round(rgb * a + below * (1 - a)), halves to even, while the alpha byte stays as it was.
Prints the number of differing interior pixels and the number compared; with GROUND.raw a
third number, the pixels anywhere whose alpha byte changed."""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from osgeo import gdal
from shapely import wkt as shapely_wkt
from shapely.geometry import LineString
from shapely.ops import unary_union


def rasterize(geojson_path, width, height, box, extra):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "r.tif")
        subprocess.run(["gdal_rasterize", "-q", "-burn", "1", "-ot", "Byte", "-te", *map(str, box),
                        "-ts", str(width), str(height), *extra, geojson_path, out], check=True)
        return gdal.Open(out).ReadAsArray()


def geojson(folder, name, geometry):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        json.dump({"type": "FeatureCollection", "features": [
            {"type": "Feature", "properties": {}, "geometry": geometry.__geo_interface__}]}, f)
    return path


def strokes(shape, distance):
    polygons = getattr(shape, "geoms", [shape])
    rings = [ring for p in polygons for ring in [p.exterior, *p.interiors]]
    return unary_union([LineString(ring.coords).buffer(distance, cap_style=3, join_style=2)
                        for ring in rings])


def main():
    picture, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    box = [float(a) for a in sys.argv[4:8]]
    layers = json.load(open(sys.argv[8]))
    ground = sys.argv[9] if len(sys.argv) > 9 else None
    got_all = np.fromfile(picture, dtype=np.uint8).reshape(height, width, 4)
    got = got_all[:, :, [2, 1, 0]]
    if ground:
        ground_all = np.fromfile(ground, dtype=np.uint8).reshape(height, width, 4)
        want = ground_all[:, :, [2, 1, 0]].copy()
    else:
        want = np.full((height, width, 3), 255, dtype=np.uint8)
    edge = np.zeros((height, width), dtype=bool)
    pixel = max((box[2] - box[0]) / width, (box[3] - box[1]) / height)
    with tempfile.TemporaryDirectory() as folder:
        for layer in layers:
            shape = shapely_wkt.loads(layer["wkt"])
            if "band" in layer:
                shape = strokes(shape, layer["band"])
            inside = rasterize(geojson(folder, "a.geojson", shape), width, height, box, []) > 0
            alpha = layer.get("alpha", 1.0)
            # The blend's weight of the layer: the constant opacity times the layer's own alpha
            # (255 wherever it drew), over 255.
            weight = alpha * 255 / 255.0
            colour = np.array(layer["rgb"], dtype=np.float64)
            below = want[inside].astype(np.float64)
            want[inside] = np.clip(np.rint(colour * weight + below * (1 - weight)), 0, 255).astype(np.uint8)
            band = shape.boundary.buffer(1.5 * pixel)
            edge |= rasterize(geojson(folder, "b.geojson", band), width, height, box, ["-at"]) > 0
    differ = np.any(got != want, axis=2) & ~edge
    result = [int(differ.sum()), int((~edge).sum())]
    if ground:
        result.append(int((got_all[:, :, 3] != ground_all[:, :, 3]).sum()))
    print(*result)


main()
