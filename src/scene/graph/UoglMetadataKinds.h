#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "core/UoglColor.h"
#include "platform/Guid.h"
#include "scene/graph/UoglMetadata.h"

namespace vx {

class TClipperMesh;
class TDBOutlineAbstract;
class TDBOutlines;
class TDBSortGuid;
class TMICMesh;
class ToglMetadataSourceBuildings;
class ToglMetadataSourceShapes;
class ToglMetadataSourceTaskResults;

// Holds one use of a shared data set while it refers to it; a copy takes a use of its own.
template <class T>
class TSourceUse {
public:
    TSourceUse() = default;
    TSourceUse(const TSourceUse& Aother) { *this = Aother.m_source; }
    ~TSourceUse();
    TSourceUse& operator=(const TSourceUse& Aother) { return *this = Aother.m_source; }
    // Takes the use of Asource first, so that holding the same set again never frees it.
    TSourceUse& operator=(T* Asource);
    bool operator==(const TSourceUse&) const = default;

    T* get() const { return m_source; }
    T* operator->() const { return m_source; }
    explicit operator bool() const { return m_source != nullptr; }

private:
    T* m_source = nullptr;
};

// The overrides of a record kind Self over Base for the stored fields that Self lists in
// `template <class V> static void fields(V& Av)`: each does what Base does, then visits
// Self's own fields. Assign takes them from a record of the same kind only, and equality
// compares them after Base's (which also asks for the very same class).
template <class Self, class Base>
class ToglMetadataFields : public Base {
public:
    using Base::Base;

    void assign(const ToglMetadataInterface& Ametadata) override;
    bool isEqual(const ToglMetadataInterface& Ametadata) const override;
    void addHash(TCRC& Acrc) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromXML(const TXMLTag& Axmltag) override;
    void writeToXML(TXMLTag& Axmltag) const override;
    // A record of kind Self assigned from this one.
    std::unique_ptr<ToglMetadataInterface> clone() const override;
};

// A record kind Self over Base that gives its mesh another colour, and says whether the mesh
// keeps its texture under it; a new record is white and clear. Its text is Base's with the
// colour.
template <class Self, class Base>
class ToglMetadataColorFields : public ToglMetadataFields<Self, Base> {
public:
    using ToglMetadataFields<Self, Base>::ToglMetadataFields;

    template <class V>
    static void fields(V& Av);

    // A record of kind Self assigned from Asource, then given Acolor.
    static std::unique_ptr<Self> make(const ToglMetadataInterface& Asource, const ToglColor& Acolor,
                                      bool AuseTexture);

    const ToglColor& color() const { return m_color; }
    bool useTexture() const { return m_useTexture; }
    void setColor(const ToglColor& Acolor) { m_color = Acolor; }
    void setUseTexture(bool AuseTexture) { m_useTexture = AuseTexture; }

    std::string getString() const override;

protected:
    ToglColor m_color{1, 1, 1, 0};
    bool m_useTexture = false;
};

// A record kind Self over Base that makes its mesh see-through, half by default. Its text is
// Base's with the transparency.
template <class Self, class Base>
class ToglMetadataTransparencyFields : public ToglMetadataFields<Self, Base> {
public:
    using ToglMetadataFields<Self, Base>::ToglMetadataFields;

    template <class V>
    static void fields(V& Av);

    // A record of kind Self assigned from Asource, then given Aalpha.
    static std::unique_ptr<Self> make(const ToglMetadataInterface& Asource, double Aalpha);

    double alpha() const { return m_alpha; }
    void setAlpha(double Aalpha) { m_alpha = Aalpha; }

    std::string getString() const override;

protected:
    double m_alpha = 0.5;
};

// The records below that refer to a shared data set (a shape file, a building table, a task
// result) hold one use of it while they refer to it, so the set lives as long as any mesh
// made from it. Without a data set their point tests answer false, their meshes and
// outlines nothing, and texts that only the data set could give "?".

// --- imported objects --------------------------------------------------------------------

// The mesh made for one shape of an imported shape file, stored as a resource.
class ToglMetadataImportShape : public ToglMetadataFields<ToglMetadataImportShape, ToglMetadataImport> {
    VX_CLASS(ToglMetadataImportShape)
public:
    template <class V>
    static void fields(V& Av);

    ToglMetadataImportShape() : ToglMetadataFields(0, {}) {}
    ToglMetadataImportShape(int32_t AsourceType, const std::string& Asource, int32_t AshapeId,
                            ToglMetadataSourceShapes* AshapeSource);
    ~ToglMetadataImportShape() override;
    ToglMetadataImportShape(const ToglMetadataImportShape&) = delete;
    ToglMetadataImportShape& operator=(const ToglMetadataImportShape&) = delete;

