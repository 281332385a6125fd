#pragma once

// What a scene node holds besides its place in the tree: contents over a shared registry,
// visibility flags, and the record that stores them alone (resource entries of type 8).

#include <cstdint>
#include <memory>
#include <string>

#include "core/ClassRegistry.h"
#include "core/UUtilsMatrix.h"
#include "scene/graph/UoglContents.h"

namespace vx {

class ToglAnimatorInterface;
class ToglInstanzAnimatedInterface;
class ToglObjectGroupConnectorInterface;
class ToglObjectGroupEntities;

class ToglNode : public TObject {
    VX_CLASS(ToglNode)
public:
    static constexpr int32_t FLAG_VISIBLE = 1;
    // Only old node records use it: every content of such a node is drawn at the eye point.
    static constexpr int32_t FLAG_APTRANSLATE = 2;
    static constexpr int32_t FLAG_HIDE = 4;

    // Aobjects stays owned by the caller and must outlive the node.
    explicit ToglNode(ToglObjects* Aobjects);
    ~ToglNode() override;
    ToglNode(const ToglNode&) = delete;
    ToglNode& operator=(const ToglNode&) = delete;

    ToglObjects* objects() const { return m_objects; }
    ToglContents* contents() const { return m_contents.get(); }

    void reset();
    // Takes Asource's registry and flags and appends copies of its contents.
    void assign(const ToglNode& Asource, bool AcopyId);
    std::unique_ptr<ToglNode> clone(bool AcopyId) const;

    int32_t getFlags() const { return m_flags; }
    void setFlags(int32_t Aflags) { m_flags = Aflags; }
    void setVisible(bool Atoggle);
    bool isVisible() const { return (m_flags & FLAG_VISIBLE) != 0; }
    void setHide(bool Atoggle);
    bool isHide() const { return (m_flags & FLAG_HIDE) != 0; }
    bool hasHidedData() const { return isHide() && m_contents->hasData(); }

    void setLayer(int32_t Alayer) { m_contents->setLayer(Alayer); }
    void setReId() { m_contents->setReId(); }
    // The node's own flags are the scene node's business, not tested here.
    void cull(ToglEngineCullingInterface& Aculling) { m_contents->cull(Aculling); }
    void cullLayered(ToglEngineCullingInterface& Aculling) { m_contents->cullLayered(Aculling); }
    void cullLayered(ToglEngineCullingInterface& Aculling, const ToglAllowContentFunc& AcheckVisible) {
        m_contents->cullLayered(Aculling, AcheckVisible);
    }

    // New contents of a shared object, or of one the node's registry takes over first; null
    // when refused for lack of data (an ident's object then leaves the registry again).
    ToglContentInterface* addStaticIdent(ToglObject* Aobject);
    ToglContentInterface* addObjectStaticIdent(std::unique_ptr<ToglObject> Aobject);
    ToglContentInterface* addStaticSingle(ToglObject* Aobject, const TMatrix& Amatrix);
    ToglContentInterface* addObjectStaticSingle(std::unique_ptr<ToglObject> Aobject, const TMatrix& Amatrix);

    // Appends copies of Anode's contents, placed by Amatrix when given; from another
    // registry, every content then shows the equal object of this node's registry.
    void copyFrom(const ToglNode& Anode, bool AcopyId, int32_t Amode, const TMatrix* Amatrix);

    void loadFromStream(TDataStreamInterface& Astream, TVireoContainer* Acontainer);
    void writeToStream(TDataStreamInterface& Astream, TVireoContainer* Acontainer);
    // Reads the node record from a data-stream file.
    void loadFromStream(const std::string& Afilename, TVireoContainer* Acontainer);
    // Reads the node from the resource entry of type 8 named AresourceId; false (and a
    // logged error) when there is none or it is damaged.
    bool loadFromResource(const std::string& AresourceId, TVireoContainer* Acontainer);
    void loadFromXML(TXMLTag& Axmltag);
    void writeToXML(TXMLTag& Axmltag);
    // The contents add themselves to structure Aparent.
    void writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                     const ToglContentInterfaceCheckBoundingFunc& AcheckBounding);
    // The contents' plain outlines and, in 3-D files, their meshes.
    void writeToDXF(TDXFFile& Adxf);

    // Contents that place an object many times or move it. The animated ones take the
    // animator (or the set of animated instances) over; null when refused for lack of data.
    ToglContentInterface* addAnimated(ToglObject* Aobject, std::unique_ptr<ToglAnimatorInterface> Aanimator);
    ToglContentInterface* addAnimatedMulti(ToglObject* Aobject,
                                           std::unique_ptr<ToglInstanzAnimatedInterface> Aanimators);
    ToglContentMulti* addSearchStaticMulti(ToglObject* Arefobj) {
        return m_contents->addSearchStaticMulti(Arefobj);
    }
    ToglContentMulti* addSearchStaticMulti(ToglObject* Arefobj, const TMatrix& Amatrix) {
        return m_contents->addSearchStaticMulti(Arefobj, Amatrix);
    }
    // A group content of the object group's visible components placed by Amatrix (see
    // ToglContents::loadFromGroup); null when the group shows nothing.
    ToglContentInterface* addGroup(const ToglObjectGroupEntities& Aentities, const TMatrix& Amatrix,
                                   ToglObjectGroupConnectorInterface* Agroups, bool Asingles);
    ToglContentInterface* addGroup(TXMLTag& Axmltag, const TMatrix& Amatrix, bool Asingles);
    ToglContentInterface* addGroup(TXMLTag& Axmltag, bool Asingles);
    // The plain multi content at Aind (at every index) becomes an ident content of one new
    // registered object holding all its visible instances; other kinds stay.
    void expandInstances(int32_t Aind);
    void expandInstances();
    // Turns all contents into one ident content of a new registered object, unless the
    // node already shows a single shared object.
    void merge();

private:
    void loadOldRecord(TDataStreamInterface& Astream, TVireoContainer* Acontainer);

    ToglObjects* m_objects;
    std::unique_ptr<ToglContents> m_contents;
    int32_t m_flags = FLAG_VISIBLE;
};

} // namespace vx
