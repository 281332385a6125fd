#pragma once

// The structure of a scene tree: owner and children, ids and tags, the cached bounds of a
// subtree and everything that walks a tree without looking at what a node holds. The node
// that carries data derives from it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/UBBox.h"
#include "core/UDBObject.h"
#include "core/UDBSort.h"
#include "core/UUtilsMatrix.h"
#include "engine/bimelements/UBIMElementParameterInterface.h"
#include "platform/Guid.h"
#include "scene/graph/UoglContentInterface.h"

namespace vx {

class TDataStreamInterface;
class TDXFFile;
class TDBOutlines;
class TXMLTag;
class ToglContentInterface;
class ToglEngineCullingInterface;
class ToglObject;
class ToglObjects;
class ToglSceneNodeInterface;
class TVireoContainer;

// Turns a node name into the form wanted in a path.
using TClearNameFunc = std::function<std::string(const std::string& Aname)>;

// The children of a node, in order. The list always owns its children. A child can be
// found by id through an index that is built on the first search and then kept in step
// with every change of the list and of a child's id.
class TDBoglSceneNode : public TDBObject {
    VX_CLASS(TDBoglSceneNode)
public:
    // The growth step is always 64 and the list always owns, whatever the caller asks.
    explicit TDBoglSceneNode(bool Afree = true, int32_t Aautoinc = 64);
    ~TDBoglSceneNode() override;

    void reset() override;
    int32_t add(TObject* Aobject) override;
    int32_t insert(int32_t Aind, TObject* Aobject) override;
    void deleteObject(int32_t Aind, bool Afree) override;
    using TDBObject::deleteObject;

    // Replaces the children by clones of Asource's, owned by Aowner.
    void assign(const TDBoglSceneNode& Asource, bool AcopyId, ToglSceneNodeInterface* Aowner);
    ToglSceneNodeInterface* getChild(int32_t Aind) const;
    // The child with id Aid, null when none.
    ToglSceneNodeInterface* search(const TGUID& Aid);
    // A child's id changed from AoldId: the index follows it.
    void childIdChanged(ToglSceneNodeInterface* Achild, const TGUID& AoldId);
    bool hasIndex() const { return m_idmap != nullptr; }

private:
    void buildIndex();
    void dropIndex() { m_idmap.reset(); }
    void indexRemove(const TGUID& Aid, const TObject* Achild);

    std::unique_ptr<TDBSortGuidObjectMap> m_idmap;
};

// The base of every scene node.
class ToglSceneNodeInterface : public TBIMElementParameterDelegateInterface {
    VX_CLASS(ToglSceneNodeInterface)
public:
    explicit ToglSceneNodeInterface(int32_t Atag = 0);
    ~ToglSceneNodeInterface() override;
    ToglSceneNodeInterface(const ToglSceneNodeInterface&) = delete;
    ToglSceneNodeInterface& operator=(const ToglSceneNodeInterface&) = delete;

    // --- BIM element -------------------------------------------------------------------
    TGUID getId() override { return m_id; }
    bool isFolder() override { return !hasContentData(); }
    // The materials of every object the subtree shows.
    void getMaterialsTo(TDBSortInt& mids, bool Avisibleonly) override;
    std::unique_ptr<TDBObject> getSubSubjects(bool Arecursive) override;
    bool canChangeBIMObject(bool Aforce) override;
    // A node's automatic quantities are those stored with its BIM object.
    int32_t replaceAutoBIMProperty(int32_t Aproperty) override;

