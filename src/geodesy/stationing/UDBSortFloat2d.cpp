/*
 * Keeps curves as points sorted by station, and evaluates, edits, trims and stores them. Indices
 * run from 1; a value between two points goes from getValue through getValueInd to evaluate, which
 * blends the neighbours by the data model. Edits that can upset the station order sort again, and
 * m_rangey, the range of the values, is widened as points are added. Trimming starts in
 * tryTrimToZ, lets intersectZ put points on the crossings before trimZ clamps values, shifts whole
 * domains with manipulate, and ends by cutting both curves to the stretch between their outer
 * crossings.
 */
#include "geodesy/stationing/UDBSortFloat2d.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UParser.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/USeparatorGuard.h"
#include "core/UStrNumbers.h"
#include "core/UTextOutput.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "geodesy/projections/UGeoKoordsServer.h"
#include "geodesy/stationing/UStation.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TDBAbstractSortFloatCalc, TDBAbstractSortFloat)
VX_REGISTER_ABSTRACT_CLASS(TDBAbstractSortFloat2d, TDBAbstractSortFloatCalc)
VX_REGISTER_ABSTRACT_CLASS(TDBAbstractSortFloat2dConstantModel, TDBAbstractSortFloat2d)
VX_REGISTER_CLASS(TDBSortFloat2d, TDBAbstractSortFloat2dConstantModel)

namespace {

// The warning that a pair of trimming modes cannot be combined.

// Every curve item begins with its point; the subclasses only choose the item size.
const TFloat2d& pointAt(const TDBAbstract& Acurve, int32_t Aind) {
    return *static_cast<const TFloat2d*>(Acurve.getItem(Aind));
}
TFloat2d& pointAt(TDBAbstract& Acurve, int32_t Aind) {
    return *static_cast<TFloat2d*>(Acurve.getItem(Aind));
}

} // namespace

// --- TDBAbstractSortFloatCalc --------------------------------------------------------------

std::string TDBAbstractSortFloatCalc::getDataModelName(int32_t Amodel) {
    // The place in the table is the model number less one, so 10 gives "Schramm"; the order of the
    // names must follow the constants.
    static const char* const names[] = {
        "linear",        "Linkswert", "Rechtswert", "Mimimum", "Maximum",  "logarithmisch X, linear Y",
        "logarithmisch", "reziprok",  "Bloss",      "Schramm", "Bloss 1f", "Schramm 1f"};
    if (Amodel >= DATAMODEL_LINEAR && Amodel <= DATAMODEL_SCHRAMM1F)
        return names[Amodel - 1];
    return "UNBEKANNT";
}

double TDBAbstractSortFloatCalc::evaluate(int32_t Amodel, double Ax0, double Ay0, double Ax1, double Ay1,
                                          double Ax) {
    const double dx = Ax1 - Ax0;
    // The relative position, 0 at the left point and 1 at the right one. The linear, left, right,
    // min and max cases do not use it, so a zero dx does not reach their results through t.
    const double t = (Ax - Ax0) / dx;
    switch (Amodel) {
    case DATAMODEL_LINEAR: {
        // Two points on one station would give an infinite slope; a huge finite one keeps
        // the arithmetic defined.
        const double slope = std::abs(dx) < EPS ? MAX_VALID : (Ay1 - Ay0) / dx;
        // From (0, 0) to (10, 5) the slope is 0.5, so station 4 gives 2.
        return Ay0 + slope * (Ax - Ax0);
    }
    case DATAMODEL_LEFT:
        return Ay0;
    case DATAMODEL_RIGHT:
        return Ay1;
    case DATAMODEL_MIN:
        return std::min(Ay0, Ay1);
    case DATAMODEL_MAX:
        return std::max(Ay0, Ay1);
    case DATAMODEL_LOGLINEAR:
        // Straight in the logarithm of the value, so both values must be positive: halfway between
        // 1 and 100 the result is 10.
        return std::exp(std::log(Ay0) + t * (std::log(Ay1) - std::log(Ay0)));
    case DATAMODEL_LOG:
        // Straight in the logarithms of station and value, so the stations must be positive as
        // well: from (1, 1) to (100, 100), station 10 gives 10.
        return std::exp(std::log(Ay0) + (std::log(Ax) - std::log(Ax0)) * (std::log(Ay1) - std::log(Ay0)) /
                                            (std::log(Ax1) - std::log(Ax0)));
    case DATAMODEL_RECIPROCAL:
        // The product of station and value runs linearly, and dividing by Ax gives the value back,
        // so Ax must not be zero. From (1, 6) to (3, 4) the products are 6 and 12; at station 2
        // the product is 9 and the value 4.5.
        return Ax0 * Ay0 / Ax + (Ax0 * Ay0 - Ax1 * Ay1) / (Ax0 - Ax1) * (1.0 - Ax0 / Ax);
    case DATAMODEL_BLOSS:
        // A cubic that leaves and arrives with zero slope; at t = 0.25 it has covered 0.0625 * 2.5
        // = 0.15625 of the step.
        return Ay0 + (Ay1 - Ay0) * t * t * (3.0 - 2.0 * t);
    case DATAMODEL_SCHRAMM:
        // Two parabolas that meet halfway with equal value and slope: 0.125 of the step is covered
        // at t = 0.25, and 0.875 at t = 0.75.
        if (Ax < (Ax0 + Ax1) * 0.5)
            return Ay0 + 2.0 * (Ay1 - Ay0) * t * t;
        else {
            const double u = (Ax1 - Ax) / dx;
            return Ay1 - 2.0 * (Ay1 - Ay0) * u * u;
        }
    case DATAMODEL_BLOSS1F:
        // The first half of a smooth step: falling to zero, or rising from zero to y1.
        if (Ay1 == 0.0) {
            // s runs from 0 to 0.5, where s * s * (3 - 2 * s) is 0.5, so the value arrives exactly
            // at zero.
            const double s = (Ax - Ax0) / (2.0 * dx);
            return Ay0 - 2.0 * Ay0 * s * s * (3.0 - 2.0 * s);
        } else {
            // Here s runs from 0.5 to 1, which gives 0 at the left point and Ay1 at the right one.
            // Ay0 plays no part: a right value other than zero is taken to mean a rise from zero.
            const double s = ((Ax - Ax0) + dx) / (2.0 * dx);
            return 2.0 * Ay1 * s * s * (3.0 - 2.0 * s) - Ay1;
        }
    case DATAMODEL_SCHRAMM1F:
        // The same choice as above with single parabolas: the fall starts with zero slope, the
        // rise ends with zero slope and has reached 0.75 of Ay1 halfway.
        if (Ay1 == 0.0)
            return Ay0 - Ay0 * t * t;
        return Ay1 * (2.0 * t - t * t);
    case DATAMODEL_SINE:
        // The sine term takes the slope to zero at both ends; at t = 0.25 the factor is 0.25 -
        // 0.159 = 0.091.
        return Ay0 + (Ay1 - Ay0) * (t - std::sin(2.0 * std::numbers::pi * t) / (2.0 * std::numbers::pi));
    default:
        // An unknown model number behaves like the left-value model.
        return Ay0;
    }
}

