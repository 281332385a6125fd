// Loads arbitrary bytes as a BMP file, with and without widening to 32 bits. Whatever the
// headers claim, the loader must refuse or fill exactly the buffer its size gives, and a
// loaded picture must save and load back to the same pixels. The row reader must read
// what it opens whole and by windows alike, with the loader's colours where both take
// the file.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzInputFiles.h"
#include "core/UBitmapBMP.h"
#include "core/UResultCodes.h"

namespace {

using vx::fuzz::check;

void checkRows(const std::string& Ainput, size_t Asize, const vx::TBitmapBMP& Aloaded) {
    vx::TBitmapBMPRows rows;
    if (!rows.open(Ainput))
        return;
    const vx::TBitmapBMPLayout& layout = rows.layout();
    const int32_t width = layout.width;
    const int32_t height = layout.height;
    check(width > 0 && height > 0 && layout.offset + layout.lineSize * height <= static_cast<int64_t>(Asize));
    std::vector<uint8_t> whole(static_cast<size_t>(width) * height * 4);
    check(rows.read(0, 0, width, height, whole.data()));
    check(!rows.read(0, 0, width + 1, height, whole.data()) && !rows.read(0, 1, width, height, whole.data()));
    const int32_t left = width / 2;
    const int32_t top = height / 3;
    std::vector<uint8_t> window(static_cast<size_t>(width - left) * (height - top) * 4);
    check(rows.read(left, top, width - left, height - top, window.data()));
    for (int32_t y = top; y < height; ++y)
        check(std::memcmp(window.data() + static_cast<size_t>(y - top) * (width - left) * 4,
                          whole.data() + (static_cast<size_t>(y) * width + left) * 4,
                          static_cast<size_t>(width - left) * 4) == 0);
    for (size_t i = 3; i < whole.size() && layout.masks[3] == 0; i += 4)
        check(whole[i] == 255);
    // A plain 24-bit file the loader took as well gives the same colours.
    if (layout.bitCount != 24 || !Aloaded.hasData() || Aloaded.getBpp() != 3 || Aloaded.getWidth() != width ||
        Aloaded.getHeight() != height)
        return;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* line = Aloaded.getDataLineNormalized(y);
        for (int32_t x = 0; x < width; ++x)
            check(std::memcmp(line + 3 * x, whole.data() + (static_cast<size_t>(y) * width + x) * 4, 3) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string input = vx::fuzz::writeInput("input.bmp", Adata, Asize);
    const std::string output = vx::fuzz::inputFolder() + "/output.bmp";
    vx::TBitmapBMP loaded[2]; // plain, widened to 32 bits
    for (const bool force : {false, true}) {
        vx::TBitmapBMP& bitmap = loaded[force ? 1 : 0];
        const int32_t result = bitmap.load(input, force);
        check(result == 0 || result == vx::RESULT_BAD_FORM);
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
    checkRows(input, Asize, loaded[0]);
    return 0;
}
