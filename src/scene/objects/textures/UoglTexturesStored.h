#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/UBitmapMemory.h"
#include "scene/objects/textures/UoglTexture.h"

namespace vx {

// The stored kinds keep their image outside the texture (a resource entry or a BMP file),
// so their identity is where it lies; get reads the image when it is first asked for and
// unload drops it at any time, since it can always be read again.
//
// Bitmap textures hold 4 bytes a pixel, red first, rows bottom-up.

// Writes such pixels as a 32-bit BMP file (blue first, rows bottom-up); true when written.
bool saveTexturePixels(const std::string& Afilename, int32_t Awidth, int32_t Aheight, const uint8_t* Adata);

// A 32-bit bitmap in a resource entry.
class ToglTextureRes : public ToglTexture {
    VX_CLASS(ToglTextureRes)
public:
    template <class V>
    static void fields(V& Av);

    ToglTextureRes() = default;
    explicit ToglTextureRes(std::string_view Aresid) : m_rid(cutTextureRid(Aresid)) {}
    ~ToglTextureRes() override { release(); }

    const TResourceId& rid() const { return m_rid; }

    void assign(const ToglTexture& Asource) override;
    const void* getParams() const override { return &m_rid; }
    bool validateTextureType() override;
    // Aparams is a TResourceId; compared byte for byte.
    bool equal(const void* Aparams) const override;
    bool define(const void* Aparams) override;
    const void* get(bool& Aloaded, int32_t Alevel) override;
    // The entry's description without a leading "T_".
    std::string getInfo(int32_t Alevel) const override;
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
    TResourceId m_rid;
};

// A complete DDS image held in memory (magic, header, blocks of every level). The base of
// the DDS resource texture and of the internal DDS kinds; never made by itself.
class ToglTextureDDS : public ToglTexture {
    VX_CLASS(ToglTextureDDS)
public:
    static constexpr uint32_t FORMAT_DXT1 = 0x31545844;
    static constexpr uint32_t FORMAT_DXT3 = 0x33545844;
    static constexpr uint32_t FORMAT_DXT5 = 0x35545844;

    int32_t size() const { return m_size; }
    uint32_t format() const { return m_format; }
    int32_t mipmaps() const { return m_mipmaps; }
    // Bytes of one 4 x 4 block.
    int32_t getBlocksize() const { return m_format == FORMAT_DXT1 ? 8 : 16; }

    // Copies the base fields and the source's format and mip-map count, never its data.
    void assign(const ToglTexture& Asource) override;
    void unload(int32_t Alevel, bool Aforce) override;
    // Reads a whole DDS image at the stream's position. A wrong magic, a cube map, an empty
    // size, more levels than the size allows or fewer bytes than the header asks for leave
    // the texture invalid and without data; another format than DXT1, DXT3 or DXT5 is read
    // but invalid.
    void readDDS(TDataStreamInterface& Astream);
    // The image as it is held, nothing else.
    void writeDDS(TDataStreamInterface& Astream) const;

protected:
    ToglTextureDDS() = default;
    void freeImage();
    // Converts the DDS file Afilename, which this call has just written, into a BMP file
    // under the export name; Awarning (with the BMP name) goes to the process log when that
    // fails. The DDS file goes again unless AwriteOriginal, or unless it was written under
    // the export name itself, which the BMP file then holds.
    static bool convertWrittenDDS(const std::string& Afilename, bool AwriteOriginal,
                                  const std::string& Awarning);

    std::unique_ptr<uint8_t[]> m_data;
    int32_t m_size = 0;
    uint32_t m_format = 0;
    int32_t m_mipmaps = 0;
};

// A DDS image in a resource entry.
class ToglTextureDDSRes : public ToglTextureDDS {
    VX_CLASS(ToglTextureDDSRes)
public:
    template <class V>
    static void fields(V& Av);

    ToglTextureDDSRes() = default;
    explicit ToglTextureDDSRes(std::string_view Aresid) : m_rid(cutTextureRid(Aresid)) {}
    ~ToglTextureDDSRes() override { release(); }

    const TResourceId& rid() const { return m_rid; }

