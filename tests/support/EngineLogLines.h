#pragma once

// Collects what the engine log receives while it lives, for tests of services that report
// through that log.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "morvex/Log.h"

namespace vx::test {

class TLogLines : public morvex::TMvxLogRecorder {
public:
    static std::shared_ptr<TLogLines> start() {
        auto lines = std::make_shared<TLogLines>();
        morvex::addLogRecorder(lines);
        return lines;
    }
    ~TLogLines() override { morvex::removeLogRecorder(this); }
    void record(int32_t, const std::string& Autf8) override { lines.push_back(Autf8); }
    int count(std::string_view Apart) const {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& Aline) {
            return Aline.find(Apart) != std::string::npos;
        }));
    }
    std::vector<std::string> lines;
};

} // namespace vx::test
