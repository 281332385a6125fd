/*
 * Keeps the tree of structures for an export as a flat table in which each record names its parent
 * by id, with 0 marking a root. beginStructure adds a record and returns its id; objects then go
 * into that record's content, and a record whose content is empty counts as a folder. Later passes
 * reshape the table: they bake instances into objects, fuse marked contents, insert or drop
 * folders and number shared objects as prototypes. Prototypes go by object address, so merging and
 * combining, which replace objects, belong before makePrototypes. Appending can move records, so
 * hold ids across such calls, not pointers.
 */
#include "scene/graph/UoglExportStructure.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "geometry/UDBParameters.h"
#include "geometry/UDBShapeSource.h"
#include "scene/graph/UoglMetadataKinds.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_CLASS(TDBSortObjectIntMap, TDBAbstractSortObject)
VX_REGISTER_CLASS(ToglExportStructureContent, TDBAbstract)
VX_REGISTER_CLASS(ToglExportStructure, TDBAbstractSortInt64)

namespace {

TMatrix identity() {
    TMatrix matrix;
    TMatrixHelper::ident(matrix);
    return matrix;
}

// Fuses Aobject into Atarget once per instance, or once by Amatrix without instances.
void addPlaced(ToglObject& Atarget, const ToglObject& Aobject, const ToglInstanzStatic* Ainstances,
               const TMatrix& Amatrix) {
    // Amatrix plays no part once an instance list exists, and a list that exists but is empty adds
    // nothing. With three instances the object goes in three times, each under that instance's own
    // matrix.
    if (!Ainstances) {
        Atarget.addObject(Aobject, Amatrix);
        return;
    }
    for (int32_t i = 1; i <= Ainstances->maxind(); ++i)
        Atarget.addObject(Aobject, Ainstances->getItemData(i)->m_matrix);
}

// The map colour of the shape an imported shape object stems from; false when the object
// is no shape or its data set no longer holds the shape or its style.
bool shapeColor(const ToglObject& Aobject, int32_t& Acolor) {
    // dynamic_cast turns a null pointer into null, so an object without metadata ends here as
    // well.
    const auto* shape = dynamic_cast<const ToglMetadataImportShape*>(Aobject.metadata());
    if (!shape || !shape->getShapeSource())
        return false;
    TDBShapeSource& source = shape->getShapeSource()->source();
    // Two lookups lead to the colour: the shape id finds the map entry, and the entry's propertyId
    // finds the style. If either is missing, Acolor stays untouched.
    const PDBShapeMapData entry = source.map().getItemDataId(shape->shapeId());
    if (!entry)
        return false;
    const PDBShapePropertyData property = source.properties().getItemDataId(entry->propertyId);
    if (!property)
        return false;
    Acolor = property->getColor();
    return true;
}

} // namespace

// --- ToglExportStructureContentData -----------------------------------------------------

void ToglExportStructureContentData::init(ToglObject* Arefobj, bool AownObj, const TGUID& AifcId,
                                          const TGUID& AbimId) {
    init(Arefobj, AownObj, AifcId, AbimId, identity());
}

// Overwrites the fields without releasing what they held, so it must run on a fresh record or on
// one that done has emptied.
void ToglExportStructureContentData::init(ToglObject* Arefobj, bool AownObj, const TGUID& AifcId,
                                          const TGUID& AbimId, const TMatrix& Amatrix) {
    m_refobj = Arefobj;
    m_ownObj = AownObj;
    m_matrix = Amatrix;
    m_instances = nullptr;
    m_prototypeId = 0;
    // A missing IFC id is replaced by a new one, while a missing BIM id stays GUID_NULL and makes
    // hasBIMId return false.
    m_ifcId = AifcId == GUID_NULL ? newGuid() : AifcId;
    m_bimId = AbimId;
    m_combined = false;
    m_useBimId = GUID_NULL;
}

// Leaves it to setObject to decide by m_ownObj whether the object is deleted too. Both pointers
// end up null, so a second call finds nothing to free.
void ToglExportStructureContentData::done() {
    delete m_instances;
    m_instances = nullptr;
    setObject(nullptr, false, true);
}

// While a prototype is set, the record's own BIM id is parked in m_useBimId and hasBIMId is false.
// The id is parked only on the first call; a second one would otherwise overwrite it with the
// GUID_NULL written below. Aid must not be 0, since clearPrototype takes 0 to mean that nothing is
// parked.
void ToglExportStructureContentData::setPrototype(int64_t Aid) {
    if (m_prototypeId == 0)
        m_useBimId = m_bimId;
    m_prototypeId = Aid;
    m_bimId = GUID_NULL;
}

