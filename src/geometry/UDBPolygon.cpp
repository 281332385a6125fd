/*
 * Implements polygons whose items are ids of points kept in a separate store, in a plan and a
 * spatial form. The common base handles the id list, the store pointer with its ownership, and the
 * stream and XML forms, which hold ids and no coordinates; the ids therefore need the matching
 * store to mean anything. The two derived classes add new vertices to the store, keep a bounding
 * box that grows with each of them, and use that box to answer point, rectangle and distance
 * queries before the base class is asked. They also format the vertices as fixed-width POL lines,
 * either all of them or none.
 */
#include "geometry/UDBPolygon.h"

#include <climits>
#include <cmath>

#include "core/UDataStream.h"
#include "core/UStrNumbers.h"
#include "core/UTextOutput.h"
#include "core/UXMLTag.h"
#include "geometry/UDBOutline2dmm.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TDBPolygonAbstract, TDBOutlineAbstract)
VX_REGISTER_ABSTRACT_CLASS(TDBPolygon2d, TDBPolygonAbstract)
VX_REGISTER_ABSTRACT_CLASS(TDBPolygon2dTag, TDBPolygon2d)
VX_REGISTER_ABSTRACT_CLASS(TDBPolygon3d, TDBPolygonAbstract)

namespace {

// Right-aligns Atext in a field of Awidth characters; false when it is longer.
bool padField(const std::string& Atext, size_t Awidth, std::string& Aline) {
    // The length is tested before anything is appended, so a text that is too long leaves the line
    // as it was. "12.5000" in a field of 13 gets six spaces in front.
    if (Atext.size() > Awidth)
        return false;
    Aline.append(Awidth - Atext.size(), ' ');
    Aline += Atext;
    return true;
}

// NaN and infinity are refused before formatting. With four decimals a field of 13 holds at most
// 99999999.9999, and a minus sign costs one more digit.
bool fixedField(double Avalue, size_t Awidth, std::string& Aline) {
    return std::isfinite(Avalue) && padField(floatToStrFixed(Avalue, 4), Awidth, Aline);
}

// Walks the coordinates through the ind array; the size of T gives their number, two for a plan
// point and three for a spatial one, so T may hold nothing but doubles.
template <class T>
void widenBox(const T& Ap, bool Afirst, T& Amin, T& Amax) {
    // The first point sets both corners. Widening the zeroed box instead would keep the origin
    // inside it for good.
    if (Afirst) {
        Amin = Amax = Ap;
        return;
    }
    for (size_t k = 0; k < sizeof(T) / sizeof(double); ++k) {
        if (Ap.ind[k] < Amin.ind[k])
            Amin.ind[k] = Ap.ind[k];
        if (Ap.ind[k] > Amax.ind[k])
            Amax.ind[k] = Ap.ind[k];
    }
}

void writeLines(TTextOutput& Atopf, const std::vector<std::string>& Alines) {
    for (const std::string& line : Alines)
        Atopf.writeln(line);
}

} // namespace

// Builds a line of 81 characters: 16 blanks, three zeros in fields of 5, x in 24, y in 13 and z in
// 13. It is added to Alines only when all fields fit, so a failure adds nothing.
bool formatPOLPoint(const TFloat3d& Ap, bool AwithZ, std::vector<std::string>& Alines) {
    std::string line(16, ' ');
    for (int k = 0; k < 3; ++k)
        padField("0", 5, line);
    if (!fixedField(Ap.x, 24, line) || !fixedField(Ap.y, 13, line))
        return false;
    // Without a height the last field is a bare "0" and not "0.0000".
    if (AwithZ ? !fixedField(Ap.z, 13, line) : !padField("0", 13, line))
        return false;
    Alines.push_back(std::move(line));
    return true;
}

// --- TDBPolygonAbstract ---------------------------------------------------------------------

TDBPolygonAbstract::TDBPolygonAbstract(TDBSortPointsAbstract* Apoints, bool AownPoints)
    : TDBOutlineAbstract(sizeof(int32_t), OUTLINE_AUTOINC), m_points(Apoints), m_ownPoints(AownPoints) {}

TDBPolygonAbstract::~TDBPolygonAbstract() {
    if (m_ownPoints)
        delete m_points;
}

// An id may occur more than once in the list, so the whole list is counted.
int32_t TDBPolygonAbstract::getReferenceCount(int32_t Aid) const {
    int32_t n = 0;
    for (int32_t i = 1; i <= count(); ++i)
        if (getItemData(i) == Aid)
            ++n;
    return n;
}

