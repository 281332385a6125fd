#pragma once

// The answers the contract sender tool (tests/support/python/contract_send.py) printed, one
// JSON object a line. Header only, for the tests that send contracts.

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace vx::test {

inline std::vector<nlohmann::json> contractAnswers(const std::string& Aoutput) {
    std::vector<nlohmann::json> answers;
    std::istringstream lines(Aoutput);
    for (std::string line; std::getline(lines, line);)
        answers.push_back(nlohmann::json::parse(line));
    return answers;
}

} // namespace vx::test
