/*
 * Describes assemblies as groups of placed entities and keeps them in XML. An entity has an angle,
 * a position, a scale and a colour, and shows either a model from a resource or, through an id,
 * another group. A connector turns such an id into a group; the XML connector loads groups from
 * its tree when they are first searched for and owns them from then on. Nested groups are
 * traversed with a walk object, which keeps the path of group ids, so that circular references
 * end, and a limit on placements. Copies get ids of their own, and comparisons ignore ids.
 */
#include "scene/graph/UoglObjectGroup.h"

#include <cmath>

#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UoglAnimator.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglObjects.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglObjectGroupEntitiesInterface, TDBObjectBase)
VX_REGISTER_CLASS(ToglObjectGroupEntities, ToglObjectGroupEntitiesInterface)
VX_REGISTER_ABSTRACT_CLASS(ToglObjectGroupEntityInterface, TObject)
VX_REGISTER_CLASS(ToglObjectGroupEntityReference, ToglObjectGroupEntityInterface)
VX_REGISTER_CLASS(ToglObjectGroupEntityResource, ToglObjectGroupEntityInterface)
VX_REGISTER_CLASS(ToglObjectGroupEntityEyeResource, ToglObjectGroupEntityResource)
VX_REGISTER_CLASS(ToglObjectGroups, TDBObjectBase)
VX_REGISTER_ABSTRACT_CLASS(ToglObjectGroupConnectorInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(ToglObjectGroupXML, ToglObjectGroupConnectorInterface)

namespace {

// Differences up to this size count as none, both when comparing and when deciding whether a value
// is worth saving.
constexpr double GROUP_EPS = 1e-8;
constexpr double COLOR_EPS = 0.001;
// The name of an entity that has neither info nor anything else to be called by.

double length(const TFloat3d& Ap) {
    return std::sqrt(Ap.x * Ap.x + Ap.y * Ap.y + Ap.z * Ap.z);
}

double distance(const TFloat3d& Aa, const TFloat3d& Ab) {
    return length(TFloat3d{{{Aa.x - Ab.x, Aa.y - Ab.y, Aa.z - Ab.z}}});
}

bool isUnitScale(const TFloat3d& Ascale) {
    return std::fabs(Ascale.x - 1.0) <= GROUP_EPS && std::fabs(Ascale.y - 1.0) <= GROUP_EPS &&
           std::fabs(Ascale.z - 1.0) <= GROUP_EPS;
}

} // namespace

// Builds a column-major matrix, with the translation in entries 12 to 14, that scales first, then
// turns about z by Aalpha in radians, then moves. With a quarter turn, scale (2, 1, 1) and
// position (5, 0, 0), the point (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and ends at
// (5, 2, 0).
TMatrix objectGroupLocalMatrix(double Aalpha, const TFloat3d& Apos, const TFloat3d& Ascale) {
    const double c = std::cos(Aalpha);
    const double s = std::sin(Aalpha);
    // The braces zero all entries; those not assigned below rely on that.
    TMatrix local{};
    local[0] = static_cast<float>(c * Ascale.x);
    local[1] = static_cast<float>(s * Ascale.x);
    local[4] = static_cast<float>(-s * Ascale.y);
    local[5] = static_cast<float>(c * Ascale.y);
    local[10] = static_cast<float>(Ascale.z);
    local[12] = static_cast<float>(Apos.x);
    local[13] = static_cast<float>(Apos.y);
    local[14] = static_cast<float>(Apos.z);
    local[15] = 1.0f;
    return local;
}

// Returns Aa times Ab for column-major matrices, so Ab acts on a point first and Aa second. Entry
// 12, for example, is Aa[0] * Ab[12] + Aa[4] * Ab[13] + Aa[8] * Ab[14] + Aa[12] * Ab[15]. Swapping
// the arguments changes the placement.
TMatrix objectGroupMultiply(const TMatrix& Aa, const TMatrix& Ab) {
    TMatrix product;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = Aa[r] * Ab[4 * c];
            for (int k = 1; k < 4; ++k)
                sum += Aa[r + 4 * k] * Ab[k + 4 * c];
            product[r + 4 * c] = sum;
        }
    return product;
}

