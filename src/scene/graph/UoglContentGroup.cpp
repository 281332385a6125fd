/*
 * Lets a set of contents act as one member of an outer content list by holding a list of its own
 * and passing nearly every request on to it. Two flags alter this: one makes layered culling
 * descend to the nested contents, the other asks for a single merged object on export and in 2-D
 * DXF. Reading is recursive, since a nested list can hold further groups, so both load methods
 * enter a level in a per-thread counter before they descend and stop once it passes the bound for
 * scene trees.
 */
#include "scene/graph/UoglContentGroup.h"

#include "core/UDataStream.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "formats/dxf/UDXFFile.h"
#include "formats/dxf/UDXFFileOutlineHelper.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UStyleParams.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/graph/UoglSceneNodeInterface.h"
#include "scene/objects/UoglEngineCullingInterface.h"
#include "scene/objects/types/UoglEngineFrustum.h"

namespace vx {

VX_REGISTER_CLASS(ToglContentGroup, ToglContentInterface)

namespace {

const detail::TContentClassRegistrar kind{"ToglContentGroup", ToglContentGroup::classInfo()};

// The level the reader on this thread is at; 0 outside any scene node.
thread_local int32_t readDepth = 0;

} // namespace

// --- read depth --------------------------------------------------------------------------

ToglSceneReadDepth::ToglSceneReadDepth(int32_t Adepth) : m_previous(readDepth) {
    // Sets the level outright instead of adding to it, because a scene node knows its own depth in
    // the tree; groups read inside it then count on from there.
    readDepth = Adepth;
}

ToglSceneReadDepth::ToglSceneReadDepth() : m_previous(readDepth) {
    // m_previous was filled before this body runs, so it holds the outer level: entered at 5, the
    // object keeps 5 and the counter becomes 6.
    ++readDepth;
}

ToglSceneReadDepth::~ToglSceneReadDepth() {
    // Restores the saved value instead of counting down, since the other constructor may have
    // jumped by more than one. This relies on objects ending in reverse order of their creation,
    // as nested scopes do.
    readDepth = m_previous;
}

bool ToglSceneReadDepth::exceeded() const {
    // The bound itself is still allowed. Outside a scene node the outermost group enters at 1, so
    // a chain of MAX_DEPTH groups is read in full and one more group is too many.
    return readDepth > ToglSceneNodeInterface::MAX_DEPTH;
}

// --- group -------------------------------------------------------------------------------

ToglContentGroup::ToglContentGroup() : m_group(std::make_unique<ToglContents>(64)) {}

ToglContentGroup::~ToglContentGroup() = default;

void ToglContentGroup::reset() {
    // Empties the list but keeps the list object, which the other methods dereference without a
    // check; resetting the pointer itself would break them.
    m_group->reset();
}

void ToglContentGroup::setRefObjsSource(ToglObjects* AfromObjects, ToglObjects* AtoObjects) {
    m_group->setRefObjsSource(AfromObjects, AtoObjects);
}

void ToglContentGroup::multiply(const TMatrix& Amatrix) {
    m_group->multiply(Amatrix);
}

bool ToglContentGroup::getBIMPropertySum(const TFloat2d& Adefb, int32_t Aproperty, double& value) {
    return m_group->getBIMPropertySum(Adefb, Aproperty, value);
}

void ToglContentGroup::getRefObjCount(ToglObject* Arefobj, bool AcountMultisAs1, int32_t& count) {
    // Adds to count instead of setting it, so a caller can total several contents and has to start
    // from an initialised value.
    count += m_group->getRefObjCount(Arefobj, AcountMultisAs1);
}

void ToglContentGroup::getMaterialsTo(TDBSortInt& mids, bool) {
    m_group->getMaterialsTo(mids);
}

bool ToglContentGroup::getBIMProperty(int32_t Aproperty, double& value) {
    if (ToglContents::isSummedBIMProperty(Aproperty))
        return m_group->getBIMProperty(Aproperty, value, false);
    // Refused before the base class is asked, and value stays as the caller left it.
    if (Aproperty == BIM_PROPERTY_STARTSTATION || Aproperty == BIM_PROPERTY_ENDSTATION)
        return false;
    return ToglContentInterface::getBIMProperty(Aproperty, value);
}

void ToglContentGroup::render(int32_t) {
    // Uses the group's own layer whatever layer is passed; the overload with a material takes the
    // caller's layer instead.
    m_group->render(m_layer);
}

void ToglContentGroup::render(int32_t Alayer, ToglMaterial* Amaterial) {
    m_group->render(Alayer, Amaterial);
}

void ToglContentGroup::assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId,
                              int32_t Amode) {
    ToglContentInterface::assign(Aobjects, Asource, AcopyId, Amode);
    // A source of another type contributes only what the base class copies; the flags and nested
    // list then stay as they are.
    if (auto* source = dynamic_cast<ToglContentGroup*>(Asource)) {
        // A copied group must cull and export as the original does.
        m_expand = source->m_expand;
        m_combine = source->m_combine;
        // Appends copies, so contents already in this group remain.
        m_group->assign(Aobjects, *source->m_group, AcopyId, Amode);
    }
}

