#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "core/UUtilsMatrix.h"

namespace vx {

class TXMLTag;

// States of a bounding box. The state is a mark kept by the callers: widening, moving,
// testing and measuring neither read nor change it.
inline constexpr int32_t BBOX_EMPTY = 0;
inline constexpr int32_t BBOX_DEFINED = 1;
inline constexpr int32_t BBOX_INFINITE = 2;

// A 2-D bounding box: its state, then the minimum and the maximum corner. Plain value
// record: every operation is allocation-free, the small ones inline for inner loops.
struct TBBox2d {
    int32_t m_state = BBOX_EMPTY;
    TFloat2d min{};
    TFloat2d max{};

    double minX() const { return min.x; }
    double minY() const { return min.y; }
    double maxX() const { return max.x; }
    double maxY() const { return max.y; }

    // Empty, corners at the origin.
    void zero() { *this = TBBox2d{}; }
    // Defined, corners at the origin.
    void init() { init(0.0, 0.0, 0.0, 0.0); }
    void init(const TFloat2d& Avalue) { init(Avalue, Avalue); }
    void init(const TFloat2d& Amin, const TFloat2d& Amax) {
        m_state = BBOX_DEFINED;
        min = Amin;
        max = Amax;
    }
    void init(double AminX, double AminY, double AmaxX, double AmaxY) {
        m_state = BBOX_DEFINED;
        min.init(AminX, AminY);
        max.init(AmaxX, AmaxY);
    }
    // A copy is defined whatever the source's state.
    void init(const TBBox2d& Avalue) { init(Avalue.min, Avalue.max); }

    void add(const TFloat2d& Avalue) { add(Avalue, Avalue); }
    void add(const TFloat2d& Amin, const TFloat2d& Amax) {
        min.x = std::min(min.x, Amin.x);
        min.y = std::min(min.y, Amin.y);
        max.x = std::max(max.x, Amax.x);
        max.y = std::max(max.y, Amax.y);
    }
    void add(const TBBox2d& Avalue) { add(Avalue.min, Avalue.max); }
    void pan(const TFloat2d& Adelta) {
        min.x += Adelta.x;
        min.y += Adelta.y;
        max.x += Adelta.x;
        max.y += Adelta.y;
    }
    void minus(const TFloat2d& Adelta) {
        min.x -= Adelta.x;
        min.y -= Adelta.y;
        max.x -= Adelta.x;
        max.y -= Adelta.y;
    }

    bool isEmpty() const { return m_state == BBOX_EMPTY; }
    bool isInfinit() const { return m_state == BBOX_INFINITE; }
    // On the edge counts as inside.
    bool isPointIn(double Ax, double Ay) const {
        return min.x <= Ax && Ax <= max.x && min.y <= Ay && Ay <= max.y;
    }
    bool isPointIn(const TFloat2d& Af2d) const { return isPointIn(Af2d.x, Af2d.y); }

    // The boxes overlap; touching counts.
    bool hasCut(const TFloat2d& Amin, const TFloat2d& Amax) const {
        return !(Amin.x > max.x || min.x > Amax.x || Amin.y > max.y || min.y > Amax.y);
    }
    bool hasCut(const TBBox2d& Abox) const { return hasCut(Abox.min, Abox.max); }
    // The boxes are strictly apart.
    bool hasEmptyCut(const TFloat2d& Amin, const TFloat2d& Amax) const { return !hasCut(Amin, Amax); }
    bool hasEmptyCut(const TBBox2d& Abox) const { return !hasCut(Abox); }
    // The given box lies strictly inside this one.
    bool hasFullCut(const TFloat2d& Amin, const TFloat2d& Amax) const {
        return Amin.x > min.x && max.x > Amax.x && Amin.y > min.y && max.y > Amax.y;
    }
    bool hasFullCut(const TBBox2d& Abox) const { return hasFullCut(Abox.min, Abox.max); }
    // This box lies strictly inside the given one.
    bool hasFullOverlay(const TFloat2d& Amin, const TFloat2d& Amax) const {
        return min.x > Amin.x && Amax.x > max.x && min.y > Amin.y && Amax.y > max.y;
    }
    bool hasFullOverlay(const TBBox2d& Abox) const { return hasFullOverlay(Abox.min, Abox.max); }

    // Region code of a point as in line clipping: 1 left, 2 right, 4 below, 8 above, 0 inside.
    int32_t codeP(double Aax, double Aay) const {
        int32_t code = Aax < min.x ? 1 : (Aax > max.x ? 2 : 0);
        code += Aay < min.y ? 4 : (Aay > max.y ? 8 : 0);
        return code;
    }
    int32_t codeP(const TFloat2d& Aa) const { return codeP(Aa.x, Aa.y); }
    TFloat2d getMiddle() const { return makeFloat2d((min.x + max.x) / 2, (min.y + max.y) / 2); }
    // "X: minX - maxXY: minY - maxY" with at most two decimals each.
    std::string getInfo() const;
};

// A 3-D bounding box: its state, then the minimum and the maximum corner.
struct TBBox3d {
    int32_t m_state = BBOX_EMPTY;
    TFloat3d min{};
    TFloat3d max{};

