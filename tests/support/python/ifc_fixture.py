"""Writes IFC test files and prints, for every object with geometry, what numpy expects of it.

Usage: ifc_fixture.py KIND PATH, KIND one of "ifc2x3" (nested placements in millimetres,
every extrusion profile, a faceted B-rep, a surface model with a hole, styles, properties,
layers), "ifc4" (triangulated and polygonal face sets, mapped items), "clipped" (bodies cut by
planes, bounded half spaces and solids, their volumes from scipy's half-space intersection)
"classes" (a house of walls with openings, a slab, a beam and columns, nothing printed) and
"indexed" (IFC4 slabs whose profiles are indexed poly curves of lines and arcs, one with a
void and an opening, and a slab outlined by a composite curve, which the reader does not know).
Each output line:
GLOBALID VOLUME AREA MINX MINY MINZ MAXX MAXY MAXZ (metres; VOLUME of closed shapes, AREA of
open ones, the other one 0).
"""

import math
import sys

import numpy as np


class Step:
    def __init__(self):
        self.lines = []

    def add(self, text):
        self.lines.append(text)
        return "#%d" % len(self.lines)

    def save(self, path, schema):
        with open(path, "w", encoding="ascii") as f:
            f.write("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('test'),'2;1');\n")
            f.write("FILE_NAME('t.ifc','2024-01-01T00:00:00',(''),(''),'','','');\n")
            f.write("FILE_SCHEMA(('%s'));\nENDSEC;\nDATA;\n" % schema)
            for i, line in enumerate(self.lines, 1):
                f.write("#%d=%s;\n" % (i, line))
            f.write("ENDSEC;\nEND-ISO-10303-21;\n")


def gid(n):
    # 22 characters of the IFC alphabet; the first digit holds two bits only.
    chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$"
    text = ""
    value = n * 7919 + 12345
    for _ in range(21):
        text = chars[value % 64] + text
        value //= 64
    return "1" + text


def axes(origin, z=(0, 0, 1), x=(1, 0, 0)):
    z = np.array(z, float) / np.linalg.norm(z)
    x = np.array(x, float)
    x = x - z * x.dot(z)
    x /= np.linalg.norm(x)
    y = np.cross(z, x)
    m = np.eye(4)
    m[:3, 0], m[:3, 1], m[:3, 2], m[:3, 3] = x, y, z, origin
    return m


def real(v):
    return repr(float(v)).replace("e", "E")


def pt(s, p):
    return s.add("IFCCARTESIANPOINT((%s))" % ",".join(real(c) for c in p))


def placement3d(s, origin, z=None, x=None):
    d = lambda v: s.add("IFCDIRECTION((%s))" % ",".join(real(c) for c in v)) if v else "$"
    return s.add("IFCAXIS2PLACEMENT3D(%s,%s,%s)" % (pt(s, origin), d(z), d(x)))


def local(s, rel, origin, z=None, x=None):
    return s.add("IFCLOCALPLACEMENT(%s,%s)" % (rel or "$", placement3d(s, origin, z, x)))


def prism(points2d, direction, depth):
    """Corners of an extruded polygon, and its volume."""
    base = np.array([[p[0], p[1], 0.0] for p in points2d])
    d = np.array(direction, float) / np.linalg.norm(direction) * depth
    x, y = base[:, 0], base[:, 1]
    area = 0.5 * abs(np.dot(x, np.roll(y, -1)) - np.dot(y, np.roll(x, -1)))
    return np.vstack([base, base + d]), area * d[2]


def brep_corners(lo, hi):
    return [(lo[0], lo[1], lo[2]), (hi[0], lo[1], lo[2]), (hi[0], hi[1], lo[2]), (lo[0], hi[1], lo[2]),
            (lo[0], lo[1], hi[2]), (hi[0], lo[1], hi[2]), (hi[0], hi[1], hi[2]), (lo[0], hi[1], hi[2])]


def brep_box(s, corners):
    """A faceted B-rep of the box of brep_corners; its faces name the shared points."""
    ids = [pt(s, p) for p in corners]
    quads = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
    faces = []
    for q in quads:
        loop = s.add("IFCPOLYLOOP((%s))" % ",".join(ids[i] for i in q))
        faces.append(s.add("IFCFACE((%s))" % s.add("IFCFACEOUTERBOUND(%s,.T.)" % loop)))
    return s.add("IFCFACETEDBREP(%s)" % s.add("IFCCLOSEDSHELL((%s))" % ",".join(faces)))


