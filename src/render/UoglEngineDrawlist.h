#pragma once

#include <cstdint>

#include "core/UDBAbstract.h"
#include "core/UDBObject.h"
#include "core/UUtilsMatrix.h"

namespace vx {

class ToglContentBaseInterface;
class ToglEngineCulling;
class ToglEngineFrustum;
class ToglInstanzStatic;
class ToglMaterial;
class ToglObject;
class ToglObjectIndices;
class ToglVertices;
class TDBSortInt;

// One face to draw: an index list over a vertex list, as the mesh has it, under a matrix, or
// repeated by an instance set.
struct ToglEngineDrawlistFacesData {
    static constexpr int32_t TYP_IDENT = 0;
    static constexpr int32_t TYP_SINGLE = 1;
    static constexpr int32_t TYP_MULTI = 2;

    int32_t typ;
    int32_t ftyp; // the item's face type: 0 lines, 1 triangles
    ToglVertices* vertices;
    ToglObjectIndices* indices;
    // The matrix (TYP_SINGLE) or the instance set (TYP_MULTI); null for TYP_IDENT.
    const void* position;

    const TMatrix* getMatrix() const { return static_cast<const TMatrix*>(position); }
    ToglInstanzStatic* getInstances() const {
        return static_cast<ToglInstanzStatic*>(const_cast<void*>(position));
    }
};

// The faces of one draw-list entry, ordered by vertex list so that faces sharing one stand
// together and its arrays are bound once.
class ToglEngineDrawlistFaces : public TDBAbstractSortObject {
    VX_CLASS(ToglEngineDrawlistFaces)
public:
    explicit ToglEngineDrawlistFaces(int32_t Aautoinc = 64);

    const void* getItemKey(const void* Aitem) const override {
        return &static_cast<const ToglEngineDrawlistFacesData*>(Aitem)->vertices;
    }
    void addIdent(ToglVertices* Avertices, ToglObjectIndices* Aindices, int32_t Aftyp);
    void addSingle(ToglVertices* Avertices, ToglObjectIndices* Aindices, int32_t Aftyp,
                   const TMatrix* Apmatrix);
    void addMulti(ToglVertices* Avertices, ToglObjectIndices* Aindices, int32_t Aftyp,
                  ToglInstanzStatic* Ainstances);
    // 1-based.
    const ToglEngineDrawlistFacesData& getItemData(int32_t Aind) const {
        return *static_cast<const ToglEngineDrawlistFacesData*>(getItem(Aind));
    }

private:
    void insert(int32_t Atyp, ToglVertices* Avertices, ToglObjectIndices* Aindices, int32_t Aftyp,
                const void* Aposition);
};

struct ToglEngineDrawlistDataKey {
    int32_t layer;
    ToglMaterial* material;
};

struct ToglEngineDrawlistData {
    ToglEngineDrawlistDataKey key;
    int32_t levelmin, levelmax;    // the texture levels the faces asked for
    ToglEngineDrawlistFaces* data; // owned
};

// The faces of a pass regrouped by layer and material, in drawing order: layers ascending;
// in a layer opaque materials first, then blended ones by descending blend mode; then by
// material id. Entries and face lists are kept from frame to frame and only emptied, so an
// unchanged scene allocates nothing; a deleted material empties the list at the next init.
class ToglEngineDrawlist : public TDBAbstract {
    VX_CLASS(ToglEngineDrawlist)
public:
    ToglEngineDrawlist();
    ~ToglEngineDrawlist() override;

    void resetItem(void* Aitem) override;
    void init(ToglEngineFrustum* Afrustum);
    // Empties the face lists and keeps the entries; after a material deletion drops them.
    void clear() override;
    // Drops the entries that got no face.
    void finish();
    void event_deleteMaterial(ToglMaterial* Amaterial);

    // The face list of the entry of Akey (made when new), its level range widened by Alevel.
    ToglEngineDrawlistFaces* add(const ToglEngineDrawlistDataKey& Akey, int32_t Alevel);
    // Every mesh of the cull list, each item under its material; contents are left out.
    void add(const ToglEngineCulling& Acullscene);
    // One mesh, each item under its own material.
    void addIdent(int32_t Alayer, ToglObject* Aobject);
    void addSingle(int32_t Alayer, ToglObject* Aobject, const TMatrix* Apmatrix);
    void addMulti(int32_t Alayer, ToglObject* Aobject, ToglInstanzStatic* Ainstances);
    // One mesh, all items under Amaterial.
    void addIdent(int32_t Alayer, ToglMaterial* Amaterial, ToglObject* Aobject);
    void addSingle(int32_t Alayer, ToglMaterial* Amaterial, ToglObject* Aobject, const TMatrix* Apmatrix);
    void addMulti(int32_t Alayer, ToglMaterial* Amaterial, ToglObject* Aobject,
                  ToglInstanzStatic* Ainstances);
    // Adds each layer between the bounds (inclusive) that has an entry.
    void getUsedLayers(int32_t Alayermin, int32_t Alayermax, TDBSortInt& Alayers) const;

    // 1-based.
    const ToglEngineDrawlistData& getItemData(int32_t Aind) const {
        return *static_cast<const ToglEngineDrawlistData*>(getItem(Aind));
    }
    bool isRebuild() const { return m_rebuild; }

private:
    // Negative when Akey sorts before entry Aind, 0 for its own entry.
    int32_t compare(const ToglEngineDrawlistDataKey& Akey, int32_t Aind) const;
    // Adds the items of a mesh; Amaterial null: each item's own. Aposition as in the faces.
    void addObject(int32_t Alayer, ToglMaterial* Amaterial, ToglObject* Aobject, int32_t Atyp,
                   const void* Aposition);

    ToglEngineFrustum* m_frustum = nullptr;
    bool m_rebuild = false;
};

struct ToglEngineContentsData {
    int32_t layer;
    ToglContentBaseInterface* renderable;
};

// The contents of a pass that draw themselves, with their layers, in cull-list order.
class ToglEngineContents : public TDBAbstract {
    VX_CLASS(ToglEngineContents)
public:
    explicit ToglEngineContents(int32_t Aautoinc = 64);
    void init() { clear(); }
    void finish() {}
    void add(const ToglEngineCulling& Acullscene);
    void addContent(int32_t Alayer, ToglContentBaseInterface* Acontent);
    // 1-based.
    const ToglEngineContentsData& getItemData(int32_t Aind) const {
        return *static_cast<const ToglEngineContentsData*>(getItem(Aind));
    }
};

} // namespace vx
