/*
 * Keeps a list of placement matrices beside one shared object and answers bounds, drawing,
 * quantities, outlines and records by applying that object at each matrix. The template holds the
 * logic for both kinds and passes what concerns the reference itself to its base; the record
 * struct holds the list and a cached box and sphere. Adding or loading instances marks that cache
 * stale, and the next read of a bound recomputes it. Drawing, bounds, counts and plan outlines
 * take hidden instances too, whereas building a plain object from the list leaves them out.
 */
#include "scene/graph/UoglContentMulti.h"

#include <limits>

#include "core/UDataStream.h"
#include "core/UXMLTag.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/objects/UoglEngineCullingInterface.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_CLASS(ToglContentMulti, ToglContentRefObjInterface)
VX_REGISTER_CLASS(ToglContentSegmentMulti, ToglContentRefObjSegmentInterface)

namespace {

// The third entry ties a second name to the plain kind, so a record stored under that name still
// creates a ToglContentMulti. Dropping it would make such records unreadable by name.
const detail::TContentClassRegistrar kinds[] = {
    {"ToglContentMulti", ToglContentMulti::classInfo()},
    {"ToglContentSegmentMulti", ToglContentSegmentMulti::classInfo()},
    {"ToglNodeContentMulti", ToglContentMulti::classInfo()},
};

// Instance lists grow by this many placements at a time.
constexpr int32_t INSTANCES_AUTOINC = 64;
// Growth step of the object an expansion builds.
constexpr int32_t EXPANDED_AUTOINC = 8;

} // namespace

// --- instance record ---------------------------------------------------------------------

ToglContentMultiData::ToglContentMultiData()
    : m_instances(std::make_unique<ToglInstanzStatic>(INSTANCES_AUTOINC)) {
    // The stale flag starts out false, so a bound read before any instance is added returns this
    // box without computing; it therefore needs a defined value here.
    m_boundbox.zero();
}

// Defined here and not in the header, where ToglInstanzStatic is only declared: destroying the
// unique_ptr needs the complete type.
ToglContentMultiData::~ToglContentMultiData() = default;

void ToglContentMultiData::assign(const ToglContentMultiData& Asource, int32_t Amode) {
    m_instances->assign(*Asource.m_instances, Amode);
}

int32_t ToglContentMultiData::addInstance(const TMatrix& Amatrix) {
    m_invalidBound = true;
    return m_instances->add(Amatrix, OGL_INSTANCE_VISIBLE);
}

void ToglContentMultiData::calcBound(const ToglObject* ArefObj) {
    // Cleared ahead of the early return, so an empty list or a null object also counts as computed
    // and is not worked out again on each read.
    m_invalidBound = false;
    const int32_t count = m_instances->maxind();
    if (count == 0 || !ArefObj) {
        m_boundbox.zero();
        m_boundsphere.zero();
        return;
    }
    // Hidden instances are drawn as well, so they take part in the bounds.
    const ToglInstanzStaticData* items = m_instances->items();
    const TBBox3d& box = ArefObj->getBoundBox();
    // The first placed box seeds the result. Starting from a zero box would pull the origin in: a
    // unit cube placed only at x = 10 would get min.x 0 instead of 10. items is 0-based, unlike
    // getItemData, which counts from 1.
    m_boundbox.init(box, items[0].m_matrix);
    for (int32_t i = 1; i < count; ++i) {
        TBBox3d placed;
        placed.init(box, items[i].m_matrix);
        // The placed box is already parallel to the axes, so its two extreme corners are enough to
        // grow the sum.
        m_boundbox.add(placed.min.x, placed.min.y, placed.min.z);
        m_boundbox.add(placed.max.x, placed.max.y, placed.max.z);
    }
    // Derived from the finished box, so it must come last. A box of 11 x 11 x 1 gives the radius
    // sqrt(243) / 2, about 7.79.
    m_boundsphere.init(m_boundbox);
}

TBBox3d* ToglContentMultiData::getBoundBox(const ToglObject* ArefObj) {
    if (m_invalidBound)
        calcBound(ArefObj);
    return &m_boundbox;
}

TBoundingSphere* ToglContentMultiData::getBoundSphere(const ToglObject* ArefObj) {
    if (m_invalidBound)
        calcBound(ArefObj);
    return &m_boundsphere;
}

void ToglContentMultiData::loadFromStream(ToglObjects*, TDataStreamInterface& Astream) {
    m_instances->loadFromStream(Astream);
    // Set whether or not the load succeeded, so the bounds follow whatever instances the list then
    // holds.
    m_invalidBound = true;
}

