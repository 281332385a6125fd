/*
 * Decides which sectors of a project stay and how far its extent reaches, from rectangles, drawn
 * outlines and outlines read from files. TvxPMAreas holds the areas in order and passes a sector's
 * verdict from one to the next, each area changing it by its own test. Outline areas store their
 * points relative to a zero point and test sectors against a cached form of the outlines, which
 * has to be dropped when the points or the completeness change. Loading picks the class from the
 * type attribute and keeps an element of unknown kind, so that saving can write it back.
 */
#include "project/UvxPMAreas.h"

#include <algorithm>

#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UStoredFileNames.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "core/UXMLTag.h"
#include "geodesy/transform/UTransformer.h"
#include "geometry/UDBOutline2dmm.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMObjectList.h"
#include "project/UvxPMProjectInterface.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMAreaAbstract, TvxPMObject)
VX_REGISTER_CLASS(TvxPMAreaRectangle, TvxPMAreaAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvxPMAreaOutlineAbstract, TvxPMAreaAbstract)
VX_REGISTER_CLASS(TvxPMAreaOutline, TvxPMAreaOutlineAbstract)
VX_REGISTER_CLASS(TvxPMAreaOutlineImport, TvxPMAreaOutlineAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvxPMAreaForeign, TvxPMAreaAbstract)
VX_REGISTER_CLASS(TvxPMAreas, TvxPMObject)

namespace {

// Kinds of areas by the class names the file gives; the older names of imported areas named
// the file format.
std::unique_ptr<TvxPMAreaAbstract> newArea(const std::string& Atype, TvxPMProjectInterface* Aproject) {
    if (Atype == "TvxPMAreaRectangle")
        return std::make_unique<TvxPMAreaRectangle>();
    if (Atype == "TvxPMAreaOutline")
        return std::make_unique<TvxPMAreaOutline>();
    // The format in an older name is not passed on: each of these names gives the same object,
    // which finds its file by the stored file name.
    for (const char* name : {"TvxPMAreaOutlineImport", "TvxPMAreaOutlineDXF", "TvxPMAreaOutlineLandXML",
                             "TvxPMAreaOutlineTXT", "TvxPMAreaOutlineHLG"})
        if (Atype == name)
            return std::make_unique<TvxPMAreaOutlineImport>(Aproject, true);
    // Null tells TvxPMAreas::load to keep the element in a TvxPMAreaForeign.
    return nullptr;
}

// Codes of the single "type" attribute by which older files chose one action per area.
void setOldPropertyType(int32_t Atype, bool& propgeo, int32_t& geo, bool& propcell, bool& proptex,
                        bool& propcomb) {
    // A case sets just what it needs, so the caller has to clear the flags first. Code 1 gives
    // propgeo with AREA_GEO_REMOVE, code 3 gives proptex alone, and an unknown code leaves the
    // area without an action.
    switch (Atype) {
    case 0:
        propgeo = true, geo = AREA_GEO_KEEP;
        break;
    case 1:
        propgeo = true, geo = AREA_GEO_REMOVE;
        break;
    case 2:
        propcell = true;
        break;
    case 3:
        proptex = true;
        break;
    case 4:
        propgeo = true, geo = AREA_GEO_ADD;
        break;
    case 5:
        propcomb = true;
        break;
    case -1:
        propgeo = true, geo = AREA_GEO_EXTENT;
        break;
    default:
        break;
    }
}

void logLine(int32_t Aflag, const std::string& Aline) {
    // Without a process log the line is dropped.
    if (TProcessLogInterface* log = application().processLog)
        log->addLine(Aflag, Aline);
}

void logUnreadable(const std::string& Afilename, int32_t Acode) {
    logLine(PROCESSLOG_ERROR, resourceText(TEXT_INPUT_UNREADABLE, {Afilename, getErrorText(Acode)}));
}

} // namespace

// --- TvxPMAreaAbstract ---------------------------------------------------------------------

TvxPMAreaAbstract::TvxPMAreaAbstract() : m_id(newGuid()) {
    setDefaults();
}

