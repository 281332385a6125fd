/*
 * Turns a pick request, a ray or given contents, into results saying what was hit, where and by
 * which picker. A ray request locks the result list for writing and hands it to the active pickers
 * in turn; a scene picker then has its ray analyser walk the scene tree and adds the nearest
 * allowed hit. Requests by content bypass the analyser and go through the first picker alone. A
 * picker must be given its result list before it picks. The results hold plain pointers to
 * contents, scene nodes and pickers, so they are emptied before the pickers are freed.
 */
#include "render/UoglPickers.h"

#include "core/UoglMetadataInterface.h"
#include "platform/UTickClock.h"
#include "scene/graph/UAnalyzerRay.h"
#include "scene/graph/UoglContentInterface.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglEngineInterface.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_CLASS(ToglPickersResultDB, TDBAbstract)
VX_REGISTER_CLASS(ToglPickersResult, TTrustee)
VX_REGISTER_ABSTRACT_CLASS(ToglPickerInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(ToglPickerInterfacePick, ToglPickerInterface)
VX_REGISTER_ABSTRACT_CLASS(ToglObjectPicker, ToglPickerInterfacePick)
VX_REGISTER_CLASS(ToglSceneObjectPicker, ToglObjectPicker)
VX_REGISTER_ABSTRACT_CLASS(ToglPickersInterface, TTrustee)
VX_REGISTER_ABSTRACT_CLASS(ToglPickersAbstract, ToglPickersInterface)
VX_REGISTER_CLASS(ToglPickers, ToglPickersAbstract)

namespace {

// Markers lie over everything the scene draws.
constexpr int32_t MARKER_LAYER = 10000;

// The metadata kinds whose objects stand for a plan shape.
const ToglMetadataInterface* shapeMetadata(const ToglObject* Aobject) {
    const ToglMetadataInterface* metadata = Aobject ? Aobject->metadata() : nullptr;
    // Other metadata, like none at all, gives null, and such an object is then picked by its
    // triangles.
    if (dynamic_cast<const ToglMetadataImportShape*>(metadata) ||
        dynamic_cast<const ToglMetadataGenerateShape*>(metadata) ||
        dynamic_cast<const ToglMetadataTaskResult*>(metadata))
        return metadata;
    return nullptr;
}

// Ametadata must have come from shapeMetadata(): the last cast is unchecked and relies on the kind
// being the third once the first two are ruled out.
bool isPointInShape(const ToglMetadataInterface& Ametadata, const TFloat2d& Apoint) {
    if (auto* imported = dynamic_cast<const ToglMetadataImportShape*>(&Ametadata))
        return imported->isPointIn(Apoint);
    if (auto* generated = dynamic_cast<const ToglMetadataGenerateShape*>(&Ametadata))
        return generated->isPointIn(Apoint);
    return static_cast<const ToglMetadataTaskResult&>(Ametadata).isPointIn(Apoint);
}

// A missing object or an empty callback counts as allowed, so the callback itself never receives
// null.
bool allowedBy(const ToglAllowContentFunc& Aallow, TObject* Aobject) {
    return !Aobject || !Aallow || Aallow(Aobject);
}

} // namespace

// --- results ---------------------------------------------------------------------------

void ToglPickersResultDBData::render() const {
    // A result with neither content, such as one made from two nulls, draws nothing.
    ToglContentInterface* content = first ? first : second;
    if (content && picker)
        picker->render(content);
}

ToglPickersResultDB::ToglPickersResultDB() : TDBAbstract(sizeof(ToglPickersResultDBData), 64) {}

int32_t ToglPickersResultDB::add(const TFloat3d& Avertex, const ToglTriangle& Atriangle,
                                 const TGUID& Acontext, ToglContentInterface* Afirst,
                                 ToglContentInterface* Asecond, ToglSceneNodeInterface* Ascene,
                                 ToglPickerInterface* Apicker) {
    // The tick count is taken here, so callers cannot set the time of a result.
    const ToglPickersResultDBData item{Avertex, Atriangle, Acontext, Afirst,
                                       Asecond, Ascene,    Apicker,  getTickCount()};
    return addItem(&item);
}

int32_t ToglPickersResultDB::add(TObject* Afirst, ToglPickerInterface* Apicker) {
    // The cast also gives null for a null Afirst, which is then turned down in the same way as an
    // object of another kind.
    auto* content = dynamic_cast<ToglContentInterface*>(Afirst);
    if (!content)
        return 0;
    return add(TFloat3d{}, ToglTriangle{}, GUID_NULL, content, nullptr, nullptr, Apicker);
}

int32_t ToglPickersResultDB::search(const TObject* Aobject) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const ToglPickersResultDBData* item = getItemData(i);
        // Each field is tested for null first, because many results lack a member or a scene node;
        // without that a search for null would find them.
        if ((item->first && item->first == Aobject) || (item->second && item->second == Aobject) ||
            (item->scene && item->scene == Aobject))
            return i;
    }
    return 0;
}

