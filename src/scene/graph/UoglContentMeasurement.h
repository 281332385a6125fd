#pragma once

// Annotations that state measured values: lengths between two points (with or without a
// station), a spot height, project coordinates of a spot, and an outline's plan area. They
// own no object; markers, lines and labels go straight to the engine's primitives.

#include <memory>
#include <string>

#include "core/UBBox.h"
#include "core/UoglColor.h"
#include "geodesy/stationing/UStation.h"
#include "scene/graph/UoglContentInterface.h"

namespace vx {

class TDBOutlineAbstract;

// Colour and cached bounds of every measurement; the kinds say what is bounded.
class ToglContentMeasurementInterface : public ToglContentInterface {
    VX_CLASS(ToglContentMeasurementInterface)
public:
    ToglContentMeasurementInterface();

    const ToglColor& color() const { return m_color; }
    // The colour changes neither the bounds nor the layout.
    void setColor(const ToglColor& Acolor) { m_color = Acolor; }

    TBBox3d* getBoundBox() override;
    TBoundingSphere* getBoundSphere() override;
    void render(int32_t /*Alayer*/, ToglMaterial* /*Amaterial*/) override {}
    void assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId, int32_t Amode) override;
    // Recomputes the bounds once after every change.
    void calcBound() override;
    bool hasData() override { return true; }
    void setRecolor(ToglObjects* Aobjects, const ToglColor& Acolor) override;
    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                        TVireoContainer* Acontainer) override;
    void loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                       TVireoContainer* Acontainer) override;
    void writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;

protected:
    // The box of what the kind measures.
    virtual void getMeasuredBox(TBBox3d& box) = 0;

    bool m_invalid = true;
    ToglColor m_color{};
    TBBox3d m_boundbox;
    TBoundingSphere m_boundsphere;
};

// The kinds measured between two points A and B.
class ToglContentMeasurement : public ToglContentMeasurementInterface {
    VX_CLASS(ToglContentMeasurement)
public:
    ToglContentMeasurement() = default;
    ToglContentMeasurement(const TFloat3d& AvertexA, const TFloat3d& AvertexB, bool Ashow3d);

    const TFloat3d& vertexA() const { return m_vertexA; }
    void setVertexA(const TFloat3d& Avertex);
    const TFloat3d& vertexB() const { return m_vertexB; }
    void setVertexB(const TFloat3d& Avertex);
    bool show3d() const { return m_show3d; }

    void assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId, int32_t Amode) override;
    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                        TVireoContainer* Acontainer) override;
    void loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                       TVireoContainer* Acontainer) override;
    void writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;

protected:
    void getMeasuredBox(TBBox3d& box) override;

    TFloat3d m_vertexA{};
    TFloat3d m_vertexB{};
    bool m_show3d = true;
};

// The plan distance of A and B, and their distance in space where that differs.
class ToglContentMeasurement3d : public ToglContentMeasurement {
    VX_CLASS(ToglContentMeasurement3d)
public:
    using ToglContentMeasurement::ToglContentMeasurement;

    void render(int32_t Alayer) override;
    using ToglContentMeasurementInterface::render;
    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override;
};

// A distance shown together with the station it was measured at.
class ToglContentMeasurementProjection : public ToglContentMeasurement {
    VX_CLASS(ToglContentMeasurementProjection)
public:
    ToglContentMeasurementProjection() = default;
    ToglContentMeasurementProjection(const TFloat3d& AvertexA, const TFloat3d& AvertexB,
                                     const TInternExternStation& Astation, double At);

    const TInternExternStation& station() const { return m_station; }
    double t() const { return m_t; }

    void render(int32_t Alayer) override;
    using ToglContentMeasurementInterface::render;
    void assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId, int32_t Amode) override;
    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override;
    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                        TVireoContainer* Acontainer) override;
    void loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                       TVireoContainer* Acontainer) override;
    void writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;

private:
    TInternExternStation m_station;
    double m_t = 0;
};

// The kinds that mark one point.
class ToglContentMeasurementVertex : public ToglContentMeasurementInterface {
    VX_CLASS(ToglContentMeasurementVertex)
public:
    ToglContentMeasurementVertex() = default;
    explicit ToglContentMeasurementVertex(const TFloat3d& Avertex) : m_vertex(Avertex) {}

    const TFloat3d& vertex() const { return m_vertex; }
    void setVertex(const TFloat3d& Avertex);

    void assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId, int32_t Amode) override;
    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                        TVireoContainer* Acontainer) override;
    void loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                       TVireoContainer* Acontainer) override;
    void writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;

protected:
    void getMeasuredBox(TBBox3d& box) override { box.init(m_vertex); }

    TFloat3d m_vertex{};
};

// The height of a point, written flat above a small triangle.
class ToglContentMeasurementPointHeight : public ToglContentMeasurementVertex {
    VX_CLASS(ToglContentMeasurementPointHeight)
public:
    using ToglContentMeasurementVertex::ToglContentMeasurementVertex;

    void render(int32_t Alayer) override;
    using ToglContentMeasurementInterface::render;
    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override;
};

// The coordinates of a point in the project's own system (model coordinates plus the
// project's model zero point), on a dark box above the point with a leader down to it.
class ToglContentMeasurementPoint : public ToglContentMeasurementVertex {
    VX_CLASS(ToglContentMeasurementPoint)
public:
    using ToglContentMeasurementVertex::ToglContentMeasurementVertex;

    // The three lines of the label, "#" between them.
    std::string getLabel() const;

    void render(int32_t Alayer) override;
    using ToglContentMeasurementInterface::render;
    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override;
};

// The plan area of an outline the content owns, filled see-through and labelled.
class ToglContentMeasurementArea : public ToglContentMeasurementInterface {
    VX_CLASS(ToglContentMeasurementArea)
public:
    ToglContentMeasurementArea();
    explicit ToglContentMeasurementArea(std::unique_ptr<TDBOutlineAbstract> Aoutline);
    ~ToglContentMeasurementArea() override;

    TDBOutlineAbstract* outline() const { return m_outline.get(); }
    void setOutline(std::unique_ptr<TDBOutlineAbstract> Aoutline);

    void render(int32_t Alayer) override;
    using ToglContentMeasurementInterface::render;
    // Copies the source's outline only when it has points.
    void assign(ToglObjects* Aobjects, ToglContentInterface* Asource, bool AcopyId, int32_t Amode) override;
    std::unique_ptr<ToglContentInterface> clone(ToglObjects* Aobjects, int32_t Amode, bool AcopyId) override;
    void loadFromStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                        TVireoContainer* Acontainer) override;
    // An element without a known "oltype" keeps the outline the content has.
    void loadFromXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;
    void writeToStream(ToglObjects* Aobjects, TDataStreamInterface& Astream,
                       TVireoContainer* Acontainer) override;
    void writeToXML(ToglObjects* Aobjects, TXMLTag& Axmltag) override;

protected:
    // Plan outlines count at height 0.
    void getMeasuredBox(TBBox3d& box) override;

private:
    bool hasPoints() const;

    std::unique_ptr<TDBOutlineAbstract> m_outline;
};

} // namespace vx