// Shares the store of the source, because the copied ids are valid only there. This polygon does
// not own it afterwards, so the store must outlive it. On self-assignment it returns early and
// keeps its ownership.
void TDBPolygonAbstract::assign(const TDBAbstract& Asource) {
    TDBOutlineAbstract::assign(Asource);
    const auto* source = dynamic_cast<const TDBPolygonAbstract*>(&Asource);
    if (source == nullptr || source == this)
        return;
    // Without the comparison, a store used by both sides would be deleted just before its pointer
    // is taken over.
    if (m_ownPoints && m_points != source->m_points)
        delete m_points;
    m_points = source->m_points;
    m_ownPoints = false;
    m_code = source->m_code;
}

// Takes the code but keeps its own store, unlike assign; the derived classes then add the vertices
// to that store.
void TDBPolygonAbstract::copyFrom(const TDBOutlineAbstract& Asource) {
    TDBOutlineAbstract::copyFrom(Asource);
    if (const auto* source = dynamic_cast<const TDBPolygonAbstract*>(&Asource))
        m_code = source->m_code;
}

// The order is the id block, the outline data and the code; loadFromStream has to read them in the
// same order.
void TDBPolygonAbstract::writeToStream(TDataStreamInterface& Astream) const {
    TDBAbstract::writeToStream(Astream);
    TDBOutlineAbstract::writeToStream(Astream);
    Astream.writeInt(m_code);
}

void TDBPolygonAbstract::loadFromStream(TDataStreamInterface& Astream) {
    // The list counts as empty until the ids have been read completely, so a short read leaves no
    // half-filled items.
    setMaxind(0);
    const int32_t n = loadCheckedBlockHeader(*this, Astream, sizeof(int32_t));
    if (n > 0) {
        // Calculated in 64 bits: 536870912 ids need 2147483648 bytes, one more than the int32
        // length of a read can express, and are refused.
        const int64_t bytes = static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(int32_t));
        if (bytes > INT32_MAX || Astream.read(static_cast<int32_t>(bytes), getDataPtr()) != bytes) {
            Astream.setError(RESULT_READ_SHORT);
            return;
        }
        setMaxind(n);
    }
    if (Astream.error() != 0)
        return;
    TDBOutlineAbstract::loadFromStream(Astream);
    Astream.readInt(m_code);
}

void TDBPolygonAbstract::save(TXMLTag& Axmltag) const {
    TDBOutlineAbstract::save(Axmltag);
    for (int32_t i = 1; i <= count(); ++i)
        Axmltag.newChild("d")->setParamInt("id", getItemData(i));
}

void TDBPolygonAbstract::load(const TXMLTag& Axmltag) {
    TDBOutlineAbstract::load(Axmltag);
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag* d = Axmltag.getChildAt(i);
        // Children with another tag are skipped, so the element may hold more than vertices.
        if (d->m_tagid == "d")
            add(d->getParamInt("id", 0));
    }
}

// --- TDBPolygon2d ------------------------------------------------------------------------------

TDBPolygon2d::TDBPolygon2d(TDBSortPointsAbstract* Apoints, bool AownPoints)
    : TDBPolygonAbstract(Apoints, AownPoints) {}

void TDBPolygon2d::reset() {
    TDBPolygonAbstract::reset();
    m_min.zero();
    m_max.zero();
}

// The box is zeroed together with the list; the next point added then starts it anew.
void TDBPolygon2d::clear() {
    TDBPolygonAbstract::clear();
    m_min.zero();
    m_max.zero();
}

void TDBPolygon2d::assign(const TDBAbstract& Asource) {
    TDBPolygonAbstract::assign(Asource);
    if (const auto* source = dynamic_cast<const TDBPolygon2d*>(&Asource)) {
        m_min = source->m_min;
        m_max = source->m_max;
    }
}

// Must run after the id has been put into the list, since a count of 1 marks the first point. With
// (2,3) and then (5,1) the box runs from (2,1) to (5,3).
void TDBPolygon2d::widen(int32_t Aid) {
    widenBox(*m_points->getPoint2d(Aid), count() == 1, m_min, m_max);
}

void TDBPolygon2d::add(int32_t Aid) {
    addItem(&Aid);
    widen(Aid);
}

void TDBPolygon2d::insert(int32_t Aind, int32_t Aid) {
    addItemAt(Aind, &Aid);
    widen(Aid);
}

// The store takes the vertex and returns its id, which the id overload then appends. With a store
// that is no TDBPolygonPoints2dAbstract nothing is added.
void TDBPolygon2d::add(const TFloat2d& Avertex, int32_t Aflag) {
    if (auto* store = dynamic_cast<TDBPolygonPoints2dAbstract*>(m_points))
        add(store->add(Avertex, Aflag));
}

void TDBPolygon2d::insert(int32_t Aind, const TFloat2d& Avertex, int32_t Aflag) {
    if (auto* store = dynamic_cast<TDBPolygonPoints2dAbstract*>(m_points))
        insert(Aind, store->add(Avertex, Aflag));
}