// Undoes setPrototype by moving the parked BIM id back. Without the early return, a record that
// never had a prototype would lose its BIM id to the empty m_useBimId.
void ToglExportStructureContentData::clearPrototype() {
    if (m_prototypeId == 0)
        return;
    m_prototypeId = 0;
    m_bimId = m_useBimId;
    m_useBimId = GUID_NULL;
}

// Deletes the old object only if it is owned and really changes, so passing the same pointer again
// just updates the ownership flag. AclearMatrix also drops the instance list, for a new object
// that needs no placement of its own.
void ToglExportStructureContentData::setObject(ToglObject* Arefobj, bool AownObj, bool AclearMatrix) {
    if (m_ownObj && m_refobj != Arefobj)
        delete m_refobj;
    m_refobj = Arefobj;
    m_ownObj = AownObj;
    if (AclearMatrix) {
        m_matrix = identity();
        delete m_instances;
        m_instances = nullptr;
    }
}

// From the first instance on, the instance matrices place the object and m_matrix is no longer
// used when it is fused.
void ToglExportStructureContentData::addInstance(const TMatrix& Amatrix) {
    if (!m_instances)
        m_instances = new ToglInstanzStatic(64);
    m_instances->add(Amatrix, OGL_INSTANCE_VISIBLE);
}

void ToglExportStructureContentData::tryMergeInstances() {
    if (!m_instances || !m_refobj)
        return;
    auto merged = std::make_unique<ToglObject>(8);
    // The copy has to be finished before setObject runs, because that call may delete m_refobj and
    // frees the instance list, both of which are read here.
    addPlaced(*merged, *m_refobj, m_instances, m_matrix);
    merged->calcBounding();
    // The placements are now part of the geometry, so the matrix is reset to identity; keeping it
    // would place the object twice. The record owns the merged object even if it only borrowed the
    // source.
    setObject(merged.release(), true, true);
}

bool ToglExportStructureContentData::hasBIMId() const {
    return !(m_bimId == GUID_NULL);
}

// --- ToglExportStructureContent ---------------------------------------------------------

ToglExportStructureContent::ToglExportStructureContent(int32_t Aautoinc)
    : TDBAbstract(sizeof(ToglExportStructureContentData), Aautoinc) {}

// Reset here and not left to the base class: once a base destructor runs, a virtual call no longer
// reaches this class's resetItem, which frees the objects and instance lists.
ToglExportStructureContent::~ToglExportStructureContent() {
    reset();
}

void ToglExportStructureContent::resetItem(void* Aitem) {
    static_cast<ToglExportStructureContentData*>(Aitem)->done();
}

// With Aownobj true the record deletes the object when it is reset, so the same object must not be
// handed over as owned to two records.
int32_t ToglExportStructureContent::add(ToglObject* Arefobj, const TGUID& AifcId, const TGUID& AbimId,
                                        bool Aownobj) {
    ToglExportStructureContentData item;
    item.init(Arefobj, Aownobj, AifcId, AbimId);
    return addItem(&item);
}

int32_t ToglExportStructureContent::add(ToglObject* Arefobj, const TGUID& AifcId, const TGUID& AbimId,
                                        const TMatrix& Amatrix, bool Aownobj) {
    ToglExportStructureContentData item;
    item.init(Arefobj, Aownobj, AifcId, AbimId, Amatrix);
    return addItem(&item);
}

// A separate flag marks the colour as set, so every colour value, 0 included, can be chosen
// explicitly.
void ToglExportStructureContent::setColor_(int32_t Acolor) {
    m_alternativeColor.initi(Acolor, true);
    m_setAlternativeColor = true;
}

// A colour given through setColor_ wins. Otherwise the first record whose object leads to a shape
// style decides, and later records are not looked at; if none does, the initial m_alternativeColor
// is returned.
ToglColor ToglExportStructureContent::alternativeColor() const {
    if (m_setAlternativeColor)
        return m_alternativeColor;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const ToglObject* object = getItemData(i)->m_refobj;
        int32_t color = 0;
        if (object && shapeColor(*object, color)) {
            ToglColor result;
            result.initi(color, true);
            return result;
        }
    }
    return m_alternativeColor;
}

