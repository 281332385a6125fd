#pragma once

// ESRI ASCII grids: a regular grid of values by rows and columns and its text file.

#include <string>

#include "core/UDBArrays.h"
#include "project/UPartialGridBase.h"

namespace vx {

class TDBAGR : public TDBFloat {
    VX_CLASS(TDBAGR)
public:
    TDBAGR();

    const TGridDefinitionRC& grid() const { return m_grid; }

    // A grid from Amin to Amax (rows along y, columns along x, the nearest whole number of
    // steps) with every value 0.0. A grid that would not fit into memory, or steps and
    // corners that give no grid, are refused before anything is allocated: false, empty.
    bool define(const TFloat2d& Amin, const TFloat2d& Amax, double AstepX, double AstepY);
    void setHeight(int32_t Arow, int32_t Acol, double Aheight) {
        *getItemData(m_grid.getIndex(Arow, Acol)) = Aheight;
    }
    double getHeight(int32_t Arow, int32_t Acol) const { return *getItemData(m_grid.getIndex(Arow, Acol)); }

    // The grid file, northernmost row first; numbers always with "." whatever the program's
    // decimal separator. False, with the reason in Awhy, when the file could not be written
    // whole (the file's earlier content then stays).
    bool writeAGR(const std::string& Afilename, double Aundefined, std::string* Awhy = nullptr) const;

private:
    TGridDefinitionRC m_grid;
};

} // namespace vx
