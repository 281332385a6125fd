#pragma once

#include <string>

namespace vx {

// The program's version as major.minor.release.build, or major.minor.release when Ashort.
// Fixed when the program is built.
std::string programVersion(bool Ashort);

// The identifier of the sources the program was built from (written as "changeset").
std::string programBuildId();

} // namespace vx
