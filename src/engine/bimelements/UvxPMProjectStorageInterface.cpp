/*
 * Holds the registered project as a plain pointer: setProject takes no ownership, and whoever
 * registers a project also unregisters it.
 */
#include "engine/bimelements/UvxPMProjectStorageInterface.h"

namespace vx {

namespace {

TvxPMProjectStorageInterface* g_project = nullptr;

} // namespace

TvxPMProjectStorageInterface* TvxPMProjectStorageInterface::getProject() {
    return g_project;
}

void TvxPMProjectStorageInterface::setProject(TvxPMProjectStorageInterface* Aproject) {
    g_project = Aproject;
}

} // namespace vx
