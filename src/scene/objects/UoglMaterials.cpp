/*
 * Implements the registry that hands out shared materials. An array sorted by id owns them, and a
 * second table, sorted by the hash of their values, refers to the same objects so that an equal
 * definition is found quickly. The adding methods end in a lookup there and create a material with
 * the next id only when nothing matches. Both tables have to stay in step: a material leaves the
 * hash table before its values change or it is deleted. Handing out a material does not count as a
 * use; callers add and drop uses themselves.
 */
#include "scene/objects/UoglMaterials.h"

#include <cstdio>

#include "core/UDataStream.h"
#include "core/UTextOutput.h"
#include "scene/objects/UoglRegistryItems.h"
#include "scene/objects/textures/UoglTexture.h"

namespace vx {

VX_REGISTER_CLASS(TDBoglMaterialsHash, TDBSortHashObjectMap)
VX_REGISTER_CLASS(ToglMaterials, TDBAbstractSortInt)

ToglMaterials* oglMaterials = nullptr;

// --- TDBoglMaterialsHash -------------------------------------------------------------

TDBoglMaterialsHash::TDBoglMaterialsHash(int32_t Aautoinc) : TDBSortHashObjectMap(Aautoinc) {
    // Equal keys must be allowed: different definitions can share a CRC-32, and changing
    // registered materials can make two of them alike.
    setAllowdouble(true);
}

void TDBoglMaterialsHash::add(ToglMaterial& Amaterial) {
    TDBSortHashObjectMap::add(Amaterial.getHash(), &Amaterial);
}

// Finds the entry by the material's present values, so it has to be called before they change.
// Within the run of equal hashes it compares addresses, because another material there may look
// the same.
void TDBoglMaterialsHash::remove(const ToglMaterial& Amaterial) {
    const uint32_t hash = Amaterial.getHash();
    const int32_t first = searchIndexMode(hash, SEARCH_MODE_FIRST_EQUAL);
    // Items count from 1, so a search result below that is raised to 1. The key test then ends the
    // loop at once if the first item has another hash.
    for (int32_t i = std::max(first, 1); i <= maxind() && keyAt(i) == hash; ++i) {
        if (getItemData(i)->data == &Amaterial) {
            deleteItem(i);
            return;
        }
    }
}

ToglMaterial* TDBoglMaterialsHash::search(const ToglMaterialValues& Avalues) const {
    const uint32_t hash = ToglMaterial::getHash(Avalues);
    const int32_t first = searchIndexMode(hash, SEARCH_MODE_FIRST_EQUAL);
    for (int32_t i = std::max(first, 1); i <= maxind() && keyAt(i) == hash; ++i) {
        ToglMaterial* material = getMaterial(i);
        // An equal hash is not proof enough, as different values can collide, so the values
        // themselves decide.
        if (material->isEqual(Avalues))
            return material;
    }
    return nullptr;
}

// Closes the gaps in one pass and keeps the order, so the table stays sorted. With use counts 1,
// 0, 2 the third entry moves to place 2 and the table ends there.
void TDBoglMaterialsHash::removeUnused() {
    int32_t kept = 0;
    for (int32_t i = 1; i <= maxind(); ++i) {
        if (getMaterial(i)->usecount() != 0) {
            if (++kept != i)
                *getItemData(kept) = *getItemData(i);
        }
    }
    setMaxind(kept);
}

// --- ToglMaterials -------------------------------------------------------------------

ToglMaterials::ToglMaterials()
    : TDBAbstractSortInt(sizeof(ToglMaterial*), 4096), m_hashs(std::make_unique<TDBoglMaterialsHash>()) {}

ToglMaterials::~ToglMaterials() {
    // Has to happen in this destructor: once it is done, virtual calls no longer reach this
    // class's resetItem, which frees the materials.
    reset();
}

void ToglMaterials::reset() {
    // The hash table only refers to the materials: empty it before they go.
    m_hashs->reset();
    TDBAbstractSortInt::reset();
    // Numbering starts over, so ids remembered from before a reset may later belong to other
    // materials.
    m_lastmid = 0;
}

// An item is a pointer to a material, so Aitem is the address of that pointer. Deleting here is
// what makes the array the owner.
void ToglMaterials::resetItem(void* Aitem) {
    auto& material = *static_cast<ToglMaterial**>(Aitem);
    delete material;
    material = nullptr;
}

const void* ToglMaterials::getItemKey(const void* Aitem) const {
    return &(*static_cast<ToglMaterial* const*>(Aitem))->m_mid;
}

void ToglMaterials::deleteItem(int32_t Aind) {
    // Comes first because finding the hash entry needs the material's values, which may be gone
    // after the deletion below.
    m_hashs->remove(*getMaterial(Aind));
    TDBAbstractSortInt::deleteItem(Aind);
}

// Takes over the material without looking for an equal one; it must not be null. The id is set
// before the material enters the array, which is sorted by it.
ToglMaterial* ToglMaterials::add(std::unique_ptr<ToglMaterial> Amaterial) {
    ToglMaterial* material = Amaterial.release();
    material->setMid(++m_lastmid);
    m_hashs->add(*material);
    // Ids only grow, so the new item belongs at the end.
    setManualsort(true);
    addItem(&material);
    setManualsort(false);
    return material;
}

// Find or create. An existing match is returned with its use count unchanged, so a caller that
// keeps the result has to call use(), or deleteUnusedMaterials may take it away.
ToglMaterial* ToglMaterials::add(const ToglMaterialValues& Avalues) {
    if (ToglMaterial* found = m_hashs->search(Avalues))
        return found;
    return add(std::make_unique<ToglMaterial>(Avalues.texture, Avalues.color, Avalues.flags,
                                              Avalues.blendmode, Avalues.linewidth));
}

ToglMaterial* ToglMaterials::add(const ToglMaterial& Amaterial, const ToglColor& Acolor) {
    ToglMaterialValues values = Amaterial.values();
    values.color = Acolor;
    return add(values);
}

ToglMaterial* ToglMaterials::addC(const ToglColor& Acolor, uint16_t Aflags, uint16_t Ablendmode,
                                  float Alinewidth) {
    return add(nullptr, Acolor, Aflags, Ablendmode, Alinewidth);
}

ToglMaterial* ToglMaterials::addC(uint32_t Acolor, uint16_t Aflags, uint16_t Ablendmode, float Alinewidth) {
    ToglColor color;
    color.initw(Acolor, false);
    return addC(color, Aflags, Ablendmode, Alinewidth);
}

ToglMaterial* ToglMaterials::addT(ToglTexture* Atexture, uint16_t Aflags, uint16_t Ablendmode,
                                  float Alinewidth) {
    return add(Atexture, ToglColor{1, 1, 1, 1}, Aflags, Ablendmode, Alinewidth);
}

ToglMaterial* ToglMaterials::addR(std::string_view Arid, uint16_t Aflags, uint16_t Ablendmode,
                                  float Alinewidth) {
    // Without a texture registry the result is a plain white material, not null.
    return addT(oglTextures ? oglTextures->addRes(Arid) : nullptr, Aflags, Ablendmode, Alinewidth);
}

ToglMaterial* ToglMaterials::getDefaultMat() {
    return addC(0x00FF0000u, MATERIAL_DEFAULT_FLAGS, MATERIAL_BLEND_ALPHA, 1.0f);
}

// Gives null for an unknown id. Ids start at 1, so 0, the id reported for a null material, finds
// nothing, and use and unuse then do nothing.
ToglMaterial* ToglMaterials::getMaterialFromId(int32_t Amid) const {
    const int32_t ind = searchIndex(Amid);
    return ind > 0 ? getMaterial(ind) : nullptr;
}

void ToglMaterials::use(int32_t Amid) {
    if (ToglMaterial* material = getMaterialFromId(Amid))
        material->use();
}

void ToglMaterials::unuse(int32_t Amid) {
    if (ToglMaterial* material = getMaterialFromId(Amid))
        material->unuse();
}

void ToglMaterials::deleteUnusedMaterials() {
    // One pass over each array instead of a deletion (and a move of everything behind it)
    // per material: environment runs leave tens of thousands behind.
    m_hashs->removeUnused();
    takeUnusedItems<ToglMaterial>(*this);
}

bool ToglMaterials::hasInvalidTextures() const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getMaterial(i)->hasInvalidTexture())
            return true;
    return false;
}

