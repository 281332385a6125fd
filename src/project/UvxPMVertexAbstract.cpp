/*
 * Holds the common parts of the vertex sources: a point list that keeps its bounding box up to
 * date, outlines that mark excepted areas, and the base that stores a source's settings. The point
 * list widens its box as points are added and recalculates it after loading or moving. A source
 * owns one list of exceptions, whose changes count as its own and which is saved inside its
 * element. A source of an unknown kind keeps its XML element and writes that back. List items are
 * counted from 1, XML children from 0.
 */
#include "project/UvxPMVertexAbstract.h"

#include <algorithm>

#include "core/UEncodingEncoder.h"
#include "core/UProcessLogInterface.h"
#include "core/UStoredFileNames.h"
#include "core/UStrNumbers.h"
#include "core/UTextOutput.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline2dmm.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

namespace {

constexpr double BOX_EPSILON = 1e-8;
// Written as the "type" attribute and compared on loading, so changing it would make existing
// "outline" elements be skipped.
constexpr const char* EXCEPTION_TYPE = "TvxPMVertexException";

// Writes one line per accepted point, with x, y and z separated by tabs and eight decimals each.
// When no point is accepted the file has no lines. Success is reported by close, so the result is
// known only after the last line.
bool writePoints(const TDBFloat3d& Apoints, const std::string& Afilename,
                 const std::function<bool(const TFloat3d&)>& Ainclude) {
    TTextOutputFile out(Afilename, DECODING_CODEPAGE, false, false);
    for (int32_t i = 1; i <= Apoints.maxind(); ++i) {
        const TFloat3d& p = *Apoints.getItemData(i);
        if (Ainclude(p))
            out.writeln(floatToStr(p.x, 8) + "\t" + floatToStr(p.y, 8) + "\t" + floatToStr(p.z, 8));
    }
    return out.close();
}

} // namespace

// --- point list --------------------------------------------------------------------------

VX_REGISTER_CLASS(TvxPMVertexDB3d, TDBFloat3d)

void TvxPMVertexDB3d::widen(const TFloat3d& Apoint) {
    // Has to be called before the point goes into the list, because hasData() is what tells
    // whether this is the first one.
    widen(Apoint, !hasData());
}

// The first point becomes the box itself. Merged into the zeros of an empty list instead, a first
// point (5, 5, 5) would leave the minimum at 0.
void TvxPMVertexDB3d::widen(const TFloat3d& Apoint, bool Afirst) {
    if (Afirst) {
        m_gmin = m_gmax = Apoint;
        return;
    }
    m_gmin.x = std::min(m_gmin.x, Apoint.x);
    m_gmin.y = std::min(m_gmin.y, Apoint.y);
    m_gmin.z = std::min(m_gmin.z, Apoint.z);
    m_gmax.x = std::max(m_gmax.x, Apoint.x);
    m_gmax.y = std::max(m_gmax.y, Apoint.y);
    m_gmax.z = std::max(m_gmax.z, Apoint.z);
}

void TvxPMVertexDB3d::recalc() {
    // Zeroed first, so that an empty list does not keep the box of its former points.
    m_gmin = m_gmax = TFloat3d{};
    if (hasData())
        TDBFloat3d::getMinMax(m_gmin, m_gmax);
}

void TvxPMVertexDB3d::reset() {
    TDBFloat3d::reset();
    m_gmin = m_gmax = TFloat3d{};
}

void TvxPMVertexDB3d::clear() {
    TDBFloat3d::clear();
    m_gmin = m_gmax = TFloat3d{};
}

int32_t TvxPMVertexDB3d::addPoint(const TFloat3d& Af3d) {
    widen(Af3d);
    return TDBFloat3d::addPoint(Af3d);
}

int32_t TvxPMVertexDB3d::addItemAt(int32_t Aind, const void* Aitem) {
    // The box can be widened without regard to Aind, as the position in the list has no influence
    // on it.
    widen(*static_cast<const TFloat3d*>(Aitem));
    return TDBFloat3d::addItemAt(Aind, Aitem);
}

void TvxPMVertexDB3d::addItems(const void* Aitems, int32_t Amaxind) {
    const auto* points = static_cast<const TFloat3d*>(Aitems);
    // Asked once before the loop, since the points join the list only after it and hasData() would
    // stay false throughout. For (3, 1, 0) and (1, 4, 2) in an empty list, the first sets the box
    // and the second widens it to (1, 1, 0) and (3, 4, 2). Testing per point would restart the box
    // at the second one.
    const bool empty = !hasData();
    for (int32_t i = 0; i < Amaxind; ++i)
        widen(points[i], empty && i == 0);
    TDBFloat3d::addItems(Aitems, Amaxind);
}

void TvxPMVertexDB3d::loadFromStream(TDataStreamInterface& Astream) {
    TDBFloat3d::loadFromStream(Astream);
    // The loaded points do not pass through widen here, so the box is taken from the finished
    // list.
    recalc();
}