// --- ToglObjectGroupEntitiesInterface ---

ToglObjectGroupEntitiesInterface::ToglObjectGroupEntitiesInterface(const std::string& Aname)
    : TDBObjectBase(4), m_id(newGuid()), m_name(Aname) {}

// The id is left out on purpose of identity: the target keeps its own, so that references by id
// still tell the two groups apart.
void ToglObjectGroupEntitiesInterface::assign(const ToglObjectGroupEntitiesInterface& Asource) {
    m_name = Asource.m_name;
    m_info = Asource.m_info;
    m_zero = Asource.m_zero;
}

// Ids are not compared, so a group equals its copy.
bool ToglObjectGroupEntitiesInterface::isEqual(const ToglObjectGroupEntitiesInterface& Aentities) const {
    return m_name == Aentities.m_name && m_info == Aentities.m_info &&
           m_zero.isEqual(Aentities.m_zero, GROUP_EPS);
}

void ToglObjectGroupEntitiesInterface::save(TXMLTag& Axmltag) const {
    Axmltag.setParamGuid("id", m_id);
    Axmltag.setParam("name", m_name);
    if (!m_info.empty())
        Axmltag.setParam("info", m_info);
    // A zero point at the origin is left out of the tag.
    if (length(m_zero) > GROUP_EPS)
        Axmltag.setParamFloat3d("np", m_zero);
}

void ToglObjectGroupEntitiesInterface::load(const TXMLTag& Axmltag) {
    m_id = Axmltag.getParamGuid("id");
    m_name = Axmltag.getParam("name");
    m_info = Axmltag.getParam("info");
    m_zero = Axmltag.getParamFloat3d("np");
}

// Moves the matrix by the zero point along its own axes, as if multiplied from the right by a
// translation. Only entries 12 to 14 change, so working in place is possible. With an x axis
// scaled by 2, a position of x 10 and a zero point of x 3, entry 12 becomes 10 + 2 * 3 = 16.
void ToglObjectGroupEntitiesInterface::addZero(TMatrix& matrix) const {
    for (int r = 0; r < 3; ++r)
        matrix[12 + r] +=
            static_cast<float>(matrix[r] * m_zero.x + matrix[4 + r] * m_zero.y + matrix[8 + r] * m_zero.z);
}

// --- ToglObjectGroupEntities ---

ToglObjectGroupEntities::ToglObjectGroupEntities(const std::string& Aname)
    : ToglObjectGroupEntitiesInterface(Aname) {}

void ToglObjectGroupEntities::assign(const ToglObjectGroupEntitiesInterface& Asource) {
    ToglObjectGroupEntitiesInterface::assign(Asource);
    // The clones are added behind entities already present and get this group as owner. Each clone
    // has a new id.
    for (int32_t i = 1; i <= Asource.maxind(); ++i)
        if (auto* entity = dynamic_cast<ToglObjectGroupEntityInterface*>(Asource.getObject(i)))
            addEntity(entity->clone(this));
}

// Entities are compared pairwise by position, so the same entities in another order make the
// groups unequal.
bool ToglObjectGroupEntities::isEqual(const ToglObjectGroupEntitiesInterface& Aentities) const {
    if (!ToglObjectGroupEntitiesInterface::isEqual(Aentities) || maxind() != Aentities.maxind())
        return false;
    for (int32_t i = 1; i <= maxind(); ++i) {
        auto* mine = dynamic_cast<ToglObjectGroupEntityInterface*>(getObject(i));
        auto* theirs = dynamic_cast<ToglObjectGroupEntityInterface*>(Aentities.getObject(i));
        // The virtual isEqual of the entity also compares the class, so entities of different
        // kinds do not match.
        if (!mine || !theirs || !theirs->isEqual(*mine))
            return false;
    }
    return true;
}

