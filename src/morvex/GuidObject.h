#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Guid.h"

namespace vx::morvex {

// The 22-character form of a GUID: its 128 bits in the canonical text order (the first
// byte alone as 2 characters of which the first holds 2 bits, then five groups of three
// bytes as 4 characters each), written with the digits 0-9, A-Z, a-z, "_" and "$". It is the
// compressed GUID of IFC files.
std::string guidToBase64(const TGUID& Aguid);
// Nothing for a text that is not such a form.
std::optional<TGUID> guidFromBase64(std::string_view Atext);

} // namespace vx::morvex
