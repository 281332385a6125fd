// Object groups as BIM assemblies: one assembly object per group, one assembly element per
// visible entity, colours as colour objects shared per storage, light points as attributes.

#include <algorithm>
#include <cmath>

#include "engine/bimelements/UBIMDatabaseManager.h"
#include "engine/bimelements/UBIMObjectGenerator.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "scene/graph/UoglObjectGroup.h"

namespace vx {

namespace {

// A scale within this distance of 1 counts as unscaled and is not stored.
constexpr double SCALE_EPS = 1e-8;
// Tolerance handed to isWhite when deciding whether an entity needs a colour object at all.
constexpr double WHITE_EPS = 0.001;

// Maps a component from 0..1 to 0..255, rounding to nearest; in the default rounding mode ties go
// to the even number, so 0.5 gives 127.5 and then 128. Nothing is clamped, so the caller must keep
// components within 0..1.
int32_t colorByte(float Acomponent) {
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(Acomponent) * 255.0));
}

// The storage's colour object of that colour, made when missing.
std::unique_ptr<TBIMObject> colorObject(TBIMStorage& Astorage, const ToglColor& Acolor) {
    // The RGB text is both the lookup key and the name given to a new object. The two must stay
    // identical, or later lookups miss the object and each coloured entity gets one of its own.
    const std::string name = Acolor.getRGB('/');
    if (auto found = Astorage.TryGetObjectByFamilyIDAndName(TBIM_FAMILY_COLORSPECIFIC, name))
        return found;
    std::unique_ptr<TBIMObject> color = Astorage.CreateObject();
    bimAddBaseFamily(*color);
    bimSetBaseAttributes(*color, name, "");
    color->AddFamily(TBIM_FAMILY_COLORSPECIFIC);
    color->SetInt32(TBIM_ATTRIBUTE_COLORSPECIFIC_RED, colorByte(Acolor.r));
    color->SetInt32(TBIM_ATTRIBUTE_COLORSPECIFIC_GREEN, colorByte(Acolor.g));
    color->SetInt32(TBIM_ATTRIBUTE_COLORSPECIFIC_BLUE, colorByte(Acolor.b));
    return color;
}

// A scale of 1 is expressed by the absence of the value: 1.5 is stored, while 1.000000001 is only
// 1e-9 away from 1 and is removed. Readers must therefore take a missing scale as 1.
void setScaleValue(TBIMObject& Aelement, TBIM_ATTRIBUTE Aattribute, double Ascale) {
    if (std::fabs(Ascale - 1.0) > SCALE_EPS)
        Aelement.SetFloat64(Aattribute, Ascale);
    else
        Aelement.TryRemoveValue(Aattribute);
}

} // namespace

std::unique_ptr<TBIMObject> ToglObjectGroupEntitiesInterface::getBIMObject() const {
    TBIMDatabaseManager* manager = TBIMDatabaseManager::get();
    return manager ? manager->TryGetBIMObject(m_id) : nullptr;
}

// An object that already exists in any open storage wins; only when there is none does the default
// storage come into play. Null therefore means that there is no manager or that it could not
// supply an object.
std::unique_ptr<TBIMObject> ToglObjectGroupEntitiesInterface::tryGetOrCreateBIMObject() const {
    if (auto object = getBIMObject())
        return object;
    TBIMDatabaseManager* manager = TBIMDatabaseManager::get();
    return manager ? manager->TryGetOrCreateBIMObjectDefault(m_id, false) : nullptr;
}

void ToglObjectGroupEntitiesInterface::writeToBIMObject(TBIMObject& AbimObject) const {
    bimAddBaseFamily(AbimObject);
    bimSetBaseAttributes(AbimObject, m_name, "");
    AbimObject.AddFamily(TBIM_FAMILY_ASSEMBLY);
    AbimObject.SetOrRemoveIfDefault_Float64(TBIM_ATTRIBUTE_ASSEMBLY_ZEROX, m_zero.x);
    AbimObject.SetOrRemoveIfDefault_Float64(TBIM_ATTRIBUTE_ASSEMBLY_ZEROY, m_zero.y);
    AbimObject.SetOrRemoveIfDefault_Float64(TBIM_ATTRIBUTE_ASSEMBLY_ZEROZ, m_zero.z);
}