void ToglObjectGroupEntities::save(TXMLTag& Axmltag) const {
    ToglObjectGroupEntitiesInterface::save(Axmltag);
    TXMLTag* list = Axmltag.newChild("list");
    list->setParam("type", "entity");
    for (int32_t i = 1; i <= getEntityCount(); ++i) {
        const ToglObjectGroupEntityInterface* entity = getEntity(i);
        TXMLTag* element = list->newChild("entity");
        // The class name is what load passes to createEntity to make the same kind again.
        element->setParam("type", entity->className());
        entity->save(*element);
    }
}

void ToglObjectGroupEntities::load(const TXMLTag& Axmltag) {
    ToglObjectGroupEntitiesInterface::load(Axmltag);
    const TXMLTag* list = Axmltag.findChild("list");
    if (!list)
        return;
    for (int32_t i = 0; i < list->getChildCount(); ++i) {
        const TXMLTag* element = list->getChildAt(i);
        if (element->m_tagid != "entity")
            continue;
        std::unique_ptr<ToglObjectGroupEntityInterface> entity;
        // A given type decides alone. Without one the attributes tell the kind: refrid with eye
        // makes an eye resource, refrid by itself a plain resource, and refgrp a reference. The
        // eye case has to be tested inside the refrid case because such an element carries both.
        const std::string& type = element->getParam("type");
        if (!type.empty())
            entity = createEntity(type, this);
        else if (!element->getParam("refrid").empty()) {
            if (!element->getParam("eye").empty())
                entity = std::make_unique<ToglObjectGroupEntityEyeResource>(this);
            else
                entity = std::make_unique<ToglObjectGroupEntityResource>(this);
        } else if (!element->getParam("refgrp").empty())
            entity = std::make_unique<ToglObjectGroupEntityReference>(this);
        // Elements with an unknown type or no usable attribute are skipped; the rest of the list
        // still loads.
        if (!entity)
            continue;
        entity->load(*element);
        addEntity(std::move(entity));
    }
}

std::unique_ptr<ToglObjectGroupEntityInterface>
ToglObjectGroupEntities::createEntity(const std::string& Atype, ToglObjectGroupEntitiesInterface* Aowner) {
    // These names are part of the saved format. Renaming a class without keeping its old name here
    // would make load drop the entities saved under it.
    if (Atype == "ToglObjectGroupEntityResource")
        return std::make_unique<ToglObjectGroupEntityResource>(Aowner);
    if (Atype == "ToglObjectGroupEntityEyeResource")
        return std::make_unique<ToglObjectGroupEntityEyeResource>(Aowner);
    if (Atype == "ToglObjectGroupEntityReference")
        return std::make_unique<ToglObjectGroupEntityReference>(Aowner);
    return nullptr;
}

ToglObjectGroupEntityInterface*
ToglObjectGroupEntities::addEntity(std::unique_ptr<ToglObjectGroupEntityInterface> Aentity) {
    // The list takes a raw pointer, so the unique_ptr has to let go first. The returned pointer is
    // for use only and must not be deleted by the caller.
    ToglObjectGroupEntityInterface* entity = Aentity.release();
    add(entity);
    return entity;
}

ToglObjectGroupEntityInterface* ToglObjectGroupEntities::getEntity(int32_t Aind) const {
    // The cast is unchecked and relies on the list holding entities only, which is how addEntity
    // fills it. Indices count from 1.
    return static_cast<ToglObjectGroupEntityInterface*>(getObject(Aind));
}

ToglObjectGroupEntityInterface* ToglObjectGroupEntities::search(const TGUID& Aid) const {
    for (int32_t i = 1; i <= getEntityCount(); ++i)
        if (getEntity(i)->getId() == Aid)
            return getEntity(i);
    return nullptr;
}

