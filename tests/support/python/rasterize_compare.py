"""Referee for environment pictures: rasterizes polygons with gdal_rasterize and compares
with a picture the program drew, leaving out pixels within one pixel of any polygon edge.

usage: rasterize_compare.py PICTURE.raw WIDTH HEIGHT XMIN YMIN XMAX YMAX LAYERS.json
PICTURE.raw holds WIDTH x HEIGHT pixels of blue, green, red, alpha, north row first.
LAYERS.json is a list, drawn in order, of {"wkt": ..., "rgb": [r, g, b]} over a white ground.
Prints the number of differing interior pixels and the number compared."""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from osgeo import gdal
from shapely import wkt as shapely_wkt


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


def main():
    picture, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    box = [float(a) for a in sys.argv[4:8]]
    layers = json.load(open(sys.argv[8]))
    got = np.fromfile(picture, dtype=np.uint8).reshape(height, width, 4)[:, :, [2, 1, 0]]
    want = np.full((height, width, 3), 255, dtype=np.uint8)
    edge = np.zeros((height, width), dtype=bool)
    pixel = max((box[2] - box[0]) / width, (box[3] - box[1]) / height)
    with tempfile.TemporaryDirectory() as folder:
        for layer in layers:
            shape = shapely_wkt.loads(layer["wkt"])
            inside = rasterize(geojson(folder, "a.geojson", shape), width, height, box, []) > 0
            want[inside] = layer["rgb"]
            band = shape.boundary.buffer(1.5 * pixel)
            edge |= rasterize(geojson(folder, "b.geojson", band), width, height, box, ["-at"]) > 0
    differ = np.any(got != want, axis=2) & ~edge
    print(int(differ.sum()), int((~edge).sum()))


main()