// Does not touch m_id, so setting the defaults again leaves the area's identity as it was.
void TvxPMAreaAbstract::setDefaults() {
    m_active = true;
    m_complete = true;
    m_propgeo = false;
    m_geo = AREA_GEO_KEEP;
    m_propcell = false;
    m_cell = {};
    m_proptex = false;
    m_tex = {};
    m_propcomb = false;
    m_combine = {};
    m_combine.setDefault();
    m_valid = true;
}

void TvxPMAreaAbstract::reset() {
    TvxPMObject::reset();
    setDefaults();
}

// Whether the area acts and whether it must cover a sector whole; both read as off when
// missing. The id is read by hand: a missing one keeps the area's own.
template <class V>
void TvxPMAreaAbstract::fields(V& Av) {
    Av(&TvxPMAreaAbstract::m_active, TStoredField<bool>{.xml = "active"});
    Av(&TvxPMAreaAbstract::m_complete, TStoredField<bool>{.xml = "complete"});
}

// The actions the area asks for, each with its setting.
template <class V>
void TvxPMAreaAbstract::fields(V& Av, TPropertyElement) {
    Av(&TvxPMAreaAbstract::m_propgeo, TStoredField<bool>{.xml = "propgeo"});
    Av(&TvxPMAreaAbstract::m_propcell, TStoredField<bool>{.xml = "propcell"});
    Av(&TvxPMAreaAbstract::m_proptex, TStoredField<bool>{.xml = "proptex"});
    Av(&TvxPMAreaAbstract::m_propcomb, TStoredField<bool>{.xml = "propcomb"});
    Av(&TvxPMAreaAbstract::m_geo, TStoredField<int32_t>{.xml = "geo", .fallback = AREA_GEO_KEEP});
    Av(&TvxPMAreaAbstract::m_cell, TStoredField<TvxPMCellProperty>{.xml = "cell"});
    Av(&TvxPMAreaAbstract::m_tex, TStoredField<TvxPMTexProperty>{.xml = "tex"});
    Av(&TvxPMAreaAbstract::m_combine, TStoredField<TvxPMCombProperty>{.xml = "combine"});
}

// The completeness goes through its setter, which the outline kinds extend.
void TvxPMAreaAbstract::assign(const TvxPMAreaAbstract& Asource) {
    // The id is not copied: the target stays an area of its own, which a search by id tells apart
    // from the source.
    m_active = Asource.m_active;
    setComplete(Asource.m_complete);
    assignFields(*this, Asource, TPropertyElement{});
    setChanged();
}

// Derived kinds call this first and then add their own attributes to the same element.
void TvxPMAreaAbstract::save(TXMLTag& Axmltag) {
    Axmltag.setParamGuid("id", m_id);
    writeFieldsXML(*this, Axmltag);
    writeFieldsXML(*this, *Axmltag.newChild("property"), TPropertyElement{});
    setUnChanged();
}

void TvxPMAreaAbstract::load(const TXMLTag& Axmltag) {
    const TGUID id = Axmltag.getParamGuid("id");
    if (id != TGUID{})
        m_id = id;
    readFieldsXML(*this, Axmltag);
    if (const TXMLTag* prop = Axmltag.findChild("property")) {
        readFieldsXML(*this, *prop, TPropertyElement{});
        // Older files chose a single action by its code.
        if (prop->hasParam("type")) {
            // Cleared again after the fields were read, so that the code alone decides. An element
            // with type 1 and propcell ends with propgeo and AREA_GEO_REMOVE only, while the cell
            // setting read from it stays stored without effect on the flags.
            m_propgeo = m_propcell = m_proptex = m_propcomb = false;
            m_geo = AREA_GEO_KEEP;
            setOldPropertyType(prop->getParamInt("type", 0), m_propgeo, m_geo, m_propcell, m_proptex,
                               m_propcomb);
        }
    }
    setUnChanged();
}

