"""Referee for environment style tiles: builds the expected stroke mask of a line, border or
fill pattern with numpy from the pattern tables, and compares it with a tile the program
drew (raw 8-bit mask, 1 where the pattern colour is, row by row).

usage: style_tiles.py MASKFILE WIDTH HEIGHT line|border STYLE
       style_tiles.py MASKFILE WIDTH HEIGHT fill STYLE LINEWIDTH DISTANCE OFFSET [OFFSET2]
Prints "ok" or the first differing pixels."""
import sys

import numpy as np

SEGMENTS = {
    1: [(0, None)],
    2: [(0, 16)],
    3: [(3, 5), (11, 13), (19, 21), (27, 29)],
    4: [(0, 8), (11, 13), (16, 24), (27, 29)],
    5: [(0, 10), (13, 23), (26, 29)],
    6: [(0, 14), (18, 21), (25, 28)],
    7: [(0, 10), (12, 22), (24, 26), (28, 30)],
}


def stroke(kind, style, w, h):
    mask = np.zeros((h, w), dtype=np.uint8)
    segs = SEGMENTS.get(style, [])
    if style == 8 and kind == "border":
        segs = [(0, None)]
    for a, b in segs:
        mask[:, a:(w if b is None else b)] = 1
    return mask


def put(mask, x, y):
    h, w = mask.shape
    if 0 <= x < w and 0 <= y < h:
        mask[y, x] = 1


def fill(style, w, h, lw, dist, offsets):
    mask = np.zeros((h, w), dtype=np.uint8)
    if style == 1:
        mask[:, :] = 1
        return mask
    if style in (4, 7):
        first, second = (2, 3) if style == 4 else (5, 6)
        return fill(first, w, h, lw, dist, offsets[:1]) | fill(second, w, h, lw, dist, offsets[1:])
    L = 2 ** lw
    P = L * 2 ** dist
    N = h // P
    c = offsets[0]
    if style in (2, 3):
        for k in range(N):
            for t in range(L):
                v = k * P + c + t
                if style == 2 and 0 <= v < h:
                    mask[v, :] = 1
                elif style == 3 and 0 <= v < w:
                    mask[:, v] = 1
    elif style in (5, 6):
        for k in range(2 * N):
            for t in range(L):
                v = k * P + c + t
                for i in range(v + 1):  # from (0, v) up to (v + 1, -1), end left out
                    put(mask, i if style == 5 else w - i, v - i)
    elif style in (8, 9):
        length = L + 1 if style == 8 else 3 * L + 1
        for k in range(2 * N):
            for t in range(L):
                y = k * P + c + t
                for j in range(2 * N):
                    for x in range(j * P, j * P + length):
                        put(mask, x, y)
    return mask


def main():
    path, w, h, kind, style = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], int(sys.argv[5])
    got = np.fromfile(path, dtype=np.uint8).reshape(h, w)
    if kind == "fill":
        lw, dist = int(sys.argv[6]), int(sys.argv[7])
        want = fill(style, w, h, lw, dist, [int(a) for a in sys.argv[8:]])
    else:
        want = stroke(kind, style, w, h)
    diff = np.argwhere(got != want)
    print("ok" if len(diff) == 0 else "differ at (row, column) " + " ".join(map(str, diff[:8].tolist())))


if __name__ == "__main__":
    main()