ToglMaterial* ToglMaterials::loadMatFromStream(TDataStreamInterface& Astream) {
    ToglMaterialValues values;
    ToglMaterial::loadFromStream(Astream, values);
    return add(values);
}

// An empty definition gives null; otherwise equal definitions yield the same material.
ToglMaterial* ToglMaterials::makeMaterial(const std::string& Adefinition, uint16_t Adefaultflags) {
    ToglMaterialValues values;
    return ToglMaterial::getMaterialDef(Adefinition, values, Adefaultflags) ? add(values) : nullptr;
}

ToglMaterial* ToglMaterials::makeMaterialAndUse(const std::string& Adefinition, uint16_t Adefaultflags) {
    ToglMaterial* material = makeMaterial(Adefinition, Adefaultflags);
    if (material)
        material->use();
    return material;
}

// Takes each material out under its old hash, changes it and files it again under the new one.
// Changed the other way round, the old entry could no longer be found. Ids stay, and materials
// that become equal are not merged: two that are both set to white remain two entries with their
// own ids.
template <class Change>
void ToglMaterials::change(const TDBSortInt& Amids, const Change& Achange) {
    for (int32_t i = 1; i <= Amids.maxind(); ++i) {
        ToglMaterial* material = getMaterialFromId(Amids.getItemData(i));
        if (!material)
            continue;
        m_hashs->remove(*material);
        Achange(*material);
        m_hashs->add(*material);
    }
}