// valid comes in as the verdict of the areas earlier in the list and goes out as the new one. Keep
// and remove can only turn it off, add can only turn it on, so order matters: a sector covered by
// both an add and a remove area is dropped when the remove area comes last and kept when the add
// area does.
void TvxPMAreaAbstract::getValidSector(const TFloat2d& Agmin, const TFloat2d& Agmax, bool& valid) const {
    if (!m_propgeo)
        return;
    switch (m_geo) {
    case AREA_GEO_KEEP:
        valid = valid && getCheck(Agmin, Agmax);
        break;
    case AREA_GEO_REMOVE:
        valid = valid && !getCheck(Agmin, Agmax);
        break;
    case AREA_GEO_ADD:
        valid = valid || getCheck(Agmin, Agmax);
        break;
    // AREA_GEO_EXTENT ends here: such an area judges no single sector but narrows the whole extent
    // in TvxPMAreas::getInitialMinmax.
    default:
        break;
    }
}

// --- TvxPMAreaRectangle --------------------------------------------------------------------

void TvxPMAreaRectangle::reset() {
    TvxPMAreaAbstract::reset();
    m_name.clear();
    m_gmin = {};
    m_gmax = {};
}

// The corners, each as two numbers, and the name.
template <class V>
void TvxPMAreaRectangle::fields(V& Av) {
    Av(&TvxPMAreaRectangle::m_gmin, TStoredField<TFloat2d>{.xml = "minx", .xmlY = "miny"});
    Av(&TvxPMAreaRectangle::m_gmax, TStoredField<TFloat2d>{.xml = "maxx", .xmlY = "maxy"});
    Av(&TvxPMAreaRectangle::m_name, TStoredField<std::string>{.xml = "name"});
}

// From another kind of area only the name comes over.
void TvxPMAreaRectangle::assign(const TvxPMAreaAbstract& Asource) {
    TvxPMAreaAbstract::assign(Asource);
    if (const auto* rect = dynamic_cast<const TvxPMAreaRectangle*>(&Asource))
        assignFields(*this, *rect);
    else
        m_name = Asource.getName();
}

void TvxPMAreaRectangle::setGmin(const TFloat2d& Avalue) {
    // A corner moved by no more than EPS counts as the same and leaves the changed mark alone. The
    // negated form lets a NaN distance through as a change, which a plain greater-than would not.
    if (!(getDistance2d(m_gmin, Avalue) <= EPS)) {
        m_gmin = Avalue;
        setChanged();
    }
}

void TvxPMAreaRectangle::setGmax(const TFloat2d& Avalue) {
    if (!(getDistance2d(m_gmax, Avalue) <= EPS)) {
        m_gmax = Avalue;
        setChanged();
    }
}

void TvxPMAreaRectangle::save(TXMLTag& Axmltag) {
    TvxPMAreaAbstract::save(Axmltag);
    writeFieldsXML(*this, Axmltag);
}

void TvxPMAreaRectangle::load(const TXMLTag& Axmltag) {
    TvxPMAreaAbstract::load(Axmltag);
    readFieldsXML(*this, Axmltag);
}

// Succeeds without looking at the corners: after a reset the extent is the single point 0, 0.
bool TvxPMAreaRectangle::getMinmax(TFloat2d& gmin, TFloat2d& gmax) const {
    gmin = m_gmin;
    gmax = m_gmax;
    return true;
}

bool TvxPMAreaRectangle::getCheck(const TFloat2d& Agmin, const TFloat2d& Agmax) const {
    // Shared borders count as inside: a rectangle from 0, 0 to 100, 100 covers the sector from 50,
    // 50 to 100, 100, but not one that reaches to 150.
    if (m_complete)
        return m_gmin.x <= Agmin.x && Agmax.x <= m_gmax.x && m_gmin.y <= Agmin.y && Agmax.y <= m_gmax.y;
    // The two are apart only if one ends before the other begins on some axis. Touching is enough
    // to count: a sector that starts at x = 100 meets a rectangle that ends there, if they also
    // meet in y.
    return !(m_gmin.x > Agmax.x || Agmin.x > m_gmax.x || m_gmin.y > Agmax.y || Agmin.y > m_gmax.y);
}

// --- TvxPMAreaOutlineAbstract --------------------------------------------------------------

