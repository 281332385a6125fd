#pragma once

// A project's members by their own classes, for the window's parts and its map that work on
// them; null without a project.

#include "buildings_trees/buildings/UvxPMBuildings.h"
#include "buildings_trees/trees/UvxPMTrees.h"
#include "environments/UvxPMEnvironments.h"
#include "pictures/UvxPMPictures.h"
#include "project/UvxPMProject.h"

namespace vx::projectmembers {

template <class T>
T* member(TvxPMProject* Aproject, TvxPMProjectMember& (TvxPMProject::*Aget)() const) {
    return Aproject != nullptr ? dynamic_cast<T*>(&(Aproject->*Aget)()) : nullptr;
}

inline TvxPMPictures* pictures(TvxPMProject* Aproject) {
    return member<TvxPMPictures>(Aproject, &TvxPMProject::getPictures);
}
inline TvxPMTrees* trees(TvxPMProject* Aproject) {
    return member<TvxPMTrees>(Aproject, &TvxPMProject::getTrees);
}
inline TvxPMBuildings* buildings(TvxPMProject* Aproject) {
    return member<TvxPMBuildings>(Aproject, &TvxPMProject::getBuildings);
}
inline TvxPMEnvironments* environments(TvxPMProject* Aproject) {
    return member<TvxPMEnvironments>(Aproject, &TvxPMProject::getEnvironments);
}

} // namespace vx::projectmembers
