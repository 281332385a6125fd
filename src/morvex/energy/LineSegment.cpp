// A line segment of the energy model: seven collections, each keeping its elements in the
// order they were first added, each element under a GUID. Adding under a GUID that is there
// replaces the element in its place; adding nil takes the GUID's element out.

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "morvex/catalogue/energy_services.h"
#include "morvex/catalogue/energy_tags.h"
#include "morvex/energy/EnergyModel.h"
#include "morvex/morvex.h"

namespace vx::morvex {

namespace {

// Keeps, per segment, a map from a collection's name to its GUID and reference pairs, and offers
// it to the engine through functions that a macro stamps out for each collection. Each function
// resolves its handle to a segment first and does nothing or returns 0 when that fails. The
// segment owns the references it stores: adding takes one, a lookup hands the caller another, and
// the destructor releases what is left. One mutex covers all collections of a segment.
class TMvxLineSegment : public TMvxGenericObject {
public:
    TMvxLineSegment() : TMvxGenericObject(MVX_CLASS_TPowerLineSegment) {}
    ~TMvxLineSegment() override {
        for (const auto& [kind, items] : m_collections)
            for (const auto& item : items)
                mvx_Release(item.second);
    }

    // Replacing keeps the index, removing shifts the later ones. With A, B, C stored, a new item
    // under A's GUID stays at 0; nil under B's GUID then moves C from 2 to 1. Nil under an unknown
    // GUID changes nothing.
    void add(const std::string& Akind, const TGUID& Aid, int64_t Aitem) {
        // From here on, kept being 0 means removal.
        const int64_t kept = Aitem != 0 ? shareOrCopy(Aitem) : 0;
        int64_t gone = 0;
        {
            std::lock_guard guard(m_itemLock);
            // A kind used for the first time gets an empty list here, which counts as 0 just like
            // a missing one.
            auto& items = m_collections[Akind];
            auto at = std::find_if(items.begin(), items.end(),
                                   [&](const auto& Aentry) { return Aentry.first == Aid; });
            if (at != items.end()) {
                gone = at->second;
                if (kept != 0)
                    at->second = kept;
                else
                    items.erase(at);
            } else if (kept != 0) {
                items.emplace_back(Aid, kept);
            }
        }
        // The displaced reference is released after the lock has gone, because giving up a last
        // reference can destroy the object, and that must not happen while m_itemLock is held.
        mvx_Release(gone);
    }
    int32_t count(const std::string& Akind) const {
        std::lock_guard guard(m_itemLock);
        const auto items = m_collections.find(Akind);
        return items == m_collections.end() ? 0 : static_cast<int32_t>(items->second.size());
    }
    int64_t at(const std::string& Akind, int32_t Aindex) const {
        std::lock_guard guard(m_itemLock);
        const auto items = m_collections.find(Akind);
        // The negative test comes before the cast to size_t, which would turn -1 into a huge
        // index.
        if (items == m_collections.end() || Aindex < 0 ||
            Aindex >= static_cast<int32_t>(items->second.size()))
            return 0;
        // The caller's reference is taken under the lock; otherwise an add on another thread could
        // release the item first.
        return shareOrCopy(items->second[static_cast<size_t>(Aindex)].second);
    }
    int64_t byId(const std::string& Akind, const TGUID& Aid) const {
        std::lock_guard guard(m_itemLock);
        const auto items = m_collections.find(Akind);
        if (items == m_collections.end())
            return 0;
        // The first match is the only one, since add never stores a GUID twice within a kind.
        for (const auto& [id, item] : items->second)
            if (id == Aid)
                return shareOrCopy(item);
        return 0;
    }

private:
    // Mutable so that the const lookups can lock it.
    mutable std::mutex m_itemLock;
    // Keyed by kind. No stored reference is 0, and a vector rather than a map by GUID holds the
    // items because their order is what the index services expose.
    std::map<std::string, std::vector<std::pair<TGUID, int64_t>>> m_collections;
};

// Null for an object of another class as well, not just for a dead handle.
std::shared_ptr<TMvxLineSegment> segmentOf(int64_t Aself) {
    return std::dynamic_pointer_cast<TMvxLineSegment>(genericOf(Aself));
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeLineSegment() {
    return std::make_shared<TMvxLineSegment>();
}

// Kind is both pasted into the function names and turned into the map key, so the four functions
// of a collection share one list. For Pole and Poles this gives segmentAddPole, segmentNumPoles,
// segmentPoleAt and segmentPoleById, all on the key "Pole".
#define VX_SEGMENT_COLLECTION(Kind, Plural)                                                                  \
    void segmentAdd##Kind(int64_t Aself, int64_t Aid, int64_t Aitem) {                                       \
        if (auto segment = segmentOf(Aself))                                                                 \
            segment->add(#Kind, guidIn(Aid), Aitem);                                                         \
    }                                                                                                        \
    int32_t segmentNum##Plural(int64_t Aself) {                                                              \
        auto segment = segmentOf(Aself);                                                                     \
        return segment ? segment->count(#Kind) : 0;                                                          \
    }                                                                                                        \
    int64_t segment##Kind##At(int64_t Aself, int32_t Aindex) {                                               \
        auto segment = segmentOf(Aself);                                                                     \
        return segment ? segment->at(#Kind, Aindex) : 0;                                                     \
    }                                                                                                        \
    int64_t segment##Kind##ById(int64_t Aself, int64_t Aid) {                                                \
        auto segment = segmentOf(Aself);                                                                     \
        return segment ? segment->byId(#Kind, guidIn(Aid)) : 0;                                              \
    }

VX_SEGMENT_COLLECTION(PylonDefinition, PylonDefinitions)
VX_SEGMENT_COLLECTION(Pole, Poles)
VX_SEGMENT_COLLECTION(IsolatorDefinition, IsolatorDefinitions)
VX_SEGMENT_COLLECTION(ConductorDefinition, ConductorDefinitions)
VX_SEGMENT_COLLECTION(Conductor, Conductors)
VX_SEGMENT_COLLECTION(ConductorType, ConductorTypes)
VX_SEGMENT_COLLECTION(Isolator, Isolators)

#undef VX_SEGMENT_COLLECTION

} // namespace vx::morvex
