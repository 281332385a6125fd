/*
 * Translates textures, materials, triangle meshes and instance sets into the engine library's
 * objects and keeps each result under its source's pointer. The caches share lookup, which makes a
 * missing translation, renews a stale one or returns the stored one; each cache supplies its own
 * maker and its own test for staleness. Translating clears the source's change marks where that
 * test reads them. The caches own the results, so a returned pointer lasts only until its source
 * is translated again or its record is dropped.
 */
#include "render/UvreEngineCaches.h"

#include <cmath>
#include <cstring>

#include "engine/binding/renderer.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectHelper.h"
#include "scene/objects/textures/UoglTexturesStored.h"

namespace vx {

VX_REGISTER_CLASS(TvreEngineTextures, TDBAbstractSortObject)
VX_REGISTER_ABSTRACT_CLASS(TvreEngineMaterials, TDBAbstractSortObject)
VX_REGISTER_ABSTRACT_CLASS(TvreEngineMeshs, TDBAbstractSortObject)
VX_REGISTER_CLASS(TvreEngineInstances, TDBAbstractSortObject)

namespace {

// The library takes data addresses as 64-bit integers; going through intptr_t converts at pointer
// width first and widens afterwards.
int64_t address(const void* Adata) {
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(Adata));
}

std::unique_ptr<TVRE_Texture> translateDDS(ToglTextureDDS& Atexture) {
    bool loaded = false;
    const void* data = Atexture.get(loaded, 0);
    auto texture = data ? TVRE_Texture::Factory::GetDDS(address(data), Atexture.size()) : nullptr;
    Atexture.unload(0, false);
    return texture;
}

std::unique_ptr<TVRE_Texture> translateLevels(ToglTextureResmip& Atexture) {
    // levelmax is the highest level number, counted from 0, so a value of 10 means 11 levels.
    auto mip =
        TVRE_MipData::Factory::Get(Atexture.levelmax() + 1, Atexture.level0pxy(), Atexture.level0pxx());
    if (!mip)
        return nullptr;
    for (int32_t level = 0; level <= Atexture.levelmax(); ++level) {
        bool loaded = false;
        // Four bytes a pixel: a level of 256 by 128 is 131072 bytes. A level without data is
        // passed over and the remaining ones are still set.
        if (const void* data = Atexture.get(loaded, level))
            mip->SetLevel(level, address(data), Atexture.width() * Atexture.height() * 4);
        Atexture.unload(0, false);
    }
    return TVRE_Texture::Factory::GetMIP(mip.get());
}

std::unique_ptr<TVRE_Texture> translatePixels(ToglTexture& Atexture) {
    bool loaded = false;
    const void* data = Atexture.get(loaded, 0);
    auto texture =
        data ? TVRE_Texture::Factory::GetRGBA(Atexture.height(), Atexture.width(), address(data)) : nullptr;
    Atexture.unload(0, false);
    return texture;
}

// Each channel may be off by 0.001, so 0.9995 counts as white and 0.99 does not. Alpha is not
// looked at.
bool isWhite(const ToglColor& Acolor) {
    return std::abs(Acolor.r - 1.0) <= 0.001 && std::abs(Acolor.g - 1.0) <= 0.001 &&
           std::abs(Acolor.b - 1.0) <= 0.001;
}

// Any change of the object's vertices or triangle lists since the last translation; the
// marks are cleared, as the translation that follows takes the object as it is now.
bool takeChangeMarks(ToglObject& Aobject) {
    bool changed = Aobject.vertices().changed();
    Aobject.vertices().setUnChanged();
    for (int32_t i = 1; i <= Aobject.maxind(); ++i) {
        // The loop goes on after the first change is found, because the marks of the remaining
        // lists have to be cleared as well.
        ToglObjectIndices& indices = Aobject.getItemIndices(i);
        changed = changed || indices.changed();
        indices.setUnChanged();
    }
    return changed;
}

} // namespace

template <class Source, class Target>
void TvreEngineCache<Source, Target>::deleteSource(Source* Asource) {
    deleteKey(Asource);
}

template <class Source, class Target>
void TvreEngineCache<Source, Target>::resetItem(void* Aitem) {
    // A record owns its translation through a plain pointer, so it has to be deleted by hand, here
    // and in lookup.
    delete static_cast<TRecord*>(Aitem)->target;
}

template <class Source, class Target>
template <class Make, class NeedsRebuild>
Target* TvreEngineCache<Source, Target>::lookup(Source* Asource, Make Amake, NeedsRebuild AneedsRebuild) {
    if (!Asource)
        return nullptr;
    const int32_t ind = getIndex(Asource);
    // Indices count from 1; anything lower means that the source has no record yet.
    if (ind > 0) {
        auto* record = static_cast<TRecord*>(getItem(ind));
        if (AneedsRebuild(record->target)) {
            delete record->target;
            // Cleared before the maker runs, so the record does not point to the deleted object if
            // the maker throws.
            record->target = nullptr;
            record->target = Amake().release();
        }
        return record->target;
    }
    // A null result is recorded too. It is tried again only when the cache's staleness test asks
    // for it, or after the record is gone.
    const TRecord record{Asource, Amake().release()};
    addItem(&record);
    return record.target;
}

