#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UBitmapMemory.h"

namespace vx {

// What resource files need of a raster bitmap held in memory. The bitmaps themselves
// belong to the 3-D objects layer, which sits above this library; it makes its memory
// bitmap implement this so that bitmap entries can be written from and loaded into it.
class TResourceBitmapInterface {
public:
    virtual ~TResourceBitmapInterface() = default;

    virtual int32_t getWidth() const = 0;
    virtual int32_t getHeight() const = 0;
    // Bytes per pixel (3 or 4).
    virtual int32_t getBpp() const = 0;
    // Bytes of one pixel row.
    virtual int32_t getLineSize() const = 0;
    // The pixel rows, height × line size bytes.
    virtual uint8_t* getData() = 0;
    virtual void setBpp(int32_t Abpp) = 0;
    // Reallocates the pixel memory to height × line size bytes.
    virtual void setSize(int32_t Awidth, int32_t Aheight) = 0;
    // 0 or 1: the order of the colour bytes within a pixel.
    virtual void setByteOrder(int32_t Abyteorder) = 0;
    // Whether the rows run bottom-up, as bitmap entries store them.
    virtual bool getFlip() const = 0;
    virtual void setFlip(bool Aflip) = 0;

    // Bytes of pixel memory: height × line size, 0 for a bitmap without pixels.
    int64_t getDataSize() const {
        const int64_t size = int64_t{getHeight()} * getLineSize();
        return size > 0 ? size : 0;
    }
};

// The program's memory bitmap seen through that interface, for writing it to a resource
// file and filling it from one.
class TResourceBitmapMemory : public TResourceBitmapInterface {
public:
    explicit TResourceBitmapMemory(TBitmapMemory& Abitmap) : m_bitmap(Abitmap) {}

    int32_t getWidth() const override { return m_bitmap.getWidth(); }
    int32_t getHeight() const override { return m_bitmap.getHeight(); }
    int32_t getBpp() const override { return m_bitmap.getBpp(); }
    int32_t getLineSize() const override { return m_bitmap.getLineSize(); }
    uint8_t* getData() override { return m_bitmap.getData(); }
    void setBpp(int32_t Abpp) override { m_bitmap.setBpp(Abpp); }
    void setSize(int32_t Awidth, int32_t Aheight) override { m_bitmap.setSize(Awidth, Aheight); }
    void setByteOrder(int32_t Abyteorder) override { m_bitmap.setByteOrder(Abyteorder); }
    bool getFlip() const override { return m_bitmap.getFlip(); }
    void setFlip(bool Aflip) override { m_bitmap.setFlip(Aflip); }

private:
    TBitmapMemory& m_bitmap;
};

// Outcome of a DDS compression: done, no picture could be made from the input, or the
// compression itself failed.
enum class TDDSResult { ok, noImage, compressionFailed };

// The image services that bitmap and texture entries need: reading BMP files and
// compressing pictures to DDS textures. The engine binding and the bitmap layer provide
// them once they are started (setResourceImageServices); until then the operations that
// need them fail with their documented error.
class TResourceImageServices {
public:
    virtual ~TResourceImageServices() = default;

    // Loads a BMP file into a new memory bitmap in the byte order Abyteorder, rows
    // bottom-up as entries keep them; with Aforce32bit the bitmap has 4 bytes per pixel.
    // 0 on success, else the loader's error code.
    virtual int32_t loadBMP(const std::string& Afilename, bool Aforce32bit, int32_t Abyteorder,
                            std::unique_ptr<TResourceBitmapInterface>& Abitmap) = 0;
    // Compresses a picture file, or a memory bitmap, to a DDS texture with mipmaps and
    // gives the bytes of the DDS file.
    virtual TDDSResult compressFileToDDS(const std::string& Afilename, std::vector<uint8_t>& Adds) = 0;
    virtual TDDSResult compressBitmapToDDS(TResourceBitmapInterface& Abitmap, std::vector<uint8_t>& Adds) = 0;
};

// The registered services (not owned), null before registration.
TResourceImageServices* resourceImageServices();
void setResourceImageServices(TResourceImageServices* Aservices);

} // namespace vx
