/*
 * Implements a scene content that shows one object shared through a registry, and a second kind
 * that adds a range of stations to it. Loading, assigning, recolouring and moving to another
 * registry first obtain the wanted object and then hand it to setRefObj, which swaps the held use.
 * Questions about materials, quantities, outlines or counts are passed on to the object, and give
 * an empty answer or the base class's answer when there is none. The station kind lets its parent
 * load, write or assign first and then handles its two stations, so stream records keep one fixed
 * order.
 */
#include "scene/graph/UoglContentRefObjInterface.h"

#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "core/UStrNumbers.h"
#include "core/UXMLTag.h"
#include "core/UoglColor.h"
#include "geometry/UDBOutlines.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "engine/binding/meshes.h"
#include "engine/binding/renderer.h"
#include "engine/binding/values.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglObjects.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglContentRefObjInterface, ToglContentInterface)
VX_REGISTER_ABSTRACT_CLASS(ToglContentRefObjSegmentInterface, ToglContentRefObjInterface)

namespace {

// Bits of the geometry check.
constexpr int32_t CHECK_CLOSED = 1;
// The bits add up, so one result can report several findings: a closed mesh that cuts itself gives
// 1 + 2 = 3, a closed one turned inside out 1 + 4 = 5.
constexpr int32_t CHECK_SELFINTERSECTING = 2;
constexpr int32_t CHECK_INVERTED = 4;

} // namespace

// m_refobj starts as null through its initialiser in the class, so this only takes a use and has
// none to give back.
ToglContentRefObjInterface::ToglContentRefObjInterface(ToglObject* Arefobj) {
    setRefObj(Arefobj);
}

// Gives back the held use; without this the object would count as used after its last content is
// gone, and the registry could not drop it.
ToglContentRefObjInterface::~ToglContentRefObjInterface() {
    setRefObj(nullptr);
}

// Old and new object are handled in one call, so setting the object that is already held leaves
// its count at 1. The field must not be written directly, or the use counts no longer match.
void ToglContentRefObjInterface::setRefObj(ToglObject* Arefobj) {
    moveObjectUse(m_refobj, Arefobj);
}

void ToglContentRefObjInterface::setRefObjSource(ToglObjects*, ToglObjects* AtoObjects) {
    if (!m_refobj || !AtoObjects)
        return;
    // The search needs metadata as its key. An object without metadata, or one whose metadata
    // finds nothing in the target registry, takes the copy path below.
    ToglObject* target = m_refobj->hasMetadata() ? AtoObjects->searchObject(*m_refobj->metadata()) : nullptr;
    if (!target) {
        // The copy is handed over to the target registry, which returns the pointer to refer to
        // from then on.
        auto copy = std::make_unique<ToglObject>(8);
        copy->assign(*m_refobj);
        target = AtoObjects->add(std::move(copy));
    }
    // This comes last because it gives up the use of the old object, which the lookup and the copy
    // above still read.
    setRefObj(target);
}

void ToglContentRefObjInterface::getMaterialsTo(TDBSortInt& mids, bool) {
    if (m_refobj)
        m_refobj->getMaterialsTo(mids);
}

// Without an object, or for a property other than these three, the question goes to the base
// class, which then decides the return value.
bool ToglContentRefObjInterface::getBIMProperty(int32_t Aproperty, double& value) {
    if (m_refobj) {
        switch (Aproperty) {
        case BIM_PROPERTY_COVERAGE:
            value = m_refobj->getCoverage();
            return true;
        case BIM_PROPERTY_AREA:
            value = m_refobj->getArea();
            return true;
        case BIM_PROPERTY_VOLUME:
            value = m_refobj->getVolume();
            return true;
        default:
            break;
        }
    }
    return ToglContentInterface::getBIMProperty(Aproperty, value);
}

// Answers the colour of the object's first item only, as red/green/blue text such as 204/102/51.
// An item without material counts as white.
bool ToglContentRefObjInterface::getBIMProperty(int32_t Aproperty, std::string& value) {
    if (Aproperty != BIM_PROPERTY_COLOR)
        return TBIMElementInterface::getBIMProperty(Aproperty, value);
    // Guards the access to item 1 below; items count from 1, and an object without data has none
    // to read.
    if (!hasData())
        return false;
    const ToglMaterial* material = m_refobj->getItemData(1)->material;
    value = material ? material->color().getRGB('/') : ToglColor{1, 1, 1, 1}.getRGB('/');
    return true;
}