void TvxPMAreaOutlineAbstract::clear() {
    // Only the zero point is dropped here; the points belong to the derived kinds, which empty
    // them themselves.
    m_zero = {};
}

void TvxPMAreaOutlineAbstract::reset() {
    TvxPMAreaAbstract::reset();
    clear();
    dropSplit();
}

void TvxPMAreaOutlineAbstract::setComplete(bool Avalue) {
    TvxPMAreaAbstract::setComplete(Avalue);
    // An imported area builds different test outlines for the two settings, so a cache made under
    // the other one would give wrong answers.
    dropSplit();
}

// Has to follow each change of the points or the completeness; otherwise getCheck goes on testing
// outlines made from the old state.
void TvxPMAreaOutlineAbstract::dropSplit() {
    std::lock_guard lock(m_splitLock);
    m_olsplit.reset();
    m_splitBuilt = false;
}

const TDBOutlines* TvxPMAreaOutlineAbstract::getSplit() const {
    // Several readers may test at once; the first one builds the cache.
    std::lock_guard lock(m_splitLock);
    // The flag, not the pointer, tells whether the cache is built: makeSplit gives null when the
    // outlines can be tested as they are, and that answer is worth keeping too.
    if (!m_splitBuilt) {
        m_olsplit = makeSplit();
        m_splitBuilt = true;
    }
    // The pointer outlives the lock and holds until the next dropSplit. TvxPMAreas::getValidSector
    // therefore keeps the area's read guard while the test uses it.
    return m_olsplit ? m_olsplit.get() : getOLs();
}

bool TvxPMAreaOutlineAbstract::getMinmax(TFloat2d& gmin, TFloat2d& gmax) const {
    const TDBOutlines* ols = getOLs();
    if (!ols || !ols->getMinMax(gmin, gmax))
        return false;
    // The outlines know only points relative to m_zero, so it is added back: a least x of 5 with a
    // zero point at x = 1000 gives 1005.
    gmin = makeFloat2d(gmin.x + m_zero.x, gmin.y + m_zero.y);
    gmax = makeFloat2d(gmax.x + m_zero.x, gmax.y + m_zero.y);
    return true;
}

bool TvxPMAreaOutlineAbstract::getCheck(const TFloat2d& Agmin, const TFloat2d& Agmax) const {
    const TDBOutlines* split = getSplit();
    // Without outlines no sector counts as covered. A keep area would then turn each verdict off,
    // while remove and add areas leave it as it came.
    if (!split)
        return false;
    // The sector is moved to the outlines rather than the outlines to the sector: with the zero
    // point at x = 5000, a sector from 5250 to 5500 is tested as 250 to 500.
    const int32_t code = split->checkRect(makeFloat2d(Agmin.x - m_zero.x, Agmin.y - m_zero.y),
                                          makeFloat2d(Agmax.x - m_zero.x, Agmax.y - m_zero.y));
    // A complete area needs the sector wholly inside; otherwise any contact will do, so a sector
    // that crosses the outline counts in the second case only.
    return m_complete ? code == RECT_INSIDE_OUTLINE : code != RECT_APART;
}

bool TvxPMAreaOutlineAbstract::save(const std::string& Afilename) const {
    const TDBOutlines* ols = getOLs();
    // The zero point goes along because the points are stored relative to it. Without outlines the
    // result is false and no file is written.
    return ols && ols->writeToTXT(Afilename, m_zero, true);
}

// --- TvxPMAreaOutline ----------------------------------------------------------------------

TvxPMAreaOutline::TvxPMAreaOutline(const std::string& Aname) : m_name(Aname) {
    // The other methods count on getOL to give an outline, so it is made once here; reset and load
    // empty it and do not remove it.
    m_ols.add(new TDBOutline2dmm(64));
}

void TvxPMAreaOutline::reset() {
    TvxPMAreaOutlineAbstract::reset();
    m_name.clear();
    getOL()->clear();
}

