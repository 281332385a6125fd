#pragma once

// Helpers of the building-tree tests: a project made the process's project for one test,
// with its buildings member and the root group at hand. Header only.

#include <memory>

#include "buildings_trees/buildings/UvxPMBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "project/UvxPMProject.h"

namespace vx::test {

class TProjectBuildingsScope {
public:
    TProjectBuildingsScope() : m_project(std::make_unique<TvxPMProject>()) { vxPMProject = m_project.get(); }
    ~TProjectBuildingsScope() { vxPMProject = nullptr; }
    TProjectBuildingsScope(const TProjectBuildingsScope&) = delete;
    TProjectBuildingsScope& operator=(const TProjectBuildingsScope&) = delete;

    TvxPMProject& project() { return *m_project; }
    TvxPMBuildings& buildings() { return dynamic_cast<TvxPMBuildings&>(m_project->getBuildings()); }
    TvxPMBuildingsGroup& root() { return buildings().getBuildings(); }

private:
    std::unique_ptr<TvxPMProject> m_project;
};

} // namespace vx::test
