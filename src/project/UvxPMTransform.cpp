/*
 * Collects the settings that bring one file's coordinates to the target system and turns them into
 * transformer objects, XML or BIM references. The setters swap use-counted entries of the data
 * server; reset, assign and load go through them, and reset and load clear the changed mark as
 * their last step. getTransformer joins the source side held here with the target side asked from
 * the project, with WGS84 standing in where there is no project or source system. The mode has to
 * be in place before the references, because changing it lets go of references.
 */
#include "project/UvxPMTransform.h"

#include <cmath>

#include "core/UProcessLogInterface.h"
#include "core/UXMLTag.h"
#include "engine/bim/UMorvexBIM.h"
#include "geodesy/projections/UProjectionFactory.h"
#include "geodesy/projections/UProjectionInterface.h"
#include "geodesy/transform/UTransform2d.h"
#include "geodesy/transform/UTransformer.h"
#include "project/UvxPMProjectInterface.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

namespace {

constexpr double HEIGHT_EPSILON = 1e-8;

// The static sits inside the function, so it is constructed on the first call, whatever the order
// in which other static objects are set up. It starts as an empty function, which
// getHeightTransformer takes as the sign to use THeightTransformer.
TvxPMHeightTransformerMaker& heightTransformerMaker() {
    static TvxPMHeightTransformerMaker maker;
    return maker;
}

TvxPMTransformDataServer& server() {
    return TvxPMTransformDataServer::global();
}

// The substitute is created only when Aprojection is null; otherwise ownership simply passes
// through to the caller.
std::unique_ptr<TProjectionInterface> projectionOr84(std::unique_ptr<TProjectionInterface> Aprojection) {
    return Aprojection ? std::move(Aprojection) : createProjection("WGS84", 9.0, 0.0, true);
}

} // namespace

void setHeightTransformerMaker(TvxPMHeightTransformerMaker Amaker) {
    heightTransformerMaker() = std::move(Amaker);
}

VX_REGISTER_CLASS(TvxPMTransform, TvxPMObject)

TvxPMTransform::TvxPMTransform(const TvxPMProjectInterface* Aproject) : m_project(Aproject) {
    TWriteGuard guard(*this);
    setDefaults();
}

TvxPMTransform::~TvxPMTransform() {
    TWriteGuard guard(*this);
    releaseReferences();
    // The source system's use goes as well, so that a discarded copy does not keep its entry
    // in the data server forever.
    exchangeShared(m_sourceSystem, static_cast<TvxPMSystem*>(nullptr));
}

// Gives the uses back without marking the object changed, unlike the setters. The casts are needed
// because exchangeShared deduces its type from both arguments, and a bare nullptr offers no
// pointer type to deduce.
void TvxPMTransform::releaseReferences() {
    exchangeShared(m_map, static_cast<TvxPMMap*>(nullptr));
    exchangeShared(m_sourceHelmert, static_cast<TvxPMHelmert*>(nullptr));
    exchangeShared(m_sourceHelmertInv, static_cast<TvxPMHelmert*>(nullptr));
    exchangeShared(m_NTv2, static_cast<TvxPMNTv2*>(nullptr));
    exchangeShared(m_NTv2Inv, static_cast<TvxPMNTv2*>(nullptr));
}

// m_mode is assigned directly here, so each reference is cleared by its own call instead of as a
// side effect of setMode.
void TvxPMTransform::setDefaults() {
    m_mode = TRANSFORM_MODE_NONE;
    m_heightmode = 0;
    setMap(nullptr);
    setSourceSystem(server().getSystem("WGS84", 9, 0));
    setSourceHelmert(nullptr);
    setSourceHelmertInv(nullptr);
    setNTv2(nullptr);
    setNTv2Inv(nullptr);
    m_heightdelta = 0.0;
}

void TvxPMTransform::reset() {
    setDefaults();
    // Has to follow setDefaults: the setters called there can mark the object changed, and the
    // base reset takes that mark away again.
    TvxPMObject::reset();
}