// --- TDBAbstractSortFloat2d ----------------------------------------------------------------

void TDBAbstractSortFloat2d::reset() {
    m_rangey.zero();
    TDBAbstractSortFloatCalc::reset();
}

void TDBAbstractSortFloat2d::assign(const TDBAbstract& Asource) {
    TDBAbstractSortFloatCalc::assign(Asource);
    // A source that is not such a curve has no value range to copy, so the present one stays.
    if (const auto* curve = dynamic_cast<const TDBAbstractSortFloat2d*>(&Asource))
        m_rangey = curve->m_rangey;
}

int32_t TDBAbstractSortFloat2d::addItemAt(int32_t Aind, const void* Aitem) {
    // The range must be widened before the item goes in: widenRange recognises the first point by
    // the curve still being empty, and would otherwise merge it with whatever the range held
    // before.
    widenRange(static_cast<const TFloat2d*>(Aitem)->y);
    return TDBAbstractSortFloatCalc::addItemAt(Aind, Aitem);
}

void TDBAbstractSortFloat2d::widenRange(double Ay) {
    if (!hasData()) {
        m_rangey.init(Ay);
        return;
    }
    m_rangey.x = std::min(m_rangey.x, Ay);
    m_rangey.y = std::max(m_rangey.y, Ay);
}

void TDBAbstractSortFloat2d::recalcRange() {
    // Starts inverted so that the first value sets both ends; an empty curve keeps the inverted
    // range. Needed after changes that may narrow the range, which widening alone cannot follow.
    m_rangey.init(MAX_VALID, -MAX_VALID);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const double y = pointAt(*this, i).y;
        m_rangey.x = std::min(m_rangey.x, y);
        m_rangey.y = std::max(m_rangey.y, y);
    }
}

// This class itself takes no points: add reports index 0 and insert does nothing.
int32_t TDBAbstractSortFloat2d::add(const TFloat2d&) {
    return 0;
}

void TDBAbstractSortFloat2d::insert(int32_t, const TFloat2d&) {}

int32_t TDBAbstractSortFloat2d::add(double Ax, double Ay) {
    TFloat2d vertex;
    vertex.init(Ax, Ay);
    return add(vertex);
}

double TDBAbstractSortFloat2d::getValue(double Aid) const {
    // The curve's hot path: a bisection on the block itself. Callers mostly walk along the
    // stations, where the predictable branches of a plain bisection beat a branch-free one.
    const int32_t count = maxind();
    if (count == 0)
        return 0.0;
    const auto* block = static_cast<const std::byte*>(getDataPtr());
    const ptrdiff_t size = m_itemSize;
    const auto stationAt = [block, size](int32_t Aind) {
        return reinterpret_cast<const TFloat2d*>(block + Aind * size)->x;
    };
    // Invariant: the points before lo lie below Aid, those from hi on do not. This relies on the
    // points being sorted. Positions here count from 0, so lo ends as the number of points below
    // Aid.
    int32_t lo = 0;
    int32_t hi = count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (stationAt(mid) < Aid)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Points with a station below Aid.
    const int32_t below = lo;
    // The first point at Aid, else the last one before it.
    const int32_t left = below < count && stationAt(below) == Aid ? below + 1 : below;
    // With stations 0, 10 and 20, an Aid of 15 gives left = 2 and blends points 2 and 3; 10 gives
    // left = 2 and is met exactly. Before the first point left is 0, and beyond the last one left
    // + 1 is no index; getValueInd handles both by holding the end value.
    return getValueInd(Aid, left, left + 1);
}

double TDBAbstractSortFloat2d::getValueInd(double Aid, int32_t AindL, int32_t AindR) const {
    // A left index outside the curve means that Aid lies beyond its ends, where the curve
    // continues level with its first or last value.
    if (!checkIndex(AindL)) {
        if (!hasData())
            return 0.0;
        const TFloat2d& first = pointAt(*this, 1);
        return Aid < first.x ? first.y : pointAt(*this, maxind()).y;
    }
    const TFloat2d& p0 = pointAt(*this, AindL);
    if (!checkIndex(AindR))
        return p0.y;
    const TFloat2d& p1 = pointAt(*this, AindR);
    // Within EPS of a point its own value is taken, the left point first. Two points closer
    // together than about twice EPS therefore do not get as far as evaluate, which would divide by
    // their tiny distance.
    if (Aid < p0.x + EPS)
        return p0.y;
    if (p1.x < Aid + EPS)
        return p1.y;
    return evaluate(getDataModel(AindL), p0.x, p0.y, p1.x, p1.y, Aid);
}

// Gives the value the curve would have at Aid if point Aind were not there, by bridging its two
// neighbours. At an end only one neighbour is left, whose value is returned whatever Aid is; a
// lone point returns its own value.
double TDBAbstractSortFloat2d::getValueInd(double Aid, int32_t Aind) const {
    if (!hasData())
        return 0.0;
    const int32_t count = maxind();
    if (Aind <= 0)
        return pointAt(*this, 1).y;
    if (Aind == 1)
        return pointAt(*this, count >= 2 ? 2 : 1).y;
    if (Aind == count)
        return pointAt(*this, count - 1).y;
    if (Aind > count)
        return pointAt(*this, count).y;
    return getValueInd(Aid, Aind - 1, Aind + 1);
}

// Changes values in place without touching m_rangey, so panY, multiply and orientate follow it
// with their own update of the range.
template <class F>
void TDBAbstractSortFloat2d::forEachValue(const F& Af) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        double& y = pointAt(*this, i).y;
        y = Af(y);
    }
}

void TDBAbstractSortFloat2d::pan(double Adx, double Ady) {
    if (!hasData())
        return;
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat2d& p = pointAt(*this, i);
        // One shift for every station keeps the order, so no sorting is needed here, unlike in
        // panStations.
        p.x += Adx;
        p.y += Ady;
    }
    m_rangey.x += Ady;
    m_rangey.y += Ady;
}

void TDBAbstractSortFloat2d::panY(double Ady) {
    forEachValue([Ady](double Ay) { return Ay + Ady; });
    m_rangey.x += Ady;
    m_rangey.y += Ady;
}

void TDBAbstractSortFloat2d::scale(double Ax, double Ay) {
    for (int32_t i = 1; i <= maxind(); ++i)
        pointAt(*this, i).x *= Ax;
    multiply(Ay);
}

void TDBAbstractSortFloat2d::multiply(double Ay) {
    forEachValue([Ay](double Avalue) { return Avalue * Ay; });
    // A negative factor swaps the ends: the range -2 to 5 times -3 gives 6 and -15, which has to
    // be stored as -15 to 6.
    const double a = m_rangey.x * Ay;
    const double b = m_rangey.y * Ay;
    m_rangey.init(std::min(a, b), std::max(a, b));
}