ToglPickersResult::ToglPickersResult() : m_results(std::make_unique<ToglPickersResultDB>()) {}

ToglPickersResult::~ToglPickersResult() = default;

void ToglPickersResult::reset() {
    m_results->reset();
}

bool ToglPickersResult::getFromPicker(TObjectClass ApickerClass, int32_t& index) const {
    for (int32_t i = 1; i <= getCount(); ++i) {
        const ToglPickerInterface* picker = getData(i)->picker;
        if (picker && picker->isClass(ApickerClass)) {
            // index is written only on success; after a false return it still holds what the
            // caller put there.
            index = i;
            return true;
        }
    }
    return false;
}

// --- pickers ---------------------------------------------------------------------------

void ToglPickerInterfacePick::pick(TObject* Acontent) {
    m_results->add(Acontent, this);
}

void ToglPickerInterfacePick::render(ToglContentInterface* Acontent) {
    ToglEngineInterface* engine = getOglEngine();
    if (!engine)
        return;
    Acontent->render(MARKER_LAYER, engine->getPickedMaterial());
}

bool ToglPickerInterfacePick::allowScene(ToglSceneNodeInterface* Ascene) const {
    return allowedBy(m_onScenePickAllow, Ascene);
}

bool ToglPickerInterfacePick::allowContent(ToglContentInterface* Acontent) const {
    return allowedBy(m_onContentPickAllow, Acontent);
}

// The callbacks capture this and live in the analyser the picker owns. The filter stays installed
// for good, while setShapes() swaps only the other two.
ToglObjectPicker::ToglObjectPicker() : m_analyzer(std::make_unique<TAnalyzerRayIntersectionImaginar>()) {
    m_analyzer->setOnIntersectionChecked(
        [this](TAnalyzerRay&, double Atv, bool& AisIntersection) { pickFilter(Atv, AisIntersection); });
    setShapes(false);
}

ToglObjectPicker::~ToglObjectPicker() = default;

void ToglObjectPicker::setShapes(bool Ashapes) {
    if (Ashapes) {
        m_analyzer->setOnSetObject([this](TObject* Aobject) { return shapeSetObject(Aobject); });
        m_analyzer->setOnIntersectionDetected([this](TAnalyzerRay&, double Atv) { shapeDetected(Atv); });
    } else {
        // Clearing both callbacks takes back an earlier setShapes(true); the nearest hit in the
        // barrier is then the one source of results.
        m_analyzer->setOnSetObject(nullptr);
        m_analyzer->setOnIntersectionDetected(nullptr);
    }
}

// Runs for a candidate hit before it may count, so a refused content in front does not hide an
// allowed one behind it.
void ToglObjectPicker::pickFilter(double, bool& AisIntersection) {
    AisIntersection = allowScene(m_analyzer->scene()) && allowContent(m_analyzer->content());
}

// True lets the analyser go on to the object's triangles. False passes over them, which is the
// answer for every shape object, whether it was added, refused or missed.
bool ToglObjectPicker::shapeSetObject(TObject* Aobject) {
    const auto* object = static_cast<const ToglObject*>(Aobject);
    const ToglMetadataInterface* shape = shapeMetadata(object);
    if (!shape)
        return true;
    bool allowed = true;
    // The filter is called by hand because a shape never gets as far as a triangle hit; the
    // distance is ignored, so 0.0 will do.
    pickFilter(0.0, allowed);
    if (!allowed || m_results->contains(m_analyzer->content()))
        return false;
    // Where the ray meets the shape's middle height.
    const TBBox3d& box = object->getBoundBox();
    // A box from z = 1.5 to 6.5 gives height 4, and the ray's x and y at that height decide.
    const double height = (box.min.z + box.max.z) / 2.0;
    TFloat2d point;
    m_analyzer->ray().intersectPlaneZ(height, point);
    if (isPointInShape(*shape, point))
        m_results->add(makeFloat3d(point.x, point.y, height), ToglTriangle{}, m_analyzer->context(),
                       m_analyzer->content(), m_analyzer->subcontent(), m_analyzer->scene(), this);
    return false;
}

