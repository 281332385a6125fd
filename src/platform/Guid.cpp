#include "platform/Guid.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <string>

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

namespace {

uint32_t rotl(uint32_t Avalue, int Abits) {
    return (Avalue << Abits) | (Avalue >> (32 - Abits));
}

// SHA-1 of Adata (FIPS 180-4); only name-based GUIDs use it, so speed does not matter.
std::array<uint8_t, 20> sha1(const std::string& Adata) {
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::string message = Adata;
    const uint64_t bits = static_cast<uint64_t>(Adata.size()) * 8;
    message.push_back(static_cast<char>(0x80));
    while (message.size() % 64 != 56)
        message.push_back('\0');
    for (int shift = 56; shift >= 0; shift -= 8)
        message.push_back(static_cast<char>((bits >> shift) & 0xFF));
    for (size_t block = 0; block < message.size(); block += 64) {
        uint32_t w[80];
        for (int t = 0; t < 16; ++t) {
            const auto* p = reinterpret_cast<const uint8_t*>(message.data() + block + 4 * t);
            w[t] = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
        }
        for (int t = 16; t < 80; ++t)
            w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int t = 0; t < 80; ++t) {
            uint32_t f = 0;
            uint32_t k = 0;
            if (t < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (t < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (t < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const uint32_t next = rotl(a, 5) + f + e + k + w[t];
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = next;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    std::array<uint8_t, 20> digest{};
    for (int i = 0; i < 20; ++i)
        digest[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

// The GUID's 16 bytes in the network order RFC 4122 hashes and prints them.
std::array<uint8_t, 16> networkBytes(const TGUID& Aguid) {
    std::array<uint8_t, 16> bytes{};
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(Aguid.D1 >> (24 - 8 * i));
    bytes[4] = static_cast<uint8_t>(Aguid.D2 >> 8);
    bytes[5] = static_cast<uint8_t>(Aguid.D2);
    bytes[6] = static_cast<uint8_t>(Aguid.D3 >> 8);
    bytes[7] = static_cast<uint8_t>(Aguid.D3);
    std::memcpy(&bytes[8], Aguid.D4, 8);
    return bytes;
}

} // namespace

TGUID createNameGuid(const TGUID& Anamespace, std::string_view Aname) {
    const std::array<uint8_t, 16> space = networkBytes(Anamespace);
    std::string data(reinterpret_cast<const char*>(space.data()), space.size());
    data.append(Aname);
    const std::array<uint8_t, 20> digest = sha1(data);
    TGUID guid{};
    guid.D1 =
        (uint32_t{digest[0]} << 24) | (uint32_t{digest[1]} << 16) | (uint32_t{digest[2]} << 8) | digest[3];
    guid.D2 = static_cast<uint16_t>((digest[4] << 8) | digest[5]);
    guid.D3 = static_cast<uint16_t>((((digest[6] & 0x0F) | 0x50) << 8) | digest[7]);
    std::memcpy(guid.D4, &digest[8], 8);
    guid.D4[0] = static_cast<uint8_t>((guid.D4[0] & 0x3F) | 0x80);
    return guid;
}

} // namespace vx
