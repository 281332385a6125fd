// Loads arbitrary bytes as a Targa file, both as they are and widened to 4 bytes per pixel:
// a damaged file must end in an error with no memory taken beyond what the file holds, and
// an accepted one must hold exactly the pixels its header promises.

#include <cstdint>
#include <cstdlib>

#include "FuzzInputFiles.h"
#include "pictures/UBitmapTGA.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string path = vx::fuzz::writeInput("input.tga", Adata, Asize);
    for (bool force : {false, true}) {
        vx::TBitmapTGA bitmap;
        if (bitmap.load(path, force) != 0)
            continue;
        const size_t need =
            size_t{static_cast<uint32_t>(bitmap.getWidth())} * bitmap.getHeight() * bitmap.getBpp();
        if (bitmap.getDataSize() != need || need > Asize * 2)
            std::abort();
    }
    return 0;
}