void TvxPMAreaOutline::assign(const TvxPMAreaAbstract& Asource) {
    TvxPMAreaAbstract::assign(Asource);
    m_name = Asource.getName();
    // From another kind of area only the shared settings and the name come over, and the points
    // here stay as they were.
    if (const auto* outline = dynamic_cast<const TvxPMAreaOutline*>(&Asource)) {
        // Zero point and points belong together: copying one without the other would move the
        // outline.
        m_zero = outline->m_zero;
        getOL()->assign(*outline->getOL());
        dropSplit();
    }
}

void TvxPMAreaOutline::addPoint(const TFloat2d& Apoint) {
    TDBOutlineAbstract* ol = getOL();
    // The first point becomes the zero point and is itself stored as 0, 0. After 1000, 2000 a
    // second point at 1010, 2005 is stored as 10, 5. The zero point must not change later while
    // points are there.
    if (ol->count() == 0)
        m_zero = Apoint;
    ol->add(makeFloat2d(Apoint.x - m_zero.x, Apoint.y - m_zero.y), 0);
    dropSplit();
    setChanged();
}

std::unique_ptr<TDBOutlines> TvxPMAreaOutline::makeSplit() const {
    const TDBOutlineAbstract* ol = getOL();
    // Null makes getSplit use the outline as it is: with fewer than three points it encloses
    // nothing, and a closed one needs no copy.
    if (ol->count() < 3 || ol->isClosed(OUTLINE_EPS))
        return nullptr;
    // The closing is done on a copy, so that the drawn outline stays open and is saved with just
    // the points it was given.
    auto closed = std::make_unique<TDBOutlines>();
    closed->copy(*ol);
    closed->getOutline(1)->close();
    return closed;
}

// The name; the zero point is written by hand with the points, in an element that is there
// only when there are points.
template <class V>
void TvxPMAreaOutline::fields(V& Av) {
    Av(&TvxPMAreaOutline::m_name, TStoredField<std::string>{.xml = "name"});
}

void TvxPMAreaOutline::save(TXMLTag& Axmltag) {
    TvxPMAreaAbstract::save(Axmltag);
    writeFieldsXML(*this, Axmltag);
    if (getOL()->count() > 0) {
        TXMLTag* outline = Axmltag.newChild("outline");
        outline->setParamFloat2d("zero", m_zero);
        getOL()->save(*outline);
    }
}

void TvxPMAreaOutline::load(const TXMLTag& Axmltag) {
    TvxPMAreaAbstract::load(Axmltag);
    readFieldsXML(*this, Axmltag);
    // Emptied before the element is looked for, because a missing one means an area without
    // points; otherwise those of an earlier load would stay.
    getOL()->clear();
    m_zero = {};
    if (const TXMLTag* outline = Axmltag.findChild("outline")) {
        m_zero = outline->getParamFloat2d("zero");
        getOL()->load(*outline);
    }
    dropSplit();
    setUnChanged();
}

// --- TvxPMAreaOutlineImport ---------------------------------------------------------------

TvxPMAreaOutlineImport::TvxPMAreaOutlineImport(TvxPMProjectInterface* Aproject, bool Acartesian)
    : m_transform(newSourceTransform(Aproject)), m_cartesian(Acartesian) {}

TvxPMAreaOutlineImport::~TvxPMAreaOutlineImport() = default;

void TvxPMAreaOutlineImport::reset() {
    TvxPMAreaOutlineAbstract::reset();
    // The transform is not part of the reset and keeps its settings.
    m_filename.clear();
    m_xy = true;
    m_ols.clear();
}

bool TvxPMAreaOutlineImport::getChanged() const {
    // The transform carries its own changed mark, so an edit made there has to count as a change
    // of the area too.
    return TvxPMAreaOutlineAbstract::getChanged() || m_transform->getChanged();
}