// Records whose object is not in the map keep the state they had, including a prototype id from an
// earlier call.
void ToglExportStructureContent::setPrototype(const TDBSortObjectInt64Map& Aprototyps) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        ToglExportStructureContentData& item = *getItemData(i);
        int64_t id = 0;
        if (item.m_refobj && Aprototyps.get(item.m_refobj, id))
            item.setPrototype(id);
    }
}

void ToglExportStructureContent::mergeInstances() {
    for (int32_t i = 1; i <= maxind(); ++i)
        getItemData(i)->tryMergeInstances();
}

// One record keeps its ids; a fusion of several is a new thing with a new IFC id and no
// BIM element of its own.
void ToglExportStructureContent::combine() {
    if (maxind() == 0)
        return;
    TGUID ifcId = GUID_NULL;
    TGUID bimId = GUID_NULL;
    if (maxind() == 1) {
        ifcId = getItemData(1)->m_ifcId;
        bimId = getItemData(1)->m_bimId;
    } else {
        ifcId = newGuid();
    }
    // The fused object is built completely before clear, which deletes the owned source objects
    // and the instance lists. The ids are copied out above for the same reason.
    auto combined = std::make_unique<ToglObject>(8);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const ToglExportStructureContentData& item = *getItemData(i);
        if (item.m_refobj)
            addPlaced(*combined, *item.m_refobj, item.m_instances, item.m_matrix);
    }
    combined->calcBounding();
    clear();
    // The new record gets the identity matrix, as all placements are already in the geometry, and
    // it owns the fused object. The content now holds exactly one record.
    getItemData(add(combined.release(), ifcId, bimId, true))->m_combined = true;
}

// --- ToglExportStructureData ------------------------------------------------------------

void ToglExportStructureData::init(int64_t Aid, int64_t Aparent, std::string_view Aname, const TGUID& AifcId,
                                   const TGUID& AbimId, bool AallowCut,
                                   std::unique_ptr<TDBParameters> Aparameters, TBIMElementInterface* Acontext,
                                   bool AcombineNameWithId) {
    m_id = Aid;
    m_parent = Aparent;
    m_name = newTextCopy(trimView(Aname));
    // The IFC id is appended only if there is one: "Wall" becomes "Wall#" followed by the id.
    // m_name stays without it, so searching folders by name is not affected.
    if (AcombineNameWithId && !(AifcId == GUID_NULL))
        m_externalName = newTextCopy(std::string(Aname) + "#" + guidToStr(AifcId));
    else
        m_externalName = newTextCopy(trimView(Aname));
    m_content = new ToglExportStructureContent(64);
    // Unlike a content record, a structure keeps a missing IFC id as GUID_NULL and gets no new
    // one.
    m_ifcid = AifcId;
    m_bimId = AbimId;
    m_allowCut = AallowCut;
    m_parameters = Aparameters.release();
    m_context = Acontext;
    m_combine = false;
    m_simple = true;
}

// Deleting the content also releases its records. m_context is not deleted, because the structure
// only borrows it.
void ToglExportStructureData::done() {
    freeTextCopy(m_name);
    freeTextCopy(m_externalName);
    delete m_content;
    m_content = nullptr;
    delete m_parameters;
    m_parameters = nullptr;
}

// The flag alone is not enough: a structure with no record, or with two, is not simple even while
// m_simple is true.
bool ToglExportStructureData::getSimple() const {
    return m_simple && m_content->maxind() == 1;
}

// Gathers the material ids of all objects first and resolves them afterwards. Ids the material
// table does not know are skipped, and without a table the result is an empty list, not null.
std::unique_ptr<TDBObject> ToglExportStructureData::getMaterials() const {
    TDBSortInt mids(64);
    for (int32_t i = 1; i <= m_content->maxind(); ++i)
        if (const ToglObject* object = m_content->getItemData(i)->m_refobj)
            object->getMaterialsTo(mids);
    auto materials = std::make_unique<TDBObject>(false);
    for (int32_t i = 1; i <= mids.maxind() && oglMaterials; ++i)
        if (ToglMaterial* material = oglMaterials->getMaterialFromId(mids.getItemData(i)))
            materials->add(material);
    return materials;
}

std::string ToglExportStructureData::getName() const {
    return ToglExportStructure::makeName(m_name, true);
}

std::string ToglExportStructureData::getExternalName() const {
    return ToglExportStructure::makeName(m_externalName, true);
}

bool ToglExportStructureData::hasBimId() const {
    return !(m_bimId == GUID_NULL);
}

