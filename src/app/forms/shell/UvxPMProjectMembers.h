#pragma once

// The process's project and its members by their own classes, for the window's parts that
// work on them; null while there is no project. The forms taking a project give the members
// of that one.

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
T* member(TvxPMProject* Aproject, TvxPMProjectMember& (TvxPMProject::*Aget)() const) {
    return Aproject != nullptr ? dynamic_cast<T*>(&(Aproject->*Aget)()) : nullptr;
}

inline TvxPMPictures* pictures(TvxPMProject* Aproject = project()) {
    return member<TvxPMPictures>(Aproject, &TvxPMProject::getPictures);
}
inline TvxPMTrees* trees(TvxPMProject* Aproject = project()) {
    return member<TvxPMTrees>(Aproject, &TvxPMProject::getTrees);
}
inline TvxPMBuildings* buildings(TvxPMProject* Aproject = project()) {
    return member<TvxPMBuildings>(Aproject, &TvxPMProject::getBuildings);
}
inline TvxPMEnvironments* environments(TvxPMProject* Aproject = project()) {
    return member<TvxPMEnvironments>(Aproject, &TvxPMProject::getEnvironments);
}

} // namespace vx::projectmembers