// Reads the outlines of m_filename, converts them with the transform and moves them to a common
// zero point. The old outlines go before anything can fail, so a failed read leaves the area empty
// and invalid, and TvxPMAreas then passes over it.
int32_t TvxPMAreaOutlineImport::readOutlines() {
    clear();
    dropSplit();
    m_ols.clear();
    int32_t code = 0;
    {
        // Held until the outlines are converted, so that setTransform, which takes the write
        // guard, cannot change the settings halfway.
        TReadGuard guard(*m_transform);
        std::unique_ptr<TTransformerInterface> transformer;
        if (!m_transform->getTransformer(transformer) || !transformer) {
            code = RESULT_UNSUPPORTED;
        } else if (m_ols.load2d(m_filename, m_xy, true, true, TDBOutline2d::classInfo(), true)) {
            // A file that gave no outline was not loaded as far as the user can tell.
            if (m_ols.maxind() > 0)
                logLine(PROCESSLOG_MESSAGE, resourceText(TEXT_INPUT_LOADING, {m_filename}));
            // Converted before the zero point is picked, so that m_zero and the sectors tested
            // against it are in the same coordinates.
            m_ols.transform(transformer.get());
            // The first point of the first outline that has one serves as zero point for them all,
            // which keeps their positions to each other. If every outline is empty, m_zero stays
            // at the 0, 0 that clear gave it.
            for (int32_t i = 1; i <= m_ols.maxind(); ++i)
                if (m_ols.getOutline(i)->count() > 0) {
                    m_zero = m_ols.getOutline(i)->item2d(1);
                    break;
                }
            m_ols.minus(m_zero);
        } else {
            code = RESULT_BAD_FORM;
            logUnreadable(m_filename, code);
        }
    }
    // Only a failure makes the area invalid; a file that loads but holds no outline leaves it
    // valid.
    m_valid = code == 0;
    return code;
}

int32_t TvxPMAreaOutlineImport::load(const std::string& Afilename) {
    m_filename = Afilename;
    const int32_t code = readOutlines();
    if (code > 0)
        logUnreadable(Afilename, code);
    // Set even after a failed read, since the file name is new either way and has to be saved.
    setChanged();
    return code;
}

int32_t TvxPMAreaOutlineImport::reload() {
    // The file name stays the same, so unlike load this does not mark the area as changed.
    return readOutlines();
}

void TvxPMAreaOutlineImport::setTransform(TvxPMTransform& Atransform) {
    TWriteGuard guard(*m_transform);
    // Copies the settings only: outlines already read keep their coordinates until readOutlines
    // runs again.
    m_transform->assign(Atransform);
}

std::unique_ptr<TDBOutlines> TvxPMAreaOutlineImport::makeSplit() const {
    // The test for whole cover runs on the outlines as read; only the test for contact uses
    // pieces.
    if (m_complete)
        return nullptr;
    auto pieces = std::make_unique<TDBOutlines>();
    // The pieces of all outlines are gathered in one set, because getCheck asks a single set about
    // the sector.
    for (int32_t i = 1; i <= m_ols.maxind(); ++i)
        m_ols.getOutline(i)->split(AREA_SPLIT_SIZE, *pieces, TDBOutline2dmm::classInfo());
    return pieces;
}

// The file and its axis order, written only when it is not x before y.
template <class V>
void TvxPMAreaOutlineImport::fields(V& Av) {
    Av(&TvxPMAreaOutlineImport::m_filename, TStoredField<std::string>{.xml = "name"});
    Av(&TvxPMAreaOutlineImport::m_xy,
       TStoredField<bool>{.xml = "xy", .fallback = true, .xmlOmitsFallback = true});
}

void TvxPMAreaOutlineImport::save(TXMLTag& Axmltag) {
    // The outlines themselves are not stored, only the file, its axis order and the transform,
    // from which load reads them again. The source file therefore has to be there when the project
    // is opened.
    TvxPMAreaAbstract::save(Axmltag);
    writeFieldsXML(*this, Axmltag);
    // Comes after writeFieldsXML, which writes the same attribute with the name as held in memory;
    // this sets it to the form meant for the project file.
    Axmltag.setParam("name", storedFileName(m_filename));
    saveTransformChild(Axmltag, *m_transform);
}

void TvxPMAreaOutlineImport::load(const TXMLTag& Axmltag) {
    TvxPMAreaAbstract::load(Axmltag);
    // The transform, the file name and the axis order all have to be in place before readOutlines,
    // which uses the three.
    loadTransformChild(Axmltag, *m_transform);
    readFieldsXML(*this, Axmltag);
    readOutlines();
    setUnChanged();
}