std::unique_ptr<TBIMObject>
ToglObjectGroupEntities::writeAssemblyToBIM(TBIMStorage*, bool Aclear,
                                            ToglObjectGroupConnectorInterface* Agroups) const {
    std::unique_ptr<TBIMObject> assembly;
    writeAssemblyToBIM(assembly, Aclear, Agroups);
    return assembly;
}

void ToglObjectGroupEntities::writeAssemblyToBIM(std::unique_ptr<TBIMObject>& assembly, bool Aclear,
                                                 ToglObjectGroupConnectorInterface* Agroups) const {
    // The walk and the list start empty here and are passed by reference through the whole
    // recursion, so the placement bound and the write-once rule span all nested groups of one
    // call, not each group separately.
    ToglObjectGroupWalk walk;
    std::vector<TGUID> written;
    writeAssemblyToBIM(assembly, Aclear, Agroups, walk, written);
}

void ToglObjectGroupEntities::writeAssemblyToBIM(std::unique_ptr<TBIMObject>& assembly, bool Aclear,
                                                 ToglObjectGroupConnectorInterface* Agroups,
                                                 ToglObjectGroupWalk& Awalk,
                                                 std::vector<TGUID>& Awritten) const {
    // Looked up before creating, to tell a new object from an existing one. A new one always gets
    // its attributes; an existing one is rewritten only with Aclear and otherwise keeps its own
    // attributes, though its elements are written again below.
    assembly = getBIMObject();
    if (!assembly) {
        assembly = tryGetOrCreateBIMObject();
        if (assembly)
            writeToBIMObject(*assembly);
    } else if (Aclear) {
        // Clearing has to come first, since it would also wipe the families and attributes written
        // next.
        assembly->TryRemoveAllValues();
        writeToBIMObject(*assembly);
    }
    if (!assembly)
        return;
    // Must be recorded before the entities are walked. With A referencing B and B referencing A, B
    // then finds A listed and just points at its assembly; recorded after the loop, A would be
    // entered again and again.
    Awritten.push_back(m_id);
    // Elements go to the storage that holds the assembly, which need not be the default one.
    const std::unique_ptr<TBIMStorage> storage = assembly->GetStorage();
    // The table is tied to the attribute by which an element refers back to its assembly. The base
    // writeToBIM sets that attribute, so the loop never adds rows itself.
    assembly->SetOrReset_Table(TBIM_ATTRIBUTE_ASSEMBLY_ELEMENTS, TBIM_ATTRIBUTE_ASSEMBLYELEMENT_ASSEMBLY);
    for (int32_t i = 1; i <= getEntityCount(); ++i) {
        const ToglObjectGroupEntityInterface* entity = getEntity(i);
        if (!entity->getVisible())
            continue;
        // Once refused, the walk refuses for good, so the enclosing groups stop at their next
        // visible entity too. Two references to a group of three lamps count 1 + 3 + 1 = 5,
        // because the second reference does not walk the lamps again.
        if (!Awalk.place())
            break;
        auto* reference = dynamic_cast<const ToglObjectGroupEntityReference*>(entity);
        if (!reference) {
            entity->writeToBIM(*storage, *assembly);
            continue;
        }
        auto* group =
            Agroups ? dynamic_cast<ToglObjectGroupEntities*>(Agroups->search(reference->getRef())) : nullptr;
        // A reference that cannot be resolved leaves no element, yet it has already been counted
        // as a placement.
        if (!group)
            continue;
        std::unique_ptr<TBIMObject> subAssembly;
        // A group written before in this walk (placed again, or reached through a cycle)
        // keeps the elements it has; the reference only points at its assembly.
        if (std::find(Awritten.begin(), Awritten.end(), group->getId()) != Awritten.end())
            subAssembly = group->getBIMObject();
        else
            group->writeAssemblyToBIM(subAssembly, Aclear, Agroups, Awalk, Awritten);
        // Comes after the sub-assembly is obtained, because the element needs that object to refer
        // to. It may still be null, and then the element is written without the reference.
        reference->writeToBIM(*storage, *assembly, subAssembly.get());
    }
}