std::unique_ptr<ToglContentInterface> ToglContentGroup::clone(ToglObjects* Aobjects, int32_t Amode,
                                                              bool AcopyId) {
    return cloneOf(*this, Aobjects, Amode, AcopyId);
}

void ToglContentGroup::setLayer(int32_t Alayer) {
    ToglContentInterface::setLayer(Alayer);
    // Overwrites the layer of each nested content. Contents meant to keep layers of their own, as
    // for an expanded group, must get them after this call.
    m_group->setLayer(Alayer);
}

void ToglContentGroup::calcBound() {
    m_group->validateBound();
}

bool ToglContentGroup::hasData() {
    return m_group->getContentCount() > 0;
}

bool ToglContentGroup::updateAnimation(uint32_t Adtime) {
    m_group->updateAnimation(Adtime);
    // The step has to come first: it moves the contents, and only then can the list tell whether
    // its bounds are out of date.
    return m_group->validateBound();
}

void ToglContentGroup::getRefObjsTo(TDBSortInt& oids) {
    m_group->getRefObjsTo(oids);
}

ToglContentInterface* ToglContentGroup::getRefObjContent(ToglObject* Arefobj) {
    return m_group->getRefObjContent(Arefobj);
}

ToglContentInterface* ToglContentGroup::getBIMContent(const std::string& Aattribute,
                                                      const std::string& Avalue) {
    return m_group->getBIMContent(Aattribute, Avalue);
}

void ToglContentGroup::addToOutlines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) {
    m_group->addToOutlines(outlines, AoutlineClass);
}

void ToglContentGroup::addToLines(TDBOutlines& lines, TDBOutlineClass AoutlineClass) {
    m_group->addToLines(lines, AoutlineClass);
}

int32_t ToglContentGroup::getCount(int32_t Acount, bool Aexpand) {
    return m_group->getCount(Acount, Aexpand);
}

bool ToglContentGroup::contains(ToglContentInterface* Acontent) {
    // A group counts as containing itself. The list in turn asks its contents, so the search
    // reaches through groups at deeper levels.
    return ToglContentInterface::contains(Acontent) || m_group->containsContent(Acontent);
}

void ToglContentGroup::colorInValidGeometry(ToglObjects* Aobjects) {
    m_group->colorInValidGeometry(Aobjects);
}

int32_t ToglContentGroup::getGeometryCheckResults() {
    return m_group->getGeometryCheckResults();
}

void ToglContentGroup::setRecolor(ToglObjects* Aobjects, const ToglColor& Acolor) {
    m_group->setRecolor(Aobjects, Acolor);
}

void ToglContentGroup::setTransparency(ToglObjects* Aobjects, double Aalpha) {
    m_group->setTransparency(Aobjects, Aalpha);
}

void ToglContentGroup::resetMaterialInjection(ToglObjects* Aobjects) {
    m_group->resetMaterialInjection(Aobjects);
}