// Being a folder is not stored but follows from the content, so a folder stops being one as soon
// as a record is added to it.
bool ToglExportStructureData::isFolder() const {
    return !m_content->hasData();
}

// --- ToglExportStructure ----------------------------------------------------------------

ToglExportStructure::ToglExportStructure(bool AcombineNameWithId, int32_t Aautoinc)
    : TDBAbstractSortInt64(sizeof(ToglExportStructureData), Aautoinc),
      m_combineNameWithId(AcombineNameWithId) {}

ToglExportStructure::~ToglExportStructure() {
    reset();
}

void ToglExportStructure::resetItem(void* Aitem) {
    static_cast<ToglExportStructureData*>(Aitem)->done();
}

// Takes over Aparameters, which the record frees in done. Aparent is not checked here; an id that
// matches no record simply ends the walk in getPath.
int64_t ToglExportStructure::beginStructure(std::string_view Aname, const TGUID& AifcId, const TGUID& AbimId,
                                            int64_t Aparent, bool AallowCut,
                                            std::unique_ptr<TDBParameters> Aparameters,
                                            TBIMElementInterface* Acontext) {
    const int64_t id = getNewStructureId();
    ToglExportStructureData item;
    item.init(id, Aparent, Aname, AifcId, AbimId, AallowCut, std::move(Aparameters), Acontext,
              m_combineNameWithId);
    addItem(&item);
    return id;
}

int64_t ToglExportStructure::createFolder(const ToglExportStructureData* Astructure) {
    // Astructure may be one of our own records, which appending can move: read it first.
    const std::string name = Astructure->m_name;
    const int64_t parent = Astructure->m_parent;
    const bool allowCut = Astructure->m_allowCut;
    const int64_t id = getNewStructureId();
    ToglExportStructureData item;
    // The folder becomes a sibling of Astructure with the same name, a new IFC id and no BIM id.
    // Passing false keeps that new id out of its external name, even if the table combines names
    // with ids.
    item.init(id, parent, name, newGuid(), GUID_NULL, allowCut, nullptr, nullptr, false);
    addItem(&item);
    return id;
}

// Looks through folders at every level, not just the roots, and returns the first match in table
// order. Names are stored trimmed, so an untrimmed Aname finds nothing; 0 means no match.
int64_t ToglExportStructure::searchFolderParent(std::string_view Aname) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const ToglExportStructureData& item = *getItemData(i);
        if (item.isFolder() && Aname == item.m_name)
            return item.m_id;
    }
    return 0;
}

// Moves the direct children only; deeper levels follow because they still point to their own
// parents. With Aparent 0 it moves the roots.
void ToglExportStructure::setParent(int64_t Aparent, int64_t AnewParent) {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i)->m_parent == Aparent)
            getItemData(i)->m_parent = AnewParent;
}

void ToglExportStructure::setColor(int64_t Aid, int32_t Acolor) {
    if (ToglExportStructureContent* content = getContent(Aid))
        content->setColor_(Acolor);
}

// Returns null for an unknown id. The pointer holds only until the next append or deletion, since
// both can move records.
ToglExportStructureData* ToglExportStructure::getStructure(int64_t Aid) {
    const int32_t ind = searchIndex(Aid);
    return checkIndex(ind) ? getItemData(ind) : nullptr;
}

const ToglExportStructureData* ToglExportStructure::getStructure(int64_t Aid) const {
    const int32_t ind = searchIndex(Aid);
    return checkIndex(ind) ? getItemData(ind) : nullptr;
}

ToglExportStructureContent* ToglExportStructure::getContent(int64_t Aid) {
    ToglExportStructureData* structure = getStructure(Aid);
    return structure ? structure->m_content : nullptr;
}

std::string ToglExportStructure::getName_(int64_t Aid) const {
    const ToglExportStructureData* structure = getStructure(Aid);
    return structure ? structure->getName() : std::string();
}

std::string ToglExportStructure::getExternalName(int64_t Aid) const {
    const ToglExportStructureData* structure = getStructure(Aid);
    return structure ? structure->getExternalName() : std::string();
}

