/*
 * Packs a byte block by greedy matching and unpacks it again. The packer walks the input once,
 * choosing a run, a back copy or a literal at each position and shifting one flag per item into a
 * control word whose two bytes are reserved ahead of its group. It gives up and stores the input
 * raw once the output gets too close to the input size. The unpacker replays the flags from the
 * highest bit down, checking both buffer ends as it goes. The static forms size the vectors around
 * these two.
 */
#include "resources/UResourcePacker.h"

#include <algorithm>
#include <cstring>

namespace vx {

VX_REGISTER_CLASS(TResourcePacker, TObject)

namespace {

constexpr int32_t HASH_SLOTS = 4096;
// A distance has 12 bits beside 4 bits of length, so 4095 and a copy of 18 give 0xFFFF, the
// largest key two bytes can hold.
constexpr int32_t MAX_DISTANCE = 4095;
constexpr int32_t MIN_COPY = 3;
constexpr int32_t MAX_COPY = 18;
constexpr int32_t MIN_RUN = 16;
// Less MIN_RUN this is 4079, or 0x0FEF. The high byte must stay below 0x10, because the unpacker
// reads its upper four bits as part of the zero distance that marks a run.
constexpr int32_t MAX_RUN = 4095;

// Reads three bytes, so the caller must have them. The mask keeps the result inside HASH_SLOTS. A
// collision only costs a match, since the packer compares the real bytes, but another formula
// would find other matches and change the packed output.
inline uint32_t hashAt(const uint8_t* Asource) {
    const uint32_t key = (uint32_t{Asource[0]} << 8) ^ (uint32_t{Asource[1]} << 4) ^ Asource[2];
    return ((key * 40543u) >> 4) & 0xFFFu;
}

inline void putWordLE(uint8_t* Adestination, uint32_t Aword) {
    Adestination[0] = static_cast<uint8_t>(Aword & 0xFF);
    Adestination[1] = static_cast<uint8_t>((Aword >> 8) & 0xFF);
}

} // namespace

void TResourcePacker::keepArguments(const uint8_t* Asource, uint8_t* Adestination, int32_t Asizesource,
                                    int32_t Asizedestination) {
    m_source = Asource;
    m_destination = Adestination;
    m_sizeSource = Asizesource;
    m_sizeDestination = Asizedestination;
}

int32_t TResourcePacker::packDoLzrw(const uint8_t* Asource, uint8_t* Adestination, int32_t Asizesource,
                                    int32_t Asizedestination) {
    keepArguments(Asource, Adestination, Asizesource, Asizedestination);
    const uint8_t* s = Asource;
    uint8_t* d = Adestination;
    const int32_t n = std::max(Asizesource, 0);
    int32_t table[HASH_SLOTS];
    // Position 0 is a valid candidate, so empty slots need -1.
    std::fill(std::begin(table), std::end(table), -1);

    d[0] = PACK_FORM_PACKED;
    int32_t x = 0;
    int32_t y = 3;
    int32_t z = 1;
    int32_t k = 0;
    uint32_t c = 0;
    // At the limit y is n - 4; a new control word moves it to n - 2 and a run then writes up to
    // d[n + 1]. This is why the destination needs n + 2 bytes.
    while (x < n && y + 3 < n) {
        // A full word is flushed only when another item follows, so no empty group is ever left at
        // the end.
        if (k == 16) {
            putWordLE(d + z, c);
            z = y;
            y += 2;
            k = 0;
            c = 0;
        }
        const uint8_t first = s[x];
        int32_t run = 1;
        while (run < MAX_RUN && x + run < n && s[x + run] == first)
            ++run;
        if (run >= MIN_RUN) {
            const int32_t stored = run - MIN_RUN;
            d[y] = 0;
            d[y + 1] = static_cast<uint8_t>(stored >> 8);
            d[y + 2] = static_cast<uint8_t>(stored & 0xFF);
            d[y + 3] = first;
            y += 4;
            x += run;
            c = (c << 1) | 1u;
        } else {
            int32_t length = 0;
            int32_t candidate = -1;
            if (x < n - 2) {
                const uint32_t h = hashAt(s + x);
                candidate = table[h];
                // Only positions where an item starts and no run is taken enter the table; bytes
                // covered by a copy or run are not indexed.
                table[h] = x;
                if (candidate != -1 && x - candidate <= MAX_DISTANCE) {
                    while (length < MAX_COPY && x + length < n && s[x + length] == s[candidate + length])
                        ++length;
                }
            }
            if (length >= MIN_COPY) {
                // In "abcabcabcabc" the copy at x = 3 has distance 3 and length 9, giving 0x36,
                // stored as 00 36. The distance is at least 1, which leaves 0 free to mark runs.
                const uint32_t key =
                    (static_cast<uint32_t>(x - candidate) << 4) + static_cast<uint32_t>(length - MIN_COPY);
                d[y] = static_cast<uint8_t>(key >> 8);
                d[y + 1] = static_cast<uint8_t>(key & 0xFF);
                y += 2;
                x += length;
                c = (c << 1) | 1u;
            } else {
                d[y] = first;
                ++y;
                ++x;
                c <<= 1;
            }
        }
        ++k;
    }
    // True whenever the loop stopped for lack of room, so past this point all input has been
    // consumed.
    if (y + 4 > n) {
        d[0] = PACK_FORM_STORED;
        if (n > 0)
            std::memcpy(d + 1, s, static_cast<size_t>(n));
        return n + 1;
    }
    // Moves the first flag of a partial group up to bit 15, where the unpacker starts. One run
    // alone gives 1 << 15, stored as 00 80.
    putWordLE(d + z, (c << (16 - k)) & 0xFFFFu);
    return y;
}

int32_t TResourcePacker::packUnLzrw(const uint8_t* Asource, uint8_t* Adestination, int32_t Asizesource,
                                    int32_t Asizedestination) {
    keepArguments(Asource, Adestination, Asizesource, Asizedestination);
    if (Asizesource < 1)
        return 0;
    const uint8_t* s = Asource;
    const int32_t srcSize = Asizesource;
    const int32_t dstSize = std::max(Asizedestination, 0);
    if (s[0] == PACK_FORM_STORED) {
        const int32_t stored = srcSize - 1;
        if (std::min(stored, dstSize) > 0)
            std::memcpy(Adestination, s + 1, static_cast<size_t>(std::min(stored, dstSize)));
        return stored;
    }

    int32_t x = 1;
    int32_t y = 0;
    int32_t k = 0;
    uint32_t c = 0;
    while (x < srcSize && y < dstSize) {
        if (k == 0) {
            if (x + 1 >= srcSize)
                break;
            c = s[x] | (uint32_t{s[x + 1]} << 8);
            k = 16;
            x += 2;
            if (x >= srcSize)
                break;
        }
        // Bit 15 belongs to the current item; k counts the flags left in the word.
        if ((c & 0x8000u) == 0) {
            Adestination[y++] = s[x++];
        } else {
            if (x + 1 >= srcSize)
                break;
            const int32_t distance = (int32_t{s[x]} << 4) + (s[x + 1] >> 4);
            if (distance == 0) {
                if (x + 3 >= srcSize)
                    break;
                const int32_t count = (int32_t{s[x + 1]} << 8) + s[x + 2] + MIN_RUN;
                // A run that does not fit whole is not written; its count still ends the loop.
                if (y + count <= dstSize)
                    std::memset(Adestination + y, s[x + 3], static_cast<size_t>(count));
                x += 4;
                y += count;
            } else {
                if (distance > y)
                    break; // copying from before the start: the block is damaged
                const int32_t length = (s[x + 1] & 0x0F) + MIN_COPY;
                const int32_t fits = std::min(length, dstSize - y);
                // Byte by byte: an overlapping copy repeats the pattern.
                for (int32_t i = 0; i < fits; ++i)
                    Adestination[y + i] = Adestination[y + i - distance];
                x += 2;
                // Advances by the full length even if fewer bytes fitted, so the result exceeds
                // the destination size and unpack reports false.
                y += length;
            }
        }
        c = (c << 1) & 0xFFFFu;
        --k;
    }
    return y;
}

std::vector<uint8_t> TResourcePacker::pack(std::span<const uint8_t> Asource) {
    const auto size = static_cast<int32_t>(Asource.size());
    std::vector<uint8_t> out(static_cast<size_t>(size) + 2);
    TResourcePacker packer;
    out.resize(static_cast<size_t>(packer.packDoLzrw(Asource.data(), out.data(), size, size + 2)));
    return out;
}

bool TResourcePacker::unpack(std::span<const uint8_t> Asource, int32_t Asize,
                             std::vector<uint8_t>& Adestination) {
    Adestination.assign(static_cast<size_t>(std::max(Asize, 0)), 0);
    TResourcePacker packer;
    const int32_t produced =
        packer.packUnLzrw(Asource.data(), Adestination.data(), static_cast<int32_t>(Asource.size()), Asize);
    return produced == Asize;
}

} // namespace vx
