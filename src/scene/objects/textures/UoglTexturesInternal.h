#pragma once

#include <cstdint>
#include <string>

#include "core/UBitmapMemory.h"
#include "scene/objects/textures/UoglTexturesStored.h"

namespace vx {

class TBitmapBMP;

// Internal textures hold image data that exists nowhere else: what a texture generator
// made from the image files of a definition, or pixels a caller handed over. Their identity
// is the definition text. Since their data cannot be read again, unload keeps it unless
// forced. The "Generated" kinds store only the definition in a data stream and make their
// data again with a texture generator after reading; the others carry their image along.

// A DDS image with a definition text.
class ToglTextureDDSInternalInterface : public ToglTextureDDS {
    VX_CLASS(ToglTextureDDSInternalInterface)
public:
    template <class V>
    static void fields(V& Av);

    ToglTextureDDSInternalInterface() = default;
    // Copies the DDS image of the block.
    ToglTextureDDSInternalInterface(const void* Adata, int32_t Asize) { setData(Adata, Asize); }
    ~ToglTextureDDSInternalInterface() override { release(); }

    const std::string& definition() const { return m_definition; }
    // Reads and copies a DDS image from the caller's block.
    void setData(const void* Adata, int32_t Asize);

    void assign(const ToglTexture& Asource) override;
    // Aparams is the definition as a std::string.
    const void* getParams() const override { return &m_definition; }
    bool equal(const void* Aparams) const override;
    bool define(const void* Aparams) override;
    const void* get(bool& Aloaded, int32_t Alevel) override;
    std::string getInfo(int32_t) const override { return m_definition; }
    std::string getConstruction(char Aspacer) const override;
    std::string getTextureFilename(int32_t Alevel) const override;
    void unload(int32_t Alevel, bool Aforce) override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    void writeToStream(TDataStreamInterface& Astream) const override;
    // Internal textures cannot be described in XML.
    bool load(const TXMLTag& Axmltag) override;
    void save(TXMLTag& Axmltag) const override;
    // Writes the DDS image, converts it to a BMP file under the export name and keeps the
    // DDS file only with AwriteOriginal.
    bool save(const std::string& Afilename, bool AwriteOriginal) override;

protected:
    // The forms that carry their image: definition, width, height, the whole DDS image.
    void loadImageFromStream(TDataStreamInterface& Astream);
    void writeImageToStream(TDataStreamInterface& Astream) const;

    std::string m_definition;
};

// Made by a generator from a DDS file; made again after stream reading.
class ToglTextureDDSInternalGenerated : public ToglTextureDDSInternalInterface {
    VX_CLASS(ToglTextureDDSInternalGenerated)
public:
    using ToglTextureDDSInternalInterface::ToglTextureDDSInternalInterface;
    bool tryGenerate(ToglImportTextureGeneratorInterface* Atexgen) override;
};

// Carries its DDS image in the stream.
class ToglTextureDDSInternal : public ToglTextureDDSInternalInterface {
    VX_CLASS(ToglTextureDDSInternal)
public:
    using ToglTextureDDSInternalInterface::ToglTextureDDSInternalInterface;
    void loadFromStream(TDataStreamInterface& Astream) override { loadImageFromStream(Astream); }
    void writeToStream(TDataStreamInterface& Astream) const override { writeImageToStream(Astream); }
    // Registered only when the image read is a DXT image.
    bool tryGenerate(ToglImportTextureGeneratorInterface*) override { return valid(); }
};

// 32-bit pixels compressed to a DXT image with all mip levels.
class ToglTextureBMPDDSInternalInterface : public ToglTextureDDSInternalInterface {
    VX_CLASS(ToglTextureBMPDDSInternalInterface)
public:
    ToglTextureBMPDDSInternalInterface() = default;
    explicit ToglTextureBMPDDSInternalInterface(TBitmapBMP& Abitmap) { setData(Abitmap); }
    ToglTextureBMPDDSInternalInterface(int32_t Awidth, int32_t Aheight, const uint8_t* Adata) {
        setData(Awidth, Aheight, Adata);
    }