void ToglContentGroup::copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox) {
    m_group->copyToObject(Aobject, Aboundbox);
}

void ToglContentGroup::addToVertices(std::vector<TFloat3d>& vertices) {
    m_group->addToVertices(vertices);
}

void ToglContentGroup::loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                      TVireoContainer* Acontainer) {
    ToglContentInterface::loadFromStream(Aobjects, Astream, Acontainer);
    // Must be a named object, so that the raised level lasts until the nested list has been read;
    // a temporary would drop it at once.
    const ToglSceneReadDepth depth;
    if (depth.exceeded()) {
        // The base record is already consumed here but the nested list is not, so the stream
        // position is of no further use and the error has to end the reading.
        Astream.setError(RESULT_BAD_FORM);
        return;
    }
    m_group->loadFromStream(Aobjects, Astream, Acontainer);
}

void ToglContentGroup::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                     TVireoContainer* Acontainer) {
    ToglContentInterface::writeToStream(Aobjects, Astream, Acontainer);
    // Has to follow the base record, because loadFromStream takes the two in this order.
    m_group->writeToStream(Aobjects, Astream, Acontainer);
}

void ToglContentGroup::loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentInterface::loadFromXML(Aobjects, Axmltag);
    // XML has no error state to set. A group past the bound just stays empty, and a list that
    // refuses groups without data then drops it.
    const ToglSceneReadDepth depth;
    if (!depth.exceeded())
        m_group->loadFromXML(Aobjects, Axmltag);
}

void ToglContentGroup::writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    ToglContentInterface::writeToXML(Aobjects, Axmltag);
    m_group->writeToXML(Aobjects, Axmltag);
}

void ToglContentGroup::writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                                   const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                                   const ToglContentInterfaceValidatorFunc& AcheckContent) {
    // The contents are recorded separately even for a combining group. The flag set below is a
    // request that ToglExportStructure::checkCombines() carries out later.
    m_group->writeToFile(Astructure, Aparent, AcheckBounding, AcheckContent);
    // Only a combining group decides: a plain one beside it in the same structure must not
    // undo its request.
    if (m_combine)
        if (ToglExportStructureData* structure = Astructure.getStructure(Aparent))
            structure->m_combine = true;
}

void ToglContentGroup::writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                                  const TStyleFillParams& Afill) {
    // Fusing works on flat outlines, so a 3-D file gets the separate contents even from a
    // combining group.
    if (!m_combine || Adxf.mode3d()) {
        m_group->writeToDXF(Adxf, Aborder, Afill);
        return;
    }
    std::unique_ptr<TDBOutlines> outlines = getOutlines();
    // Merges overlapping outlines before writing: squares 0,0 to 2,2 and 1,0 to 3,2 become one
    // outline of area 6 instead of two of area 4.
    outlines->fusionize();
    writeOutlinesToDXF(*outlines, Adxf, Aborder, Afill);
}

void ToglContentGroup::cullLayered(ToglEngineCullingInterface& Aculling) {
    // Unexpanded, the base class treats the group as one content in its own layer. Expanded, the
    // sphere around all nested contents is tested first, so a group out of view costs one test;
    // otherwise each content is culled by itself.
    if (!m_expand)
        ToglContentInterface::cullLayered(Aculling);
    else if (Aculling.getFrustum()->isVisible(*getBoundSphere()))
        m_group->cullLayered(Aculling);
}

void ToglContentGroup::cullLayered(ToglEngineCullingInterface& Aculling, int32_t Avisuals) {
    // Avisuals filters single contents, so it matters only for an expanded group; an unexpanded
    // one is handed over whole.
    if (!m_expand)
        ToglContentInterface::cullLayered(Aculling);
    else if (Aculling.getFrustum()->isVisible(*getBoundSphere()))
        m_group->cullLayered(Aculling, Avisuals);
}

void ToglContentGroup::addToEngine(ToglEngineCullingInterface& Aculling) {
    // Hands over the nested contents, so even a group culled as one arrives as its separate
    // contents.
    m_group->addToEngine(Aculling);
}

} // namespace vx
