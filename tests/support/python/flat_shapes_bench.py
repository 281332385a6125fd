"""ImageMagick drawing the flat-shape benchmark's scene (src/morvex/Renderer_bench.cpp,
BM_RenderFlatShapes): the same 100,000 chains of 6 points on 1280 x 720 white pixels, as
one-pixel black polylines or filled polygons without anti-aliasing.

Usage: flat_shapes_bench.py polylines|polygons [RUNS]
Prints the fastest of the runs in milliseconds (reading the drawing's text, drawing and
writing the raw pixels)."""

import os
import subprocess
import sys
import tempfile
import time


def chains():
    seed = 12345

    def next_value(span):
        nonlocal seed
        seed = (seed * 1664525 + 1013904223) % (1 << 32)
        return (seed >> 8) / float(1 << 24) * span

    out = []
    for _ in range(100000):
        x, y = next_value(1220), next_value(660)
        out.append([(x + next_value(60), y + next_value(60)) for _ in range(6)])
    return out


def main():
    polygons = sys.argv[1] == 'polygons'
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    if polygons:
        head, word = 'fill #338050 stroke none\n', 'polygon'
    else:
        head, word = 'fill none stroke black stroke-width 1 stroke-linejoin bevel\n', 'polyline'
    with tempfile.TemporaryDirectory() as folder:
        mvg = os.path.join(folder, 'scene.mvg')
        with open(mvg, 'w') as f:
            f.write('viewbox 0 0 1280 720\nfill white rectangle 0,0 1280,720\n' + head)
            for chain in chains():
                f.write(word + ' ' + ' '.join('%.4f,%.4f' % (x - 0.5, y - 0.5) for x, y in chain) + '\n')
        best = None
        for _ in range(runs):
            start = time.perf_counter()
            subprocess.run(['/usr/bin/convert', '+antialias', 'mvg:' + mvg, '-depth', '8',
                            'rgba:' + os.path.join(folder, 'out.rgba')], check=True)
            elapsed = (time.perf_counter() - start) * 1000
            best = elapsed if best is None else min(best, elapsed)
        print('%.0f' % best)


if __name__ == '__main__':
    main()