// The object is shared with the source, not copied, and this content takes its own use of it. Mode
// 1 needs a registry to supply the exportable variant; without one the source's object is used as
// it is. A source of another kind leaves the current object in place.
void ToglContentRefObjInterface::assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId,
                                        int32_t Amode) {
    ToglContentInterface::assign(Aobjects, Asource, AcopyId, Amode);
    if (auto* source = dynamic_cast<ToglContentRefObjInterface*>(Asource))
        setRefObj(Amode == 1 && Aobjects ? Aobjects->getObjectExportable(source->m_refobj)
                                         : source->m_refobj);
}

void ToglContentRefObjInterface::checkBounding() {
    if (m_refobj)
        m_refobj->checkBounding();
    ToglContentInterface::checkBounding();
}

bool ToglContentRefObjInterface::hasData() {
    return m_refobj && m_refobj->hasData();
}

void ToglContentRefObjInterface::getRefObjsTo(TDBSortInt& oids) {
    if (m_refobj)
        oids.add(m_refobj->oid());
}

// Compares pointers, whereas getRefObjCount compares registry ids. The null test keeps a content
// without object from matching a null argument.
ToglContentInterface* ToglContentRefObjInterface::getRefObjContent(ToglObject* Arefobj) {
    return Arefobj && Arefobj == m_refobj ? this : nullptr;
}

ToglContentInterface* ToglContentRefObjInterface::getBIMContent(const std::string& Aattribute,
                                                                const std::string& Avalue) {
    // The BIM object is made just for this comparison and is freed on return; when none can be
    // made, the content does not match.
    std::unique_ptr<TBIMObject> bim = getBIMObject(false);
    return bim && bimPropertyTextEquals(*bim, Aattribute, Avalue) ? this : nullptr;
}

void ToglContentRefObjInterface::addToOutlines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) {
    if (!m_refobj)
        return;
    // Meshes made from plan outlines give those outlines, in their own class, rather than
    // outlines traced from the mesh.
    const ToglMetadataInterface* metadata = m_refobj->metadata();
    // An import shape that yields no outlines falls through to the tracing at the end, while the
    // two generated kinds return in any case, even when the single polygon is missing.
    if (const auto* shape = dynamic_cast<const ToglMetadataImportShape*>(metadata)) {
        if (shape->addToOutlines(outlines))
            return;
    } else if (const auto* polygons = dynamic_cast<const ToglMetadataGeneratedPolygons2d*>(metadata)) {
        outlines.copyFrom(polygons->outlines());
        return;
    } else if (const auto* polygon = dynamic_cast<const ToglMetadataGeneratedPolygon2d*>(metadata)) {
        if (polygon->polygon())
            outlines.copy(*polygon->polygon());
        return;
    }
    m_refobj->addToOutlines(outlines, AoutlineClass);
}

void ToglContentRefObjInterface::addToLines(TDBOutlines& lines, TDBOutlineClass AoutlineClass) {
    if (m_refobj)
        m_refobj->addToLines(lines, AoutlineClass);
}

std::string ToglContentRefObjInterface::tryGetCaption(int32_t Alevel) {
    if (m_refobj && m_refobj->hasMetadata())
        return m_refobj->metadata()->getInfo(Alevel);
    return ToglContentInterface::tryGetCaption(Alevel);
}

int32_t ToglContentRefObjInterface::getCount(int32_t Acount, bool) {
    return m_refobj ? m_refobj->getCount(Acount) : 0;
}

