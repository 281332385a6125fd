#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/UDBSort.h"
#include "core/UResultCodes.h"
#include "core/UUtils3d.h"
#include "formats/dgm/UDBDGM.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBOutline3dAbstract.h"

namespace vx {

// Justification bits of a text.
inline constexpr int32_t DXF_JUSTIFY_CENTER = 1;
inline constexpr int32_t DXF_JUSTIFY_RIGHT = 2;
inline constexpr int32_t DXF_JUSTIFY_TOP = 4;
inline constexpr int32_t DXF_JUSTIFY_MIDDLE = 8;
inline constexpr int32_t DXF_JUSTIFY_BOTTOM = 16;

// A polyline point with the bulge of the segment that starts at it (the tangent of a
// quarter of the arc's angle, 0 for a straight segment).
struct TDXFLayerPolylineData {
    TFloat3d vertex;
    double curvature;
    int32_t flag;
    int32_t reserved;
};
static_assert(sizeof(TDXFLayerPolylineData) == 40);

class TDXFLayerPolyline : public TDBOutline3dAbstract {
    VX_CLASS(TDXFLayerPolyline)
public:
    explicit TDXFLayerPolyline(int32_t Aautoinc = 64);

    TDXFLayerPolylineData* getItemData(int32_t Aind) {
        return static_cast<TDXFLayerPolylineData*>(getItem(Aind));
    }
    const TDXFLayerPolylineData* getItemData(int32_t Aind) const {
        return static_cast<const TDXFLayerPolylineData*>(getItem(Aind));
    }
    TFloat2d* getItemFloat2dData(int32_t Aind) override { return &getItemData(Aind)->vertex.f2d; }
    TFloat3d* getItemFloat3dData(int32_t Aind) override { return &getItemData(Aind)->vertex; }
    int32_t getItemFlagData(int32_t Aind) const override { return getItemData(Aind)->flag; }
    void setItemFlagData(int32_t Aind, int32_t Aflag) override { getItemData(Aind)->flag = Aflag; }

    using TDBOutline3dAbstract::add;
    using TDBOutline3dAbstract::insert;
    void add(const TFloat3d& Avertex, int32_t Aflag) override { add(Avertex, 0.0, Aflag); }
    void add(const TFloat3d& Avertex, double Acurvature, int32_t Aflag);
    void insert(int32_t Aind, const TFloat3d& Avertex, int32_t Aflag) override {
        insert(Aind, Avertex, 0.0, Aflag);
    }
    void insert(int32_t Aind, const TFloat3d& Avertex, double Acurvature, int32_t Aflag);
};

struct TDXFLayerPolylinesData {
    double width;
    int32_t color; // the true colour of group 420; 0 without one
    TDXFLayerPolyline* polyline;
};

// The polylines of a layer; owns them.
class TDXFLayerPolylines : public TDBAbstract {
    VX_CLASS(TDXFLayerPolylines)
public:
    explicit TDXFLayerPolylines(int32_t Aautoinc = 64);
    ~TDXFLayerPolylines() override;

    TDXFLayerPolylinesData* getItemData(int32_t Aind) {
        return static_cast<TDXFLayerPolylinesData*>(getItem(Aind));
    }
    const TDXFLayerPolylinesData* getItemData(int32_t Aind) const {
        return static_cast<const TDXFLayerPolylinesData*>(getItem(Aind));
    }
    void resetItem(void* Aitem) override;
    // Takes Apolyline over; returns its index.
    int32_t add(double Awidth, int32_t Acolor, TDXFLayerPolyline* Apolyline);
    // The plan extent of all points; false when no polyline holds one.
    bool getMinMax(TFloat2d& min, TFloat2d& max) const;
};

struct TDXFLayerTextsData {
    int32_t justify;
    double size;
    TFloat2d position;
    char* text; // owned
};

class TDXFLayerTexts : public TDBAbstract {
    VX_CLASS(TDXFLayerTexts)
public:
    explicit TDXFLayerTexts(int32_t Aautoinc = 64);
    ~TDXFLayerTexts() override;

