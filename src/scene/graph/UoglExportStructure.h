#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/UDBAbstract.h"
#include "core/UDBObject.h"
#include "core/UDBSort.h"
#include "core/UUtilsMatrix.h"
#include "core/UoglColor.h"
#include "geometry/UDBParameters.h"
#include "platform/Guid.h"

namespace vx {

class TBIMElementInterface;
class ToglInstanzStatic;
class ToglObject;

struct TDBSortObjectIntMapData {
    TObject* id;
    int32_t data;
};

// Object references (by address) to 32-bit values; owns nothing.
class TDBSortObjectIntMap
    : public TDBSortMap<TDBAbstractSortObject, TDBSortObjectIntMapData, const TObject*, TObject*> {
    VX_CLASS(TDBSortObjectIntMap)
public:
    explicit TDBSortObjectIntMap(int32_t Aautoinc = 64) : TDBSortMap(Aautoinc) {}
};

// One exported placement of a shared object. Records are raw bytes to their list, so the
// list's resetItem runs done, which frees what the record owns.
struct ToglExportStructureContentData {
    ToglObject* m_refobj;
    bool m_ownObj;
    TMatrix m_matrix;
    // When present it stands in for m_matrix: one placement per instance.
    ToglInstanzStatic* m_instances;
    // 0, or the prototype the object was made into.
    int64_t m_prototypeId;
    // Never null: a null id given at init is replaced by a new one.
    TGUID m_ifcId;
    TGUID m_bimId;
    // Only the record that combine leaves behind.
    bool m_combined;
    // The BIM id setPrototype took away, given back by clearPrototype.
    TGUID m_useBimId;

    // With the identity matrix.
    void init(ToglObject* Arefobj, bool AownObj, const TGUID& AifcId, const TGUID& AbimId);
    void init(ToglObject* Arefobj, bool AownObj, const TGUID& AifcId, const TGUID& AbimId,
              const TMatrix& Amatrix);
    void done();

    // Clears the BIM id: the BIM element belongs to the shared prototype, not to this use.
    void setPrototype(int64_t Aid);
    // A use of no prototype again, with its own BIM id.
    void clearPrototype();
    // Frees the old object when owned; AclearMatrix also resets the matrix and drops the
    // instances.
    void setObject(ToglObject* Arefobj, bool AownObj, bool AclearMatrix);
    // A visible instance.
    void addInstance(const TMatrix& Amatrix);
    // Bakes the instances into one owned object placed by the identity; nothing without
    // instances.
    void tryMergeInstances();
    bool hasBIMId() const;
};
using PoglExportStructureContentData = ToglExportStructureContentData*;

// The export contents of one structure.
class ToglExportStructureContent : public TDBAbstract {
    VX_CLASS(ToglExportStructureContent)
public:
    explicit ToglExportStructureContent(int32_t Aautoinc = 64);
    ~ToglExportStructureContent() override;
    void resetItem(void* Aitem) override;

    // Append a record and return its index.
    int32_t add(ToglObject* Arefobj, const TGUID& AifcId, const TGUID& AbimId, bool Aownobj);
    int32_t add(ToglObject* Arefobj, const TGUID& AifcId, const TGUID& AbimId, const TMatrix& Amatrix,
                bool Aownobj);

    // Acolor with red in the low byte; it then wins over any colour the objects suggest.
    void setColor_(int32_t Acolor);
    // The colour set by setColor_; else the style colour of the shape the first
    // shape-imported object stems from; else white with alpha 0.
    ToglColor alternativeColor() const;

    // Marks the records of the objects in the map as uses of their prototypes.
    void setPrototype(const TDBSortObjectInt64Map& Aprototyps);
    void mergeInstances();
    // Fuses all records into one owned, combined record (see the source for the ids kept).
    void combine();

    ToglExportStructureContentData* getItemData(int32_t Aind) {
        return static_cast<ToglExportStructureContentData*>(getItem(Aind));
    }
    const ToglExportStructureContentData* getItemData(int32_t Aind) const {
        return static_cast<const ToglExportStructureContentData*>(getItem(Aind));
    }

private:
    bool m_setAlternativeColor = false;
    ToglColor m_alternativeColor{1, 1, 1, 0};
};

// One structure: a folder (no contents) or an object, below its parent (0: top level).
struct ToglExportStructureData {
    int64_t m_id;
    int64_t m_parent;
    char* m_name;                          // owned, trimmed
    char* m_externalName;                  // owned
    ToglExportStructureContent* m_content; // owned
    TGUID m_ifcid;
    TGUID m_bimId;
    bool m_allowCut;
    TDBParameters* m_parameters;     // owned, may be null
    TBIMElementInterface* m_context; // not owned, may be null
    bool m_combine;
    bool m_simple;

