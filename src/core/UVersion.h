#pragma once

#include <string>

// The program's version and build identifier, fixed when the program is built. The build
// may pass its own values as compile definitions; these are the defaults of a plain build.
#ifndef VX_PROGRAM_VERSION
#define VX_PROGRAM_VERSION "0.1.0.0"
#endif
#ifndef VX_BUILD_ID
#define VX_BUILD_ID "dev"
#endif

namespace vx {

// The program's version as major.minor.release.build, or major.minor.release when Ashort.
inline std::string programVersion(bool Ashort) {
    std::string v = VX_PROGRAM_VERSION;
    if (Ashort) {
        size_t dots = 0;
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] == '.' && ++dots == 3)
                return v.substr(0, i);
    }
    return v;
}

// The identifier of the sources the program was built from (written as "changeset").
inline std::string programBuildId() {
    return VX_BUILD_ID;
}

} // namespace vx