    TDXFLayerTextsData* getItemData(int32_t Aind) { return static_cast<TDXFLayerTextsData*>(getItem(Aind)); }
    const TDXFLayerTextsData* getItemData(int32_t Aind) const {
        return static_cast<const TDXFLayerTextsData*>(getItem(Aind));
    }
    void resetItem(void* Aitem) override;
    int32_t add(int32_t Ajustify, double Asize, const TFloat2d& Aposition, std::string_view Atext);
    // The extent of the positions; false when empty.
    bool getMinMax(TFloat2d& mmin, TFloat2d& mmax) const;
};

// A triangle mesh with its own vertex table: ids 1..n in the order the vertices came.
struct TDXFLayerMeshsData {
    TDBDGMVertices* m_vertices;
    TDBDGMMesh* m_mesh;

    void zero() {
        m_vertices = nullptr;
        m_mesh = nullptr;
    }
    void init();
    void init(TDBDGMVertices* Avertices, TDBDGMMesh* Amesh) {
        m_vertices = Avertices;
        m_mesh = Amesh;
    }
    bool isInit() const { return m_vertices != nullptr && m_mesh != nullptr; }
    bool getMinMax(TFloat2d& min, TFloat2d& max) const;
    bool getMinMax(TFloat3d& min, TFloat3d& max) const;
    void done();
};

class TDXFLayerMeshs : public TDBAbstract {
    VX_CLASS(TDXFLayerMeshs)
public:
    explicit TDXFLayerMeshs(int32_t Aautoinc = 64);
    ~TDXFLayerMeshs() override;

    TDXFLayerMeshsData* getItemData(int32_t Aind) { return static_cast<TDXFLayerMeshsData*>(getItem(Aind)); }
    const TDXFLayerMeshsData* getItemData(int32_t Aind) const {
        return static_cast<const TDXFLayerMeshsData*>(getItem(Aind));
    }
    void resetItem(void* Aitem) override;
    // Takes both over; returns the index.
    int32_t add(TDBDGMVertices* Avertices, TDBDGMMesh* Amesh);
    bool getMinMax(TFloat2d& min, TFloat2d& max) const;
    bool getMinMax(TFloat3d& min, TFloat3d& max) const;
};

// What one layer of a drawing holds. The record owns everything it points to.
struct TDXFReaderData {
    char* layer;
    TDBFloat3d* vertices;          // points
    TDBFloat3d* lines;             // line segments, two entries each
    TDXFLayerPolylines* polylines; // polylines, 3-D and plan
    TDXFLayerTexts* texts;         // single-line texts
    TDXFLayerMeshs* meshs;         // one per polyface mesh
    TDXFLayerMeshsData face;       // all 3-D faces of the layer; unset until the first
};
using PDXFReaderData = TDXFReaderData*;

// The entities of an ASCII DXF drawing, per layer (sorted by name): points, lines,
// polylines, texts, polyface meshes and 3-D faces. Everything else, blocks and inserts
// among it, is passed over. Loads add to what is held.
class TDXFReader : public TDBAbstractSortString {
    VX_CLASS(TDXFReader)
public:
    explicit TDXFReader(int32_t Aautoinc = 64);
    ~TDXFReader() override;

    const std::string& filename() const { return m_filename; }

    // The entities of the file's ENTITIES section and of whatever follows it; 0, 13 when
    // the file ends inside an entity, else the file's error code. Entities read before a
    // failure stay. Axy false reads groups 10..13 as y and 20..23 as x.
    int32_t load(const std::string& Afilename, bool Axy);
    // The same for a file of bare entities without sections.
    int32_t loadScript(const std::string& Afilename, bool Axy);

    PDXFReaderData getItemData(int32_t Aind) { return static_cast<PDXFReaderData>(getItem(Aind)); }
    const TDXFReaderData* getItemData(int32_t Aind) const {
        return static_cast<const TDXFReaderData*>(getItem(Aind));
    }
    // The layer of that name, made with empty lists when new.
    PDXFReaderData getLayer(std::string_view Aname);
    void resetItem(void* Aitem) override;

    // The plan extent of the chosen contents over all layers (the 3-D faces are not among
    // them); false when nothing contributed.
    bool getMinMax(TFloat2d& min, TFloat2d& max, bool Avertices, bool Alines, bool ApolyLines, bool Atexts,
                   bool Ameshs) const;

    std::string m_filename;

private:
    int32_t read(const std::string& Afilename, bool Axy, bool Asections);
};

// The content check of drawings: a binary drawing's sentinel, or a text drawing's first group
// code (0 or 999).
bool isDXFFile(std::string_view Ahead);

} // namespace vx
