#pragma once

#include "core/UUtils3d.h"
#include "core/UUtilsMatrix.h"

namespace vx {

struct TBBox3d;
class TXMLTag;

// A plane with a 2-D frame of its own: the point (b, c) of the plane is zero + b right +
// c up. normal is always right x up (not normalised) and ih its offset along it, so
// distances come in units of the normal's length; they are true distances for the
// perpendicular unit axes that initNormally makes. A plane whose normal is shorter than
// 1e-8 is invalid, and every solve against it fails. The solves write their results only
// on success.
struct ToglPlane {
    bool m_valid = false;
    TFloat3d m_zero{};
    TFloat3d m_right{};
    TFloat3d m_up{};
    TFloat3d m_normal{};
    double m_ih = 0.0;

    void init() { *this = ToglPlane{}; }
    void initGenerally(const TFloat3d& Azero, const TFloat3d& Aright, const TFloat3d& Aup);
    // As initGenerally when at least one axis has unit length; otherwise the plane is only
    // marked invalid.
    void initNormally(const TFloat3d& Azero, const TFloat3d& Aright, const TFloat3d& Aup);
    // Unit axes around a unit normal (right runs along x for a horizontal plane); any
    // other normal only marks the plane invalid.
    void initNormally(const TFloat3d& Azero, const TFloat3d& Ann);
    void setZero(const TFloat3d& Azero);
    // x and y of the right axis; its z stays.
    void setRight(const TFloat2d& Aright);

    // Signed, positive on the side the normal points to.
    double getDistance(const TFloat3d& Apoint) const { return getDotProduct3d(Apoint, m_normal) - m_ih; }
    double getDistance(double Ax, double Ay, double Az) const { return getDistance(makeFloat3d(Ax, Ay, Az)); }
    // The point's height above the plane, measured vertically; false for a vertical plane.
    bool getDistanceZ(const TFloat3d& Apoint, double& distanceZ) const;
    // zero + tB right + tC up = Astart + tG Adir.
    bool getIntersectionrr(const TFloat3d& Astart, const TFloat3d& Adir, double& tB, double& tC,
                           double& tG) const;
    // The same for the line through Aa (tG 0) and Ab (tG 1).
    bool getIntersectionra(const TFloat3d& Aa, const TFloat3d& Ab, double& tB, double& tC, double& tG) const;
    // The plane coordinates of the point's foot along the normal; true only when the point
    // lies on the plane, though local is filled whenever the foot exists.
    bool getLocal(const TFloat3d& Apoint, TFloat2d& local) const;
    TFloat3d getVertex(double Ab, double Ac) const;
    TFloat3d getVertex(const TFloat2d& Abc) const { return getVertex(Abc.x, Abc.y); }
    // The foot along the normal, in plane coordinates or as a point.
    bool getFoot(const TFloat3d& Apoint, TFloat2d& local) const;
    bool getFoot(const TFloat3d& Apoint, TFloat3d& foot) const;
    // The foot straight below or above the point.
    bool getFootZ(const TFloat3d& Apoint, TFloat2d& local) const;
    bool getFootZ(const TFloat3d& Apoint, TFloat3d& footZ) const;
    // The plane touches or crosses the box (its state is not looked at).
    bool isBoxIntersection(const TBBox3d& Aboundbox) const;
    // The same for the box's corners moved by Amatrix.
    bool isBoxIntersection(const TBBox3d& Aboundbox, const TMatrix& Amatrix) const;
    bool isValid() const { return m_valid; }
    void setValid(bool Avalid) { m_valid = Avalid; }

    // The attributes "zero", "right" and "up"; what follows from them is recomputed.
    void load(const TXMLTag& Axmltag);
    void save(TXMLTag& Axmltag) const;

private:
    // normal, offset and validity from origin and axes.
    void recompute();
    template <class Corner>
    bool cornersMeetPlane(const TBBox3d& Aboundbox, const Corner& Acorner) const;
};

} // namespace vx