    // A plain shape record assigned from Asource.
    static std::unique_ptr<ToglMetadataImportShape> make(const ToglMetadataInterface& Asource);

    int32_t shapeId() const { return m_shapeId; }
    void setShapeId(int32_t AshapeId) { m_shapeId = AshapeId; }
    ToglMetadataSourceShapes* getShapeSource() const { return m_shapeSource.get(); }
    // Moves the held use from the current data set to AshapeSource (either may be none).
    void setShapeSource(ToglMetadataSourceShapes* AshapeSource);

    // The shape's global id in its data set; all zero without one.
    TGUID getGlobalId() const;
    bool isPointIn(const TFloat2d& Apoint) const;
    // New engine meshes of the shape, owned by the caller; null without a data set.
    std::unique_ptr<TClipperMesh> getClipperMesh() const;
    std::unique_ptr<TMICMesh> getMICMesh() const;
    // Adds the shape's rings and lines; false when it added none.
    bool addToOutlines(TDBOutlines& outlines) const;

    ToglMetadataSourceInterface* getDataSource() const override;
    std::string getString() const override;
    std::string getInfo(int32_t Alevel) const override;

protected:
    int32_t m_shapeId = 0;
    TSourceUse<ToglMetadataSourceShapes> m_shapeSource;
};

// A shape mesh in another colour.
class ToglMetadataImportShapeColor
    : public ToglMetadataColorFields<ToglMetadataImportShapeColor, ToglMetadataImportShape> {
    VX_CLASS(ToglMetadataImportShapeColor)
public:
    ToglMetadataImportShapeColor() = default;
    ToglMetadataImportShapeColor(int32_t AsourceType, const std::string& Asource, bool AuseTexture);
};

// A shape mesh made see-through.
class ToglMetadataImportShapeTransparency
    : public ToglMetadataTransparencyFields<ToglMetadataImportShapeTransparency, ToglMetadataImportShape> {
    VX_CLASS(ToglMetadataImportShapeTransparency)
public:
    ToglMetadataImportShapeTransparency() = default;
    ToglMetadataImportShapeTransparency(int32_t AsourceType, const std::string& Asource, int32_t AshapeId,
                                        ToglMetadataSourceShapes* AshapeSource)
        : ToglMetadataTransparencyFields(AsourceType, Asource, AshapeId, AshapeSource) {}
};

// An imported object placed as a light at a point of its own: each light point is an
// object of its own, all loaded from the one resource.
class ToglMetadataImportEye : public ToglMetadataFields<ToglMetadataImportEye, ToglMetadataImport> {
    VX_CLASS(ToglMetadataImportEye)
public:
    template <class V>
    static void fields(V& Av);

    ToglMetadataImportEye() : ToglMetadataFields(0, {}) {}
    ToglMetadataImportEye(int32_t AsourceType, const std::string& Asource, const TFloat3d& Aeye)
        : ToglMetadataFields(AsourceType, Asource), m_eye(Aeye) {}

    const TFloat3d& eye() const { return m_eye; }

    std::string getString() const override;
    std::string getInfo(int32_t Alevel) const override;

private:
    TFloat3d m_eye{};
};

// An imported object in another colour.
class ToglMetadataImportColor : public ToglMetadataColorFields<ToglMetadataImportColor, ToglMetadataImport> {
    VX_CLASS(ToglMetadataImportColor)
public:
    ToglMetadataImportColor() = default;
    ToglMetadataImportColor(int32_t AsourceType, const std::string& Asource, bool AuseTexture);
};

// An imported object made see-through.
class ToglMetadataImportTransparency
    : public ToglMetadataTransparencyFields<ToglMetadataImportTransparency, ToglMetadataImport> {
    VX_CLASS(ToglMetadataImportTransparency)
public:
    ToglMetadataImportTransparency() = default;
    ToglMetadataImportTransparency(int32_t AsourceType, const std::string& Asource)
        : ToglMetadataTransparencyFields(AsourceType, Asource) {}
};

// The mesh of one building of a building table, stored as a resource.
class ToglMetadataImportBuilding : public ToglMetadataFields<ToglMetadataImportBuilding, ToglMetadataImport> {
    VX_CLASS(ToglMetadataImportBuilding)
public:
    template <class V>
    static void fields(V& Av);

    ToglMetadataImportBuilding() = default;
    ToglMetadataImportBuilding(int32_t AsourceType, const std::string& Asource)
        : ToglMetadataFields(AsourceType, Asource) {}
    ToglMetadataImportBuilding(int32_t AsourceType, const std::string& Asource, const TGUID& AbuildingId,
                               ToglMetadataSourceBuildings* AbuildingSource);
    ~ToglMetadataImportBuilding() override;
    ToglMetadataImportBuilding(const ToglMetadataImportBuilding&) = delete;
    ToglMetadataImportBuilding& operator=(const ToglMetadataImportBuilding&) = delete;