    using ToglTextureDDSInternalInterface::setData;
    // Pixels of 4 bytes, blue first, rows top-down; the caller keeps the buffer.
    void setData(int32_t Awidth, int32_t Aheight, const uint8_t* Adata);
    // Compresses the bitmap's pixels as they lie; the texture is valid when a DXT image
    // results, and stays without data when compression fails.
    void setData(TBitmapBMP& Abitmap);
};

// Made by a generator from a bitmap image; made again after stream reading.
class ToglTextureBMPDDSInternalGenerated : public ToglTextureBMPDDSInternalInterface {
    VX_CLASS(ToglTextureBMPDDSInternalGenerated)
public:
    using ToglTextureBMPDDSInternalInterface::ToglTextureBMPDDSInternalInterface;
    bool tryGenerate(ToglImportTextureGeneratorInterface* Atexgen) override;
};

// Compressed pixels that travel with the stream.
class ToglTextureBMPDDSInternal : public ToglTextureBMPDDSInternalInterface {
    VX_CLASS(ToglTextureBMPDDSInternal)
public:
    using ToglTextureBMPDDSInternalInterface::ToglTextureBMPDDSInternalInterface;
    void loadFromStream(TDataStreamInterface& Astream) override { loadImageFromStream(Astream); }
    void writeToStream(TDataStreamInterface& Astream) const override { writeImageToStream(Astream); }
    bool tryGenerate(ToglImportTextureGeneratorInterface*) override { return valid(); }
};

// Uncompressed pixels (red first, rows bottom-up) with a definition text.
class ToglTextureBMPInternalInterface : public ToglTexture {
    VX_CLASS(ToglTextureBMPInternalInterface)
public:
    template <class V>
    static void fields(V& Av);

    ToglTextureBMPInternalInterface() = default;
    explicit ToglTextureBMPInternalInterface(TBitmapMemory& Abitmap) { setDataAndOwn(Abitmap); }
    ToglTextureBMPInternalInterface(int32_t Awidth, int32_t Aheight, TBitmapBuffer Adata, bool Argb) {
        setDataAndOwn(Awidth, Aheight, std::move(Adata), Argb);
    }
    ~ToglTextureBMPInternalInterface() override { release(); }

    const std::string& definition() const { return m_definition; }
    // Converts the bitmap in place to the textures' layout and takes over its pixels; the
    // bitmap stays with the caller, empty. Valid when there were pixels to take.
    void setDataAndOwn(TBitmapMemory& Abitmap);
    // Takes over the buffer: with Argb it holds blue-first pixels, rows bottom-up, and is
    // converted to red first; otherwise it is taken as it is.
    void setDataAndOwn(int32_t Awidth, int32_t Aheight, TBitmapBuffer Adata, bool Argb);

    void assign(const ToglTexture& Asource) override;
    const void* getParams() const override { return &m_definition; }
    bool equal(const void* Aparams) const override;
    bool define(const void* Aparams) override;
    const void* get(bool& Aloaded, int32_t Alevel) override;
    std::string getInfo(int32_t) const override { return m_definition; }
    std::string getConstruction(char Aspacer) const override;
    std::string getTextureFilename(int32_t Alevel) const override;
    void unload(int32_t Alevel, bool Aforce) override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    void writeToStream(TDataStreamInterface& Astream) const override;
    bool load(const TXMLTag& Axmltag) override;
    void save(TXMLTag& Axmltag) const override;
    bool save(const std::string& Afilename, bool AwriteOriginal) override;

protected:
    TBitmapBuffer m_data;
    std::string m_definition;
};

// Made by a generator from a bitmap image; made again after stream reading.
class ToglTextureBMPInternalGenerated : public ToglTextureBMPInternalInterface {
    VX_CLASS(ToglTextureBMPInternalGenerated)
public:
    using ToglTextureBMPInternalInterface::ToglTextureBMPInternalInterface;
    bool tryGenerate(ToglImportTextureGeneratorInterface* Atexgen) override;
};

} // namespace vx
