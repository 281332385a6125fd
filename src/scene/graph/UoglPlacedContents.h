#pragma once

// Contents that show exactly one object: a shared one where its own coordinates put it
// (ident, with or without a station range), a shared one placed by a matrix (single),
// and one the content owns alone, unplaced or placed.

#include <memory>

#include "core/UUtilsMatrix.h"
#include "scene/graph/UoglContentRefObjInterface.h"

namespace vx {

// Draws Aobject on the program's current render engine (nothing without one), placed by
// Amatrix and in Amaterial when given.
void drawObject(int32_t Alayer, ToglObject* Aobject, const TMatrix* Amatrix, ToglMaterial* Amaterial);
// Coverage, area or volume of Aobject, placed by Amatrix when given; false for any other
// property.
bool getObjectProperty(const ToglObject* Aobject, const TMatrix* Amatrix, int32_t Aproperty, double& value);

class ToglContentIdent : public ToglContentRefObjInterface {
    VX_CLASS(ToglContentIdent)
public:
    using ToglContentRefObjInterface::ToglContentRefObjInterface;

    TBBox3d* getBoundBox() override;
    TBoundingSphere* getBoundSphere() override;
    void render(int32_t Alayer) override;
    void render(int32_t Alayer, ToglMaterial* Amaterial) override;
    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override;
    void calcBound() override {}
    void copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox) override;
    void addToVertices(std::vector<TFloat3d>& vertices) override;
    void writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                     const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                     const ToglContentInterfaceValidatorFunc& AcheckContent) override;
    void writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                    const TStyleFillParams& Afill) override;
    void addToEngine(ToglEngineCullingInterface& Aculling) override;

private:
    // What an ident without object answers for its bounds.
    TBBox3d m_nobox;
    TBoundingSphere m_nosphere;
};

// Its vertices are not collected: the station range stands for it.
class ToglContentSegmentIdent : public ToglContentRefObjSegmentInterface {
    VX_CLASS(ToglContentSegmentIdent)
public:
    using ToglContentRefObjSegmentInterface::ToglContentRefObjSegmentInterface;

    TBBox3d* getBoundBox() override;
    TBoundingSphere* getBoundSphere() override;
    void render(int32_t Alayer) override;
    void render(int32_t Alayer, ToglMaterial* Amaterial) override;
    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override;
    void calcBound() override {}
    void copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox) override;
    void writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                     const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                     const ToglContentInterfaceValidatorFunc& AcheckContent) override;
    void writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                    const TStyleFillParams& Afill) override;
    void addToEngine(ToglEngineCullingInterface& Aculling) override;

private:
    TBBox3d m_nobox;
    TBoundingSphere m_nosphere;
};

// The placement shared by the single kinds: a matrix with the bounds of the object it
// places, valid after calcBound. Only the matrix is stored.
struct ToglPlacement {
    ToglPlacement();
    explicit ToglPlacement(const TMatrix& Amatrix);

    template <class V>
    static void fields(V& Av);

    // The box over the eight placed corners of Abox, and the sphere around it.
    void calcBound(const TBBox3d& Abox);
    // Sets the height of the placement from the projector, when it has one there.
    void project(const TProjectorInterface& Aprojector);

    TMatrix m_matrix;
    TBoundingSphere m_boundsphere;
    TBBox3d m_boundbox;
};

// What the single kinds share over Base: the placement of the one object that Self names
// with placedObject(), its stored matrix, and the work that places the object by it.
template <class Self, class Base>
class ToglContentPlaced : public Base {
public:
    using Base::Base;

    const ToglPlacement& placement() const { return m_placement; }
    // The bounds follow only with calcBound.
    void setMatrix(const TMatrix& Amatrix) { m_placement.m_matrix = Amatrix; }
    TMatrix* getMatrix() override { return &m_placement.m_matrix; }