void TvxPMVertexDB3d::pan(double Adeltax, double Adeltay, double Adeltaz) {
    TDBFloat3d::pan(Adeltax, Adeltay, Adeltaz);
    // Taken from the moved points instead of shifting the old box, so the box matches the stored
    // coordinates even where adding the deltas rounds them.
    recalc();
}

// For an empty list the arguments stay untouched; callers have to look at the result before using
// them.
bool TvxPMVertexDB3d::getMinMax(TFloat3d& gmin, TFloat3d& gmax) const {
    if (!hasData())
        return false;
    gmin = m_gmin;
    gmax = m_gmax;
    return true;
}

bool TvxPMVertexDB3d::getMinMax(TFloat2d& gmin, TFloat2d& gmax) const {
    if (!hasData())
        return false;
    gmin = makeFloat2d(m_gmin.x, m_gmin.y);
    gmax = makeFloat2d(m_gmax.x, m_gmax.y);
    return true;
}

bool TvxPMVertexDB3d::save(const std::string& Afilename) const {
    return writePoints(*this, Afilename, [](const TFloat3d&) { return true; });
}

// The height plays no part. The margin of 1e-8 on each side keeps points on the border: with
// Amin.x at 10, a point at x = 10 passes because 10 < 10.00000001, while one at 9.99 does not.
bool TvxPMVertexDB3d::save(const TFloat2d& Amin, const TFloat2d& Amax, const std::string& Afilename) const {
    return writePoints(*this, Afilename, [&](const TFloat3d& p) {
        return Amin.x < p.x + BOX_EPSILON && p.x < Amax.x + BOX_EPSILON && Amin.y < p.y + BOX_EPSILON &&
               p.y < Amax.y + BOX_EPSILON;
    });
}

// --- exceptions --------------------------------------------------------------------------

VX_REGISTER_CLASS(TvxPMVertexException, TvxPMObject)

TvxPMVertexException::TvxPMVertexException() = default;
TvxPMVertexException::~TvxPMVertexException() = default;

void TvxPMVertexException::reset() {
    TvxPMObject::reset();
    m_filename.clear();
    m_outline.reset();
}

// The outline is read into a local pointer and replaces the old one only on success. On failure
// reset clears both the name and the outline, so the two belong together in either case. The code
// is returned for the caller to judge.
int32_t TvxPMVertexException::load(const std::string& Afilename) {
    std::unique_ptr<TDBOutlineAbstract> outline;
    const int32_t code = TDBOutline2d::load(Afilename, true, TDBOutline2dmm::classInfo(), outline, true);
    if (code != 0 || !outline) {
        logProjectLine(PROCESSLOG_ERROR,
                       resourceText(TEXT_INPUT_UNREADABLE, {Afilename, getErrorText(code)}));
        reset();
    } else {
        logProjectLine(PROCESSLOG_MESSAGE, resourceText(TEXT_INPUT_LOADING, {Afilename}));
        outline->close();
        m_filename = Afilename;
        m_outline = std::move(outline);
    }
    // Comes after reset, which would otherwise clear the mark again.
    setChanged();
    return code;
}

// The coordinate mode, left out when it is the file's own. The file's name is read by hand:
// reading it is reading the outline, and a file that cannot be read is not kept.
template <class V>
void TvxPMVertexException::fields(V& Av) {
    Av(&TvxPMVertexException::m_ksmode, TStoredField<int32_t>{.xml = "ksmode", .xmlOmitsFallback = true});
}

int32_t TvxPMVertexException::load(const TXMLTag& Axmltag) {
    readFieldsXML(*this, Axmltag);
    const int32_t code = load(Axmltag.getParam("name"));
    // Reading the file has just marked the exception changed, but here its state comes from the
    // stored element.
    setUnChanged();
    return code;
}

void TvxPMVertexException::save(TXMLTag& Axmltag) {
    Axmltag.setParam("name", storedFileName(m_filename));
    writeFieldsXML(*this, Axmltag);
    setUnChanged();
}

// True when the point falls in this exception's outline and the coordinate modes agree. An
// exception whose file could not be read has no outline and matches no point; the test for it has
// to come first, as the last part dereferences it.
bool TvxPMVertexException::check(const TFloat2d& App, int32_t Aksmode) const {
    return m_outline && Aksmode == m_ksmode && m_outline->checkPoint(App);
}

VX_REGISTER_CLASS(TvxPMVertexExceptions, TvxPMObject)

bool TvxPMVertexExceptions::getChanged() const {
    if (m_changed)
        return true;
    // An exception can be changed directly through its own methods without the list hearing of it,
    // so each one is asked.
    for (int32_t i = 1; i <= getExceptionCount(); ++i)
        if (getException(i)->getChanged())
            return true;
    return false;
}

void TvxPMVertexExceptions::reset() {
    TvxPMObject::reset();
    m_exceptions.reset();
}

int32_t TvxPMVertexExceptions::addException(std::unique_ptr<TvxPMVertexException> Aexception) {
    setChanged();
    // release() hands the object over to the list, so the caller's pointer is empty afterwards.
    return m_exceptions.add(Aexception.release());
}

