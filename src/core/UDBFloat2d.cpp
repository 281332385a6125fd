/*
 * Measures, edits, trims and stores a list of number pairs kept in the base class's item storage.
 * Items are numbered from 1 to maxind(). getMinMax feeds the two diameter queries, while pan,
 * scale and trim rewrite items in place and leave their number unchanged. Both loaders add to what
 * the list already holds, so a caller who wants just the loaded pairs starts with an empty list.
 */
#include "core/UDBFloat2d.h"

#include <cmath>
#include <cstdio>

#include "core/UDataStream.h"
#include "core/UStrNumbers.h"
#include "core/UXMLTag.h"

namespace vx {

VX_REGISTER_CLASS(TDBFloat2d, TDBAbstract)

TDBFloat2d::TDBFloat2d(int32_t Aautoinc) : TDBAbstract(sizeof(TFloat2d), Aautoinc) {}

// The result of getMinMax can be ignored here: for an empty list it has already zeroed both
// corners, which yields (0, 0).
TFloat2d TDBFloat2d::getDiamX() const {
    TFloat2d mmin, mmax;
    getMinMax(mmin, mmax);
    return makeFloat2d(mmin.x, mmax.x);
}

TFloat2d TDBFloat2d::getDiamY() const {
    TFloat2d mmin, mmax;
    getMinMax(mmin, mmax);
    return makeFloat2d(mmin.y, mmax.y);
}

double TDBFloat2d::getLength() const {
    double sum = 0.0;
    // Starts at the second item so that i - 1 exists; an empty list or a single item leaves the
    // sum at 0.
    for (int32_t i = 2; i <= maxind(); ++i)
        sum += getDistance2d(*getItemData(i - 1), *getItemData(i));
    return sum;
}

bool TDBFloat2d::getMinMax(TFloat2d& mmin, TFloat2d& mmax) const {
    if (!hasData()) {
        mmin.zero();
        mmax.zero();
        return false;
    }
    // Seeding with the first item instead of zero matters when zero is outside the data: for (3,
    // 4) and (5, 6) a zero seed would give 0 as the smallest x.
    mmin = mmax = *getItemData(1);
    for (int32_t i = 2; i <= maxind(); ++i) {
        const TFloat2d& p = *getItemData(i);
        mmin.init(std::min(mmin.x, p.x), std::min(mmin.y, p.y));
        mmax.init(std::max(mmax.x, p.x), std::max(mmax.y, p.y));
    }
    return true;
}

std::string TDBFloat2d::getDefinition() const {
    std::string text;
    for (int32_t i = 1; i <= maxind(); ++i) {
        if (i > 1)
            text += "\\n";
        text += floatToStr(getItemData(i)->x, 8) + " " + floatToStr(getItemData(i)->y, 8);
    }
    return text;
}

void TDBFloat2d::pan(double Adx, double Ady) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat2d* p = getItemData(i);
        p->init(p->x + Adx, p->y + Ady);
    }
}

// Scales about the origin, so positions move as well as sizes: (4, 3) scaled by 2 and 0.5 becomes
// (8, 1.5).
void TDBFloat2d::scale(double Ax, double Ay) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat2d* p = getItemData(i);
        p->init(p->x * Ax, p->y * Ay);
    }
}

namespace {

// z of the segment Aa-Ab at station At; false when the segment has (almost) no extent in t.
bool interpolateAt(const TFloat2d& Aa, const TFloat2d& Ab, double At, double& Az) {
    const double dt = Ab.t - Aa.t;
    // Guards the division below. Az stays unset on this path, so trim uses z only after a true
    // result.
    if (std::fabs(dt) <= EPS)
        return false;
    Az = Aa.z + (At - Aa.t) / dt * (Ab.z - Aa.z);
    return true;
}

} // namespace

