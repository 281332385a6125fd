// Opens arbitrary bytes as a resource file and loads every entry the index names: as raw
// stored bytes, unpacked, and as a bitmap. Whatever the index claims, nothing may be read
// outside the file or written outside a buffer, and every loaded entry must have exactly
// the size its record gives.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzInputFiles.h"
#include "core/UDataStream.h"
#include "resources/UResource.h"
#include "resources/UResourceBitmap.h"

namespace {

using vx::fuzz::check;

class TFuzzBitmap : public vx::TResourceBitmapInterface {
public:
    int32_t getWidth() const override { return m_width; }
    int32_t getHeight() const override { return m_height; }
    int32_t getBpp() const override { return m_bpp; }
    int32_t getLineSize() const override { return m_width * m_bpp; }
    uint8_t* getData() override { return m_pixels.data(); }
    void setBpp(int32_t Abpp) override { m_bpp = Abpp; }
    void setSize(int32_t Awidth, int32_t Aheight) override {
        m_width = Awidth;
        m_height = Aheight;
        m_pixels.assign(static_cast<size_t>(getDataSize()), 0);
    }
    void setByteOrder(int32_t) override {}
    bool getFlip() const override { return m_flip; }
    void setFlip(bool Aflip) override { m_flip = Aflip; }

private:
    bool m_flip = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bpp = 4;
    std::vector<uint8_t> m_pixels;
};

// Reads every byte of a block, so that the sanitizer reports one shorter than its record.
void touch(const uint8_t* Ablock, int32_t Asize) {
    volatile uint8_t sink = 0;
    for (int32_t k = 0; k < Asize; ++k)
        sink = sink ^ Ablock[k];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    const std::string path = vx::fuzz::writeInput("input.res", Adata, Asize);
    vx::TResource reader;
    const int32_t result = reader.loadResourceFile(path, vx::STREAM_MODE_READ);
    // The reader keeps its own handles open; the name is not needed any more, and libFuzzer
    // may end without running exit handlers.
    std::remove(path.c_str());
    if (result != 0) {
        check(reader.getCount() == 0);
        return 0;
    }
    check(static_cast<size_t>(reader.getCount()) * 60 <= Asize);
    for (int32_t i = 1; i <= reader.getCount(); ++i) {
        const vx::TResourceData record = *reader.getItemData(i);
        check(int64_t{record.offset} + record.size <= static_cast<int64_t>(Asize));
        check(reader.searchIndex(record.id()) != 0);
        check(reader.searchUpper(record.id()) != 0);
        vx::TResourceBlock block;
        if (reader.loadResInt(i, block))
            touch(block.get(), record.size);
        const uint16_t type = reader.loadRes(i, block);
        check(type == 0 || type == record.typ);
        // An entry of type 0 loads with result 0 too; any other failure leaves no block.
        check(type == 0 || block != nullptr);
        if (block)
            touch(block.get(), record.sizeUnPack);
        TFuzzBitmap bitmap;
        reader.loadBmp(i, bitmap);
    }
    return 0;
}
