/*
 * Keeps the planting settings of a forest polygon and turns them into a heighter, the object that
 * gives the trees their heights. The shared values live in the base class; one kind adds a factor
 * range, the other a point file. Saving, loading and assigning run the base step first and then
 * the kind's own, and the saved class name decides which kind is built on reading. The point-file
 * kind borrows its point set when a heighter is first asked for, and gives it back on a new file
 * name, on reset and on destruction.
 */
#include "buildings_trees/trees/UvxPMTreesPolyProperty.h"

#include <cmath>

#include "buildings_trees/trees/UvxPMSingle3dManager.h"
#include "buildings_trees/trees/UvxPMTreesPolyGenerator.h"
#include "core/UStoredFileNames.h"
#include "core/UXMLTag.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMTreesPolyPropertyInterface, TvxPMObject)
VX_REGISTER_CLASS(TvxPMTreesPolyPropertyRelHeight, TvxPMTreesPolyPropertyInterface)
VX_REGISTER_CLASS(TvxPMTreesPolyPropertyAbsEndHeight, TvxPMTreesPolyPropertyInterface)

namespace {

// Values closer than this are the same height or factor.
constexpr double VALUE_EPS = 1e-8;
// Half the side of the square searched for measured points around a tree.
constexpr float POINT_SEARCH_RADIUS = 2.5F;

} // namespace

// --- TvxPMTreesPolyPropertyInterface -------------------------------------------------------------

TvxPMTreesPolyPropertyInterface::TvxPMTreesPolyPropertyInterface() = default;

void TvxPMTreesPolyPropertyInterface::reset() {
    TvxPMObject::reset();
    m_mode = TREES_POLY_MODE_FOREST;
    m_types.clear();
    m_density = 0.0;
    m_endHeight = 25.0;
}

void TvxPMTreesPolyPropertyInterface::setEndHeight(double Avalue) {
    // A comparison with NaN is false, so the difference alone would miss a step between a number
    // and NaN; the second test catches it. From 25, a value of 25 + 5e-9 is ignored.
    if (std::fabs(m_endHeight - Avalue) > VALUE_EPS || std::isnan(Avalue) != std::isnan(m_endHeight)) {
        m_endHeight = Avalue;
        setChanged();
    }
}

void TvxPMTreesPolyPropertyInterface::assign(const TvxPMTreesPolyPropertyInterface& Asource) {
    setMode(Asource.mode());
    setTypes(Asource.types());
    setDensity(Asource.density());
    setEndHeight(Asource.endHeight());
}

// Missing density and end height read as 0, unlike a new property's. Assign keeps to the
// setters, whose end height ignores differences below VALUE_EPS and between two NaNs.
template <class V>
void TvxPMTreesPolyPropertyInterface::fields(V& Av) {
    using Self = TvxPMTreesPolyPropertyInterface;
    // Save and load share these keys, so a renamed key no longer finds its value in projects saved
    // before.
    Av(&Self::m_mode, TStoredField<int32_t>{.xml = "mode", .fallback = TREES_POLY_MODE_FOREST});
    Av(&Self::m_types, TStoredField<std::string>{.xml = "types"});
    Av(&Self::m_density, TStoredField<double>{.xml = "density"});
    Av(&Self::m_endHeight, TStoredField<double>{.xml = "endheight"});
}

void TvxPMTreesPolyPropertyInterface::save(TXMLTag& Axmltag) const {
    Axmltag.setParam("type", className());
    writeFieldsXML(*this, Axmltag);
}

void TvxPMTreesPolyPropertyInterface::load(const TXMLTag& Axmltag) {
    readFieldsXML(*this, Axmltag);
}

std::unique_ptr<TvxPMTreesPolyPropertyInterface>
TvxPMTreesPolyPropertyInterface::createFromXML(const TXMLTag& Axmltag) {
    std::unique_ptr<TvxPMTreesPolyPropertyInterface> property;
    // This must match what save writes as className(), so renaming the class turns its saved
    // properties into the relative kind.
    if (Axmltag.getParam("type") == TvxPMTreesPolyPropertyAbsEndHeight::classInfo()->name)
        property = std::make_unique<TvxPMTreesPolyPropertyAbsEndHeight>();
    else
        property = std::make_unique<TvxPMTreesPolyPropertyRelHeight>();
    property->load(Axmltag);
    // Loading can raise the changed flag through setRelHeight, for instance when "hrelmin" is 0.5
    // instead of the initial 0.75.
    property->setUnChanged();
    return property;
}

// --- TvxPMTreesPolyPropertyRelHeight -------------------------------------------------------------

void TvxPMTreesPolyPropertyRelHeight::reset() {
    TvxPMTreesPolyPropertyInterface::reset();
    m_relHeight.init(0.75, 1.25);
}

void TvxPMTreesPolyPropertyRelHeight::setRelHeight(const TFloat2d& Avalue) {
    if (std::hypot(m_relHeight.x - Avalue.x, m_relHeight.y - Avalue.y) > VALUE_EPS) {
        m_relHeight = Avalue;
        setChanged();
    }
}

void TvxPMTreesPolyPropertyRelHeight::assign(const TvxPMTreesPolyPropertyInterface& Asource) {
    TvxPMTreesPolyPropertyInterface::assign(Asource);
    // A source of the other kind gives only the shared values; the factor range here stays as it
    // was.
    if (const auto* source = dynamic_cast<const TvxPMTreesPolyPropertyRelHeight*>(&Asource))
        setRelHeight(source->relHeight());
}