void TDBAbstractSortFloat2d::orientate(bool Adirection) {
    if (!hasData())
        return;
    forEachValue([Adirection](double Ay) { return Adirection ? std::abs(Ay) : -std::abs(Ay); });
    // The old limits do not tell the smallest magnitude, so the points are read again: the values
    // -5 and 3 become 5 and 3, and the range 3 to 5.
    recalcRange();
}

void TDBAbstractSortFloat2d::panStations(double Astart, double Adelta) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat2d& p = pointAt(*this, i);
        // A point at Astart itself moves too, even if rounding puts it slightly before. A negative
        // Adelta can carry points past earlier ones, hence the sort.
        if (p.x > Astart - EPS)
            p.x += Adelta;
    }
    sort();
}

void TDBAbstractSortFloat2d::invertStations(double Alength) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat2d& p = pointAt(*this, i);
        // Mirroring reverses the order: with a length of 100 the stations 0, 30, 100 become 100,
        // 70, 0 until they are sorted.
        p.x = Alength - p.x;
    }
    sort();
}

void TDBAbstractSortFloat2d::remapStations(double Astart, double Aend, double AnewStart, double AnewEnd) {
    // Astart and Aend must differ. Mapping 0 to 100 onto 200 to 150 gives the factor -0.5, so
    // station 40 lands on 180; such a reversed target is why the points are sorted again.
    const double factor = (AnewEnd - AnewStart) / (Aend - Astart);
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat2d& p = pointAt(*this, i);
        p.x = AnewStart + (p.x - Astart) * factor;
    }
    sort();
}

int32_t TDBAbstractSortFloat2d::optimize(double Aeps) {
    int32_t total = 0;
    int32_t removed;
    // Removing a point gives its neighbours new partners, so passes repeat until one removes
    // nothing. The first and last points are not tested. Each test is made against the points
    // still present, so small deviations from the starting curve can add up to more than Aeps.
    do {
        removed = 0;
        int32_t ind = 2;
        while (ind < maxind()) {
            const TFloat2d& p = pointAt(*this, ind);
            if (std::abs(p.y - getValueInd(p.x, ind)) <= Aeps) {
                // The next point moves into this index, so ind stays where it is.
                deleteItem(ind);
                ++removed;
            } else {
                ++ind;
            }
        }
        total += removed;
    } while (removed > 0);
    return total;
}

TFloat2d TDBAbstractSortFloat2d::getExtrema(const TFloat2d& Adefb) const {
    TFloat2d result;
    // An empty curve returns this inverted range, which a caller can recognise by x being greater
    // than y.
    result.init(MAX_VALID, -MAX_VALID);
    if (!hasData())
        return result;
    const auto widen = [&result](double Ay) {
        result.x = std::min(result.x, Ay);
        result.y = std::max(result.y, Ay);
    };
    // The loop takes in only points strictly inside the range; the values at its two ends are
    // added separately below, interpolated if no point lies there.
    int32_t ind = searchIndexMode(Adefb.x, SEARCH_MODE_AFTER_EQUAL);
    if (ind <= 0)
        ind = 1;
    for (; ind <= maxind() && pointAt(*this, ind).x < Adefb.y; ++ind)
        if (pointAt(*this, ind).x > Adefb.x)
            widen(pointAt(*this, ind).y);
    // At a range end that is a point, a step there belongs to the other side of the range.
    const int32_t atStart = searchIndexEps(Adefb.x, EPS);
    // With the right-value model and the points (0, 1) and (10, 5), the range 0 to 10 holds only
    // the value 5: the 1 applies up to station 0 and is left out.
    if (atStart == 0 || getDataModel(atStart) != DATAMODEL_RIGHT)
        widen(getValue(Adefb.x));
    const int32_t atEnd = searchIndexEps(Adefb.y, EPS);
    if (atEnd == 0 || getDataModel(atEnd) != DATAMODEL_LEFT)
        widen(getValue(Adefb.y));
    return result;
}

bool TDBAbstractSortFloat2d::writeASCII(const std::string& Afilename) const {
    TTextOutputFile out(Afilename, DECODING_CODEPAGE, false, true);
    const std::string separator = std::string(1, getColumnSeparator()) + " ";
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TFloat2d& p = pointAt(*this, i);
        // Stations are rounded to 3 decimals and values to 8, so points closer together than that
        // can share a written station.
        out.writeln(floatToStr(p.x, 3) + separator + floatToStr(p.y, 8));
    }
    return out.flush();
}

// --- TDBAbstractSortFloat2dConstantModel ---------------------------------------------------

void TDBAbstractSortFloat2dConstantModel::assign(const TDBAbstract& Asource) {
    TDBAbstractSortFloat2d::assign(Asource);
    if (const auto* curve = dynamic_cast<const TDBAbstractSortFloat2dConstantModel*>(&Asource))
        m_model = curve->m_model;
}

void TDBAbstractSortFloat2dConstantModel::writeToStream(TDataStreamInterface& Astream) const {
    TDBAbstractSortFloat2d::writeToStream(Astream);
    writeModelAndRange(Astream);
}

void TDBAbstractSortFloat2dConstantModel::loadFromStream(TDataStreamInterface& Astream) {
    TDBAbstractSortFloat2d::loadFromStream(Astream);
    loadModelAndRange(Astream);
}

void TDBAbstractSortFloat2dConstantModel::writeModelAndRange(TDataStreamInterface& Astream) const {
    // Model, lower limit, upper limit: loadModelAndRange reads in this order, so both methods must
    // change together.
    Astream.writeInt(m_model);
    Astream.writeFloat(m_rangey.x);
    Astream.writeFloat(m_rangey.y);
}

void TDBAbstractSortFloat2dConstantModel::loadModelAndRange(TDataStreamInterface& Astream) {
    // Read into locals first, so that a stream ending too early leaves the model and range as they
    // were.
    int32_t model = m_model;
    TFloat2d range = m_rangey;
    Astream.readInt(model);
    Astream.readFloat(range.x);
    Astream.readFloat(range.y);
    if (Astream.error() != 0)
        return;
    m_model = model;
    m_rangey = range;
}

// --- TDBSortFloat2d ------------------------------------------------------------------------

TDBSortFloat2d::TDBSortFloat2d(int32_t Aautoinc, int32_t Amodel)
    : TDBAbstractSortFloat2dConstantModel(sizeof(TFloat2d), Aautoinc, Amodel) {}

std::unique_ptr<TDBAbstractSortFloat2d> TDBSortFloat2d::clone() const {
    // The linear model given here is only a start; assign replaces it with the model of this
    // curve.
    auto copy = std::make_unique<TDBSortFloat2d>(64, DATAMODEL_LINEAR);
    copy->assign(*this);
    return copy;
}

void TDBSortFloat2d::insert(int32_t Aind, const TFloat2d& Avertex) {
    // Aind is the number of points that stay in front, so 0 puts the vertex first, and a negative
    // index counts as 0. The place comes from the index and not from the station, so the caller
    // must keep the order.
    addItemAt(std::max(Aind, 0), &Avertex);
}