// Runs the engine's mesh tests and collects their findings as bits. A result of 0 does not mean a
// sound solid: it stands for no object, no triangles, no engine mesh, or a mesh that is open and
// shows neither other finding. A plain closed cube gives 1.
int32_t ToglContentRefObjInterface::getGeometryCheckResults() {
    if (!m_refobj)
        return 0;
    // The combined indices must outlive the mesh, which reads them in place. Being declared before
    // it, they are destroyed after it.
    const std::unique_ptr<ToglObjectIndices> indices = m_refobj->getCombinedIndices();
    const ToglVertices& vertices = m_refobj->vertices();
    if (!indices || !indices->hasData() || !vertices.hasData())
        return 0;
    // The engine reads both arrays in place while the mesh lives.
    auto mesh = TVRE_Mesh_ForeignData::Factory::Get(
        vertices.maxind(), const_cast<ToglVertexData*>(vertices.getItems()), indices->maxind(),
        const_cast<int32_t*>(indices->getItems()));
    if (!mesh)
        return 0;
    // Both tests want an array to fill; only their yes or no is used here, and the arrays are
    // dropped on return.
    auto openEdges = std::make_unique<TArray_IndexedEdge>();
    auto triangles = std::make_unique<TArray_Int32>();
    int32_t result = 0;
    if (mesh->IsClosed(openEdges, true))
        result |= CHECK_CLOSED;
    if (mesh->IsSelfIntersecting(triangles))
        result |= CHECK_SELFINTERSECTING;
    // The sign of the volume follows the winding of the triangles, so a mesh whose faces point
    // inwards comes out negative.
    if (mesh->GetVolume() < 0)
        result |= CHECK_INVERTED;
    return result;
}

// The first finding in the order open, self-cutting, inverted decides the colour. Result 3 has the
// closed bit, so it passes the first test and becomes orange; 5 becomes blue and 1 green. An
// object without triangles gives 0 and so takes the red branch.
void ToglContentRefObjInterface::colorInValidGeometry(ToglObjects* Aobjects) {
    const int32_t result = getGeometryCheckResults();
    ToglColor color;
    if ((result & CHECK_CLOSED) == 0)
        color.initi(0xFF0000, 0, false);
    else if (result & CHECK_SELFINTERSECTING)
        color.initi(0xFF9900, 0, false);
    else if (result & CHECK_INVERTED)
        color.initi(0x0099FF, 0, false);
    else
        color.initi(0x99FF99, 0.5f, false);
    setRecolor(Aobjects, color);
}

// A variant that cannot be had (its base is gone from the registry and cannot be loaded
// again) leaves the content showing what it showed: it is never left without its object.
void ToglContentRefObjInterface::setRecolor(ToglObjects* Aobjects, const ToglColor& Acolor) {
    if (Aobjects && m_refobj)
        if (ToglObject* variant = Aobjects->getObjectRecolored(m_refobj, Acolor, false))
            setRefObj(variant);
}

// Follows the rule of setRecolor: the shared object itself is not changed, the content moves to a
// variant, and a null answer keeps the current one.
void ToglContentRefObjInterface::setTransparency(ToglObjects* Aobjects, double Aalpha) {
    if (Aobjects && m_refobj)
        if (ToglObject* variant = Aobjects->getObjectTransparency(m_refobj, Aalpha))
            setRefObj(variant);
}

// Goes back from a recoloured or transparent variant to the object the registry names as its base;
// with no such object the variant stays.
void ToglContentRefObjInterface::resetMaterialInjection(ToglObjects* Aobjects) {
    if (Aobjects && m_refobj)
        if (ToglObject* base = Aobjects->resetMaterialInjection(m_refobj))
            setRefObj(base);
}

void ToglContentRefObjInterface::loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                                TVireoContainer* Acontainer) {
    ToglContentInterface::loadFromStream(Aobjects, Astream, Acontainer);
    ToglObject* object = nullptr;
    if (Aobjects) {
        Aobjects->loadItemFromStream(object, Astream);
    } else {
        // Without a registry to keep the object, the item is still read, so that the
        // records after it are read in step; the content stays without object.
        ToglObjects scratch;
        scratch.loadItemFromStream(object, Astream);
        // The object belongs to scratch, which ends with this block, so the pointer must not reach
        // setRefObj.
        object = nullptr;
    }
    setRefObj(object);
}

