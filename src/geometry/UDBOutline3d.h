#pragma once

#include "geometry/UDBOutline3dAbstract.h"

namespace vx {

// One point of a 3-D outline, padded to 32 bytes in memory for alignment (streams store the
// fields one by one).
struct TDBOutline3dData {
    TFloat3d vertex;
    int32_t flag;
    int32_t reserved;
};
static_assert(sizeof(TDBOutline3dData) == 32);
using PDBOutline3dData = TDBOutline3dData*;

// A 3-D outline holding its points itself.
class TDBOutline3d : public TDBOutline3dAbstract {
    VX_CLASS(TDBOutline3d)
public:
    explicit TDBOutline3d(int32_t Aautoinc = OUTLINE_AUTOINC);

    PDBOutline3dData getItemData(int32_t Aind) { return static_cast<PDBOutline3dData>(getItem(Aind)); }
    const TDBOutline3dData* getItemData(int32_t Aind) const {
        return static_cast<const TDBOutline3dData*>(getItem(Aind));
    }
    TFloat2d* getItemFloat2dData(int32_t Aind) override { return &getItemData(Aind)->vertex.f2d; }
    TFloat3d* getItemFloat3dData(int32_t Aind) override { return &getItemData(Aind)->vertex; }
    int32_t getItemFlagData(int32_t Aind) const override { return getItemData(Aind)->flag; }
    void setItemFlagData(int32_t Aind, int32_t Aflag) override { getItemData(Aind)->flag = Aflag; }

    using TDBOutline3dAbstract::add;
    using TDBOutline3dAbstract::insert;
    void add(const TFloat3d& Avertex, int32_t Aflag) override;
    void insert(int32_t Aind, const TFloat3d& Avertex, int32_t Aflag) override;

    // The mean of all points; the zero point when empty.
    TFloat3d getTie3d() const;
    // The height at an outline position.
    double getHeight(double Au) const;
    void getHeight(double Au, double& height) const { height = getHeight(Au); }

    // Growth step, count, per point x, y, z (two zero bytes after z in "STRM" streams) and
    // flag, then id and hole flag.
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    using TDBOutline3dAbstract::save;
    void save(TXMLTag& Axmltag) const override;
    void load(const TXMLTag& Axmltag) override;

    // One outline of a file chosen by its extension, of class AoutlineClass (the loaders
    // by extension are in UDBOutlineLoaders.h).
    static int32_t load(const std::string& Afilename, bool Axy, TDBOutlineClass AoutlineClass,
                        std::unique_ptr<TDBOutlineAbstract>& outline, bool Aclosed);
};

} // namespace vx
