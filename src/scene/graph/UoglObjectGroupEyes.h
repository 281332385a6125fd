#pragma once

// Flat forms of an object group: the light points of its lamps and a placement table with
// one row per visible entity, each walking the group and its references in the order the
// expansion into contents uses.

#include <cstdint>

#include "core/UDBAbstract.h"
#include "core/UUtils3d.h"
#include "core/UUtilsMatrix.h"
#include "platform/Guid.h"

namespace vx {

class ToglObjectGroupEntityInterface;

struct ToglObjectGroupEyesData {
    TGUID eyeId;
    // Placed x plus the location's x, placed z plus the location's y, placed y.
    TFloat3d eye;
    ToglObjectGroupEntityInterface* entity; // not owned
};
using PoglObjectGroupEyesData = ToglObjectGroupEyesData*;

class ToglObjectGroupEyes : public TDBAbstract {
    VX_CLASS(ToglObjectGroupEyes)
public:
    ToglObjectGroupEyes() : TDBAbstract(sizeof(ToglObjectGroupEyesData), 64) {}

    void add(const TGUID& AeyeId, const TFloat3d& Aeye, ToglObjectGroupEntityInterface* Aentity);
    bool containsEye(const TGUID& AeyeId) const;
    PoglObjectGroupEyesData getItemData(int32_t Aind) {
        return static_cast<PoglObjectGroupEyesData>(getItem(Aind));
    }
};

struct ToglObjectGroupMatricesData {
    TMatrix matrix; // placement in the frame of the walked group
    TFloat3d pos;   // positions summed along the path, zero points included
    TFloat3d scale; // scale factors multiplied along the path
    double alphaXY; // plan angles summed along the path
    uint32_t color;
    double pointsize;
    ToglObjectGroupEntityInterface* entity; // not owned
};
using PoglObjectGroupMatricesData = ToglObjectGroupMatricesData*;

class ToglObjectGroupMatrices : public TDBAbstract {
    VX_CLASS(ToglObjectGroupMatrices)
public:
    // What every row of a new table shows.
    static constexpr uint32_t ROW_COLOR = 0x995599FF;
    static constexpr double ROW_POINTSIZE = 0.02;

    ToglObjectGroupMatrices() : TDBAbstract(sizeof(ToglObjectGroupMatricesData), 64) {}

    void add(const TMatrix& Amatrix, const TFloat3d& Apos, const TFloat3d& Ascale, double AalphaXY,
             ToglObjectGroupEntityInterface* Aentity, uint32_t Acolor, double Apointsize);
    // Every row's matrix := Amatrix * matrix.
    void multiply(const TMatrix& Amatrix);
    // Scales, turns and moves the rows' positions and adds to their scales and angles; the
    // matrices stay as they are.
    void transform(const TFloat3d& Apos, const TFloat3d& Ascale, double AalphaXY);
    PoglObjectGroupMatricesData getItemData(int32_t Aind) {
        return static_cast<PoglObjectGroupMatricesData>(getItem(Aind));
    }
};

} // namespace vx
