/*
 * Derives three-dimensional positions, skewed offsets, curvatures and axis-to-axis station
 * conversion from a few primitive queries that a concrete axis overrides. The primitives here
 * answer -1, and the derived queries pass that on when the plan position or direction is missing,
 * while a missing height is tolerated. Status codes are merged by bitwise or, so -1 has to be
 * sorted out before merging. Use counting is shared with an optional owner, which then decides how
 * long the axis lives.
 */
#include "core/UKMInterface.h"

#include <algorithm>
#include <cmath>

#include "core/UUtils.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TKMManagerInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TKMInterface, TObject)

namespace {

// The sign test is essential: -1 has all bits set, so the mask alone would accept "not available".
// A code of 0 is refused too.
bool isUsable(int32_t Acode) {
    return Acode >= 0 && (Acode & (KM_CODE_ON_AXIS | KM_CODE_EXTENDED)) != 0;
}

// Moves Aposition by Att along the right-hand perpendicular of Adirection.
void offsetRight(const TFloat2d& Adirection, double Att, TFloat2d& Aposition) {
    // For direction (0, 1) and Att = 2 the point moves by (2, 0). The direction is not normalised,
    // so its length scales the offset; the skewed get2dDir makes use of this.
    Aposition.x += Att * Adirection.y;
    Aposition.y -= Att * Adirection.x;
}

} // namespace

void TKMInterface::assign(const TKMInterface& Akm) {
    m_owner = Akm.m_owner;
    m_type = Akm.m_type;
    m_ability = Akm.m_ability;
    m_mode = Akm.m_mode;
    m_references = 0;
    setZero(Akm.getZero());
}

int32_t TKMInterface::getH(double, double, double&) {
    return -1;
}

int32_t TKMInterface::getH(double, double, double, double&) {
    return -1;
}

int32_t TKMInterface::get2dK(double, double, TFloat2d&) {
    return -1;
}

int32_t TKMInterface::get2dK(double, double, double, TFloat2d&) {
    return -1;
}

int32_t TKMInterface::get2dCurvature(double, double&) {
    return -1;
}

int32_t TKMInterface::getHDir(double, double&) {
    return -1;
}

int32_t TKMInterface::get2dDir(double, TFloat2d&) {
    return -1;
}

int32_t TKMInterface::get3dK(double Astation, double Att, double Azz, TFloat3d& Aposition) {
    TFloat2d plan{};
    const int32_t code = get2dK(Astation, Att, Azz, plan);
    if (code == -1)
        return -1;
    double hh = 0.0;
    const int32_t height = getH(Astation, Att, Azz, hh);
    setFloat3dFrom2d(plan, hh, Aposition);
    // A missing height keeps the plan code, since or-ing in -1 would turn the whole result into
    // -1.
    return height == -1 ? code : code | height;
}

int32_t TKMInterface::get3dK(double Astation, double Att, double Azz, double Ayy, TFloat3d& Aposition) {
    const int32_t code = get3dK(Astation, Att, Azz, Aposition);
    if (code == -1)
        return -1;
    TFloat2d dir{};
    // Without a direction the position stays unmoved, and the code still reports success.
    if (get2dDir(Astation, dir) != -1) {
        Aposition.x += Ayy * dir.x;
        Aposition.y += Ayy * dir.y;
    }
    return code;
}

int32_t TKMInterface::get3dDir(double Astation, TFloat3d& Adir) {
    TFloat2d plan{};
    const int32_t code = get2dDir(Astation, plan);
    if (code == -1)
        return -1;
    double dh = 0.0;
    const int32_t height = getHDir(Astation, dh);
    setFloat3dFrom2d(plan, dh, Adir);
    return height == -1 ? code : code | height;
}

bool TKMInterface::getInternalStation(double AexternalStation, double& AinternalStation) {
    AinternalStation = AexternalStation;
    return false;
}

bool TKMInterface::getExternalStation(double AinternalStation, double& AexternalStation) {
    AexternalStation = AinternalStation;
    return false;
}

// With this default, searchStation starts from the nearer axis end and cannot succeed at a
// non-zero search offset.
bool TKMInterface::absTorel(const TFloat2d&, TFloat2d&, bool) {
    return false;
}

bool TKMInterface::relTorel(TKMInterface* AsourceKM, double AsourceStation, double AtargetT, double& Astation,
                            double& At) {
    if (!AsourceKM)
        return false;
    return searchStation(*AsourceKM, *this, AsourceStation, AtargetT, Astation, At, m_mode);
}

int32_t TKMInterface::get2dK(double Astation, double Att, const TFloat2d& Adirection, TFloat2d& Aposition) {
    const int32_t code = get2dK(Astation, 0.0, Aposition);
    if (code != -1)
        offsetRight(Adirection, Att, Aposition);
    return code;
}

