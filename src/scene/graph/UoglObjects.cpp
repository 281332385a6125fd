/*
 * Keeps a registry of mesh objects under rising ids, plus an index from metadata hash to object,
 * so that a source asked for again yields the object already loaded. The load functions turn a
 * resource name, a file, a stream record or an XML tag into metadata and look it up; on a miss
 * loadNew makes the mesh and add registers it. Objects without metadata, or with hash 0, are
 * reachable by id only. The index finds entries through the metadata's current hash, so a change
 * of metadata has to stand between beforeUpdate and updated. Sweeps free objects whose use count
 * is 0 and keep both tables in step.
 */
#include "scene/graph/UoglObjects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/textures/UoglImportTextureGenerator.h"

namespace vx {

VX_REGISTER_CLASS(TDBoglObjectsHash, TDBSortHashObjectMap)
VX_REGISTER_CLASS(ToglObjects, TDBAbstractSortInt)

namespace {

// Readers refuse records of the wrong form with the common code of the streams.

// Both the registry and its index grow by this many entries.
constexpr int32_t OBJECTS_AUTOINC = 4096;

// Without a process log the message is dropped silently. The parameter is passed to the text only
// when it is not empty.
void logError(const char* Akey, const std::string& Aparameter = {}) {
    if (TProcessLogInterface* log = resourceProcessLog())
        log->addError(Aparameter.empty() ? resourceText(Akey) : resourceText(Akey, {Aparameter}));
}

// The stored names of metadata kinds. The class registry's look-up ignores case; stored
// names do not.
bool isMetadataKind(std::string_view Aname) {
    // A new kind has to be entered here as well as in the class registry. Otherwise createMetadata
    // refuses it, and loadItemFromStream takes its name for the source of an older record. The
    // array size has to match the list: surplus places would hold empty names, and the empty name
    // would then count as a kind.
    static constexpr std::array<std::string_view, 17> kinds = {
        "ToglMetadataGenerate",
        "ToglMetadataGenerateColor",
        "ToglMetadataGenerateTransparency",
        "ToglMetadataGenerateShape",
        "ToglMetadataGenerateBIMIds",
        "ToglMetadataGenerateBuilding",
        "ToglMetadataGeneratedPolygon2d",
        "ToglMetadataGeneratedPolygons2d",
        "ToglMetadataImport",
        "ToglMetadataImportShapeColor",
        "ToglMetadataImportColor",
        "ToglMetadataImportShapeTransparency",
        "ToglMetadataImportTransparency",
        "ToglMetadataImportShape",
        "ToglMetadataImportEye",
        "ToglMetadataImportBuilding",
        "ToglMetadataTaskResult",
    };
    return std::find(kinds.begin(), kinds.end(), Aname) != kinds.end();
}

// Colour and transparency records of imports: their mesh is a variant of a base object.
bool isImportVariant(const ToglMetadataInterface& Ametadata) {
    // loadNew asks this ahead of its test for a plain import, so a variant that is also a
    // ToglMetadataImport is not loaded as its unchanged source.
    return dynamic_cast<const ToglMetadataImportShapeColor*>(&Ametadata) ||
           dynamic_cast<const ToglMetadataImportShapeTransparency*>(&Ametadata) ||
           dynamic_cast<const ToglMetadataImportColor*>(&Ametadata) ||
           dynamic_cast<const ToglMetadataImportTransparency*>(&Ametadata);
}

// The index stores plain TObject pointers. Its add accepts nothing but ToglObject, which is what
// makes the unchecked cast valid.
ToglObject* objectOf(TObject* Adata) {
    return static_cast<ToglObject*>(Adata);
}

} // namespace

// --- the metadata index ------------------------------------------------------------------

TDBoglObjectsHash::TDBoglObjectsHash(int32_t Aautoinc) : TDBSortHashObjectMap(Aautoinc) {
    // Appends go to the tail; settle keeps the order.
    setManualsort(true);
}

// The sorted count has to fall together with the entries, or the binary search in walk would run
// over entries that are gone.
void TDBoglObjectsHash::reset() {
    TDBSortHashObjectMap::reset();
    m_sorted = 0;
}

void TDBoglObjectsHash::clear() {
    TDBSortHashObjectMap::clear();
    m_sorted = 0;
}

// Objects without metadata or with hash 0 are passed over silently, and search answers such a hash
// with null to match. The object is not owned by the index.
void TDBoglObjectsHash::add(ToglObject* Aobject) {
    if (!Aobject || !Aobject->hasMetadata())
        return;
    const uint32_t hash = Aobject->metadata()->getHash();
    if (hash == 0)
        return;
    TDBSortHashObjectMap::add(hash, Aobject);
    const int32_t tail = maxind() - m_sorted;
    // walk scans the unsorted tail entry by entry, so its length is held down, while sorting on
    // every add would be costly. Up to 256 entries the fixed limit of 64 rules. Beyond that it
    // grows with the root: at 10000 entries the limit is 4 * 100 = 400, and the 401st tail entry
    // triggers settle.
    if (tail > std::max(64, 4 * static_cast<int32_t>(std::sqrt(static_cast<double>(maxind())))))
        settle();
}

// Sorts just the tail and merges it into the front, which is already in order, instead of sorting
// the whole index again.
void TDBoglObjectsHash::settle() {
    auto* entries = static_cast<TDBSortHashObjectMapData*>(getDataPtr());
    const auto byHash = [](const TDBSortHashObjectMapData& Aa, const TDBSortHashObjectMapData& Ab) {
        return Aa.hash < Ab.hash;
    };
    // Stable both times: equal hashes keep the order in which they were added.
    std::stable_sort(entries + m_sorted, entries + maxind(), byHash);
    // The merge needs both parts in order. The front is so from the last settle, since deletions
    // keep the order of what remains.
    std::inplace_merge(entries, entries + m_sorted, entries + maxind(), byHash);
    m_sorted = maxind();
}

// Returns the one-based index of the first entry with this hash that the visitor accepts, or 0 if
// there is none. Different objects can share a hash, so the visitor makes the final choice. The
// front is entered by binary search and left at the first other hash; the tail has no order and is
// scanned to its end. The array counts from 0, hence the i + 1.
template <class Visit>
int32_t TDBoglObjectsHash::walk(uint32_t Ahash, const Visit& Avisit) const {
    const auto* entries = static_cast<const TDBSortHashObjectMapData*>(getDataPtr());
    const auto* first = std::lower_bound(
        entries, entries + m_sorted, Ahash,
        [](const TDBSortHashObjectMapData& Aentry, uint32_t Ahash) { return Aentry.hash < Ahash; });
    for (int32_t i = static_cast<int32_t>(first - entries); i < m_sorted && entries[i].hash == Ahash; ++i)
        if (Avisit(i + 1))
            return i + 1;
    for (int32_t i = m_sorted; i < maxind(); ++i)
        if (entries[i].hash == Ahash && Avisit(i + 1))
            return i + 1;
    return 0;
}

// Compares pointers and not contents, so it picks out this very object among others with the same
// hash.
int32_t TDBoglObjectsHash::find(uint32_t Ahash, const ToglObject* Aobject) const {
    return walk(Ahash, [&](int32_t Aind) { return getItemData(Aind)->data == Aobject; });
}

// The entry is looked for under the hash the metadata has now. The call therefore has to come
// before the metadata changes and before the object is freed.
void TDBoglObjectsHash::deleteObject(const ToglObject* Aobject) {
    if (!Aobject || !Aobject->hasMetadata())
        return;
    const int32_t ind = find(Aobject->metadata()->getHash(), Aobject);
    if (ind == 0)
        return;
    deleteItem(ind);
    // With 5 sorted entries and 2 in the tail, deleting entry 3 leaves 4 sorted, while deleting
    // entry 6 leaves 5. Without this step the first tail entry would be taken for a sorted one.
    if (ind <= m_sorted)
        --m_sorted;
}

// Blanks the entry but leaves its hash and place, so nothing moves while a sweep is under way.
// search steps over blanked entries, and deleteForgottenObjects removes them at the end.
void TDBoglObjectsHash::forget(const ToglObject* Aobject) {
    if (!Aobject || !Aobject->hasMetadata())
        return;
    if (const int32_t ind = find(Aobject->metadata()->getHash(), Aobject))
        getItemData(ind)->data = nullptr;
}

void TDBoglObjectsHash::deleteForgottenObjects() {
    // One sweep that slides the kept entries down: removing run after run would move the
    // rest of the index once per run.
    auto* entries = static_cast<TDBSortHashObjectMapData*>(getDataPtr());
    int32_t kept = 0;
    int32_t sorted = 0;
    for (int32_t i = 0; i < maxind(); ++i)
        if (entries[i].data) {
            // The kept entries of the front stay in order and form the new front. With 3 sorted
            // and 2 tail entries, of which the second and the fourth are forgotten, 3 entries
            // remain and 2 of them count as sorted.
            sorted += i < m_sorted ? 1 : 0;
            // kept never runs ahead of i, so no entry is overwritten before it has been read.
            entries[kept++] = entries[i];
        }
    setMaxind(kept);
    m_sorted = sorted;
}

// The hash only narrows the choice; isEqual on the metadata decides. If several entries are equal,
// the first one met is returned.
ToglObject* TDBoglObjectsHash::search(const ToglMetadataInterface& Ametadata) const {
    const uint32_t hash = Ametadata.getHash();
    if (hash == 0)
        return nullptr;
    const int32_t ind = walk(hash, [&](int32_t Aind) {
        const ToglObject* object = objectOf(getItemData(Aind)->data);
        // The pointer is null for an entry that has been forgotten but not yet swept out.
        return object && object->hasMetadata() && object->metadata()->isEqual(Ametadata);
    });
    return ind ? objectOf(getItemData(ind)->data) : nullptr;
}

// --- the registry ------------------------------------------------------------------------

ToglObjects::ToglObjects(bool Aownobjects)
    : TDBAbstractSortInt(sizeof(TItem), OBJECTS_AUTOINC), m_ownobjects(Aownobjects),
      m_hashs(std::make_unique<TDBoglObjectsHash>(OBJECTS_AUTOINC)) {}

// The objects have to be given back here: once the base class destructor runs, the members and
// overrides of this class are no longer available.
ToglObjects::~ToglObjects() {
    reset();
}

// The pointer is cleared even when the registry does not own its objects, because deleteUnusedPass
// recognises freed places by the null.
void ToglObjects::release(TItem& Aitem) {
    if (m_ownobjects)
        delete Aitem.object;
    Aitem.object = nullptr;
}

void ToglObjects::resetItem(void* Aitem) {
    release(*static_cast<TItem*>(Aitem));
}

// Unused objects go first through the ordinary sweep, and what is left is then freed regardless of
// use counts.
void ToglObjects::reset() {
    deleteUnusedObjects();
    if (m_ownobjects) {
        // Objects still in use are freed too. Derived objects give back the use of their
        // base first, so that no object is left pointing at a base freed before it.
        for (int32_t i = 1; i <= maxind(); ++i)
            if (auto* derived = dynamic_cast<ToglMetadataGenerateOriginal*>(getObject(i)->metadata()))
                derived->setOriginal(nullptr);
    }
    TDBAbstractSortInt::reset();
    // Ids start at 1 again after a reset, so an id kept from before may later name a different
    // object.
    m_lastoid = 0;
    // Until this call the index still holds pointers to objects that may already be freed, so
    // nothing may search it in between.
    m_hashs->reset();
}

// The index entry goes first, since it is found through the object's metadata, and that is gone
// once the object is freed.
void ToglObjects::deleteItem(int32_t Aind) {
    m_hashs->deleteObject(getObject(Aind));
    TDBAbstractSortInt::deleteItem(Aind);
}

// The object must not be null or already registered. Its metadata should be set beforehand,
// because the index takes the hash at this moment. Ids only rise, so a new entry belongs at the
// end of the id order.
ToglObject* ToglObjects::add(ToglObject* Aobject) {
    Aobject->setOid(++m_lastoid);
    m_hashs->add(Aobject);
    TItem entry{Aobject->oid(), Aobject};
    addItem(&entry);
    return Aobject;
}

// The caller's pointer gives the object up here, and the registry frees it later if it owns its
// objects.
ToglObject* ToglObjects::add(std::unique_ptr<ToglObject> Aobject) {
    return add(Aobject.release());
}

// Has to run while the old metadata is still in place, as its hash leads to the entry. Until
// updated is called, the object can be found by id but not by metadata.
void ToglObjects::beforeUpdate(ToglObject* Aobject) {
    m_hashs->deleteObject(Aobject);
}

// The second half of the pair: enters the object under its new hash. Without beforeUpdate the old
// entry would remain beside it.
void ToglObjects::updated(ToglObject* Aobject) {
    m_hashs->add(Aobject);
}

void ToglObjects::tryDelete(ToglObject* Aobject) {
    if (Aobject && Aobject->usecount() == 0)
        deleteObject(Aobject);
}

// Removes the object whatever its use count; tryDelete is the variant that spares objects in use.
// Null or an unregistered object does nothing.
void ToglObjects::deleteObject(ToglObject* Aobject) {
    const int32_t ind = Aobject ? searchIndex(Aobject->oid()) : 0;
    if (checkIndex(ind))
        deleteItem(ind);
}

// Each id is looked up afresh, because a deletion shifts the indexes behind it. Ids that are not
// registered are passed over, and use counts are not considered.
void ToglObjects::deleteObjects(const TDBSortInt& Aoids) {
    for (int32_t i = Aoids.maxind(); i >= 1; --i) {
        const int32_t ind = searchIndex(Aoids.getItemData(i));
        if (checkIndex(ind))
            deleteItem(ind);
    }
}

// Returns whether anything was freed. For a base with id 1 and an object derived from it with id
// 2, only the derived one is unused at first. The walk frees it, the base drops to 0 uses and is
// freed at the next step.
bool ToglObjects::deleteUnusedPass() {
    auto* items = static_cast<TItem*>(getDataPtr());
    const int32_t count = maxind();
    int32_t unused = 0;
    for (int32_t i = 0; i < count; ++i)
        unused += items[i].object->usecount() == 0 ? 1 : 0;
    if (unused == 0)
        return false;
    // When nothing is in use the index can be emptied at once, which saves a look-up for each
    // object.
    const bool all = unused == count;
    if (all)
        m_hashs->clear();
    // From the last to the first: freeing a derived object releases its base, which is
    // usually registered before it and so is met later in this same walk.
    for (int32_t i = count - 1; i >= 0; --i)
        if (items[i].object->usecount() == 0) {
            // Has to come before the release, since the entry is found through the object's
            // metadata.
            if (!all)
                m_hashs->forget(items[i].object);
            release(items[i]);
        }
    // The survivors slide down in one sweep, keeping their id order.
    int32_t kept = 0;
    // The released places are the ones holding null. They stayed in the table until now so that
    // the indexes of the walk above remained valid.
    for (int32_t i = 0; i < count; ++i)
        if (items[i].object)
            items[kept++] = items[i];
    setMaxind(kept);
    if (!all)
        m_hashs->deleteForgottenObjects();
    return true;
}

// If the derived object has id 1 and its base id 2, the first pass visits the base while it still
// has a use and then frees the derived one. The second pass picks up the base.
void ToglObjects::deleteUnusedObjects() {
    // A base registered after an object derived from it falls unused only after the first
    // pass has passed it by.
    if (deleteUnusedPass() && hasData())
        deleteUnusedPass();
}

// An id that is no longer registered gives null. Ids are not handed out twice between resets, so
// an old id cannot lead to a newer object.
ToglObject* ToglObjects::getObjectFromId(int32_t Aoid) const {
    const int32_t ind = searchIndex(Aoid);
    return checkIndex(ind) ? getObject(ind) : nullptr;
}

// An object imported from a model file is cloned and the clone registered as a generated one,
// whose mesh is read from the stream and not from the file. The source "a.obj" becomes
// "local:a.obj". Each such call registers a further copy. Null and other objects come back
// unchanged.
ToglObject* ToglObjects::getObjectExportable(ToglObject* Aobject) {
    const auto* import = Aobject ? dynamic_cast<const ToglMetadataImport*>(Aobject->metadata()) : nullptr;
    if (!import || import->sourcetype() != OGL_SOURCE_MODELFILE)
        return Aobject;
    std::unique_ptr<ToglObject> copy = Aobject->clone();
    // Set before add, which enters the object in the index under this metadata.
    copy->setMetadata(std::make_unique<ToglMetadataGenerate>("local:" + import->source()));
    return add(std::move(copy));
}

void ToglObjects::getMaterials(TDBSortInt& mids, const TDBSortInt& Aoids) const {
    for (int32_t i = 1; i <= Aoids.maxind(); ++i)
        getMaterials(mids, Aoids.getItemData(i));
}

// An unknown id adds nothing; results are added to what mids already holds.
void ToglObjects::getMaterials(TDBSortInt& mids, int32_t Aoid) const {
    if (const ToglObject* object = getObjectFromId(Aoid))
        object->getMaterialsTo(mids);
}

// Only objects imported from a resource contribute a tag. Without a resource manager the list
// stays as it was.
void ToglObjects::getTags(TDBSortInt& tags, const TDBSortInt& Aoids) const {
    TResourceManager* manager = getResourceManager();
    if (!manager)
        return;
    for (int32_t i = 1; i <= Aoids.maxind(); ++i) {
        const ToglObject* object = getObjectFromId(Aoids.getItemData(i));
        const auto* import = object ? dynamic_cast<const ToglMetadataImport*>(object->metadata()) : nullptr;
        if (import && import->sourcetype() == OGL_SOURCE_RESOURCE)
            tags.add(manager->getTag(import->getResId()));
    }
}

// --- finding and loading -----------------------------------------------------------------

ToglObject* ToglObjects::loadNew(std::unique_ptr<ToglMetadataInterface>& metadata,
                                 TDataStreamInterface* Astream) {
    // Reached only after the look-up found nothing. On each failing path the metadata stays with
    // the caller, and the half-made object is freed on return.
    auto object = std::make_unique<ToglObject>(8);
    if (dynamic_cast<const ToglMetadataGenerate*>(metadata.get())) {
        // The mesh of a generated object exists only on the stream; without one (read
        // from XML) there is nothing to make.
        if (!Astream || Astream->error() != 0)
            return nullptr;
        object->loadFromStream(*Astream);
        if (Astream->error() != 0)
            return nullptr;
        // A coloured or see-through copy was stored as it is shown: applying its alpha
        // again would make it fainter with every reading.
    } else if (isImportVariant(*metadata)) {
        // Takes the place of the empty object made above.
        object = makeImportVariant(*metadata);
        if (!object)
            return nullptr;
    } else if (const auto* import = dynamic_cast<const ToglMetadataImport*>(metadata.get())) {
        bool loaded = false;
        switch (import->sourcetype()) {
        case OGL_SOURCE_RESOURCE:
            loaded = object->loadFromResource(import->getResId());
            break;
        case OGL_SOURCE_STREAMFILE:
            loaded = object->loadFromStreamFile(import->source());
            break;
        case OGL_SOURCE_MODELFILE: {
            ToglImportTextureGenerator generator(true);
            loaded = object->loadFromFile(import->source(), &generator);
            break;
        }
        // A source type without a case of its own leaves loaded at false and so ends in null.
        default:
            break;
        }
        if (!loaded)
            return nullptr;
    } else {
        return nullptr;
    }
    // The metadata moves only now that the mesh exists, and ahead of add, which needs its hash.
    // The caller's empty pointer afterwards is how loadItemFromStream tells a new object from one
    // found again.
    object->setMetadata(std::move(metadata));
    return add(std::move(object));
}

ToglObject* ToglObjects::loadItemFromMetadata(std::unique_ptr<ToglMetadataInterface>& metadata,
                                              TDataStreamInterface* Astream) {
    if (!metadata)
        return nullptr;
    // On a hit the metadata stays with the caller and nothing is read from the stream.
    if (ToglObject* found = searchObject(*metadata))
        return found;
    return loadNew(metadata, Astream);
}

// An import gets its mesh from its source, so no stream is passed. The same holds for the stream
// file and model file variants below.
ToglObject* ToglObjects::loadItemFromResource(const std::string& AresourceId) {
    std::unique_ptr<ToglMetadataInterface> metadata =
        std::make_unique<ToglMetadataImport>(OGL_SOURCE_RESOURCE, AresourceId);
    return loadItemFromMetadata(metadata, nullptr);
}

ToglObject* ToglObjects::loadItemFromStreamFile(const std::string& Astreamfile) {
    std::unique_ptr<ToglMetadataInterface> metadata =
        std::make_unique<ToglMetadataImport>(OGL_SOURCE_STREAMFILE, Astreamfile);
    return loadItemFromMetadata(metadata, nullptr);
}

ToglObject* ToglObjects::loadItemFromFile(const std::string& Afilename) {
    std::unique_ptr<ToglMetadataInterface> metadata =
        std::make_unique<ToglMetadataImport>(OGL_SOURCE_MODELFILE, Afilename);
    return loadItemFromMetadata(metadata, nullptr);
}

// Loads by itself because loadNew would use a texture generator of its own. If the file is already
// registered, that object is returned and the given generator is not used.
ToglObject* ToglObjects::loadItemFromFile(const std::string& Afilename,
                                          ToglImportTextureGeneratorInterface* AtextureGenerator) {
    auto metadata = std::make_unique<ToglMetadataImport>(OGL_SOURCE_MODELFILE, Afilename);
    if (ToglObject* found = searchObject(*metadata))
        return found;
    auto object = std::make_unique<ToglObject>(8);
    if (!object->loadFromFile(Afilename, AtextureGenerator))
        return nullptr;
    object->setMetadata(std::move(metadata));
    return add(std::move(object));
}

std::unique_ptr<ToglMetadataInterface> ToglObjects::createMetadata(const std::string& Aclassname) {
    if (!isMetadataKind(Aclassname))
        return nullptr;
    std::unique_ptr<TObject> object = TClassRegistry::instance().create(Aclassname);
    auto* metadata = dynamic_cast<ToglMetadataInterface*>(object.get());
    // The registry ignores case, so the created object's own class name is compared once more with
    // the stored one.
    if (!metadata || Aclassname != metadata->className())
        return nullptr;
    // Until the cast has succeeded, object still owns the instance and frees it on the early
    // return.
    object.release();
    return std::unique_ptr<ToglMetadataInterface>(metadata);
}

// Reads three forms of record. An empty name is followed by a bare mesh, a known kind by its
// metadata and, if generated, a mesh. Any other name is an older record. The result is true only
// when obj was set.
bool ToglObjects::loadItemFromStream(ToglObject*& obj, TDataStreamInterface& Astream) {
    obj = nullptr;
    std::string name;
    Astream.readShortStr(name);
    if (Astream.error() != 0)
        return false;
    if (name.empty()) {
        auto object = std::make_unique<ToglObject>(8);
        object->loadFromStream(Astream);
        if (Astream.error() == 0)
            obj = add(std::move(object));
    } else if (isMetadataKind(name)) {
        std::unique_ptr<ToglMetadataInterface> metadata = createMetadata(name);
        if (!metadata) {
            // A kind this program does not know: its record cannot be stepped over.
            Astream.setError(RESULT_BAD_FORM);
            return false;
        }
        metadata->loadFromStream(Astream);
        if (Astream.error() != 0)
            return false;
        obj = loadItemFromMetadata(metadata, &Astream);
        // A generated object found again by its record (a building mesh, say) still has
        // its mesh on the stream; it is passed over so that what follows is read in step.
        if (obj && metadata && metadata->isGenerated()) {
            // metadata is still filled only if the object was found in the index. After loadNew
            // has read the mesh itself the pointer is empty, so no second mesh is taken off the
            // stream.
            ToglObject passed(8);
            passed.loadFromStream(Astream);
        }
    } else {
        // An older record: the name is the source itself.
        int32_t kind = 0;
        Astream.readInt(kind);
        if (Astream.error() != 0)
            return false;
        std::unique_ptr<ToglMetadataInterface> metadata;
        // A positive number is the source type of an import; otherwise the name belongs to a
        // generated object, whose mesh follows on the stream.
        if (kind > 0)
            metadata = std::make_unique<ToglMetadataImport>(kind, name);
        else
            metadata = std::make_unique<ToglMetadataGenerate>(name);
        obj = loadItemFromMetadata(metadata, kind > 0 ? nullptr : &Astream);
    }
    return obj != nullptr;
}

// The order of class name, metadata and mesh has to match loadItemFromStream. The mesh is left out
// for metadata that is not generated, since the reader loads it from its source.
void ToglObjects::writeItemToStream(const ToglObject& Aobj, TDataStreamInterface& Astream) {
    const ToglMetadataInterface* metadata = Aobj.metadata();
    Astream.writeShortStr(metadata ? metadata->className() : "");
    if (metadata)
        metadata->writeToStream(Astream);
    if (!metadata || metadata->isGenerated())
        Aobj.writeToStream(Astream);
}

// A tag with a type names its metadata class; one without is read as a plain import. As there is
// no stream, a generated object can only be found in the registry here, not made.
bool ToglObjects::loadItemFromXML(ToglObject*& obj, const TXMLTag& Axmltag) {
    obj = nullptr;
    std::unique_ptr<ToglMetadataInterface> metadata;
    if (Axmltag.hasParam("type")) {
        metadata = createMetadata(Axmltag.getParam("type"));
        if (metadata)
            metadata->loadFromXML(Axmltag);
    } else {
        // A missing source type counts as a resource. A value of 0 or less leaves the metadata
        // empty and ends in the logged error.
        const int32_t kind = Axmltag.getParamInt("sourcetype", OGL_SOURCE_RESOURCE);
        if (kind > 0)
            metadata = std::make_unique<ToglMetadataImport>(kind, Axmltag.getParam("source", std::string()));
    }
    if (!metadata) {
        logError("IDS_app_xmlload_objs");
        return false;
    }
    obj = loadItemFromMetadata(metadata, nullptr);
    return obj != nullptr;
}

// An object without metadata cannot be described in XML, which carries no mesh. The tag is then
// left untouched and the result is false.
bool ToglObjects::writeItemToXML(const ToglObject& Aobj, TXMLTag& Axmltag) {
    const ToglMetadataInterface* metadata = Aobj.metadata();
    if (!metadata)
        return false;
    Axmltag.setParam("type", metadata->className());
    metadata->writeToXML(Axmltag);
    return true;
}

} // namespace vx