    bool getBIMProperty(int32_t Aproperty, double& value) override;
    using Base::getBIMProperty;
    TBBox3d* getBoundBox() override { return &m_placement.m_boundbox; }
    TBoundingSphere* getBoundSphere() override { return &m_placement.m_boundsphere; }
    void render(int32_t Alayer) override;
    void render(int32_t Alayer, ToglMaterial* Amaterial) override;
    // Takes the matrix of either single kind besides what Base takes.
    void assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId, int32_t Amode) override;
    void calcBound() override;
    using Base::addToOutlines;
    void addToOutlines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) override;
    using Base::addToLines;
    void addToLines(TDBOutlines& lines, TDBOutlineClass AoutlineClass) override;
    void project(TProjectorInterface* Aprojector) override;
    void copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox) override;
    void addToVertices(std::vector<TFloat3d>& vertices) override;
    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                        TVireoContainer* Acontainer) override;
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                       TVireoContainer* Acontainer) override;
    // The matrix is written only with an object that may be exported.
    void loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;
    void writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;
    void addToEngine(ToglEngineCullingInterface& Aculling) override;

protected:
    ToglPlacement m_placement;

private:
    ToglObject* placed() const { return static_cast<const Self*>(this)->placedObject(); }
};

class ToglContentSingle : public ToglContentPlaced<ToglContentSingle, ToglContentRefObjInterface> {
    VX_CLASS(ToglContentSingle)
public:
    explicit ToglContentSingle(ToglObject* Arefobj = nullptr) : ToglContentPlaced(Arefobj) {}
    ToglContentSingle(ToglObject* Arefobj, const TMatrix& Amatrix) : ToglContentPlaced(Arefobj) {
        setMatrix(Amatrix);
    }

    ToglObject* placedObject() const { return m_refobj; }

    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override;
    void writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                     const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                     const ToglContentInterfaceValidatorFunc& AcheckContent) override;
    void writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                    const TStyleFillParams& Afill) override;
};

// A content with an object of its own, in no registry. Its mesh travels in the stream but
// not in XML.
class ToglContentObject : public ToglContentInterface {
    VX_CLASS(ToglContentObject)
public:
    explicit ToglContentObject(std::unique_ptr<ToglObject> Aobject = nullptr);
    ~ToglContentObject() override;

    ToglObject* getObject() const { return m_object.get(); }
    void setObject(std::unique_ptr<ToglObject> Aobject);

    bool getBIMProperty(int32_t Aproperty, double& value) override;
    using ToglContentInterface::getBIMProperty;
    TBBox3d* getBoundBox() override;
    TBoundingSphere* getBoundSphere() override;
    void render(int32_t Alayer) override;
    void render(int32_t Alayer, ToglMaterial* Amaterial) override;
    // Copies the source's own object unless Amode is 4.
    void assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId, int32_t Amode) override;
    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override;
    void calcBound() override;
    bool hasData() override;
    using ToglContentInterface::addToOutlines;
    void addToOutlines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) override;
    using ToglContentInterface::addToLines;
    void addToLines(TDBOutlines& lines, TDBOutlineClass AoutlineClass) override;
    std::string tryGetCaption(int32_t Alevel) override;
    int32_t getCount(int32_t Acount, bool Aexpand) override;
    void copyToObject(ToglObject* Aobject, const TBBox3d* Aboundbox) override;
    void addToVertices(std::vector<TFloat3d>& vertices) override;
    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                        TVireoContainer* Acontainer) override;
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                       TVireoContainer* Acontainer) override;
    void writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                     const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                     const ToglContentInterfaceValidatorFunc& AcheckContent) override;
    void writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                    const TStyleFillParams& Afill) override;
    void addToEngine(ToglEngineCullingInterface& Aculling) override;

protected:
    std::unique_ptr<ToglObject> m_object;

private:
    TBBox3d m_nobox;
    TBoundingSphere m_nosphere;
};

class ToglContentObjectSingle : public ToglContentPlaced<ToglContentObjectSingle, ToglContentObject> {
    VX_CLASS(ToglContentObjectSingle)
public:
    explicit ToglContentObjectSingle(std::unique_ptr<ToglObject> Aobject = nullptr)
        : ToglContentPlaced(std::move(Aobject)) {}
    ToglContentObjectSingle(std::unique_ptr<ToglObject> Aobject, const TMatrix& Amatrix)
        : ToglContentPlaced(std::move(Aobject)) {
        setMatrix(Amatrix);
    }

    ToglObject* placedObject() const { return m_object.get(); }

    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override;
    void writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                     const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                     const ToglContentInterfaceValidatorFunc& AcheckContent) override;
    void writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                    const TStyleFillParams& Afill) override;
};

} // namespace vx
