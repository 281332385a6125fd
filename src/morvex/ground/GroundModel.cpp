// The lists of ground models and volume models, searched by the instance GUID of their
// entries, and the removal of volume models from a ground model.

#include "morvex/HandleTable.h"
#include "morvex/catalogue/ground_services.h"
#include "morvex/energy/EnergyModel.h"

namespace vx::morvex {

namespace {

// The child-list keys of the catalogue's GetNumX/GetXAt pairs.
constexpr const char* DRILLING = "Drilling";
constexpr const char* VOLUME_MODEL = "GroundVolumeModel";
constexpr const char* LAYER = "GroundModelLayer";
constexpr const char* LAYER_SURFACE = "GroundModelLayerSurface";

// A new reference to the entry of list Akey whose instance GUID the handle Aid holds, 0 when
// none has it.
MvxRef entryById(MvxRef Aself, const char* Akey, MvxRef Aid) {
    auto owner = genericOf(Aself);
    if (!owner)
        return 0;
    const TGUID id = guidIn(Aid);
    return findChild(*owner, Akey,
                     [&](const TMvxGenericObject& Aentry) { return Aentry.instanceGuid() == id; });
}

} // namespace

MvxRef groundDrillingById(MvxRef Aself, MvxRef Aid) {
    return entryById(Aself, DRILLING, Aid);
}

MvxRef groundVolumeModelById(MvxRef Aself, MvxRef Aid) {
    return entryById(Aself, VOLUME_MODEL, Aid);
}

MvxRef groundLayerById(MvxRef Aself, MvxRef Aid) {
    return entryById(Aself, LAYER, Aid);
}

MvxRef groundLayerSurfaceById(MvxRef Aself, MvxRef Aid) {
    return entryById(Aself, LAYER_SURFACE, Aid);
}

void groundRemoveVolumeModelAt(MvxRef Aself, int32_t Aindex) {
    auto owner = genericOf(Aself);
    if (!owner || Aindex < 0)
        return;
    const std::vector<int64_t> entries = owner->children(VOLUME_MODEL);
    if (Aindex >= static_cast<int32_t>(entries.size()))
        return;
    const int64_t gone = entries[static_cast<size_t>(Aindex)];
    bool dropped = false;
    owner->dropChildren(VOLUME_MODEL,
                        [&](int64_t Aref) { return !dropped && Aref == gone && (dropped = true); });
}

int32_t groundRemoveVolumeModelById(MvxRef Aself, MvxRef Aid) {
    auto owner = genericOf(Aself);
    if (!owner)
        return 0;
    const TGUID id = guidIn(Aid);
    bool dropped = false;
    owner->dropChildren(VOLUME_MODEL, [&](int64_t Aref) {
        auto entry = genericOf(Aref);
        return !dropped && entry && entry->instanceGuid() == id && (dropped = true);
    });
    return dropped ? 1 : 0;
}

} // namespace vx::morvex
