#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "morvex/HandleTable.h"
#include "morvex/catalogue/values_tags.h"
#include "morvex/morvex.h"

namespace vx::morvex {

// A file or folder as the engine addresses it: a location text that may start with a path
// assign ("NAME:rest"), with "/" as separator.
class TMvxLocation : public TMvxObject {
public:
    static constexpr int32_t TAG = MVX_CLASS_TLocation;
    explicit TMvxLocation(std::string Atext = {});
    std::string text() const;
    void setText(std::string Atext);
    // The path with its assign resolved.
    std::string resolved() const;

private:
    mutable std::mutex m_lock;
    std::string m_text;
};

// "\" as "/", repeated separators as one, "." and "name/.." steps removed; a trailing "/"
// (which marks a folder) is kept.
std::string normalLocation(std::string_view Atext);
// The text with an assign at its start replaced by the assign's path.
std::string resolveAssigns(std::string_view Atext);
// The resolved path of a location reference ("" for 0 or another class).
std::string resolvedPathOf(int64_t Alocation);

// The assign registry is emptied when the library stops.
void clearAssigns();

} // namespace vx::morvex
