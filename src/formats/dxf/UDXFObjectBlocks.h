#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/UDBObject.h"
#include "core/UUtilsMatrix.h"

namespace vx {

class TDXFFile;
class TDBSortObjectInt64Map;
class ToglMetadataInterface;

struct TDXFObjectBlocksData {
    TObject* refobj; // the shared object, not owned
    char* layerName;
    char* blocName; // unique within the table
};
using PDXFObjectBlocksData = TDXFObjectBlocksData*;

// What the table needs to know of a shared object: its metadata, or null when it has none.
using TDXFObjectMetadataLookup = std::function<const ToglMetadataInterface*(const TObject*)>;

// Shared 3-D objects written once as DXF blocks and placed by inserts: each object's block
// name and layer, the block declarations, and inserts from placement matrices.
class TDXFObjectBlocks : public TDBAbstractSortObject {
    VX_CLASS(TDXFObjectBlocks)
public:
    explicit TDXFObjectBlocks(int32_t Aautoinc = 64);
    ~TDXFObjectBlocks() override;
    void reset() override;
    void resetItem(void* Aitem) override;

    // One entry and one block record per object of the map, in the order of the map's
    // values; names come from each object's metadata (a new GUID for an object without),
    // and of equal names the one met first stays bare.
    void addBlocks(TDXFFile& Adxf, const TDBSortObjectInt64Map& Aprototypes,
                   const TDXFObjectMetadataLookup& Ametadata);
    bool hasBlock(const TObject* Arefobj) const { return contains(Arefobj); }
    // Null for an object without a block.
    PDXFObjectBlocksData getBlock(const TObject* Arefobj);
    PDXFObjectBlocksData getItemData(int32_t Aind) {
        return static_cast<PDXFObjectBlocksData>(getItem(Aind));
    }
    // The 1-based entry in the order addBlocks declared the blocks; the entries themselves
    // lie in the order of the objects' addresses, which differs from run to run.
    PDXFObjectBlocksData getDeclared(int32_t Aind);
    // False (nothing written) for an object without a block.
    bool insertBlock(TDXFFile& Adxf, const TObject* Arefobj);
    // Rotation and scales from the matrix's plan part, the point from its translation;
    // shear and the z part are lost.
    bool insertBlock(TDXFFile& Adxf, const TObject* Arefobj, const TMatrix& Amatrix);

    // The insert's angle (degrees) and scales that place a block as Amatrix does.
    static void decompose(const TMatrix& Amatrix, double& Aangle, double& AscaleX, double& AscaleY);

private:
    std::vector<const TObject*> m_declared;
};

} // namespace vx
