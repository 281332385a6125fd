/*
 * Turns a cull list into draw work grouped by layer and material. Mesh entries go through
 * addObject, which finds or makes the entry for a key by binary search and adds one face per mesh
 * item to its face list; contents that draw themselves are gathered by ToglEngineContents instead.
 * A frame runs init, the adds, then finish: init empties the face lists but keeps the entries, and
 * finish drops those that stayed empty. Faces and keys are plain pointers, so meshes, matrices and
 * instance sets must live until the frame is drawn.
 */
#include "render/UoglEngineDrawlist.h"

#include <functional>

#include "core/UDBSort.h"
#include "render/UoglEngineCulling.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/types/UoglEngineFrustum.h"

namespace vx {

VX_REGISTER_CLASS(ToglEngineDrawlistFaces, TDBAbstractSortObject)
VX_REGISTER_CLASS(ToglEngineDrawlist, TDBAbstract)
VX_REGISTER_CLASS(ToglEngineContents, TDBAbstract)

namespace {

// Material flag of blended materials.
constexpr uint16_t FLAG_BLEND = 4;

} // namespace

ToglEngineDrawlistFaces::ToglEngineDrawlistFaces(int32_t Aautoinc)
    : TDBAbstractSortObject(sizeof(ToglEngineDrawlistFacesData), Aautoinc) {
    // The sort key is the vertex list, which the items of one mesh share, so equal keys must be
    // let in for each item to get its face.
    setAllowdouble(true);
}

// Atyp and Aposition must agree, because getMatrix and getInstances cast the pointer without
// checking the type.
void ToglEngineDrawlistFaces::insert(int32_t Atyp, ToglVertices* Avertices, ToglObjectIndices* Aindices,
                                     int32_t Aftyp, const void* Aposition) {
    const ToglEngineDrawlistFacesData data{Atyp, Aftyp, Avertices, Aindices, Aposition};
    addItem(&data);
}

void ToglEngineDrawlistFaces::addIdent(ToglVertices* Avertices, ToglObjectIndices* Aindices, int32_t Aftyp) {
    insert(ToglEngineDrawlistFacesData::TYP_IDENT, Avertices, Aindices, Aftyp, nullptr);
}

void ToglEngineDrawlistFaces::addSingle(ToglVertices* Avertices, ToglObjectIndices* Aindices, int32_t Aftyp,
                                        const TMatrix* Apmatrix) {
    insert(ToglEngineDrawlistFacesData::TYP_SINGLE, Avertices, Aindices, Aftyp, Apmatrix);
}

void ToglEngineDrawlistFaces::addMulti(ToglVertices* Avertices, ToglObjectIndices* Aindices, int32_t Aftyp,
                                       ToglInstanzStatic* Ainstances) {
    insert(ToglEngineDrawlistFacesData::TYP_MULTI, Avertices, Aindices, Aftyp, Ainstances);
}

ToglEngineDrawlist::ToglEngineDrawlist() : TDBAbstract(sizeof(ToglEngineDrawlistData), 4096) {}

// Virtual calls made from the base destructor no longer reach this class's resetItem, so reset has
// to run here, while the override that frees the face lists still applies.
ToglEngineDrawlist::~ToglEngineDrawlist() {
    reset();
}

// Frees the face list that add made for the entry. Setting the pointer to null makes a second call
// on the same item harmless.
void ToglEngineDrawlist::resetItem(void* Aitem) {
    auto* data = static_cast<ToglEngineDrawlistData*>(Aitem);
    delete data->data;
    data->data = nullptr;
}

// Afrustum is kept for the texture levels of the adds that follow and must outlive them. It may be
// null; the levels are then 0.
void ToglEngineDrawlist::init(ToglEngineFrustum* Afrustum) {
    m_frustum = Afrustum;
    clear();
}

void ToglEngineDrawlist::clear() {
    if (m_rebuild) {
        // Keys may name the deleted material: start again from nothing.
        TDBAbstract::clear();
        // Reset here so that one deletion costs one rebuild and later frames keep their entries
        // again.
        m_rebuild = false;
        return;
    }
    // Entries stay in sorted position, so the next frame finds them by search instead of inserting
    // them anew.
    for (int32_t i = maxind(); i >= 1; --i)
        getItemData(i).data->clear();
}

void ToglEngineDrawlist::finish() {
    // Runs backwards because a deletion shifts the entries behind it: removing entry 3 of 5 leaves
    // 1 and 2, still to be checked, in place.
    for (int32_t i = maxind(); i >= 1; --i)
        if (!getItemData(i).data->hasData())
            deleteItem(i);
}

// Which material went doesn't matter; the next clear drops all entries. That clear must come
// before further adds, since compare reads the flags of the materials stored in the keys.
void ToglEngineDrawlist::event_deleteMaterial(ToglMaterial*) {
    m_rebuild = true;
}

// The tests run from the strongest criterion to the weakest. On one layer an opaque material of
// mode 1 comes before an opaque one of mode 0, and both come before a blended one. The result must
// stay a consistent order, or the search in add would miss existing entries and make second ones.
int32_t ToglEngineDrawlist::compare(const ToglEngineDrawlistDataKey& Akey, int32_t Aind) const {
    const ToglEngineDrawlistDataKey& other = getItemData(Aind).key;
    if (Akey.layer != other.layer)
        return Akey.layer < other.layer ? -1 : 1;
    if (Akey.material == other.material)
        return 0;
    // A null material counts as opaque with blend mode 0.
    const auto flags = [](const ToglMaterial* Am) { return Am ? Am->flags() : 0; };
    const auto blendmode = [](const ToglMaterial* Am) { return Am ? Am->blendmode() : 0; };
    const bool blendA = (flags(Akey.material) & FLAG_BLEND) != 0;
    const bool blendB = (flags(other.material) & FLAG_BLEND) != 0;
    if (blendA != blendB)
        return blendA ? 1 : -1;
    // The signs are swapped against the other tests, which puts the larger mode first.
    if (blendmode(Akey.material) != blendmode(other.material))
        return blendmode(Akey.material) > blendmode(other.material) ? -1 : 1;
    const int32_t midA = ToglMaterial::getMaterialId(Akey.material);
    const int32_t midB = ToglMaterial::getMaterialId(other.material);
    if (midA != midB)
        return midA < midB ? -1 : 1;
    // Distinct materials of one id (unregistered ones) keep entries of their own.
    return std::less<const ToglMaterial*>()(Akey.material, other.material) ? -1 : 1;
}

ToglEngineDrawlistFaces* ToglEngineDrawlist::add(const ToglEngineDrawlistDataKey& Akey, int32_t Alevel) {
    // Indices are 1-based; in an empty list hi is 0 and the loop is skipped.
    int32_t lo = 1, hi = maxind();
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t c = compare(Akey, mid);
        if (c == 0) {
            auto& entry = *static_cast<ToglEngineDrawlistData*>(getItem(mid));
            entry.levelmin = std::min(entry.levelmin, Alevel);
            entry.levelmax = std::max(entry.levelmax, Alevel);
            return entry.data;
        }
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    // After a failed search lo is the place of the first entry sorting behind Akey, and lo - 1 is
    // the number of entries before it. With three entries and a key between the second and third,
    // lo ends at 3 and 2 is passed. The new list belongs to the entry; it lives on the heap, so
    // the returned pointer stays valid when entries shift.
    const ToglEngineDrawlistData entry{Akey, Alevel, Alevel, new ToglEngineDrawlistFaces(64)};
    return getItemData(addItemAt(lo - 1, &entry)).data;
}

void ToglEngineDrawlist::addObject(int32_t Alayer, ToglMaterial* Amaterial, ToglObject* Aobject, int32_t Atyp,
                                   const void* Aposition) {
    // Only a single matrix changes the sphere the level is based on; identity and instanced meshes
    // use the mesh's sphere as it is.
    const auto level = [&](const ToglMaterial* Am) {
        if (!m_frustum)
            return 0;
        if (Atyp == ToglEngineDrawlistFacesData::TYP_SINGLE)
            return m_frustum->calcTextureLevel(Am, Aobject->getBoundSphere(),
                                               *static_cast<const TMatrix*>(Aposition));
        return m_frustum->calcTextureLevel(Am, Aobject->getBoundSphere());
    };
    // With a given material one search serves all items. A mesh without items still gets an entry
    // this way, which finish removes.
    ToglEngineDrawlistFaces* shared = Amaterial ? add({Alayer, Amaterial}, level(Amaterial)) : nullptr;
    for (int32_t i = 1; i <= Aobject->maxind(); ++i) {
        const ToglObjectData& item = *Aobject->getItemData(i);
        ToglEngineDrawlistFaces* faces = shared ? shared : add({Alayer, item.material}, level(item.material));
        switch (Atyp) {
        case ToglEngineDrawlistFacesData::TYP_IDENT:
            faces->addIdent(&Aobject->vertices(), item.indices, item.typ);
            break;
        case ToglEngineDrawlistFacesData::TYP_SINGLE:
            faces->addSingle(&Aobject->vertices(), item.indices, item.typ,
                             static_cast<const TMatrix*>(Aposition));
            break;
        // The const_cast only takes back the const added by passing through const void*: addMulti
        // received the set as non-const.
        default:
            faces->addMulti(&Aobject->vertices(), item.indices, item.typ,
                            static_cast<ToglInstanzStatic*>(const_cast<void*>(Aposition)));
        }
    }
}

void ToglEngineDrawlist::add(const ToglEngineCulling& Acullscene) {
    for (int32_t i = 1; i <= Acullscene.maxind(); ++i) {
        const ToglEngineCullingData& entry = Acullscene.getItemData(i);
        switch (entry.m_typ) {
        case ToglEngineCullingData::TYP_OBJECT:
            addIdent(entry.m_layer, entry.getRefObj());
            break;
        case ToglEngineCullingData::TYP_PLACED:
            addSingle(entry.m_layer, entry.getRefObj(), entry.getMatrix());
            break;
        case ToglEngineCullingData::TYP_INSTANCES:
            addMulti(entry.m_layer, entry.getRefObj(), entry.getInstances());
            break;
        // Contents end up here; ToglEngineContents::add picks them from the same cull list.
        default:
            break;
        }
    }
}

void ToglEngineDrawlist::addIdent(int32_t Alayer, ToglObject* Aobject) {
    addObject(Alayer, nullptr, Aobject, ToglEngineDrawlistFacesData::TYP_IDENT, nullptr);
}

void ToglEngineDrawlist::addSingle(int32_t Alayer, ToglObject* Aobject, const TMatrix* Apmatrix) {
    addObject(Alayer, nullptr, Aobject, ToglEngineDrawlistFacesData::TYP_SINGLE, Apmatrix);
}

void ToglEngineDrawlist::addMulti(int32_t Alayer, ToglObject* Aobject, ToglInstanzStatic* Ainstances) {
    addObject(Alayer, nullptr, Aobject, ToglEngineDrawlistFacesData::TYP_MULTI, Ainstances);
}

// A null Amaterial makes this behave like the overload without one.
void ToglEngineDrawlist::addIdent(int32_t Alayer, ToglMaterial* Amaterial, ToglObject* Aobject) {
    addObject(Alayer, Amaterial, Aobject, ToglEngineDrawlistFacesData::TYP_IDENT, nullptr);
}

void ToglEngineDrawlist::addSingle(int32_t Alayer, ToglMaterial* Amaterial, ToglObject* Aobject,
                                   const TMatrix* Apmatrix) {
    addObject(Alayer, Amaterial, Aobject, ToglEngineDrawlistFacesData::TYP_SINGLE, Apmatrix);
}

void ToglEngineDrawlist::addMulti(int32_t Alayer, ToglMaterial* Amaterial, ToglObject* Aobject,
                                  ToglInstanzStatic* Ainstances) {
    addObject(Alayer, Amaterial, Aobject, ToglEngineDrawlistFacesData::TYP_MULTI, Ainstances);
}

// Adds to what Alayers already holds. Entries without faces count too, so between init and finish
// a layer left from an earlier frame is still reported.
void ToglEngineDrawlist::getUsedLayers(int32_t Alayermin, int32_t Alayermax, TDBSortInt& Alayers) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const int32_t layer = getItemData(i).key.layer;
        if (layer >= Alayermin && layer <= Alayermax && !Alayers.contains(layer))
            Alayers.add(layer);
    }
}

ToglEngineContents::ToglEngineContents(int32_t Aautoinc)
    : TDBAbstract(sizeof(ToglEngineContentsData), Aautoinc) {}

// Keeps the cull order without sorting by layer, so whoever draws must read the layer of each
// entry.
void ToglEngineContents::add(const ToglEngineCulling& Acullscene) {
    for (int32_t i = 1; i <= Acullscene.maxind(); ++i) {
        const ToglEngineCullingData& entry = Acullscene.getItemData(i);
        if (entry.m_typ == ToglEngineCullingData::TYP_CONTENT)
            addContent(entry.m_layer, entry.getContent());
    }
}

void ToglEngineContents::addContent(int32_t Alayer, ToglContentBaseInterface* Acontent) {
    const ToglEngineContentsData data{Alayer, Acontent};
    addItem(&data);
}

} // namespace vx