    // Takes Aparameters over.
    void init(int64_t Aid, int64_t Aparent, std::string_view Aname, const TGUID& AifcId, const TGUID& AbimId,
              bool AallowCut, std::unique_ptr<TDBParameters> Aparameters, TBIMElementInterface* Acontext,
              bool AcombineNameWithId);
    void done();

    void setSimple(bool Asimple) { m_simple = Asimple; }
    // Set, and exactly one content.
    bool getSimple() const;
    // The distinct materials of the contents' objects by ascending id; the list does not
    // own them.
    std::unique_ptr<TDBObject> getMaterials() const;
    // Both in double quotes.
    std::string getName() const;
    std::string getExternalName() const;
    bool hasBimId() const;
    bool isFolder() const;
};
using PoglExportStructureData = ToglExportStructureData*;

// The flattened scene every model exporter reads: structures sorted by id, linked by
// parent ids. Structure ids and prototype ids come from one counter, so they never clash.
class ToglExportStructure : public TDBAbstractSortInt64 {
    VX_CLASS(ToglExportStructure)
public:
    explicit ToglExportStructure(bool AcombineNameWithId = false, int32_t Aautoinc = 64);
    ~ToglExportStructure() override;
    void resetItem(void* Aitem) override;

    bool combineNameWithId() const { return m_combineNameWithId; }
    int64_t lastId() const { return m_lastId; }

    // A new structure (taking Aparameters over); its id.
    int64_t beginStructure(std::string_view Aname, const TGUID& AifcId, const TGUID& AbimId, int64_t Aparent,
                           bool AallowCut, std::unique_ptr<TDBParameters> Aparameters,
                           TBIMElementInterface* Acontext);
    void endStructure() {}
    // A new folder named and placed like Astructure (which may be a record of this table);
    // its id.
    int64_t createFolder(const ToglExportStructureData* Astructure);
    // The first folder of exactly that name, 0 when none.
    int64_t searchFolderParent(std::string_view Aname) const;
    void setParent(int64_t Aparent, int64_t AnewParent);
    void setColor(int64_t Aid, int32_t Acolor);

    // Null for an unknown id.
    ToglExportStructureData* getStructure(int64_t Aid);
    const ToglExportStructureData* getStructure(int64_t Aid) const;
    ToglExportStructureContent* getContent(int64_t Aid);
    // Empty for an unknown id.
    std::string getName_(int64_t Aid) const;
    std::string getExternalName(int64_t Aid) const;
    // The quoted names of the ancestors, outermost first, blank-separated.
    std::string getPath(int64_t Aid) const;
    // The path followed by the structure's own external name.
    std::string getPathName(int64_t Aid) const;
    bool getAllowCut(int64_t Aid, bool Adefault) const;
    int64_t getNewStructureId() { return ++m_lastId; }

    // Preparation steps of the exporters.
    void deleteEmptyFolders();
    void mergeInstances();
    void checkCombines();
    void makeFoldersParents();
    void inhibitRootObjects();
    // Objects named by at least AminUseCount records become prototypes. Ids are handed out
    // in the order the objects first appear (structures, then records, in order), so one
    // scene exports the same ids on every run. The map is keyed by object.
    std::unique_ptr<TDBSortObjectInt64Map> makePrototypes(int32_t AminUseCount);
    // Takes back what makePrototypes marked, so that the next writer of the same structure
    // starts from plain uses with their BIM ids.
    void clearPrototypes();

    static std::string makeName(std::string_view Aname, bool Alimiter);
    // Enclosing pairs of double quotes removed first.
    static std::string makeNameIFC(std::string_view Aname, bool Alimiter);
    static std::string makePath(std::string_view Apath, std::string_view Aname);

    ToglExportStructureData* getItemData(int32_t Aind) {
        return static_cast<ToglExportStructureData*>(getItem(Aind));
    }
    const ToglExportStructureData* getItemData(int32_t Aind) const {
        return static_cast<const ToglExportStructureData*>(getItem(Aind));
    }

private:
    // Every record that names an object, structures and records in order.
    template <class Visit>
    void forEachRecord(const Visit& Avisit);

    bool m_combineNameWithId;
    int64_t m_lastId = 0;
};

} // namespace vx