void ToglObjectPicker::shapeDetected(double Atv) {
    if (m_results->contains(m_analyzer->content()))
        return;
    // A hit with an object that is no shape is left to the barrier, which keeps the nearest one. A
    // hit without an object passes this test and is kept whatever its distance.
    if (m_analyzer->obj() && !shapeMetadata(m_analyzer->obj()))
        return;
    m_results->add(m_analyzer->getIntersection(Atv), m_analyzer->intersectedOriginalTriangle(),
                   m_analyzer->context(), m_analyzer->content(), m_analyzer->subcontent(),
                   m_analyzer->scene(), this);
}

void ToglSceneObjectPicker::pick(const ToglRay& Aray) {
    if (!m_scene)
        return;
    // The analyser is reused from ray to ray, so the previous barrier has to be cleared before the
    // walk.
    m_analyzer->reset(Aray);
    m_analyzer->analyze(m_scene);
    const TAnalyzerRayBarrier& barrier = m_analyzer->barrier();
    // The content may already be listed from an earlier request that was not reset, from another
    // picker, or from the shape callbacks during this very walk.
    if (!barrier.m_tvcontent || m_results->contains(barrier.m_tvcontent))
        return;
    m_results->add(m_analyzer->getIntersection(), barrier.m_tvtriangle, barrier.m_tvcontext,
                   barrier.m_tvcontent, barrier.m_tvsubcontent, barrier.m_tvscene, this);
}

// --- pickers lists ---------------------------------------------------------------------

ToglPickersInterface::ToglPickersInterface() : m_picker(std::make_unique<TDBObject>(true, 64)) {}

ToglPickersInterface::~ToglPickersInterface() = default;

void ToglPickersInterface::reset() {
    // This has to come first: the results still point at the pickers that the next line frees.
    resetResults();
    m_picker->reset();
}

// The list takes over ownership, and its order decides both the order of ray picks and which
// picker serves requests by content.
void ToglPickersInterface::add(std::unique_ptr<ToglPickerInterface> Apicker) {
    m_picker->add(Apicker.release());
}

std::unique_ptr<ToglPickerInterface> ToglPickersInterface::deletePicker(ToglPickerInterface* Apicker) {
    const int32_t index = m_picker->getIndex(Apicker);
    // Index 0 means not listed. The pointer must not be wrapped then, or the caller would come to
    // own a picker that was never handed over.
    if (index == 0)
        return nullptr;
    // The false keeps the list from freeing the picker, whose ownership passes to the returned
    // pointer. Results it made still point at it, so they must be reset before the caller frees
    // it.
    m_picker->deleteObject(index, false);
    return std::unique_ptr<ToglPickerInterface>(Apicker);
}

ToglPickerInterface* ToglPickersInterface::get(TObjectClass ApickerClass) const {
    for (int32_t i = 1; i <= m_picker->maxind(); ++i)
        if (m_picker->getObject(i)->isClass(ApickerClass))
            return static_cast<ToglPickerInterface*>(m_picker->getObject(i));
    return nullptr;
}

// Pickers that are not of the picking kind are skipped. The template is defined here alone, so it
// can be used only within this source file.
template <class Visit>
void ToglPickersInterface::forEachPick(const Visit& Avisit) const {
    for (int32_t i = 1; i <= m_picker->maxind(); ++i)
        if (auto* picker = dynamic_cast<ToglPickerInterfacePick*>(m_picker->getObject(i)))
            Avisit(*picker);
}

void ToglPickersInterface::setActive(bool Aactive) {
    for (int32_t i = 1; i <= m_picker->maxind(); ++i)
        static_cast<ToglPickerInterface*>(m_picker->getObject(i))->setActive(Aactive);
}

void ToglPickersInterface::setOnScenePickAllow(const ToglAllowContentFunc& Aallow) {
    // The write lock keeps readers of the list out until the callback has been replaced on every
    // picker.
    TWriteGuard<ToglPickersInterface> lock(*this);
    forEachPick([&](ToglPickerInterfacePick& Apicker) { Apicker.setOnScenePickAllow(Aallow); });
}

