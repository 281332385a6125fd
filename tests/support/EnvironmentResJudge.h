#pragma once

// The referee of the environments resource file (tests/support/python/environments_res.py)
// and the fixtures its tests share. Header only.

#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace vx::test {

// Two border colours whose pattern keys ("B|3|$<colour>|$0000FF|0|0") share their CRC-32, found
// once by the referee's "collide" command; tests have zlib confirm it.
inline constexpr int32_t CLASH_COLOR_1 = 3980764;
inline constexpr int32_t CLASH_COLOR_2 = 4229128;

// The referee's answer to one command, without the final line end.
inline std::string environmentsJudge(const std::vector<std::string>& Aarguments) {
    std::string command = "/usr/bin/python3 " + shellQuote(std::string(VX_SOURCE_DIR) +
                                                           "/tests/support/python/environments_res.py");
    for (const std::string& argument : Aarguments)
        command += " " + shellQuote(argument);
    std::string output = runCommand(command);
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

} // namespace vx::test
