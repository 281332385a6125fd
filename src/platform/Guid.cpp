#include "platform/Guid.h"

#include <sys/random.h>

#include <cerrno>

namespace vx {

bool createGuid(TGUID& Aguid) {
    uint8_t bytes[16];
    size_t got = 0;
    while (got < sizeof(bytes)) {
        const ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Aguid = GUID_NULL;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40); // version 4 in the high nibble of D3
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    std::memcpy(&Aguid, bytes, sizeof(Aguid));
    return true;
}

} // namespace vx