// The vertices are added to this polygon's store with their flags, so their ids can differ from
// those in the source.
void TDBPolygon2d::copyFrom(const TDBOutlineAbstract& Asource) {
    TDBPolygonAbstract::copyFrom(Asource);
    checkIncDimension(Asource.count());
    for (int32_t i = 1; i <= Asource.count(); ++i)
        add(Asource.item2d(i), Asource.getItemFlagData(i));
}

// The corners are filled in either way, but they mean something only when the result is true.
bool TDBPolygon2d::getMinMax(TFloat2d& mmin, TFloat2d& mmax) const {
    mmin = m_min;
    mmax = m_max;
    return hasData();
}

bool TDBPolygon2d::checkPoint(const TFloat2d& Avertex) const {
    return !rejectPointByBox(m_min, m_max, Avertex, 0.0) && TDBPolygonAbstract::checkPoint(Avertex);
}

// A negative answer from the box means that it cannot decide; only then is the base class asked.
int32_t TDBPolygon2d::checkRect(const TFloat2d& Amin, const TFloat2d& Amax) const {
    const int32_t byBox = checkRectByBox(m_min, m_max, Amin, Amax);
    return byBox >= 0 ? byBox : TDBPolygonAbstract::checkRect(Amin, Amax);
}

// The box is tested with AmaxDistance as margin, so a point just outside it but within reach is
// not rejected early.
bool TDBPolygon2d::checkDistance(const TFloat2d& Avertex, double AmaxDistance) const {
    return !rejectPointByBox(m_min, m_max, Avertex, AmaxDistance) &&
           TDBPolygonAbstract::checkDistance(Avertex, AmaxDistance);
}

void TDBPolygon2d::writeToStream(TDataStreamInterface& Astream) const {
    TDBPolygonAbstract::writeToStream(Astream);
    Astream.writeFloat(m_min);
    Astream.writeFloat(m_max);
}

// The box is read back as it was written and not worked out again from the store.
void TDBPolygon2d::loadFromStream(TDataStreamInterface& Astream) {
    TDBPolygonAbstract::loadFromStream(Astream);
    Astream.readFloat(m_min);
    Astream.readFloat(m_max);
}

// Azero is added to each vertex. If one does not fit its field, the lines added so far are taken
// back: a list of 10 lines that fails at the third vertex has 10 again.
bool TDBPolygon2d::formatPOL(const TFloat2d& Azero, std::vector<std::string>& Alines) const {
    const size_t start = Alines.size();
    for (int32_t i = 1; i <= count(); ++i) {
        const TFloat2d& p = item2d(i);
        if (!formatPOLPoint(makeFloat3d(p.x + Azero.x, p.y + Azero.y, 0.0), false, Alines)) {
            Alines.resize(start);
            return false;
        }
    }
    return true;
}

// The lines are collected first, so nothing reaches the output when a vertex cannot be formatted.
bool TDBPolygon2d::writeToPOL(TTextOutput& Atopf, const TFloat2d& Azero) const {
    std::vector<std::string> lines;
    if (!formatPOL(Azero, lines))
        return false;
    writeLines(Atopf, lines);
    return true;
}

// --- TDBPolygon3d ------------------------------------------------------------------------------

TDBPolygon3d::TDBPolygon3d(TDBSortPointsAbstract* Apoints, bool AownPoints)
    : TDBPolygonAbstract(Apoints, AownPoints),
      m_points3d(dynamic_cast<TDBPolygonPoints3dAbstract*>(Apoints)) {}

// With a plan store the result points to one buffer per polygon, which the next call overwrites;
// changes made through it do not reach the store.
TFloat3d* TDBPolygon3d::getItemFloat3dData(int32_t Aind) {
    if (m_points3d != nullptr)
        return m_points3d->getPoint3d(getItemData(Aind));
    // A plan store has no heights: its position at height 0.
    m_scratch.init(*m_points->getPoint2d(getItemData(Aind)), 0.0);
    return &m_scratch;
}

void TDBPolygon3d::reset() {
    TDBPolygonAbstract::reset();
    m_min.zero();
    m_max.zero();
}

void TDBPolygon3d::clear() {
    TDBPolygonAbstract::clear();
    m_min.zero();
    m_max.zero();
}

void TDBPolygon3d::assign(const TDBAbstract& Asource) {
    TDBPolygonAbstract::assign(Asource);
    // This pointer is a second view of m_points and has to follow it; the old one may belong to a
    // store that the base class has just deleted.
    m_points3d = dynamic_cast<TDBPolygonPoints3dAbstract*>(m_points);
    if (const auto* source = dynamic_cast<const TDBPolygon3d*>(&Asource)) {
        m_min = source->m_min;
        m_max = source->m_max;
    }
}