// The template bodies stand in this file, so other files can link only against the kinds
// instantiated here; a further kind needs its own line.
template class TvreEngineCache<ToglTexture, TVRE_Texture>;
template class TvreEngineCache<ToglMaterial, TVRE_Material>;
template class TvreEngineCache<ToglObject, TVRE_Mesh>;
template class TvreEngineCache<ToglInstanzStatic, TVRE_Instances>;

// Counts indices, not triangles, and skips lists that are not library meshes: lists of 36 and 6
// with a skipped one of 12 between them give 42.
int32_t getTriangleIndexCount(const ToglObject& Aobject) {
    int32_t count = 0;
    for (int32_t i = 1; i <= Aobject.maxind(); ++i) {
        if (Aobject.getItemData(i)->isVREMesh())
            count += Aobject.getItemIndices(i).maxind();
    }
    return count;
}

// The staleness test is constantly false: a texture is translated once, and a changed image shows
// only after its record has been dropped.
TVRE_Texture* TvreEngineTextures::getTexture(ToglTexture* Asource) {
    return lookup(
        Asource,
        [&] {
            // The special kinds are tried first, since the plain pixel path at the end would
            // accept them as well.
            if (auto* dds = dynamic_cast<ToglTextureDDS*>(Asource))
                return translateDDS(*dds);
            if (auto* levels = dynamic_cast<ToglTextureResmip*>(Asource))
                return translateLevels(*levels);
            return translatePixels(*Asource);
        },
        [](TVRE_Texture*) { return false; });
}

std::unique_ptr<TVRE_Material> TvreEngineMaterials::translate(ToglMaterial& Asource) {
    const ToglColor& c = Asource.color();
    const MvxColor4f color{c.r, c.g, c.b, c.a};
    const int32_t flags = Asource.flags();
    const TVRE_BlendFlag blend = Asource.blendmode() != 0 ? TVRE_BlendFlag_Alpha : TVRE_BlendFlag_Transparent;
    Asource.setUnChanged();
    // A missing texture and one that could not be translated end alike, in the solid colour below.
    if (TVRE_Texture* texture = Asource.texture() ? m_textures->getTexture(Asource.texture()) : nullptr) {
        // White would leave the texture as it is, so the colour is dropped. With blending on it is
        // kept even when white, as its alpha may matter.
        if (isWhite(c) && (flags & MATERIAL_BLEND) == 0)
            return TVRE_Material::Factory::GetTexture(texture, flags, blend);
        return TVRE_Material::Factory::GetTextureColor(texture, color, flags, blend);
    }
    return TVRE_Material::Factory::GetSolidColor(color, flags, blend);
}

TVRE_Material* TvreEngineMaterials::getMaterial(ToglMaterial* Asource) {
    return lookup(
        Asource, [&] { return translate(*Asource); }, [&](TVRE_Material*) { return Asource->changed(); });
}

TVRE_Mesh* TvreEngineMeshs::getMesh(ToglObject* Asource) {
    return lookup(
        Asource,
        [&] {
            // The result is ignored, as the mesh is made in any case; clearing the marks keeps the
            // next lookup from building it a second time.
            takeChangeMarks(*Asource);
            return createTriangleMesh(*Asource);
        },
        [&](TVRE_Mesh* Amesh) {
            // Both tests run: an unchanged count must not leave a mark behind.
            const bool marked = takeChangeMarks(*Asource);
            // A null mesh counts as 0 indices, so an object without mesh triangles is not
            // translated again on every call. If it gains 3 indices, 3 differs from 0 and the mesh
            // is built.
            return marked || getTriangleIndexCount(*Asource) != (Amesh ? Amesh->GetNumIndices() : 0);
        });
}

TVRE_Instances* TvreEngineInstances::getInstance(ToglInstanzStatic* Asource) {
    return lookup(
        Asource,
        [&] {
            Asource->setChanged(false);
            int32_t visible = 0;
            // The factory needs the number in advance, so visible entries are counted first and
            // added in a second pass with the same test. Five entries with two hidden make a set
            // for 3.
            for (int32_t i = 1; i <= Asource->maxind(); ++i)
                visible += Asource->isVisibleInd(i) ? 1 : 0;
            auto instances = TVRE_Instances::Factory::Get(visible);
            for (int32_t i = 1; instances && i <= Asource->maxind(); ++i) {
                if (!Asource->isVisibleInd(i))
                    continue;
                MvxMatrix4f matrix;
                // Copies exactly the bytes of the library matrix, so the source matrix must have
                // the same element type and order.
                std::memcpy(matrix.m, Asource->getItemData(i)->m_matrix.data(), sizeof matrix.m);
                instances->AddInstance(matrix);
            }
            return instances;
        },
        [&](TVRE_Instances*) { return Asource->changed(); });
}

} // namespace vx
