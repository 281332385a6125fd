#pragma once

// A contract that passes every check of the contract channel: no sources, a 1 km square in
// the catalogue's WGS84 (UTM 32) system, its output under Adata. Header only, for the tests
// of the channel and of those that take contracts from it.

#include <nlohmann/json.hpp>
#include <string>

namespace vx::test {

inline nlohmann::json sampleContract(const std::string& Adata) {
    return {{"name", "Trasse Nord"},
            {"resId", "TRASSE"},
            {"resourceFile", Adata + "/out/model.res"},
            {"sourceProjection", {{"planSystem", "WGS84"}, {"meridian", 9.0}}},
            {"targetProjection", {{"planSystem", "WGS84"}, {"meridian", 9.0}}},
            {"origin", {500000.0, 5400000.0}},
            {"border",
             {{"excludeIntersectedSectors", false},
              {"rect", {500000.0, 5400000.0, 501000.0, 5401000.0}},
              {"polygon", {{500000.0, 5400000.0}, {501000.0, 5400000.0}, {500500.0, 5401000.0}}}}},
            {"quality",
             {{"cellX", 2.5},
              {"cellY", 2.5},
              {"sectorX", 500},
              {"sectorY", 500},
              {"resolutionX", 1024.9},
              {"resolutionY", 512.2}}},
            {"imageDefaultColor", {18 / 255.0, 52 / 255.0, 86 / 255.0, 1.0}}};
}

} // namespace vx::test
