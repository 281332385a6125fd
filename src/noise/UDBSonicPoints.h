#pragma once

// Receiver points with a day and a night level, read from a text file, checked to form a
// regular grid and turned into result grids.

#include <memory>
#include <string>

#include "core/UDBAbstract.h"
#include "core/UUtils3d.h"
#include "project/UPartialGridBase.h"

namespace vx {

class TDBSonicResult;

struct TDBSonicPointData {
    TFloat3d position;
    double day;
    double night;
};

// A grid may have at most this many nodes per point read: a tight step and one far point
// would otherwise make a result of gigabytes from a few lines.
inline constexpr double SONIC_MAX_NODES_PER_POINT = 1000.0;

class TDBSonicPoints : public TDBAbstract {
    VX_CLASS(TDBSonicPoints)
public:
    explicit TDBSonicPoints(int32_t Aautoinc = 2048);

    const TGridDefinitionRC& grid() const { return m_grid; }
    TDBSonicPointData* getItemData(int32_t Aind) { return static_cast<TDBSonicPointData*>(getItem(Aind)); }
    const TDBSonicPointData* getItemData(int32_t Aind) const {
        return static_cast<const TDBSonicPointData*>(getItem(Aind));
    }
    void add(const TFloat3d& Aposition, double Aday, double Anight);

    // Appends the points of the file (per line x, y, z, an ignored value, day and night
    // level, "," as decimal separator), moves them by -Azero and tells whether they form a
    // regular grid, which m_grid then describes. A number that is not finite ("1e999",
    // "nan", "inf"), a decimal point, or a grid beyond the node bound, gives false and a
    // zero grid; the points read stay, and faultText tells why.
    bool load(const std::string& Afilename, const TFloat3d& Azero);
    // The user's text of why the file Afilename gave no grid; empty after a load that found one.
    std::string faultText(const std::string& Afilename) const;
    void minus(const TFloat3d& Azero);

    // A new full grid of the day (night) levels; nodes without a point keep 0, or
    // -10000000 with Adifference, which also negates the levels. Empty without a grid.
    std::unique_ptr<TDBSonicResult> getDay(bool Adifference) const;
    std::unique_ptr<TDBSonicResult> getNight(bool Adifference) const;

private:
    // Why the last load gave no grid.
    enum class TFault { none, notFinite, decimalPoint, notAGrid, tooLarge };

    bool findGrid();
    std::unique_ptr<TDBSonicResult> getLevels(bool Aday, bool Adifference) const;

    TGridDefinitionRC m_grid;
    TFault m_fault = TFault::none;
};

} // namespace vx