int32_t TKMInterface::get2dKOptionalDirection(double Astation, double Att, const TFloat2d& Adirection,
                                              double Aalpha, TFloat2d& Aposition) {
    // Without skew, a zero Adirection means the axis's own perpendicular, and any other replaces
    // it. With skew, Adirection is ignored and the axis direction turned by Aalpha is used.
    if (std::abs(Aalpha) <= EPS) {
        if (std::abs(Adirection.x) < EPS && std::abs(Adirection.y) < EPS)
            return get2dK(Astation, Att, Aposition);
        return get2dK(Astation, Att, Adirection, Aposition);
    }
    const int32_t code = get2dK(Astation, 0.0, Aposition);
    TFloat2d dir{};
    const int32_t dirCode = get2dDir(Astation, Aalpha, dir);
    if (code == -1 || dirCode == -1)
        return -1;
    offsetRight(dir, Att, Aposition);
    return code | dirCode;
}

// The length of the result is 1 / |cos|, whatever length the axis direction had. Turning (0, 1) by
// 60 degrees gives (0.866, 0.5), stretched to length 2 as (1.732, 1); an offset of 3 across it
// moves the point by (3, -5.196), still 3 away from the axis.
int32_t TKMInterface::get2dDir(double Astation, double Aalpha, TFloat2d& Adir) {
    const int32_t code = get2dDir(Astation, Adir);
    if (std::abs(Aalpha) < EPS || code == -1)
        return code;
    const double c = std::cos(Aalpha);
    const double s = std::sin(Aalpha);
    TFloat2d turned;
    turned.init(c * Adir.x + s * Adir.y, -s * Adir.x + c * Adir.y);
    // Nearly across the axis the stretch 1 / |cos| would explode: the direction shrinks instead.
    const double length = c * c > EPS ? 1.0 / std::abs(c) : c * c;
    const double current = getLength2d(turned);
    // A zero direction has no length to scale and stays zero.
    if (current > 0.0)
        scale2d(turned, length / current, turned);
    Adir = turned;
    return code;
}

int32_t TKMInterface::get2dCurvatureDiscrete(double Astation, double& Acurvature) {
    Acurvature = 0.0;
    TFloat2d p1{};
    TFloat2d p2{};
    TFloat2d p3{};
    // Codes of 0 fail here as well, not just -1. Within 0.01 of an axis end the result depends on
    // the axis answering beyond that end.
    if (get2dK(Astation - 0.01, 0.0, p1) <= 0 || get2dK(Astation, 0.0, p2) <= 0 ||
        get2dK(Astation + 0.01, 0.0, p3) <= 0)
        return -1;
    TFloat2d a;
    TFloat2d b;
    subtract2d(p2, p1, a);
    subtract2d(p3, p1, b);
    // The curvature is that of the circle through the three points, 1 / R = 4 * area / (product of
    // the sides). The signed area carries the turning sense; points in line give 0.
    const double area = 0.5 * getCrossProduct2d(a, b);
    const double sides = getDistance2d(p1, p2) * getDistance2d(p2, p3) * getDistance2d(p1, p3);
    if (sides > EPS)
        Acurvature = 4.0 * area / sides;
    return 1;
}

int32_t TKMInterface::get3dCurvatureDiscrete(double Astation, double& Acurvature) {
    Acurvature = 0.0;
    TFloat3d p1{};
    TFloat3d p2{};
    TFloat3d p3{};
    if (get3dK(Astation - 0.01, 0.0, 0.0, p1) <= 0 || get3dK(Astation, 0.0, 0.0, p2) <= 0 ||
        get3dK(Astation + 0.01, 0.0, 0.0, p3) <= 0)
        return -1;
    const double a = getDistance3d(p1, p2);
    const double b = getDistance3d(p2, p3);
    const double c = getDistance3d(p1, p3);
    const double sides = a * b * c;
    if (sides > EPS) {
        const double s = (a + b + c) * 0.5;
        // Heron's formula; for points almost in line rounding can make the product slightly
        // negative, hence the absolute value.
        Acurvature = 4.0 * std::sqrt(std::abs(s * (s - a) * (s - b) * (s - c))) / sides;
    }
    return 1;
}

void TKMInterface::makeGlobal(TFloat3d& Af3d) const {
    add3d(Af3d, getZero(), Af3d);
}

void TKMInterface::makeGlobal(TFloat2d& Af2d) const {
    const TFloat3d zero = getZero();
    Af2d.x += zero.x;
    Af2d.y += zero.y;
}

void TKMInterface::makeGlobal(double& Ahh) const {
    Ahh += getZero().z;
}

void TKMInterface::makeLocal(TFloat3d& Af3d) const {
    subtract3d(Af3d, getZero(), Af3d);
}

void TKMInterface::makeLocal(TFloat2d& Af2d) const {
    const TFloat3d zero = getZero();
    Af2d.x -= zero.x;
    Af2d.y -= zero.y;
}

