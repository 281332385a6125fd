#pragma once

// The scene node that carries data: a name, an icon number and the node data (registry,
// contents, flags). It fills the tree base's abstract operations and adds what walks a
// whole subtree over its data: merging trees, folding small leaves, culling, counts and
// the stored forms.

#include <cstdint>
#include <memory>
#include <string>

#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNodeInterface.h"

namespace vx {

class TIntervals2dInterface;

class ToglSceneNode : public ToglSceneNodeInterface {
    VX_CLASS(ToglSceneNode)
public:
    // A node on the registry Aobjects, which must outlive it.
    ToglSceneNode(ToglObjects* Aobjects = nullptr, std::string Aname = {}, int32_t Atag = 0);
    // A node on the registry of Anode.
    ToglSceneNode(const ToglSceneNodeInterface& Anode, std::string Aname, int32_t Atag);
    // A fresh node named and tagged like Anode, on the same registry, without its contents.
    explicit ToglSceneNode(ToglSceneNodeInterface& Anode);
    ~ToglSceneNode() override;

    ToglNode* getNode() const { return m_node.get(); }
    ToglSceneNode* getSceneChild(int32_t Aind) const { return static_cast<ToglSceneNode*>(getChild(Aind)); }

    bool canSetName() override { return true; }
    void setName(const std::string& Aname) override { m_name = Aname; }
    std::string getName() override { return m_name; }
    const std::string& name() const { return m_name; }
    bool getBIMPropertySub(int32_t Aproperty, double& value) override;
    TBIMElementInterface* getDelegate(bool Aforce) override;

    void reset() override;
    void assign(const ToglSceneNodeInterface& Asource, bool AcopyId) override;
    std::unique_ptr<ToglSceneNodeInterface> newNode() const override;
    ToglObjects* getObjects() const override { return m_node->objects(); }
    void setIcon(int32_t Aicon, bool Arecursive) override;
    int32_t getIcon() const override { return m_icon; }
    ToglSceneNodeInterface* search(const ToglContentInterface* Acontent, bool Arecursive) override;
    ToglContentInterface* search(const ToglObject* ArefObj, ToglSceneNodeInterface*& child,
                                 bool Arecursive) override;
    ToglContentInterface* search(const TGUID& Aid, ToglSceneNodeInterface*& child, bool Arecursive) override;
    using ToglSceneNodeInterface::search;
    void multiply(const TMatrix& Amatrix, bool Arecursive) override;
    bool hasContentData() const override;
    bool hasHidedData() const override;
    bool hasOnlyHidedChilds() const override;
    bool isVisible() const override { return m_node->isVisible(); }
    bool isHide() const override { return m_node->isHide(); }
    void setVisible(bool Atoggle, bool Arecursive) override;
    void setVisible(bool Atoggle, int32_t Atag, bool Arecursive) override;
    void setLayer(int32_t Alayer, bool Arecursive) override;
    void setChildsHide(bool Atoggle) override;
    void setChildsReId() override;
    bool validateBound() override;
    void checkBounding() override;
    void getRefObjsTo(TDBSortInt& oids, bool Avisibleonly, bool Arecursive) override;
    void getRefObjsTo(TDBSortInt& oids, const ToglContentInterfaceValidatorFunc& Avalidator,
                      bool Arecursive) override;
    void getContentsRefObjsTo(TDBSortObjectBase& contents, bool Avisibleonly) override;
    void getContentsRefObjsTo(TDBSortObjectBase& contents, bool Avisibleonly,
                              const ToglContentInterfaceValidatorFunc& Avalidator) override;
    void getSubSubjectsTo(TDBObject& subjects, bool Arecursive) override;
    bool searchBIM(const std::string& Aattribute, const std::string& Avalue, ToglSceneNodeInterface*& child,
                   ToglContentInterface*& content, bool Arecursive) override;
    void cull(ToglEngineCullingInterface& Aculling) override;
    void cullLayered(ToglEngineCullingInterface& Aculling) override;
    void cullLayered(ToglEngineCullingInterface& Aculling,
                     const ToglAllowContentFunc& AcheckVisible) override;
    void cullForceVisible(ToglEngineCullingInterface& Aculling) override;
    void cullForceVisibleLayered(ToglEngineCullingInterface& Aculling) override;
    double getAreaFusion() override;
    void addToOutlines(TDBOutlines& outlines, TObjectClass AoutlineClass, bool Arecursive) override;
    int32_t getCount(int32_t Acount, bool Aexpand, bool AvisibleOnly) override;
    void loadFromStream(TDataStreamInterface& Astream, TVireoContainer* Acontainer) override;
    void writeToStream(TDataStreamInterface& Astream, TVireoContainer* Acontainer) const override;
    using ToglSceneNodeInterface::loadFromStream;
    void loadFromXML(TXMLTag& Axmltag) override;
    void writeToXML(TXMLTag& Axmltag) const override;
    int64_t writeToFile(ToglExportStructure& Astructure, int64_t Aparent, bool Arecursive,
                        const ToglContentInterfaceCheckBoundingFunc& AcheckBounding, bool Aplain) override;
    void writeToDXF(TDXFFile& Adxf, bool Arecursive) override;

    // Merges the tree Ascene into this one: a child without contents of the same registry,
    // name and tag is reused, anything else becomes a new child.
    void copyNodesFrom(ToglSceneNode& Ascene, bool AcopyId, const TMatrix* Amatrix);
    void copyChildsFrom(ToglSceneNode& Ascene, bool AcopyId, const TMatrix* Amatrix);
    // Copies the contents of the whole subtree into Acontents.
    void copyChildsTo(ToglContents& Acontents, bool AcopyId, const TMatrix* Amatrix);
    void copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox);
    // Folds leaves with at most AmaxContentCount contents into their parents.
    void optimize(int32_t AmaxContentCount);
    void colorInValidGeometry();
    void setRecolor(const ToglColor& Acolor);
    void setTransparency(double Aalpha);
    void resetMaterialInjection();
    int32_t getGeometryCheckResults();
    void updateAnimation(uint32_t Adtime);
    void fullyUpdateAnimation(uint32_t Adtime);
    void getDefinitionXY(TIntervals2dInterface& Axx, TIntervals2dInterface& Ayy);
    // How many distinct registry objects the subtree shows.
    int32_t getPrototypCountInfo(bool AvisibleOnly);
    // The flags of the tagged nodes with contents below this one, and-ed or or-ed.
    int32_t getFlags(int32_t Atag, bool Aoperator);
    // Reads the tree from the resource entry of type 10 named AresourceId; false, and a
    // logged error, when there is none or it is damaged.
    bool loadFromResource(const std::string& AresourceId, TVireoContainer* Acontainer);

private:
    enum class TCullKind { plain, layered, checked };
    void cullTree(ToglEngineCullingInterface& Aculling, TCullKind Akind, bool AforceVisible,
                  const ToglAllowContentFunc* AcheckVisible);

    std::string m_name;
    std::unique_ptr<ToglNode> m_node;
    int32_t m_icon = -1;
    // The revision of the contents' bounds this node's bounds were last built from.
    uint64_t m_contentsBoundRevision = 0;
};

} // namespace vx
