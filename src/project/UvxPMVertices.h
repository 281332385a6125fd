#pragma once

// The project's height-point sources in the user's order: their part of the project file,
// the extent and height range of the terrain, and the lock over all of them that a
// generation run holds while it samples heights.

#include <cstdint>
#include <string>

#include "core/UDBObject.h"
#include "core/UUtils2d.h"
#include "project/UvxPMObject.h"
#include "project/UvxPMVertexAbstract.h"

namespace vx {

class TvxPMTransform;
class TXMLTag;
class TvxPMProjectInterface;

// The kind every older file kind of point files is read as.
inline constexpr const char* VERTEX_IMPORT_BASE = "TvxPMVertexImportBase";

class TvxPMVertices : public TvxPMObjectBIM {
    VX_CLASS(TvxPMVertices)
public:
    // Aproject: the project the sources belong to, whose default transformation the sources
    // read start from (may be null).
    explicit TvxPMVertices(TvxPMProjectInterface* Aproject = nullptr) : m_project(Aproject), m_vertices(64) {}

    bool getChanged() const override;
    void reset() override;
    void resetBIMObject() override;

    int32_t getVertexCount() const { return m_vertices.maxind(); }
    TvxPMVertexAbstract* getVertex(int32_t Aind) const {
        return static_cast<TvxPMVertexAbstract*>(m_vertices.getObject(Aind));
    }
    // The caller holds the container's write lock.
    int32_t addVertex(std::unique_ptr<TvxPMVertexAbstract> Avertex);
    void deleteVertex(int32_t Aind);
    // Drag and drop in the project tree: mode 2 puts the source where the target is, mode 1
    // just before the target; other modes do nothing.
    void moveVertex(const TvxPMVertexAbstract& Avertexfrom, const TvxPMVertexAbstract& Avertexto,
                    int32_t Adragmode);
    // 1-based; 0 when none.
    int32_t search(const TGUID& Aid) const;
    int32_t search(const std::string& Aname) const;

    // The container's read lock and then every source's, and their release in the same order.
    void getGlobalRead();
    void doneGlobalRead();

    void setTransform(TvxPMTransform& Atransform);
    void updateTransform();

    // The extent over the active sources; with Areset the first one sets it, else the given
    // box only grows. True when some source contributed.
    bool getMinmax(TFloat2d& gmin, TFloat2d& gmax, bool Areset) const;
    void getMinmaxZ(double& gmin, double& gmax) const;
    // Some source, active or not, has points.
    bool hasData() const;

    void save(TXMLTag& Axmltag);
    void load(const TXMLTag& Axmltag);

private:
    TvxPMProjectInterface* m_project;
    TDBObjectBase m_vertices;
};

// Walks the active sources of a container whose extent overlaps a box (touching counts).
struct TvxPMVerticesIterator {
    TFloat2d m_min{};
    TFloat2d m_max{};
    int32_t m_index = 0;
    const TvxPMVertices* m_vertices = nullptr;

    void zero() {}
    void done() {}
    bool init(const TFloat2d& Amin, const TFloat2d& Amax, const TvxPMVertices& Avertices);
    bool next();
    TvxPMVertexAbstract* getVertex() const { return m_vertices ? m_vertices->getVertex(m_index) : nullptr; }
};

} // namespace vx
