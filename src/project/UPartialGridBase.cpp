/*
 * Converts between node indexes, row and column numbers and coordinates of a regular grid. Rows
 * and columns share two helpers, one giving the line at or before a value, the other a cell and
 * the fraction within it for interpolation. The grid is plain data without checks of its own, so
 * init or loadFromStream must have filled it first.
 */
#include "project/UPartialGridBase.h"

#include <algorithm>
#include <cmath>

#include "core/UDataStream.h"

namespace vx {

namespace {

// lineBefore applies this in steps of the grid, lineAndFraction in the units of the value.
constexpr double kGridEps = 1e-8;

int32_t lineBefore(double Avalue, double Amin, double Astep, int32_t Acount) {
    return std::min(static_cast<int32_t>(std::trunc((Avalue - Amin) / Astep + kGridEps)) + 1, Acount);
}

bool lineAndFraction(double Avalue, double Amin, double Astep, int32_t Acount, int32_t& Aline,
                     double& Afraction) {
    // Written so that NaN and infinite values or grids (from a damaged stream) fail as well.
    if (!(Avalue >= Amin + kGridEps &&
          Avalue + kGridEps <= Amin + (static_cast<double>(Acount) - 1.0) * Astep))
        return false;
    Afraction = (Avalue - Amin) / Astep + 1.0;
    if (!(Afraction >= 1.0 && Afraction <= Acount))
        return false;
    Aline = static_cast<int32_t>(std::trunc(Afraction));
    if (Aline == Acount) {
        // Rounding can reach the last line. Stepping back with fraction 1 describes the same place
        // and keeps Aline + 1 a line of the grid.
        Aline = Acount - 1;
        Afraction = 1.0;
    } else {
        Afraction -= Aline;
    }
    return true;
}

} // namespace

void TGridDefinitionRC::init(double AstepRow, double AstepCol, double AminRow, double AminCol, int32_t Arows,
                             int32_t Acols) {
    m_stepRow = AstepRow;
    m_stepCol = AstepCol;
    m_minRow = AminRow;
    m_minCol = AminCol;
    m_rows = Arows;
    m_cols = Acols;
}

void TGridDefinitionRC::getRowCol(int32_t Aind, int32_t& row, int32_t& col) const {
    // Inverse of getIndex, and m_cols must not be 0. With 3 columns, index 3 is row 1, column 3,
    // and index 4 is row 2, column 1.
    row = (Aind - 1) / m_cols + 1;
    col = Aind - (row - 1) * m_cols;
}

int32_t TGridDefinitionRC::getRow(double Astation) const {
    return lineBefore(Astation, m_minRow, m_stepRow, m_rows);
}

int32_t TGridDefinitionRC::getCol(double At) const {
    return lineBefore(At, m_minCol, m_stepCol, m_cols);
}

bool TGridDefinitionRC::getRow(double Astation, int32_t& row, double& crow) const {
    return lineAndFraction(Astation, m_minRow, m_stepRow, m_rows, row, crow);
}

bool TGridDefinitionRC::getCol(double At, int32_t& col, double& ccol) const {
    return lineAndFraction(At, m_minCol, m_stepCol, m_cols, col, ccol);
}

void TGridDefinitionRC::getPositionST(int32_t Arow, int32_t Acol, TFloat2d& position) const {
    position = {getY(Arow), getX(Acol)};
}

void TGridDefinitionRC::getPositionXY(int32_t Arow, int32_t Acol, TFloat2d& position) const {
    position = {getX(Acol), getY(Arow)};
}

TGridDefinitionRC TGridDefinitionRC::getPartialGrid(const TFloat2d& Adefb) const {
    // The start snaps to a grid row and both end rows count: rows 3 to 5 make 3 rows. Adefb.x must
    // not lie beyond Adefb.y.
    const int32_t a = getRow(Adefb.x), b = getRow(Adefb.y);
    TGridDefinitionRC partial = *this;
    partial.m_minRow = getY(a);
    partial.m_rows = b - a + 1;
    return partial;
}

void TGridDefinitionRC::loadFromStream(TDataStreamInterface& Astream) {
    // The order must match writeToStream; the caller has to look at the stream's error.
    Astream.readFloat(m_stepRow);
    Astream.readFloat(m_stepCol);
    Astream.readFloat(m_minRow);
    Astream.readFloat(m_minCol);
    Astream.readInt(m_rows);
    Astream.readInt(m_cols);
}

void TGridDefinitionRC::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeFloat(m_stepRow);
    Astream.writeFloat(m_stepCol);
    Astream.writeFloat(m_minRow);
    Astream.writeFloat(m_minCol);
    Astream.writeInt(m_rows);
    Astream.writeInt(m_cols);
}

} // namespace vx
