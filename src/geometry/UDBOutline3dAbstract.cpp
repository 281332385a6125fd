/*
 * Gives outlines their height-aware operations; points are read and written through item3d and
 * getItemFloat3dData and counted from 1. A place along the line is passed as one number u, whose
 * whole part is the segment and whose fraction is the position on it. Lengths, vertices and
 * directions are built from the small vector helpers at the top. Edits that write straight into
 * the points finish with one refresh(), so that derived classes can renew what they keep about
 * them.
 */
#include "geometry/UDBOutline3dAbstract.h"

#include <cmath>
#include <numbers>

#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UTextOutput.h"
#include "geodesy/transform/UTransformer.h"
#include "geometry/UDBOutline2dAbstract.h"
#include "geometry/UDBPolygon.h"
#include "geometry/UProjectorInterface.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TDBOutline3dAbstract, TDBOutlineAbstract)

namespace {

TFloat3d minus3d(const TFloat3d& Aa, const TFloat3d& Ab) {
    return makeFloat3d(Aa.x - Ab.x, Aa.y - Ab.y, Aa.z - Ab.z);
}

double length3d(const TFloat3d& Av) {
    return std::sqrt(Av.x * Av.x + Av.y * Av.y + Av.z * Av.z);
}

// A vector no longer than OUTLINE_EPS comes back unchanged, which avoids dividing by a length near
// zero; callers must therefore not count on a length of 1.
TFloat3d unit3(const TFloat3d& Av) {
    const double len = length3d(Av);
    return len > OUTLINE_EPS ? makeFloat3d(Av.x / len, Av.y / len, Av.z / len) : Av;
}

// This weighting returns Aa at 0 and Ab at 1 for finite points, without the rounding that Aa + At
// * (Ab - Aa) can leave.
TFloat3d lerp3d(const TFloat3d& Aa, const TFloat3d& Ab, double At) {
    return makeFloat3d((1.0 - At) * Aa.x + At * Ab.x, (1.0 - At) * Aa.y + At * Ab.y,
                       (1.0 - At) * Aa.z + At * Ab.z);
}

} // namespace

void TDBOutline3dAbstract::add(const TDBOutline3dAbstract& Aoutline, bool AreverseAdd) {
    const int32_t n = Aoutline.count();
    checkIncDimension(n);
    for (int32_t k = 1; k <= n; ++k)
        add(Aoutline.item3d(AreverseAdd ? n + 1 - k : k), 0);
}

void TDBOutline3dAbstract::add(const TDBOutlineAbstract& Aoutline, const TGetZProc& AgetZ, bool AreverseAdd) {
    const int32_t n = Aoutline.count();
    checkIncDimension(n);
    for (int32_t k = 1; k <= n; ++k) {
        const TFloat2d& p = Aoutline.item2d(AreverseAdd ? n + 1 - k : k);
        // Preset to 0, so that a callback which leaves z alone yields height 0 instead of an
        // undefined value.
        double z = 0.0;
        AgetZ(p, z);
        add(p, z, 0);
    }
}

void TDBOutline3dAbstract::copyFrom(const TDBOutlineAbstract& Asource) {
    // The base call takes over the orientation flag; the points are appended below, behind any
    // that this outline already holds.
    TDBOutlineAbstract::copyFrom(Asource);
    const int32_t n = Asource.count();
    checkIncDimension(n);
    if (const auto* outline3d = dynamic_cast<const TDBOutline3dAbstract*>(&Asource)) {
        for (int32_t i = 1; i <= n; ++i)
            add(outline3d->item3d(i), 0);
    } else if (const auto* polygon3d = dynamic_cast<const TDBPolygon3d*>(&Asource)) {
        for (int32_t i = 1; i <= n; ++i)
            add(polygon3d->item3d(i), 0);
    } else {
        for (int32_t i = 1; i <= n; ++i)
            add(Asource.item2d(i), 0.0, Asource.getItemFlagData(i));
    }
    refresh();
}

double TDBOutline3dAbstract::getLength3d(int32_t Aind) const {
    if (Aind < 1 || Aind >= count())
        return 0.0;
    return length3d(minus3d(item3d(Aind + 1), item3d(Aind)));
}

double TDBOutline3dAbstract::getLength3dTo(int32_t Aind) const {
    const int32_t last = std::min(Aind, count());
    double sum = 0.0;
    for (int32_t i = 1; i < last; ++i)
        sum += getLength3d(i);
    return sum;
}