void TvxPMVertexExceptions::deleteException(int32_t Aind) {
    m_exceptions.deleteObject(Aind);
    setChanged();
}

// One matching outline is enough and ends the search; an empty list excepts nothing.
bool TvxPMVertexExceptions::check(const TFloat2d& App, int32_t Aksmode) const {
    for (int32_t i = 1; i <= getExceptionCount(); ++i)
        if (getException(i)->check(App, Aksmode))
            return true;
    return false;
}

void TvxPMVertexExceptions::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag& child = *Axmltag.getChildAt(i);
        // Both the tag and the type have to fit; other children are passed over without an error.
        if (child.m_tagid != "outline" || child.getParam("type") != EXCEPTION_TYPE)
            continue;
        auto exception = std::make_unique<TvxPMVertexException>();
        exception->load(child);
        m_exceptions.add(exception.release());
    }
    setUnChanged();
}

void TvxPMVertexExceptions::save(TXMLTag& Axmltag) {
    for (int32_t i = 1; i <= getExceptionCount(); ++i) {
        TXMLTag& child = *Axmltag.newChild("outline");
        child.setParam("type", EXCEPTION_TYPE);
        // Saving clears the mark of each exception, and setUnChanged below clears the list's own.
        // getChanged needs both to be clear before it reports false.
        getException(i)->save(child);
    }
    setUnChanged();
}

// --- sources -----------------------------------------------------------------------------

VX_REGISTER_ABSTRACT_CLASS(TvxPMVertexAbstract, TvxPMObjectBIM)

TvxPMVertexAbstract::TvxPMVertexAbstract() : m_exceptions(std::make_unique<TvxPMVertexExceptions>()) {}

TvxPMVertexAbstract::~TvxPMVertexAbstract() = default;

// Editing an exception makes the source itself count as changed, although m_active and m_cell are
// as they were.
bool TvxPMVertexAbstract::getChanged() const {
    return m_changed || m_exceptions->getChanged();
}

void TvxPMVertexAbstract::reset() {
    TvxPMObjectBIM::reset();
    // A source that is reset is in use, whereas one loaded without the "active" attribute is off.
    m_active = true;
    m_cell = TvxPMCellProperty{};
    m_exceptions->reset();
}

void TvxPMVertexAbstract::writeBIMObject(TBIMObject& AbimObject) {
    TvxPMObjectBIM::writeBIMObject(AbimObject);
    bimAddBaseFamily(AbimObject);
    bimSetBaseAttributes(AbimObject, getName(), "");
}

// Whether the source is used (off when the attribute is missing) and its cell size. The id
// and the name are written by hand: a missing id keeps the source's own, and the name is each
// kind's own.
template <class V>
void TvxPMVertexAbstract::fields(V& Av) {
    Av(&TvxPMVertexAbstract::m_active, TStoredField<bool>{.xml = "active"});
    Av(&TvxPMVertexAbstract::m_cell, TStoredField<TvxPMCellProperty>{.xml = "cell"});
}

void TvxPMVertexAbstract::save(TXMLTag& Axmltag) {
    Axmltag.setParamGuid("id", m_id);
    Axmltag.setParam("name", getName());
    writeFieldsXML(*this, Axmltag);
    // Without exceptions no child element is written. The exceptions carry a lock of their own,
    // which is taken here in addition to whatever the caller holds on the source.
    if (m_exceptions->getExceptionCount() > 0) {
        TReadGuard guard(*m_exceptions);
        m_exceptions->save(*Axmltag.newChild("exceptions"));
    }
    setUnChanged();
}

void TvxPMVertexAbstract::load(const TXMLTag& Axmltag) {
    // The id is set before the other fields are read; a missing one keeps the source's present id.
    setId(Axmltag.getParamGuid("id"));
    readFieldsXML(*this, Axmltag);
    if (const TXMLTag* exceptions = Axmltag.findChild("exceptions")) {
        // Loading adds to the list, so it needs the write lock, where save makes do with the read
        // lock.
        TWriteGuard guard(*m_exceptions);
        m_exceptions->load(*exceptions);
    }
    setUnChanged();
}

// --- a source this build does not know -----------------------------------------------------

VX_REGISTER_ABSTRACT_CLASS(TvxPMVertexForeign, TvxPMVertexAbstract)

std::string TvxPMVertexForeign::getName() const {
    // Before an element has been kept there is no name to give, so the result is then an empty
    // string.
    const TXMLTag* element = m_element.getElement();
    return element ? element->getParam("name") : std::string();
}

// Does not call the base's save: the kept element is written back in its place, so that content
// this class cannot interpret survives loading and saving.
void TvxPMVertexForeign::save(TXMLTag& Axmltag) {
    m_element.writeBack(Axmltag);
    setUnChanged();
}

void TvxPMVertexForeign::load(const TXMLTag& Axmltag) {
    // The base fills in the id, the active flag, the cell size and the exceptions, so a foreign
    // source can be handled like the others. The element is kept as well, for getName and save.
    TvxPMVertexAbstract::load(Axmltag);
    m_element.keep(Axmltag);
}

} // namespace vx
