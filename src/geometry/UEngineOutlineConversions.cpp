/*
 * Converts the engine's polylines, polygons and meshes into outlines of a class the caller
 * chooses, and computes a few measures of 3-D polygons. The public conversions differ only in how
 * they read a point and in the shape they ask for; chain2d, chain3d and chainXY supply the point
 * reader, and makeOutline does the building. Mesh conversions run chain2d per polygon and append
 * the results to a list. Results are new objects that belong to the caller or to the list.
 */
#include "geometry/UEngineOutlineConversions.h"

#include "engine/MorvexBinding.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlines.h"

namespace vx {

namespace {

// Closed repeats the first point at the end. Reversed does the same with the points taken
// backwards, and also sets the flag that marks a hole.
enum class TShape { Open, Closed, Reversed };

// A new outline of Aclass holding Acount points read by ApointAt (0-based), shaped as asked.
template <class PointAt>
std::unique_ptr<TDBOutlineAbstract> makeOutline(TDBOutlineClass Aclass, int32_t Acount, TShape Ashape,
                                                const PointAt& ApointAt) {
    // A class from which no outline can be made gives null, which the conversions pass on to their
    // callers.
    std::unique_ptr<TDBOutlineAbstract> outline = newOutline(Aclass);
    if (!outline)
        return nullptr;
    // Closing adds a point, so closed shapes ask for one more than the source has: a ring of 4
    // asks for 5, an open line of 4 for 4.
    outline->checkIncDimension(Acount + (Ashape == TShape::Open ? 0 : 1));
    // Reversed reads from the last index down: with 4 points the order is 3, 2, 1, 0, and closing
    // then repeats point 3.
    for (int32_t i = 0; i < Acount; ++i)
        ApointAt(*outline, Ashape == TShape::Reversed ? Acount - 1 - i : i);
    if (Ashape != TShape::Open)
        outline->close();
    // The points are already turned round at this stage; the flag records it for isHole().
    if (Ashape == TShape::Reversed)
        outline->setSwaped(true);
    return outline;
}

template <class Chain>
std::unique_ptr<TDBOutlineAbstract> chain2d(const Chain& Achain, TDBOutlineClass Aclass, TShape Ashape) {
    return makeOutline(Aclass, Achain.GetNumPoints(), Ashape,
                       [&](TDBOutlineAbstract& Aout, int32_t Ai) { Aout.add(Achain.GetPointAt(Ai), 0); });
}

// 3-D points into a 3-D kind, their plan position into any other.
template <class Chain>
std::unique_ptr<TDBOutlineAbstract> chain3d(const Chain& Achain, TDBOutlineClass Aclass, TShape Ashape) {
    // The kind of outline is known only at run time, so it is tested for each point. Without the
    // 3-D branch the heights would be lost even for a 3-D kind.
    return makeOutline(Aclass, Achain.GetNumPoints(), Ashape, [&](TDBOutlineAbstract& Aout, int32_t Ai) {
        if (auto* out3d = dynamic_cast<TDBOutline3dAbstract*>(&Aout))
            out3d->add(Achain.GetPointAt(Ai), 0);
        else
            Aout.add(Achain.GetPointXYAt(Ai), 0);
    });
}

// Unlike chain3d this reads only the plan position, even when the requested class is a 3-D one.
template <class Chain>
std::unique_ptr<TDBOutlineAbstract> chainXY(const Chain& Achain, TDBOutlineClass Aclass, TShape Ashape) {
    return makeOutline(Aclass, Achain.GetNumPoints(), Ashape,
                       [&](TDBOutlineAbstract& Aout, int32_t Ai) { Aout.add(Achain.GetPointXYAt(Ai), 0); });
}

// Every polygon of a mesh, holes reversed, appended with the id Aid (none: keep the new
// outline's id).
template <class Mesh>
void meshToOutlines(const Mesh& Amesh, TDBOutlines& Aoutlines, TDBOutlineClass Aclass, const int32_t* Aid) {
    const int32_t n = Amesh.GetNumPolygons();
    Aoutlines.checkIncDimension(n);
    for (int32_t i = 0; i < n; ++i) {
        auto polygon = Amesh.GetPolygonAt(i);
        // The direction follows the engine's own hole test, so fills keep their point order and
        // only holes are turned and flagged.
        auto outline = chain2d(*polygon, Aclass, polygon->IsHole() ? TShape::Reversed : TShape::Closed);
        if (!outline)
            continue;
        // The id comes as a pointer so that null can mean none given; 0 is a valid id to set.
        if (Aid)
            outline->setId(*Aid);
        // The list takes the outline over from the unique_ptr.
        Aoutlines.add(outline.release());
    }
}

} // namespace

std::unique_ptr<TDBOutlineAbstract> polyline2DToOutline(const TPolyline2D& Apolyline,
                                                        TDBOutlineClass AoutlineClass) {
    return chain2d(Apolyline, AoutlineClass, TShape::Open);
}

std::unique_ptr<TDBOutlineAbstract> polygon2DToOutline(const TPolygon2D& Apolygon,
                                                       TDBOutlineClass AoutlineClass) {
    return chain2d(Apolygon, AoutlineClass, TShape::Closed);
}

std::unique_ptr<TDBOutlineAbstract> polygon2DToOutlineReversed(const TPolygon2D& Apolygon,
                                                               TDBOutlineClass AoutlineClass) {
    return chain2d(Apolygon, AoutlineClass, TShape::Reversed);
}

// Heights are kept only if the requested class is a 3-D kind.
std::unique_ptr<TDBOutlineAbstract> polyline3DToOutline(const TPolyline3D& Apolyline,
                                                        TDBOutlineClass AoutlineClass) {
    return chain3d(Apolyline, AoutlineClass, TShape::Open);
}

std::unique_ptr<TDBOutlineAbstract> polyline3DToOutline3d(const TPolyline3D& Apolyline) {
    return chain3d(Apolyline, TDBOutline3d::classInfo(), TShape::Open);
}

std::unique_ptr<TDBOutlineAbstract> polyline3DToOutlineXY(const TPolyline3D& Apolyline,
                                                          TDBOutlineClass AoutlineClass) {
    return chainXY(Apolyline, AoutlineClass, TShape::Open);
}

std::unique_ptr<TDBOutlineAbstract> polygon3DToOutline(const TPolygon3D& Apolygon,
                                                       TDBOutlineClass AoutlineClass) {
    return chain3d(Apolygon, AoutlineClass, TShape::Closed);
}

std::unique_ptr<TDBOutlineAbstract> polygon3DToOutlineXY(const TPolygon3D& Apolygon,
                                                         TDBOutlineClass AoutlineClass) {
    return chainXY(Apolygon, AoutlineClass, TShape::Closed);
}

// Fixed to the plain 2-D class, so the caller needs no class argument and heights are dropped.
std::unique_ptr<TDBOutlineAbstract> polygon3DToOutline2d(const TPolygon3D& Apolygon) {
    return chainXY(Apolygon, TDBOutline2d::classInfo(), TShape::Closed);
}

std::unique_ptr<TDBOutlineAbstract> clipperPolygonToOutline(const TClipperPolygon& Apolygon,
                                                            TDBOutlineClass AoutlineClass) {
    return chain2d(Apolygon, AoutlineClass, TShape::Closed);
}

std::unique_ptr<TDBOutlineAbstract> clipperPolygonToOutlineReversed(const TClipperPolygon& Apolygon,
                                                                    TDBOutlineClass AoutlineClass) {
    return chain2d(Apolygon, AoutlineClass, TShape::Reversed);
}

void clipperPolygonAddXY(TClipperPolygon& Apolygon, double Ax, double Ay) {
    Apolygon.Add(makeFloat2d(Ax, Ay));
}

// Sums the cross products of successive plan points and halves the total. Counterclockwise rings
// give a positive area, clockwise ones a negative: the unit square (0,0), (1,0), (1,1), (0,1) sums
// to 0 + 1 + 1 + 0 = 2 and returns 1.
double polygon3DSignedAreaXY(const TPolygon3D& Apolygon) {
    const int32_t n = Apolygon.GetNumPoints();
    double twice = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const TFloat2d a = Apolygon.GetPointXYAt(i);
        // The remainder leads from the last point back to the first, so the ring need not repeat
        // it. With no points the loop does not run, n is never a divisor, and the area is 0.
        const TFloat2d b = Apolygon.GetPointXYAt((i + 1) % n);
        twice += a.x * b.y - a.y * b.x;
    }
    return twice / 2.0;
}