// Covers the ancestors but not Aid itself. For a wall in "House" in "Site" the walk collects
// House, then Site, and the reverse loop builds "Site" "House", each name in quotes and separated
// by a space. A root or an unknown id gives an empty path.
std::string ToglExportStructure::getPath(int64_t Aid) const {
    // Ancestors innermost first; the walk is bounded by the table's size so that parent
    // links bent into a loop by setParent cannot hang an export.
    std::vector<const ToglExportStructureData*> ancestors;
    const ToglExportStructureData* structure = getStructure(Aid);
    while (structure && structure->m_parent != 0 && static_cast<int32_t>(ancestors.size()) < maxind()) {
        structure = getStructure(structure->m_parent);
        if (structure)
            ancestors.push_back(structure);
    }
    std::string path;
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        path = makePath(path, (*it)->getName());
    return path;
}

// The ancestors appear with their plain names, and only the last part uses the external name,
// which may carry the IFC id.
std::string ToglExportStructure::getPathName(int64_t Aid) const {
    return makePath(getPath(Aid), getExternalName(Aid));
}

bool ToglExportStructure::getAllowCut(int64_t Aid, bool Adefault) const {
    const ToglExportStructureData* structure = getStructure(Aid);
    return structure ? structure->m_allowCut : Adefault;
}

// Works from the contents upwards: every structure with content keeps itself and its chain of
// parents, and whatever was not reached is dropped. A folder that holds nothing but empty folders
// therefore goes too.
void ToglExportStructure::deleteEmptyFolders() {
    std::unordered_set<int64_t> keep;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const ToglExportStructureData* structure = getItemData(i);
        if (structure->isFolder())
            continue;
        // Stops at the first ancestor already kept: its own ancestors are in the set too.
        while (structure && keep.insert(structure->m_id).second && structure->m_parent != 0)
            structure = getStructure(structure->m_parent);
    }
    // One pass that closes the gaps, so dropping many folders stays linear.
    int32_t kept = 0;
    for (int32_t i = 1; i <= maxind(); ++i) {
        void* item = getItem(i);
        if (!keep.contains(static_cast<ToglExportStructureData*>(item)->m_id)) {
            resetItem(item);
            continue;
        }
        // The bytes carry the owned pointers along, so the old slot must not be passed to
        // resetItem afterwards. With records 1 to 4 and 2 dropped, 3 moves to slot 2 and 4 to slot
        // 3, which keeps their order.
        if (++kept != i)
            std::memcpy(getItem(kept), item, static_cast<size_t>(m_itemSize));
    }
    setMaxind(kept);
}

void ToglExportStructure::mergeInstances() {
    for (int32_t i = 1; i <= maxind(); ++i)
        getItemData(i)->m_content->mergeInstances();
}

// init leaves m_combine false, so a structure keeps its separate records unless the flag has been
// set since.
void ToglExportStructure::checkCombines() {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i)->m_combine)
            getItemData(i)->m_content->combine();
}

// Ensures that a structure with a single record does not hang below one that has content itself. A
// folder named like that parent is created beside it, and all the parent's children move there,
// while the parent stays where it is.
void ToglExportStructure::makeFoldersParents() {
    // Children by parent id, kept up to date as folders come in, so that moving the
    // children of one parent never scans the whole table.
    std::unordered_map<int64_t, std::vector<int32_t>> children;
    for (int32_t i = 1; i <= maxind(); ++i)
        children[getItemData(i)->m_parent].push_back(i);
    // maxind grows as folders are appended, but they have no content and fail the test below, so
    // the loop ends.
    for (int32_t i = 1; i <= maxind(); ++i) {
        const ToglExportStructureData* structure = getItemData(i);
        if (structure->m_content->maxind() != 1 || structure->m_parent <= 0)
            continue;
        // Copied out because createFolder can move the records, after which structure and parent
        // must not be used.
        const int64_t parentId = structure->m_parent;
        const ToglExportStructureData* parent = getStructure(parentId);
        if (!parent || parent->isFolder())
            continue;
        const int64_t folderId = createFolder(parent);
        // The new folder is itself a child of the parent's parent and has to be listed there. Say
        // A holds B and D, and B, with two records, holds C: C brings a folder for B below A, and
        // when D is reached, that folder must move along with B and D.
        children[getItemData(maxind())->m_parent].push_back(maxind());
        std::vector<int32_t> moved = std::move(children[parentId]);
        children.erase(parentId);
        for (const int32_t child : moved)
            getItemData(child)->m_parent = folderId;
        children[folderId] = std::move(moved);
    }
}