// Redirects each reference to the group Aold so that it names Anew; resource entities carry no
// group id and are passed over.
void ToglObjectGroupEntities::renameReference(const TGUID& Aold, const TGUID& Anew) {
    for (int32_t i = 1; i <= getEntityCount(); ++i)
        if (auto* reference = dynamic_cast<ToglObjectGroupEntityReference*>(getEntity(i)))
            reference->tryRename(Aold, Anew);
}

// --- ToglObjectGroupEntityInterface ---

ToglObjectGroupEntityInterface::ToglObjectGroupEntityInterface(ToglObjectGroupEntitiesInterface* Aowner)
    : m_id(newGuid()), m_owner(Aowner), m_scale{{{1.0, 1.0, 1.0}}} {
    // White is also the colour that save leaves out, so a new entity writes no colour child.
    m_color.white(0.0f);
}

ToglObjectGroupEntityInterface::~ToglObjectGroupEntityInterface() = default;

// Id and owner stay those of the target: the id identifies one entity, and the owner is the group
// the entity was made for.
void ToglObjectGroupEntityInterface::assign(const ToglObjectGroupEntityInterface& Asource) {
    m_info = Asource.m_info;
    m_alpha = Asource.m_alpha;
    m_pos = Asource.m_pos;
    m_scale = Asource.m_scale;
    m_visible = Asource.m_visible;
    m_color = Asource.m_color;
    // The animator is owned by one entity, so the copy needs a clone; a source without one clears
    // the target's.
    m_animator = Asource.m_animator ? Asource.m_animator->clone() : nullptr;
}

// Falls back to a general text from the resources, so that an entity without info still has
// something to show.
std::string ToglObjectGroupEntityInterface::getName() const {
    std::string name = getInfo();
    return name.empty() ? resourceText(TEXT_ENTITY_NAME) : name;
}

bool ToglObjectGroupEntityInterface::getModel(ToglObjects*, ToglObject*& obj) const {
    // The base kind has no model. The out parameter is cleared all the same, so a caller never
    // keeps an old pointer.
    obj = nullptr;
    return false;
}

// Id, owner and animator do not count. Angles are compared as plain numbers, so 0 and a full turn
// are different although they place the entity alike.
bool ToglObjectGroupEntityInterface::isEqual(const ToglObjectGroupEntityInterface& Aentry) const {
    return m_info == Aentry.m_info && std::fabs(m_alpha - Aentry.m_alpha) < GROUP_EPS &&
           distance(m_pos, Aentry.m_pos) < GROUP_EPS && distance(m_scale, Aentry.m_scale) < GROUP_EPS &&
           m_visible == Aentry.m_visible && m_color.isColorRGB(Aentry.m_color, COLOR_EPS);
}

// Values equal to their defaults are left out: angle 0, position at the origin, scale 1, visible
// and white. These have to stay the same defaults that load assumes.
void ToglObjectGroupEntityInterface::save(TXMLTag& Axmltag) const {
    Axmltag.setParamGuid("id", m_id);
    if (!m_info.empty())
        Axmltag.setParam("info", m_info);
    if (std::fabs(m_alpha) > GROUP_EPS)
        Axmltag.setParamFloat("alpha", m_alpha);
    if (length(m_pos) > GROUP_EPS)
        Axmltag.setParamFloat3d("pos", m_pos);
    if (!isUnitScale(m_scale))
        Axmltag.setParamFloat3d("scale", m_scale);
    if (!m_visible)
        Axmltag.setParamBool("visible", false);
    if (!m_color.isWhite(COLOR_EPS))
        m_color.save(*Axmltag.newChild("color"), 0.0f);
}