void TDBSortFloat2d::addStations(const TDBAbstractSortFloat& Adb) {
    for (int32_t i = 1; i <= Adb.maxind(); ++i) {
        const double station = Adb.keyAt(i);
        // The new point lies on the curve. A linear curve keeps its shape, while models such as
        // Bloss start their blend afresh at each point and so change between the neighbours.
        if (!contains(station))
            add(station, getValue(station));
    }
}

void TDBSortFloat2d::pan(const TDBAbstractSortFloat2d& Adb, bool Aaddstations, double Amul) {
    // Without the extra stations a bend of Adb between two own points would be lost: adding (0,
    // 0), (5, 4), (10, 0) to a flat curve with points at 0 and 10 would leave it flat.
    if (Aaddstations)
        addStations(Adb);
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat2d& p = pointAt(*this, i);
        p.y += Amul * Adb.getValue(p.x);
    }
    // Each value moves by a different amount, so the range cannot simply be shifted.
    recalcRange();
}

void TDBSortFloat2d::cutToRange(double ArangeMin, double ArangeMax) {
    if (hasData()) {
        // The cut should end exactly on its limits, so points are put there first while both
        // neighbours still exist: a linear curve from (0, 0) to (10, 10) cut to 2 to 8 gains (2,
        // 2) and (8, 8). A limit beyond the curve's ends gets no point, so the curve is not
        // lengthened.
        const TFloat2d range = rangeId();
        if (ArangeMin >= range.x && ArangeMin <= range.y) {
            const int32_t after = searchIndexMode(ArangeMin, SEARCH_MODE_FIRST_NOT_SMALLER);
            if (checkIndex(after) && keyAt(after) > ArangeMin + EPS)
                add(ArangeMin, getValue(ArangeMin));
        }
        if (ArangeMax >= range.x && ArangeMax <= range.y) {
            const int32_t before = searchIndexMode(ArangeMax, SEARCH_MODE_LAST_EQUAL);
            if (checkIndex(before) && keyAt(before) < ArangeMax - EPS)
                add(ArangeMax, getValue(ArangeMax));
        }
    }
    TDBAbstractSortFloat2dConstantModel::cutToRange(ArangeMin, ArangeMax);
}

double TDBSortFloat2d::getIntervalLength(double Amin, double Amax) const {
    double length = 0.0;
    for (int32_t i = 1; i < maxind(); ++i) {
        const TFloat2d& p = pointAt(*this, i);
        // Only the value at the start of a segment decides, with Amin excluded and Amax included.
        // For (0, 1), (10, 5), (30, 1), (35, 0) and the limits 0 and 1, the first and third
        // segments count, giving 10 + 5 = 15.
        if (Amin < p.y && p.y < Amax + EPS)
            length += pointAt(*this, i + 1).x - p.x;
    }
    return length;
}

void TDBSortFloat2d::writeToStream(TDataStreamInterface& Astream) const {
    // The points stand between the base data and the model with its range; loadFromStream depends
    // on this order.
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i)
        Astream.writeFloat(pointAt(*this, i));
    writeModelAndRange(Astream);
}

void TDBSortFloat2d::loadFromStream(TDataStreamInterface& Astream) {
    const int32_t count = loadFromStreamBase(Astream);
    for (int32_t i = 0; i < count; ++i) {
        TFloat2d p{};
        Astream.readFloat(p);
        // Points read before the error stay in the curve; the model and the range are then not
        // read.
        if (Astream.error() != 0)
            return;
        // Stored sorted: appended as they come.
        addItemAt(maxind(), &p);
    }
    loadModelAndRange(Astream);
}

void TDBSortFloat2d::load(const TXMLTag& Axmltag) {
    // A missing attribute means linear, matching write, which leaves it out in that case. Points
    // already in the curve are kept, as nothing is reset here.
    m_model = Axmltag.getParamInt("model", DATAMODEL_LINEAR);
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* child = Axmltag.getChildAt(i);
        if (child->m_tagid == "d")
            add(child->getParamFloat("x", 0.0), child->getParamFloat("y", 0.0));
    }
}

void TDBSortFloat2d::write(TXMLTag& Axmltag) const {
    if (m_model != DATAMODEL_LINEAR)
        Axmltag.setParamInt("model", m_model);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TFloat2d& p = pointAt(*this, i);
        TXMLTag* child = Axmltag.newChild("d");
        child->setParamFloat("x", p.x);
        child->setParamFloat("y", p.y);
    }
}

int32_t TDBSortFloat2d::loadASCII(const std::string& AIDstr, double Amul, const std::string& Afilename) {
    reset();
    m_name = Afilename;
    TSeparatorGuard separators;
    try {
        auto file = std::make_unique<TDataStreamFile>(Afilename, STREAM_MODE_READ, 0);
        if (file->error() != 0)
            return file->error();
        // The parser takes ownership of the file; this plain pointer is kept to ask for read
        // errors after the loop, and is valid only while the parser lives.
        TDataStreamFile* stream = file.get();
        TParser parser(std::move(file), DECODING_CODEPAGE, TEncodingEncoder::getDefaultEncoding());
        parser.skipComment();
        // The version is set on the class and not on this parser, so both branches set it;
        // otherwise the choice made for an earlier file would apply here.
        if (parser.evalCardVersion() && parser.version() == "8000")
            TParser::setCardFileVersion8();
        else
            TParser::setCardFileVersion7();
        parser.skipComment();
        while (!parser.atEnd()) {
            parser.skipSpace();
            bool used;
            // With ids given, a line counts only if its first character is one of them, and the
            // whole id column is passed over. Characters from 0x80 up are ruled out before the
            // narrowing cast, which could turn them into a matching one. Without ids, every line
            // that is neither blank nor marked by #, * or | counts.
            if (!AIDstr.empty()) {
                const char32_t id = parser.getChar();
                used = id < 0x80 && AIDstr.find(static_cast<char>(id)) != std::string::npos;
                parser.skipColumn();
            } else {
                const char32_t ch = parser.sneakChar();
                used = !(ch == U'\r' || ch == U'\n' || ch == U'#' || ch == U'*' || ch == U'|');
            }
            if (used) {
                const double station = strToFloatSkipMark(parser.getColumn());
                parser.skipColumn();
                const double value = strToFloat(parser.getColumn());
                // With the id Z and Amul = 2, the columns Z, 12.5 and 3 become the point (12.5,
                // 6). What follows on the line is skipped.
                add(station, value * Amul);
            }
            parser.skipLine();
            parser.skipComment();
        }
        // A failed read can end the loop like the end of the file, so the error is checked before
        // the result is judged.
        if (stream->error() != 0)
            return stream->error();
        return hasData() ? 0 : RESULT_NO_DATA;
    } catch (const std::exception&) {
        // Points added before the exception remain in the curve, so the return code has to be
        // checked before it is used.
        return RESULT_BAD_FORM;
    }
}