def report(out, guid, world, corners, volume=0.0, area=0.0):
    h = np.hstack([corners, np.ones((len(corners), 1))])
    p = (world @ h.T).T[:, :3]
    lo, hi = p.min(axis=0), p.max(axis=0)
    out.append("%s %.9f %.9f %s %s" % (guid, volume, area, " ".join("%.9f" % v for v in lo),
                                       " ".join("%.9f" % v for v in hi)))


def header(s, unit_prefix):
    owner = "$"
    unit = s.add("IFCSIUNIT(*,.LENGTHUNIT.,%s,.METRE.)" % unit_prefix)
    units = s.add("IFCUNITASSIGNMENT((%s))" % unit)
    context = s.add("IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,%s,$)" % placement3d(s, (0, 0, 0)))
    project = s.add("IFCPROJECT('%s',%s,'Corridor',$,$,$,$,(%s),%s)" % (gid(1), owner, context, units))
    return context, project


def shape(s, context, items, kind="SweptSolid"):
    rep = s.add("IFCSHAPEREPRESENTATION(%s,'Body','%s',(%s))" % (context, kind, ",".join(items)))
    return rep, s.add("IFCPRODUCTDEFINITIONSHAPE($,$,(%s))" % rep)


def ifc2x3(path):
    s, out, mm = Step(), [], 0.001
    context, project = header(s, ".MILLI.")
    scale = np.diag([mm, mm, mm, 1.0])
    site_m = axes((1000, 2000, 0))
    site_p = local(s, None, (1000, 2000, 0))
    building_m = site_m @ axes((0, 0, 500))
    building_p = local(s, site_p, (0, 0, 500))
    storey_m = building_m @ axes((0, 0, 3000), x=(0, 1, 0))
    storey_p = local(s, building_p, (0, 0, 3000), (0, 0, 1), (0, 1, 0))
    site = s.add("IFCSITE('%s',$,'Site',$,$,%s,$,$,.ELEMENT.,$,$,$,$,$)" % (gid(2), site_p))
    building = s.add("IFCBUILDING('%s',$,'Building',$,$,%s,$,$,.ELEMENT.,$,$,$)" % (gid(3), building_p))
    storey = s.add("IFCBUILDINGSTOREY('%s',$,'Ground floor',$,$,%s,$,$,.ELEMENT.,0.)" % (gid(4), storey_p))
    s.add("IFCRELAGGREGATES('%s',$,$,$,%s,(%s))" % (gid(90), project, site))
    s.add("IFCRELAGGREGATES('%s',$,$,$,%s,(%s))" % (gid(91), site, building))
    s.add("IFCRELAGGREGATES('%s',$,$,$,%s,(%s))" % (gid(92), building, storey))
    elements = []

    # Wall: a rectangle profile placed off-centre, extruded upwards.
    wall_m = storey_m @ axes((500, 0, 0))
    wall_p = local(s, storey_p, (500, 0, 0))
    pos2d = s.add("IFCAXIS2PLACEMENT2D(%s,$)" % pt(s, (2000, 100)))
    profile = s.add("IFCRECTANGLEPROFILEDEF(.AREA.,$,%s,4000.,200.)" % pos2d)
    solid = s.add("IFCEXTRUDEDAREASOLID(%s,%s,%s,2500.)" % (profile, placement3d(s, (0, 0, 0)),
                                                           s.add("IFCDIRECTION((0.,0.,1.))")))
    rep, wall_shape = shape(s, context, [solid])
    elements.append(s.add("IFCWALLSTANDARDCASE('%s',$,'Wall',$,$,%s,%s,$)" % (gid(5), wall_p, wall_shape)))
    corners, volume = prism([(0, 0), (4000, 0), (4000, 200), (0, 200)], (0, 0, 1), 2500)
    report(out, gid(5), scale @ wall_m, corners, volume * mm ** 3)

    # Slab: a faceted B-rep box.
    slab_p = local(s, storey_p, (0, 5000, 0))
    box = brep_corners((0, 0, 0), (2000, 1000, 300))
    rep, slab_shape = shape(s, context, [brep_box(s, box)], "Brep")
    elements.append(s.add("IFCSLAB('%s',$,'Slab',$,$,%s,%s,$,.FLOOR.)" % (gid(6), slab_p, slab_shape)))
    report(out, gid(6), scale @ storey_m @ axes((0, 5000, 0)), np.array(box, float), 2 * 1 * 0.3)

    # Column: a circle profile.
    col_p = local(s, storey_p, (-1000, -1000, 0))
    circle = s.add("IFCCIRCLEPROFILEDEF(.AREA.,$,%s,150.)" % s.add("IFCAXIS2PLACEMENT2D(%s,$)" % pt(s, (0, 0))))
    solid = s.add("IFCEXTRUDEDAREASOLID(%s,%s,%s,3000.)" % (circle, placement3d(s, (0, 0, 0)),
                                                           s.add("IFCDIRECTION((0.,0.,1.))")))
    rep, col_shape = shape(s, context, [solid])
    elements.append(s.add("IFCCOLUMN('%s',$,'Column',$,$,%s,%s,$)" % (gid(7), col_p, col_shape)))
    n, r = 48, 150.0
    polygon = [(r * math.cos(2 * math.pi * i / n), r * math.sin(2 * math.pi * i / n)) for i in range(n)]
    corners, volume = prism(polygon, (0, 0, 1), 3000)
    report(out, gid(7), scale @ storey_m @ axes((-1000, -1000, 0)), corners, volume * mm ** 3)

    # Noise barrier: an L-shaped polyline extruded at a slant, styled half transparent red,
    # with properties and a layer; its name is blanks only.
    proxy_p = local(s, storey_p, (0, 0, 0))
    lshape = [(0, 0), (3000, 0), (3000, 1000), (1000, 1000), (1000, 2000), (0, 2000)]
    poly = s.add("IFCPOLYLINE((%s))" % ",".join(pt(s, p) for p in lshape + [lshape[0]]))
    profile = s.add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,%s)" % poly)
    solid = s.add("IFCEXTRUDEDAREASOLID(%s,%s,%s,1000.)" % (profile, placement3d(s, (0, 0, 0)),
                                                           s.add("IFCDIRECTION((0.,0.6,0.8))")))
    colour = s.add("IFCCOLOURRGB($,1.,0.,0.)")
    rendering = s.add("IFCSURFACESTYLERENDERING(%s,0.5,$,$,$,$,$,$,.NOTDEFINED.)" % colour)
    style = s.add("IFCSURFACESTYLE('Signal red',.BOTH.,(%s))" % rendering)
    s.add("IFCSTYLEDITEM(%s,(%s),$)" % (solid, s.add("IFCPRESENTATIONSTYLEASSIGNMENT((%s))" % style)))
    rep, proxy_shape = shape(s, context, [solid])
    s.add("IFCPRESENTATIONLAYERASSIGNMENT('Walls',$,(%s),$)" % rep)
    proxy = s.add("IFCBUILDINGELEMENTPROXY('%s',$,'  ',$,'Noise barrier',%s,%s,$,$)" % (gid(8), proxy_p, proxy_shape))
    elements.append(proxy)
    corners, volume = prism(lshape, (0, 0.6, 0.8), 1000)
    report(out, gid(8), scale @ storey_m, corners, volume * mm ** 3)
    props = [s.add("IFCPROPERTYSINGLEVALUE('IsExternal',$,IFCBOOLEAN(.T.),$)"),
             s.add("IFCPROPERTYSINGLEVALUE('Panels',$,IFCINTEGER(12),$)"),
             s.add("IFCPROPERTYSINGLEVALUE('Height',$,IFCLENGTHMEASURE(4.25),$)"),
             s.add("IFCPROPERTYSINGLEVALUE('Maker',$,IFCLABEL('B\\X2\\00FC\\X0\\ro ''Nord'''),$)")]
    inner = s.add("IFCPROPERTYSINGLEVALUE('Width',$,IFCREAL(0.5),$)")
    props.append(s.add("IFCCOMPLEXPROPERTY('Dimensions',$,'Dimensions',(%s))" % inner))
    pset = s.add("IFCPROPERTYSET('%s',$,'Pset_Barrier',$,(%s))" % (gid(9), ",".join(props)))
    s.add("IFCRELDEFINESBYPROPERTIES('%s',$,$,$,(%s),%s)" % (gid(93), proxy, pset))

    # Covering: an open surface with a square hole.
    cov_p = local(s, storey_p, (0, 0, 2000))
    outer = [pt(s, p) for p in [(0, 0, 0), (2000, 0, 0), (2000, 2000, 0), (0, 2000, 0)]]
    hole = [pt(s, p) for p in [(500, 500, 0), (1500, 500, 0), (1500, 1500, 0), (500, 1500, 0)]]
    ob = s.add("IFCFACEOUTERBOUND(%s,.T.)" % s.add("IFCPOLYLOOP((%s))" % ",".join(outer)))
    hb = s.add("IFCFACEBOUND(%s,.T.)" % s.add("IFCPOLYLOOP((%s))" % ",".join(hole)))
    face = s.add("IFCFACE((%s,%s))" % (ob, hb))
    model = s.add("IFCSHELLBASEDSURFACEMODEL((%s))" % s.add("IFCOPENSHELL((%s))" % face))
    rep, cov_shape = shape(s, context, [model], "SurfaceModel")
    elements.append(s.add("IFCCOVERING('%s',$,'Ceiling',$,$,%s,%s,$,.CEILING.)" % (gid(10), cov_p, cov_shape)))
    report(out, gid(10), scale @ storey_m @ axes((0, 0, 2000)),
           np.array([(0, 0, 0), (2000, 2000, 0)], float), 0.0, 3.0)

    s.add("IFCRELCONTAINEDINSPATIALSTRUCTURE('%s',$,$,$,(%s),%s)" % (gid(94), ",".join(elements), storey))
    s.save(path, "IFC2X3")
    return out