void ToglContentRefObjInterface::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                               TVireoContainer* Acontainer) {
    ToglContentInterface::writeToStream(Aobjects, Astream, Acontainer);
    // A content without object writes an empty one, which keeps the record readable;
    // the reader drops the content for having no data.
    if (m_refobj)
        ToglObjects::writeItemToStream(*m_refobj, Astream);
    else
        ToglObjects::writeItemToStream(ToglObject(8), Astream);
}

// XML values are found by name, so nothing has to be read past when there is no registry, unlike
// in loadFromStream. The content then ends up without object, even if it held one before.
void ToglContentRefObjInterface::loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentInterface::loadFromXML(Aobjects, Axmltag);
    ToglObject* object = nullptr;
    if (Aobjects)
        Aobjects->loadItemFromXML(object, Axmltag);
    setRefObj(object);
}

// An object that may not be exported leaves no trace of itself in the tag; the base attributes are
// still written.
void ToglContentRefObjInterface::writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentInterface::writeToXML(Aobjects, Axmltag);
    if (m_refobj && m_refobj->isExportAllowed())
        ToglObjects::writeItemToXML(*m_refobj, Axmltag);
}

// Adds to the caller's count without resetting it, so one counter can run over many contents.
void ToglContentRefObjInterface::getRefObjCount(ToglObject* Arefobj, bool, int32_t& count) {
    if (m_refobj && Arefobj && m_refobj->oid() == Arefobj->oid())
        ++count;
}

// --- segments ----------------------------------------------------------------------------

bool ToglContentRefObjSegmentInterface::getBIMProperty(int32_t Aproperty, double& value) {
    // Stations are answered even when the content has no object; the length is their difference,
    // so 100 to 250.25 gives 150.25.
    switch (Aproperty) {
    case BIM_PROPERTY_LENGTH:
        value = m_stationEnd - m_stationStart;
        return true;
    case BIM_PROPERTY_STARTSTATION:
        value = m_stationStart;
        return true;
    case BIM_PROPERTY_ENDSTATION:
        value = m_stationEnd;
        return true;
    default:
        return ToglContentRefObjInterface::getBIMProperty(Aproperty, value);
    }
}

// A source without stations still passes on its object, and the stations set here stay as they
// were.
void ToglContentRefObjSegmentInterface::assign(ToglObjects* Aobjects, ToglContentInterface* Asource,
                                               bool AcopyId, int32_t Amode) {
    ToglContentRefObjInterface::assign(Aobjects, Asource, AcopyId, Amode);
    if (auto* source = dynamic_cast<ToglContentRefObjSegmentInterface*>(Asource))
        setStations(source->m_stationStart, source->m_stationEnd);
}

// The level is ignored, and so is the object's metadata: stations 100 and 250.25 give "segment 100
// - 250.25".
std::string ToglContentRefObjSegmentInterface::tryGetCaption(int32_t) {
    return "segment " + floatToStr(m_stationStart, 8) + " - " + floatToStr(m_stationEnd, 8);
}

void ToglContentRefObjSegmentInterface::loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                                       TVireoContainer* Acontainer) {
    ToglContentRefObjInterface::loadFromStream(Aobjects, Astream, Acontainer);
    // The stations follow the object's record, in the order writeToStream puts them; a swap on one
    // side alone would exchange start and end.
    Astream.readFloat(m_stationStart);
    Astream.readFloat(m_stationEnd);
}

void ToglContentRefObjSegmentInterface::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                                      TVireoContainer* Acontainer) {
    ToglContentRefObjInterface::writeToStream(Aobjects, Astream, Acontainer);
    Astream.writeFloat(m_stationStart);
    Astream.writeFloat(m_stationEnd);
}

void ToglContentRefObjSegmentInterface::loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentRefObjInterface::loadFromXML(Aobjects, Axmltag);
    // A missing attribute gives 0, not the value held before.
    m_stationStart = Axmltag.getParamFloat("stationstart", 0);
    m_stationEnd = Axmltag.getParamFloat("stationend", 0);
}

void ToglContentRefObjSegmentInterface::writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentRefObjInterface::writeToXML(Aobjects, Axmltag);
    // Written whether or not the object may be exported, so the range survives without the object.
    Axmltag.setParamFloat("stationstart", m_stationStart);
    Axmltag.setParamFloat("stationend", m_stationEnd);
}

} // namespace vx