std::unique_ptr<TvxPMTreesPolyPropertyInterface> TvxPMTreesPolyPropertyRelHeight::clone() const {
    auto copy = std::make_unique<TvxPMTreesPolyPropertyRelHeight>();
    copy->assign(*this);
    // Assign marks the new copy as changed wherever the source differs from the initial values, so
    // the flag is cleared last.
    copy->setUnChanged();
    return copy;
}

std::unique_ptr<TvxPMTreesPolyTreeHeighterInterface>
TvxPMTreesPolyPropertyRelHeight::getHeighter(TvxPMProjectInterface*) {
    // The height is a factor times the type's height, so the project's terrain is not needed: a 20
    // m type under 0.75 to 1.25 gives 15 to 25 m.
    return std::make_unique<TvxPMTreesPolyTreeHeighterRelHeight>(m_relHeight);
}

void TvxPMTreesPolyPropertyRelHeight::save(TXMLTag& Axmltag) const {
    TvxPMTreesPolyPropertyInterface::save(Axmltag);
    Axmltag.setParamFloat("hrelmin", m_relHeight.x);
    Axmltag.setParamFloat("hrelmax", m_relHeight.y);
}

void TvxPMTreesPolyPropertyRelHeight::load(const TXMLTag& Axmltag) {
    TvxPMTreesPolyPropertyInterface::load(Axmltag);
    // Missing limits fall back to the range of a new property, unlike density and end height,
    // which fall back to 0.
    setRelHeight(makeFloat2d(Axmltag.getParamFloat("hrelmin", 0.75), Axmltag.getParamFloat("hrelmax", 1.25)));
}

// --- TvxPMTreesPolyPropertyAbsEndHeight ----------------------------------------------------------

TvxPMTreesPolyPropertyAbsEndHeight::~TvxPMTreesPolyPropertyAbsEndHeight() {
    unusePoints();
}

void TvxPMTreesPolyPropertyAbsEndHeight::unusePoints() {
    // The manager may be gone before the property is; then only the pointer is dropped.
    if (m_points && TvxPMSingle3dManager::instance())
        TvxPMSingle3dManager::instance()->unuse(m_points);
    m_points = nullptr;
}

void TvxPMTreesPolyPropertyAbsEndHeight::reset() {
    TvxPMTreesPolyPropertyInterface::reset();
    m_filename.clear();
    unusePoints();
}

void TvxPMTreesPolyPropertyAbsEndHeight::setFilename(const std::string& Avalue) {
    // The borrowed set belongs to the old name. Kept, it would be reused by getHeighter, which
    // asks the manager only while m_points is null.
    if (changeValue(m_filename, Avalue))
        unusePoints();
}

void TvxPMTreesPolyPropertyAbsEndHeight::assign(const TvxPMTreesPolyPropertyInterface& Asource) {
    TvxPMTreesPolyPropertyInterface::assign(Asource);
    if (const auto* source = dynamic_cast<const TvxPMTreesPolyPropertyAbsEndHeight*>(&Asource))
        setFilename(source->filename());
}

std::unique_ptr<TvxPMTreesPolyPropertyInterface> TvxPMTreesPolyPropertyAbsEndHeight::clone() const {
    auto copy = std::make_unique<TvxPMTreesPolyPropertyAbsEndHeight>();
    copy->assign(*this);
    copy->setUnChanged();
    return copy;
}

std::unique_ptr<TvxPMTreesPolyTreeHeighterInterface>
TvxPMTreesPolyPropertyAbsEndHeight::getHeighter(TvxPMProjectInterface* Aproject) {
    // Later calls reuse the set. Without a manager the heighter is made with a null point set. The
    // borrow stays booked on this property, so a new file name ends it for heighters made earlier
    // too.
    if (!m_points && TvxPMSingle3dManager::instance())
        m_points = TvxPMSingle3dManager::instance()->use(m_filename);
    return std::make_unique<TvxPMTreesPolyTreeHeighterAbsHeightPointsMax>(Aproject, m_points,
                                                                          POINT_SEARCH_RADIUS);
}

// The height points the trees' end heights are taken from.
template <class V>
void TvxPMTreesPolyPropertyAbsEndHeight::fields(V& Av) {
    Av(&TvxPMTreesPolyPropertyAbsEndHeight::m_filename, TStoredField<std::string>{.xml = "filename"});
}

void TvxPMTreesPolyPropertyAbsEndHeight::save(TXMLTag& Axmltag) const {
    TvxPMTreesPolyPropertyInterface::save(Axmltag);
    writeFieldsXML(*this, Axmltag);
    // This has to follow writeFieldsXML, which writes the same key with the plain m_filename; the
    // stored form is the one meant to remain.
    Axmltag.setParam("filename", storedFileName(m_filename));
}

// The point set of a file read before is given back.
void TvxPMTreesPolyPropertyAbsEndHeight::load(const TXMLTag& Axmltag) {
    TvxPMTreesPolyPropertyInterface::load(Axmltag);
    // Reading the fields writes m_filename directly and bypasses setFilename, so the old name is
    // kept for comparison.
    const std::string previous = m_filename;
    readFieldsXML(*this, Axmltag);
    if (m_filename != previous)
        unusePoints();
}

} // namespace vx