def classes(path):
    """A house of every element class the exchange keeps: two walls (one of each wall class),
    each cut by an opening, a slab, a beam and two columns, all extruded rectangles; the first
    wall carries a property set. Prints nothing."""
    s = Step()
    # assimp's reader wants an owner history on every rooted entity.
    person = s.add("IFCPERSON($,$,'',$,$,$,$,$)")
    org = s.add("IFCORGANIZATION($,'Test',$,$,$)")
    owning = s.add("IFCPERSONANDORGANIZATION(%s,%s,$)" % (person, org))
    app = s.add("IFCAPPLICATION(%s,'1','Test','Test')" % org)
    o = s.add("IFCOWNERHISTORY(%s,%s,$,.ADDED.,$,$,$,0)" % (owning, app))
    units = s.add("IFCUNITASSIGNMENT((%s))" % s.add("IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.)"))
    context = s.add("IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,%s,$)" % placement3d(s, (0, 0, 0)))
    project = s.add("IFCPROJECT('%s',%s,'House',$,$,$,$,(%s),%s)" % (gid(1), o, context, units))
    spatial = [("IFCSITE", "Site", ",$,$,$,$,$"), ("IFCBUILDING", "House", ",$,$,$"),
               ("IFCBUILDINGSTOREY", "Ground floor", ",0.")]
    parent, storey = project, None
    for k, (kind, name, tail) in enumerate(spatial):
        storey = s.add("%s('%s',%s,'%s',$,$,%s,$,$,.ELEMENT.%s)" % (kind, gid(30 + k), o, name,
                                                                      local(s, None, (0, 0, 0)), tail))
        s.add("IFCRELAGGREGATES('%s',%s,$,$,%s,(%s))" % (gid(35 + k), o, parent, storey))
        parent = storey
    ids = iter(range(40, 100))

    def element(kind, name, origin, x, y, z, tail="$"):
        profile = s.add("IFCRECTANGLEPROFILEDEF(.AREA.,$,%s,%s,%s)" % (
            s.add("IFCAXIS2PLACEMENT2D(%s,$)" % pt(s, (x / 2, y / 2))), real(x), real(y)))
        solid = s.add("IFCEXTRUDEDAREASOLID(%s,%s,%s,%s)" % (profile, placement3d(s, (0, 0, 0)),
                                                            s.add("IFCDIRECTION((0.,0.,1.))"), real(z)))
        body = shape(s, context, [solid])[1]
        return s.add("%s('%s',%s,'%s',$,$,%s,%s,%s)" % (kind, gid(next(ids)), o, name,
                                                          local(s, None, origin), body, tail))

    walls = [element("IFCWALLSTANDARDCASE", "South wall", (0, 0, 0), 6, 0.3, 3),
             element("IFCWALL", "West wall", (0, 0, 0), 0.3, 5, 3)]
    elements = walls + [element("IFCSLAB", "Floor", (0, 0, -0.2), 6, 5, 0.2, "$,.FLOOR."),
                        element("IFCBEAM", "Lintel", (2, 0, 2.2), 1.2, 0.3, 0.2),
                        element("IFCCOLUMN", "Post A", (6, 5, 0), 0.3, 0.3, 3),
                        element("IFCCOLUMN", "Post B", (3, 5, 0), 0.3, 0.3, 3)]
    for wall, origin in zip(walls, [(2, -0.1, 0), (-0.1, 2, 1)]):
        opening = element("IFCOPENINGELEMENT", "Opening", origin, 1, 1, 1)
        s.add("IFCRELVOIDSELEMENT('%s',%s,$,$,%s,%s)" % (gid(next(ids)), o, wall, opening))
    props = [s.add("IFCPROPERTYSINGLEVALUE('IsExternal',$,IFCBOOLEAN(.T.),$)"),
             s.add("IFCPROPERTYSINGLEVALUE('FireRating',$,IFCLABEL('F90'),$)")]
    pset = s.add("IFCPROPERTYSET('%s',%s,'Pset_WallCommon',$,(%s))" % (gid(next(ids)), o, ",".join(props)))
    s.add("IFCRELDEFINESBYPROPERTIES('%s',%s,$,$,(%s),%s)" % (gid(next(ids)), o, walls[0], pset))
    s.add("IFCRELCONTAINEDINSPATIALSTRUCTURE('%s',%s,$,$,(%s),%s)" % (gid(next(ids)), o, ",".join(elements),
                                                                         storey))
    s.save(path, "IFC2X3")
    return []