void ToglObjectGroupEntityInterface::load(const TXMLTag& Axmltag) {
    // An element without an id keeps the new one from the constructor.
    if (!Axmltag.getParam("id").empty())
        m_id = Axmltag.getParamGuid("id");
    m_info = Axmltag.getParam("info");
    m_alpha = Axmltag.getParamFloat("alpha", 0.0);
    // The position comes as one pos attribute or as separate x, y and z, with pos taking
    // precedence. A tag with only x="2" gives (2, 0, 0).
    if (!Axmltag.getParam("pos").empty())
        m_pos = Axmltag.getParamFloat3d("pos");
    else
        m_pos = TFloat3d{{{Axmltag.getParamFloat("x", 0.0), Axmltag.getParamFloat("y", 0.0),
                           Axmltag.getParamFloat("z", 0.0)}}};
    // The scale has the same two forms, but missing parts become 1 and not 0, since 0 would
    // flatten the model: sx="2" alone gives (2, 1, 1).
    if (!Axmltag.getParam("scale").empty())
        m_scale = Axmltag.getParamFloat3d("scale");
    else
        m_scale = TFloat3d{{{Axmltag.getParamFloat("sx", 1.0), Axmltag.getParamFloat("sy", 1.0),
                             Axmltag.getParamFloat("sz", 1.0)}}};
    m_visible = Axmltag.getParamBool("visible", true);
    if (const TXMLTag* color = Axmltag.findChild("color"))
        m_color.load(*color, 0.0f);
    if (const TXMLTag* element = Axmltag.findChild("animator")) {
        std::unique_ptr<ToglAnimatorInterface> animator =
            ToglAnimatorInterface::createAnimator(element->getParam("type"));
        // An unknown animator type yields none, and the entity loads without it.
        if (animator) {
            animator->load(*element);
            setAnimator(std::move(animator));
        }
    }
}

// The local placement acts first and Amatrix, the placement of what surrounds the entity, second.
// With Amatrix moving by x 10 and a position of x 2, the entity's origin lands at x 12.
TMatrix ToglObjectGroupEntityInterface::getMatrix(const TMatrix& Amatrix) const {
    return objectGroupMultiply(Amatrix, objectGroupLocalMatrix(m_alpha, m_pos, m_scale));
}

void ToglObjectGroupEntityInterface::setAnimator(std::unique_ptr<ToglAnimatorInterface> Aanimator) {
    m_animator = std::move(Aanimator);
}

// --- ToglObjectGroupEntityReference ---

void ToglObjectGroupEntityReference::assign(const ToglObjectGroupEntityInterface& Asource) {
    ToglObjectGroupEntityInterface::assign(Asource);
    // A source of another kind passes on only the common fields, and the reference stays as it is.
    if (auto* reference = dynamic_cast<const ToglObjectGroupEntityReference*>(&Asource))
        m_ref = reference->m_ref;
}

std::unique_ptr<ToglObjectGroupEntityInterface>
ToglObjectGroupEntityReference::clone(ToglObjectGroupEntitiesInterface* Aowner) const {
    // The copy is made for the new owner and, as assign leaves ids alone, keeps the id its
    // constructor gave it.
    auto copy = std::make_unique<ToglObjectGroupEntityReference>(Aowner);
    copy->assign(*this);
    return copy;
}

bool ToglObjectGroupEntityReference::isEqual(const ToglObjectGroupEntityInterface& Aentry) const {
    auto* other = dynamic_cast<const ToglObjectGroupEntityReference*>(&Aentry);
    // The class has to be exactly the same, because the cast alone would also accept a derived
    // kind.
    return other && other->classType() == classType() && ToglObjectGroupEntityInterface::isEqual(Aentry) &&
           other->m_ref == m_ref;
}

void ToglObjectGroupEntityReference::save(TXMLTag& Axmltag) const {
    ToglObjectGroupEntityInterface::save(Axmltag);
    Axmltag.setParam("refgrp", guidToStr(m_ref));
}

void ToglObjectGroupEntityReference::load(const TXMLTag& Axmltag) {
    ToglObjectGroupEntityInterface::load(Axmltag);
    m_ref = strToGuid(Axmltag.getParam("refgrp"));
}