double TDBOutline3dAbstract::getLength3dTo(double Au) const {
    if (!hasData())
        return 0.0;
    const double u = clampU(Au);
    if (u >= count())
        return getLength3d();
    const auto i = static_cast<int32_t>(u);
    // Whole segments before i plus the share of segment i: with lengths 10 and 8, u = 2.25 gives
    // 10 + 8 * 0.25 = 12.
    return getLength3dTo(i) + getLength3d(i) * (u - i);
}

TFloat3d TDBOutline3dAbstract::getDirection3d(int32_t Aind) const {
    const int32_t n = count();
    if (n < 2)
        return TFloat3d{};
    const int32_t i = std::clamp(Aind, 1, n);
    TFloat3d d{}, e{};
    if (i == 1) {
        d = unit3(minus3d(item3d(2), item3d(1)));
        // On a closed outline the first and last point are the same corner, so the leg at the
        // other end supplies e; on an open one e stays zero.
        if (isClosed(OUTLINE_EPS))
            e = unit3(minus3d(item3d(n), item3d(n - 1)));
    } else if (i < n) {
        d = unit3(minus3d(item3d(i + 1), item3d(i)));
        e = unit3(minus3d(item3d(i), item3d(i - 1)));
    } else {
        d = unit3(minus3d(item3d(i), item3d(i - 1)));
        if (isClosed(OUTLINE_EPS))
            e = unit3(minus3d(item3d(2), item3d(1)));
    }
    // The legs are averaged when both have some extent in plan, so a nearly vertical step, or the
    // zero e of an open end, leaves d alone. Legs (1, 0, 0) and (0, 1, 0) give about (0.71, 0.71,
    // 0).
    if (getLength2d(d.f2d) > 1e-4 && getLength2d(e.f2d) > 1e-4)
        return unit3(makeFloat3d(d.x + e.x, d.y + e.y, d.z + e.z));
    return unit3(d);
}

void TDBOutline3dAbstract::getVertex(double Au, TFloat3d& vertex) const {
    if (!hasData()) {
        vertex.zero();
        return;
    }
    const double u = clampU(Au);
    const auto i = static_cast<int32_t>(u);
    // At the last point there is no i + 1 to interpolate with, so it is returned directly.
    vertex = i >= count() ? item3d(count()) : lerp3d(item3d(i), item3d(i + 1), u - i);
}

bool TDBOutline3dAbstract::getMinMax(TFloat3d& mmin, TFloat3d& mmax) const {
    if (!hasData()) {
        mmin.zero();
        mmax.zero();
        return false;
    }
    mmin = mmax = item3d(1);
    for (int32_t i = 2; i <= count(); ++i) {
        const TFloat3d& p = item3d(i);
        for (int k = 0; k < 3; ++k) {
            if (p.ind[k] < mmin.ind[k])
                mmin.ind[k] = p.ind[k];
            if (p.ind[k] > mmax.ind[k])
                mmax.ind[k] = p.ind[k];
        }
    }
    return true;
}

bool TDBOutline3dAbstract::isClosed(double Aepsilon) const {
    // The plan test comes first and fails on an empty outline, so the reads after && have a point
    // to read. The height comparison is strict: Aepsilon must be above 0.
    return TDBOutlineAbstract::isClosed(Aepsilon) && std::fabs(item3d(count()).z - item3d(1).z) < Aepsilon;
}

void TDBOutline3dAbstract::insertVertexAt(int32_t Aafter, double Au) {
    // The trims and densifyXY of the base reach this override; v is a copy, so the insertion
    // cannot disturb the value it is given.
    TFloat3d v;
    getVertex(Au, v);
    insert(Aafter, v, 0);
}

void TDBOutline3dAbstract::linelateZ(double AtinyAlpha) {
    // An is the first of three consecutive points. With plan steps of 10 and heights 0, 1, 2 the
    // legs become (-10, -1) and (10, 1), exactly opposite, as on a straight slope.
    linelateBy(AtinyAlpha, [this](int32_t An) {
        const TFloat3d& a = item3d(An);
        const TFloat3d& m = item3d(An + 1);
        const TFloat3d& b = item3d(An + 2);
        // The two legs in the profile plane: back along the plan distance, forward along it.
        const TFloat2d legA = makeFloat2d(-getDistance2d(m.f2d, a.f2d), a.z - m.z);
        const TFloat2d legB = makeFloat2d(getDistance2d(m.f2d, b.f2d), b.z - m.z);
        return getAngleBetween2d(legA, legB);
    });
}