void ToglContentMultiData::writeToStream(ToglObjects*, TDataStreamInterface& Astream) const {
    m_instances->writeToStream(Astream);
}

void ToglContentMultiData::loadFromXML(ToglObjects*, const TXMLTag& Axmltag) {
    m_instances->loadFromXML(Axmltag);
    m_invalidBound = true;
}

void ToglContentMultiData::writeToXML(const TGUID&, const ToglObject* ArefObj, ToglObjects*,
                                      TXMLTag& Axmltag) const {
    if (ArefObj && ArefObj->isExportAllowed())
        m_instances->writeToXML(Axmltag);
}

// --- both kinds --------------------------------------------------------------------------

template <class Base>
std::unique_ptr<ToglObject> ToglContentMultiOf<Base>::expand() const {
    // The result is never null: without a shared object the caller gets this object still empty,
    // with no metadata and no bounds computed.
    auto object = std::make_unique<ToglObject>(EXPANDED_AUTOINC);
    const ToglObject* refobj = this->m_refobj;
    if (!refobj)
        return object;
    object->addObject(*refobj, *m_data.m_instances);
    if (const ToglMetadataInterface* metadata = refobj->metadata())
        object->setMetadata(
            std::make_unique<ToglMetadataGenerate>(metadata->getInfo(std::numeric_limits<int32_t>::max())));
    // Runs after addObject, since the bounds depend on the geometry just added.
    object->calcBounding();
    return object;
}

template <class Base>
bool ToglContentMultiOf<Base>::getBIMProperty(int32_t Aproperty, double& value) {
    switch (Aproperty) {
    case BIM_PROPERTY_COVERAGE:
    case BIM_PROPERTY_AREA:
    case BIM_PROPERTY_VOLUME: {
        // The sum starts from zero whatever the caller passed in. An instance whose quantity can't
        // be determined adds nothing, and the answer is still true, so an empty list reports 0 as
        // a valid result.
        value = 0;
        const ToglInstanzStatic& instances = *m_data.m_instances;
        for (int32_t i = 1; i <= instances.maxind(); ++i) {
            double part = 0;
            // Asked per matrix instead of multiplying one value by the count, because scale
            // changes the quantity: a unit cube scaled by 2 has volume 8, and five of them give
            // 40.
            if (getObjectProperty(this->m_refobj, &instances.getItemData(i)->m_matrix, Aproperty, part))
                value += part;
        }
        return true;
    }
    case BIM_PROPERTY_COUNT:
        value = m_data.m_instances->maxind();
        return true;
    default:
        // Other properties depend on the reference and not on the instances, such as the length of
        // a station range, so the base answers them.
        return Base::getBIMProperty(Aproperty, value);
    }
}

template <class Base>
void ToglContentMultiOf<Base>::render(int32_t Alayer) {
    render(Alayer, nullptr);
}

template <class Base>
void ToglContentMultiOf<Base>::render(int32_t Alayer, ToglMaterial* Amaterial) {
    const ToglInstanzStatic& instances = *m_data.m_instances;
    for (int32_t i = 1; i <= instances.maxind(); ++i)
        drawObject(Alayer, this->m_refobj, &instances.getItemData(i)->m_matrix, Amaterial);
}

template <class Base>
void ToglContentMultiOf<Base>::assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId,
                                      int32_t Amode) {
    // The base takes over the reference first. The cast succeeds only for a source on the same
    // base, so a plain source assigned to a station-range target leaves the target's instance list
    // untouched.
    Base::assign(Aobjects, Asource, AcopyId, Amode);
    if (auto* source = dynamic_cast<ToglContentMultiOf*>(Asource))
        m_data.assign(source->m_data, Amode);
}

template <class Base>
bool ToglContentMultiOf<Base>::hasData() {
    return Base::hasData() && m_data.m_instances->hasData();
}

template <class Base>
void ToglContentMultiOf<Base>::addToOutlines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) {
    // Outlines and lines differ only in the member function that is called for each matrix, so
    // both hand it to addPlaced.
    addPlaced(outlines, AoutlineClass, &ToglObject::addToOutlines);
}

template <class Base>
void ToglContentMultiOf<Base>::addToLines(TDBOutlines& lines, TDBOutlineClass AoutlineClass) {
    addPlaced(lines, AoutlineClass, &ToglObject::addToLines);
}

template <class Base>
void ToglContentMultiOf<Base>::addPlaced(TDBOutlines& outlines, TDBOutlineClass AoutlineClass,
                                         TAddPlaced Aadd) const {
    // Hidden instances are part of the plan as they are of the drawing.
    if (!this->m_refobj)
        return;
    const ToglInstanzStatic& instances = *m_data.m_instances;
    for (int32_t i = 1; i <= instances.maxind(); ++i)
        (this->m_refobj->*Aadd)(instances.getItemData(i)->m_matrix, outlines, AoutlineClass);
}

