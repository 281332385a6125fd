#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/UDBSort.h"
#include "core/UUtils3d.h"
#include "formats/dgm/UDBDGM.h"

namespace vx {

class TDataStreamInterface;
class TParser;

// Point numbers are texts of at most this many characters; longer ones are cut.
inline constexpr size_t REB_POINT_ID_LENGTH = 8;

struct TDBREBPointData {
    char id[REB_POINT_ID_LENGTH + 1]; // length byte, then the characters
    TFloat3d point;
};

class TDBREBMesh;

// Survey points by point number (compared as texts). Appends go to the end; the table
// sorts itself on the first search after appends.
class TDBREBPoints : public TDBAbstractSortShortString {
    VX_CLASS(TDBREBPoints)
public:
    explicit TDBREBPoints(int32_t Aautoinc = 65536);

    const void* getItemKey(const void* Aitem) const override { return Aitem; }
    TDBREBPointData* getItemData(int32_t Aind) { return static_cast<TDBREBPointData*>(getItem(Aind)); }
    const TDBREBPointData* getItemData(int32_t Aind) const {
        return static_cast<const TDBREBPointData*>(getItem(Aind));
    }
    TFloat3d* getItemPoint(int32_t Aind) { return &getItemData(Aind)->point; }
    const TFloat3d* getItemPoint(int32_t Aind) const { return &getItemData(Aind)->point; }
    // The point of that number; null when there is none.
    const TFloat3d* getItemPointId(std::string_view Aid) const;

    void add(std::string_view Aid, const TFloat3d& Apoint);
    void add(std::string_view Aid, double Ax, double Ay, double Az) { add(Aid, makeFloat3d(Ax, Ay, Az)); }
    // Appends with the number count + 1 and returns that number.
    std::string add(const TFloat3d& Apoint);

    int32_t searchIndex(std::string_view Akey) const override;
    int32_t searchIndexMode(std::string_view Akey, uint16_t Amode) const override;
    bool needResort() const { return m_needResort; }
    // Sorts by number when appends came since the last sort; the positions that Amesh holds
    // are moved along, so its triangles keep the points they named.
    void sortKeeping(TDBInt* Amesh);

    // Smallest and largest coordinates; both (0, 0, 0) when empty.
    void getExtends(TFloat3d& min, TFloat3d& max) const;

    int32_t loadD30Line(TParser& Aparser, bool Axy);
    int32_t loadD45Line(TParser& Aparser, bool Axy);
    int32_t loadD45(TDataStreamInterface& Astream, bool Axy);
    int32_t loadD45(const std::string& Afilename, bool Axy);
    int32_t loadPT(const std::string& Afilename, bool Axy);

private:
    mutable bool m_needResort = true;
};

// Triangles as positions (1-based) in the sorted point table.
class TDBREBMesh : public TDBDGMMesh {
    VX_CLASS(TDBREBMesh)
public:
    explicit TDBREBMesh(int32_t Aautoinc = 65536) : TDBDGMMesh(DGM_MESH_TRIANGLES, Aautoinc) {}

    int32_t loadD58Line(TParser& Aparser, TDBREBPoints& Apoints);
    int32_t loadD58(TDataStreamInterface& Astream, TDBREBPoints& Apoints);
    int32_t loadD58(const std::string& Afilename, TDBREBPoints& Apoints);
};

// What REB card files and GEL files deliver: points and one triangle mesh over them.
class TDBREB : public TObject {
    VX_CLASS(TDBREB)
public:
    TDBREB();
    ~TDBREB() override;

    std::string m_filename;

    void reset();
    TDBREBPoints& getPoints() const { return *m_points; }
    TDBREBMesh& getMesh() const { return *m_mesh; }
    bool hasData() const { return m_points->hasData() && m_mesh->hasData(); }

    int32_t loadREB(TDataStreamInterface& Astream, bool Axy);
    int32_t loadREB(const std::string& Afilename, bool Axy);
    int32_t loadGEL(const std::string& Afilename, bool Axy);
    int32_t loadD45D58(const std::string& AfilenameD45, const std::string& AfilenameD58, bool Axy);
    // ".REB" or ".GEL" by extension, the object handed out whatever the result; else 13 and none.
    static int32_t load(const std::string& Afilename, std::unique_ptr<TDBREB>& reb, bool Axy);

private:
    std::unique_ptr<TDBREBPoints> m_points;
    std::unique_ptr<TDBREBMesh> m_mesh;
};

} // namespace vx