// The early return means that setting the present mode again leaves all references alone. A change
// to mode 2 drops the grid, a change to mode 1 drops the Helmert set, and a change to mode 0 drops
// both. The map, the source system and the inverse references stay as they are.
void TvxPMTransform::setMode(int32_t Avalue) {
    if (m_mode == Avalue)
        return;
    m_mode = Avalue;
    if (Avalue != TRANSFORM_MODE_NTV2)
        exchangeShared(m_NTv2, static_cast<TvxPMNTv2*>(nullptr));
    if (Avalue != TRANSFORM_MODE_HELMERT)
        exchangeShared(m_sourceHelmert, static_cast<TvxPMHelmert*>(nullptr));
    setChanged();
}

void TvxPMTransform::setMap(TvxPMMap* Avalue) {
    if (exchangeShared(m_map, Avalue))
        setChanged();
}

void TvxPMTransform::setSourceSystem(TvxPMSystem* Avalue) {
    if (exchangeShared(m_sourceSystem, Avalue))
        setChanged();
}

void TvxPMTransform::setSourceHelmert(TvxPMHelmert* Avalue) {
    if (exchangeShared(m_sourceHelmert, Avalue))
        setChanged();
}

void TvxPMTransform::setNTv2(TvxPMNTv2* Avalue) {
    if (exchangeShared(m_NTv2, Avalue))
        setChanged();
}

void TvxPMTransform::setSourceHelmertInv(TvxPMHelmert* Avalue) {
    exchangeShared(m_sourceHelmertInv, Avalue);
}

void TvxPMTransform::setNTv2Inv(TvxPMNTv2* Avalue) {
    exchangeShared(m_NTv2Inv, Avalue);
}

// The distance is measured from the stored value, so small steps add up. With 0 stored, 6e-9 is
// ignored, but a following 1.2e-8 is more than 1e-8 away from the 0 still stored and is taken
// over.
void TvxPMTransform::setHeightdelta(double Avalue) {
    // A NaN is no shift the comparison can reject, so it counts as a change.
    if (!(std::fabs(m_heightdelta - Avalue) <= HEIGHT_EPSILON)) {
        m_heightdelta = Avalue;
        setChanged();
    }
}

// The modes, left out when off, and the height shift, left out below 1e-8. The shared
// references (source system, map, Helmert set, grid) are written by hand as child elements
// through the data server, and assign goes through the setters, which drop what a mode does
// not use.
template <class V>
void TvxPMTransform::fields(V& Av) {
    Av(&TvxPMTransform::m_mode, TStoredField<int32_t>{.xml = "mode", .xmlOmitsFallback = true});
    Av(&TvxPMTransform::m_heightmode, TStoredField<int32_t>{.xml = "heightmode", .xmlOmitsFallback = true});
    Av(&TvxPMTransform::m_heightdelta,
       TStoredField<double>{.xml = "heightdelta", .tolerance = HEIGHT_EPSILON, .xmlOmitsFallback = true});
}

void TvxPMTransform::assign(TvxPMTransform& Asource) {
    if (&Asource == this)
        return;
    TReadGuard guard(Asource);
    // The mode comes first because setMode drops references. Called after setNTv2, a change to
    // mode 2 would release the grid just copied; in this order the copy gets every reference that
    // the source holds, even one its mode does not use.
    setMode(Asource.m_mode);
    setHeightmode(Asource.m_heightmode);
    setMap(Asource.m_map);
    setSourceSystem(Asource.m_sourceSystem);
    setSourceHelmert(Asource.m_sourceHelmert);
    setNTv2(Asource.m_NTv2);
    setHeightdelta(Asource.m_heightdelta);
}

// The copy shares the use-counted entries instead of duplicating them. Its inverse references stay
// null, as assign does not take them, and it reports changed from its construction. assign
// read-locks this object once more, inside the read lock the caller already holds.
std::unique_ptr<TvxPMTransform> TvxPMTransform::clone() {
    auto copy = std::make_unique<TvxPMTransform>(m_project);
    TWriteGuard guard(*copy);
    copy->assign(*this);
    return copy;
}