def ifc4(path):
    s, out = Step(), []
    context, project = header(s, "$")
    site_p = local(s, None, (10, 20, 0))
    site = s.add("IFCSITE('%s',$,'Site',$,$,%s,$,$,.ELEMENT.,$,$,$,$,$)" % (gid(20), site_p))
    s.add("IFCRELAGGREGATES('%s',$,$,$,%s,(%s))" % (gid(95), project, site))
    elements = []
    # A tetrahedron as a triangulated face set; one more triangle names a point it lacks.
    tet = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]
    points = s.add("IFCCARTESIANPOINTLIST3D((%s))" % ",".join("(%s)" % ",".join(real(c) for c in p) for p in tet))
    fs = s.add("IFCTRIANGULATEDFACESET(%s,$,.T.,((1,3,2),(1,2,4),(2,3,4),(3,1,4),(1,2,9)),$)" % points)
    rep, tet_shape = shape(s, context, [fs], "Tessellation")
    p = local(s, site_p, (1, 1, 1))
    elements.append(s.add("IFCBUILDINGELEMENTPROXY('%s',$,'Tetra',$,$,%s,%s,$,$)" % (gid(21), p, tet_shape)))
    report(out, gid(21), axes((11, 21, 1)), np.array(tet, float), 1.0 / 6.0)
    # A unit cube as a polygonal face set, mapped twice: once moved, once scaled by 2.
    cube = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
    points = s.add("IFCCARTESIANPOINTLIST3D((%s))" % ",".join("(%s)" % ",".join(real(c) for c in p) for p in cube))
    quads = [(1, 4, 3, 2), (5, 6, 7, 8), (1, 2, 6, 5), (2, 3, 7, 6), (3, 4, 8, 7), (4, 1, 5, 8)]
    faces = [s.add("IFCINDEXEDPOLYGONALFACE((%s))" % ",".join(str(i) for i in q)) for q in quads]
    pfs = s.add("IFCPOLYGONALFACESET(%s,.T.,(%s),$)" % (points, ",".join(faces)))
    mapped_rep = s.add("IFCSHAPEREPRESENTATION(%s,'Body','Tessellation',(%s))" % (context, pfs))
    rmap = s.add("IFCREPRESENTATIONMAP(%s,%s)" % (placement3d(s, (0, 0, 0)), mapped_rep))
    for n, (origin, scale) in enumerate([((5, 0, 0), 1.0), ((0, 5, 0), 2.0)]):
        op = s.add("IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,%s,%s,$)" % (pt(s, origin), real(scale)))
        item = s.add("IFCMAPPEDITEM(%s,%s)" % (rmap, op))
        rep, mshape = shape(s, context, [item], "MappedRepresentation")
        p = local(s, site_p, (0, 0, 0))
        elements.append(s.add("IFCBUILDINGELEMENTPROXY('%s',$,'Block %d',$,$,%s,%s,$,$)" % (gid(22 + n), n, p, mshape)))
        world = axes((10, 20, 0)) @ axes(origin) @ np.diag([scale, scale, scale, 1.0])
        report(out, gid(22 + n), world, np.array(cube, float), scale ** 3)
    s.add("IFCRELCONTAINEDINSPATIALSTRUCTURE('%s',$,$,$,(%s),%s)" % (gid(96), ",".join(elements), site))
    s.save(path, "IFC4")
    return out


