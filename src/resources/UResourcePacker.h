#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/ClassRegistry.h"

namespace vx {

// First byte of a packed block: the form that follows.
inline constexpr uint8_t PACK_FORM_PACKED = 0x40;
inline constexpr uint8_t PACK_FORM_STORED = 0x80;

// The byte-oriented LZ packer of resource entries: groups of up to 16 items behind a 16-bit
// control word, each item a literal byte, a back copy of 3 to 18 bytes within the last 4095
// bytes, or a run of 16 to 4095 equal bytes. When packing would save fewer than four bytes
// the block holds the input as it is. The block layout is fixed: files made by other tools
// unpack here and ours unpack there, so the byte sequences must not change.
class TResourcePacker : public TObject {
    VX_CLASS(TResourcePacker)
public:
    TResourcePacker() = default;

    // Packs Asizesource bytes of Asource into Adestination, which must hold at least
    // Asizesource + 2 bytes (the packer runs that far before it falls back to the stored
    // form). Returns the packed length. Asizedestination is not consulted.
    int32_t packDoLzrw(const uint8_t* Asource, uint8_t* Adestination, int32_t Asizesource,
                       int32_t Asizedestination);
    // Unpacks the block of Asizesource bytes into Adestination of Asizedestination bytes and
    // returns the number of bytes the block describes. Nothing is read outside the source
    // or written at or beyond Asizedestination; a damaged block (truncated, or copying from
    // before the start) ends the work early. So a result other than the expected size
    // means the block does not describe that many bytes.
    int32_t packUnLzrw(const uint8_t* Asource, uint8_t* Adestination, int32_t Asizesource,
                       int32_t Asizedestination);

    // Convenience forms on whole blocks.
    static std::vector<uint8_t> pack(std::span<const uint8_t> Asource);
    // The unpacked bytes; false when the block does not describe exactly Asize bytes.
    static bool unpack(std::span<const uint8_t> Asource, int32_t Asize, std::vector<uint8_t>& Adestination);

private:
    void keepArguments(const uint8_t* Asource, uint8_t* Adestination, int32_t Asizesource,
                       int32_t Asizedestination);

    // Arguments of the current call.
    const uint8_t* m_source = nullptr;
    uint8_t* m_destination = nullptr;
    int32_t m_sizeSource = 0;
    int32_t m_sizeDestination = 0;
};

} // namespace vx
