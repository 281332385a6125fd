#pragma once

// The grid shift tables of the geodesy tests (header only; VX_BETA2007_TABLE is the path
// the build converted the BETA2007 table to), reached through the resource hook as the
// program reaches its resource files.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GeoTestCatalogue.h"
#include "core/UDataStream.h"
#include "geodesy/projections/UProjectionFactory.h"
#include "geodesy/transform/UNTv2.h"
#include "geodesy/transform/UTransformer.h"

namespace vx::test {

inline const char* const BETA2007 = "BETA2007";

// For the life of the scope the resource "BETA2007" is the converted table; every other id
// is missing.
class TNTv2ResourceScope {
public:
    TNTv2ResourceScope() {
        TNTv2::setResourceLoader([](const std::string& AresId) -> std::unique_ptr<TDataStreamInterface> {
            if (AresId != BETA2007)
                return nullptr;
            return std::make_unique<TDataStreamFile>(VX_BETA2007_TABLE, STREAM_MODE_READ, 0);
        });
    }
    ~TNTv2ResourceScope() { TNTv2::setResourceLoader(nullptr); }
    TNTv2ResourceScope(const TNTv2ResourceScope&) = delete;
    TNTv2ResourceScope& operator=(const TNTv2ResourceScope&) = delete;
};

// DHDN Gauss-Krüger zone 3 to ETRS89 UTM zone 32 through the BETA2007 grid; needs the
// catalogue and the table's resource scope.
inline std::unique_ptr<TTransformer> gk3ToUtm32() {
    auto transformer = std::make_unique<TTransformer>();
    auto source = createProjection("DHDN GK3", 0, 0, false);
    auto target = createProjection("ETRS89 UTM32", 0, 0, false);
    EXPECT_TRUE(source && target);
    transformer->setProjection(source.release(), target.release(), true, true);
    auto table = std::make_unique<TNTv2>();
    table->loadFromResource(BETA2007);
    transformer->setSourceGeodeticTransform(table.release(), true);
    return transformer;
}

// The same as a cct operation, from and to plane or geographic coordinates.
inline std::string gk3ToUtm32Pipeline(bool AgeographicIn, bool AgeographicOut) {
    std::string pipeline = "+proj=pipeline";
    if (!AgeographicIn)
        pipeline += " +step +inv " + projDefinition(31467);
    pipeline += " +step +proj=hgridshift +grids=BETA2007.gsb";
    if (!AgeographicOut)
        pipeline += " +step " + projDefinition(25832);
    return pipeline;
}

} // namespace vx::test
