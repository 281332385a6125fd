#pragma once

// Helpers of the environment tests: a project installed as the process's project for one
// test (its environments resolve property-group references), with the engine's texts and a
// recording log. Header only.

#include <memory>

#include "ProjectTestSupport.h"
#include "environments/UvxPMEnvironments.h"
#include "project/UvxPMProject.h"

namespace vx::test {

class TProjectEnvironmentsScope {
public:
    TProjectEnvironmentsScope() : m_project(std::make_unique<TvxPMProject>()) {
        vxPMProject = m_project.get();
    }
    ~TProjectEnvironmentsScope() { vxPMProject = nullptr; }
    TProjectEnvironmentsScope(const TProjectEnvironmentsScope&) = delete;
    TProjectEnvironmentsScope& operator=(const TProjectEnvironmentsScope&) = delete;

    TvxPMProject& project() { return *m_project; }
    TvxPMEnvironments& environments() {
        return dynamic_cast<TvxPMEnvironments&>(m_project->getEnvironments());
    }
    TEngineLogScope& log() { return m_log; }

private:
    TEngineLogScope m_log;
    std::unique_ptr<TvxPMProject> m_project;
};

} // namespace vx::test