void ToglMaterials::setFlags(const TDBSortInt& Amids, uint16_t Amatflags, bool Adelete) {
    change(Amids, [&](ToglMaterial& Amaterial) {
        // Clearing flag 1 turns 417 into 416, and setting flag 2 turns it into 419; the other bits
        // stay as they are.
        Amaterial.setFlags(Adelete ? Amaterial.flags() & ~Amatflags : Amaterial.flags() | Amatflags);
    });
}

void ToglMaterials::setColor(const TDBSortInt& Amids, const ToglColor& Acolor) {
    change(Amids, [&](ToglMaterial& Amaterial) { Amaterial.setColor(Acolor); });
}

void ToglMaterials::setColor(const TDBSortInt& Amids, int32_t Acolor) {
    change(Amids, [&](ToglMaterial& Amaterial) { Amaterial.m_color.initi(Acolor, false); });
}

void ToglMaterials::getTextures(const TDBSortInt& Amids, TDBSortInt& Atids) const {
    for (int32_t i = 1; i <= Amids.maxind(); ++i) {
        const ToglMaterial* material = getMaterialFromId(Amids.getItemData(i));
        // Unknown ids and materials without a texture add nothing to the result.
        if (material && material->hasTexture())
            Atids.add(material->texture()->tid);
    }
}

void ToglMaterials::dump() const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        getMaterial(i)->dump();
        std::printf("\n");
    }
}

// Creates only what is not there yet, so repeated calls leave existing registries alone.
void createOglRegistries() {
    if (!oglTextures)
        oglTextures = new ToglTextures(64);
    if (!oglMaterials)
        oglMaterials = new ToglMaterials();
}

void freeOglRegistries() {
    // Materials hold uses of textures: they go first.
    delete oglMaterials;
    // Cleared so that createOglRegistries can build a new registry afterwards; deleting a null
    // pointer does nothing, so a second call is harmless.
    oglMaterials = nullptr;
    delete oglTextures;
    oglTextures = nullptr;
}

void ToglMaterials::writeMtl(const ToglMaterial& Amaterial, TTextOutput& Atop, const std::string& Aname,
                             const std::string& Atexfilename) {
    // The newmtl statement opens an entry, and the lines written after it belong to that name. The
    // name comes from the caller, as a material itself has only an id.
    Atop.writeln("newmtl " + Aname);
    Amaterial.writeMtl(Atop, Atexfilename);
}

} // namespace vx
