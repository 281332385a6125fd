#!/usr/bin/python3
"""Writes a large ADV-like GML file for src/morvex/adv/ADVReader_bench.cpp: per group of
four objects a holed surface whose exterior carries an arc, a 3-D surface, a line and a
point, each with five attributes, until the file holds about the asked number of megabytes.

usage: bench-adv-gml.py OUT MEGABYTES
Prints the number of objects written."""
import sys

out, megabytes = sys.argv[1], int(sys.argv[2])
limit = megabytes * 1000000
head = ('<?xml version="1.0" encoding="UTF-8"?>\n'
        '<adv:AX_Bestandsdatenauszug xmlns:adv="http://www.adv-online.de/namespaces/adv/gid/6.0" '
        'xmlns:gml="http://www.opengis.net/gml/3.2">\n<adv:enthaelt><wfs:FeatureCollection '
        'xmlns:wfs="http://www.adv-online.de/namespaces/adv/gid/wfs">\n')
tail = '</wfs:FeatureCollection></adv:enthaelt></adv:AX_Bestandsdatenauszug>\n'
count = 0
size = 0


def attributes(i):
    return ('<adv:funktion>%d</adv:funktion><adv:kennung>K%07d</adv:kennung>'
            '<adv:bezeichnung>Fläche %d</adv:bezeichnung><adv:klasse>%d</adv:klasse>'
            '<adv:zustand>%04d</adv:zustand>' % (1000 + i % 900, i, i, i % 7, i % 50))


with open(out, "w", encoding="utf-8") as f:
    f.write(head)
    i = 0
    while size < limit:
        x, y = 500000 + (i % 1000) * 40.0, 5600000 + (i // 1000) * 40.0
        parts = []
        parts.append(
            '<gml:featureMember><adv:AX_Wohnbauflaeche gml:id="DEBE%012dA">%s<adv:position><gml:Surface>'
            '<gml:patches><gml:PolygonPatch><gml:exterior><gml:Ring><gml:curveMember><gml:Curve><gml:segments>'
            '<gml:LineStringSegment><gml:posList>%.3f %.3f %.3f %.3f</gml:posList></gml:LineStringSegment>'
            '<gml:Arc><gml:posList>%.3f %.3f %.3f %.3f %.3f %.3f</gml:posList></gml:Arc>'
            '<gml:LineStringSegment><gml:posList>%.3f %.3f %.3f %.3f %.3f %.3f</gml:posList></gml:LineStringSegment>'
            '</gml:segments></gml:Curve></gml:curveMember></gml:Ring></gml:exterior><gml:interior><gml:LinearRing>'
            '<gml:posList>%.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f</gml:posList></gml:LinearRing>'
            '</gml:interior></gml:PolygonPatch></gml:patches></gml:Surface></adv:position></adv:AX_Wohnbauflaeche>'
            '</gml:featureMember>\n' % (
                i, attributes(i), x, y, x, y + 20, x, y + 20, x + 10, y + 25, x + 20, y + 20,
                x + 20, y + 20, x + 20, y, x, y, x + 5, y + 5, x + 15, y + 5, x + 15, y + 15, x + 5, y + 15, x + 5, y + 5))
        parts.append(
            '<gml:featureMember><adv:AX_Gebaeude gml:id="DEBE%012dB">%s<adv:position><gml:Polygon srsDimension="3">'
            '<gml:exterior><gml:LinearRing><gml:posList>%.3f %.3f 50 %.3f %.3f 51 %.3f %.3f 52 %.3f %.3f 53 %.3f %.3f 50'
            '</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></adv:position></adv:AX_Gebaeude>'
            '</gml:featureMember>\n' % (i, attributes(i), x, y, x + 8, y, x + 8, y + 8, x, y + 8, x, y))
        parts.append(
            '<gml:featureMember><adv:AX_Strassenachse gml:id="DEBE%012dC">%s<adv:position><gml:LineString>'
            '<gml:posList>%.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f</gml:posList></gml:LineString></adv:position>'
            '</adv:AX_Strassenachse></gml:featureMember>\n' % (i, attributes(i), x, y, x + 10, y + 3, x + 20, y - 3, x + 30, y))
        parts.append(
            '<gml:featureMember><adv:AX_Turm gml:id="DEBE%012dD">%s<adv:position><gml:Point><gml:pos>%.3f %.3f</gml:pos>'
            '</gml:Point></adv:position></adv:AX_Turm></gml:featureMember>\n' % (i, attributes(i), x + 3, y + 3))
        text = "".join(parts)
        f.write(text)
        size += len(text.encode("utf-8"))
        count += 4
        i += 1
    f.write(tail)
print(count)
