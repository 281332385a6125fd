"""Judges what an import kept of survey data within a range, in the project's coordinates.

Usage: import_range_judge.py CASES.json
CASES: {"range": [minx, miny, maxx, maxy], "survey_trees": [[x, y], ...], "our_trees": [...],
"survey_rings": [[hole, [[x, y], ...]], ...], "our_rings": [...]}, every coordinate already
in the project's system. A tree is kept when the range covers it; a ring is cut to the range,
each piece keeping the ring's hole flag. Prints "ok" or what differs.
"""

import json
import math
import sys

from shapely.geometry import Point, Polygon, box
from shapely.ops import unary_union

# Our transformation and cct agree within a millimetre, so the kept area may differ by a
# strip of that width along the outlines.
TREE_EPS = 0.001


def pieces(rings, clip):
    for hole, points in rings:
        part = Polygon(points).intersection(clip)
        for p in getattr(part, "geoms", [part]):
            if p.geom_type == "Polygon" and p.area > 1e-9:
                yield hole, p


def cover(rings):
    fills = unary_union([p for hole, p in rings if not hole])
    holes = unary_union([p for hole, p in rings if hole])
    return fills.difference(holes)


def main():
    cases = json.load(open(sys.argv[1], encoding="utf-8"))
    clip = box(*cases["range"])
    problems = []

    want = [tuple(p) for p in cases["survey_trees"] if clip.covers(Point(p))]
    ours = [tuple(p) for p in cases["our_trees"]]
    if len(want) != len(ours):
        problems.append("%d trees kept, %d lie in the range" % (len(ours), len(want)))
    for b in want:
        if not ours:
            break
        a = min(ours, key=lambda p: math.dist(p, b))
        ours.remove(a)
        if math.dist(a, b) > TREE_EPS:
            problems.append("tree at %r, cct puts it at %r" % (a, b))

    expected = list(pieces(cases["survey_rings"], clip))
    mine = [(hole, Polygon(points)) for hole, points in cases["our_rings"]]
    for hole in (False, True):
        counted = (sum(1 for h, _ in mine if h == hole), sum(1 for h, _ in expected if h == hole))
        if counted[0] != counted[1]:
            problems.append("%d %s pieces kept, the range cuts %d" % (counted[0], "hole" if hole else "fill", counted[1]))
    if any(not clip.buffer(TREE_EPS).covers(p) for _, p in mine):
        problems.append("a piece reaches beyond the range")
    if expected or mine:
        differ = cover(mine).symmetric_difference(cover(expected)).area
        if differ > TREE_EPS * sum(p.length for _, p in expected):
            problems.append("kept area differs by %.6f m2 from the range's cut" % differ)
    print("ok" if not problems else "\n".join(problems))


if __name__ == "__main__":
    main()
