#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Guid.h"

namespace vx {

class TDataStreamInterface;
class TObject;
struct TFloat2d;
struct TFloat3d;
struct ToglColor;

// The standard CRC-32 (reflected, polynomial 0xEDB88320, initial value and final XOR all
// ones: the checksum of zlib, PNG and Ethernet), used to fingerprint metadata, parameter
// sets and files. Values are fed as their little-endian bytes in memory order, so the
// same values give the same checksum on every run, except object references.
//
// One instance serves the process (getCRC); it is not locked, so a checksum is finished
// before the next getCRC starts another. Independent computations, for instance on
// other threads, create their own TCRC.
class TCRC {
public:
    TCRC() = default;

    // The shared instance, with its register reset.
    static TCRC* getCRC();
    // Drops the caller's reference; the shared instance stays.
    static void doneCRC(TCRC*& Acrc) { Acrc = nullptr; }
    // The checksum of a whole file; 0 for an empty file or one that cannot be opened.
    static uint32_t getCRC(const std::string& Afilename);

    // Starts a new checksum.
    void reset() { m_crc = 0xFFFFFFFFu; }
    // The checksum of everything fed since the last reset; more data may follow.
    uint32_t get() const { return ~m_crc; }

    // Feeds Acount bytes; returns Acount.
    size_t addBuffer(const void* Adata, size_t Acount);

    void add(bool Avalue); // one byte, 0 or 1
    void add(uint16_t Avalue);
    void add(int32_t Avalue);
    void add(int64_t Avalue);
    void add(float Avalue);
    void add(double Avalue);
    void add(const TFloat2d& Avalue);  // x, y
    void add(const TFloat3d& Avalue);  // x, y, z
    void add(const TGUID& Avalue);     // its 16 bytes in the Windows layout
    void add(const ToglColor& Avalue); // red, green, blue, alpha as single floats
    // The address of the object: identifies it only within one run.
    void add(const TObject* Aobject);
    // The text's UTF-16 code units, two bytes each, no terminator; nothing for "".
    void add(std::string_view Atext);
    void add(const char* Atext) { add(std::string_view(Atext)); }
    // An 8-bit text as its bytes, without a length; nothing for "".
    void addShortStr(std::string_view Atext) { addBuffer(Atext.data(), Atext.size()); }

    // Feeds getSize() bytes of Astream read from its current position (value flag bytes
    // honoured). Feeding stops early when a read fails or the stream ends; the stream's
    // error then says that the checksum does not cover the whole stream.
    void addStream(TDataStreamInterface& Astream);
    // Feeds a whole file; nothing when it cannot be opened.
    void addStream(const std::string& Afilename);

private:
    uint32_t m_crc = 0xFFFFFFFFu;
};

} // namespace vx