    // --- tree-wide operations ----------------------------------------------------------
    // Bounds as at creation, children freed.
    virtual void reset();
    virtual void assign(const ToglSceneNodeInterface& Asource, bool AcopyId);
    // An empty node of the same kind on the same registry.
    virtual std::unique_ptr<ToglSceneNodeInterface> newNode() const = 0;
    virtual ToglObjects* getObjects() const = 0;
    virtual void setIcon(int32_t Aicon, bool Arecursive);
    virtual int32_t getIcon() const = 0;
    virtual ToglSceneNodeInterface* search(const ToglContentInterface* Acontent, bool Arecursive);
    virtual ToglContentInterface* search(const ToglObject* ArefObj, ToglSceneNodeInterface*& child,
                                         bool Arecursive);
    virtual ToglContentInterface* search(const TGUID& Aid, ToglSceneNodeInterface*& child, bool Arecursive);
    virtual void merge(bool Arecursive);
    virtual void multiply(const TMatrix& Amatrix, bool Arecursive);
    virtual bool hasContentData() const = 0;
    virtual bool hasHidedData() const = 0;
    virtual bool hasOnlyHidedChilds() const = 0;
    virtual bool isVisible() const = 0;
    virtual bool isHide() const = 0;
    virtual void setVisible(bool Atoggle, bool Arecursive);
    virtual void setVisible(bool Atoggle, int32_t Atag, bool Arecursive);
    virtual void setLayer(int32_t Alayer, bool Arecursive);
    virtual void setChildsHide(bool Atoggle) = 0;
    virtual void setChildsReId() = 0;
    // Propagates staleness from the children; the result is this node's stale mark.
    virtual bool validateBound();
    virtual void checkBounding();
    virtual void getRefObjsTo(TDBSortInt& oids, bool Avisibleonly, bool Arecursive);
    virtual void getRefObjsTo(TDBSortInt& oids, const ToglContentInterfaceValidatorFunc& Avalidator,
                              bool Arecursive);
    virtual void getContentsRefObjsTo(TDBSortObjectBase& contents, bool Avisibleonly);
    virtual void getContentsRefObjsTo(TDBSortObjectBase& contents, bool Avisibleonly,
                                      const ToglContentInterfaceValidatorFunc& Avalidator);
    virtual void getSubSubjectsTo(TDBObject& subjects, bool Arecursive);
    virtual bool searchBIM(const std::string& Aattribute, const std::string& Avalue,
                           ToglSceneNodeInterface*& child, ToglContentInterface*& content, bool Arecursive);
    virtual void cull(ToglEngineCullingInterface& Aculling);
    virtual void cullLayered(ToglEngineCullingInterface& Aculling);
    virtual void cullLayered(ToglEngineCullingInterface& Aculling, const ToglAllowContentFunc& AcheckVisible);
    virtual void cullForceVisible(ToglEngineCullingInterface& Aculling);
    virtual void cullForceVisibleLayered(ToglEngineCullingInterface& Aculling);
    virtual double getAreaFusion() = 0;
    virtual void addToOutlines(TDBOutlines& outlines, TObjectClass AoutlineClass, bool Arecursive) = 0;
    virtual int32_t getCount(int32_t Acount, bool Aexpand, bool AvisibleOnly) = 0;
    // The id and tag of the scene stream; a loaded id is persistent.
    virtual void loadFromStream(TDataStreamInterface& Astream, TVireoContainer* Acontainer);
    virtual void writeToStream(TDataStreamInterface& Astream, TVireoContainer* Acontainer) const;
    // "id" (kept, but not persistent) and "tag".
    virtual void loadFromXML(TXMLTag& Axmltag);
    virtual void writeToXML(TXMLTag& Axmltag) const;
    // Writes the subtree into the export structure: below Aparent in a structure of its
    // own, or with Aplain straight into Aparent. The parent's id, or 0 when AcheckBounding
    // refused the subtree's box.
    virtual int64_t writeToFile(ToglExportStructure& Astructure, int64_t Aparent, bool Arecursive,
                                const ToglContentInterfaceCheckBoundingFunc& AcheckBounding, bool Aplain) = 0;
    // The node's own data, then with Arecursive the children's, shown or hidden alike.
    virtual void writeToDXF(TDXFFile& Adxf, bool Arecursive) = 0;

    // --- identity ----------------------------------------------------------------------
    std::unique_ptr<ToglSceneNodeInterface> clone(bool AcopyId) const;
    const TGUID& id() const { return m_id; }
    bool persistentId() const { return m_persistentId; }
    // A given id is persistent.
    void setId(const TGUID& Aid);
    bool updated() const { return m_updated; }
    void setUpdated(bool Aupdated) { m_updated = Aupdated; }
    ToglSceneNodeInterface* owner() const { return m_owner; }
    int32_t tag() const { return m_tag; }
    void setTag(int32_t Atag) { m_tag = Atag; }
    void setTag(int32_t Atag, bool Arecursive);
    // This node's id, then those of the subtree in pre-order.
    void addIdsTo(TDBSortGuid& ids) const;
    // The names from the root down to this node, joined by "\".
    std::string getPathName();
    std::string getPathName(const TClearNameFunc& Aclearer, uint16_t Aseparator);

