#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBSort.h"
#include "scene/objects/UoglMaterial.h"

namespace vx {

class TDataStreamInterface;
class TTextOutput;

// Hash values of the registered materials, equal hashes side by side; owns nothing. Kept in
// step with the materials: one entry each, always under the hash of what the material holds
// now, or find-or-create would miss it.
class TDBoglMaterialsHash : public TDBSortHashObjectMap {
    VX_CLASS(TDBoglMaterialsHash)
public:
    explicit TDBoglMaterialsHash(int32_t Aautoinc = 4096);

    void add(ToglMaterial& Amaterial);
    // Removes the entry of this very material under its current hash, when there is one.
    void remove(const ToglMaterial& Amaterial);
    // The first registered material of the hash run that equals the values; null when none.
    ToglMaterial* search(const ToglMaterialValues& Avalues) const;
    ToglMaterial* search(const ToglMaterial& Amaterial) const { return search(Amaterial.values()); }
    ToglMaterial* getMaterial(int32_t Aind) const {
        return static_cast<ToglMaterial*>(getItemData(Aind)->data);
    }
    // Drops the entries of every material with use count 0, in one pass.
    void removeUnused();
};

// All materials of the process, sorted by id; the registry owns them. Materials are only
// obtained by find-or-create, so every distinct look exists once.
class ToglMaterials : public TDBAbstractSortInt {
    VX_CLASS(ToglMaterials)
public:
    ToglMaterials();
    ~ToglMaterials() override;

    // Frees every material; the next id given is 1 again.
    void reset() override;
    void resetItem(void* Aitem) override;
    const void* getItemKey(const void* Aitem) const override;
    void deleteItem(int32_t Aind) override;

    // Registers a material under the next id, without looking for an equal one and
    // without taking a use.
    ToglMaterial* add(std::unique_ptr<ToglMaterial> Amaterial);
    // A material of a Wavefront material library: "newmtl Aname", then its lines.
    static void writeMtl(const ToglMaterial& Amaterial, TTextOutput& Atop, const std::string& Aname,
                         const std::string& Atexfilename);
    // Find or create. No use is taken: the caller takes its own.
    ToglMaterial* add(const ToglMaterialValues& Avalues);
    ToglMaterial* add(ToglTexture* Atexture, const ToglColor& Acolor, uint16_t Aflags, uint16_t Ablendmode,
                      float Alinewidth) {
        return add(ToglMaterialValues{Atexture, Acolor, Aflags, Ablendmode, Alinewidth});
    }
    // Amaterial's values with another colour.
    ToglMaterial* add(const ToglMaterial& Amaterial, const ToglColor& Acolor);
    ToglMaterial* addC(const ToglColor& Acolor, uint16_t Aflags, uint16_t Ablendmode, float Alinewidth);
    // A colour word: red in bits 16-23, alpha in bits 24-31.
    ToglMaterial* addC(uint32_t Acolor, uint16_t Aflags, uint16_t Ablendmode, float Alinewidth);
    // White with the texture.
    ToglMaterial* addT(ToglTexture* Atexture, uint16_t Aflags, uint16_t Ablendmode, float Alinewidth);
    // White with the texture of a resource; untextured white when there is none.
    ToglMaterial* addR(std::string_view Arid, uint16_t Aflags, uint16_t Ablendmode, float Alinewidth);
    // Red with alpha 0, the default flags, alpha blending, line width 1.
    ToglMaterial* getDefaultMat();

    ToglMaterial* search(const ToglMaterial& Amaterial) const { return m_hashs->search(Amaterial); }
    ToglMaterial* getMaterial(int32_t Aind) const {
        return *static_cast<ToglMaterial* const*>(getItem(Aind));
    }
    ToglMaterial* getMaterialFromId(int32_t Amid) const;
    void use(int32_t Amid);
    void unuse(int32_t Amid);
    // Frees every material with use count 0; the others keep their order and ids.
    void deleteUnusedMaterials();
    bool hasInvalidTextures() const;

    // Reads one material's stream form and returns the find-or-create result.
    ToglMaterial* loadMatFromStream(TDataStreamInterface& Astream);
    static void writeMatToStream(const ToglMaterial& Amaterial, TDataStreamInterface& Astream) {
        Amaterial.writeToStream(Astream);
    }
    // Null for an empty code.
    ToglMaterial* makeMaterial(const std::string& Adefinition, uint16_t Adefaultflags);
    ToglMaterial* makeMaterialAndUse(const std::string& Adefinition, uint16_t Adefaultflags);

    // Changes registered materials, keeping the hash table in step: Adelete clears the
    // bits, else they are set.
    void setFlags(const TDBSortInt& Amids, uint16_t Amatflags, bool Adelete);
    void setColor(const TDBSortInt& Amids, const ToglColor& Acolor);
    // Red in bits 16-23, alpha 0; leaves the changed marks alone.
    void setColor(const TDBSortInt& Amids, int32_t Acolor);
    // Adds the texture ids of the listed textured materials to Atids.
    void getTextures(const TDBSortInt& Amids, TDBSortInt& Atids) const;
    void dump() const;

    int32_t lastmid() const { return m_lastmid; }
    const TDBoglMaterialsHash& hashs() const { return *m_hashs; }

private:
    template <class Change>
    void change(const TDBSortInt& Amids, const Change& Achange);

    int32_t m_lastmid = 0;
    std::unique_ptr<TDBoglMaterialsHash> m_hashs;
};

// The process-wide registries, null outside the program's lifetime.
extern ToglMaterials* oglMaterials;

// Makes both registries (the start-up calls this before anything uses materials).
void createOglRegistries();
// Frees the materials, then the textures they hold; the shutdown calls this while the
// process log and the render engine slot still exist.
void freeOglRegistries();

} // namespace vx
