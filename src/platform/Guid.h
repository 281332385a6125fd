#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace vx {

// A GUID in the Windows memory layout (16 bytes: D1 little-endian 32-bit, D2 and D3
// little-endian 16-bit, D4 eight bytes). Its raw bytes are stored in streams and
// resource files, so the layout is a file format.
struct TGUID {
    uint32_t D1;
    uint16_t D2;
    uint16_t D3;
    uint8_t D4[8];

    friend bool operator==(const TGUID& Aa, const TGUID& Ab) {
        return std::memcmp(&Aa, &Ab, sizeof(TGUID)) == 0;
    }
};
static_assert(sizeof(TGUID) == 16, "TGUID must keep the 16-byte Windows layout");

inline constexpr TGUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Fills Aguid with a new random (version 4, RFC 4122 variant) GUID from the kernel's
// random source. Returns false and the all-zero GUID when no random bytes can be had.
bool createGuid(TGUID& Aguid);

// The name-based (version 5, SHA-1) GUID of Aname in the name space Anamespace: the same
// pair always gives the same GUID, and its text form equals that of any other RFC 4122
// implementation (Python's uuid.uuid5, for one).
TGUID createNameGuid(const TGUID& Anamespace, std::string_view Aname);

} // namespace vx
