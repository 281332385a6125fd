// Loads arbitrary bytes as a BMP file, with and without widening to 32 bits. Whatever the
// headers claim, the loader must refuse or fill exactly the buffer its size gives, and a
// loaded picture must save and load back to the same pixels.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/UBitmapBMP.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

std::string tempFile(const char* Apattern) {
    std::string pattern = Apattern;
    const int fd = mkstemp(pattern.data());
    if (fd >= 0)
        close(fd);
    return pattern;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    static const std::string input = tempFile("/tmp/fuzz_bmp_in_XXXXXX");
    static const std::string output = tempFile("/tmp/fuzz_bmp_out_XXXXXX");
    FILE* file = std::fopen(input.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(Adata, 1, Asize, file);
    std::fclose(file);

    for (const bool force : {false, true}) {
        vx::TBitmapBMP bitmap;
        const int32_t result = bitmap.load(input, force);
        check(result == 0 || result == 13);
        if (result != 0) {
            check(!bitmap.hasData());
            continue;
        }
        check(bitmap.getBpp() == 3 || bitmap.getBpp() == 4);
        check(bitmap.getDataSize() <= Asize || force);
        if (!bitmap.hasData())
            continue;
        // Every pixel byte is read, so the sanitizer sees a buffer shorter than its size.
        volatile uint8_t sink = 0;
        for (size_t k = 0; k < bitmap.getDataSize(); ++k)
            sink = sink ^ bitmap.getData()[k];
        if (bitmap.getDataSize() > (1u << 20))
            continue;
        check(bitmap.save(output, 1, true) == 0);
        vx::TBitmapBMP back;
        check(back.load(output, false) == 0);
        check(back.getWidth() == bitmap.getWidth() && back.getHeight() == bitmap.getHeight());
        for (int32_t y = 0; y < bitmap.getHeight(); ++y)
            check(std::memcmp(back.getDataLine(y), bitmap.getDataLine(y),
                              static_cast<size_t>(bitmap.getWidth()) * bitmap.getBpp()) == 0);
    }
    return 0;
}