    // --- children ----------------------------------------------------------------------
    int32_t getChildCount() const { return m_childs->maxind(); }
    ToglSceneNodeInterface* getChild(int32_t Aind) const { return m_childs->getChild(Aind); }
    bool hasChilds() const { return m_childs->maxind() > 0; }
    void addChild(std::unique_ptr<ToglSceneNodeInterface> Achild);
    // Adds a child that has data anywhere in its subtree; an empty one is freed and the
    // reference cleared.
    void addChildCheck(std::unique_ptr<ToglSceneNodeInterface>& child);
    // Inserts at the 1-based position Aind.
    void insertChild(int32_t Aind, std::unique_ptr<ToglSceneNodeInterface> Achild);
    // Removes the child; it is freed when Afree, else handed back.
    std::unique_ptr<ToglSceneNodeInterface> deleteChild(int32_t Aind, bool Afree);
    std::unique_ptr<ToglSceneNodeInterface> deleteChild(ToglSceneNodeInterface* Achild, bool Afree);
    // Removes, bottom-up, every branch without content data.
    void deleteEmtpyChilds();
    // Drops roots that only pass down to a single child.
    static void tryDeleteFirstLevel(std::unique_ptr<ToglSceneNodeInterface>& root);
    int32_t getOwnerIndex() const;
    int32_t getChildIndex(const ToglSceneNodeInterface* Achild) const;

    // --- searches ----------------------------------------------------------------------
    ToglSceneNodeInterface* getChildId(const TGUID& Aid, bool Arecursive) const;
    ToglSceneNodeInterface* getChildName(const std::string& Aname, bool Arecursive);
    ToglSceneNodeInterface* getChildNameContains(const std::string& Aname, bool Arecursive);
    ToglSceneNodeInterface* getChildTag(int32_t Atag, bool Arecursive) const;
    ToglSceneNodeInterface* search(const TGUID& Aid, bool Arecursive);
    // The content showing the mesh of the imported GIS shape whose attribute Afield has the
    // text Avalue, with the node that holds it; false when no shape or content matches.
    bool searchGIS(const std::string& Afield, const std::string& Avalue, ToglSceneNodeInterface*& child,
                   ToglContentInterface*& content, bool Arecursive);
    bool hasData() const;
    bool hasVisibleChild() const;
    bool hasUpdated() const;
    void resetUpdated();
    int32_t getTagCount(int32_t Atag) const;

    // --- bounds ------------------------------------------------------------------------
    void setInvalidBound() { m_invalidbound = true; }
    bool invalidBound() const { return m_invalidbound; }
    void calcBound();
    const TBBox3d* getBoundBox() const { return &m_boundbox; }
    const TBoundingSphere* getBoundSphere() const { return &m_boundsphere; }

    // --- files and output --------------------------------------------------------------
    void loadFromStream(const std::string& Afilename, TVireoContainer* Acontainer);
    // One line per node of the subtree to standard output.
    void dump();
    // Every node of the subtree whose BIM object carries a name takes that name.
    void trySetNameFromBIMObject();

    // How deep a tree may nest in stored form; a deeper record is refused.
    static constexpr int32_t MAX_DEPTH = 256;
    // The number of owners above this node.
    int32_t getDepth() const;

protected:
    TDBoglSceneNode& childs() { return *m_childs; }
    const TDBoglSceneNode& childs() const { return *m_childs; }
    // Keeps a loaded id without making it persistent.
    void setIdKeepPersistence(const TGUID& Aid);
    void resetBounds();

    TBBox3d m_boundbox;
    TBoundingSphere m_boundsphere;
    bool m_invalidbound = false;

private:
    template <class Pred>
    ToglSceneNodeInterface* findChild(const Pred& Apred, bool Arecursive) const;
    void changeId(const TGUID& Aid);

    TGUID m_id{};
    bool m_persistentId = false;
    bool m_updated = false;
    ToglSceneNodeInterface* m_owner = nullptr;
    std::unique_ptr<TDBoglSceneNode> m_childs;
    int32_t m_tag = 0;

    friend class TDBoglSceneNode;
};

} // namespace vx