void ToglObjectGroupEntityReference::tryRename(const TGUID& Aold, const TGUID& Anew) {
    // Testing first lets the owner call this for each reference it has; those to other groups stay
    // unchanged.
    if (m_ref == Aold)
        m_ref = Anew;
}

// --- ToglObjectGroupEntityResource ---

void ToglObjectGroupEntityResource::assign(const ToglObjectGroupEntityInterface& Asource) {
    ToglObjectGroupEntityInterface::assign(Asource);
    if (auto* resource = dynamic_cast<const ToglObjectGroupEntityResource*>(&Asource))
        m_rid = resource->m_rid;
}

std::unique_ptr<ToglObjectGroupEntityInterface>
ToglObjectGroupEntityResource::clone(ToglObjectGroupEntitiesInterface* Aowner) const {
    auto copy = std::make_unique<ToglObjectGroupEntityResource>(Aowner);
    copy->assign(*this);
    return copy;
}

// The name is the first of these that is not empty: the entity's info, the description of its
// resource, the general name of the base class.
std::string ToglObjectGroupEntityResource::getName() const {
    if (!m_info.empty())
        return m_info;
    if (!m_rid.empty()) {
        TResourceManager* manager = getResourceManager();
        // When there is no resource manager, the resource id itself serves as the name.
        std::string description = manager ? manager->getDescription(m_rid, 0) : m_rid;
        if (!description.empty())
            return description;
    }
    return ToglObjectGroupEntityInterface::getName();
}

bool ToglObjectGroupEntityResource::getModel(ToglObjects* Aobjects, ToglObject*& obj) const {
    // An empty resource id or a missing registry gives no model; otherwise the registry loads the
    // object or returns null, and the result only repeats whether obj was set.
    obj = m_rid.empty() || !Aobjects ? nullptr : Aobjects->loadItemFromResource(m_rid);
    return obj != nullptr;
}

bool ToglObjectGroupEntityResource::isEqual(const ToglObjectGroupEntityInterface& Aentry) const {
    auto* other = dynamic_cast<const ToglObjectGroupEntityResource*>(&Aentry);
    // An eye resource passes the cast above, since it derives from this class; comparing the class
    // keeps it from equalling a plain resource in either direction.
    return other && other->classType() == classType() && ToglObjectGroupEntityInterface::isEqual(Aentry) &&
           other->m_rid == m_rid;
}

void ToglObjectGroupEntityResource::save(TXMLTag& Axmltag) const {
    ToglObjectGroupEntityInterface::save(Axmltag);
    Axmltag.setParam("refrid", m_rid);
}

void ToglObjectGroupEntityResource::load(const TXMLTag& Axmltag) {
    ToglObjectGroupEntityInterface::load(Axmltag);
    setRid(Axmltag.getParam("refrid"));
}

// --- ToglObjectGroupEntityEyeResource ---

ToglObjectGroupEntityEyeResource::ToglObjectGroupEntityEyeResource(ToglObjectGroupEntitiesInterface* Aowner)
    : ToglObjectGroupEntityResource(Aowner), m_eyeId(newGuid()) {}

void ToglObjectGroupEntityEyeResource::assign(const ToglObjectGroupEntityInterface& Asource) {
    // The light point's own id is not copied further down, so a copy keeps the new one from its
    // constructor.
    ToglObjectGroupEntityResource::assign(Asource);
    if (auto* eye = dynamic_cast<const ToglObjectGroupEntityEyeResource*>(&Asource)) {
        m_isEye = eye->m_isEye;
        m_eye = eye->m_eye;
    }
}

std::unique_ptr<ToglObjectGroupEntityInterface>
ToglObjectGroupEntityEyeResource::clone(ToglObjectGroupEntitiesInterface* Aowner) const {
    auto copy = std::make_unique<ToglObjectGroupEntityEyeResource>(Aowner);
    copy->assign(*this);
    return copy;
}

