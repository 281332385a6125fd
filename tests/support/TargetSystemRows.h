#pragma once

// Projects in several target systems for the tests of members that read their files again
// while a project loads: the project's own "transform" element, the sources' one, where the
// survey lies in the source system and PROJ's operation from source to target (empty where
// source and target are one system). Header only.

#include <string>
#include <vector>

#include "GeoTestCatalogue.h"
#include "core/UUtils2d.h"

namespace vx::test {

struct TTargetSystemRow {
    const char* name;
    std::string transform; // the project's own "transform" element
    std::string source;    // the sources' "transform" element
    TFloat2d origin;       // where the points lie, in the source system
    std::string pipeline;  // PROJ's operation from source to target, empty for none
};

inline std::vector<TTargetSystemRow> targetSystemRows() {
    const std::string utm33 = "<targetsystem plansystem=\"ETRS89 UTM33\" lh=\"15\" bh=\"0\"/>";
    const std::string gk4 = "<sourcesystem plansystem=\"DHDN GK4\" lh=\"12\" bh=\"0\"/>";
    return {
        {"ETRS89 UTM32",
         "<transform><targetsystem plansystem=\"ETRS89 UTM32\" lh=\"9\" bh=\"0\"/></transform>",
         "<transform><sourcesystem plansystem=\"ETRS89 UTM32\" lh=\"9\" bh=\"0\"/></transform>",
         makeFloat2d(500000, 5400000), ""},
        {"ETRS89 UTM33", "<transform>" + utm33 + "</transform>",
         "<transform><sourcesystem plansystem=\"ETRS89 UTM33\" lh=\"15\" bh=\"0\"/></transform>",
         makeFloat2d(400000, 5700000), ""},
        {"DHDN GK4", "<transform><targetsystem plansystem=\"DHDN GK4\" lh=\"12\" bh=\"0\"/></transform>",
         "<transform>" + gk4 + "</transform>", makeFloat2d(4500000, 5500000), ""},
        {"DHDN GK4 to ETRS89 UTM33 by Helmert sets",
         "<transform>" + utm33 + "<targethelmert preset=\"ETRS89-WGS84\"/></transform>",
         "<transform mode=\"2\">" + gk4 + "<sourcehelmert preset=\"DHDN-WGS84 East\"/></transform>",
         makeFloat2d(4595000, 5820000),
         "+proj=pipeline +step +inv " + projDefinition(31468) +
             " +step +proj=cart +ellps=bessel"
             " +step +proj=helmert +x=612.4 +y=77 +z=440.2 +rx=-0.054 +ry=0.057 +rz=-2.797 +s=2.55"
             " +convention=position_vector +step +inv +proj=cart +ellps=WGS84 +step " +
             projDefinition(25833)},
        {"the old default", "<transform targetlh=\"9\"/>", "<transform/>", makeFloat2d(500000, 5400000), ""},
    };
}

// A project file holding only the row's own settings.
inline std::string targetSystemProject(const TTargetSystemRow& Arow) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><data><project>" + Arow.transform + "</project></data>";
}

// Apoints carried from the row's source system into its target, by PROJ where they change.
inline std::vector<TFloat2d> inTargetSystem(const TTargetSystemRow& Arow,
                                            const std::vector<TFloat2d>& Apoints) {
    return Arow.pipeline.empty() ? Apoints : runCct(Arow.pipeline, Apoints, false);
}

} // namespace vx::test