// The families and attributes that tell a T set from a Z set.
struct TDBSortFloat2d::TBIMSetKind {
    const char* m_unnamed; // the set's name when the curve has neither name nor number
    TBIM_FAMILY m_set;
    // The attribute on the set under which its elements are listed as a table.
    TBIM_ATTRIBUTE m_elements;
    TBIM_FAMILY m_element;
    // The reference each element holds to its set; the table finds the elements through it.
    TBIM_ATTRIBUTE m_owner;
    TBIM_ATTRIBUTE m_station;
    TBIM_ATTRIBUTE m_value;
};

std::unique_ptr<TBIMObject> TDBSortFloat2d::writeToBIMAsT(TBIMStorage& Astorage) const {
    static constexpr TBIMSetKind KIND{"T (Tupel)",
                                      TBIM_FAMILY_TSET,
                                      TBIM_ATTRIBUTE_TSET_ELEMENTS,
                                      TBIM_FAMILY_TSETELEMENT,
                                      TBIM_ATTRIBUTE_TSETELEMENT_TSET,
                                      TBIM_ATTRIBUTE_TSETELEMENT_STATION,
                                      TBIM_ATTRIBUTE_TSETELEMENT_T};
    return writeToBIMSet(Astorage, KIND);
}

std::unique_ptr<TBIMObject> TDBSortFloat2d::writeToBIMAsZ(TBIMStorage& Astorage) const {
    static constexpr TBIMSetKind KIND{"Z (Tupel)",
                                      TBIM_FAMILY_ZSET,
                                      TBIM_ATTRIBUTE_ZSET_ELEMENTS,
                                      TBIM_FAMILY_ZSETELEMENT,
                                      TBIM_ATTRIBUTE_ZSETELEMENT_ZSET,
                                      TBIM_ATTRIBUTE_ZSETELEMENT_STATION,
                                      TBIM_ATTRIBUTE_ZSETELEMENT_Z};
    return writeToBIMSet(Astorage, KIND);
}

std::unique_ptr<TBIMObject> TDBSortFloat2d::writeToBIMSet(TBIMStorage& Astorage,
                                                          const TBIMSetKind& Akind) const {
    std::string name = m_name;
    // A curve without a name takes the kind's name, followed by its number if that is positive,
    // for example "Z (Tupel) 42".
    if (name.empty())
        name = m_nr > 0 ? std::string(Akind.m_unnamed) + " " + std::to_string(m_nr) : Akind.m_unnamed;
    auto set = Astorage.CreateObject();
    if (!set)
        return nullptr;
    bimAddBaseFamily(*set);
    bimSetBaseAttributes(*set, name, "");
    bimAddSourceFamily(*set);
    // Passes m_name rather than the made-up name, so that a set from an unnamed curve gets no
    // source.
    bimSetSourceAttributes(*set, m_name);
    set->AddFamily(Akind.m_set);
    // Declares the table over the owner reference, so the elements made below join it by pointing
    // at the set and need not be listed here.
    set->SetOrReset_Table(Akind.m_elements, Akind.m_owner);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TFloat2d& point = *getItemFloat2d(i);
        auto element = Astorage.CreateObject();
        if (!element)
            break;
        element->AddFamily(Akind.m_element);
        element->SetReference(Akind.m_owner, set.get());
        element->SetFloat64(Akind.m_station, point.x);
        element->SetFloat64(Akind.m_value, point.y);
    }
    return set;
}

// --- TDBAbstractSortFloat2d: intersections and trimming -----------------------------------

namespace {

// Close to the largest double, so as a starting station with either sign it limits nothing.
constexpr double FAR_STATION = 1.7e308;

// The point of the segment Ap-Aq at the level Ay; only for segments that change in value.
TFloat2d pointAtLevel(const TFloat2d& Ap, const TFloat2d& Aq, double Ay) {
    // Ap and Aq must differ in value. From (0, 2) to (10, 6) the level 3 gives t = 0.25 and
    // station 2.5.
    const double t = (Ay - Ap.y) / (Aq.y - Ap.y);
    TFloat2d s;
    s.init(Ap.x + t * (Aq.x - Ap.x), Ay);
    return s;
}

// The side tally of intersectZ.
struct TSides {
    bool below = false;
    bool above = false;
    bool crossing = false;

    // Gives -1 if nothing was below, 1 if nothing was above and 0 if the curve crosses or lies on
    // both sides. With no segment noted at all the answer is -1.
    int32_t result() const {
        if (!below && !crossing)
            return -1;
        if (!above && !crossing)
            return 1;
        return 0;
    }
};

TFloat2d unitOf(const TFloat2d& Ap, const TFloat2d& Aq) {
    TFloat2d d;
    d.init(Aq.x - Ap.x, Aq.y - Ap.y);
    const double len = std::hypot(d.x, d.y);
    // Two equal points have no direction and return the zero vector instead of dividing by zero.
    if (len > 0.0)
        d.init(d.x / len, d.y / len);
    return d;
}

// The value at Ax of the line through Ap along Ad; a direction without station extent
// keeps Ap's value.
double valueAlong(const TFloat2d& Ap, const TFloat2d& Ad, double Ax) {
    return std::fabs(Ad.x) <= EPS ? Ap.y : Ap.y + (Ax - Ap.x) * Ad.y / Ad.x;
}

} // namespace

int32_t TDBAbstractSortFloat2d::segmentAt(double Ax) const {
    // Gives the left point of the segment holding Ax, or of the nearest end segment: with stations
    // 0, 10 and 20, -5 gives 1 and 25 gives 2. Below two points it still returns 1, so callers
    // must check the count themselves.
    const int32_t last = searchIndexMode(Ax, SEARCH_MODE_LAST_EQUAL);
    return std::clamp(last, 1, std::max(maxind() - 1, 1));
}

bool TDBAbstractSortFloat2d::getIntersection(int32_t Aind, bool Aleft, const TFloat2d& AAA,
                                             const TFloat2d& AA, TFloat2d& Aintersection) const {
    const int32_t other = Aleft ? Aind - 1 : Aind + 1;
    if (!checkIndex(Aind) || !checkIndex(other))
        return false;
    const TFloat2d& p = pointAt(*this, Aind);
    const TFloat2d& q = pointAt(*this, other);
    TFloat2d d, t;
    d.init(q.x - p.x, q.y - p.y);
    // t.x is the position on the segment, with both ends included; the position on the other line
    // is not limited, so that line counts as endless both ways. From (0, 0) to (10, 10) a level
    // line at 4 gives t.x = 0.4 and the point (4, 4).
    if (!getLineIntersection2d(p, d, AAA, AA, t) || t.x < 0.0 || t.x > 1.0)
        return false;
    Aintersection.init(p.x + t.x * d.x, p.y + t.x * d.y);
    return true;
}

bool TDBAbstractSortFloat2d::getIntersectionFromLeftToRight(const TFloat2d& AAA, const TFloat2d& AA,
                                                            TFloat2d& Aintersection) const {
    for (int32_t i = 1; i < maxind(); ++i)
        if (getIntersection(i, false, AAA, AA, Aintersection))
            return true;
    Aintersection.init(0.0, 0.0);
    return false;
}