    double minX() const { return min.x; }
    double minY() const { return min.y; }
    double minZ() const { return min.z; }
    double maxX() const { return max.x; }
    double maxY() const { return max.y; }
    double maxZ() const { return max.z; }

    // Defined (unlike the 2-D box), corners at the origin.
    void zero() { init(0.0, 0.0, 0.0); }
    // A copy including the state.
    void init(const TBBox3d& Aboundbox) { *this = Aboundbox; }
    void init(double Ax, double Ay, double Az) { init(Ax, Ay, Az, Ax, Ay, Az); }
    void init(const TFloat3d& Apoint) { init(Apoint, Apoint); }
    void init(const TFloat3d& Amin, const TFloat3d& Amax) {
        m_state = BBOX_DEFINED;
        min = Amin;
        max = Amax;
    }
    void init(const TFloat2d& Amin, double AminZ, const TFloat2d& Amax, double AmaxZ) {
        init(Amin.x, Amin.y, AminZ, Amax.x, Amax.y, AmaxZ);
    }
    // The 2-D box's state is not taken over.
    void init(const TBBox2d& Aboundbox, double AminZ, double AmaxZ) {
        init(Aboundbox.min, AminZ, Aboundbox.max, AmaxZ);
    }
    void init(double AminX, double AminY, double AminZ, double AmaxX, double AmaxY, double AmaxZ) {
        m_state = BBOX_DEFINED;
        min = makeFloat3d(AminX, AminY, AminZ);
        max = makeFloat3d(AmaxX, AmaxY, AmaxZ);
    }
    // The box around the eight corners of Aboundbox moved by Amatrix (no perspective division).
    void init(const TBBox3d& Aboundbox, const TMatrix& Amatrix);

    void add(double Ax, double Ay, double Az) {
        min.x = std::min(min.x, Ax);
        min.y = std::min(min.y, Ay);
        min.z = std::min(min.z, Az);
        max.x = std::max(max.x, Ax);
        max.y = std::max(max.y, Ay);
        max.z = std::max(max.z, Az);
    }
    void add(const TFloat3d& Apoint) { add(Apoint.x, Apoint.y, Apoint.z); }
    void add(const TBBox3d& Aboundbox) {
        add(Aboundbox.min);
        add(Aboundbox.max);
    }
    // Widens by the eight corners of Aboundbox moved by Amatrix.
    void add(const TMatrix& Amatrix, const TBBox3d& Aboundbox);
    void move(const TFloat3d& Adelta) {
        min.x += Adelta.x;
        min.y += Adelta.y;
        min.z += Adelta.z;
        max.x += Adelta.x;
        max.y += Adelta.y;
        max.z += Adelta.z;
    }

    // The corners lie closer than the general tolerance.
    bool isZero() const { return getDistance3d(min, max) < EPS; }
    bool IsEmpty() const { return m_state == BBOX_EMPTY; }
    bool IsInfinit() const { return m_state == BBOX_INFINITE; }

    // Inside or on the surface.
    bool isPointIn(double Ax, double Ay, double Az) const {
        return isPointIn(Ax, Ay) && min.z <= Az && Az <= max.z;
    }
    bool isPointIn(const TFloat3d& Apoint) const { return isPointIn(Apoint.x, Apoint.y, Apoint.z); }
    // Plan only: inside or on the edge in x and y.
    bool isPointIn(double Ax, double Ay) const {
        return min.x <= Ax && Ax <= max.x && min.y <= Ay && Ay <= max.y;
    }
    bool isPointIn(const TFloat2d& Apoint) const { return isPointIn(Apoint.x, Apoint.y); }

