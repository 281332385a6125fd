/*
 * Folds bytes into a running CRC-32 register that stays un-inverted between calls; get() inverts a
 * copy, so feeding can go on after a reading. The typed overloads, texts and streams all end in
 * addBuffer, which does the table look-ups. Nothing marks where one value ends and the next
 * begins, so the order and width of the values fed are part of the result.
 */
#include "core/UCRC.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "core/UDataStream.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "core/UoglColor.h"
#include "platform/CodePage.h"

namespace vx {

namespace {

static_assert(std::endian::native == std::endian::little, "values are fed in little-endian byte order");

constexpr uint32_t POLYNOMIAL = 0xEDB88320u;
// Chunk size when feeding streams.
constexpr int64_t STREAM_CHUNK = 4 * 1024 * 1024;

// Eight tables for slicing-by-8: tables[0] is the classic byte table; tables[k][i] is
// the register after byte i is followed by k zero bytes, so eight bytes are folded in
// with eight look-ups and no dependency between them.
using TCrcTables = std::array<std::array<uint32_t, 256>, 8>;

// Runs at compile time. Table 0 pushes each byte through eight single-bit steps: 128 is shifted
// down to 1 in seven of them, and the eighth XORs in the polynomial, so tables[0][128] is
// 0xEDB88320.
constexpr TCrcTables makeTables() {
    TCrcTables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ POLYNOMIAL : value >> 1;
        tables[0][i] = value;
    }
    // Table k is derived from table k - 1 by feeding one more zero byte, so the tables must be
    // filled in ascending order.
    for (size_t k = 1; k < tables.size(); ++k) {
        for (uint32_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    }
    return tables;
}

constexpr TCrcTables CRC_TABLES = makeTables();

template <class T>
void addValue(TCRC& Acrc, const T& Avalue) {
    Acrc.addBuffer(&Avalue, sizeof(T));
}

} // namespace

TCRC* TCRC::getCRC() {
    static TCRC shared;
    shared.reset();
    return &shared;
}

// Runs on the shared instance, so it discards a checksum that a caller still has in progress
// there.
uint32_t TCRC::getCRC(const std::string& Afilename) {
    TCRC* crc = getCRC();
    crc->addStream(Afilename);
    const uint32_t result = crc->get();
    doneCRC(crc);
    return result;
}

size_t TCRC::addBuffer(const void* Adata, size_t Acount) {
    const auto* data = static_cast<const uint8_t*>(Adata);
    size_t left = Acount;
    uint32_t crc = m_crc;
    while (left >= 8) {
        uint32_t low, high;
        // Copying with memcpy allows Adata to have any alignment.
        std::memcpy(&low, data, 4);
        std::memcpy(&high, data + 4, 4);
        // The 32-bit register overlaps just the first four bytes. The first byte then takes table
        // 7 because seven more bytes follow it in the block.
        low ^= crc;
        crc = CRC_TABLES[7][low & 0xFF] ^ CRC_TABLES[6][(low >> 8) & 0xFF] ^
              CRC_TABLES[5][(low >> 16) & 0xFF] ^ CRC_TABLES[4][low >> 24] ^ CRC_TABLES[3][high & 0xFF] ^
              CRC_TABLES[2][(high >> 8) & 0xFF] ^ CRC_TABLES[1][(high >> 16) & 0xFF] ^
              CRC_TABLES[0][high >> 24];
        data += 8;
        left -= 8;
    }
    // Takes the last 0 to 7 bytes singly: 20 bytes make two blocks and four single steps.
    while (left-- > 0)
        crc = (crc >> 8) ^ CRC_TABLES[0][(crc ^ *data++) & 0xFF];
    m_crc = crc;
    return Acount;
}

void TCRC::add(bool Avalue) {
    const uint8_t byte = Avalue ? 1 : 0;
    addValue(*this, byte);
}

void TCRC::add(uint16_t Avalue) {
    addValue(*this, Avalue);
}

void TCRC::add(int32_t Avalue) {
    addValue(*this, Avalue);
}

void TCRC::add(int64_t Avalue) {
    addValue(*this, Avalue);
}

void TCRC::add(float Avalue) {
    addValue(*this, Avalue);
}

void TCRC::add(double Avalue) {
    addValue(*this, Avalue);
}

// Fed member by member, so padding or layout of the struct cannot enter the checksum.
void TCRC::add(const TFloat2d& Avalue) {
    add(Avalue.x);
    add(Avalue.y);
}

void TCRC::add(const TFloat3d& Avalue) {
    add(Avalue.x);
    add(Avalue.y);
    add(Avalue.z);
}

void TCRC::add(const TGUID& Avalue) {
    addValue(*this, Avalue);
}

void TCRC::add(const ToglColor& Avalue) {
    add(Avalue.r);
    add(Avalue.g);
    add(Avalue.b);
    add(Avalue.a);
}

// Feeds the pointer's own bytes; the object is not read, so null is accepted too.
void TCRC::add(const TObject* Aobject) {
    addValue(*this, Aobject);
}

// No length is fed, so "ab" then "c" gives the same checksum as "a" then "bc".
void TCRC::add(std::string_view Atext) {
    const std::u16string units = utf8ToUtf16(Atext);
    addBuffer(units.data(), units.size() * sizeof(char16_t));
}

void TCRC::addStream(TDataStreamInterface& Astream) {
    const int64_t size = Astream.getSize();
    if (size <= 0)
        return;
    const auto chunk = static_cast<int32_t>(std::min(size, STREAM_CHUNK));
    const auto buffer = std::make_unique<uint8_t[]>(static_cast<size_t>(chunk));
    int64_t counted = 0;
    while (counted < size) {
        // A stream of 4 MiB + 12345 bytes is read as 4194304 and then 12345 bytes.
        const auto wanted = static_cast<int32_t>(std::min<int64_t>(chunk, size - counted));
        const int32_t got = Astream.read(wanted, buffer.get());
        if (got <= 0)
            return;
        addBuffer(buffer.get(), static_cast<size_t>(got));
        counted += got;
        if (got < wanted)
            return;
    }
}

void TCRC::addStream(const std::string& Afilename) {
    TDataStreamFile stream(Afilename, STREAM_MODE_READ, 0);
    if (stream.error() == 0)
        addStream(stream);
}

} // namespace vx