void TKMInterface::makeLocal(double& Ahh) const {
    Ahh -= getZero().z;
}

void TKMInterface::use() {
    ++m_references;
    if (m_owner)
        m_owner->use(this);
}

void TKMInterface::unuse(TKMInterface*& Akm) {
    if (!Akm)
        return;
    // The count drops before the owner is told, so the owner sees the new value. Nothing touches
    // the axis afterwards, as it may be gone by then.
    --Akm->m_references;
    if (Akm->m_owner)
        Akm->m_owner->unuse(Akm);
    else if (Akm->m_references <= 0)
        delete Akm;
    Akm = nullptr;
}

bool TKMInterface::searchStation(TKMInterface& AkmSource, TKMInterface& AkmTarget, double AstationSource,
                                 double AtTarget, double& AstationTarget, double& AtTargetOut,
                                 int32_t Amode) {
    // The normal of the source axis: from its point at offset 0 to the one at offset 1.
    TFloat2d p0{};
    TFloat2d p1{};
    if (!isUsable(AkmSource.get2dK(AstationSource, 0.0, p0)) ||
        !isUsable(AkmSource.get2dK(AstationSource, 1.0, p1)))
        return false;
    TFloat2d normal;
    subtract2d(p1, p0, normal);
    const double searchT = Amode == 2 ? AtTarget : 0.0;
    TFloat2d range = AkmTarget.getDefb();
    const double first = range.x;
    const double last = range.y;
    // The extra 1.0 at both ends lets crossings just outside the target be found, provided it
    // answers positions there.
    range.init(first - 1.0, last + 1.0);

    double start;
    TFloat2d rel{};
    if (AkmTarget.absTorel(p0, rel, true)) {
        start = rel.x;
    } else {
        TFloat2d a{};
        TFloat2d b{};
        if (AkmTarget.get2dK(first, 0.0, a) < 1 || AkmTarget.get2dK(last, 0.0, b) < 1)
            return false;
        start = getDistance2d(p0, a) < getDistance2d(p0, b) ? range.x : range.y;
    }
    // Only chords inside the widened range count, so a start beyond it begins at its end.
    start = std::clamp(start, range.x, range.y);

    // Tests the chord of the target from station Ae to Ad against the normal line.
    const auto chordHit = [&](double Ae, double Ad) {
        TFloat2d a{};
        TFloat2d b{};
        const int32_t ca = AkmTarget.get2dK(Ae, searchT, a);
        const int32_t cb = AkmTarget.get2dK(Ad, searchT, b);
        if ((ca < 0 && cb < 0) || (ca & (KM_CODE_ON_AXIS | KM_CODE_EXTENDED)) == 0 ||
            (cb & (KM_CODE_ON_AXIS | KM_CODE_EXTENDED)) == 0)
            return false;
        TFloat2d chord;
        TFloat2d toA;
        subtract2d(b, a, chord);
        subtract2d(a, p0, toA);
        const double denominator = getCrossProduct2d(normal, chord);
        if (std::abs(denominator) < 1e-300)
            return false;
        // The fraction of the chord at which it meets the normal line. The half-open test gives a
        // crossing at a joint to one chord of the walk, the one beginning there.
        const double u = getCrossProduct2d(toA, normal) / denominator;
        if (u < 0.0 || u >= 1.0)
            return false;
        // On the centre line the station is interpolated: from 10 to 10.25, u = 0.4 gives 10.1. At
        // an offset, absTorel must convert the hit point; if it cannot, the walk goes on.
        if (searchT == 0.0) {
            AstationTarget = Ae * (1.0 - u) + Ad * u;
            AtTargetOut = AtTarget;
            return true;
        }
        TFloat2d hit;
        interpolate2d(a, b, u, hit);
        TFloat2d found{};
        if (!AkmTarget.absTorel(hit, found, true))
            return false;
        AstationTarget = found.x;
        AtTargetOut = found.y;
        return true;
    };

    constexpr double STEP = 0.25;
    // Alternates between both sides, so the crossing nearest to start wins, to within one step:
    // from 100 it tests 100 to 100.25, 100 to 99.75, then 100.25 to 100.5. Multiplying by c avoids
    // summed rounding errors. The outputs are written only on success.
    for (int64_t c = 0;; ++c) {
        const double forward = start + STEP * static_cast<double>(c);
        const double backward = start - STEP * static_cast<double>(c);
        const bool forwardOpen = forward < range.y;
        const bool backwardOpen = backward > range.x;
        if (!forwardOpen && !backwardOpen)
            return false;
        if (forwardOpen && chordHit(forward, std::min(forward + STEP, range.y)))
            return true;
        if (backwardOpen && chordHit(backward, std::max(backward - STEP, range.x)))
            return true;
    }
}

} // namespace vx
