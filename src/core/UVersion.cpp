#include "core/UVersion.h"

// The build passes the project version and generates the source revision at each build;
// a build outside CMake gets these defaults.
#if __has_include("VxBuildId.h")
#include "VxBuildId.h"
#endif
#ifndef VX_PROGRAM_VERSION
#define VX_PROGRAM_VERSION "0.0.0.0"
#endif
#ifndef VX_BUILD_ID
#define VX_BUILD_ID "unknown"
#endif

namespace vx {

std::string programVersion(bool Ashort) {
    std::string v = VX_PROGRAM_VERSION;
    if (Ashort) {
        size_t dots = 0;
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] == '.' && ++dots == 3)
                return v.substr(0, i);
    }
    return v;
}

std::string programBuildId() {
    return VX_BUILD_ID;
}

} // namespace vx