bool TvxPMTransform::isEqual(const TvxPMTransform& Atransform) const {
    if (!equalFields(*this, Atransform))
        return false;
    // The pointers are compared first, so one shared entry, or none on both sides, is equal
    // without a look at its content. A source system on one side alone makes the transforms
    // differ, unlike the optional references below.
    if (m_sourceSystem != Atransform.m_sourceSystem && (!m_sourceSystem || !Atransform.m_sourceSystem ||
                                                        !m_sourceSystem->isEqual(*Atransform.m_sourceSystem)))
        return false;
    if (m_map && Atransform.m_map && !m_map->isEqual(*Atransform.m_map))
        return false;
    if (m_sourceHelmert && Atransform.m_sourceHelmert &&
        !m_sourceHelmert->isEqual(*Atransform.m_sourceHelmert))
        return false;
    if (m_NTv2 && Atransform.m_NTv2 && !m_NTv2->isEqual(*Atransform.m_NTv2))
        return false;
    return true;
}

std::unique_ptr<TProjectionInterface> TvxPMTransform::getTargetProjection() const {
    return m_project ? m_project->getTargetProjection() : projectionOr84(nullptr);
}

TvxPMHelmert* TvxPMTransform::getTargetHelmert() const {
    return m_project ? m_project->getTargetHelmert() : nullptr;
}

std::unique_ptr<TProjectionInterface> TvxPMTransform::getSourceProjection() const {
    return projectionOr84(m_sourceSystem ? createProjection(*m_sourceSystem) : nullptr);
}

bool TvxPMTransform::getTransformer(std::unique_ptr<TTransformerInterface>& transformer) const {
    auto made = std::make_unique<TTransformer>();
    TTransformer& t = *made;
    transformer = std::move(made);
    std::unique_ptr<TProjectionInterface> source = getSourceProjection();
    std::unique_ptr<TProjectionInterface> target = getTargetProjection();
    // These three values have to be read before setProjection, since release() leaves both
    // pointers null.
    const bool sourceIs84 = source && source->isWGS84();
    const bool targetIs84 = target && target->isWGS84();
    const std::string targetDatum = target ? target->getDatum() : std::string();
    t.setProjection(source.release(), target.release(), true, true);
    // The map is set ahead of the geographic check, so it also takes part when no datum change is
    // needed.
    if (m_map)
        t.setTransform2d(m_map->getTransform().release(), true, false);
    // Without a datum change the rules below do not apply and nothing is logged, for example from
    // DHDN GK3 to DHDN GK4.
    if (!t.isGeographicTransform())
        return t.getValid();

    bool applyTargetRule = true;
    if (m_mode == TRANSFORM_MODE_NTV2) {
        // Without a grid there is no datum to compare against: the transformation is
        // incomplete, and the caller hears so through the result.
        if (!m_NTv2)
            return false;
        t.setSourceGeodeticTransform(m_NTv2, false);
        // A grid that already ends in the target's datum needs no Helmert set on the target side.
        // If it ends in another datum, the target rule below still has to bridge the rest.
        applyTargetRule = m_NTv2->getDatumTo() != targetDatum;
    } else if (!sourceIs84) {
        // A missing source set is logged but does not end the method: the target side is still set
        // up, and the result comes from getValid. A source in WGS84 skips this branch, as it has
        // no datum to leave.
        if (m_mode == TRANSFORM_MODE_HELMERT && m_sourceHelmert)
            t.setSourceGeodeticTransform(m_sourceHelmert, false);
        else
            logProjectLine(PROCESSLOG_ERROR, resourceText(TEXT_TRANSFORM_NO_SOURCE_DATUM));
    }
    if (applyTargetRule && !targetIs84) {
        if (TvxPMHelmert* helmert = getTargetHelmert())
            t.setTargetGeodeticTransform(helmert, false);
        else
            logProjectLine(PROCESSLOG_ERROR, resourceText(TEXT_TRANSFORM_NO_TARGET_HELMERT));
    }
    return t.getValid();
}

// The shift counts in height mode 1 alone; in other modes a stored shift is kept but replaced by
// 0. With a shift of 2.5 a height of 10 stays 10 in mode 0 and becomes 12.5 in mode 1. The result
// is false when an installed maker returns null.
bool TvxPMTransform::getHeightTransformer(std::unique_ptr<THeightTransformerInterface>& transformer) const {
    const double delta = m_heightmode == 1 ? m_heightdelta : 0.0;
    const TvxPMHeightTransformerMaker& maker = heightTransformerMaker();
    transformer = maker ? maker(delta) : std::make_unique<THeightTransformer>(delta);
    return transformer && transformer->getValid();
}

