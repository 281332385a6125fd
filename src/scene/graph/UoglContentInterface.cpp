/*
 * Supplies the default behaviour of a scene content and the name table that links stored class
 * names to content classes. Kinds override the virtual methods, while the shared steps here call
 * back into them: culling tests the bounding sphere and then hands the content to the engine, and
 * area and outline queries collect through addToOutlines. Streams and XML carry the base fields,
 * and an id read from either passes through setId, which also marks it persistent. Class names
 * must be registered before a lookup can find them.
 */
#include "scene/graph/UoglContentInterface.h"

#include <map>

#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlines.h"
#include "scene/objects/UoglEngineCullingInterface.h"
#include "scene/objects/types/UoglEngineFrustum.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglContentBaseInterface, TBIMElementInterface)
VX_REGISTER_ABSTRACT_CLASS(ToglContentInterface, ToglContentBaseInterface)

namespace {

// One table entry: the class a stored name leads to, and whether contents of that class are
// written. A name can thus be readable without being writable.
struct TContentClass {
    TObjectClass classType;
    bool written;
};

// Filled by static registrations before main and only read afterwards.
std::map<std::string, TContentClass, std::less<>>& contentClasses() {
    // Built on the first call, so registrars in other source files can run in any order before
    // main. The transparent std::less<> lets a string_view be looked up without building a
    // std::string.
    static std::map<std::string, TContentClass, std::less<>> classes;
    return classes;
}

} // namespace

double getFusedOutlineArea(const std::function<void(TDBOutlines& outlines)>& Aadd) {
    TDBOutlines outlines;
    Aadd(outlines);
    // Must come before getArea: two outlines of area 10 that overlap by 4 then give 16, not 20.
    outlines.fusionize();
    return outlines.getArea();
}

uint8_t getSceneStreamVersion(const TDataStreamInterface& Astream) {
    // Keeps the low byte and drops the rest, so a version of 0x0163 yields 0x63, which is 'c'.
    return static_cast<uint8_t>(Astream.version() & 0xFF);
}

void registerContentClass(std::string_view Aname, TObjectClass Aclass, bool Awritten) {
    // emplace leaves an existing entry alone, so for a duplicate name the first registration wins.
    contentClasses().emplace(std::string(Aname), TContentClass{Aclass, Awritten});
}

TObjectClass findContentClass(std::string_view Aname) {
    const auto& classes = contentClasses();
    const auto found = classes.find(Aname);
    return found == classes.end() ? nullptr : found->second.classType;
}

bool isContentClassWritten(TObjectClass Aclass) {
    if (!Aclass)
        return false;
    const auto& classes = contentClasses();
    const auto found = classes.find(std::string_view(Aclass->name));
    // The class comparison matters because the name could be registered for another class; such an
    // entry does not count. An unregistered class also gives false.
    return found != classes.end() && found->second.classType == Aclass && found->second.written;
}

// The fresh GUID goes straight into m_id, not through setId, so a new content has an id that is
// not yet persistent.
ToglContentInterface::ToglContentInterface() : m_id(newGuid()) {}

void ToglContentInterface::getMaterialsTo(TDBSortInt&, bool) {}

std::string ToglContentInterface::getBIMType(bool) {
    return "content";
}