bool TDBAbstractSortFloat2d::getIntersectionFromRightToLeft(const TFloat2d& AAA, const TFloat2d& AA,
                                                            TFloat2d& Aintersection) const {
    // Looks from each point back to the one before it, so the hit with the highest segment index
    // is returned.
    for (int32_t i = maxind(); i > 1; --i)
        if (getIntersection(i, true, AAA, AA, Aintersection))
            return true;
    Aintersection.init(0.0, 0.0);
    return false;
}

bool TDBAbstractSortFloat2d::getIntersectionFromLeftToRightCut(const TFloat2d& AAA, const TFloat2d& AA,
                                                               TFloat2d& Aintersection) const {
    TFloat2d s;
    // The first segment searched can also be hit before AAA.x, so the station is checked as well.
    // Candidates go into s, which keeps a rejected one out of the result.
    for (int32_t i = segmentAt(AAA.x); i < maxind(); ++i)
        if (getIntersection(i, false, AAA, AA, s) && s.x > AAA.x - EPS) {
            Aintersection = s;
            return true;
        }
    Aintersection.init(0.0, 0.0);
    return false;
}

bool TDBAbstractSortFloat2d::getIntersectionFromRightToLeftCut(const TFloat2d& AAA, const TFloat2d& AA,
                                                               TFloat2d& Aintersection) const {
    Aintersection.init(0.0, 0.0);
    const int32_t count = maxind();
    if (count < 2 || AAA.x < pointAt(*this, 1).x)
        return false;
    // The minimum keeps start on the first point of a segment when AAA.x lies beyond the curve.
    // The segment may begin after AAA.x; the station check then turns its hits down.
    const int32_t start = std::min(searchIndexMode(AAA.x, SEARCH_MODE_FIRST_NOT_SMALLER), count - 1);
    TFloat2d s;
    for (int32_t i = start; i >= 1; --i)
        if (getIntersection(i, false, AAA, AA, s) && s.x < AAA.x + EPS) {
            Aintersection = s;
            return true;
        }
    return false;
}

bool TDBAbstractSortFloat2d::getIntersection(const TFloat2d& Astart, const TFloat2d& Adir,
                                             TFloat2d& Aintersection, int32_t& Aind, bool AfromLeft,
                                             bool Adirection, double Ady) const {
    const int32_t segments = maxind() - 1;
    for (int32_t k = 0; k < segments; ++k) {
        // With four points there are three segments, taken as 1, 2, 3 from the left or 3, 2, 1
        // from the right.
        const int32_t i = AfromLeft ? 1 + k : segments - k;
        TFloat2d p = pointAt(*this, i);
        TFloat2d q = pointAt(*this, i + 1);
        p.y += Ady;
        q.y += Ady;
        TFloat2d d, t;
        d.init(q.x - p.x, q.y - p.y);
        if (!getLineIntersection2d(p, d, Astart, Adir, t) || t.x <= -EPS || t.x >= 1.0 + EPS)
            continue;
        // Computed along the given line, so the point belongs to the curve shifted by Ady and not
        // to the stored one. Aind is the segment's left point, or its right one if Adirection is
        // set.
        Aintersection.init(Astart.x + t.y * Adir.x, Astart.y + t.y * Adir.y);
        Aind = Adirection ? i + 1 : i;
        return true;
    }
    return false;
}

int8_t TDBAbstractSortFloat2d::getIntersection(const TFloat2d& Aa, const TFloat2d& Ab, TFloat2d& Asp) const {
    const int32_t count = maxind();
    if (count < 2)
        return -1;
    const double first = pointAt(*this, 1).x;
    const double last = pointAt(*this, count).x;
    const auto outside = [&](double Ax) { return Ax < first || Ax > last; };
    // The result is a sum: 1 for a hit, 2 if Aa and 4 if Ab lies outside the stations, so 5 is a
    // hit with only Ab outside. -1 means fewer than two points, and 6 returns without a search.
    int8_t result = 0;
    if (outside(Aa.x))
        result += 2;
    if (outside(Ab.x))
        result += 4;
    if (result == 6)
        return result;
    bool hit = false;
    if (std::fabs(Aa.x - Ab.x) > EPS) {
        const int32_t from = segmentAt(Aa.x);
        const int32_t to = segmentAt(Ab.x);
        // Walks from Aa towards Ab, so the first hit is the one in the segment nearest to Aa.
        const int32_t step = from <= to ? 1 : -1;
        for (int32_t i = from;; i += step) {
            TFloat2d s;
            if (getSegmentIntersection2d(pointAt(*this, i), pointAt(*this, i + 1), Aa, Ab, SEGMENT_CLOSED,
                                         s)) {
                Asp = s;
                hit = true;
                break;
            }
            Asp.init(0.0, 0.0);
            if (i == to)
                break;
        }
    } else {
        // Aa and Ab share a station here, so it is enough to compare the curve's value there with
        // their two levels. Asp receives the curve's point even if it is not a hit.
        Asp.init(Aa.x, getValue(Aa.x));
        hit = !outside(Aa.x) && Asp.y >= std::min(Aa.y, Ab.y) && Asp.y <= std::max(Aa.y, Ab.y);
    }
    return static_cast<int8_t>(result + (hit ? 1 : 0));
}

bool TDBAbstractSortFloat2d::getIntersection(double At, const TDBAbstractSortFloat2d& Aline,
                                             TFloat2d& Aintersection, bool AfromLeft) const {
    const int32_t count = maxind();
    const int32_t lineCount = Aline.maxind();
    if (count < 2 || lineCount < 2)
        return false;
    // The crossing of own segment Ap-Aq with the part of Aline under it, walking Aline's
    // segments in the same direction.
    const auto cross = [&](const TFloat2d& Ap, const TFloat2d& Aq, TFloat2d& As) {
        const TFloat2d d = unitOf(Ap, Aq);
        const int32_t lo = std::max(Aline.searchIndexMode(Ap.x, SEARCH_MODE_BEFORE_EQUAL), 1);
        const int32_t hi = std::min(Aline.searchIndexMode(Aq.x, SEARCH_MODE_AFTER_EQUAL), lineCount);
        for (int32_t k = 0; k < hi - lo; ++k) {
            const int32_t j = AfromLeft ? lo + k : hi - 1 - k;
            const TFloat2d& a = pointAt(Aline, j);
            const TFloat2d& b = pointAt(Aline, j + 1);
            const TFloat2d e = unitOf(a, b);
            // Nearly parallel segments are passed over, since their crossing is ill-defined or a
            // whole stretch. Both directions point towards rising stations, so comparing
            // components is enough.
            if (std::fabs(d.x - e.x) < 1e-4 && std::fabs(d.y - e.y) < 1e-4)
                continue;
            if (getSegmentIntersection2d(Ap, Aq, a, b, SEGMENT_TOLERANT, As) &&
                (AfromLeft ? At < As.x + EPS : As.x < At + EPS))
                return true;
        }
        return false;
    };
    if (AfromLeft) {
        for (int32_t i = segmentAt(At); i < count; ++i)
            if (cross(pointAt(*this, i), pointAt(*this, i + 1), Aintersection))
                return true;
    } else {
        // The index of a segment's right end, hence at least 2; stations past the curve start at
        // its last segment.
        const int32_t end = std::clamp(searchIndexMode(At, SEARCH_MODE_FIRST_NOT_SMALLER), 2, count);
        for (int32_t i = end; i > 1; --i)
            if (cross(pointAt(*this, i - 1), pointAt(*this, i), Aintersection))
                return true;
    }
    return false;
}

