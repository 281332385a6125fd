/*
 * Gives the nodes of a building tree their shared behaviour: the texture setting, name path, BIM
 * attributes, XML storage and extent helpers. Each node owns its setting, while the owner is a
 * plain pointer that lookups follow towards the root. The project and the inherited setting are
 * therefore found through the chain of owners and not copied into the children.
 */
#include "buildings_trees/buildings/UvxPMBuildingInterface.h"

#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

VX_REGISTER_CLASS(TvxPMBuildingsMaterial, TvxPMObject)
VX_REGISTER_ABSTRACT_CLASS(TvxPMBuildingInterface, TvxPMObjectBIM)
VX_REGISTER_ABSTRACT_CLASS(TvxPMBuildingAbstractIterator, TObject)
VX_REGISTER_ABSTRACT_CLASS(TvxPMBuildingAbstract, TvxPMBuildingInterface)

// --- TvxPMBuildingsMaterial ------------------------------------------------------------------

void TvxPMBuildingsMaterial::reset() {
    m_texuremode = 0;
    TvxPMObject::reset();
}

void TvxPMBuildingsMaterial::save(TXMLTag& Axmltag) {
    // The child is asked for even at mode 0; only the attribute is left out then, and load reads a
    // missing one as 0.
    TXMLTag& texture = *Axmltag.getChild("texture", true);
    if (m_texuremode != 0)
        texture.setParamInt("mode", m_texuremode);
    setUnChanged();
}

void TvxPMBuildingsMaterial::load(const TXMLTag& Axmltag) {
    if (const TXMLTag* texture = Axmltag.findChild("texture"))
        m_texuremode = texture->getParamInt("mode", 0);
    setUnChanged();
}

// --- TvxPMBuildingInterface ------------------------------------------------------------------

TvxPMBuildingInterface::TvxPMBuildingInterface(TvxPMBuildingInterface* Aowner) : m_owner(Aowner) {}

TvxPMBuildingInterface::~TvxPMBuildingInterface() = default;

bool TvxPMBuildingInterface::getChanged() const {
    // A mode changed directly on the setting marks only the setting, so the node has to ask it as
    // well.
    return m_changed || (m_material && m_material->getChanged());
}

void TvxPMBuildingInterface::reset() {
    TvxPMObjectBIM::reset();
    m_material.reset();
}

void TvxPMBuildingInterface::setMaterial(std::unique_ptr<TvxPMBuildingsMaterial> Amaterial) {
    m_material = std::move(Amaterial);
    setChanged();
}

TvxPMBuildingsMaterial* TvxPMBuildingInterface::getMaterial() {
    if (m_material)
        return m_material.get();
    if (!m_owner)
        return nullptr;
    // The guard lasts until the recursive call returns, so the locks nest from child to root up to
    // the node that answers.
    TReadGuard guard(*m_owner);
    return m_owner->getMaterial();
}

TvxPMBuildingsMaterial* TvxPMBuildingInterface::getMaterialInternal() const {
    for (const TvxPMBuildingInterface* node = this; node; node = node->m_owner)
        if (node->m_material)
            return node->m_material.get();
    return nullptr;
}

std::string TvxPMBuildingInterface::getNamePath() const {
    if (!m_owner)
        return getName();
    // A root Town with a group North and a list A below it gives Town\"North"\"A".
    return m_owner->getNamePath() + "\\\"" + getName() + "\"";
}

void TvxPMBuildingInterface::writeBIMObject(TBIMObject& AbimObject) {
    TvxPMObjectBIM::writeBIMObject(AbimObject);
    bimAddBaseFamily(AbimObject);
    bimSetBaseAttributes(AbimObject, getName(), "");
    AbimObject.SetOrRemoveIfDefault_UString(TBIM_ATTRIBUTE_BASE_CLASSIFYER, className());
    AbimObject.AddFamily(TBIM_FAMILY_BUILDING);
    // The holder's object has to live until the reference is set; without one, a reference left
    // from an earlier write is removed.
    std::unique_ptr<TBIMObject> holder = m_owner ? m_owner->getBIMObject() : nullptr;
    if (holder)
        AbimObject.SetReference(TBIM_ATTRIBUTE_BUILDING_BUILDINGS, holder.get());
    else
        AbimObject.TryRemoveValue(TBIM_ATTRIBUTE_BUILDING_BUILDINGS);
}

// Written only when the node is switched off. The id is read by hand: a missing one keeps the
// node's own.
template <class V>
void TvxPMBuildingInterface::fields(V& Av) {
    Av(&TvxPMBuildingInterface::m_active,
       TStoredField<bool>{.xml = "active", .fallback = true, .xmlOmitsFallback = true});
}

void TvxPMBuildingInterface::save(TXMLTag& Axmltag) {
    Axmltag.setParamGuid("id", m_id);
    writeFieldsXML(*this, Axmltag);
    // A setting at mode 0 is not written, so a new node loaded from this element has none and
    // inherits from its owner.
    if (m_material && m_material->hasData())
        m_material->save(*Axmltag.getChild("materials", true));
}

void TvxPMBuildingInterface::load(const TXMLTag& Axmltag) {
    setId(Axmltag.getParamGuid("id"));
    readFieldsXML(*this, Axmltag);
    if (const TXMLTag* materials = Axmltag.findChild("materials")) {
        // A new object replaces the old setting; without the element the present one stays.
        m_material = std::make_unique<TvxPMBuildingsMaterial>();
        m_material->load(*materials);
    }
}

bool TvxPMBuildingInterface::giveBox(const TBBox2d& Abox, TFloat2d& gmin, TFloat2d& gmax) {
    gmin = Abox.isEmpty() ? TFloat2d{} : Abox.min;
    gmax = Abox.isEmpty() ? TFloat2d{} : Abox.max;
    return !Abox.isEmpty();
}

void TvxPMBuildingInterface::uniteExtent(TBBox2d& Abox, TvxPMBuildingInterface& Anode) {
    TFloat2d cmin{};
    TFloat2d cmax{};
    bool has = false;
    {
        TReadGuard guard(Anode);
        has = Anode.getMinmax(cmin, cmax);
    }
    // The corners are (0, 0) here, and adding them would stretch the box to the origin.
    if (!has)
        return;
    // An empty box takes the corners as they are. Otherwise (10, 10)-(20, 20) widened by (15,
    // 5)-(30, 12) becomes (10, 5)-(30, 20).
    if (Abox.isEmpty())
        Abox.init(cmin, cmax);
    else
        Abox.add(cmin, cmax);
}

} // namespace vx
