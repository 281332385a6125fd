#pragma once

// What the land-use import benchmarks share: the engine and the geodetic catalogue from the
// source tree, a project whose environments hold a tree of rules, one property group per
// rule, and import groups that read files in the project's own system (UTM zone 32), so that
// the transformation changes no point. Header only.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/UEncodingEncoder.h"
#include "core/UTrustee.h"
#include "core/UXMLFile.h"
#include "engine/UMorvexEvents.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "geodesy/projections/UGeoKoordsServer.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMTransform.h"

namespace vx::test {

class TRulesBenchProject {
public:
    // Arules rules, the formula of rule r given by Aformula(r), each naming a group of its own.
    TRulesBenchProject(int32_t Arules, const std::function<std::string(int32_t)>& Aformula) {
        BindingStartup(2000, u"VireoModel");
        // The benchmarks run from build/release/src/<library>.
        const auto catalogue =
            std::filesystem::canonical("/proc/self/exe").parent_path() / "../../../../data/geokoords.xml";
        TGeoKoordsServer::setLoader([catalogue]() {
            auto file = std::make_unique<TXMLFile>();
            file->load(catalogue.string(), DECODING_UTF8, 0);
            return file;
        });
        vxPMProject = &m_project;
        auto& environments = dynamic_cast<TvxPMEnvironments&>(m_project.getEnvironments());
        for (int32_t r = 0; r < Arules; ++r) {
            auto group = std::make_unique<TvxPMEnvironmentPropertyGroup>("Gruppe" + std::to_string(r));
            auto rule = std::make_unique<TvxPMEnvironmentRule>("Regel" + std::to_string(r));
            rule->getConstraints().addFormular(Aformula(r));
            rule->setGroupProperties(group.get());
            environments.getGroupProperties().addGroup(std::move(group));
            environments.getRules().addRule(std::move(rule));
        }
    }
    ~TRulesBenchProject() { vxPMProject = nullptr; }
    TRulesBenchProject(const TRulesBenchProject&) = delete;
    TRulesBenchProject& operator=(const TRulesBenchProject&) = delete;

    // Makes Atransform read the project's own system.
    static void inProjectSystem(TvxPMTransform& Atransform) {
        TWriteGuard guard(Atransform);
        Atransform.setSourceSystem(TvxPMTransformDataServer::global().getSystem("WGS84", 9, 0));
    }

private:
    TvxPMProject m_project;
};

} // namespace vx::test
