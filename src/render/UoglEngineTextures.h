#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/UDBSort.h"

namespace vx {

class ToglTexture;
class ToglTextureDDS;
class ToglTextureResmip;

// One device texture: the texture id (key), the device name, the level range uploaded (0 to
// 0 for single images and DDS files), the megabytes accounted to it, the tick count of its
// last use and whether the texture was deleted meanwhile.
struct ToglEngineTexturesData {
    int32_t tid;
    uint32_t name;
    int32_t levelmin, levelmax;
    double size;
    uint32_t ticker;
    bool marked;
};

// Device copies of the program's textures by texture id. In managed mode the memory
// accounted to them stays under a budget: the least recently used ones are evicted first.
// Deletions are only marked and carried out at the start of the next frame.
class ToglEngineTextures : public TDBAbstractSortInt {
    VX_CLASS(ToglEngineTextures)
public:
    ToglEngineTextures();

    // Forgets every entry without device calls (the textures die with the contexts).
    void reset() override;
    // With the main context current: the budget and managed mode from the settings, and
    // whether the device compresses.
    void setup();
    void saveSetup() const;
    void newFrame() { m_loaded = false; }
    void endFrame() { m_loaded = false; }
    // The device name of Atexture's levels Alevelmin..Alevelmax (-1: to its last level),
    // uploaded when needed.
    uint32_t getTexture(ToglTexture* Atexture, int32_t Alevelmin, int32_t Alevelmax);
    void event_deleteTexture(ToglTexture* Atexture);
    void deleteMarkedTextures();
    void deleteTextures();
    // Evicts the least recently used textures but Aexcept until Asize more megabytes fit the
    // budget (managed mode only); true when it had to.
    bool makeRoom(double Asize, const ToglTexture* Aexcept);

    // 1-based.
    const ToglEngineTexturesData& getItemData(int32_t Aind) const {
        return *static_cast<const ToglEngineTexturesData*>(getItem(Aind));
    }
    bool isCompressed() const { return m_compressed; }
    void setCompressed(bool Acompressed) { m_compressed = Acompressed; }
    bool isManaged() const { return m_managed; }
    double getMaxTextureSize() const { return m_maxtexturesize; }
    double getTextureSize() const { return m_texturesize; }
    bool isLoaded() const { return m_loaded; }

private:
    uint32_t loadSingle(ToglTexture& Atexture);
    uint32_t loadDDS(ToglTextureDDS& Atexture);
    uint32_t loadLevels(ToglTextureResmip& Atexture, int32_t Alevelmin, int32_t Alevelmax);
    // Uploads the levels Afrom..Ato of a level texture into the bound texture; the bytes
    // the device holds for them.
    double uploadLevels(ToglTextureResmip& Atexture, int32_t Afrom, int32_t Ato);
    // The estimate of those levels before they are uploaded.
    double estimateLevels(const ToglTextureResmip& Atexture, int32_t Afrom, int32_t Ato) const;
    ToglEngineTexturesData* entry(int32_t Atid);
    void addEntry(const ToglTexture& Atexture, uint32_t Aname, int32_t Alevelmin, int32_t Alevelmax,
                  double Abytes);
    void deleteWhere(bool AmarkedOnly);

    bool m_compressed = true;
    bool m_leveled = true;
    bool m_managed = false;
    double m_maxtexturesize = 2048;
    double m_texturesize = 0;
    // (last use, texture id) of the candidates of an eviction.
    std::vector<std::pair<uint32_t, int32_t>> m_texsort;
    bool m_loaded = false;
};

} // namespace vx