    const TGUID& buildingId() const { return m_buildingId; }
    ToglMetadataSourceBuildings* getBuildingSource() const { return m_buildingSource.get(); }
    void setBuildingSource(ToglMetadataSourceBuildings* AbuildingSource);
    bool isPointIn(const TFloat2d& Apoint) const;

    ToglMetadataSourceInterface* getDataSource() const override;
    std::string getString() const override;
    std::string getInfo(int32_t Alevel) const override;

private:
    TGUID m_buildingId{};
    TSourceUse<ToglMetadataSourceBuildings> m_buildingSource;
};

// --- generated objects -------------------------------------------------------------------

// A mesh the program made for one shape of a shape file.
class ToglMetadataGenerateShape : public ToglMetadataFields<ToglMetadataGenerateShape, ToglMetadataGenerate> {
    VX_CLASS(ToglMetadataGenerateShape)
public:
    template <class V>
    static void fields(V& Av);

    ToglMetadataGenerateShape() = default;
    ToglMetadataGenerateShape(const std::string& Asource, int32_t AshapeId,
                              ToglMetadataSourceShapes* AshapeSource);
    ~ToglMetadataGenerateShape() override;
    ToglMetadataGenerateShape(const ToglMetadataGenerateShape&) = delete;
    ToglMetadataGenerateShape& operator=(const ToglMetadataGenerateShape&) = delete;

    int32_t shapeId() const { return m_shapeId; }
    void setShapeId(int32_t AshapeId) { m_shapeId = AshapeId; }
    ToglMetadataSourceShapes* getShapeSource() const { return m_shapeSource.get(); }
    void setShapeSource(ToglMetadataSourceShapes* AshapeSource);
    bool isPointIn(const TFloat2d& Apoint) const;

    ToglMetadataSourceInterface* getDataSource() const override;
    void assign(const ToglMetadataInterface& Ametadata) override;
    std::string getString() const override;
    std::string getInfo(int32_t Alevel) const override;

private:
    int32_t m_shapeId = 0;
    TSourceUse<ToglMetadataSourceShapes> m_shapeSource;
};

// A mesh merged from BIM elements that keeps their ids.
class ToglMetadataGenerateBIMIds : public ToglMetadataGenerate {
    VX_CLASS(ToglMetadataGenerateBIMIds)
public:
    ToglMetadataGenerateBIMIds();
    // Takes AbimIds over.
    explicit ToglMetadataGenerateBIMIds(std::unique_ptr<TDBSortGuid> AbimIds);
    ~ToglMetadataGenerateBIMIds() override;

    TDBSortGuid* bimIds() const { return m_bimIds.get(); }
    // Frees the set held before.
    void SetbimIds(std::unique_ptr<TDBSortGuid> AbimIds);
    // A set is held and it is not empty.
    bool hasData() const;

    void assign(const ToglMetadataInterface& Ametadata) override;
    std::unique_ptr<ToglMetadataInterface> clone() const override;
    std::string getString() const override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromXML(const TXMLTag&) override {}
    void writeToXML(TXMLTag&) const override {}

private:
    std::unique_ptr<TDBSortGuid> m_bimIds;
};

// A mesh the program made for one building of a building table. Unlike the other
// generated kinds it is found again: the same building of the same table is one mesh.
class ToglMetadataGenerateBuilding
    : public ToglMetadataFields<ToglMetadataGenerateBuilding, ToglMetadataGenerate> {
    VX_CLASS(ToglMetadataGenerateBuilding)
public:
    template <class V>
    static void fields(V& Av);

    explicit ToglMetadataGenerateBuilding(const std::string& Asource = {}) : ToglMetadataFields(Asource) {}
    ToglMetadataGenerateBuilding(const std::string& Asource, const TGUID& AbuildingId,
                                 ToglMetadataSourceBuildings* AbuildingSource);
    ~ToglMetadataGenerateBuilding() override;
    ToglMetadataGenerateBuilding(const ToglMetadataGenerateBuilding&) = delete;
    ToglMetadataGenerateBuilding& operator=(const ToglMetadataGenerateBuilding&) = delete;

    const TGUID& buildingId() const { return m_buildingId; }
    ToglMetadataSourceBuildings* getBuildingSource() const { return m_buildingSource.get(); }
    void setBuildingSource(ToglMetadataSourceBuildings* AbuildingSource);
    bool isPointIn(const TFloat2d& Apoint) const;

    ToglMetadataSourceInterface* getDataSource() const override;
    void assign(const ToglMetadataInterface& Ametadata) override;
    bool isEqual(const ToglMetadataInterface& Ametadata) const override;
    std::string getString() const override;
    std::string getInfo(int32_t Alevel) const override;

private:
    TGUID m_buildingId{};
    TSourceUse<ToglMetadataSourceBuildings> m_buildingSource;
};

// A generated mesh, or a copy of any mesh, in another colour.
class ToglMetadataGenerateColor
    : public ToglMetadataColorFields<ToglMetadataGenerateColor, ToglMetadataGenerateOriginal> {
    VX_CLASS(ToglMetadataGenerateColor)
public:
    ToglMetadataGenerateColor() = default;
    ToglMetadataGenerateColor(const std::string& Asource, bool AuseTexture);

    // Takes the colour of a coloured import too.
    void assign(const ToglMetadataInterface& Ametadata) override;
};

// A generated mesh, or a copy of any mesh, made see-through.
class ToglMetadataGenerateTransparency
    : public ToglMetadataTransparencyFields<ToglMetadataGenerateTransparency, ToglMetadataGenerateOriginal> {
    VX_CLASS(ToglMetadataGenerateTransparency)
public:
    explicit ToglMetadataGenerateTransparency(const std::string& Asource = {})
        : ToglMetadataTransparencyFields(Asource) {}

    // Takes the transparency of a see-through import too.
    void assign(const ToglMetadataInterface& Ametadata) override;
};

// A mesh made from one 2-D polygon, which it keeps.
class ToglMetadataGeneratedPolygon2d : public ToglMetadataGenerate {
    VX_CLASS(ToglMetadataGeneratedPolygon2d)
public:
    ToglMetadataGeneratedPolygon2d();
    // Takes Apolygon over.
    ToglMetadataGeneratedPolygon2d(const TGUID& Aid, std::unique_ptr<TDBOutlineAbstract> Apolygon);
    ~ToglMetadataGeneratedPolygon2d() override;

