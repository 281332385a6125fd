/*
 * Requests by integer id go through number and requests by text id through key; both append the id
 * to one shared list in call order and return it in angle brackets. Concatenation bypasses both:
 * it records nothing and returns its first argument.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "resources/UStringResource.h"

namespace vx::test {

// Answers every request with a text naming what was asked, and records the requests.
class TRecordingTexts : public TStringResourceInterface {
public:
    using S = const std::string&;
    // Holds ids only, without parameters; integer ids are stored as decimal text, so 12 and "12"
    // leave the same entry.
    std::vector<std::string> asked;
    // Set when the table is destroyed, for checking who owns it.
    bool* destroyed = nullptr;

    // The flag is borrowed and written through the pointer here, so it must outlive this table.
    ~TRecordingTexts() override {
        if (destroyed)
            *destroyed = true;
    }

    // An id of 7 with Aextra ":A" records "7" and returns "<7:A>".
    std::string number(int32_t Aid, std::string Aextra = {}) {
        asked.push_back(std::to_string(Aid));
        return "<" + std::to_string(Aid) + Aextra + ">";
    }
    std::string key(std::string_view Aid, std::string Aextra = {}) {
        // emplace_back builds a string of its own from the view, so the entry stays valid after
        // the caller's text is gone.
        asked.emplace_back(Aid);
        return "<" + std::string(Aid) + Aextra + ">";
    }
    std::string getString(int32_t Aid) override { return number(Aid); }
    std::string getStringParameter(int32_t Aid, S A1) override { return number(Aid, ":" + A1); }
    // From two parameters on the values are dropped, so the answer shows the id alone.
    std::string getStringParameter(int32_t Aid, S, S) override { return number(Aid); }
    std::string getStringParameter(int32_t Aid, S, S, S) override { return number(Aid); }
    std::string getStringParameter(int32_t Aid, S, S, S, S) override { return number(Aid); }
    std::string getStringParameter(int32_t Aid, S, S, S, S, S) override { return number(Aid); }
    std::string getStringParameter(int32_t Aid, const std::vector<std::string>&) override {
        return number(Aid);
    }
    std::string getString(std::string_view Aid) override { return key(Aid); }
    std::string getStringParameter(std::string_view Aid, S A1) override { return key(Aid, ":" + A1); }
    std::string getStringParameter(std::string_view Aid, S, S) override { return key(Aid); }
    std::string getStringParameter(std::string_view Aid, S, S, S) override { return key(Aid); }
    std::string getStringParameter(std::string_view Aid, S, S, S, S) override { return key(Aid); }
    std::string getStringParameter(std::string_view Aid, S, S, S, S, S) override { return key(Aid); }
    std::string concatenateStringParameter(S A, S) override { return A; }
    std::string concatenateStringParameter(S A, S, S) override { return A; }
    std::string concatenateStringParameter(S A, S, S, S) override { return A; }
    std::string concatenateStringParameter(S A, S, S, S, S) override { return A; }
    std::string concatenateStringParameter(S A, S, S, S, S, S) override { return A; }
};

} // namespace vx::test
