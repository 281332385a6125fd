#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vx::morvex {

// The library's table of user texts, by number and by key, in the text-table file format
// (docs/text-table.md). Texts hold positional marks %1 to %9 and %{n}; "%%" is a percent sign.
class TMvxTextTable {
public:
    static TMvxTextTable& instance();

    // Adds the entries of Asource (a later entry for the same number or key replaces the
    // earlier one). Lines that are not entries are skipped; each gives one text in
    // Aproblems naming Asource and the line. Returns the number of entries taken.
    int32_t load(std::string_view Asource, std::string_view Aname, std::vector<std::string>* Aproblems);
    void clear();

    // The text, or a visible stand-in naming what was asked for when the table lacks it.
    std::string get(int32_t Anumber) const;
    std::string get(const std::string& Akey) const;

    // Atext with each mark replaced by its argument (1-based); marks without an argument
    // become empty, arguments without a mark are not used.
    static std::string substitute(std::string_view Atext, const std::vector<std::string>& Aargs);

private:
    mutable std::mutex m_lock;
    std::unordered_map<int32_t, std::string> m_numbers;
    std::unordered_map<std::string, std::string> m_keys;
};

// The texts built into the library, loaded at start-up.
std::string_view builtinTexts();

} // namespace vx::morvex
