#pragma once

// The judge of building link runs: three parcels in a shape file, houses on, across and
// beside them as POL cards, and a Python program that reads the parcels through OGR, asks
// shapely which parcels hold each house's points and compares that with the link file and
// the two error lists. Header only.

#include <cstdint>
#include <string>
#include <vector>

#include "BuildingsTestSupport.h"
#include "ShapeImportTestSupport.h"
#include "TestSupport.h"
#include "buildings_trees/buildings/UvxPMBuildingsBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsMeta.h"
#include "core/UStrUtils.h"
#include "environments/import/UvxPMEnvironmentImportShape.h"

namespace vx::test {

// Near the middle of UTM zone 32, where the project's system reads files unchanged.
inline constexpr double LINK_E0 = 500000.0;
inline constexpr double LINK_N0 = 5700000.0;

// Three parcels: A and B side by side, C above both with a courtyard (a hole).
inline const char* const LINK_PARCELS =
    R"J({"type": "wkbPolygon", "fields": [["name", "string"]], "features": [
  ["POLYGON((500000 5700000,500100 5700000,500100 5700100,500000 5700100,500000 5700000))", "A"],
  ["POLYGON((500100 5700000,500200 5700000,500200 5700100,500100 5700100,500100 5700000))", "B"],
  ["POLYGON((500000 5700100,500200 5700100,500200 5700200,500000 5700200,500000 5700100),(500020 5700120,500020 5700160,500060 5700160,500060 5700120,500020 5700120))", "C"]
 ]})J";

// A closed rectangle relative to (LINK_E0, LINK_N0), its first corner repeated at the end.
inline std::vector<TCardPoint> linkRectangle(double Ax, double Ay, double Aw, double Ah) {
    return {{LINK_E0 + Ax, LINK_N0 + Ay, 0},
            {LINK_E0 + Ax + Aw, LINK_N0 + Ay, 0},
            {LINK_E0 + Ax + Aw, LINK_N0 + Ay + Ah, 0},
            {LINK_E0 + Ax, LINK_N0 + Ay + Ah, 0},
            {LINK_E0 + Ax, LINK_N0 + Ay, 0}};
}

// Inside A; across A and B with its mean point in B; a wide one whose repeated first corner
// pulls its mean point back into A while its centre lies in B; outside every parcel; in
// C's courtyard.
inline std::vector<TCard> linkHouseCards() {
    return {{1, linkRectangle(10, 10, 20, 20)},
            {2, linkRectangle(90, 10, 40, 20)},
            {3, linkRectangle(60, 40, 90, 30)},
            {4, linkRectangle(300, 300, 10, 10)},
            {5, linkRectangle(30, 130, 10, 10)}};
}

// Judges a link run against OGR's reading of the parcels and shapely's point tests. The
// description names the search mode, the buildings in list order (GUID, outline points,
// engine number or null), the parcels' GUIDs by feature number and the environment; with
// "atLeast" the file may hold more links (from earlier appended runs).
inline const char* const LINK_JUDGE = R"PY(
import csv, io, json, sys
import xml.etree.ElementTree as ET
from osgeo import ogr
from shapely import wkt
from shapely.geometry import Point

shp, desc_path, link_path, err1_path, err2_path = sys.argv[1:6]
desc = json.load(open(desc_path, encoding='utf-8'))
ds = ogr.Open(shp)
layer = ds.GetLayer(0)
parcels = [(f.GetFID(), wkt.loads(f.GetGeometryRef().ExportToWkt())) for f in layer]
problems = []

def expected(points):
    found = set()
    for x, y in points:
        for fid, poly in parcels:
            if poly.contains(Point(x, y)):
                found.add(desc['shapes'][str(fid)].upper())
    return found

root = ET.parse(link_path).getroot()
links = {}
for b in root.findall('building'):
    bid = b.get('id').upper()
    if bid in links:
        problems.append('building twice: ' + bid)
    ids = []
    for l in b.findall('link'):
        ids.append(l.get('id').upper())
        if l.get('type') != 'shape':
            problems.append('link type ' + str(l.get('type')))
        infos = l.findall('info')
        if len(infos) != 1:
            problems.append('%d info elements in a link of %s' % (len(infos), bid))
            continue
        env = desc['environment']
        if (infos[0].text, infos[0].get('type'), infos[0].get('id').upper()) != (env['name'], env['type'], env['id'].upper()):
            problems.append('info %r' % ((infos[0].text, infos[0].get('type'), infos[0].get('id')),))
    if len(ids) != len(set(ids)):
        problems.append('a link twice in ' + bid)
    links[bid] = set(ids)