bool ToglContentInterface::getBIMProperty(int32_t Aproperty, double& value) {
    // The box is read in whatever state it is in.
    const TBBox3d* box = nullptr;
    // The box cases below dereference box without a check, so their property ids must lie within
    // this range and getBoundBox must not return null for them.
    if (Aproperty >= BIM_PROPERTY_BBOX_DX && Aproperty <= BIM_PROPERTY_BBOX_MINZ)
        box = getBoundBox();
    switch (Aproperty) {
    case BIM_PROPERTY_COUNT:
        value = getCount(0, true);
        return true;
    case BIM_PROPERTY_AREAFUSION:
        value = getFusedOutlineArea([this](TDBOutlines& outlines) { addToOutlines(outlines); });
        return true;
    case BIM_PROPERTY_GEOMETRYCHECKRESULTS:
        value = getGeometryCheckResults();
        return true;
    case BIM_PROPERTY_BBOX_DX:
        value = box->max.x - box->min.x;
        return true;
    case BIM_PROPERTY_BBOX_DY:
        value = box->max.y - box->min.y;
        return true;
    case BIM_PROPERTY_BBOX_DZ:
        value = box->max.z - box->min.z;
        return true;
    case BIM_PROPERTY_BBOX_MAXX:
        value = box->max.x;
        return true;
    case BIM_PROPERTY_BBOX_MAXY:
        value = box->max.y;
        return true;
    case BIM_PROPERTY_BBOX_MAXZ:
        value = box->max.z;
        return true;
    case BIM_PROPERTY_BBOX_MINX:
        value = box->min.x;
        return true;
    case BIM_PROPERTY_BBOX_MINY:
        value = box->min.y;
        return true;
    case BIM_PROPERTY_BBOX_MINZ:
        value = box->min.z;
        return true;
    default:
        return TBIMElementInterface::getBIMProperty(Aproperty, value);
    }
}

// Fields are copied directly, so an overridden setLayer is not run. Copying the id marks it
// persistent here even when the source's own id is not; otherwise this content keeps its id.
void ToglContentInterface::assign(ToglObjects*, ToglContentInterface* Asource, bool AcopyId, int32_t) {
    if (AcopyId)
        setId(Asource->m_id);
    m_flags = Asource->m_flags;
    m_layer = Asource->m_layer;
    m_scope = Asource->m_scope;
    m_tag = Asource->m_tag;
}

bool ToglContentInterface::updateAnimation(uint32_t) {
    return false;
}

void ToglContentInterface::getRefObjsTo(TDBSortInt&) {}

ToglContentInterface* ToglContentInterface::getRefObjContent(ToglObject*) {
    return nullptr;
}

ToglContentInterface* ToglContentInterface::getBIMContent(const std::string&, const std::string&) {
    return nullptr;
}

void ToglContentInterface::addToOutlines(TDBOutlines&, TDBOutlineClass) {}

void ToglContentInterface::addToLines(TDBOutlines&, TDBOutlineClass) {}

std::string ToglContentInterface::tryGetCaption(int32_t) {
    return "?";
}

int32_t ToglContentInterface::getCount(int32_t, bool) {
    return 0;
}

void ToglContentInterface::colorInValidGeometry(ToglObjects*) {}

// The value 1 is neutral in addGeometryCheckResults: folded with 5 it gives 5.
int32_t ToglContentInterface::getGeometryCheckResults() {
    return 1;
}

void ToglContentInterface::setRecolor(ToglObjects*, const ToglColor&) {}

void ToglContentInterface::setTransparency(ToglObjects*, double) {}

void ToglContentInterface::resetMaterialInjection(ToglObjects*) {}

void ToglContentInterface::project(TProjectorInterface*) {}

void ToglContentInterface::copyToObject(ToglObject*, const TBBox3d*) {}

void ToglContentInterface::addToVertices(std::vector<TFloat3d>&) {}

void ToglContentInterface::loadFromStream(ToglObjects*, TDataStreamInterface& Astream, TVireoContainer*) {
    const uint8_t version = getSceneStreamVersion(Astream);
    // Versions below '[' store flags before the GUID, the reverse of later ones. Both must be read
    // to leave the stream at the right position, and the content keeps the id it had.
    if (version < '[') {
        // Old records carry their flags and a GUID that was never an id of the content.
        TGUID dropped{};
        Astream.readInt(m_flags);
        Astream.readGuid(dropped);
        return;
    }
    TGUID id{};
    Astream.readGuid(id);
    Astream.readInt(m_flags);
    // Versions from '[' up to 'b' end after the flags, so layer and tag keep their current values.
    if (version >= 'c') {
        Astream.readInt(m_layer);
        Astream.readInt(m_tag);
    }
    setId(id);
}

