"""Referees for the flat shapes of the engine's own renderer: the exact region of each shape
from shapely (or, for rings that cross themselves, numpy's even-odd crossing count), and
ImageMagick's drawing of the same shape.

Usage: flat_shapes.py CASES.json
CASES.json is a list of cases, each with
  name, pixels (a file of width x height RGBA pixels, rows top first), width, height,
  colour [r, g, b, a]: the bytes a pixel of the shape has,
  shape: one of
    {"stroke": [[x, y], ...], "width": w, "closed": bool}   a pen's outline, flat ends,
        bevelled corners (a closed ring must be convex)
    {"rings": [ring, ...], "rule": "positive" | "evenodd"}  a filled area; "positive" takes
        the first ring as the shell and the others as holes
    {"rounded": [x0, y0, x1, y1, r]}                        a rounded rectangle, filled
  band: pixels whose centre lies within this distance of the region's edge are left out,
  magick (optional): an ImageMagick draw command of the same shape in its coordinates.
Coordinates are window pixels, rows downwards, a pixel's centre at (i + 0.5, j + 0.5).
Prints one line per case: name, the pixels that differ from the region outside the band, the
pixels compared, and with magick the pixels that differ from ImageMagick's picture more than
one pixel from the region's edge."""

import json
import subprocess
import sys

import numpy as np
from shapely import vectorized
from shapely.geometry import LineString, MultiLineString, Point, Polygon, box

# shapely 1.8's numbers of the buffer's end and join styles.
FLAT, MITRE, BEVEL = 2, 2, 3


def region(shape):
    if 'stroke' in shape:
        half = shape['width'] / 2
        if shape['closed']:
            ring = Polygon(shape['stroke'])
            return ring.buffer(half, join_style=BEVEL).difference(ring.buffer(-half, join_style=MITRE))
        return LineString(shape['stroke']).buffer(half, cap_style=FLAT, join_style=BEVEL)
    if 'rounded' in shape:
        x0, y0, x1, y1, r = shape['rounded']
        return box(x0 + r, y0 + r, x1 - r, y1 - r).buffer(r, resolution=256)
    rings = shape['rings']
    return Polygon(rings[0], rings[1:])


def even_odd(rings, x, y):
    inside = np.zeros(x.shape, bool)
    for ring in rings:
        for (ax, ay), (bx, by) in zip(ring, ring[1:] + ring[:1]):
            if ay == by:
                continue
            crosses = (ay > y) != (by > y)
            at = ax + (y - ay) * (bx - ax) / (by - ay)
            inside ^= crosses & (x < at)
    return inside


def edge_distance(shape, geometry, x, y):
    if shape.get('rule') == 'evenodd':
        edges = MultiLineString([ring + ring[:1] for ring in shape['rings']])
    else:
        edges = geometry.boundary
    return np.vectorize(lambda Ax, Ay: edges.distance(Point(Ax, Ay)))(x, y)


def magick_mask(case):
    out = subprocess.run(['/usr/bin/convert', '-size', '%dx%d' % (case['width'], case['height']), 'xc:black',
                          '+antialias', '-fill', 'white', '-stroke', 'none', '-draw', case['magick'], '-depth', '8',
                          'gray:-'], check=True, capture_output=True).stdout
    return np.frombuffer(out, np.uint8).reshape(case['height'], case['width']) > 127


def judge(case):
    w, h = case['width'], case['height']
    y, x = np.mgrid[0:h, 0:w] + 0.5
    shape = case['shape']
    geometry = region(shape)
    if shape.get('rule') == 'evenodd':
        expected = even_odd(shape['rings'], x, y)
    else:
        expected = vectorized.contains(geometry, x, y)
    distance = edge_distance(shape, geometry, x, y)
    pixels = np.fromfile(case['pixels'], np.uint8).reshape(h, w, 4)
    drawn = np.all(pixels == np.asarray(case['colour'], np.uint8), axis=2)
    compared = distance > case['band']
    words = [case['name'], str(int(np.sum((drawn != expected) & compared))), str(int(np.sum(compared)))]
    if 'magick' in case:
        words.append(str(int(np.sum((drawn != magick_mask(case)) & (distance > 1)))))
    return ' '.join(words)


if __name__ == '__main__':
    for case in json.load(open(sys.argv[1])):
        print(judge(case))
