#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBArrays.h"
#include "core/UDBObject.h"
#include "core/UDBSort.h"
#include "core/UResultCodes.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "core/UoglColor.h"
#include "platform/Guid.h"

namespace vx {

class TXMLTag;

struct TDBDGMVertexData {
    int32_t id;
    TFloat3d vertex;
};
using PDBLandXMLVertexData = TDBDGMVertexData*;

// Vertices keyed by id. Appends go to the end; the table sorts itself once, on the first
// search after appends, so a reader adding a million vertices pays for one sort.
class TDBDGMVertices : public TDBAbstractSortInt {
    VX_CLASS(TDBDGMVertices)
public:
    explicit TDBDGMVertices(int32_t Aautoinc = 65536);

    PDBLandXMLVertexData getItemData(int32_t Aind) {
        return static_cast<PDBLandXMLVertexData>(getItem(Aind));
    }
    const TDBDGMVertexData* getItemData(int32_t Aind) const {
        return static_cast<const TDBDGMVertexData*>(getItem(Aind));
    }
    TFloat3d* getItemVertex(int32_t Aind) { return &getItemData(Aind)->vertex; }
    const TFloat3d* getItemVertex(int32_t Aind) const { return &getItemData(Aind)->vertex; }

    void add(int32_t Aid, const TFloat3d& Avertex);
    void add(int32_t Aid, double Ax, double Ay, double Az);
    // Appends with the id count + 1 and returns that id.
    int32_t add(const TFloat3d& Avertex);

    int32_t searchIndex(const int32_t& Akey) const override;
    int32_t searchIndexMode(const int32_t& Akey, uint16_t Amode) const override;

    // The vertex of id Aid; false (target untouched) when there is none.
    bool getVertexId(int32_t Aid, TFloat2d& vertex) const;
    bool getVertexId(int32_t Aid, TFloat3d& vertex) const;
    // False with zero corners when empty.
    bool getMinMax(TFloat2d& min, TFloat2d& max) const;
    bool getMinMax(TFloat3d& min, TFloat3d& max) const;

    bool needResort() const { return m_needResort; }

private:
    // Sorts by id when appends came since the last sort. Searching is logically constant:
    // the order is an inner detail the table restores on demand.
    void sortIfNeeded() const;

    mutable bool m_needResort = true;
};

struct TDBDGMMeshMaterial {
    ToglColor m_color;
    std::string m_texture; // empty: none
    bool m_isMaterial = false;

    // White with alpha 0, no texture, no material of its own.
    void zero();
    void init(const ToglColor& Acolor);
    void init(const ToglColor& Acolor, const std::string& Atexture);
    void done() { m_texture.clear(); }
};

// A named group of a ground model.
class TDBDGMRoot : public TObject {
    VX_CLASS(TDBDGMRoot)
public:
    TDBDGMRoot();

    TGUID m_id;
    std::string m_name;
};

inline constexpr int32_t DGM_MESH_TRIANGLES = 1;
inline constexpr int32_t DGM_MESH_BOUNDARY = 2;

// Vertex ids: three per triangle (type 1) or one boundary polygon in order (type 2).
class TDBDGMMesh : public TDBInt {
    VX_CLASS(TDBDGMMesh)
public:
    explicit TDBDGMMesh(int32_t Atype = DGM_MESH_TRIANGLES, int32_t Aautoinc = 16384);

    using TDBInt::add;
    void add(int32_t AidA, int32_t AidB, int32_t AidC) {
        const int32_t ids[3] = {AidA, AidB, AidC};
        addItems(ids, 3);
    }
    void add(int32_t AidA, int32_t AidB) {
        const int32_t ids[2] = {AidA, AidB};
        addItems(ids, 2);
    }
    void setMaterial(const ToglColor& Acolor, const std::string& Atexture) {
        m_material.init(Acolor, Atexture);
    }

    TGUID m_id;
    std::string m_name;
    int32_t m_type;
    TDBDGMMeshMaterial m_material;
};

// A triangulated terrain as exchange files deliver it: vertices by id, meshes of ids,
// named groups and attribute lists by the GUID of a group or mesh.
class TDBDGM : public TObject {
    VX_CLASS(TDBDGM)
public:
    explicit TDBDGM(const std::string& Aname = "");
    ~TDBDGM() override;

    std::string m_name;

    TDBDGMVertices& vertices() const { return *m_vertices; }
    TDBObjectBase& roots() const { return *m_roots; }
    TDBObjectBase& meshs() const { return *m_meshs; }
    TDBSortGuidObjectMap& parameters() const { return *m_parameters; }

    // Clears name, vertices and meshes; roots and parameters stay.
    void reset();
    TDBDGMRoot* getRoot(int32_t Aind) const { return static_cast<TDBDGMRoot*>(m_roots->getObject(Aind)); }
    int32_t getRootCount() const { return m_roots->maxind(); }
    TDBDGMMesh* getMesh(int32_t Aind) const { return static_cast<TDBDGMMesh*>(m_meshs->getObject(Aind)); }
    int32_t getMeshCount() const { return m_meshs->maxind(); }
    // A new mesh belonging to no model yet.
    static std::unique_ptr<TDBDGMMesh> createMesh(int32_t Atype);
    bool hasData() const { return m_vertices->hasData() && m_meshs->hasData(); }

    // Reads Afilename with the reader its extension names. The model is handed out in dgm
    // whatever the result (holding what was read); an unknown extension gives 13 and none.
    static int32_t load(const std::string& Afilename, bool Aboundaries, std::unique_ptr<TDBDGM>& dgm,
                        bool Axy);

    int32_t loadLandXML(const TXMLTag& Axmlroot, bool Aboundaries, bool Axy);
    int32_t loadLandXML(const std::string& Afilename, bool Aboundaries, bool Axy);
    void writeLandXML(TXMLTag& Axmltag, bool Axy) const;
    // Writes the models of Adgms (TDBDGM objects) as one file; the writer's result.
    static int32_t writeLandXML(const std::string& Afilename, const TDBObjectBase& Adgms, bool Axy);

    int32_t loadDRE(const std::string& Afilename);
    int32_t loadSTL(const std::string& Afilename);
    int32_t loadVESTRADGM(const std::string& Afilename);
    int32_t loadCPIXML(const std::string& Afilename);

    // Appends Amesh when it holds an entry, else drops it.
    void addMeshIfFilled(std::unique_ptr<TDBDGMMesh> Amesh);

private:
    // The surfaces of one "Surfaces" element (our own files hold one per model).
    void loadLandXMLSurfaces(const TXMLTag& Asurfaces, bool Aboundaries, bool Axy);

    std::unique_ptr<TDBDGMVertices> m_vertices;
    std::unique_ptr<TDBObjectBase> m_roots;
    std::unique_ptr<TDBObjectBase> m_meshs;
    std::unique_ptr<TDBSortGuidObjectMap> m_parameters;
};

} // namespace vx
