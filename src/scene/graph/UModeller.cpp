/*
 * Builds simple meshes in code, such as axes, arrows, boxes, strips, curtains and a sky box, and
 * the outlines used as profiles. A mesh builder picks an item for its material, adds vertices and
 * joins the indices they return into lines, triangles or quads, so vertices have to come before
 * the faces that use them. Builders that start with newObject replace the caller's object and work
 * out normals and bounds at the end. Those that add to an object given to them mostly leave that
 * last step to the caller, who may still be adding more. The profile functions return a list
 * holding one outline.
 */
#include "scene/graph/UModeller.h"

#include "core/UDBSortFloat.h"
#include "core/UKMInterface.h"
#include "core/UProcessLogInterface.h"
#include "core/UUtils.h"
#include "core/UUtils3d.h"
#include "core/UXMLTag.h"
#include "engine/MorvexBinding.h"
#include "geodesy/stationing/UDBSortFloat2d.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3dAbstract.h"
#include "geometry/UDBOutlineEngine.h"
#include "geometry/UDBOutlines.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UGridInterface.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglNode.h"
#include "scene/objects/UoglEngineConversions.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

namespace vx {

namespace {

constexpr int32_t FACE_LINES = 0;
constexpr int32_t FACE_TRIANGLES = 1;

// Whatever obj held before is destroyed, so references into the old object end here. The returned
// reference is good for as long as obj keeps the new one. A null Asource leaves the object without
// metadata.
ToglObject& newObject(std::unique_ptr<ToglObject>& obj, const char* Asource) {
    obj = std::make_unique<ToglObject>(8);
    if (Asource)
        obj->setMetadata(std::make_unique<ToglMetadataGenerate>(Asource));
    return *obj;
}

// Comes after the last face has been added, since normals and bounds are worked out from the
// geometry present at the call.
void finish(ToglObject& Aobject) {
    Aobject.calcNormals(false, false, 60);
    Aobject.calcBounding();
}

TFloat3d operator+(const TFloat3d& Aa, const TFloat3d& Ab) {
    return makeFloat3d(Aa.x + Ab.x, Aa.y + Ab.y, Aa.z + Ab.z);
}

TFloat3d operator-(const TFloat3d& Aa, const TFloat3d& Ab) {
    return makeFloat3d(Aa.x - Ab.x, Aa.y - Ab.y, Aa.z - Ab.z);
}

TFloat3d operator*(double Af, const TFloat3d& Av) {
    return makeFloat3d(Af * Av.x, Af * Av.y, Af * Av.z);
}

TFloat3d cross(const TFloat3d& Aa, const TFloat3d& Ab) {
    TFloat3d c;
    getCrossProduct3d(Aa, Ab, c);
    return c;
}

// Works on its own copy, so the caller's vector keeps its length.
TFloat3d normalized(TFloat3d Av) {
    normalize3d(Av);
    return Av;
}

// The axis a direction is turned about to find its cross-wise axes: y for a steep one,
// else z.
TFloat3d referenceAxis(const TFloat3d& Ae) {
    // A direction crossed with an axis nearly parallel to it gives a vector close to zero, which
    // has no usable direction. Changing to y for steep directions avoids that.
    return isSteep3d(Ae) ? makeFloat3d(0, 1, 0) : makeFloat3d(0, 0, 1);
}

// A point placed by the matrix's axis columns and translation (OpenGL order).
TFloat3d place(const TMatrix& Am, double Ax, double Ay, double Az) {
    // Elements 3, 7, 11 and 15 are not read, so the matrix is taken as a plain placement without a
    // perspective divide.
    return makeFloat3d(Am[12] + Am[0] * Ax + Am[4] * Ay + Am[8] * Az,
                       Am[13] + Am[1] * Ax + Am[5] * Ay + Am[9] * Az,
                       Am[14] + Am[2] * Ax + Am[6] * Ay + Am[10] * Az);
}

// The line gets two vertices of its own, even where it meets another line, so callers can add
// lines in any order without looking for shared ends.
void addLine(ToglObject& Aobject, int32_t Aitem, const TFloat3d& Aa, const TFloat3d& Ab) {
    const int32_t a = Aobject.vertices().add(Aa, 0, 0);
    const int32_t b = Aobject.vertices().add(Ab, 0, 0);
    Aobject.getItemIndices(Aitem).addLine(a, b);
}

void addLine(ToglObject& Aobject, int32_t Aitem, double Ax0, double Ay0, double Ax1, double Ay1, double Az) {
    addLine(Aobject, Aitem, makeFloat3d(Ax0, Ay0, Az), makeFloat3d(Ax1, Ay1, Az));
}

// Four new vertices and a quad over them.
void addQuad(ToglObject& Aobject, int32_t Aitem, bool Adir, const TFloat3d& Aa, const TFloat3d& Ab,
             const TFloat3d& Ac, const TFloat3d& Ad) {
    // Because no vertex is shared with a neighbouring quad, each face can have its own normal and
    // the edges between faces stay sharp.
    ToglVertices& v = Aobject.vertices();
    const int32_t a = v.add(Aa, 0, 0);
    const int32_t b = v.add(Ab, 0, 0);
    const int32_t c = v.add(Ac, 0, 0);
    const int32_t d = v.add(Ad, 0, 0);
    Aobject.getItemIndices(Aitem).addQuad(Adir, a, b, c, d);
}

void warn(const std::string& Aline) {
    // Without a process log the warning is dropped and the work goes on.
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addWarning(Aline);
}

std::unique_ptr<TDBOutlines> singleOutline(std::unique_ptr<TDBOutline2d> Aoutline) {
    auto list = std::make_unique<TDBOutlines>(64);
    // The pointer is released into the list, so the outline must not be reached through Aoutline
    // afterwards.
    list->add(Aoutline.release());
    return list;
}

void addArcPoints(TDBOutline2d& Aoutline, double Aradius, double ApanX, double ApanY, int32_t An,
                  bool Aforward) {
    // Adds An + 1 points, with the last on top of the first apart from rounding. The circle starts
    // at its lowest point and runs counter-clockwise when Aforward is set, clockwise otherwise.
    // With radius 1 and An = 4, forward, the points are (0, -1), (1, 0), (0, 1), (-1, 0) and (0,
    // -1). An has to be at least 1, as it is the divisor of the angle.
    for (int32_t i = 0; i <= An; ++i) {
        const int32_t k = Aforward ? i : An - i;
        const double beta = k * 2 * std::numbers::pi / An;
        Aoutline.add(Aradius * std::sin(beta) + ApanX, -Aradius * std::cos(beta) + ApanY, 0);
    }
}

// The strip between two side lines along a centre line; Aside gives side point i of the
// left (true) or right line.
template <class Side>
void addStrip(ToglObject& Aobject, ToglMaterial* Amaterial, double Amul, const TDBOutlineAbstract& Acenter,
              const TDBOutlineAbstract& Aleft, const Side& Aside) {
    // The three lines are read with the same index, so they need equal counts, which the callers
    // check first. Texture u follows the distance along the centre line times Amul, and v is 0 on
    // the left and 1 on the right.
    const int32_t n = Acenter.count();
    const int32_t item = Aobject.addTypedAndUse(FACE_TRIANGLES, Amaterial);
    TFloat2d s = n > 0 ? Acenter.item2d(1) : makeFloat2d(0, 0);
    TFloat2d e = s;
    double segment = 0;
    double before = 0;
    double walked = 0;
    bool paired = false;
    int32_t previousLeft = 0;
    int32_t previousRight = 0;
    for (int32_t i = 1; i <= n; ++i) {
        // The last point has no segment after it and keeps the one before. For a centre line (0,
        // 0), (10, 0), (10, 5) the third point is measured from (10, 0) with before = 10, and its
        // projection of 5 gives station 15.
        if (i < n) {
            s = Acenter.item2d(i);
            e = Acenter.item2d(i + 1);
            segment = getDistance2d(s, e);
            before = walked;
            walked += segment;
        }
        int32_t pair[2];
        for (int32_t side = 0; side < 2; ++side) {
            const TFloat3d p = Aside(side == 0, i);
            // The side point is projected onto the centre segment, so on a slanted end the two
            // sides get different stations and the texture is not skewed. A segment shorter than
            // EPS has no direction to project on, and dividing by it would blow up, so the station
            // walked so far is used.
            const double station =
                segment < EPS ? before
                              : before + ((p.x - s.x) * (e.x - s.x) + (p.y - s.y) * (e.y - s.y)) / segment;
            pair[side] = Aobject.vertices().add(p, station * Amul, side);
        }
        // The pair made for the last point is used again, so neighbouring quads share their
        // vertices. The first point has nothing behind it and adds no quad.
        if (paired)
            Aobject.getItemIndices(item).addQuad(true, previousLeft, previousRight, pair[1], pair[0]);
        previousLeft = pair[0];
        previousRight = pair[1];
        // Bit 1 on left point i opens a gap between i and i + 1. The vertices of both points are
        // still added; just the quad that would join them is left out.
        paired = (Aleft.itemFlag(i) & 1) == 0;
    }
}

} // namespace

// --- coordinate cross and arrows ----------------------------------------------------------

void TModeller::ks(std::unique_ptr<ToglObject>& obj, bool Aplane) {
    ToglObject& o = newObject(obj, "modeller.ks");
    const struct {
        TFloat3d axis;
        uint32_t color;
    } axes[] = {{makeFloat3d(1, 0, 0), 0xFFFF5555u},
                {makeFloat3d(0, 1, 0), 0xFF5555FFu},
                {makeFloat3d(0, 0, 1), 0xFF55FF55u}};
    for (const auto& a : axes) {
        ToglMaterial* material = oglMaterials->addC(a.color, 384, 1, 2.0f);
        const int32_t item = o.addAndUse(FACE_LINES, material);
        const TFloat3d end = 2.5 * a.axis;
        addLine(o, item, makeFloat3d(0, 0, 0), end);
        // The head is placed on a further unit of the axis with its tip half-way, so the tip is at
        // 3.0 and, with length 0.5, its base is at 2.5, where the line ends.
        arrow(end, end + a.axis, material, o, 0.5, 0.5, 1.0 / 6, 1.0 / 6);
    }
    if (Aplane) {
        const int32_t item = o.addAndUse(FACE_TRIANGLES, oglMaterials->addC(0x33EEEEEEu, 389, 1, 1.0f));
        // The plane lies at -0.02, the grid at -0.01 and the axes at 0, so no two of them share a
        // depth and flicker against each other.
        addQuad(o, item, true, makeFloat3d(-50, -50, -0.02), makeFloat3d(50, -50, -0.02),
                makeFloat3d(50, 50, -0.02), makeFloat3d(-50, 50, -0.02));
    }
    const int32_t fine = o.addAndUse(FACE_LINES, oglMaterials->addC(0x90888888u, 388, 1, 1.0f));
    const int32_t coarse = o.addAndUse(FACE_LINES, oglMaterials->addC(0x90777777u, 388, 1, 1.5f));
    constexpr double z = -0.01;
    for (int32_t d = -10; d <= 10; ++d) {
        // The remainder is zero for negative multiples as well, so -10, -5, 0, 5 and 10 get the
        // thicker lines.
        const int32_t item = d % 5 == 0 ? coarse : fine;
        addLine(o, item, d, -10, d, 10, z);
        addLine(o, item, -10, d, 10, d, z);
    }
    // The outer grid leaves the inner square free.
    for (int32_t d = -50; d <= 50; d += 5) {
        const int32_t item = d % 10 == 0 ? coarse : fine;
        // Lines farther out than 10 run the whole way across. The others, 10 and -10 included, are
        // cut into two pieces, because the inner grid has already drawn the part between -10 and
        // 10.
        if (std::abs(d) > 10) {
            addLine(o, item, d, -50, d, 50, z);
            addLine(o, item, -50, d, 50, d, z);
        } else {
            addLine(o, item, d, -50, d, -10, z);
            addLine(o, item, d, 10, d, 50, z);
            addLine(o, item, -50, d, -10, d, z);
            addLine(o, item, 10, d, 50, d, z);
        }
    }
    o.calcBounding();
    o.calcNormals(false, false, 60);
}

void TModeller::arrow(const TFloat3d& Aa, const TFloat3d& Ab, ToglMaterial* Amaterial, ToglObject& Aobject,
                      double Apos, double Alength, double AwidthX, double AwidthZ) {
    const TFloat3d d = Ab - Aa;
    // Apos is the share of the way from Aa to Ab at which the tip stands: 1 puts it on Ab, 0.5 in
    // the middle. Alength is measured back from the tip in model units. The two points must
    // differ, since the direction comes from their difference.
    const TFloat3d tip = Aa + Apos * d;
    const TFloat3d e = normalized(d);
    // Left unnormalised on purpose: a sloped head gets a narrower ring.
    const TFloat3d u = cross(e, referenceAxis(e));
    const TFloat3d v = cross(u, e);
    const TFloat3d base = tip - Alength * e;
    ToglVertices& vertices = Aobject.vertices();
    const int32_t t = vertices.add(tip, 1, 0.5);
    const int32_t b = vertices.add(base, 1, 0.5);
    const TFloat3d r0 = base + AwidthX * u;
    // The rim points are stored twice, once for the cone and once for the cap, so the two surfaces
    // share no vertex there and the edge between them can stay sharp.
    int32_t cone = vertices.add(r0, 0, 0);
    int32_t cap = vertices.add(r0, 0, 0);
    ToglObjectIndices& indices = Aobject.getItemIndices(Aobject.addTypedAndUse(FACE_TRIANGLES, Amaterial));
    // Eight steps of 45 degrees give eight cone and eight cap triangles. Step 8 comes back to the
    // starting point but as a new vertex with texture value 1 instead of 0, so the texture does
    // not run backwards over the last side.
    for (int32_t i = 1; i <= 8; ++i) {
        const double theta = i * 2 * std::numbers::pi / 8;
        const TFloat3d r = base + AwidthX * std::cos(theta) * u + AwidthZ * std::sin(theta) * v;
        const int32_t nextCone = vertices.add(r, 0, i / 8.0);
        const int32_t nextCap = vertices.add(r, 0, i / 8.0);
        indices.addTriangle(false, nextCone, t, cone);
        // Cone and cap go round the rim in the same order but face opposite ways, hence the
        // opposite direction flags.
        indices.addTriangle(true, nextCap, b, cap);
        cone = nextCone;
        cap = nextCap;
    }
}

void TModeller::arrow2d(const TFloat3d& Aa, const TFloat3d& Ab, ToglMaterial* Amaterial, ToglObject& Aobject,
                        double Apos, double Alength, double AwidthX, double AwidthZ, bool Aline) {
    const TFloat3d d = Ab - Aa;
    const TFloat3d tip = Aa + Apos * d;
    const TFloat3d e = normalized(d);
    // Crossing with z keeps the head's width level. A vertical arrow would give a zero vector and
    // a head without width, so this form is for arrows that have some extent in plan.
    const TFloat3d u = cross(e, makeFloat3d(0, 0, 1));
    const TFloat3d v = cross(u, e);
    const TFloat3d base = tip - Alength * e;
    ToglVertices& vertices = Aobject.vertices();
    // The angles 0 and 180 degrees put the two corners at AwidthX to either side of the base. The
    // sine is zero, or nearly so, at both, so AwidthZ has practically no influence.
    const int32_t k1 = vertices.add(base + AwidthX * std::cos(0.0) * u + AwidthZ * std::sin(0.0) * v, 0, 0);
    const int32_t k2 = vertices.add(
        base + AwidthX * std::cos(std::numbers::pi) * u + AwidthZ * std::sin(std::numbers::pi) * v, 0, 0);
    const int32_t t = vertices.add(tip, 1, 0.5);
    Aobject.getItemIndices(Aobject.addTypedAndUse(FACE_TRIANGLES, Amaterial)).addTriangle(true, k1, t, k2);
    // The shaft ends at the base of the head, not at the tip, so it does not run through the
    // triangle.
    if (Aline)
        addLine(Aobject, Aobject.addTypedAndUse(FACE_LINES, Amaterial), Aa, base);
}

void TModeller::normalsArrow(ToglObject& Aobject) {
    // The tip is at x = 1 and the head is 1 long, so the whole arrow is a cone from the origin
    // along x, with radius 0.3.
    arrow(makeFloat3d(0, 0, 0), makeFloat3d(1, 0, 0), oglMaterials->addC(0xAAFF0000u, 259, 1, 1.0f), Aobject,
          1, 1, 0.3, 0.3);
    Aobject.calcNormals(false, true, 0);
    Aobject.calcBounding();
}

// Draws a line of length 1/3 along the normal of each vertex that has one, and places an instance
// of Aarrow at the end of that line. The lines go into Aobject and the instances into Aarrows, so
// a single arrow mesh serves for all of them.
void TModeller::normals(const ToglVertices& Avertices, ToglObject* Aarrow, ToglObject& Aobject,
                        ToglNode& Aarrows) {
    const int32_t item = Aobject.addTypedAndUse(FACE_LINES, oglMaterials->addC(0xAAFF0000u, 256, 1, 1.0f));
    std::unique_ptr<ToglContentInterface> arrows = std::make_unique<ToglContentMulti>(Aarrow);
    auto& multi = static_cast<ToglContentMulti&>(*arrows);
    // Counted and copied first: the vertices may be the object's own, which grow below.
    const int32_t count = Avertices.maxind();
    for (int32_t i = 1; i <= count; ++i) {
        const ToglVertexData vertex = *Avertices.getItemData(i);
        const TFloat3d n = vertex.getNX();
        // A vertex whose normal is zero within EPS in all three components has no direction to
        // show, and there would be nothing to normalise.
        if (std::fabs(n.x) <= EPS && std::fabs(n.y) <= EPS && std::fabs(n.z) <= EPS)
            continue;
        const TFloat3d e = normalized(n);
        const TFloat3d q = cross(e, referenceAxis(e));
        const TFloat3d along = (1.0 / 3) * e;
        const TFloat3d across = (1.0 / 3) * q;
        const TFloat3d p = vertex.getVertex3d();
        const TFloat3d end = p + along;
        addLine(Aobject, item, p, end);
        TMatrix placement;
        TMatrixHelper::orthoPQU(end, along, across, cross(along, across), 1.0 / 3, 1.0 / 3, 1.0, 0,
                                placement);
        multi.addInstance(placement);
    }
    // multi is a reference to what arrows holds, so it is not used any more once the pointer has
    // been handed over.
    Aarrows.contents()->addContentCheck(arrows);
}

// --- boxes, sphere, pyramid ---------------------------------------------------------------

void TModeller::addBox(const TBBox3d& Abox, const TMatrix& Amatrix, ToglMaterial* Amaterial,
                       ToglObject& Aobject) {
    const int32_t item = Aobject.addTypedAndUse(FACE_TRIANGLES, Amaterial);
    const TFloat3d& lo = Abox.min;
    const TFloat3d& hi = Abox.max;
    // Place 0 is a filler so that the faces table can count corners from 1. Corners 1 to 4 go
    // round the bottom counter-clockwise seen from above, and 5 to 8 stand over them in the same
    // order.
    const TFloat3d c[9] = {{},
                           place(Amatrix, lo.x, lo.y, lo.z),
                           place(Amatrix, hi.x, lo.y, lo.z),
                           place(Amatrix, hi.x, hi.y, lo.z),
                           place(Amatrix, lo.x, hi.y, lo.z),
                           place(Amatrix, lo.x, lo.y, hi.z),
                           place(Amatrix, hi.x, lo.y, hi.z),
                           place(Amatrix, hi.x, hi.y, hi.z),
                           place(Amatrix, lo.x, hi.y, hi.z)};
    // Each row runs counter-clockwise seen from outside the box. A matrix that mirrors would turn
    // that round. With four vertices of its own per face, a box comes to 24.
    const int faces[6][4] = {{4, 3, 2, 1}, {1, 2, 6, 5}, {2, 3, 7, 6},
                             {3, 4, 8, 7}, {4, 1, 5, 8}, {5, 6, 7, 8}};
    for (const auto& f : faces)
        addQuad(Aobject, item, false, c[f[0]], c[f[1]], c[f[2]], c[f[3]]);
}

void TModeller::box(const TBBox3d& Abox, const TMatrix& Amatrix, ToglMaterial* Amaterial,
                    std::unique_ptr<ToglObject>& obj) {
    ToglObject& o = newObject(obj, "modeller.box");
    addBox(Abox, Amatrix, Amaterial, o);
    finish(o);
}

void TModeller::box(const TBBox3d& Abox, const ToglInstanzStatic& Ainstances, ToglMaterial* Amaterial,
                    std::unique_ptr<ToglObject>& obj) {
    ToglObject& o = newObject(obj, "modeller.box");
    // The placements are worked into the vertices, so the result is one mesh that no longer
    // depends on the instances. With no instances the object has no faces.
    for (int32_t i = 1; i <= Ainstances.maxind(); ++i)
        addBox(Abox, Ainstances.getItemData(i)->m_matrix, Amaterial, o);
    finish(o);
}

void TModeller::box(double Asize, ToglMaterial* Amaterial, std::unique_ptr<ToglObject>& obj) {
    ToglObject& o = newObject(obj, nullptr);
    // Asize is half the edge: the cube reaches from -Asize to Asize, so a size of 1 gives edges of
    // length 2.
    const double s = Asize;
    ToglVertices& v = o.vertices();
    const int32_t a = v.add(-s, -s, -s, 0, 0);
    const int32_t b = v.add(s, -s, -s, 0, 0);
    const int32_t c = v.add(s, s, -s, 0, 0);
    const int32_t d = v.add(-s, s, -s, 0, 0);
    const int32_t e = v.add(-s, -s, s, 0, 0);
    const int32_t f = v.add(s, -s, s, 0, 0);
    const int32_t g = v.add(s, s, s, 0, 0);
    const int32_t h = v.add(-s, s, s, 0, 0);
    // Six quads share the eight corners, unlike addBox, so a corner's vertex serves three faces.
    // The corners are listed clockwise seen from outside, with the flag true, where addBox lists
    // them counter-clockwise with false.
    ToglObjectIndices& indices = o.getItemIndices(o.addTypedAndUse(FACE_TRIANGLES, Amaterial));
    indices.addQuad(true, a, b, c, d);
    indices.addQuad(true, b, f, g, c);
    indices.addQuad(true, f, e, h, g);
    indices.addQuad(true, e, a, d, h);
    indices.addQuad(true, d, c, g, h);
    indices.addQuad(true, a, e, f, b);
    finish(o);
}

void TModeller::shpere(double Asize, int32_t Asegments, ToglMaterial* Amaterial,
                       std::unique_ptr<ToglObject>& obj) {
    ToglObject& o = newObject(obj, nullptr);
    const int32_t item = o.addTypedAndUse(FACE_TRIANGLES, Amaterial);
    const int32_t n = Asegments;
    // Asize is the radius, Atheta goes round the z axis and Aphi is the height angle, from -90
    // degrees at the lower pole to 90 at the upper.
    auto point = [&](double Atheta, double Aphi) {
        return makeFloat3d(Asize * std::cos(Atheta) * std::cos(Aphi),
                           Asize * std::sin(Atheta) * std::cos(Aphi), Asize * std::sin(Aphi));
    };
    for (int32_t i = 1; i <= n; ++i)
        for (int32_t j = 1; j <= n; ++j) {
            // The n bands split 180 degrees and the n sectors 360. With n = 4 the first band runs
            // from -90 to -45 degrees and each sector spans 90. In the bands at the poles two
            // corners of a quad fall together.
            const double phi0 = ((i - 1.0) / n - 0.5) * std::numbers::pi;
            const double phi1 = (static_cast<double>(i) / n - 0.5) * std::numbers::pi;
            const double theta0 = (j - 1) * 2 * std::numbers::pi / n;
            const double theta1 = j * 2 * std::numbers::pi / n;
            addQuad(o, item, false, point(theta0, phi0), point(theta0, phi1), point(theta1, phi1),
                    point(theta1, phi0));
        }
    // The quads bring 4 * n * n vertices, 64 for n = 4. The optimising step comes before finish,
    // so normals and bounds are worked out on the vertices it leaves.
    o.optimize();
    finish(o);
}

void TModeller::frustum(double AdeltaR, double AdeltaS, double AhorizontOffset, double AhorizontApex,
                        double AverticalOffset, double AverticalApex, double Asize, ToglMaterial* Amaterial,
                        std::unique_ptr<ToglObject>& obj) {
    ToglObject& o = newObject(obj, nullptr);
    const double h = AhorizontOffset;
    const double v = AverticalOffset;
    const double s = Asize;
    // The angles are in radians. Heading 0 looks along x and a quarter turn along y; a positive
    // vertical offset looks down, hence the minus sign.
    const TFloat3d dir = makeFloat3d(std::cos(h) * std::cos(v), std::sin(h) * std::cos(v), -std::sin(v));
    TFloat3d x1;
    TFloat3d y1;
    // Looking nearly straight up or down, the heading gives the screen's up direction.
    if (isSteep3d(dir)) {
        y1 = normalized(cross(makeFloat3d(std::sin(h), std::cos(h), 0), dir));
        x1 = normalized(cross(dir, y1));
    } else {
        // Here dir is far enough from vertical for the cross product with z to have a usable
        // length. Looking along x, x1 becomes (0, -1, 0), to the right, and y1 becomes (0, 0, 1),
        // up.
        x1 = normalized(cross(dir, makeFloat3d(0, 0, 1)));
        y1 = normalized(cross(x1, dir));
    }
    // Half the width and half the height of the base at distance Asize. An apex angle of 90
    // degrees with a size of 10 gives 10, so the base is 20 wide.
    const double e = std::tan(AhorizontApex / 2) * s;
    const double f = std::tan(AverticalApex / 2) * s;
    const TFloat3d apex = makeFloat3d(AdeltaR, AdeltaS, 0);
    const TFloat3d centre = apex + s * dir;
    const TFloat3d p1 = centre + e * x1 + f * y1;
    const TFloat3d p2 = centre - e * x1 + f * y1;
    const TFloat3d p3 = centre - e * x1 - f * y1;
    const TFloat3d p4 = centre + e * x1 - f * y1;
    const int32_t item = o.addTypedAndUse(FACE_TRIANGLES, Amaterial);
    ToglVertices& vertices = o.vertices();
    const TFloat3d sides[4][2] = {{p1, p2}, {p2, p3}, {p3, p4}, {p4, p1}};
    // The apex is added again for each side, so the four triangles share no vertices and their
    // edges stay sharp. With the base quad that makes 16 vertices.
    for (const auto& side : sides) {
        const int32_t a = vertices.add(apex, 0, 0);
        const int32_t b = vertices.add(side[0], 0, 0);
        const int32_t c = vertices.add(side[1], 0, 0);
        o.getItemIndices(item).addTriangle(true, a, b, c);
    }
    addQuad(o, item, false, p1, p2, p3, p4);
    finish(o);
}

// --- lines, strips and curtains -----------------------------------------------------------

void TModeller::spline(TKMInterface& Akm, const TDBSortFloat& Astats, const TDBAbstractSortFloat2d& Atdc,
                       double Adz, ToglMaterial* Amaterial, std::unique_ptr<ToglObject>& obj) {
    ToglObject& o = newObject(obj, "modeller.ln");
    const int32_t item = o.addTypedAndUse(FACE_LINES, Amaterial);
    // The side offset is looked up at the same station as the position. The result is false when
    // the alignment gives no point there, and point must not be used then.
    auto pointAt = [&](double Astation, TFloat3d& point) {
        return Akm.get3dK(Astation, Atdc.getValue(Astation), Adz, point) > 0;
    };
    TFloat3d point;
    // A line needs two stations at least, and the first has to give a point; otherwise the object
    // stays without lines.
    if (Astats.maxind() > 1 && pointAt(Astats.getItemId(1), point)) {
        int32_t last = o.vertices().add(point, 0, 0);
        for (int32_t i = 2; i <= Astats.maxind(); ++i)
            if (pointAt(Astats.getItemId(i), point)) {
                const int32_t next = o.vertices().add(point, 0, 0);
                o.getItemIndices(item).addLine(last, next);
                last = next;
            }
    }
    o.calcBounding();
    o.calcNormals(false, false, 60);
}

void TModeller::prepareOutineWithTesselator(ToglObject& Aobject, ToglMaterial* Amaterial,
                                            const TDBOutlineAbstract& Aouter,
                                            const TDBOutlineAbstract& Ainner,
                                            const TGetZUVProc& AgetZUVEvent) {
    // Turning and closing change a ring, so both are done on copies and the caller's outlines stay
    // as they are.
    auto outer = std::make_unique<TDBOutline2d>(64);
    auto inner = std::make_unique<TDBOutline2d>(64);
    outer->copyFrom(Aouter);
    inner->copyFrom(Ainner);
    // The outer ring runs as an outline and the inner one as a hole, whatever they were.
    if (outer->isHole())
        outer->swap();
    if (!inner->isHole())
        inner->swap();
    for (TDBOutline2d* ring : {outer.get(), inner.get()})
        if (!ring->isClosed(EPS))
            ring->close();
    TDBOutlines rings(64);
    // The rings are given up to the list, so outer and inner are null from here on.
    rings.add(outer.release());
    rings.add(inner.release());
    const std::unique_ptr<TPolyMesh2D> mesh = toPolyMesh2D(rings);
    // A failure in either step ends in a warning alone; nothing is returned, so the caller cannot
    // tell from the call whether triangles were added.
    if (!mesh || !polyMesh2DTriangulateInto(*mesh, Aobject, Amaterial, AgetZUVEvent))
        warn(resourceText(TEXT_TRIANGULATION_FAILED));
}

void TModeller::prepareLine(ToglObject& Aobject, ToglMaterial* Amaterial, double Amul,
                            const TDBOutlineAbstract& Acenter, const TDBOutlineAbstract& Aleft,
                            const TDBOutlineAbstract& Aright, const TGetZProc& AgetZ) {
    // Lines with different counts cannot be paired point by point, so nothing is added and no
    // warning is given.
    if (Aleft.count() != Acenter.count() || Aright.count() != Acenter.count())
        return;
    addStrip(Aobject, Amaterial, Amul, Acenter, Aleft, [&](bool Aleftside, int32_t Ai) {
        // The height is settled for each side separately: a 3-D line brings its own, another line
        // asks AgetZ, and without that callback the height is 0. A 3-D left side can therefore go
        // with a flat right side.
        const TDBOutlineAbstract& line = Aleftside ? Aleft : Aright;
        if (const auto* line3d = dynamic_cast<const TDBOutline3dAbstract*>(&line))
            return line3d->item3d(Ai);
        double z = 0;
        if (AgetZ)
            AgetZ(line.item2d(Ai), z);
        return makeFloat3d(line.item2d(Ai).x, line.item2d(Ai).y, z);
    });
}

void TModeller::prepareLine(ToglObject& Aobject, ToglMaterial* Amaterial, double Amul,
                            const TDBOutlineAbstract& Acenter, const TDBOutline3dAbstract& Aleft,
                            const TDBOutline3dAbstract& Aright) {
    if (Aleft.count() != Acenter.count() || Aright.count() != Acenter.count())
        return;
    // Both sides are 3-D by type, so their heights are taken directly and no callback is needed.
    addStrip(Aobject, Amaterial, Amul, Acenter, Aleft,
             [&](bool Aleftside, int32_t Ai) { return (Aleftside ? Aleft : Aright).item3d(Ai); });
}

void TModeller::prepareLine(const TDBOutline3dAbstract& Aoutline, ToglMaterial* Amaterial,
                            std::unique_ptr<ToglObject>& line) {
    // An empty outline leaves the pointer untouched, so it can still be null after the call.
    if (Aoutline.count() == 0)
        return;
    if (!line)
        line = std::make_unique<ToglObject>(8);
    // Adds to the object already there, which lets several outlines end up in one mesh. Normals
    // and bounds are not worked out here, so the caller does that after the last outline. A single
    // point adds a vertex but no line.
    const int32_t item = line->addTypedAndUse(FACE_LINES, Amaterial);
    int32_t last = line->vertices().add(Aoutline.item3d(1), 0, 0);
    for (int32_t i = 2; i <= Aoutline.count(); ++i) {
        const int32_t next = line->vertices().add(Aoutline.item3d(i), 0, 0);
        line->getItemIndices(item).addLine(last, next);
        last = next;
    }
}

void TModeller::prepareLines(const TDBOutlines& Aoutlines, ToglMaterial* Amaterial,
                             std::unique_ptr<ToglObject>& lines) {
    // Outlines without heights are passed over. When none of them qualifies, lines stays as it
    // came in, null included.
    for (int32_t i = 1; i <= Aoutlines.maxind(); ++i)
        if (const auto* outline = dynamic_cast<const TDBOutline3dAbstract*>(Aoutlines.getObject(i)))
            prepareLine(*outline, Amaterial, lines);
}

void TModeller::prepareProjection(const TDBOutline3dAbstract& Aoutline, const TGridInterface& Agrid,
                                  ToglMaterial* Amaterial, std::unique_ptr<ToglObject>& projection) {
    // Returning before the object is made means that an empty outline does not leave an empty mesh
    // behind.
    if (Aoutline.count() == 0)
        return;
    if (!projection)
        projection = std::make_unique<ToglObject>(8);
    ToglObject& o = *projection;
    const int32_t item = o.addTypedAndUse(FACE_TRIANGLES, Amaterial);
    double walked = 0;
    int32_t previousTop = 0;
    int32_t previousBottom = 0;
    for (int32_t i = 1; i <= Aoutline.count(); ++i) {
        const TFloat3d& p = Aoutline.item3d(i);
        // The length is measured in space, slopes included, so the texture is not stretched on
        // steep parts. From (0, 0, 10) to (30, 40, 10) it is 50, and the factor 0.01 makes that u
        // = 0.5.
        if (i > 1)
            walked += getDistance3d(Aoutline.item3d(i - 1), p);
        const int32_t top = o.vertices().add(p, walked * 0.01, 0);
        // The lower vertex stands straight under the outline point at the terrain's height. It has
        // the same u as the upper one, while v goes from 0 at the top to 1 at the ground.
        const int32_t bottom = o.vertices().add(makeFloat3d(p.x, p.y, Agrid.getHeight(makeFloat2d(p.x, p.y))),
                                                walked * 0.01, 1.0);
        if (i > 1)
            o.getItemIndices(item).addQuad(true, previousBottom, previousTop, top, bottom);
        previousTop = top;
        previousBottom = bottom;
    }
}

void TModeller::prepareProjections(const TDBOutlines& Aoutlines, const TGridInterface& Agrid,
                                   ToglMaterial* Amaterial, std::unique_ptr<ToglObject>& projection) {
    // The curtains share one object, but each outline starts its own length at 0 and no quad joins
    // one outline to the next.
    for (int32_t i = 1; i <= Aoutlines.maxind(); ++i)
        if (const auto* outline = dynamic_cast<const TDBOutline3dAbstract*>(Aoutlines.getObject(i)))
            prepareProjection(*outline, Agrid, Amaterial, projection);
}

// --- sky box and rectangle ----------------------------------------------------------------

void TModeller::skybox(double Alen, std::unique_ptr<ToglObject>& obj) {
    ToglObject& o = newObject(obj, "modeller.cl");
    // Alen is the full edge and the box is centred on the origin, so a length of 100 gives faces
    // at -50 and 50.
    const double a = static_cast<float>(-Alen / 2);
    const double b = static_cast<float>(Alen / 2);
    struct TCorner {
        double x, y, z, tx, ty;
    };
    // Each row names a texture and gives four corners as position and texture coordinates. On the
    // four upright faces ty is 0 along the upper edge and 1 along the lower.
    const struct {
        const char* rid;
        TCorner c[4];
    } faces[] = {
        {"T_SKYBOXLT", {{a, a, b, 1, 0}, {a, b, b, 0, 0}, {a, b, a, 0, 1}, {a, a, a, 1, 1}}},
        {"T_SKYBOXBK", {{a, b, b, 1, 0}, {b, b, b, 0, 0}, {b, b, a, 0, 1}, {a, b, a, 1, 1}}},
        {"T_SKYBOXRT", {{b, b, b, 1, 0}, {b, a, b, 0, 0}, {b, a, a, 0, 1}, {b, b, a, 1, 1}}},
        {"T_SKYBOXFT", {{b, a, b, 1, 0}, {a, a, b, 0, 0}, {a, a, a, 0, 1}, {b, a, a, 1, 1}}},
        {"T_SKYBOXUP", {{a, a, b, 0, 0}, {a, b, b, 1, 0}, {b, b, b, 1, 1}, {b, a, b, 0, 1}}},
        {"T_SKYBOXBM", {{a, a, a, 0, 0}, {a, b, a, 1, 0}, {b, b, a, 1, 1}, {b, a, a, 0, 1}}},
    };
    for (const auto& face : faces) {
        // A face has a picture of its own and so needs its own material and item. Corners are not
        // shared either, because the same point has different texture coordinates on each face it
        // belongs to.
        const int32_t item = o.addTypedAndUse(FACE_TRIANGLES, oglMaterials->addR(face.rid, 96, 1, 1.0f));
        int32_t v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = o.vertices().add(face.c[k].x, face.c[k].y, face.c[k].z, face.c[k].tx, face.c[k].ty);
        o.getItemIndices(item).addQuad(true, v[0], v[1], v[2], v[3]);
    }
    finish(o);
}

void TModeller::rectangexz(double Aheight, double Awidth, ToglMaterial* Amaterial,
                           std::unique_ptr<ToglObject>& obj) {
    ToglObject& o = newObject(obj, "modeller.rect");
    const int32_t item = o.addTypedAndUse(FACE_TRIANGLES, Amaterial);
    // The rectangle stands upright in the plane y = 0 with the origin in its middle: a width of 4
    // and a height of 2 reach from -2 to 2 in x and from -1 to 1 in z. Texture v is 0 at the top.
    const double w = Awidth / 2;
    const double h = Aheight / 2;
    ToglVertices& v = o.vertices();
    const int32_t a = v.add(-w, 0, h, 0, 0);
    const int32_t b = v.add(-w, 0, -h, 0, 1);
    const int32_t c = v.add(w, 0, -h, 1, 1);
    const int32_t d = v.add(w, 0, h, 1, 0);
    o.getItemIndices(item).addQuad(true, a, b, c, d);
    finish(o);
}

// --- profiles -----------------------------------------------------------------------------

std::unique_ptr<TDBOutlines> TModeller::getProfilsArc(double Aradius, double ApanX, double ApanY,
                                                      int32_t An) {
    auto outline = std::make_unique<TDBOutline2d>(64);
    // The arc ends where it began, so the outline goes back to its start without a call to close.
    addArcPoints(*outline, Aradius, ApanX, ApanY, An, true);
    return singleOutline(std::move(outline));
}

std::unique_ptr<TDBOutlines> TModeller::getProfilsArcWithThickness(double Aradius, double Athickness,
                                                                   double ApanX, double ApanY, int32_t An) {
    auto outline = std::make_unique<TDBOutline2d>(64);
    // Outer and inner circle become one ring: out counter-clockwise, then back clockwise, both
    // starting at the lowest point, so the seam is a short straight cut there. Radius 5 and
    // thickness 1 give circles of 5 and 4. The thickness has to stay below the radius.
    addArcPoints(*outline, Aradius, ApanX, ApanY, An, true);
    addArcPoints(*outline, Aradius - Athickness, ApanX, ApanY, An, false);
    outline->close();
    return singleOutline(std::move(outline));
}

std::unique_ptr<TDBOutlines> TModeller::getProfilsArc(const TXMLTag& Axmltag) {
    const double diam = Axmltag.getParamFloat("diam", 0);
    const double thickness = Axmltag.getParamFloat("thickness", 0);
    const double deltax = Axmltag.getParamFloat("deltax", 0);
    const double deltay = Axmltag.getParamFloat("deltay", 0);
    // Fewer than three segments would not enclose an area, so smaller values, zero and negatives
    // included, are raised to 3.
    int32_t n = std::max(Axmltag.getParamInt("n", 12), 3);
    // A profile file could ask for any number of points; each becomes a vertex of every
    // extruded ring, so the count is bounded and the cut reported.
    if (n > MAX_PROFILE_SEGMENTS) {
        // The message is built before n is overwritten, so it can show the number asked for beside
        // the limit.
        warn(resourceText("IDS_app_modeller_wrn_segments",
                          {std::to_string(n), std::to_string(MAX_PROFILE_SEGMENTS)}));
        n = MAX_PROFILE_SEGMENTS;
    }
    // A missing, tiny or negative thickness means a plain circle of the given diameter.
    if (thickness < 0.001)
        return getProfilsArc(diam / 2, deltax, deltay, n);
    // With a wall, diam is the inner diameter and the thickness is added outside: diam 10 and
    // thickness 1 give an outer radius of 6 and an inner one of 5.
    return getProfilsArcWithThickness(diam / 2 + thickness, thickness, deltax, deltay, n);
}

std::unique_ptr<TDBOutlines> TModeller::getProfilsRect(double Awidth, double Aheight, double ApanY) {
    auto outline = std::make_unique<TDBOutline2d>(64);
    const double w = Awidth / 2;
    const double h = Aheight / 2;
    // The corners run counter-clockwise from the lower left. ApanY moves the profile up: width 4,
    // height 2 and ApanY 1 give x from -2 to 2 and y from 0 to 2.
    outline->add(-w, -h + ApanY, 0);
    outline->add(w, -h + ApanY, 0);
    outline->add(w, h + ApanY, 0);
    outline->add(-w, h + ApanY, 0);
    outline->close();
    return singleOutline(std::move(outline));
}

} // namespace vx