int32_t TDBAbstractSortFloat2d::intersectZ(double Ay) {
    if (!hasData())
        return 0;
    TSides sides;
    for (int32_t i = 1; i < maxind(); ++i) {
        // Copies, because insert moves the later points along by one place. The segment is treated
        // as straight whatever the data model.
        const TFloat2d p = pointAt(*this, i);
        const TFloat2d q = pointAt(*this, i + 1);
        if (p.y < Ay && q.y < Ay) {
            sides.below = true;
        } else if (p.y > Ay && q.y > Ay) {
            sides.above = true;
        } else {
            sides.crossing = true;
            // Only a segment crossing the level strictly between its ends gains a point;
            // one touching it at an end or lying on it has its crossing already.
            if (p.y != Ay && q.y != Ay) {
                // Puts the point after i. The increment then steps onto it and the loop's own
                // moves to q, so the rest of the segment is not examined again. From (0, 0) to
                // (10, 10) with level 4 this adds (4, 4).
                insert(i, pointAtLevel(p, q, Ay));
                ++i;
            }
        }
    }
    return sides.result();
}

int32_t TDBAbstractSortFloat2d::intersectZ(const TDBAbstractSortFloat2d& Az) {
    const int32_t zCount = Az.maxind();
    if (!hasData() || zCount < 2)
        return 0;
    TSides sides;
    for (int32_t i = 1; i < maxind(); ++i) {
        TFloat2d p = pointAt(*this, i);
        const TFloat2d q = pointAt(*this, i + 1);
        const int32_t lo = std::clamp(Az.searchIndexMode(p.x, SEARCH_MODE_FIRST_EQUAL), 1, zCount);
        const int32_t hi = std::clamp(Az.searchIndexMode(q.x, SEARCH_MODE_LAST_EQUAL_OR_NEXT), 1, zCount);
        bool crossed = false;
        for (int32_t j = lo; j < hi; ++j) {
            TFloat2d s;
            if (getSegmentIntersection2d(p, q, pointAt(Az, j), pointAt(Az, j + 1), SEGMENT_INTERIOR, s)) {
                insert(i, s);
                ++i;
                // One own segment can cross several segments of Az; the search goes on from the
                // last crossing, so the new points are added in station order.
                p = s;
                crossed = true;
            }
        }
        if (crossed) {
            sides.crossing = true;
            continue;
        }
        // Without a crossing the side at the segment's start holds for the segment. Equal values
        // there count for neither side.
        const double z = Az.getValueInd(p.x, lo, lo + 1);
        if (z > p.y)
            sides.below = true;
        else if (z < p.y)
            sides.above = true;
    }
    return sides.result();
}

void TDBAbstractSortFloat2d::trimZ(double Az, bool Aover) {
    // Only points are moved, so intersectZ must run first to get a clean bend: (0, 0) to (10, 10)
    // capped at 4 would otherwise become a slope to (10, 4) instead of a rise to (4, 4) and a
    // level stretch.
    forEachValue([&](double Ay) { return Aover ? std::min(Ay, Az) : std::max(Ay, Az); });
}

void TDBAbstractSortFloat2d::trimZ(const TDBAbstractSortFloat2d& Az, bool Aover) {
    // A curve without points is no level to trim against; capping to its 0 would flatten
    // the profile.
    if (!hasData() || !Az.hasData())
        return;
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat2d& p = pointAt(*this, i);
        const double z = Az.getValue(p.x);
        p.y = Aover ? std::min(p.y, z) : std::max(p.y, z);
    }
    const TFloat2d own = rangeId();
    const TFloat2d other = Az.rangeId();
    if (own.y < other.x || other.y < own.x)
        return;
    const int32_t from = Az.searchIndexMode(own.x, SEARCH_MODE_AFTER_EQUAL);
    // Stops at the last corner before the curve's own end, so the added corners do not lengthen
    // it.
    const int32_t to =
        std::min(Az.searchIndexMode(own.y, SEARCH_MODE_FIRST_NOT_SMALLER), Az.maxind() + 1) - 1;
    for (int32_t j = std::max(from, 1); j <= to; ++j) {
        const TFloat2d corner = pointAt(Az, j);
        const double v = getValue(corner.x);
        // A corner of Az between two own points is not seen by the loop above: a flat 5 from 0 to
        // 10 capped by (0, 6), (5, 2), (10, 6) keeps its ends and gains (5, 2) here.
        if (Aover ? v > corner.y : v < corner.y)
            add(corner);
    }
}

void TDBAbstractSortFloat2d::cullZ(double Az, bool Aover) {
    // Goes backwards so that a deletion does not shift points still to be tested. Points exactly
    // on the level stay.
    for (int32_t i = maxind(); i >= 1; --i) {
        const double y = pointAt(*this, i).y;
        if (Aover ? y > Az : y < Az)
            deleteItem(i);
    }
}

void TDBAbstractSortFloat2d::tryClear(int32_t AintersectResult, bool Aover) {
    if ((Aover && AintersectResult == 1) || (!Aover && AintersectResult == -1))
        clear();
}

