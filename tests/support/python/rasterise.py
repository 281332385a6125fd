"""numpy's picture of an unlit scene in window pixels, to judge the OpenGL engine's frames:
triangles filled at pixel centres with the top-left rule, depth from an orthographic range
of -10000 to 10000 (larger z nearer, less or equal passes), the engine's layer ranges with
the depth cleared before layer 0, unlit colours times the brightness, nearest texels
modulating the colour, alpha tested above 0.5, and the two blend modes of the materials:
mode 0 adds the source faded by one minus its alpha, mode 1 mixes by the source's alpha.

Usage: rasterise.py scene.json picture.raw
The scene (JSON): width, height, background [r, g, b], brightness, textures (each width,
height and rows of [r, g, b, a] bytes, bottom row first) and draws in the engine's order
within a layer, each with layer, color [r, g, b, a], blend (-1 none, 0, 1), alphatest,
depthtest, depthwrite, texture (index or -1) and triangles of three [x, y, z, u, v].
The picture: red, green, blue bytes per pixel, bottom row first, then one byte per pixel
that is 1 where the pixel's centre lies more than one pixel from every outline edge."""

import json
import sys

import numpy as np

LAYER_RANGES = [(-32768, -1000), (-999, -1), None, (0, 32768)]


def edge(ax, ay, bx, by, x, y):
    return (bx - ax) * (y - ay) - (by - ay) * (x - ax)


def top_left(ax, ay, bx, by):
    # For counter-clockwise triangles with y up: a top edge runs leftwards, a left edge down.
    return (ay == by and bx < ax) or by < ay


def segment_distance(ax, ay, bx, by, x, y):
    dx, dy = bx - ax, by - ay
    t = np.clip(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0, 1)
    return np.hypot(x - (ax + t * dx), y - (ay + t * dy))


def rasterise(scene):
    w, h = scene['width'], scene['height']
    x, y = np.meshgrid(np.arange(w) + 0.5, np.arange(h) + 0.5)
    colour = np.zeros((h, w, 3))
    colour[:] = np.asarray(scene['background'], float)
    depth = np.ones((h, w))
    interior = np.ones((h, w), bool)
    textures = [np.asarray(t['rows'], float).reshape(t['height'], t['width'], 4) / 255 for t in scene['textures']]
    for layers in LAYER_RANGES:
        if layers is None:
            depth[:] = 1
            continue
        for draw in scene['draws']:
            if not layers[0] <= draw['layer'] <= layers[1]:
                continue
            base = np.asarray(draw['color'], float)
            base[:3] = np.minimum(1, base[:3] * scene['brightness'])
            outline = {}
            for tri in draw['triangles']:
                tri = np.asarray(tri, float)
                if edge(*tri[0, :2], *tri[1, :2], *tri[2, :2]) < 0:
                    tri = tri[[0, 2, 1]]
                area = edge(*tri[0, :2], *tri[1, :2], *tri[2, :2])
                if area == 0:
                    continue
                inside = np.ones((h, w), bool)
                weights = []
                for i in range(3):
                    a, b = tri[i, :2], tri[(i + 1) % 3, :2]
                    e = edge(*a, *b, x, y)
                    inside &= (e > 0) | ((e == 0) & top_left(*a, *b))
                    weights.append(e / area)
                    key = tuple(sorted([tuple(a), tuple(b)]))
                    outline[key] = outline.get(key, 0) + 1
                # The weight of the edge opposite a corner belongs to that corner.
                wa, wb, wc = weights[1], weights[2], weights[0]
                z, u, v = (wa * tri[0, k] + wb * tri[1, k] + wc * tri[2, k] for k in (2, 3, 4))
                d = 0.5 - z / 20000
                fragment = np.broadcast_to(base, (h, w, 4)).copy()
                if draw['texture'] >= 0:
                    tex = textures[draw['texture']]
                    tx = np.floor(u * tex.shape[1]).astype(int) % tex.shape[1]
                    ty = np.floor(v * tex.shape[0]).astype(int) % tex.shape[0]
                    fragment *= tex[ty, tx]
                passed = inside
                if draw['alphatest']:
                    passed = passed & (fragment[..., 3] > 0.5)
                if draw['depthtest']:
                    passed = passed & (d <= depth)
                src, alpha = fragment[..., :3], fragment[..., 3:]
                if draw['blend'] == 0:
                    out = src * (1 - alpha) + colour
                elif draw['blend'] == 1:
                    out = src * alpha + colour * (1 - alpha)
                else:
                    out = src
                colour = np.where(passed[..., None], np.round(np.clip(out, 0, 1) * 255) / 255, colour)
                if draw['depthwrite']:
                    depth = np.where(passed, d, depth)
            for (a, b), count in outline.items():
                if count == 1:
                    interior &= segment_distance(*a, *b, x, y) > 1
    picture = np.round(colour * 255).astype(np.uint8)
    return picture.tobytes() + interior.astype(np.uint8).tobytes()


if __name__ == '__main__':
    with open(sys.argv[1]) as source:
        result = rasterise(json.load(source))
    with open(sys.argv[2], 'wb') as target:
        target.write(result)