// This is the mean of the vertices, not the centroid of the surface, so closely spaced vertices
// pull it towards them. The corners (0,0,0), (4,0,0), (4,2,0), (0,2,0) give (2,1,0).
TFloat3d polygon3DCenter(const TPolygon3D& Apolygon) {
    const int32_t n = Apolygon.GetNumPoints();
    TFloat3d sum = makeFloat3d(0.0, 0.0, 0.0);
    for (int32_t i = 0; i < n; ++i) {
        const TFloat3d p = Apolygon.GetPointAt(i);
        sum = makeFloat3d(sum.x + p.x, sum.y + p.y, sum.z + p.z);
    }
    // Without points the zero sum is returned as it is, which avoids dividing by zero.
    return n == 0 ? sum : makeFloat3d(sum.x / n, sum.y / n, sum.z / n);
}

bool polygon3DBoundsXY(const TPolygon3D& Apolygon, TFloat2d& Amin, TFloat2d& Amax) {
    const TBBox2d box = Apolygon.GetBBox2D();
    // On an empty box the two output arguments keep their old values, so callers must look at the
    // result first.
    if (box.m_state == BBOX_EMPTY)
        return false;
    Amin = box.min;
    Amax = box.max;
    return true;
}

void polyMesh2DToOutlines(const TPolyMesh2D& Amesh, TDBOutlines& Aoutlines, TDBOutlineClass AoutlineClass,
                          int32_t Aid) {
    // All outlines of the mesh, holes included, get this one id.
    meshToOutlines(Amesh, Aoutlines, AoutlineClass, &Aid);
}

void micMeshAddToOutlines(const TMICMesh& Amesh, TDBOutlines& Aoutlines, TDBOutlineClass AoutlineClass) {
    // The clipper mesh takes precedence if both are present. With neither, the list stays as it
    // was.
    if (Amesh.HasClipperMesh()) {
        meshToOutlines(*Amesh.GetClipperMesh(), Aoutlines, AoutlineClass, nullptr);
    } else if (Amesh.HasPolyMesh2D()) {
        // Outlines from this mesh get id 0, while those from the clipper mesh keep the id they
        // were created with.
        const int32_t zero = 0;
        meshToOutlines(*Amesh.GetPolyMesh2D(), Aoutlines, AoutlineClass, &zero);
    }
}

// The list returned is never null; it is empty when the mesh holds neither form.
std::unique_ptr<TDBOutlines> micMeshToOutlines(const TMICMesh& Amesh, TDBOutlineClass AoutlineClass) {
    auto outlines = std::make_unique<TDBOutlines>();
    micMeshAddToOutlines(Amesh, *outlines, AoutlineClass);
    return outlines;
}

} // namespace vx
