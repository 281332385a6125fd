/*
 * Builds GUIDs from 16 random kernel bytes or from the SHA-1 hash of a name space and a name.
 * Either way the top nibble of D3 and the top two bits of D4[0] are then overwritten with version
 * and variant. The random path copies its bytes straight into the struct, while the name path
 * converts the integer fields to and from big-endian order.
 */
#include "platform/Guid.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <memory>

namespace vx {

bool createGuid(TGUID& Aguid) {
    uint8_t bytes[16];
    size_t got = 0;
    // getrandom may return fewer bytes than asked for, so each round requests only the rest.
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
    // D3 is little-endian in memory, so its high byte is bytes[7]: 0xAB there becomes 0x4B.
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40); // version 4 in the high nibble of D3
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    std::memcpy(&Aguid, bytes, sizeof(Aguid));
    return true;
}

TGUID createNameGuid(const TGUID& Anamespace, std::string_view Aname) {
    // The name space's 16 bytes in the network order in which RFC 4122 hashes them, then the name.
    uint8_t space[16];
    for (int i = 0; i < 4; ++i)
        space[i] = static_cast<uint8_t>(Anamespace.D1 >> (24 - 8 * i));
    space[4] = static_cast<uint8_t>(Anamespace.D2 >> 8);
    space[5] = static_cast<uint8_t>(Anamespace.D2);
    space[6] = static_cast<uint8_t>(Anamespace.D3 >> 8);
    space[7] = static_cast<uint8_t>(Anamespace.D3);
    std::memcpy(&space[8], Anamespace.D4, 8);
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr);
    EVP_DigestUpdate(context.get(), space, sizeof(space));
    EVP_DigestUpdate(context.get(), Aname.data(), Aname.size());
    EVP_DigestFinal_ex(context.get(), digest, &length);
    TGUID guid{};
    // The first 16 of SHA-1's 20 digest bytes fill the GUID.
    guid.D1 =
        (uint32_t{digest[0]} << 24) | (uint32_t{digest[1]} << 16) | (uint32_t{digest[2]} << 8) | digest[3];
    guid.D2 = static_cast<uint16_t>((digest[4] << 8) | digest[5]);
    guid.D3 = static_cast<uint16_t>((((digest[6] & 0x0F) | 0x50) << 8) | digest[7]); // version 5
    std::memcpy(guid.D4, &digest[8], 8);
    guid.D4[0] = static_cast<uint8_t>((guid.D4[0] & 0x3F) | 0x80); // RFC 4122 variant
    return guid;
}

} // namespace vx