// Until an eye has been loaded or assigned, the entity behaves like a plain resource and shows the
// whole model.
bool ToglObjectGroupEntityEyeResource::getModel(ToglObjects* Aobjects, ToglObject*& obj) const {
    if (!m_isEye)
        return ToglObjectGroupEntityResource::getModel(Aobjects, obj);
    // Cleared before the early return, so that a failure never leaves an old pointer in obj.
    obj = nullptr;
    if (m_rid.empty() || !Aobjects)
        return false;
    // Each light point makes an object of its own, though all load the same resource.
    std::unique_ptr<ToglMetadataInterface> metadata =
        std::make_unique<ToglMetadataImportEye>(OGL_SOURCE_RESOURCE, m_rid, m_eye);
    obj = Aobjects->loadItemFromMetadata(metadata, nullptr);
    return obj != nullptr;
}

bool ToglObjectGroupEntityEyeResource::isEqual(const ToglObjectGroupEntityInterface& Aentry) const {
    auto* other = dynamic_cast<const ToglObjectGroupEntityEyeResource*>(&Aentry);
    // The base comparison already makes sure that both are of the same class. The light point ids
    // are not compared.
    return other && ToglObjectGroupEntityResource::isEqual(Aentry) && other->m_isEye == m_isEye &&
           distance(other->m_eye, m_eye) < GROUP_EPS;
}

void ToglObjectGroupEntityEyeResource::save(TXMLTag& Axmltag) const {
    ToglObjectGroupEntityResource::save(Axmltag);
    if (m_isEye) {
        // The light point uses the same attribute as the entity id, and load reads that attribute
        // into both.
        Axmltag.setParamGuid("id", m_eyeId);
        Axmltag.setParamFloat3d("eye", m_eye);
    }
}

void ToglObjectGroupEntityEyeResource::load(const TXMLTag& Axmltag) {
    ToglObjectGroupEntityResource::load(Axmltag);
    // A tag without an eye leaves the entity a plain resource; only the attribute's presence makes
    // it a light point.
    if (Axmltag.getParam("eye").empty())
        return;
    if (!Axmltag.getParam("id").empty())
        m_eyeId = Axmltag.getParamGuid("id");
    m_eye = Axmltag.getParamFloat3d("eye");
    m_isEye = true;
}

// --- ToglObjectGroups ---

ToglObjectGroupEntitiesInterface* ToglObjectGroups::getGroup(int32_t Aind) const {
    // The cast is unchecked, so nothing but groups may be added to this list.
    return static_cast<ToglObjectGroupEntitiesInterface*>(getObject(Aind));
}

ToglObjectGroupEntitiesInterface* ToglObjectGroups::search(const TGUID& Aid) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getGroup(i)->getId() == Aid)
            return getGroup(i);
    return nullptr;
}

// --- connectors ---

std::string ToglObjectGroupConnectorInterface::getName(const TGUID& AgroupId) {
    // Asking for a name goes through search, which in the XML connector may load the group as a
    // side effect. An id that cannot be resolved gives the placeholder text.
    ToglObjectGroupEntitiesInterface* group = search(AgroupId);
    return group ? group->getName() : "(unbekannte Bauteilgruppe)";
}

namespace {

void addReferencesOf(ToglObjectGroupConnectorInterface& Aconnector,
                     const ToglObjectGroupEntitiesInterface& Agroup, TDBObjectBase& objects,
                     ToglObjectGroupWalk& Awalk) {
    // Goes depth first: each referenced group is added and then searched for references of its
    // own. If two groups refer to the same third one, it is reached twice but stands in the list
    // once, thanks to addUnique.
    Awalk.visit(Agroup, [&](ToglObjectGroupEntityInterface& Aentity) {
        // Null for entities that are no references and for groups already on the path, which is
        // what ends the recursion when groups refer to each other in a circle.
        if (ToglObjectGroupEntitiesInterface* group = Awalk.follow(Aentity, &Aconnector)) {
            objects.addUnique(group);
            addReferencesOf(Aconnector, *group, objects, Awalk);
        }
    });
}

} // namespace