void ToglExportStructure::inhibitRootObjects() {
    // Fixed before the loop, because the folders created in it are appended and need no visit.
    const int32_t count = maxind();
    for (int32_t i = 1; i <= count; ++i) {
        const ToglExportStructureData* structure = getItemData(i);
        if (structure->isFolder() || structure->m_parent != 0)
            continue;
        // Roots of the same name share a folder: the first "Wall" creates it and the second finds
        // it. As the source is a root, the new folder becomes a root too.
        int64_t folder = searchFolderParent(structure->m_name);
        if (folder <= 0)
            folder = createFolder(structure);
        // Fetched again by index, since createFolder may have moved the record that structure
        // points to.
        getItemData(i)->m_parent = folder;
    }
}

// Visits the records that have an object, structure by structure. Avisit may change a record but
// must not add or remove any, as the loops hold references into the tables.
template <class Visit>
void ToglExportStructure::forEachRecord(const Visit& Avisit) {
    for (int32_t i = 1; i <= maxind(); ++i) {
        ToglExportStructureContent& content = *getItemData(i)->m_content;
        for (int32_t j = 1; j <= content.maxind(); ++j)
            if (content.getItemData(j)->m_refobj)
                Avisit(*content.getItemData(j));
    }
}

// Gives an id to each object used by at least AminUseCount records and sets it on those records.
// Uses are counted per record, not per instance: with a minimum of 2, one record with 64 instances
// counts once and gets no id. Ids left from an earlier run stay on records whose object no longer
// qualifies, so call clearPrototypes first.
std::unique_ptr<TDBSortObjectInt64Map> ToglExportStructure::makePrototypes(int32_t AminUseCount) {
    // Counted in a hash map, numbered by first appearance: the ids then depend on the scene
    // alone, never on where its objects happen to lie in memory.
    struct TUse {
        int32_t count = 0;
        int64_t prototype = 0;
    };
    std::unordered_map<const ToglObject*, TUse> uses;
    std::vector<ToglObject*> order;
    forEachRecord([&](ToglExportStructureContentData& Arecord) {
        auto [it, first] = uses.try_emplace(Arecord.m_refobj);
        if (first)
            order.push_back(Arecord.m_refobj);
        ++it->second.count;
    });
    std::vector<TDBSortObjectInt64MapData> entries;
    for (ToglObject* object : order) {
        TUse& use = uses[object];
        if (use.count >= AminUseCount) {
            // Drawn from the same source as structure ids, so prototypes and structures share one
            // number range.
            use.prototype = getNewStructureId();
            entries.push_back({object, use.prototype});
        }
    }
    // The records take their ids from the hash map, which is what setPrototype with the
    // returned map would give them, without a binary search per record.
    forEachRecord([&](ToglExportStructureContentData& Arecord) {
        if (const int64_t prototype = uses[Arecord.m_refobj].prototype)
            Arecord.setPrototype(prototype);
    });
    // The map is keyed by object address and searched by it, so the entries go in sorted by
    // address. The ids were given out before, so this order does not affect them.
    std::sort(entries.begin(), entries.end(), [](const auto& Aa, const auto& Ab) {
        return reinterpret_cast<intptr_t>(Aa.id) < reinterpret_cast<intptr_t>(Ab.id);
    });
    auto prototypes = std::make_unique<TDBSortObjectInt64Map>(256);
    prototypes->addItems(entries.data(), static_cast<int32_t>(entries.size()));
    return prototypes;
}

// Gives the records their own BIM ids back. The map returned by makePrototypes is separate and
// keeps its entries.
void ToglExportStructure::clearPrototypes() {
    forEachRecord([](ToglExportStructureContentData& Arecord) { Arecord.clearPrototype(); });
}

std::string ToglExportStructure::makeName(std::string_view Aname, bool Alimiter) {
    return Alimiter ? "\"" + std::string(Aname) + "\"" : std::string(Aname);
}

// Strips all enclosing pairs of quotes before adding at most one, so ""Wall"" becomes "Wall" with
// Alimiter and Wall without. A quote on one side only stays, because both ends must match.
std::string ToglExportStructure::makeNameIFC(std::string_view Aname, bool Alimiter) {
    // A lone double quote counts as a pair enclosing nothing.
    while (!Aname.empty() && Aname.front() == '"' && Aname.back() == '"')
        Aname = Aname.size() <= 2 ? std::string_view() : Aname.substr(1, Aname.size() - 2);
    return makeName(Aname, Alimiter);
}

// An empty Apath adds no leading space, which lets getPath start from an empty string.
std::string ToglExportStructure::makePath(std::string_view Apath, std::string_view Aname) {
    return Apath.empty() ? std::string(Aname) : std::string(Apath) + " " + std::string(Aname);
}

} // namespace vx