def arc(a, b, c, corners=48):
    """The corners after a of the arc from a through b to c, c included, as many as a circle of
    the given corners has along the sweep."""
    a, b, c = (np.array(p, float) for p in (a, b, c))
    m = np.array([b - a, c - a])
    rhs = 0.5 * np.array([b.dot(b) - a.dot(a), c.dot(c) - a.dot(a)])
    centre = np.linalg.solve(m, rhs)
    (ux, uy), (vx, vy) = b - a, c - b
    turn = np.sign(ux * vy - uy * vx)
    start = math.atan2(*(a - centre)[::-1])
    sweep = (turn * (math.atan2(*(c - centre)[::-1]) - start)) % (2 * math.pi)
    steps = max(1, math.ceil(corners * sweep / (2 * math.pi) - 1e-6))
    radius = np.linalg.norm(a - centre)
    return [tuple(centre + radius * np.array([math.cos(start + turn * sweep * k / steps),
                                              math.sin(start + turn * sweep * k / steps)]))
            for k in range(1, steps)] + [tuple(c)]


def polygon_area(points):
    x, y = np.array(points, float).T
    return 0.5 * abs(np.dot(x, np.roll(y, -1)) - np.dot(y, np.roll(x, -1)))


def indexed(path):
    s, out = Step(), []
    context, project = header(s, "$")
    storey_p = local(s, None, (100, 200, 5))
    storey_m = axes((100, 200, 5))
    storey = s.add("IFCBUILDINGSTOREY('%s',$,'Level 0',$,$,%s,$,$,.ELEMENT.,5.)" % (gid(70), storey_p))
    s.add("IFCRELAGGREGATES('%s',$,$,$,%s,(%s))" % (gid(71), project, storey))
    up = s.add("IFCDIRECTION((0.,0.,1.))")
    elements = []

    def curve(points, segments):
        coords = s.add("IFCCARTESIANPOINTLIST2D((%s))" % ",".join("(%s,%s)" % (real(x), real(y)) for x, y in points))
        return s.add("IFCINDEXEDPOLYCURVE(%s,%s,.F.)" % (coords, segments))

    def slab(n, name, origin, profile, depth, kind="IFCSLAB", tail=",.FLOOR."):
        solid = s.add("IFCEXTRUDEDAREASOLID(%s,%s,%s,%s)" % (profile, placement3d(s, (0, 0, 0)), up, real(depth)))
        element = s.add("%s('%s',$,'%s',$,$,%s,%s,$%s)" % (kind, gid(n), name, local(s, storey_p, origin),
                                                           shape(s, context, [solid])[1], tail))
        return element, storey_m @ axes(origin)

    # A floor of 6 x 4 under a half circle of radius 3, its outline run clockwise: a line up
    # the west side, the arc over the top, a line down the east side and back along the south.
    corners = [(0, 0), (0, 4), (3, 7), (6, 4), (6, 0)]
    outline = curve(corners, "(IFCLINEINDEX((1,2)),IFCARCINDEX((2,3,4)),IFCLINEINDEX((4,5,1)))")
    profile = s.add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,'Apse',%s)" % outline)
    floor, world = slab(72, "Apse floor", (0, 0, 0), profile, 0.25)
    elements.append(floor)
    ring = [corners[0], corners[1]] + arc(*corners[1:4]) + [corners[4]]
    area = polygon_area(ring)
    assert abs(area - (24 + 4.5 * math.pi)) < 0.005 * area
    report(out, gid(72), world, np.array([(x, y, z) for x, y in ring for z in (0, 0.25)]), area * 0.25)
    # An opening through it, a part of the floor.
    box = s.add("IFCRECTANGLEPROFILEDEF(.AREA.,$,%s,1.,1.)" % s.add("IFCAXIS2PLACEMENT2D(%s,$)" % pt(s, (0.5, 0.5))))
    opening, world = slab(73, "Shaft", (2, 1, -0.5), box, 1.0, "IFCOPENINGELEMENT", ",.OPENING.")
    s.add("IFCRELVOIDSELEMENT('%s',$,$,$,%s,%s)" % (gid(74), floor, opening))
    report(out, gid(73), world, np.array(brep_corners((0, 0, 0), (1, 1, 1)), float), 1.0)

    # A round floor of radius 2 (two arcs) with a square void whose curve has no segments.
    rim = [(-2, 0), (0, -2), (2, 0), (0, 2)]
    outer = curve(rim, "(IFCARCINDEX((1,2,3)),IFCARCINDEX((3,4,1)))")
    square = [(-0.5, -0.5), (0.5, -0.5), (0.5, 0.5), (-0.5, 0.5), (-0.5, -0.5)]
    void = curve(square, "$")
    profile = s.add("IFCARBITRARYPROFILEDEFWITHVOIDS(.AREA.,'Round',%s,(%s))" % (outer, void))
    round_floor, world = slab(75, "Round floor", (10, 0, 0), profile, 0.5)
    elements.append(round_floor)
    circle = arc(*rim[:3]) + arc(rim[2], rim[3], rim[0])
    area = polygon_area(circle) - 1.0
    report(out, gid(75), world, np.array([(x, y, z) for x, y in circle for z in (0, 0.5)]), area * 0.5)

    # A floor outlined by a composite curve, which the reader does not know.
    pieces = s.add("IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,%s)" % s.add(
        "IFCPOLYLINE((%s))" % ",".join(pt(s, p) for p in [(0, 0), (1, 0), (1, 1), (0, 0)])))
    composite = s.add("IFCCOMPOSITECURVE((%s),.F.)" % pieces)
    profile = s.add("IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,'Composite',%s)" % composite)
    elements.append(slab(76, "Composite floor", (20, 0, 0), profile, 0.2)[0])

    s.add("IFCRELCONTAINEDINSPATIALSTRUCTURE('%s',$,$,$,(%s),%s)" % (gid(77), ",".join(elements), storey))
    s.save(path, "IFC4")
    return out


