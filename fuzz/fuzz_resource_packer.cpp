// Unpacks arbitrary bytes as a packed resource entry into a buffer of exactly the size the
// input asks for (the sanitizer catches any byte written beyond it), and checks that the
// same bytes, packed, unpack to themselves.
//
// Input: bytes 0 and 1 give the destination size (little-endian); the rest is the block.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "resources/UResourcePacker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    if (Asize < 2)
        return 0;
    const int32_t destination = Adata[0] | (Adata[1] << 8);
    const uint8_t* block = Adata + 2;
    const auto blockSize = static_cast<int32_t>(Asize - 2);

    // A heap block of exactly the asked size, so that ASan sees any overrun.
    vx::TResourcePacker packer;
    std::unique_ptr<uint8_t[]> exact(new uint8_t[static_cast<size_t>(destination)]);
    packer.packUnLzrw(block, exact.get(), blockSize, destination);

    const std::vector<uint8_t> packed = vx::TResourcePacker::pack({block, static_cast<size_t>(blockSize)});
    if (packed.size() > static_cast<size_t>(blockSize) + 1)
        std::abort();
    std::vector<uint8_t> back;
    if (!vx::TResourcePacker::unpack(packed, blockSize, back) ||
        !std::equal(back.begin(), back.end(), block, block + blockSize))
        std::abort();
    return 0;
}