template <class Base>
int32_t ToglContentMultiOf<Base>::getCount(int32_t Acount, bool Aexpand) {
    const int32_t count = this->m_refobj ? this->m_refobj->getCount(Acount) : 0;
    // An object with 12 triangles placed 4 times gives 48 expanded and 12 otherwise; without an
    // object both are 0.
    return Aexpand ? count * m_data.m_instances->maxind() : count;
}

template <class Base>
void ToglContentMultiOf<Base>::project(TProjectorInterface* Aprojector) {
    if (Aprojector)
        m_data.m_instances->project(*Aprojector);
}

template <class Base>
void ToglContentMultiOf<Base>::copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox) {
    if (!Aobject || !this->m_refobj)
        return;
    if (Aboundbox)
        Aobject->addObject(*this->m_refobj, *m_data.m_instances, *Aboundbox);
    else
        Aobject->addObject(*this->m_refobj, *m_data.m_instances);
}

template <class Base>
void ToglContentMultiOf<Base>::loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                              TVireoContainer* Acontainer) {
    Base::loadFromStream(Aobjects, Astream, Acontainer);
    // The instances follow the base values in the record. This order has to match writeToStream,
    // or the bytes are read as the wrong fields.
    m_data.loadFromStream(Aobjects, Astream);
}

template <class Base>
void ToglContentMultiOf<Base>::loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    Base::loadFromXML(Aobjects, Axmltag);
    m_data.loadFromXML(Aobjects, Axmltag);
}

template <class Base>
void ToglContentMultiOf<Base>::writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                                             TVireoContainer* Acontainer) {
    Base::writeToStream(Aobjects, Astream, Acontainer);
    m_data.writeToStream(Aobjects, Astream);
}

template <class Base>
void ToglContentMultiOf<Base>::writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) {
    Base::writeToXML(Aobjects, Axmltag);
    m_data.writeToXML(this->m_id, this->m_refobj, Aobjects, Axmltag);
}

template <class Base>
void ToglContentMultiOf<Base>::addToEngine(ToglEngineCullingInterface& Aculling) {
    // The culling gets one entry for the whole list, not one per instance. The list stays owned by
    // m_data, and getBoundBox brings a stale box up to date before it is passed on.
    if (this->m_refobj)
        Aculling.add(this->m_refobj, m_data.m_instances.get(), *getBoundBox());
}

template <class Base>
void ToglContentMultiOf<Base>::getRefObjCount(ToglObject* Arefobj, bool AcountMultisAs1, int32_t& count) {
    // Adds to count without resetting it, so a caller can sum over many contents and has to start
    // it at 0. Objects are matched by oid, not by address.
    if (this->m_refobj && Arefobj && this->m_refobj->oid() == Arefobj->oid())
        count += AcountMultisAs1 ? 1 : m_data.m_instances->maxind();
}

// The member bodies above are visible in this source file only, so other units link against these
// two instantiations. A further base needs its own line here.
template class ToglContentMultiOf<ToglContentRefObjInterface>;
template class ToglContentMultiOf<ToglContentRefObjSegmentInterface>;

// --- the kinds ---------------------------------------------------------------------------

std::unique_ptr<ToglContentInterface> ToglContentMulti::clone(ToglObjects* Aobjects, int32_t Amode,
                                                              bool AcopyId) {
    // The copy starts with an empty list, so Amode decides what it gets: mode 2 yields just the
    // visible instances, mode 0 the full list with its flags.
    auto copy = std::make_unique<ToglContentMulti>();
    copy->assign(Aobjects, this, AcopyId, Amode);
    return copy;
}

std::unique_ptr<ToglContentInterface> ToglContentSegmentMulti::clone(ToglObjects* Aobjects, int32_t Amode,
                                                                     bool AcopyId) {
    auto copy = std::make_unique<ToglContentSegmentMulti>();
    copy->assign(Aobjects, this, AcopyId, Amode);
    return copy;
}

// The two kinds derive from separate instantiations of the template and so share no type that
// offers data(), which is why each is tried in turn. A null Acontent fails both casts and gives
// null. The record returned still belongs to the content.
PoglContentMultiData getContentMultiData(ToglContentInterface* Acontent) {
    if (auto* multi = dynamic_cast<ToglContentMulti*>(Acontent))
        return multi->data();
    if (auto* segment = dynamic_cast<ToglContentSegmentMulti*>(Acontent))
        return segment->data();
    return nullptr;
}

} // namespace vx
