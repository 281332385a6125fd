// Pylons of the energy model: the points of a pylon, the traverses of a top hamper and their
// points, and the top hamper and height variants of a generic definition.

#include "morvex/Values.h"
#include "morvex/catalogue/energy_services.h"
#include "morvex/catalogue/energy_tags.h"
#include "morvex/energy/EnergyModel.h"

namespace vx::morvex {

namespace {

// Searches and edits the child lists that make up a pylon definition, and derives concrete pylons
// from it. A definition holds one top hamper, the hamper holds traverses, and each traverse holds
// points given by a name and a distance. Adding a height variant walks this tree and writes its
// points into a new pylon as a flat list. The variant is a copy: traverses changed later do not
// alter variants that already exist.
constexpr const char* PYLON_POINT = "PylonPoint";
// The child-list keys of the catalogue's GetNum/GetAt pairs.
constexpr const char* TRAVERSE = "Traverse";
constexpr const char* TRAVERSE_POINT = "Point";
constexpr const char* VARIANT = "Variant";

// Takes the child with Aobject's instance GUID out of list Akey; nil or a stranger changes
// nothing.
void dropChild(int64_t Aself, const char* Akey, int64_t Aobject) {
    auto self = genericOf(Aself);
    auto object = genericOf(Aobject);
    if (!self || !object)
        return;
    // Compared by instance GUID, so any handle to the object will do.
    self->dropChildren(Akey, [&](int64_t Aheld) {
        auto held = genericOf(Aheld);
        return held && held->instanceGuid() == object->instanceGuid();
    });
}

void setName(TMvxGenericObject& Aobject, int64_t Aname) {
    // setRef leaves Aname with the caller, unlike adoptRef, which takes the reference over.
    Aobject.setRef("Name", Aname);
}

} // namespace

int64_t pylonPointByName(int64_t Aself, int64_t Aname) {
    auto self = genericOf(Aself);
    const std::string name = text16Utf8(Aname);
    return self ? findChild(*self, PYLON_POINT,
                            [&](const TMvxGenericObject& Apoint) { return nameOf(Apoint) == name; })
                : 0;
}

int64_t pylonPointById(int64_t Aself, int64_t Aid) {
    auto self = genericOf(Aself);
    const TGUID id = guidIn(Aid);
    return self ? findChild(*self, PYLON_POINT,
                            [&](const TMvxGenericObject& Apoint) { return Apoint.instanceGuid() == id; })
                : 0;
}

void pylonAllPoints(int64_t Aself, int64_t* AaimPoints) {
    auto self = genericOf(Aself);
    if (self && AaimPoints)
        replaceSlot(AaimPoints, listOfChildren(*self, PYLON_POINT, MVX_CLASS_TPylonPoint));
}

void topHamperCreateTraverse(int64_t Aself) {
    // The list adopts the new traverse outright; callers reach it through the list, as nothing is
    // returned.
    if (auto self = genericOf(Aself))
        self->adoptChild(TRAVERSE, makeObject(MVX_CLASS_TPylonTraverseGeneric));
}

void topHamperRemoveTraverse(int64_t Aself, int64_t Atraverse) {
    dropChild(Aself, TRAVERSE, Atraverse);
}

int64_t traverseCreatePoint(int64_t Aself, int64_t Aname, double Adistance) {
    auto self = genericOf(Aself);
    if (!self)
        return 0;
    const int64_t point = makeObject(MVX_CLASS_TPylonTraversePoint);
    auto object = genericOf(point);
    setName(*object, Aname);
    object->setDouble("Distance", Adistance);
    // addChild and not adoptChild, because the reference in point goes to the caller and the list
    // needs its own.
    self->addChild(TRAVERSE_POINT, point);
    return point;
}

void traverseRemovePoint(int64_t Aself, int64_t Apoint) {
    dropChild(Aself, TRAVERSE_POINT, Apoint);
}

int64_t pylonDefinitionTopHamper(int64_t Aself) {
    auto self = genericOf(Aself);
    if (!self)
        return 0;
    // getRef already gives a reference the caller may keep, so this path needs no further sharing.
    if (const int64_t hamper = self->getRef("TopHamper"))
        return hamper;
    // Made once: the definition keeps it for its life.
    const int64_t hamper = makeObject(MVX_CLASS_TPylonTopHamper);
    self->adoptRef("TopHamper", hamper);
    // The definition has taken over the first reference, so the caller gets a second one.
    return shareOrCopy(hamper);
}

// For height 20, traverse points at distances 3 and -2 become pylon points with offsets (3, 0, 20)
// and (-2, 0, 20). A definition without a top hamper still gets its variant, with no points in it.
void pylonDefinitionAddVariant(int64_t Aself, double AvariantHeight) {
    auto self = genericOf(Aself);
    if (!self)
        return;
    const int64_t variant = makeObject(MVX_CLASS_TPylonVariantGeneric);
    auto pylon = genericOf(variant);
    pylon->setDouble("Height", AvariantHeight);
    const int64_t hamperRef = self->getRef("TopHamper");
    if (auto hamper = genericOf(hamperRef))
        for (int64_t traverseRef : hamper->children(TRAVERSE))
            if (auto traverse = genericOf(traverseRef))
                for (int64_t pointRef : traverse->children(TRAVERSE_POINT)) {
                    auto source = genericOf(pointRef);
                    const int64_t point = makeObject(MVX_CLASS_TPylonPoint);
                    auto target = genericOf(point);
                    // Only the name reference is shared with the source; the point itself is new,
                    // with its own instance GUID.
                    const int64_t name = source->getRef("Name");
                    setName(*target, name);
                    mvx_Release(name);
                    const int64_t offset =
                        mvx_Point3_Create(source->getDouble("Distance"), 0, AvariantHeight);
                    target->adoptRef("Offset", offset);
                    // Points go in traverse by traverse, and this order matters, since poles use a
                    // point's index as its phase.
                    pylon->adoptChild(PYLON_POINT, point);
                }
    mvx_Release(hamperRef);
    // The variant joins the definition last, when its height and points are complete.
    self->adoptChild(VARIANT, variant);
}

} // namespace vx::morvex