// --- TvxPMAreaForeign ----------------------------------------------------------------------

TvxPMAreaForeign::TvxPMAreaForeign(const TXMLTag& Aelement) {
    load(Aelement);
}

// Writes the kept element alone, so a change to a setting held by the base class, such as
// m_active, does not reach the file.
void TvxPMAreaForeign::save(TXMLTag& Axmltag) {
    // Attributes go back verbatim, repeated names included: collapsing them could turn the
    // element into another kind when it is read again.
    const TXMLTag& element = *m_element.getElement();
    Axmltag.deleteParams();
    Axmltag.deleteChilds();
    Axmltag.addParams(element);
    Axmltag.m_plaintext = element.m_plaintext;
    for (int32_t i = 0; i < element.getChildCount(); ++i)
        Axmltag.copyChild(*element.getChildAt(i));
    setUnChanged();
}

void TvxPMAreaForeign::load(const TXMLTag& Axmltag) {
    m_element.keep(Axmltag);
    TvxPMAreaAbstract::load(Axmltag);
    // Keeps the area out of the work: getValidSector and getInitialMinmax of TvxPMAreas skip
    // invalid areas, while the list still holds it for saving.
    m_valid = false;
}

std::string TvxPMAreaForeign::getName() const {
    return m_element.getElement()->getParam("name");
}

// --- TvxPMAreas ----------------------------------------------------------------------------

TvxPMAreas::TvxPMAreas(TvxPMProjectInterface* Aproject) : m_project(Aproject), m_id(newGuid()) {}

TvxPMAreas::~TvxPMAreas() = default;

void TvxPMAreas::reset() {
    TvxPMObject::reset();
    m_areas.clear();
}

bool TvxPMAreas::getChanged() const {
    return isListChanged<TvxPMAreaAbstract>(TvxPMObject::getChanged(), m_areas);
}

int32_t TvxPMAreas::addArea(std::unique_ptr<TvxPMAreaAbstract> Aarea) {
    setChanged();
    // Ownership passes to m_areas with the release, and the caller gets the result of add.
    return m_areas.add(Aarea.release());
}

void TvxPMAreas::deleteArea(int32_t Aind) {
    // An index outside the list is ignored and leaves the changed mark alone.
    if (!m_areas.checkIndex(Aind))
        return;
    m_areas.deleteObject(Aind);
    setChanged();
}

void TvxPMAreas::moveArea(const TvxPMAreaAbstract* Aareafrom, const TvxPMAreaAbstract* Aareato,
                          int32_t Adragmode) {
    TWriteGuard guard(*this);
    if (!Aareafrom || !Aareato)
        return;
    // Both areas are looked up by their ids, so the positions are those of the list at this
    // moment, under the write guard.
    const int32_t from = search(Aareafrom->getId());
    const int32_t target = getDragTarget(from, search(Aareato->getId()), Adragmode);
    // Zero means there is nothing to move; order and changed mark stay as they are.
    if (target == 0)
        return;
    // Fetched before the removal, after which the index no longer stands for this area. The false
    // in the next call keeps the object alive while it is out of the list.
    TObject* area = m_areas.getObject(from);
    m_areas.deleteObject(from, false);
    m_areas.insert(target - 1, area);
    setChanged();
}

int32_t TvxPMAreas::search(const TGUID& Aid) const {
    return searchListById<TvxPMAreaAbstract>(m_areas, Aid);
}

int32_t TvxPMAreas::search(const std::string& Aname) const {
    return searchListByName<TvxPMAreaAbstract>(m_areas, Aname);
}

void TvxPMAreas::save(TXMLTag& Axmltag) {
    Axmltag.setParamGuid("id", m_id);
    saveListItems<TvxPMAreaAbstract, TvxPMAreaForeign>(Axmltag, m_areas);
    setUnChanged();
}

