#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBSort.h"
#include "platform/Guid.h"

namespace vx {

class TDataStreamInterface;
class TXMLTag;
class ToglImportTextureGeneratorInterface;
class ToglMetadataInterface;
class ToglObject;
struct ToglColor;

// Registered objects by the hash of their metadata, so that an object imported or derived
// once is found again from an equal record. Equal hashes stand side by side in the order
// they were added. Entries are appended to a short unsorted tail that is merged into the
// sorted part once it grows past a bound tied to the square root of the count: registering
// a million objects then costs a few merges instead of a shift of the whole index per
// object, and a search still costs a binary search plus a scan of the tail.
class TDBoglObjectsHash : public TDBSortHashObjectMap {
    VX_CLASS(TDBoglObjectsHash)
public:
    explicit TDBoglObjectsHash(int32_t Aautoinc = 4096);

    // Enters the object when it carries metadata whose hash is not 0.
    void add(ToglObject* Aobject);
    // Removes the object's entry; nothing when it has none.
    void deleteObject(const ToglObject* Aobject);
    // Clears the object's reference in its entry, which deleteForgottenObjects removes.
    void forget(const ToglObject* Aobject);
    // Removes every forgotten entry in one sweep.
    void deleteForgottenObjects();
    // The first registered object whose metadata equals Ametadata, or null.
    ToglObject* search(const ToglMetadataInterface& Ametadata) const;

    void reset() override;
    void clear() override;

private:
    // The index of the entry of Aobject under Ahash, 0 when none.
    int32_t find(uint32_t Ahash, const ToglObject* Aobject) const;
    // Sorts the tail and merges it into the sorted part.
    void settle();
    // Calls Avisit(index) for every entry with hash Ahash in the order they were added,
    // until it answers true; gives that index, else 0.
    template <class Visit>
    int32_t walk(uint32_t Ahash, const Visit& Avisit) const;

    int32_t m_sorted = 0;
};

// The shared 3-D objects of one scene or one generation run. Every object gets an id here
// (ids start at 1 and only grow until reset); objects that carry metadata are found again
// by it, so an import or a derivation happens once and contents share the result. The
// registry frees objects only when asked: deleting them, deleting the unused ones, reset
// and destruction.
class ToglObjects : public TDBAbstractSortInt {
    VX_CLASS(ToglObjects)
public:
    explicit ToglObjects(bool Aownobjects = true);
    ~ToglObjects() override;

    bool ownobjects() const { return m_ownobjects; }
    int32_t lastoid() const { return m_lastoid; }
    const TDBoglObjectsHash& hashs() const { return *m_hashs; }

    // A registry is not copied: contents move their objects with setRefObjSource.
    void assign(const TDBAbstract&) override {}
    // Deletes the unused objects, then all others; ids start again at 1.
    void reset() override;
    void resetItem(void* Aitem) override;
    void deleteItem(int32_t Aind) override;

    // Gives the object the next id, indexes it by its metadata and registers it.
    ToglObject* add(ToglObject* Aobject);
    ToglObject* add(std::unique_ptr<ToglObject> Aobject);
    // Bracket a change of a registered object's metadata, so that the index follows it.
    void beforeUpdate(ToglObject* Aobject);
    void updated(ToglObject* Aobject);

    // Deletes the object when no content uses it.
    void tryDelete(ToglObject* Aobject);
    void deleteObject(ToglObject* Aobject);
    // Deletes the objects of these ids, the last first.
    void deleteObjects(const TDBSortInt& Aoids);
    // Deletes every object whose use count is 0. Objects freed here release the bases
    // they were derived from; a base that thereby falls unused goes too.
    void deleteUnusedObjects();

    ToglObject* getObject(int32_t Aind) const { return item(Aind).object; }
    // The object of that id, or null.
    ToglObject* getObjectFromId(int32_t Aoid) const;

    // For objects read from a model file, a registered copy whose mesh is stored with the
    // scene, so that an exported scene does not depend on that file; other objects
    // themselves.
    ToglObject* getObjectExportable(ToglObject* Aobject);

