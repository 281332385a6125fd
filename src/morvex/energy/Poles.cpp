// Poles of the energy model with their suspension points, and the anchors of conductors. A
// suspension point and an anchor remember their pole or conductor by its instance GUID, so
// that neither keeps the other alive.

#include "morvex/HandleTable.h"
#include "morvex/Values.h"
#include "morvex/catalogue/energy_services.h"
#include "morvex/catalogue/energy_tags.h"
#include "morvex/energy/EnergyModel.h"

namespace vx::morvex {

namespace {

// Links poles to their pylon's points and conductors to their anchors. A suspension point and a
// pylon point belong together when they have the same index in the pole's and the pylon's child
// lists; that index is the phase, and no direct link is stored. The way back from a suspension
// point or anchor goes through the holder's GUID, looked up among the live objects at each call.
// Adding therefore has to update both the child list and the holder, and removing an anchor has to
// undo both.
constexpr const char* PYLON_POINT = "PylonPoint";
constexpr const char* SUSPENSION_POINT = "SuspensionPoint";
// The child-list key of the catalogue's GetNumAnchors/GetAnchorAt pair.
constexpr const char* ANCHOR = "Anchor";
// The GUID of the pole or conductor that holds a suspension point or anchor.
constexpr const char* HOLDER = "HeldBy";

// The returned pointer keeps the pylon alive after the reference from getRef is released.
std::shared_ptr<TMvxGenericObject> pylonOf(const TMvxGenericObject& Apole) {
    const int64_t ref = Apole.getRef("Pylon");
    auto pylon = genericOf(ref);
    mvx_Release(ref);
    return pylon;
}

// The live object whose GUID Aobject keeps as its holder, null when none.
std::shared_ptr<TMvxGenericObject> holderOf(const TMvxGenericObject& Aobject) {
    // A stored GUID whose object is gone yields null, so a point or anchor outliving its holder
    // counts as free again.
    const int64_t guid = Aobject.getRef(HOLDER);
    auto holder = guid != 0 ? findByInstance(guidIn(guid)) : nullptr;
    mvx_Release(guid);
    return holder;
}

// The new GUID handle passes to Aobject, which is why it is not released here; a null holder
// stores 0 and so clears the link.
void setHolder(TMvxGenericObject& Aobject, const TMvxGenericObject* Aholder) {
    Aobject.adoptRef(HOLDER, Aholder ? mvx_Guid_Create(&Aholder->instanceGuid()) : 0);
}

// A suspension point's pylon point: the point of its pole's pylon at its own place (phase).
std::shared_ptr<TMvxGenericObject> pylonPointOf(const TMvxGenericObject& Apoint, int64_t* AaimRef) {
    *AaimRef = 0;
    // A point at index 2 of its pole's suspension points gets the pylon's point 2. Whatever lands
    // in *AaimRef belongs to the caller, who has to release it or pass it on.
    auto pole = holderOf(Apoint);
    auto pylon = pole ? pylonOf(*pole) : nullptr;
    if (!pylon)
        return nullptr;
    *AaimRef = pylon->childAt(PYLON_POINT, childIndex(*pole, SUSPENSION_POINT, Apoint));
    return genericOf(*AaimRef);
}

// Shared path of the searches by name and by GUID; 0 when the pole has no pylon.
template <class Match>
int64_t pylonPointOfPole(int64_t Apole, Match&& Amatch) {
    auto pole = genericOf(Apole);
    auto pylon = pole ? pylonOf(*pole) : nullptr;
    return pylon ? findChild(*pylon, PYLON_POINT, Amatch) : 0;
}

} // namespace

// Names are compared as UTF-8, and the first of several equal names wins.
int64_t polePointByName(int64_t Aself, int64_t Aname) {
    const std::string name = text16Utf8(Aname);
    return pylonPointOfPole(Aself, [&](const TMvxGenericObject& Apoint) { return nameOf(Apoint) == name; });
}

int64_t polePointById(int64_t Aself, int64_t Aid) {
    const TGUID id = guidIn(Aid);
    return pylonPointOfPole(Aself,
                            [&](const TMvxGenericObject& Apoint) { return Apoint.instanceGuid() == id; });
}

// The phase counts from 0, being the index in the pylon's list.
int64_t polePointByPhase(int64_t Aself, int32_t Aphase) {
    auto pole = genericOf(Aself);
    auto pylon = pole ? pylonOf(*pole) : nullptr;
    return pylon ? pylon->childAt(PYLON_POINT, Aphase) : 0;
}

// A pole without a pylon delivers an empty list, while a handle that is no object leaves the
// caller's slot untouched.
void poleAllPoints(int64_t Aself, int64_t* AaimPoints) {
    auto pole = genericOf(Aself);
    if (!pole || !AaimPoints)
        return;
    auto pylon = pylonOf(*pole);
    replaceSlot(AaimPoints, pylon ? listOfChildren(*pylon, PYLON_POINT, MVX_CLASS_TPylonPoint)
                                  : mvx_ArrayObject_Create(MVX_CLASS_TPylonPoint));
}

int64_t poleLocalGeometry(int64_t Aself, int64_t* AaimModelTForm) {
    (void)Aself;
    if (AaimModelTForm) {
        // Ones at places 0, 5, 10 and 15; the identity reads the same by rows and by columns.
        static const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const int64_t matrix = mvx_Matrix_Create();
        mvx_Matrix_Fill(matrix, identity);
        replaceSlot(AaimModelTForm, matrix);
    }
    return 0;
}

void poleAddSuspensionPoint(int64_t Aself, int64_t Apoint) {
    auto pole = genericOf(Aself);
    auto point = genericOf(Apoint);
    // A suspension point hangs on one pole only.
    if (!pole || !point || point->classTag() != MVX_CLASS_TPoleSuspensionPoint || holderOf(*point))
        return;
    // The holder is what the test above checks, so without it a second pole could take the same
    // point.
    setHolder(*point, pole.get());
    pole->addChild(SUSPENSION_POINT, Apoint);
}

int64_t poleSuspensionPointByPhase(int64_t Aself, int32_t Aphase) {
    auto pole = genericOf(Aself);
    return pole ? pole->childAt(SUSPENSION_POINT, Aphase) : 0;
}

int64_t poleSuspensionPointById(int64_t Aself, int64_t Aid) {
    auto pole = genericOf(Aself);
    const TGUID id = guidIn(Aid);
    return pole ? findChild(*pole, SUSPENSION_POINT,
                            [&](const TMvxGenericObject& Apoint) { return Apoint.instanceGuid() == id; })
                : 0;
}

int64_t poleSuspensionPointByPylonPoint(int64_t Aself, int64_t ApylonPoint) {
    auto pole = genericOf(Aself);
    auto pylon = pole ? pylonOf(*pole) : nullptr;
    auto point = genericOf(ApylonPoint);
    if (!pylon || !point)
        return 0;
    // The reverse of pylonPointOf: the pylon point's index is looked up first, then used in the
    // pole's list.
    return pole->childAt(SUSPENSION_POINT, childIndex(*pylon, PYLON_POINT, *point));
}

int64_t poleAllSuspensionPoints(int64_t Aself) {
    auto pole = genericOf(Aself);
    return pole ? listOfChildren(*pole, SUSPENSION_POINT, MVX_CLASS_TPoleSuspensionPoint) : 0;
}

int64_t suspensionPointPole(int64_t Aself) {
    auto point = genericOf(Aself);
    auto pole = point ? holderOf(*point) : nullptr;
    return pole ? shareOrCopy(pole->ref()) : 0;
}

int64_t suspensionPointPylonPoint(int64_t Aself) {
    auto point = genericOf(Aself);
    int64_t ref = 0;
    if (point)
        pylonPointOf(*point, &ref);
    // The reference filled in by pylonPointOf goes straight to the caller.
    return ref;
}

int64_t suspensionPointPylonPointName(int64_t Aself) {
    auto point = genericOf(Aself);
    int64_t ref = 0;
    auto pylonPoint = point ? pylonPointOf(*point, &ref) : nullptr;
    const std::string name = pylonPoint ? nameOf(*pylonPoint) : std::string();
    // Here the reference served only to read the name, so it ends in this function.
    mvx_Release(ref);
    return newText16(name);
}

void conductorInsertAnchor(int64_t Aself, int32_t Aindex, int64_t Aanchor) {
    auto conductor = genericOf(Aself);
    auto anchor = genericOf(Aanchor);
    // An anchor fixes one conductor, once.
    if (!conductor || !anchor || anchor->classTag() != MVX_CLASS_TConductorAnchor || holderOf(*anchor))
        return;
    // adoptChildAt takes over the reference it is given, so the list gets one of its own and the
    // caller keeps Aanchor. A refused index leaves that reference here to be released.
    const int64_t own = shareOrCopy(Aanchor);
    if (!conductor->adoptChildAt(ANCHOR, Aindex, own)) {
        mvx_Release(own);
        return;
    }
    // Set only after the insertion succeeded; an anchor marked earlier would be turned away from
    // every conductor while this one lives.
    setHolder(*anchor, conductor.get());
}

void conductorRemoveAnchor(int64_t Aself, int64_t Aanchor) {
    auto conductor = genericOf(Aself);
    auto anchor = genericOf(Aanchor);
    // Membership is checked first so that an anchor held by another conductor does not lose its
    // holder.
    if (!conductor || !anchor || childIndex(*conductor, ANCHOR, *anchor) < 0)
        return;
    conductor->dropChildren(ANCHOR, [&](int64_t Aheld) {
        auto held = genericOf(Aheld);
        return held && held->instanceGuid() == anchor->instanceGuid();
    });
    // Clearing the holder lets the anchor be inserted again.
    setHolder(*anchor, nullptr);
}

int64_t anchorConductor(int64_t Aself) {
    auto anchor = genericOf(Aself);
    auto conductor = anchor ? holderOf(*anchor) : nullptr;
    return conductor ? shareOrCopy(conductor->ref()) : 0;
}

} // namespace vx::morvex