// References that are not held leave no child element, and load takes a missing child as null,
// except for the source system, which falls back to WGS84 9/0. The inverse references are not
// written.
void TvxPMTransform::save(TXMLTag& Axmltag) {
    writeFieldsXML(*this, Axmltag);
    if (m_map)
        server().saveMap(*Axmltag.newChild("map"), *m_map);
    if (m_sourceSystem)
        server().saveSystem(*Axmltag.newChild("sourcesystem"), *m_sourceSystem);
    if (m_sourceHelmert)
        server().saveHelmert(*Axmltag.newChild("sourcehelmert"), *m_sourceHelmert);
    if (m_NTv2)
        server().saveNTv2(*Axmltag.newChild("ntv2"), *m_NTv2);
    setUnChanged();
}

void TvxPMTransform::load(const TXMLTag& Axmltag) {
    // The plain fields are read before the references, so whatever the mode is, the setters below
    // have the last word on what is held.
    readFieldsXML(*this, Axmltag);
    const TXMLTag* map = Axmltag.findChild("map");
    setMap(map ? server().loadMap(*map) : nullptr);
    // The attribute form wins over the child element. Either of these two attributes selects it,
    // and the missing ones are filled in: sourcelh="12" alone gives WGS84 with 12 and 0. A
    // sourcebh by itself does not select it.
    if (Axmltag.hasParam("sourcelpsystem") || Axmltag.hasParam("sourcelh"))
        setSourceSystem(server().getSystem(Axmltag.getParam("sourcelpsystem", "WGS84"),
                                           Axmltag.getParamFloat("sourcelh", 9.0),
                                           Axmltag.getParamFloat("sourcebh", 0.0)));
    else if (const TXMLTag* system = Axmltag.findChild("sourcesystem"))
        setSourceSystem(server().loadSystem(*system));
    else
        setSourceSystem(server().getSystem("WGS84", 9, 0));
    const TXMLTag* helmert = Axmltag.findChild("sourcehelmert");
    setSourceHelmert(helmert ? server().loadHelmert(*helmert) : nullptr);
    setSourceHelmertInv(nullptr);
    const TXMLTag* ntv2 = Axmltag.findChild("ntv2");
    setNTv2(ntv2 ? server().loadNTv2(*ntv2) : nullptr);
    setNTv2Inv(nullptr);
    // The setters above may have marked the object changed, although it now matches what is
    // stored.
    setUnChanged();
}

void TvxPMTransform::writeToBIM(TBIMObject& AbimObject) const {
    AbimObject.AddFamily(TBIM_FAMILY_TRANSFORMATION);
    // A null entry gives a null object, and the call is still made, so that a reference left from
    // an earlier write can be removed. The temporary object lives until the lambda returns.
    auto setReference = [&](TBIM_ATTRIBUTE Aattribute, const TvxPMShared* Ashared) {
        std::unique_ptr<TBIMObject> object = Ashared ? Ashared->getBIMObject() : nullptr;
        AbimObject.SetOrRemoveIfDefault_Reference(Aattribute, object.get());
    };
    setReference(TBIM_ATTRIBUTE_TRANSFORMATION_SYSTEM_SOURCE, m_sourceSystem);
    setReference(TBIM_ATTRIBUTE_TRANSFORMATION_SYSTEM_TARGET,
                 m_project ? m_project->getTargetSystem() : nullptr);
    setReference(TBIM_ATTRIBUTE_TRANSFORMATION_HELMERT_SOURCE, m_sourceHelmert);
    setReference(TBIM_ATTRIBUTE_TRANSFORMATION_HELMERT_TARGET, getTargetHelmert());
    setReference(TBIM_ATTRIBUTE_TRANSFORMATION_GEOSHIFT, m_NTv2);
    setReference(TBIM_ATTRIBUTE_TRANSFORMATION_AFFINMAP, m_map);
}

void saveTransformChild(TXMLTag& Aparent, TvxPMTransform& Atransform) {
    TReadGuard guard(Atransform);
    Atransform.save(*Aparent.newChild("transform"));
}

void loadTransformChild(const TXMLTag& Aparent, TvxPMTransform& Atransform) {
    TWriteGuard guard(Atransform);
    if (const TXMLTag* transform = Aparent.findChild("transform"))
        Atransform.load(*transform);
    else
        Atransform.reset();
}

} // namespace vx
