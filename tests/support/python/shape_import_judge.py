"""Judges what an environment holds after a shape-file import against OGR and shapely.

Usage: shape_import_judge.py SHAPEFILE OURS.json OPTIONS.json
OURS: the shapes as the test support describes them (trailing commas allowed).
OPTIONS: {"sidefile": path, "table": "fields"|"dummy"|"none", "pointsize": d,
"range": null or {"rect": [minx, miny, maxx, maxy]} or {"outline": WKT}, "onlywhole": bool,
"features": null or the list of file indices that must arrive (else every feature with
geometry, within the range), "consecutive": whether the shape ids must be 0, 1, 2, ...
(default; else rising, as in the children of a group)}.
Each shape's GUID names its feature through the side file. Prints "ok" or what differs.
"""

import json
import math
import re
import sys
import xml.etree.ElementTree as ET

from osgeo import ogr
from shapely.geometry import LineString, Polygon, box, shape
from shapely.ops import unary_union
from shapely import wkt as shapely_wkt

EPS = 1e-6


def loads_lenient(text):
    return json.loads(re.sub(r",\s*([\]}])", r"\1", text))


def ring_polygons(geometry):
    """The rings of a (multi)polygon as (polygon, is_hole), outer ring first per part."""
    parts = [geometry] if geometry.geom_type == "Polygon" else list(geometry.geoms)
    for part in parts:
        yield Polygon(part.exterior.coords), False
        for interior in part.interiors:
            yield Polygon(interior.coords), True


def area_of(rings):
    outers = [p for p, hole in rings if not hole and not p.is_empty]
    holes = [p for p, hole in rings if hole and not p.is_empty]
    result = unary_union(outers) if outers else Polygon()
    if holes:
        result = result.difference(unary_union(holes))
    return result


def clipped_rings(geometry, area_range, only_whole):
    for ring, hole in ring_polygons(geometry):
        if area_range is None or area_range.contains(ring):
            yield ring, hole
        elif ring.intersects(area_range):
            piece = ring.intersection(area_range)
            if piece.area <= 1e-12:
                continue
            yield (ring if only_whole else piece), hole