// Writes what all entity kinds share. The overrides call this first and add their own attributes
// to the element it returns, so each has to pass on a null when the storage creates no object.
std::unique_ptr<TBIMObject> ToglObjectGroupEntityInterface::writeToBIM(TBIMStorage& Astorage,
                                                                       const TBIMObject& Aassembly) const {
    std::unique_ptr<TBIMObject> element = Astorage.CreateObject();
    if (!element)
        return nullptr;
    bimAddBaseFamily(*element);
    bimSetBaseAttributes(*element, getName(), m_info);
    element->AddFamily(TBIM_FAMILY_ASSEMBLYELEMENT);
    element->SetReference(TBIM_ATTRIBUTE_ASSEMBLYELEMENT_ASSEMBLY, &Aassembly);
    element->SetOrRemoveIfDefault_Float64(TBIM_ATTRIBUTE_ASSEMBLYELEMENT_ANGLEXY, m_alpha);
    element->SetOrRemoveIfDefault_Float64(TBIM_ATTRIBUTE_ASSEMBLYELEMENT_POSX, m_pos.x);
    element->SetOrRemoveIfDefault_Float64(TBIM_ATTRIBUTE_ASSEMBLYELEMENT_POSY, m_pos.y);
    element->SetOrRemoveIfDefault_Float64(TBIM_ATTRIBUTE_ASSEMBLYELEMENT_POSZ, m_pos.z);
    setScaleValue(*element, TBIM_ATTRIBUTE_ASSEMBLYELEMENT_SCALEX, m_scale.x);
    setScaleValue(*element, TBIM_ATTRIBUTE_ASSEMBLYELEMENT_SCALEY, m_scale.y);
    setScaleValue(*element, TBIM_ATTRIBUTE_ASSEMBLYELEMENT_SCALEZ, m_scale.z);
    // White stands for no colour of its own, so such an element carries no material family and no
    // colour object is looked up or made.
    if (m_color.isWhite(WHITE_EPS)) {
        element->TryRemoveFamily(TBIM_FAMILY_MATERIAL, true);
    } else {
        const std::unique_ptr<TBIMObject> color = colorObject(Astorage, m_color);
        element->AddFamily(TBIM_FAMILY_MATERIAL);
        element->SetReference(TBIM_ATTRIBUTE_MATERIAL_COLORSPECIFIC, color.get());
    }
    return element;
}

// An overload with an extra parameter, not an override: a call through the base class does not
// reach it, which is why the assembly loop casts to the reference type first.
std::unique_ptr<TBIMObject> ToglObjectGroupEntityReference::writeToBIM(TBIMStorage& Astorage,
                                                                       const TBIMObject& Aassembly,
                                                                       const TBIMObject* AsubAssembly) const {
    std::unique_ptr<TBIMObject> element = ToglObjectGroupEntityInterface::writeToBIM(Astorage, Aassembly);
    if (element)
        element->SetOrRemoveIfDefault_Reference(TBIM_ATTRIBUTE_ASSEMBLYELEMENT_SUBASSEMBLY, AsubAssembly);
    return element;
}

std::unique_ptr<TBIMObject> ToglObjectGroupEntityResource::writeToBIM(TBIMStorage& Astorage,
                                                                      const TBIMObject& Aassembly) const {
    std::unique_ptr<TBIMObject> element = ToglObjectGroupEntityInterface::writeToBIM(Astorage, Aassembly);
    if (!element)
        return nullptr;
    // Resolved through the element's own storage by resource id. Without a component the reference
    // is removed and the element remains.
    const std::unique_ptr<TBIMObject> component =
        TBIMObjectGenerator::getBIMObjectComponentOwn(Astorage, m_rid);
    element->SetOrRemoveIfDefault_Reference(TBIM_ATTRIBUTE_ASSEMBLYELEMENT_COMPONENT, component.get());
    return element;
}

std::unique_ptr<TBIMObject> ToglObjectGroupEntityEyeResource::writeToBIM(TBIMStorage& Astorage,
                                                                         const TBIMObject& Aassembly) const {
    std::unique_ptr<TBIMObject> element = ToglObjectGroupEntityResource::writeToBIM(Astorage, Aassembly);
    // The light point is written as stored, in the entity's own coordinates; angle, position and
    // scale are not applied, so a reader has to combine it with the element's placement. Without
    // an eye the element equals that of a plain resource.
    if (element && m_isEye) {
        element->AddFamily(TBIM_FAMILY_LIGHTPOINT);
        element->SetFloat64(TBIM_ATTRIBUTE_LIGHTPOINT_X, m_eye.x);
        element->SetFloat64(TBIM_ATTRIBUTE_LIGHTPOINT_Y, m_eye.y);
        element->SetFloat64(TBIM_ATTRIBUTE_LIGHTPOINT_Z, m_eye.z);
    }
    return element;
}

} // namespace vx