void TDBOutline3dAbstract::pan(const TFloat3d& Adelta) {
    for (int32_t i = 1; i <= count(); ++i) {
        TFloat3d* p = getItemFloat3dData(i);
        p->x += Adelta.x;
        p->y += Adelta.y;
        p->z += Adelta.z;
    }
    refresh();
}

void TDBOutline3dAbstract::panZ(double Adz) {
    pan(makeFloat3d(0.0, 0.0, Adz));
}

void TDBOutline3dAbstract::minus(const TFloat3d& Adelta) {
    pan(makeFloat3d(-Adelta.x, -Adelta.y, -Adelta.z));
}

void TDBOutline3dAbstract::transform(const THeightTransformerInterface& Atransformer) {
    for (int32_t i = 1; i <= count(); ++i) {
        TFloat3d* p = getItemFloat3dData(i);
        // Read only after the transformer reports success; otherwise the point keeps its height.
        double zz;
        if (Atransformer.transform(p->z, zz))
            p->z = zz;
    }
    refresh();
}

void TDBOutline3dAbstract::transform(const TTransformFunc3d& Atransform) {
    for (int32_t i = 1; i <= count(); ++i) {
        TFloat3d* p = getItemFloat3dData(i);
        *p = Atransform(*p);
    }
    refresh();
}

void TDBOutline3dAbstract::project(const TProjectorInterface& Aprojector) {
    for (int32_t i = 1; i <= count(); ++i) {
        TFloat3d* p = getItemFloat3dData(i);
        double z;
        if (Aprojector.project(p->f2d, z))
            p->z = z;
    }
    refresh();
}

void TDBOutline3dAbstract::calcShift(double Ashift, TDBOutlineAbstract& res, bool ArestrictedInsert) const {
    auto* res3d = dynamic_cast<TDBOutline3dAbstract*>(&res);
    if (res3d == nullptr)
        TDBOutlineAbstract::calcShift(Ashift, res, ArestrictedInsert);
    else
        shiftInto(Ashift, nullptr, *res3d, ArestrictedInsert);
}

void TDBOutline3dAbstract::calcShift(double Ashift, const TGetZProc& AgetZ, TDBOutlineAbstract& res,
                                     bool ArestrictedInsert) const {
    auto* res3d = dynamic_cast<TDBOutline3dAbstract*>(&res);
    if (res3d == nullptr)
        TDBOutlineAbstract::calcShift(Ashift, res, false);
    else
        shiftInto(Ashift, &AgetZ, *res3d, ArestrictedInsert);
}

void TDBOutline3dAbstract::shiftInto(double Ashift, const TGetZProc* AgetZ, TDBOutline3dAbstract& res,
                                     bool ArestrictedInsert) const {
    // res is emptied before this outline is read, so the two must be different objects. With fewer
    // than two points res stays empty.
    res.clear();
    if (count() < 2)
        return;
    res.setSwaped(m_swaped);
    forEachShiftPoint(Ashift, ArestrictedInsert, [&](int32_t Ai, const TFloat2d& Ap) {
        // Starting from the source height means that a callback which does not set z keeps that
        // height.
        double z = item3d(Ai).z;
        if (AgetZ != nullptr)
            (*AgetZ)(Ap, z);
        res.add(Ap, z, getItemFlagData(Ai));
    });
    res.refresh();
}

void TDBOutline3dAbstract::save(TTextOutput& Atopf, const TFloat3d& Azero, bool Axy) const {
    for (int32_t i = 1; i <= count(); ++i) {
        const TFloat3d& p = item3d(i);
        const std::string x = floatToStr(p.x + Azero.x, 8);
        const std::string y = floatToStr(p.y + Azero.y, 8);
        Atopf.write(Axy ? x : y);
        Atopf.write("\t");
        Atopf.write(Axy ? y : x);
        Atopf.write("\t");
        Atopf.writeln(floatToStr(p.z + Azero.z, 8));
    }
}

bool TDBOutline3dAbstract::save(const std::string& Afilename, const TFloat3d& Azero, bool Axy) const {
    TTextOutputFile file(Afilename, DECODING_CODEPAGE, false, true);
    save(file, Azero, Axy);
    return file.flush();
}

} // namespace vx