    void assign(const ToglTexture& Asource) override;
    const void* getParams() const override { return &m_rid; }
    bool equal(const void* Aparams) const override;
    bool define(const void* Aparams) override;
    const void* get(bool& Aloaded, int32_t Alevel) override;
    std::string getInfo(int32_t Alevel) const override;
    std::string getConstruction(char Aspacer) const override;
    std::string getTextureFilename(int32_t Alevel) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    void writeToStream(TDataStreamInterface& Astream) const override;
    bool load(const TXMLTag& Axmltag) override;
    void save(TXMLTag& Axmltag) const override;
    bool save(const std::string& Afilename, bool AwriteOriginal) override;

private:
    TResourceId m_rid;
};

// The identity of a mip-mapped resource texture: level n lies in the entry baseRid + "_L" + n.
struct ToglTextureResmipData {
    template <class V>
    static void fields(V& Av);

    TResourceId baseRid;
    int32_t levelmax = 0;
    int32_t level0pxx = 0;
    int32_t level0pxy = 0;
};

// One bitmap resource per mip level; holds one level at a time.
class ToglTextureResmip : public ToglTexture {
    VX_CLASS(ToglTextureResmip)
public:
    ToglTextureResmip() = default;
    explicit ToglTextureResmip(const ToglTextureResmipData& Aparams) : m_params(Aparams) {}
    ~ToglTextureResmip() override { release(); }

    static ToglTextureResmipData makeParams(std::string_view Abaseid, int32_t Alevelmax, int32_t Alevel0pxx,
                                            int32_t Alevel0pxy);
    int32_t level0pxx() const { return m_params.level0pxx; }
    int32_t level0pxy() const { return m_params.level0pxy; }
    // The entry id of a level.
    std::string getLevelRid(int32_t Alevel) const;

    int32_t getLevelmax() const override { return m_params.levelmax; }
    void assign(const ToglTexture& Asource) override;
    const void* getParams() const override { return &m_params; }
    // Aparams is a ToglTextureResmipData; only the base ids are compared.
    bool equal(const void* Aparams) const override;
    // True when the entry of level 0 exists.
    bool define(const void* Aparams) override;
    const void* get(bool& Aloaded, int32_t Alevel) override;
    // The coarsest level whose mean edge still covers Apixels.
    int32_t getLevel(int32_t Apixels) const override;
    std::string getInfo(int32_t Alevel) const override;
    std::string getConstruction(char Aspacer) const override;
    std::string getTextureFilename(int32_t Alevel) const override;
    void unload(int32_t Alevel, bool Aforce) override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    void writeToStream(TDataStreamInterface& Astream) const override;
    bool load(const TXMLTag& Axmltag) override;
    void save(TXMLTag& Axmltag) const override;
    bool save(const std::string& Afilename, bool AwriteOriginal) override;

private:
    TBitmapBuffer m_data;
    ToglTextureResmipData m_params;
};

// A BMP file.
class ToglTextureBmp : public ToglTexture {
    VX_CLASS(ToglTextureBmp)
public:
    template <class V>
    static void fields(V& Av);

    ToglTextureBmp() = default;
    explicit ToglTextureBmp(const std::string& Asource) : m_source(Asource) {}
    // Takes over Awidth x Aheight pixels.
    ToglTextureBmp(const std::string& Asource, int32_t Awidth, int32_t Aheight, TBitmapBuffer Adata);
    ~ToglTextureBmp() override { release(); }

    const std::string& source() const { return m_source; }

    void assign(const ToglTexture& Asource) override;
    const void* getParams() const override { return &m_source; }
    // Aparams is the path as a std::string; compared exactly.
    bool equal(const void* Aparams) const override;
    // True when the file exists.
    bool define(const void* Aparams) override;
    const void* get(bool& Aloaded, int32_t Alevel) override;
    std::string getInfo(int32_t Alevel) const override;
    std::string getConstruction(char Aspacer) const override;
    std::string getTextureFilename(int32_t Alevel) const override;
    void unload(int32_t Alevel, bool Aforce) override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    void writeToStream(TDataStreamInterface& Astream) const override;
    bool load(const TXMLTag& Axmltag) override;
    void save(TXMLTag& Axmltag) const override;
    bool save(const std::string& Afilename, bool AwriteOriginal) override;

private:
    TBitmapBuffer m_data;
    std::string m_source;
};

} // namespace vx