    // Plan overlap, touching counts; heights are not compared.
    bool isBoxIntersection(const TFloat2d& Amin, const TFloat2d& Amax) const {
        return !(Amin.x > max.x || min.x > Amax.x || Amin.y > max.y || min.y > Amax.y);
    }
    bool isBoxIntersection(const TBBox3d& Aboundbox) const {
        return isBoxIntersection(Aboundbox.min.f2d, Aboundbox.max.f2d);
    }
    // Plan overlap by more than the tolerance.
    bool isBoxIntersectionEps(const TFloat2d& Amin, const TFloat2d& Amax) const {
        return !(Amin.x > max.x - EPS || min.x + EPS > Amax.x || Amin.y > max.y - EPS ||
                 Amax.y < min.y + EPS);
    }
    bool isBoxIntersectionEps(const TBBox3d& Aboundbox) const {
        return isBoxIntersectionEps(Aboundbox.min.f2d, Aboundbox.max.f2d);
    }
    // The other box lies in this one in plan, edges included.
    bool isBoxIn(const TBBox3d& Aboundbox) const {
        return Aboundbox.min.x >= min.x && max.x >= Aboundbox.max.x && Aboundbox.min.y >= min.y &&
               max.y >= Aboundbox.max.y;
    }
    bool isBoxInEps(const TFloat2d& Amin, const TFloat2d& Amax) const {
        return min.x < Amin.x + EPS && max.x > Amax.x - EPS && min.y < Amin.y + EPS && max.y > Amax.y - EPS;
    }
    bool isBoxInEps(const TBBox3d& Aboundbox) const {
        return isBoxInEps(Aboundbox.min.f2d, Aboundbox.max.f2d);
    }

    // Ray against box by slabs. The ray is Aap + t * Adir; true when the stretch of t inside
    // the box overlaps the open range (AvalidTa, AvalidTb). tmin and tmax receive the entry
    // and exit parameters found so far, also when the result is false. The 2-D forms test
    // x and y only.
    bool isRayIntersectionDirection(const TFloat3d& Aap, const TFloat3d& Adir, double AvalidTa,
                                    double AvalidTb, double& tmin, double& tmax) const;
    bool isRayIntersectionDirection(const TFloat3d& Aap, const TFloat3d& Adir, double AvalidTa,
                                    double AvalidTb) const;
    bool isRayIntersectionDirection(const TFloat2d& Aap, const TFloat2d& Adir, double AvalidTa,
                                    double AvalidTb, double& tmin, double& tmax) const;
    bool isRayIntersectionDirection(const TFloat2d& Aap, const TFloat2d& Adir, double AvalidTa,
                                    double AvalidTb) const;
    // The same for the ray from Aap through Azp: the range (0, 1) asks for the segment.
    bool isRayIntersection(const TFloat3d& Aap, const TFloat3d& Azp, double AvalidTa, double AvalidTb,
                           double& tmin, double& tmax) const;
    bool isRayIntersection(const TFloat3d& Aap, const TFloat3d& Azp, double AvalidTa, double AvalidTb) const;
    bool isRayIntersection(const TFloat2d& Aap, const TFloat2d& Azp, double AvalidTa, double AvalidTb,
                           double& tmin, double& tmax) const;
    bool isRayIntersection(const TFloat2d& Aap, const TFloat2d& Azp, double AvalidTa, double AvalidTb) const;

    double diamX() const { return max.x - min.x; }
    double diamY() const { return max.y - min.y; }
    double diamZ() const { return max.z - min.z; }
    void getSize(double& sizex, double& sizey, double& sizez) const {
        sizex = diamX();
        sizey = diamY();
        sizez = diamZ();
    }
    TFloat2d getMiddleF2d() const { return makeFloat2d((min.x + max.x) / 2, (min.y + max.y) / 2); }
    TFloat3d getMiddleF3d() const {
        return makeFloat3d((min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2);
    }
    // Corner 0..7: the bottom face counter-clockwise from (min, min), then the top face the
    // same way; an index outside gives corner 7.
    TFloat3d getBoundingVertex(int32_t Aind) const;
    // The plan rectangle, defined.
    void getBBox2d(TBBox2d& bbox2d) const { bbox2d.init(min.f2d, max.f2d); }

    // Corners from and to the point attributes "min" and "max"; the state is neither read
    // nor written.
    void load(const TXMLTag& Axmltag);
    void save(TXMLTag& Axmltag) const;
    // Both corners on standard output, one line each.
    void dump() const;
};

// A sphere around an object: centre and radius.
struct TBoundingSphere {
    TFloat3d center{};
    double radius = 0.0;

    void zero() { *this = TBoundingSphere{}; }
    void init(const TBoundingSphere& Aboundsphere) { *this = Aboundsphere; }
    // Centre in the box's middle, radius half its diagonal; the box's state is not looked at.
    void init(const TBBox3d& Aboundbox) {
        center = Aboundbox.getMiddleF3d();
        const double dx = Aboundbox.diamX();
        const double dy = Aboundbox.diamY();
        const double dz = Aboundbox.diamZ();
        radius = std::sqrt((dx * dx + dy * dy + dz * dz) / 4);
    }
    // Strictly inside: a point on the surface is out.
    bool isPointIn(double Ax, double Ay, double Az) const {
        const double dx = Ax - center.x;
        const double dy = Ay - center.y;
        const double dz = Az - center.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz) < radius;
    }
    bool isPointIn(const TFloat3d& Apoint) const { return isPointIn(Apoint.x, Apoint.y, Apoint.z); }
};

} // namespace vx
