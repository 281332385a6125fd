#pragma once

// A regular grid by rows and columns, both counted from 1: rows run along y (or the station
// of an axis), columns along x (or the offset from the axis).

#include <cstdint>

#include "core/UUtils2d.h"

namespace vx {

class TDataStreamInterface;

struct TGridDefinitionRC {
    double m_stepRow = 0.0;
    double m_stepCol = 0.0;
    double m_minRow = 0.0;
    double m_minCol = 0.0;
    int32_t m_rows = 0;
    int32_t m_cols = 0;

    void init() { *this = TGridDefinitionRC{}; }
    void init(double AstepRow, double AstepCol, double AminRow, double AminCol, int32_t Arows, int32_t Acols);

    int32_t getIndex(int32_t Arow, int32_t Acol) const { return (Arow - 1) * m_cols + Acol; }
    void getRowCol(int32_t Aind, int32_t& row, int32_t& col) const;
    double getY(int32_t Arow) const { return (Arow - 1) * m_stepRow + m_minRow; }
    double getStation(int32_t Arow) const { return getY(Arow); }
    double getX(int32_t Acol) const { return (Acol - 1) * m_stepCol + m_minCol; }
    double getT(int32_t Acol) const { return getX(Acol); }
    // The row at or before the station, at most m_rows; below 1 before the grid.
    int32_t getRow(double Astation) const;
    int32_t getCol(double At) const;
    // The row before the station and the fraction towards the next; false at or beyond
    // either end of the grid (within 1e-8).
    bool getRow(double Astation, int32_t& row, double& crow) const;
    bool getCol(double At, int32_t& col, double& ccol) const;
    // (station, offset) and (x, y) of the node.
    void getPositionST(int32_t Arow, int32_t Acol, TFloat2d& position) const;
    void getPositionXY(int32_t Arow, int32_t Acol, TFloat2d& position) const;
    TFloat2d getRowSpan() const { return {m_minRow, m_minRow + (m_rows - 1) * m_stepRow}; }
    TFloat2d getRangeY() const { return getRowSpan(); }
    TFloat2d getStations() const { return getRowSpan(); }
    TFloat2d getColSpan() const { return {m_minCol, m_minCol + (m_cols - 1) * m_stepCol}; }
    TFloat2d getRangeX() const { return getColSpan(); }
    TFloat2d getTs() const { return getColSpan(); }
    // The rows between the stations Adefb.x and Adefb.y.
    TGridDefinitionRC getPartialGrid(const TFloat2d& Adefb) const;

    // Steps and starts as the stream's floats, then rows and columns.
    void loadFromStream(TDataStreamInterface& Astream);
    void writeToStream(TDataStreamInterface& Astream) const;
};

} // namespace vx