def convex(halfspaces, inside):
    """Corners and volume of the convex solid where every n.x + c <= 0 of the rows (n, c)."""
    from scipy.spatial import ConvexHull, HalfspaceIntersection
    corners = HalfspaceIntersection(np.array(halfspaces, float), np.array(inside, float)).intersections
    return corners, ConvexHull(corners).volume


def box_halfspaces(lo, hi, frame):
    """The six sides of the box lo..hi of a frame's own coordinates, in the frame's parent."""
    rows = []
    for k in range(3):
        for sign, bound in ((1.0, hi[k]), (-1.0, lo[k])):
            n = frame[:3, :3] @ (sign * np.eye(3)[k])
            rows.append(list(n) + [-(sign * bound) - n.dot(frame[:3, 3])])
    return rows


def below(point, normal):
    """The side of the plane through the point that the normal points away from."""
    n = np.array(normal, float) / np.linalg.norm(normal)
    return list(n) + [-n.dot(point)]


def clipped(path):
    """A wall under a sloped roof plane, a rafter mitred at both ends by nested clippings, a wall
    notched by a bounded half space, a slab less a box (a Boolean result), a plain column and a
    wall below a clipping plane that misses it; placed in a storey at (10, 20, 1), metres."""
    s, out = Step(), []
    context, project = header(s, "$")
    storey_m = axes((10, 20, 1))
    storey_p = local(s, None, (10, 20, 1))
    storey = s.add("IFCBUILDINGSTOREY('%s',$,'Attic',$,$,%s,$,$,.ELEMENT.,1.)" % (gid(60), storey_p))
    s.add("IFCRELAGGREGATES('%s',$,$,$,%s,(%s))" % (gid(61), project, storey))
    up = s.add("IFCDIRECTION((0.,0.,1.))")
    elements = []

    def extrusion(x, y, depth, centre=(0, 0), position=((0, 0, 0), None, None)):
        profile = s.add("IFCRECTANGLEPROFILEDEF(.AREA.,$,%s,%s,%s)" % (
            s.add("IFCAXIS2PLACEMENT2D(%s,$)" % pt(s, centre)), real(x), real(y)))
        return s.add("IFCEXTRUDEDAREASOLID(%s,%s,%s,%s)" % (profile, placement3d(s, *position), up, real(depth)))

    def half_space(origin, normal, agreement):
        plane = s.add("IFCPLANE(%s)" % placement3d(s, origin, normal, (0, 1, 0)))
        return s.add("IFCHALFSPACESOLID(%s,%s)" % (plane, agreement))

    def clip(first, second, kind="IFCBOOLEANCLIPPINGRESULT", op="DIFFERENCE"):
        return s.add("%s(.%s.,%s,%s)" % (kind, op, first, second))

    def element(kind, n, name, origin, item, tail=""):
        body = shape(s, context, [item], "Clipping")[1]
        elements.append(s.add("%s('%s',$,'%s',$,$,%s,%s,$%s)" % (kind, gid(n), name, local(s, storey_p, origin),
                                                                  body, tail)))
        return storey_m @ axes(origin)

    # The wall 6 x 0.3 x 5 under a roof rising from 3 m at its west end to 4.5 m at its east
    # end: the half space above the roof plane (the normal points into it) is cut away.
    roof_normal = (-0.25, 0, 1)
    world = element("IFCWALLSTANDARDCASE", 62, "Gable wall", (0, 0, 0),
                    clip(extrusion(6, 0.3, 5, (3, 0.15)), half_space((0, 0, 3), roof_normal, ".F.")))
    corners, volume = convex(box_halfspaces((0, 0, 0), (6, 0.3, 5), np.eye(4)) + [below((0, 0, 3), roof_normal)],
                             (3, 0.15, 1))
    report(out, gid(62), world, corners, volume)

    # A rafter 0.2 x 0.3 along x, 5 long, mitred at both ends: each clipping result is the
    # first operand of the next; the second half space takes the other agreement.
    along_x = ((0, 0, 0), (1, 0, 0), (0, 1, 0))
    beam = extrusion(0.2, 0.3, 5, position=along_x)
    end1 = (-1, 0, 0.4)
    end2 = (1, 0, 0.4)
    inner = clip(beam, half_space((0.5, 0, 0), end1, ".F."))
    world = element("IFCBEAM", 63, "Rafter", (0, 2, 3),
                    clip(inner, half_space((4.5, 0, 0), tuple(-v for v in end2), ".T.")))
    frame = axes(*along_x)
    corners, volume = convex(box_halfspaces((-0.1, -0.15, 0), (0.1, 0.15, 5), frame) +
                             [below((0.5, 0, 0), end1), below((4.5, 0, 0), end2)], (2.5, 0, 0))
    report(out, gid(63), world, corners, volume)

    # A wall 4 x 0.2 x 3 notched from above between x = 1 and x = 2 down to a plane that
    # falls from 2 m towards east: a bounded half space whose polygon limits the cut.
    notch_normal = (0.3, 0, 1)
    plane = s.add("IFCPLANE(%s)" % placement3d(s, (0, 0, 2), notch_normal, (1, 0, 0)))
    boundary = s.add("IFCPOLYLINE((%s))" % ",".join(pt(s, p) for p in [(1, -1), (2, -1), (2, 1), (1, 1), (1, -1)]))
    bounded = s.add("IFCPOLYGONALBOUNDEDHALFSPACE(%s,.F.,%s,%s)" % (plane, placement3d(s, (0, 0, 0)), boundary))
    world = element("IFCWALL", 64, "Notched wall", (8, 0, 0), clip(extrusion(4, 0.2, 3, (2, 0.1)), bounded))
    wall = box_halfspaces((0, 0, 0), (4, 0.2, 3), np.eye(4))
    notch_rows = wall + box_halfspaces((1, -1, -10), (2, 1, 10), np.eye(4)) + [
        list(-np.array(below((0, 0, 2), notch_normal)))]
    _, notch = convex(notch_rows, (1.5, 0.1, 2.9))
    corners, whole = convex(wall, (2, 0.1, 1.5))
    report(out, gid(64), world, corners, whole - notch)

    # A slab 4 x 3 x 0.25 (a B-rep whose faces bring their own corners) less a box 1 x 1 x 1
    # standing through it: a Boolean result.
    world = element("IFCSLAB", 65, "Floor with shaft", (0, 5, 0),
                    clip(brep_box(s, brep_corners((0, 0, 0), (4, 3, 0.25))),
                         extrusion(1, 1, 1, (1.5, 1.5), ((0, 0, -0.5), None, None)), "IFCBOOLEANRESULT"), ",.FLOOR.")
    slab = box_halfspaces((0, 0, 0), (4, 3, 0.25), np.eye(4))
    corners, whole = convex(slab, (2, 1.5, 0.1))
    _, shaft = convex(slab + box_halfspaces((1, 1, -0.5), (2, 2, 0.5), np.eye(4)), (1.5, 1.5, 0.1))
    report(out, gid(65), world, corners, whole - shaft)

    # A column of nothing but an extrusion.
    world = element("IFCCOLUMN", 66, "Post", (0, 0, 0), extrusion(0.3, 0.3, 3, (0.15, 0.15)))
    corners, volume = convex(box_halfspaces((0, 0, 0), (0.3, 0.3, 3), np.eye(4)), (0.1, 0.1, 1))
    report(out, gid(66), world, corners, volume)

    # A wall 2 x 0.2 x 3 clipped by a roof plane 10 m up that never reaches it, as a storey's
    # roof clips all its walls: nothing is cut away, the wall stays whole.
    world = element("IFCWALL", 68, "Low wall", (0, 8, 0),
                    clip(extrusion(2, 0.2, 3, (1, 0.1)), half_space((0, 0, 10), (0, 0, 1), ".F.")))
    corners, volume = convex(box_halfspaces((0, 0, 0), (2, 0.2, 3), np.eye(4)), (1, 0.1, 1))
    report(out, gid(68), world, corners, volume)

    s.add("IFCRELCONTAINEDINSPATIALSTRUCTURE('%s',$,$,$,(%s),%s)" % (gid(67), ",".join(elements), storey))
    s.save(path, "IFC2X3")
    return out


if __name__ == "__main__":
    lines = {"ifc2x3": ifc2x3, "ifc4": ifc4, "clipped": clipped, "classes": classes,
             "indexed": indexed}[sys.argv[1]](sys.argv[2])
    print("\n".join(lines))
