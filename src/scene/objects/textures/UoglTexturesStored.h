#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scene/objects/textures/UoglTexture.h"

namespace vx {

// The stored kinds keep their image outside the texture (a resource entry or a BMP file),
// so their identity is where it lies. The images themselves are read by the bitmap and DDS
// layer: until it is in place, get answers null, unload has nothing to free and writing an
// image file fails.

// A 32-bit bitmap in a resource entry.
class ToglTextureRes : public ToglTexture {
    VX_CLASS(ToglTextureRes)
public:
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
    // The file name of the entry's inventory tag, else its description; the extension is
    // the caller's.
    std::string getResourceFilename(int32_t Alevel) const;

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
    // The image as it is held, nothing else.
    void writeDDS(TDataStreamInterface& Astream) const;

protected:
    ToglTextureDDS() = default;

    std::unique_ptr<uint8_t[]> m_data;
    int32_t m_size = 0;
    uint32_t m_format = 0;
    int32_t m_mipmaps = 0;
};

// A DDS image in a resource entry.
class ToglTextureDDSRes : public ToglTextureDDS {
    VX_CLASS(ToglTextureDDSRes)
public:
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
    ToglTextureResmipData m_params;
};

// A BMP file.
class ToglTextureBmp : public ToglTexture {
    VX_CLASS(ToglTextureBmp)
public:
    ToglTextureBmp() = default;
    explicit ToglTextureBmp(const std::string& Asource) : m_source(Asource) {}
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
    std::string m_source;
};

} // namespace vx
