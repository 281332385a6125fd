#pragma once

// The process's project and its members by their own classes, for the window's parts that
// work on them; null while there is no project.

#include "buildings_trees/buildings/UvxPMBuildings.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "environments/UvxPMEnvironments.h"
#include "pictures/UvxPMPictures.h"
#include "project/UvxPMProject.h"

namespace vx::projectmembers {

inline TvxPMProject* project() {
    return dynamic_cast<TvxPMProject*>(vxPMProject);
}

template <class T>
T* member(TvxPMProjectMember& (TvxPMProject::*Aget)() const) {
    TvxPMProject* p = project();
    return p != nullptr ? dynamic_cast<T*>(&(p->*Aget)()) : nullptr;
}

inline TvxPMPictures* pictures() {
    return member<TvxPMPictures>(&TvxPMProject::getPictures);
}
inline TvxPMTrees* trees() {
    return member<TvxPMTrees>(&TvxPMProject::getTrees);
}
inline TvxPMBuildings* buildings() {
    return member<TvxPMBuildings>(&TvxPMProject::getBuildings);
}
inline TvxPMEnvironments* environments() {
    return member<TvxPMEnvironments>(&TvxPMProject::getEnvironments);
}

} // namespace vx::projectmembers