    // The material ids of the objects of these ids.
    void getMaterials(TDBSortInt& mids, const TDBSortInt& Aoids) const;
    void getMaterials(TDBSortInt& mids, int32_t Aoid) const;
    // The resource tags of the objects of these ids that were loaded from resources.
    void getTags(TDBSortInt& tags, const TDBSortInt& Aoids) const;

    ToglObject* searchObject(const ToglMetadataInterface& Ametadata) const {
        return m_hashs->search(Ametadata);
    }

    // The registered object that Ametadata describes: found again, or made and
    // registered. Ametadata is taken over (and becomes null) only when a new object is
    // made; otherwise it stays the caller's. Generated records need Astream for their mesh.
    ToglObject* loadItemFromMetadata(std::unique_ptr<ToglMetadataInterface>& metadata,
                                     TDataStreamInterface* Astream);
    ToglObject* loadItemFromResource(const std::string& AresourceId);
    ToglObject* loadItemFromStreamFile(const std::string& Astreamfile);
    ToglObject* loadItemFromFile(const std::string& Afilename);
    ToglObject* loadItemFromFile(const std::string& Afilename,
                                 ToglImportTextureGeneratorInterface* AtextureGenerator);

    // One object of a scene stream: its metadata's class name and record, and its mesh
    // when it cannot be rebuilt from the record. Reading gives whether an object came of
    // it; nothing is made once the stream has failed.
    bool loadItemFromStream(ToglObject*& obj, TDataStreamInterface& Astream);
    static void writeItemToStream(const ToglObject& Aobj, TDataStreamInterface& Astream);
    // The same as attributes of a scene XML element; objects without metadata are not
    // written (false).
    bool loadItemFromXML(ToglObject*& obj, const TXMLTag& Axmltag);
    static bool writeItemToXML(const ToglObject& Aobj, TXMLTag& Axmltag);

    // An empty metadata record of a stored class name, null for a name that is not a
    // metadata kind or whose kind is not part of this program.
    static std::unique_ptr<ToglMetadataInterface> createMetadata(const std::string& Aclassname);

    // Colour and transparency variants of an object, and the way back. Variants of objects
    // that can be loaded again are shared through their records like the objects they
    // come from; other variants are new copies that hold their base. With managed false
    // the recoloured copy is not registered yet and the caller adds it.
    ToglObject* getObjectRecolored(ToglObject* Aobject, const ToglColor& Acolor, bool AuseTexture,
                                   bool& managed);
    ToglObject* getObjectRecolored(ToglObject* Aobject, const ToglColor& Acolor, bool AuseTexture);
    ToglObject* getObjectTransparency(ToglObject* Aobject, double Aalpha);
    // The object without the colour or transparency given to it above.
    ToglObject* resetMaterialInjection(ToglObject* Aobject);
    // The object made from the shape of that global id, or null.
    ToglObject* searchGISObject(const TGUID& AglobalId) const;
    // The generated record for a mesh derived from an imported one (cut out of it, say),
    // keeping what identifies the import; null for records that are not imports.
    static std::unique_ptr<ToglMetadataInterface> createGeneratedMetadata(const ToglMetadataInterface& Amd);

private:
    struct TItem {
        int32_t oid;
        ToglObject* object;
    };
    const TItem& item(int32_t Aind) const { return *static_cast<const TItem*>(TDBAbstract::getItem(Aind)); }
    // One pass of deleteUnusedObjects; gives whether it deleted anything.
    bool deleteUnusedPass();
    // Frees an owned object, after which its slot holds null.
    void release(TItem& Aitem);
    ToglObject* loadNew(std::unique_ptr<ToglMetadataInterface>& metadata, TDataStreamInterface* Astream);
    // A copy of the registered base of a coloured or see-through import record with that
    // colour or alpha applied, not yet registered; null when the base cannot be had.
    std::unique_ptr<ToglObject> makeImportVariant(const ToglMetadataInterface& Avariant);

    bool m_ownobjects;
    int32_t m_lastoid = 0;
    std::unique_ptr<TDBoglObjectsHash> m_hashs;
};

} // namespace vx
