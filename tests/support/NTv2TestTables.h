#pragma once

// The grid shift tables of the geodesy tests (header only; VX_BETA2007_TABLE is the path
// the build converted the BETA2007 table to), reached through the resource hook as the
// program reaches its resource files.

#include <memory>
#include <string>

#include "core/UDataStream.h"
#include "geodesy/transform/UNTv2.h"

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

} // namespace vx::test
