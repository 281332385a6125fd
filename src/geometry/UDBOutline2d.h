#pragma once

#include "geometry/UDBOutline2dAbstract.h"

namespace vx {

// One point of a plan outline. Padded to 24 bytes in memory so that the coordinates stay
// aligned; streams store the fields one by one, not this record.
struct TDBOutline2dData {
    TFloat2d vertex;
    int32_t flag;
    int32_t reserved;
};
static_assert(sizeof(TDBOutline2dData) == 24);
using PDBOutline2dData = TDBOutline2dData*;

// A plan outline holding its points itself.
class TDBOutline2d : public TDBOutline2dAbstract {
    VX_CLASS(TDBOutline2d)
public:
    explicit TDBOutline2d(int32_t Aautoinc = OUTLINE_AUTOINC);

    PDBOutline2dData getItemData(int32_t Aind) { return static_cast<PDBOutline2dData>(getItem(Aind)); }
    const TDBOutline2dData* getItemData(int32_t Aind) const {
        return static_cast<const TDBOutline2dData*>(getItem(Aind));
    }

    TFloat2d* getItemFloat2dData(int32_t Aind) override { return &getItemData(Aind)->vertex; }
    int32_t getItemFlagData(int32_t Aind) const override { return getItemData(Aind)->flag; }
    void setItemFlagData(int32_t Aind, int32_t Aflag) override { getItemData(Aind)->flag = Aflag; }

    using TDBOutlineAbstract::add;
    void add(const TFloat2d& Avertex, int32_t Aflag) override;
    void insert(int32_t Aind, const TFloat2d& Avertex, int32_t Aflag) override;

    // Growth step, count, per point x, y and flag, then id and hole flag.
    void writeToStream(TDataStreamInterface& Astream) const override;
    // Appends the stored points to those held.
    void loadFromStream(TDataStreamInterface& Astream) override;
    using TDBOutlineAbstract::save;
    // The base attributes and a "d" child with "x" and "y" per point (flags are not kept).
    void save(TXMLTag& Axmltag) const override;
    void load(const TXMLTag& Axmltag) override;

    // One outline of a file chosen by its extension, of class AoutlineClass (the loaders
    // by extension are in UDBOutlineLoaders.h).
    static int32_t load(const std::string& Afilename, bool Axy, TDBOutlineClass AoutlineClass,
                        std::unique_ptr<TDBOutlineAbstract>& outline, bool Aclosed);
};

} // namespace vx