void TDBAbstractSortFloat2d::manipulate(double Adelta, TIndex2d& Aind) {
    // Both ends of the domain need a neighbour to take a direction from; otherwise the curve and
    // the indices stay unchanged.
    if (!checkIndex(Aind.a + 1) || !checkIndex(Aind.b - 1) || !checkIndex(Aind.a) || !checkIndex(Aind.b))
        return;
    // The shifted flanks keep the direction of their domain's first segment; each is
    // joined where it meets the unshifted curve, else continued to the curve's end.
    const TFloat2d a = pointAt(*this, Aind.a);
    const TFloat2d& a1 = pointAt(*this, Aind.a + 1);
    TFloat2d d, aShift;
    d.init(a1.x - a.x, a1.y - a.y);
    aShift.init(a.x, a.y + Adelta);
    TFloat2d left;
    const bool leftFound = getIntersectionFromLeftToRight(aShift, d, left) && left.x <= aShift.x + EPS;
    if (!leftFound) {
        const double first = pointAt(*this, 1).x;
        left.init(first, valueAlong(aShift, d, first));
    }
    const TFloat2d b = pointAt(*this, Aind.b);
    const TFloat2d& b1 = pointAt(*this, Aind.b - 1);
    TFloat2d e, bShift;
    e.init(b1.x - b.x, b1.y - b.y);
    bShift.init(b.x, b.y + Adelta);
    TFloat2d right;
    const bool rightFound = getIntersectionFromRightToLeft(bShift, e, right) && right.x >= bShift.x - EPS;
    if (!rightFound) {
        const double last = pointAt(*this, maxind()).x;
        right.init(last, valueAlong(bShift, e, last));
    }

    TFloat2d w;
    // The domain is held by its stations from here on, because adding the joints shifts the
    // indices. For (0, 10), (10, 0), (20, 0), (30, 10) with domain 2 to 3 raised by 2, the window
    // is 10 to 20 and the joints are (8, 2) and (22, 2).
    w.init(a.x, b.x);
    for (int32_t i = 1; i <= maxind(); ++i) {
        TFloat2d& p = pointAt(*this, i);
        if (p.x >= w.x && p.x <= w.y)
            p.y += Adelta;
    }
    if (leftFound) {
        // The left joint goes in first: the right one lies further on, so adding it does not move
        // Aind.a.
        Aind.a = add(left);
    } else {
        pointAt(*this, 1) = left;
        Aind.a = 1;
    }
    if (rightFound) {
        Aind.b = add(right);
    } else {
        pointAt(*this, maxind()) = right;
        Aind.b = maxind();
    }
    // Points between the old domain and the new joints belong to flanks that the shifted line now
    // bypasses; left in place they would bring the old shape back. Each deletion lowers the index
    // of the right joint.
    for (int32_t i = Aind.b - 1; i > Aind.a && pointAt(*this, i).x > w.y + EPS; --i) {
        deleteItem(i);
        --Aind.b;
    }
    while (Aind.a + 1 < Aind.b && pointAt(*this, Aind.a + 1).x < w.x - EPS) {
        deleteItem(Aind.a + 1);
        --Aind.b;
    }
}

int32_t TDBAbstractSortFloat2d::trimBottom(TDBAbstractSortFloat2d& Abottom,
                                           const TDBAbstractSortFloat2d& Aother, double Alevel, double Azb,
                                           int32_t Amode, const TDBAbstractSortFloat2dGetDomain& AgetDomain) {
    switch (Amode) {
    // Mode 0 raises the bottom to a flat level, mode 1 keeps it and reports it as lying below, and
    // mode 3 shifts its domain by the difference between Alevel and Azb. The result is the side
    // tally against Aother, where -1 means the bottom lies wholly above it.
    case 0:
        Abottom.intersectZ(Alevel);
        Abottom.trimZ(Alevel, false);
        return Abottom.intersectZ(Aother);
    case 1:
        return 1;
    case 3: {
        TIndex2d domain = AgetDomain(Abottom);
        Abottom.manipulate(Alevel - Azb, domain);
        return Abottom.intersectZ(Aother);
    }
    default:
        return 0;
    }
}

bool TDBAbstractSortFloat2d::tryTrimToZ(TDBAbstractSortFloat2d& Atop, TDBAbstractSortFloat2d& Abottom,
                                        double At, const TFloat2d& Arange, int32_t AbaseLineTop,
                                        int32_t AbaseLineBottom,
                                        const TDBAbstractSortFloat2dGetDomain& AgetDomain) {
    if (!Atop.hasData() || !Abottom.hasData())
        return true;
    // Both values are taken before either curve changes, since the shifts below are measured from
    // them. If the bottom is already above the top here, nothing is changed.
    const double zt = Atop.getValue(At);
    const double zb = Abottom.getValue(At);
    if (zb > zt)
        return true;
    int32_t a = 0;
    int32_t b = 0;
    if (AbaseLineTop >= 0 && AbaseLineTop <= 2) {
        // The top must be compared with the bottom as it was, which the next step alters.
        const std::unique_ptr<TDBAbstractSortFloat2d> bottomCopy = Abottom.clone();
        if (AbaseLineBottom == 2) {
            Abottom.assign(Atop);
            TIndex2d domain = AgetDomain(Abottom);
            // The bottom takes the top's shape, moved so that the level zt goes to Arange.x: with
            // zt = 10 and Arange.x = 3 the shift is -7. The old bottom then remains as the lower
            // limit.
            Abottom.manipulate(Arange.x - zt, domain);
            Abottom.intersectZ(*bottomCopy);
            Abottom.trimZ(*bottomCopy, false);
            b = Arange.x - zt > EPS ? -1 : 0;
        } else {
            b = trimBottom(Abottom, Atop, Arange.x, zb, AbaseLineBottom, AgetDomain);
        }
        if (AbaseLineTop == 0) {
            Atop.intersectZ(Arange.y);
            Atop.trimZ(Arange.y, true);
            a = Atop.intersectZ(*bottomCopy);
        } else if (AbaseLineTop == 1) {
            a = -1;
        } else {
            TIndex2d domain = AgetDomain(Atop);
            Atop.manipulate(Arange.y - zt, domain);
            a = Atop.intersectZ(*bottomCopy);
        }
    } else {
        // Here the top is built from the bottom, while mode 2 builds the bottom from the top. With
        // both, neither would have a shape of its own to start from, so this is the one case that
        // returns false.
        if (AbaseLineBottom == 2) {
            if (TProcessLogInterface* log = getStationLog())
                log->addWarning(resourceText(
                    TEXT_TRIMZ_REFUSED, {"DB_FLOAT2D_TRIMZ_BASELINEBOTTOM-to-DB_FLOAT2D_TRIMZ_BASELINETOP"}));
            return false;
        }
        const std::unique_ptr<TDBAbstractSortFloat2d> topCopy = Atop.clone();
        Atop.assign(Abottom);
        TIndex2d domain = AgetDomain(Atop);
        Atop.manipulate(Arange.y - zb, domain);
        Atop.intersectZ(*topCopy);
        Atop.trimZ(*topCopy, true);
        // Compared with the copy, because Atop already holds the bottom's shifted shape.
        b = trimBottom(Abottom, *topCopy, Arange.x, zb, AbaseLineBottom, AgetDomain);
        a = Arange.y - zb < EPS ? 1 : 0;
    }
    // 1 for a means the top lies wholly below the bottom, -1 for b the bottom wholly above the
    // top; in either case nothing remains between them and both curves are emptied.
    if (Atop.hasData() && Abottom.hasData() && a != 1 && b != -1) {
        TFloat2d p1, p2;
        // The first crossing from each side bounds the stretch that stays. If the curves meet only
        // once or not at all, they keep their full length.
        if (Atop.getIntersection(-FAR_STATION, Abottom, p1, true) &&
            Atop.getIntersection(FAR_STATION, Abottom, p2, false) && p2.x > p1.x) {
            Atop.cutToRange(p1.x, p2.x);
            Abottom.cutToRange(p1.x, p2.x);
        }
        return true;
    }
    Atop.clear();
    Abottom.clear();
    return true;
}

} // namespace vx
