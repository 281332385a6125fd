/*
 * Looks up a point set by file name with a linear search and counts its uses, so a second request
 * for the same name costs no second read. Each use has to be paired with one unuse, which deletes
 * the set from the list when the count reaches 0.
 */
#include "buildings_trees/trees/UvxPMSingle3dManager.h"

#include <memory>

#include "buildings_trees/trees/UDBKdSingle3d.h"

namespace vx {

VX_REGISTER_CLASS(TvxPMSingle3dManager, TDBObjectBase)

namespace {

std::unique_ptr<TvxPMSingle3dManager>& theInstance() {
    static std::unique_ptr<TvxPMSingle3dManager> manager;
    return manager;
}

} // namespace

TDBKdSingle3d* TvxPMSingle3dManager::use(const std::string& Afilename) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        auto* set = static_cast<TDBSingle3dMapedUse*>(getObject(i));
        if (set->filename() == Afilename) {
            ++set->m_use;
            return set;
        }
    }
    auto set = std::make_unique<TDBSingle3dMapedUse>(SET_AUTOINC);
    set->load(Afilename);
    set->m_use = 1;
    // The pointer is released only after add has returned, so a load or add that throws still
    // frees the set.
    add(set.get());
    return set.release();
}

void TvxPMSingle3dManager::unuse(TDBKdSingle3d*& db) {
    if (db == nullptr)
        return;
    // A set without an index in this list keeps its count.
    const int32_t ind = getIndex(db);
    if (ind > 0) {
        auto* set = static_cast<TDBSingle3dMapedUse*>(db);
        if (--set->m_use <= 0)
            deleteObject(ind);
    }
    db = nullptr;
}

TvxPMSingle3dManager* TvxPMSingle3dManager::instance() {
    return theInstance().get();
}

void TvxPMSingle3dManager::createInstance() {
    if (!theInstance())
        theInstance() = std::make_unique<TvxPMSingle3dManager>();
}

void TvxPMSingle3dManager::freeInstance() {
    theInstance().reset();
}

} // namespace vx
