"""numpy's rasterisation under the rules of the engine's own renderer (docs/renderer.md), for
tests that judge its pictures: screen positions snapped to 1/256 pixel, pixel centres inside
by exact edge functions with the top-left rule, the nearer or equal depth wins, blends of
mode 1 (alpha) and mode 0 (additive), rounded half up.

A scene file has the picture's width and height on its first line, then one line per
triangle in drawing order: three screen corners (x, y), the depth, red, green, blue, alpha
and the blend (0 none, 1 mode 1, 2 mode 0), or the word "clear" where the depth is cleared.
Opaque triangles write their depth, blended ones only test it."""

import numpy as np


def rasterise(scene_path):
    lines = open(scene_path).read().split('\n')
    w, h = map(int, lines[0].split())
    img = np.zeros((h, w, 4), dtype=np.float64)
    img[:, :, 3] = 255
    depth = np.full((h, w), np.inf)
    py, px = np.mgrid[0:h, 0:w]
    cx = px * 256 + 128
    cy = py * 256 + 128
    for line in lines[1:]:
        if not line.strip():
            continue
        if line.strip() == 'clear':
            depth[:, :] = np.inf
            continue
        v = [float(t) for t in line.split()]
        P = [(int(round(v[2 * k] * 256)), int(round(v[2 * k + 1] * 256))) for k in range(3)]
        d, col, blend = v[6], np.array(v[7:11]), int(v[11])
        area = (P[1][0] - P[0][0]) * (P[2][1] - P[0][1]) - (P[1][1] - P[0][1]) * (P[2][0] - P[0][0])
        if area == 0:
            continue
        if area < 0:
            P = [P[0], P[2], P[1]]
        inside = np.ones((h, w), dtype=bool)
        for k in range(3):
            a, b = P[(k + 1) % 3], P[(k + 2) % 3]
            dx, dy = b[0] - a[0], b[1] - a[1]
            e = dx * (cy - a[1]) - dy * (cx - a[0])
            top_left = (dy == 0 and dx > 0) or dy < 0
            inside &= (e > 0) | ((e == 0) & top_left)
        inside &= d <= depth
        alpha = col[3]
        if blend == 1:
            new = np.floor((col * alpha + img / 255.0 * (1 - alpha)) * 255 + 0.5)
        elif blend == 2:
            new = np.floor(np.minimum(col * (1 - alpha) + img / 255.0, 1) * 255 + 0.5)
        else:
            new = np.broadcast_to(np.floor(col * 255 + 0.5), img.shape)
            depth[inside] = d
        img[inside] = new[inside]
    return img.astype(np.uint8)


def check(scene_path, pixels_path):
    """Prints the number of pixels that differ and the first five of them as x,y."""
    img = rasterise(scene_path)
    h, w = img.shape[:2]
    got = np.frombuffer(open(pixels_path, 'rb').read(), dtype=np.uint8).reshape(h, w, 4)
    diff = np.argwhere(np.any(img != got, axis=2))
    print(len(diff), ' '.join('%d,%d' % (x, y) for y, x in diff[:5]))