void TDBFloat2d::trim(const TFloat2d& AT, bool Adirection) {
    const int32_t n = maxind();
    if (n == 0)
        return;
    for (int32_t i = 2; i <= n; ++i) {
        const double prev = getItemData(i - 1)->t;
        const double next = getItemData(i)->t;
        // The comparison is strict, so neighbours with equal t are accepted. A curve running
        // against Adirection is left before any item has changed.
        if (Adirection ? next < prev : prev < next)
            return;
    }
    const int32_t largest = Adirection ? n : 1;
    const int32_t smallest = Adirection ? 1 : n;
    auto fill = [&](int32_t Afrom, int32_t Ato, const TFloat2d& Avalue) {
        for (int32_t i = Afrom; i <= Ato; ++i)
            *getItemData(i) = Avalue;
    };
    // The whole curve lies below the range, so its items collapse onto the one with the largest t:
    // (0, 1), (1, 2) with range 5 to 6 becomes (1, 2) twice.
    if (AT.min > getItemData(largest)->t) {
        fill(1, n, *getItemData(largest));
        return;
    }
    if (getItemData(smallest)->t > AT.max) {
        fill(1, n, *getItemData(smallest));
        return;
    }
    double z;
    if (Adirection) {
        // k stops at the first item past AT.min, and the items before it move to the cut. For (0,
        // 10), (10, 20), (20, 30) and range 5 to 15, k is 2 and item 1 becomes (5, 15).
        int32_t k = 1;
        while (k < n && getItemData(k)->t < AT.min + EPS)
            ++k;
        if (k > 1 && interpolateAt(*getItemData(k - 1), *getItemData(k), AT.min, z))
            fill(1, k - 1, makeFloat2d(AT.min, z));
        // Works on the items as the lower cut left them. This also holds when one segment spans
        // the range, because the moved item still lies on the same line.
        int32_t m = n;
        while (m > 1 && getItemData(m)->t + EPS > AT.max)
            --m;
        if (m < n && interpolateAt(*getItemData(m), *getItemData(m + 1), AT.max, z))
            fill(m + 1, n, makeFloat2d(AT.max, z));
    } else {
        // Mirror of the ascending case: the low end of the range is now cut at the back of the
        // list and the high end at the front.
        int32_t k = n;
        while (k > 1 && getItemData(k)->t < AT.min + EPS)
            --k;
        if (k < n && interpolateAt(*getItemData(k), *getItemData(k + 1), AT.min, z))
            fill(k + 1, n, makeFloat2d(AT.min, z));
        int32_t m = 1;
        while (m < n && getItemData(m)->t + EPS > AT.max)
            ++m;
        if (m > 1 && interpolateAt(*getItemData(m - 1), *getItemData(m), AT.max, z))
            fill(1, m - 1, makeFloat2d(AT.max, z));
    }
}

bool TDBFloat2d::isClosed() const {
    // Without the minimum of three, a single item or two equal points would count as closed.
    return maxind() >= 3 && getDistance2d(*getItemData(1), *getItemData(maxind())) < EPS;
}

bool TDBFloat2d::isDisjunct(const TFloat2d& Af2d) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TFloat2d& r = *getItemData(i);
        if (r.b >= Af2d.x && Af2d.y >= r.a)
            return false;
    }
    return true;
}

void TDBFloat2d::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i)
        Astream.writeFloat(*getItemData(i));
}

void TDBFloat2d::loadFromStream(TDataStreamInterface& Astream) {
    const int32_t n = loadFromStreamBase(Astream);
    // The count comes from the stream, so the loop also ends at the first error; a pair is added
    // just when its read succeeded.
    for (int32_t i = 0; i < n && Astream.error() == 0; ++i) {
        TFloat2d p{};
        Astream.readFloat(p);
        if (Astream.error() == 0)
            add(p);
    }
}

void TDBFloat2d::save(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        Axmltag.newChild("d")->setParamFloat2d("f2d", *getItemData(i));
}

void TDBFloat2d::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* d = Axmltag.getChildAt(i);
        if (d->m_tagid != "d")
            continue;
        // "f2d" takes precedence over "t" and "z"; a child with just one of the latter two adds
        // nothing.
        if (d->hasParam("f2d"))
            add(d->getParamFloat2d("f2d"));
        else if (d->hasParam("t") && d->hasParam("z"))
            add(d->getParamFloat("t", 0.0), d->getParamFloat("z", 0.0));
    }
}

void TDBFloat2d::dump() const {
    for (int32_t i = 1; i <= maxind(); ++i)
        std::printf("%s\n", getItemData(i)->getText(2).c_str());
}

} // namespace vx
