#pragma once

#include <cstdint>
#include <memory>

#include "core/UDBObject.h"

namespace vx {

class ToglInstanzStatic;
class ToglMaterial;
class ToglObject;
class ToglTexture;
class TVRE_Instances;
class TVRE_Material;
class TVRE_Mesh;
class TVRE_Texture;

// The engine library draws only its own objects, so the engine-library render engine
// translates the program's textures, materials, meshes and instance sets on first use and
// keeps the translation until the source reports a change or goes. A record holds the
// source (not owned) and the library object made from it (owned, possibly null: a source
// that gives nothing is not tried again until its record goes).
template <class Source, class Target>
class TvreEngineCache : public TDBAbstractSortObject {
public:
    // Frees the library object of Asource; a source without record is ignored.
    void deleteSource(Source* Asource);
    void resetItem(void* Aitem) override;

protected:
    struct TRecord {
        TObject* source;
        Target* target;
    };

    TvreEngineCache() : TDBAbstractSortObject(sizeof(TRecord), 4096) {}
    ~TvreEngineCache() override { reset(); }

    // The library object of Asource: made by Amake on first use, and again when
    // AneedsRebuild answers true for the one held.
    template <class Make, class NeedsRebuild>
    Target* lookup(Source* Asource, Make Amake, NeedsRebuild AneedsRebuild);
};

class TvreEngineTextures : public TvreEngineCache<ToglTexture, TVRE_Texture> {
    VX_CLASS(TvreEngineTextures)
public:
    // Translated once for the life of its record: a DDS image as it is, mip-mapped
    // resource levels one by one, any other texture from its RGBA pixels. The texture's
    // loaded data is released afterwards.
    TVRE_Texture* getTexture(ToglTexture* Asource);
    void event_deleteTexture(ToglTexture* Asource) { deleteSource(Asource); }
};

class TvreEngineMaterials : public TvreEngineCache<ToglMaterial, TVRE_Material> {
    VX_CLASS(TvreEngineMaterials)
public:
    explicit TvreEngineMaterials(TvreEngineTextures* Atextures) : m_textures(Atextures) {}
    // Made again after the material's changed mark was set; the mark is cleared.
    TVRE_Material* getMaterial(ToglMaterial* Asource);
    void event_deleteMaterial(ToglMaterial* Asource) { deleteSource(Asource); }

private:
    std::unique_ptr<TVRE_Material> translate(ToglMaterial& Asource);

    TvreEngineTextures* m_textures;
};

class TvreEngineMeshs : public TvreEngineCache<ToglObject, TVRE_Mesh> {
    VX_CLASS(TvreEngineMeshs)
public:
    explicit TvreEngineMeshs(TvreEngineMaterials* Amaterials) : m_materials(Amaterials) {}
    // One triangle mesh of all triangle items in item order; null without triangles. Made
    // again after a change of the vertex list or of an item's index list (the marks are
    // cleared), or when the triangle entries no longer add up to the mesh's count.
    TVRE_Mesh* getMesh(ToglObject* Asource);
    void event_deleteObject(ToglObject* Asource) { deleteSource(Asource); }
    TvreEngineMaterials* materials() const { return m_materials; }

private:
    TvreEngineMaterials* m_materials;
};

class TvreEngineInstances : public TvreEngineCache<ToglInstanzStatic, TVRE_Instances> {
    VX_CLASS(TvreEngineInstances)
public:
    // The matrices of the visible instances in set order; made again after the set's
    // changed mark was set, which every translation clears.
    TVRE_Instances* getInstance(ToglInstanzStatic* Asource);
    void event_deleteInstance(ToglInstanzStatic* Asource) { deleteSource(Asource); }
};

// The entries of the triangle items that have any, as the mesh holds them one after
// another: the number of entries in all of them.
int32_t getTriangleIndexCount(const ToglObject& Aobject);

} // namespace vx