void TvxPMAreas::load(const TXMLTag& Axmltag) {
    const TGUID id = Axmltag.getParamGuid("id");
    // An element without an id leaves the list the one its constructor made.
    if (id != TGUID{})
        m_id = id;
    loadListItems<TvxPMAreaAbstract>(Axmltag, m_areas, [this](const TXMLTag& Ad, bool& loaded) {
        const std::string type = Ad.getParam("type");
        std::unique_ptr<TvxPMAreaAbstract> area = newArea(type, m_project);
        if (area) {
            TWriteGuard guard(*area);
            area->load(Ad);
        } else {
            // Kept as read, so that the next save does not lose what this build cannot use.
            logLine(PROCESSLOG_ERROR, resourceText(TEXT_INPUT_UNKNOWN_KIND, {type}));
            area = std::make_unique<TvxPMAreaForeign>(Ad);
        }
        // An area whose file could not be read, or of an unknown kind, is still handed back; the
        // flag only reports that it cannot be used.
        loaded = area->getValid();
        return area;
    });
    setUnChanged();
}

// Runs Aaction on the imported areas alone, since the cast gives null for the other kinds. Each
// area is locked for writing just while its own turn lasts, so Aaction may change it freely.
template <class F>
void TvxPMAreas::forImported(const F& Aaction) {
    for (int32_t i = 1; i <= getAreasCount(); ++i)
        if (auto* import = dynamic_cast<TvxPMAreaOutlineImport*>(getArea(i))) {
            TWriteGuard guard(*import);
            Aaction(*import);
        }
}

void TvxPMAreas::setTransform(TvxPMTransform& Atransform) {
    forImported([&](TvxPMAreaOutlineImport& Aarea) { Aarea.setTransform(Atransform); });
}

void TvxPMAreas::updateTransform() {
    forImported([](TvxPMAreaOutlineImport& Aarea) {
        Aarea.updateTransform();
        logLine(PROCESSLOG_DUMP, resourceText(TEXT_INPUT_REREAD, {Aarea.getName()}));
    });
}

// The caller gives valid its starting value, which matters: with false, a keep area changes
// nothing and only an add area can bring the sector in. The areas act in list order, so moveArea
// can change which sectors stay.
void TvxPMAreas::getValidSector(const TFloat2d& Agmin, const TFloat2d& Agmax, bool& valid) const {
    for (int32_t i = 1; i <= getAreasCount(); ++i) {
        TvxPMAreaAbstract* area = getArea(i);
        TReadGuard guard(*area);
        // Invalid areas have to be left out: an import that failed to read has no outlines, and as
        // a keep area it would drop every sector.
        if (area->getActive() && area->getValid())
            area->getValidSector(Agmin, Agmax, valid);
    }
}

// Cuts the extents of the active AREA_GEO_EXTENT areas with each other. With Areset the first of
// them replaces the box passed in, and the box becomes zero if there is none. Without it the box
// is only narrowed, and stays untouched if no area applies. The result tells whether any area took
// part.
bool TvxPMAreas::getInitialMinmax(TFloat2d& gmin, TFloat2d& gmax, bool Areset) const {
    bool first = true;
    bool found = false;
    for (int32_t i = 1; i <= getAreasCount(); ++i) {
        TvxPMAreaAbstract* area = getArea(i);
        TReadGuard guard(*area);
        if (!area->getActive() || !area->getValid() || !area->getPropgeo() ||
            area->getGeo() != AREA_GEO_EXTENT)
            continue;
        TFloat2d amin{}, amax{};
        // An area that can give no extent is passed over and does not count as found.
        if (!area->getMinmax(amin, amax))
            continue;
        if (Areset && first) {
            gmin = amin;
            gmax = amax;
        } else {
            // The larger minimum and the smaller maximum leave the common part: x from 0 to 100
            // and from 50 to 200 gives 50 to 100.
            gmin = makeFloat2d(std::max(gmin.x, amin.x), std::max(gmin.y, amin.y));
            gmax = makeFloat2d(std::min(gmax.x, amax.x), std::min(gmax.y, amax.y));
        }
        first = false;
        found = true;
    }
    if (Areset && !found) {
        gmin = {};
        gmax = {};
    }
    return found;
}

} // namespace vx
