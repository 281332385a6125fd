#pragma once

// Helpers of the environment tests: a project installed as the process's project for one
// test (its environments resolve property-group references), with the engine's texts and a
// recording log. Header only.

#include <memory>
#include <string>
#include <vector>

#include "ProjectTestSupport.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"
#include "project/UvxPMProject.h"

namespace vx::test {

// A leaf with a name of its own and rectangular rings added by hand.
class TTestLeaf : public TvxPMEnvironment {
public:
    explicit TTestLeaf(const std::string& Aname) : TvxPMEnvironment(nullptr), m_name(Aname) {}
    std::string getName() const override { return m_name; }
    void setName(const std::string& Aname) override { m_name = Aname; }

    // A ring of shape AshapeId; a hole when Ahole.
    void addRing(int32_t AshapeId, double Ax0, double Ay0, double Ax1, double Ay1, bool Ahole = false) {
        std::unique_ptr<TDBPolygonAbstract> ring = getSource().polygons().createPolygon2d(true);
        for (const auto& [x, y] : {std::pair{Ax0, Ay0}, {Ax1, Ay0}, {Ax1, Ay1}, {Ax0, Ay1}, {Ax0, Ay0}})
            ring->add(makeFloat2d(x, y), 0);
        if (ring->isHole() != Ahole)
            ring->setSwaped(!ring->swaped());
        const int32_t ind = addPolygon(std::move(ring));
        getShapes().add(AshapeId, getPolygon(ind)->id());
    }

private:
    std::string m_name;
};

// A rule naming Agroup when one of the formulas holds (always, without formulas).
inline std::unique_ptr<TvxPMEnvironmentRule> makeRule(const std::string& Aname,
                                                      const std::vector<std::string>& Aformulas,
                                                      TvxPMEnvironmentPropertyGroup* Agroup,
                                                      bool Aactive = true) {
    auto rule = std::make_unique<TvxPMEnvironmentRule>(Aname);
    for (const std::string& formula : Aformulas)
        rule->getConstraints().addFormular(formula);
    rule->setGroupProperties(Agroup);
    rule->setActive(Aactive);
    return rule;
}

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