rows1, rows2 = [], []
for b in desc['buildings']:
    ring = b['points']
    if desc['comparePoint']:
        points = [(sum(p[0] for p in ring) / len(ring), sum(p[1] for p in ring) / len(ring))]
    else:
        points = ring
    want = expected(points)
    bid = b['id'].upper()
    got = links.get(bid)
    if got is None:
        problems.append('no element for ' + bid)
    elif (desc['atLeast'] and not want <= got) or (not desc['atLeast'] and want != got):
        problems.append('%s: links %s, shapely %s' % (bid, sorted(got), sorted(want)))
    tail = [] if b['number'] is None else [str(b['number'])]
    if not want:
        rows1.append(['Keine Fläche unter Gebäude', b['id']] + tail)
        rows2.append([b['id']] + tail)
    elif len(want) > 1:
        rows1.append(['Fläche nicht eindeutig unter Gebäude', b['id']] + tail)
if set(links) != {b['id'].upper() for b in desc['buildings']} and not desc['atLeast']:
    problems.append('buildings %s' % sorted(links))

for path, rows in ((err1_path, rows1), (err2_path, rows2)):
    data = open(path, 'rb').read()
    if not data.startswith(b'\xef\xbb\xbf'):
        problems.append(path + ' has no byte-order mark')
    got = list(csv.reader(io.StringIO(data.decode('utf-8-sig'), newline=''), delimiter=';'))
    got = [[c.upper() if c.startswith('{') else c for c in r] for r in got]
    rows = [[c.upper() if c.startswith('{') else c for c in r] for r in rows]
    if got != rows:
        problems.append('%s: %s, expected %s' % (path, got, rows))
print('\n'.join(problems) if problems else 'ok')
)PY";

// The judge's verdict on the link files of Alist, whose buildings have the outlines of
// Arings (and the engine numbers Anumbers, when given) in list order, linked to Aparcels, the
// environment read from the shape file Ashp; the description goes into Adir.
inline std::string judgeBuildingLinks(const TTempDir& Adir, const std::string& Ashp,
                                      TvxPMEnvironmentImportShape& Aparcels, TvxPMBuildingsBuildings& Alist,
                                      const std::vector<std::vector<TCardPoint>>& Arings, bool AcomparePoint,
                                      bool AatLeast = false, const std::vector<int32_t>& Anumbers = {}) {
    std::string buildings;
    for (int32_t i = 1; i <= Alist.getBuildingCount(); ++i) {
        std::string points;
        for (const TCardPoint& p : Arings[static_cast<size_t>(i - 1)])
            points += "[" + jsonNumber(p.x) + ", " + jsonNumber(p.y) + "],";
        points.pop_back();
        buildings += std::string(i > 1 ? "," : "") +
                     "{\"id\": " + jsonText(guidToStr(Alist.getBuilding(i)->getId())) + ", \"points\": [" +
                     points + "], \"number\": " +
                     (Anumbers.empty() ? "null" : std::to_string(Anumbers[static_cast<size_t>(i - 1)])) + "}";
    }
    std::string shapes;
    for (int32_t i = 1; i <= Aparcels.getShapesId().maxind(); ++i)
        shapes += std::string(i > 1 ? "," : "") + "\"" +
                  std::to_string(Aparcels.getShapesId().getItemData(i)->id) +
                  "\": " + jsonText(guidToStr(Aparcels.getShapesId().getItemData(i)->data));
    const std::string description =
        std::string("{\"comparePoint\": ") + (AcomparePoint ? "true" : "false") +
        ", \"atLeast\": " + (AatLeast ? "true" : "false") + ", \"buildings\": [" + buildings +
        "], \"shapes\": {" + shapes + "}, \"environment\": {\"name\": " + jsonText(Aparcels.getName()) +
        ", \"type\": " + "\"TvxPMEnvironmentImportShape\", \"id\": " + jsonText(guidToStr(Aparcels.getId())) +
        "}}";
    const std::string file = TvxPMBuildingsMeta::getMetaFilename(&Alist);
    return std::string(trimView(
        runPython(LINK_JUDGE, {Ashp, Adir.write("description.json", description), file,
                               changeFileExt(file, ".errors1.csv"), changeFileExt(file, ".errors2.csv")})));
}

} // namespace vx::test