// The order must match what loadFromStream reads for versions from 'c' on.
void ToglContentInterface::writeToStream(ToglObjects*, TDataStreamInterface& Astream, TVireoContainer*) {
    Astream.writeGuid(m_id);
    Astream.writeInt(m_flags);
    Astream.writeInt(m_layer);
    Astream.writeInt(m_tag);
}

void ToglContentInterface::loadFromXML(ToglObjects*, TXMLTag& Axmltag) {
    const TGUID id = Axmltag.getParamGuid("id");
    // A null GUID leaves the current id and its persistence untouched.
    if (!(id == GUID_NULL))
        setId(id);
    m_flags = Axmltag.getParamInt("flags", 0);
}

void ToglContentInterface::writeToXML(ToglObjects*, TXMLTag& Axmltag) {
    Axmltag.setParamGuid("id", m_id);
    // Zero flags can be left out because loadFromXML falls back to 0.
    if (m_flags > 0)
        Axmltag.setParamInt("flags", m_flags);
}

void ToglContentInterface::cull(ToglEngineCullingInterface& Aculling) {
    // The sphere is dereferenced unchecked, so a kind must have one ready before culling. Contents
    // outside the frustum never reach addToEngine.
    if (Aculling.getFrustum()->isVisible(*getBoundSphere()))
        addToEngine(Aculling);
}

void ToglContentInterface::cullLayered(ToglEngineCullingInterface& Aculling) {
    if (Aculling.getFrustum()->isVisible(*getBoundSphere()))
        addToEngineLayered(Aculling);
}

void ToglContentInterface::cullLayered(ToglEngineCullingInterface& Aculling, int32_t) {
    // Ignores the second argument and calls the virtual overload, so a kind that overrides that
    // one is served here too.
    cullLayered(Aculling);
}

void ToglContentInterface::addToEngine(ToglEngineCullingInterface& Aculling) {
    Aculling.add(this, *getBoundBox());
}

void ToglContentInterface::setId(const TGUID& Aid) {
    m_id = Aid;
    m_persistentId = true;
}

void ToglContentInterface::setAPtranslate(bool Atoggle) {
    if (Atoggle)
        m_flags |= FLAG_APTRANSLATE;
    else
        m_flags &= ~FLAG_APTRANSLATE;
}

std::unique_ptr<TDBOutlines> ToglContentInterface::getOutlines() {
    auto outlines = std::make_unique<TDBOutlines>(64);
    addToOutlines(*outlines);
    return outlines;
}

// Forwards to the virtual overload with the 2-D outline class. Kinds override that one, and
// getOutlines and the fused area reach it through here.
void ToglContentInterface::addToOutlines(TDBOutlines& outlines) {
    addToOutlines(outlines, TDBOutline2d::classInfo());
}

std::unique_ptr<TDBOutlines> ToglContentInterface::getLines() {
    auto lines = std::make_unique<TDBOutlines>(64);
    addToLines(*lines);
    return lines;
}

void ToglContentInterface::addToLines(TDBOutlines& lines) {
    addToLines(lines, TDBOutline2d::classInfo());
}

void ToglContentInterface::addToEngineLayered(ToglEngineCullingInterface& Aculling) {
    // The layer has to be set before addToEngine, which passes no layer itself.
    Aculling.setLayer(m_layer);
    addToEngine(Aculling);
}

int32_t ToglContentInterface::addGeometryCheckResults(int32_t Aa, int32_t Ab) {
    // Bit 0 means checked and the higher bits are faults. For example 3 and 5 fold to 7, while 3
    // and 4 give 0 because the second was not checked, which drops the first one's faults as well.
    return (Aa & 1) != 0 && (Ab & 1) != 0 ? (Aa | Ab) : 0;
}

} // namespace vx
