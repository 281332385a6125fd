#pragma once

// A content that nests a whole content list, so that a set of contents is placed, culled,
// exported and combined as one. Almost everything is handed on to the nested list.

#include <cstdint>
#include <memory>

#include "scene/graph/UoglContents.h"

namespace vx {

class ToglContentGroup : public ToglContentInterface {
    VX_CLASS(ToglContentGroup)
public:
    ToglContentGroup();
    ~ToglContentGroup() override;

    // Empties the nested list.
    void reset();
    ToglContents* group() const { return m_group.get(); }
    // Cull the nested contents one by one (each in its own layer) instead of as one.
    bool expand() const { return m_expand; }
    void setExpand(bool Aexpand) { m_expand = Aexpand; }
    // Export and write to 2-D DXF the nested contents as one object.
    bool combine() const { return m_combine; }
    void setCombine(bool Acombine) { m_combine = Acombine; }

    void setRefObjsSource(ToglObjects* AfromObjects, ToglObjects* AtoObjects);
    void multiply(const TMatrix& Amatrix);
    bool getBIMPropertySum(const TFloat2d& Adefb, int32_t Aproperty, double& value);
    // Adds how often the nested contents show Arefobj.
    void getRefObjCount(ToglObject* Arefobj, bool AcountMultisAs1, int32_t& count);

    void getMaterialsTo(TDBSortInt& mids, bool Avisibleonly) override;
    using ToglContentInterface::getBIMProperty;
    // The summed measures come from the nested contents; station bounds are not a group's.
    bool getBIMProperty(int32_t Aproperty, double& value) override;
    TBBox3d* getBoundBox() override { return m_group->getBoundBox(); }
    TBoundingSphere* getBoundSphere() override { return m_group->getBoundSphere(); }
    // The nested contents drawn in the group's own layer.
    void render(int32_t Alayer) override;
    void render(int32_t Alayer, ToglMaterial* Amaterial) override;
    // Copies the nested contents and both flags as well.
    void assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId, int32_t Amode) override;
    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override;
    void setLayer(int32_t Alayer) override;
    void calcBound() override;
    // A group without contents has nothing to show.
    bool hasData() override;
    // True when the nested bounds had to be recomputed.
    bool updateAnimation(uint32_t Adtime) override;
    void getRefObjsTo(TDBSortInt& oids) override;
    ToglContentInterface* getRefObjContent(ToglObject* Arefobj) override;
    ToglContentInterface* getBIMContent(const std::string& Aattribute, const std::string& Avalue) override;
    void addToOutlines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) override;
    void addToLines(TDBOutlines& lines, TDBOutlineClass AoutlineClass) override;
    int32_t getCount(int32_t Acount, bool Aexpand) override;
    bool contains(ToglContentInterface* Acontent) override;
    void colorInValidGeometry(ToglObjects* Aobjects) override;
    int32_t getGeometryCheckResults() override;
    void setRecolor(ToglObjects* Aobjects, const ToglColor& Acolor) override;
    void setTransparency(ToglObjects* Aobjects, double Aalpha) override;
    void resetMaterialInjection(ToglObjects* Aobjects) override;
    void copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox) override;
    void addToVertices(std::vector<TFloat3d>& vertices) override;
    // The base record, then the nested content list. Groups nested deeper than a stored
    // scene tree may nest stop the stream with a header error.
    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                        TVireoContainer* Acontainer) override;
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                       TVireoContainer* Acontainer) override;
    // The base attributes and the nested contents on the same element; too deep a nesting
    // leaves the nested contents unread.
    void loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;
    void writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;
    // The nested contents add themselves to structure Aparent; a combining group makes
    // that structure one object.
    void writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                     const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                     const ToglContentInterfaceValidatorFunc& AcheckContent) override;
    // Each nested content writes itself, except that a combining group writes one fused
    // outline set into a 2-D file.
    void writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                    const TStyleFillParams& Afill) override;
    void cullLayered(ToglEngineCullingInterface& Aculling) override;
    void cullLayered(ToglEngineCullingInterface& Aculling, int32_t Avisuals) override;
    void addToEngine(ToglEngineCullingInterface& Aculling) override;

private:
    std::unique_ptr<ToglContents> m_group;
    bool m_expand = false;
    bool m_combine = false;
};

// How deep the scene being read on this thread nests, scene nodes and the groups inside
// them counted together, so that damaged records cannot recurse without bound. A reader
// enters a level for as long as the object lives.
class ToglSceneReadDepth {
public:
    // Enters at Adepth (a scene node at its depth in the tree).
    explicit ToglSceneReadDepth(int32_t Adepth);
    // Enters one level below the current one (a nested group).
    ToglSceneReadDepth();
    ~ToglSceneReadDepth();
    ToglSceneReadDepth(const ToglSceneReadDepth&) = delete;
    ToglSceneReadDepth& operator=(const ToglSceneReadDepth&) = delete;

    // Deeper than a stored scene tree may nest.
    bool exceeded() const;

private:
    int32_t m_previous;
};

} // namespace vx