def main():
    path, ours_path, options_path = sys.argv[1:4]
    ours = loads_lenient(open(ours_path, encoding="utf-8").read())
    options = json.load(open(options_path, encoding="utf-8"))
    problems = []

    guids = {}
    for d in ET.parse(options["sidefile"]).getroot().iter("d"):
        guids[d.get("data").upper()] = int(d.get("id"))
    if len(set(guids.values())) != len(guids):
        problems.append("side file gives one index two GUIDs")

    ds = ogr.Open(path)
    layer = ds.GetLayer(0)
    defn = layer.GetLayerDefn()
    features = {f.GetFID(): f for f in layer}

    area_range = None
    if options.get("range"):
        r = options["range"]
        area_range = box(*r["rect"]) if "rect" in r else shapely_wkt.loads(r["outline"])
    only_whole = options.get("onlywhole", False)

    expected = {}
    for fid, f in features.items():
        g = f.GetGeometryRef()
        if g is None:
            continue
        s = shape(json.loads(g.ExportToJson()))
        if area_range is not None:
            minx, miny, maxx, maxy = s.bounds
            rminx, rminy, rmaxx, rmaxy = area_range.bounds
            if maxx < rminx or minx > rmaxx or maxy < rminy or miny > rmaxy:
                continue
            if s.geom_type in ("Polygon", "MultiPolygon"):
                if area_of(list(clipped_rings(s, area_range, only_whole))).is_empty:
                    continue
        expected[fid] = s
    if options.get("features") is not None:
        wanted = set(options["features"])
        expected = {fid: s for fid, s in expected.items() if fid in wanted}

    seen = set()
    consecutive = options.get("consecutive", True)
    for k, o in enumerate(ours):
        if (o["id"] != k) if consecutive else (k > 0 and o["id"] <= ours[k - 1]["id"]):
            problems.append("shape ids out of order: %r at %d" % (o["id"], k))
        fid = guids.get(o["guid"].upper())
        if fid is None:
            problems.append("shape %d: GUID %s not in the side file" % (k, o["guid"]))
            continue
        if fid in seen:
            problems.append("feature %d arrives twice" % fid)
        seen.add(fid)
        if fid not in expected:
            problems.append("feature %d should not arrive" % fid)
            continue
        theirs = expected[fid]
        rings = [(Polygon(r[2]) if r[1] else LineString(r[2]), r[0], r[1]) for r in o["rings"]]
        if theirs.geom_type in ("Polygon", "MultiPolygon"):
            if not all(r[2] for r in rings):
                problems.append("feature %d: a ring is no area" % fid)
            mine = area_of([(p, hole) for p, hole, _ in rings])
            want = area_of(list(clipped_rings(theirs, area_range, only_whole)))
            if mine.symmetric_difference(want).area > EPS * max(1.0, want.area) or (
                not want.is_empty and mine.hausdorff_distance(want) > EPS
            ):
                problems.append("feature %d: area %s vs %s" % (fid, mine.wkt[:200], want.wkt[:200]))
        elif theirs.geom_type in ("LineString", "MultiLineString"):
            lines = [theirs] if theirs.geom_type == "LineString" else list(theirs.geoms)
            mine = [list(r[0].coords) for r in rings]
            if any(r[2] for r in rings) or len(mine) != len(lines):
                problems.append("feature %d: lines %r" % (fid, mine))
            for a, b in zip(mine, lines):
                b = [c[:2] for c in b.coords]
                if len(a) != len(b) or any(math.dist(p, q) > EPS for p, q in zip(a, b)):
                    problems.append("feature %d: line %r vs %r" % (fid, a, b))
        else:
            points = [theirs] if theirs.geom_type == "Point" else list(theirs.geoms)
            if len(rings) != len(points):
                problems.append("feature %d: %d octagons for %d points" % (fid, len(rings), len(points)))
            for r, p in zip(o["rings"], points):
                corners = r[2]
                if len(corners) != 9 or math.dist(corners[0], corners[-1]) > EPS or not r[1]:
                    problems.append("feature %d: octagon %r" % (fid, corners))
                for c in corners:
                    if abs(math.dist(c, (p.x, p.y)) - options["pointsize"] / 2) > EPS:
                        problems.append("feature %d: corner %r not %g from %r" % (fid, c, options["pointsize"] / 2, p))

        values = o["values"]
        table = options.get("table", "fields")
        f = features[fid]
        if table == "none":
            want_values = {}
        elif table == "dummy":
            want_values = {"Dummy": str(fid)}
        else:
            want_values = {}
            for i in range(defn.GetFieldCount()):
                fd = defn.GetFieldDefn(i)
                kind = fd.GetType()
                if kind == ogr.OFTReal:
                    want_values[fd.GetName()] = f.GetField(i)
                elif kind == ogr.OFTInteger64:
                    # Whole numbers wider than 32 bits are read as floats.
                    want_values[fd.GetName()] = float(f.GetField(i))
                elif kind == ogr.OFTDate:
                    y, m, d = f.GetFieldAsDateTime(i)[:3]
                    want_values[fd.GetName()] = "%04d%02d%02d" % (y, m, d)
                else:
                    want_values[fd.GetName()] = f.GetFieldAsString(i)
        if set(values) != set(want_values):
            problems.append("feature %d: columns %r vs %r" % (fid, sorted(values), sorted(want_values)))
        for name, want in want_values.items():
            have = values.get(name)
            if isinstance(want, float):
                if not isinstance(have, (int, float)) or abs(have - want) > 1e-9 * max(1.0, abs(want)):
                    problems.append("feature %d %s: %r vs %r" % (fid, name, have, want))
            elif have != want:
                problems.append("feature %d %s: %r vs %r" % (fid, name, have, want))

    missing = set(expected) - seen
    if missing:
        problems.append("features missing: %r" % sorted(missing))
    print("ok" if not problems else "\n".join(problems))


if __name__ == "__main__":
    main()
