#pragma once

// The table of the tiles of one generated terrain: per tile its rectangle, the id of its
// resource entry, the class of the tile object and the tile itself, which the table owns.
// Tile heights are loaded and dropped on demand; one spin lock guards every change and
// every load or unload.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/UDBAbstract.h"
#include "core/UTrustee.h"
#include "project/UGridInterface.h"
#include "project/UGridObjectInterface.h"

namespace vx {

class TIntervals2dInterface;
class TSortedMesh;

// The table's stream version: records carry the class name of their tile.
inline constexpr int32_t GRID_BASE_VERSION = 2;

// A short string: a length and at most N characters, so that records stay plain bytes.
template <size_t N>
struct TGridShortString {
    uint8_t length = 0;
    char chars[N];

    std::string_view view() const { return {chars, length}; }
    // Cut to N characters.
    void assign(std::string_view Atext) {
        length = static_cast<uint8_t>(std::min(Atext.size(), N));
        Atext.copy(chars, length);
    }
};

struct TGridBaseData {
    TGridDefinition definition;
    TGridShortString<RESOURCE_ID_MAX> rid;
    TGridShortString<255> gridObjectType;
    TGridObjectInterface* gridObject; // owned
    bool canUnload;
};

class TGridBase : public TDBAbstract {
    VX_CLASS(TGridBase)
public:
    explicit TGridBase(int32_t Aautoinc = 64);
    ~TGridBase() override;

    void resetItem(void* Aitem) override;
    void reset() override;

    double undefined() const { return m_undefined; }
    // The undefined height of tiles added later.
    void setUndefined(double Aundefined) { m_undefined = Aundefined; }

    // A grid tile of Acntx × Acnty nodes over the rectangle, heights 0.0; owned by the table.
    TGridObjectInterface* addGrid(const TFloat2d& Amin, const TFloat2d& Amax, int32_t Acntx, int32_t Acnty,
                                  std::string_view Arid);
    // A mesh tile holding a copy of Amesh (which stays the caller's).
    TGridObjectInterface* addMesh(const TFloat2d& Amin, const TFloat2d& Amax, const TSortedMesh* Amesh,
                                  std::string_view Arid);
    // Removes the record of the tile and frees the tile; nothing for a tile not in the table.
    void deleteGrid(TGridObjectInterface* Agridobject);

    TGridBaseData* getItemData(int32_t Aind) { return static_cast<TGridBaseData*>(getItem(Aind)); }
    const TGridBaseData* getItemData(int32_t Aind) const {
        return static_cast<const TGridBaseData*>(getItem(Aind));
    }
    // The index of the record holding the tile; 0 when none does.
    int32_t indexOf(const TGridObjectInterface* Agridobject) const;

    // The point lies in the record's rectangle, borders included.
    bool isSector(int32_t Aind, double Ax, double Ay) const;
    // The lowest index whose rectangle holds the point; 0 when none.
    int32_t getSectorIndex(double Ax, double Ay) const;
    bool getSectorIndex(double Ax, double Ay, int32_t& ind) const;

    // Loads the tile's heights; whether it then holds data.
    bool useGridObject(int32_t Aind);
    // Drops the tile's heights when it may.
    void unuseGridObject(int32_t Aind);
    // The tile at the table point (Ax, Ay); neither lock nor load (useGridObject first).
    bool isDefined(int32_t Aind, double Ax, double Ay) const;
    double getHeight(int32_t Aind, double Ax, double Ay) const;

    // The record's id; empty for a tile not in the table. Found by the tile in constant
    // time, as a run asks it once for each of many thousand tiles.
    TResourceId getRID(const TGridObjectInterface* Agridobject) const;
    // Every record's x range into Axx and y range into Ayy, in index order.
    void getDefinition(TIntervals2dInterface& Axx, TIntervals2dInterface& Ayy) const;
    // The union of the rectangles; false for an empty table.
    bool getMinMax(TBBox2d& bounding) const;
    // Loads every tile and merges their height ranges; false when none gave one.
    bool getMinMaxZ(TFloat2d& minmax);
    void tryFillGaps();
    bool hasUndefinedHeight() const;

    // Reads a table stream from the file; false when the file or its table cannot be read.
    bool loadFromFile(const std::string& Afilename);
    // Appends the records of a table stream, each with an empty grid tile that loads its
    // heights on first use. Counts and texts are held against the bytes the stream still
    // has before anything is allocated; a stream cut short or damaged keeps the records that
    // arrived whole and records its error.
    void loadFromStream(TDataStreamInterface& Astream) override;
    void writeToStream(TDataStreamInterface& Astream) const override;

private:
    TGridObjectInterface* append(const TFloat2d& Amin, const TFloat2d& Amax, TGridObjectInterface* Atile,
                                 std::string_view Arid);

    double m_undefined;
    mutable TSignal m_writing;
    // Every tile of the table to its record's id.
    std::unordered_map<const TGridObjectInterface*, TResourceId> m_rids;
};

} // namespace vx