    const TGUID& id() const { return m_id; }
    TDBOutlineAbstract* polygon() const { return m_polygon.get(); }
    // Frees the outline held before.
    void Setpolygon(std::unique_ptr<TDBOutlineAbstract> Apolygon);

    void assign(const ToglMetadataInterface& Ametadata) override;
    std::unique_ptr<ToglMetadataInterface> clone() const override;
    std::string getString() const override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromXML(const TXMLTag&) override {}
    void writeToXML(TXMLTag&) const override {}

private:
    TGUID m_id{};
    std::unique_ptr<TDBOutlineAbstract> m_polygon;
};

// A mesh made from several 2-D outlines, which it keeps.
class ToglMetadataGeneratedPolygons2d : public ToglMetadataGenerate {
    VX_CLASS(ToglMetadataGeneratedPolygons2d)
public:
    // All-zero id, no outlines yet.
    ToglMetadataGeneratedPolygons2d();
    explicit ToglMetadataGeneratedPolygons2d(const TGUID& Aid);
    // All-zero id; takes Aoutlines over.
    explicit ToglMetadataGeneratedPolygons2d(std::unique_ptr<TDBOutlines> Aoutlines);
    ~ToglMetadataGeneratedPolygons2d() override;

    const TGUID& id() const { return m_id; }
    TDBOutlines& outlines() const { return *m_outlines; }

    void assign(const ToglMetadataInterface& Ametadata) override;
    // The copy gets a new id of its own.
    std::unique_ptr<ToglMetadataInterface> clone() const override;
    std::string getString() const override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromXML(const TXMLTag&) override {}
    void writeToXML(TXMLTag&) const override {}

private:
    TGUID m_id{};
    std::unique_ptr<TDBOutlines> m_outlines;
};

// --- task results ------------------------------------------------------------------------

// One mesh of a task result; the result's data set says what the mesh covers.
class ToglMetadataTaskResult : public ToglMetadataFields<ToglMetadataTaskResult, ToglMetadataDataInterface> {
    VX_CLASS(ToglMetadataTaskResult)
public:
    template <class V>
    static void fields(V& Av);

    ToglMetadataTaskResult() = default;
    ToglMetadataTaskResult(const TGUID& AmeshId, ToglMetadataSourceTaskResults* Asource);
    ~ToglMetadataTaskResult() override;
    ToglMetadataTaskResult(const ToglMetadataTaskResult&) = delete;
    ToglMetadataTaskResult& operator=(const ToglMetadataTaskResult&) = delete;

    const TGUID& meshId() const { return m_meshId; }
    ToglMetadataSourceTaskResults* getResultsSource() const { return m_source.get(); }
    void setResultsSource(ToglMetadataSourceTaskResults* Asource);
    bool isPointIn(const TFloat2d& Apoint) const;

    ToglMetadataSourceInterface* getDataSource() const override;
    std::string getString() const override;
    std::string getInfo(int32_t) const override { return getString(); }

private:
    TGUID m_meshId{};
    TSourceUse<ToglMetadataSourceTaskResults> m_source;
};

} // namespace vx