void ToglObjectGroupConnectorInterface::addReferences(const ToglObjectGroupEntitiesInterface& Aassembly,
                                                      TDBObjectBase& objects) {
    // The walk holds path and placement count, so each call starts with a new one.
    ToglObjectGroupWalk walk;
    addReferencesOf(*this, Aassembly, objects, walk);
}

ToglObjectGroupXML::ToglObjectGroupXML(TXMLTag* Aroot)
    : m_root(Aroot), m_groups(std::make_unique<ToglObjectGroups>()) {
    // If the root has a model list, the groups are looked up in there, otherwise directly below
    // the root. The root may be null; then no group is ever found.
    if (m_root)
        if (TXMLTag* models = m_root->getChildType("list", "model", false))
            m_root = models;
}

ToglObjectGroupXML::~ToglObjectGroupXML() = default;

// Parses one model element into a group that m_groups owns from then on, so the returned pointer
// is valid only as long as the connector keeps that list.
ToglObjectGroupEntitiesInterface* ToglObjectGroupXML::loadGroup(const TXMLTag& Aelement) {
    auto group = std::make_unique<ToglObjectGroupEntities>();
    // Loading comes before the release, so the unique_ptr still cleans up if it throws.
    group->load(Aelement);
    ToglObjectGroupEntitiesInterface* loaded = group.release();
    m_groups->add(loaded);
    return loaded;
}

ToglObjectGroupEntitiesInterface* ToglObjectGroupXML::getModel() {
    // Takes the model directly below the root without looking in m_groups, so each call loads it
    // anew as a separate group.
    const TXMLTag* model = m_root ? m_root->findChild("model") : nullptr;
    return model ? loadGroup(*model) : nullptr;
}

ToglObjectGroupEntitiesInterface* ToglObjectGroupXML::search(const TGUID& AgroupId) {
    // Groups loaded earlier are looked up first. Asking twice for an id therefore gives the same
    // object, which lets addUnique recognise it, and parses the XML once.
    if (ToglObjectGroupEntitiesInterface* group = m_groups->search(AgroupId))
        return group;
    const TXMLTag* model = m_root ? m_root->getChildId("model", AgroupId, false) : nullptr;
    return model ? loadGroup(*model) : nullptr;
}

// --- ToglObjectGroupWalk ---

bool ToglObjectGroupWalk::place() {
    if (m_placed < m_limit) {
        ++m_placed;
        return true;
    }
    if (!m_cut) {
        // Set even when there is no log, so the flag tells that something was left out and also
        // keeps the warning to one.
        m_cut = true;
        if (TProcessLogInterface* log = resourceProcessLog())
            log->addWarning(resourceText("IDS_objectgroup_placements_cut", {std::to_string(m_limit)}));
    }
    return false;
}

// Gives the group behind an entity, or null if the entity is no reference, no connector is given,
// the group is already on the path or the connector does not know it. The path is tested before
// search, so a circular reference does not load anything.
ToglObjectGroupEntitiesInterface*
ToglObjectGroupWalk::follow(const ToglObjectGroupEntityInterface& Aentity,
                            ToglObjectGroupConnectorInterface* Agroups) const {
    auto* reference = dynamic_cast<const ToglObjectGroupEntityReference*>(&Aentity);
    return reference && Agroups && !onPath(reference->getRef()) ? Agroups->search(reference->getRef())
                                                                : nullptr;
}

bool ToglObjectGroupWalk::onPath(const TGUID& Aid) const {
    // Compares against the ids of the current path only, so a group may still appear several times
    // in separate branches.
    for (const TGUID& id : m_path)
        if (id == Aid)
            return true;
    return false;
}

} // namespace vx