void ToglPickersInterface::setOnContentPickAllow(const ToglAllowContentFunc& Aallow) {
    TWriteGuard<ToglPickersInterface> lock(*this);
    forEachPick([&](ToglPickerInterfacePick& Apicker) { Apicker.setOnContentPickAllow(Aallow); });
}

bool ToglPickersInterface::pickRayInto(const ToglRay& Aray, ToglPickersResult& Aresults, bool Areset) {
    // Held until the last picker is done, which is how resetResults() can tell that a request is
    // running.
    TWriteGuard<ToglPickersResult> lock(Aresults);
    if (Areset)
        Aresults.reset();
    forEachPick([&](ToglPickerInterfacePick& Apicker) {
        if (!Apicker.active())
            return;
        // Set anew on each request, since a picker writes to whatever list it was given last.
        Apicker.setResults(&Aresults);
        Apicker.pick(Aray);
    });
    // Without Areset this is also true when the ray hit nothing but earlier results were kept.
    return Aresults.hasData();
}

// Looks at place 1 alone: if the picker there is of another kind the answer is null, even when a
// later one could pick.
ToglPickerInterfacePick* ToglPickersInterface::firstPick() const {
    return m_picker->hasData() ? dynamic_cast<ToglPickerInterfacePick*>(m_picker->getObject(1)) : nullptr;
}

void ToglPickersInterface::pickContentInto(TObject* Acontent, ToglPickersResult& Aresults) {
    TWriteGuard<ToglPickersResult> lock(Aresults);
    // Emptied before a picker is looked for, so that old results go even when there is none.
    Aresults.reset();
    if (ToglPickerInterfacePick* picker = firstPick()) {
        picker->setResults(&Aresults);
        picker->pick(Acontent);
    }
}

namespace {

// Every content of a scene node, then those of its children, in order.
void pickSceneContents(ToglSceneNodeInterface& Ascene, ToglPickerInterfacePick& Apicker) {
    // A scene node of another kind has no contents to give here, but its children are still
    // visited.
    if (auto* node = dynamic_cast<ToglSceneNode*>(&Ascene)) {
        const ToglContents& contents = *node->getNode()->contents();
        for (int32_t i = 1; i <= contents.getContentCount(); ++i)
            Apicker.pick(contents.getContent(i));
    }
    for (int32_t i = 1; i <= Ascene.getChildCount(); ++i)
        pickSceneContents(*Ascene.getChild(i), Apicker);
}

} // namespace

void ToglPickersInterface::pickContentsInto(const TDBObjectBase& Acontents, ToglPickersResult& Aresults) {
    TWriteGuard<ToglPickersResult> lock(Aresults);
    Aresults.reset();
    ToglPickerInterfacePick* picker = firstPick();
    if (!picker)
        return;
    picker->setResults(&Aresults);
    for (int32_t i = 1; i <= Acontents.maxind(); ++i) {
        TObject* element = Acontents.getObject(i);
        // Scene nodes are sorted out first, because picker->pick() would add nothing for one.
        if (auto* scene = dynamic_cast<ToglSceneNodeInterface*>(element))
            pickSceneContents(*scene, *picker);
        else
            picker->pick(element);
    }
}

ToglPickersAbstract::ToglPickersAbstract() : m_results(std::make_unique<ToglPickersResult>()) {}

ToglPickersAbstract::~ToglPickersAbstract() = default;

bool ToglPickersAbstract::resetResults() {
    // A request holds the write lock for its whole run; waiting here could wait for the
    // caller's own request.
    if (m_results->isWriting())
        return m_results->hasData();
    TWriteGuard<ToglPickersResult> lock(*m_results);
    // Noted before the reset, after which the answer would be false every time.
    const bool had = m_results->hasData();
    m_results->reset();
    return had;
}

bool ToglPickersAbstract::hasData() {
    // Waits while a request is writing, unlike resetResults(), so it must not be called from
    // inside one.
    TReadGuard<ToglPickersResult> lock(*m_results);
    return m_results->hasData();
}

void ToglPickers::setPickers(bool Aenabled, ToglSceneNodeInterface* Ascene) {
    TWriteGuard<ToglPickersInterface> lock(*this);
    // Enabling twice adds a second scene picker and does not replace the first. When disabling,
    // Ascene is not used.
    if (Aenabled)
        add(std::make_unique<ToglSceneObjectPicker>(Ascene));
    else
        reset();
}

} // namespace vx