// Takes height 0 for a plan store, as getItemFloat3dData does, but in a local point, so the shared
// buffer stays unchanged.
void TDBPolygon3d::widen(int32_t Aid) {
    TFloat3d p = m_points3d != nullptr ? *m_points3d->getPoint3d(Aid) : TFloat3d{};
    if (m_points3d == nullptr)
        p.init(*m_points->getPoint2d(Aid), 0.0);
    widenBox(p, count() == 1, m_min, m_max);
}

void TDBPolygon3d::add(int32_t Aid) {
    addItem(&Aid);
    widen(Aid);
}

void TDBPolygon3d::insert(int32_t Aind, int32_t Aid) {
    addItemAt(Aind, &Aid);
    widen(Aid);
}

// A new vertex needs a spatial store; with a plan store nothing is added, while ids can still be
// appended.
void TDBPolygon3d::add(const TFloat3d& Avertex, int32_t Aflag) {
    if (m_points3d != nullptr)
        add(m_points3d->add(Avertex, Aflag));
}

void TDBPolygon3d::insert(int32_t Aind, const TFloat3d& Avertex, int32_t Aflag) {
    if (m_points3d != nullptr)
        insert(Aind, m_points3d->add(Avertex, Aflag));
}

void TDBPolygon3d::copyFrom(const TDBOutlineAbstract& Asource) {
    TDBPolygonAbstract::copyFrom(Asource);
    checkIncDimension(Asource.count());
    const auto* source3d = dynamic_cast<const TDBPolygon3d*>(&Asource);
    for (int32_t i = 1; i <= Asource.count(); ++i) {
        // Only another TDBPolygon3d supplies heights; the vertices of any other outline are taken
        // over at height 0.
        const TFloat3d p = source3d != nullptr ? source3d->item3d(i)
                                               : makeFloat3d(Asource.item2d(i).x, Asource.item2d(i).y, 0.0);
        add(p, Asource.getItemFlagData(i));
    }
}

bool TDBPolygon3d::getMinMax(TFloat2d& mmin, TFloat2d& mmax) const {
    mmin = m_min.f2d;
    mmax = m_max.f2d;
    return hasData();
}

bool TDBPolygon3d::getMinMax(TFloat3d& mmin, TFloat3d& mmax) const {
    mmin = m_min;
    mmax = m_max;
    return hasData();
}

// Point, rectangle and distance queries work in plan, so only the x and y of the box are used.
bool TDBPolygon3d::checkPoint(const TFloat2d& Avertex) const {
    return !rejectPointByBox(m_min.f2d, m_max.f2d, Avertex, 0.0) && TDBPolygonAbstract::checkPoint(Avertex);
}

int32_t TDBPolygon3d::checkRect(const TFloat2d& Amin, const TFloat2d& Amax) const {
    const int32_t byBox = checkRectByBox(m_min.f2d, m_max.f2d, Amin, Amax);
    return byBox >= 0 ? byBox : TDBPolygonAbstract::checkRect(Amin, Amax);
}

bool TDBPolygon3d::checkDistance(const TFloat2d& Avertex, double AmaxDistance) const {
    return !rejectPointByBox(m_min.f2d, m_max.f2d, Avertex, AmaxDistance) &&
           TDBPolygonAbstract::checkDistance(Avertex, AmaxDistance);
}

void TDBPolygon3d::writeToStream(TDataStreamInterface& Astream) const {
    TDBPolygonAbstract::writeToStream(Astream);
    Astream.writeFloat(m_min);
    Astream.writeFloat(m_max);
}

void TDBPolygon3d::loadFromStream(TDataStreamInterface& Astream) {
    TDBPolygonAbstract::loadFromStream(Astream);
    Astream.readFloat(m_min);
    Astream.readFloat(m_max);
}

// Works like the plan form, but the height is shifted by Azero as well and written with four
// decimals.
bool TDBPolygon3d::formatPOL(const TFloat3d& Azero, std::vector<std::string>& Alines) const {
    const size_t start = Alines.size();
    for (int32_t i = 1; i <= count(); ++i) {
        const TFloat3d& p = item3d(i);
        if (!formatPOLPoint(makeFloat3d(p.x + Azero.x, p.y + Azero.y, p.z + Azero.z), true, Alines)) {
            Alines.resize(start);
            return false;
        }
    }
    return true;
}

bool TDBPolygon3d::writeToPOL(TTextOutput& Atopf, const TFloat3d& Azero) const {
    std::vector<std::string> lines;
    if (!formatPOL(Azero, lines))
        return false;
    writeLines(Atopf, lines);
    return true;
}

} // namespace vx
