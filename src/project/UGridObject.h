#pragma once

// A terrain tile as a regular grid of node heights. Node (row r, column c) lies at
// (c × dCol, r × dRow) and its height is element c + r × cntCol; a node counts as defined
// when its height lies above the tile's undefined value.

#include <cstdint>
#include <memory>
#include <vector>

#include "project/UGridObjectInterface.h"

namespace vx {

class TDataStreamInterface;
class TDBFloat3d;
class TDBOutlineAbstract;
class TGridInterface;

inline constexpr double GRID_UNDEFINED = -1e10;

class TGridObject : public TGridObjectInterface {
    VX_CLASS(TGridObject)
public:
    // Empty: no heights until load.
    TGridObject() = default;
    // Sized and filled with 0.0.
    TGridObject(double AdCol, double AdRow, int32_t AcntCol, int32_t AcntRow, double Aundefined);

    double dCol() const { return m_dCol; }
    double dRow() const { return m_dRow; }
    int32_t cntCol() const { return m_cntCol; }
    int32_t cntRow() const { return m_cntRow; }
    // The heights, null while the tile holds none.
    double* hh() { return m_hh.empty() ? nullptr : m_hh.data(); }
    const double* hh() const { return m_hh.empty() ? nullptr : m_hh.data(); }
    double undefined() const { return m_undefined; }
    bool initialized() const { return m_initialized; }
    double gridwidth() const { return m_dCol * (m_cntCol - 1); }
    double gridheight() const { return m_dRow * (m_cntRow - 1); }

    double node(int32_t Arow, int32_t Acol) const {
        return m_hh[Acol + static_cast<size_t>(Arow) * m_cntCol];
    }
    void setNode(int32_t Arow, int32_t Acol, double Aheight) {
        m_hh[Acol + static_cast<size_t>(Arow) * m_cntCol] = Aheight;
    }
    // Every node takes Aheight.
    void initialize(double Aheight);
    // Every undefined node takes Ahorizont; defined ones keep theirs.
    void setHorizont(double Ahorizont);
    void getPosition(int32_t Arow, int32_t Acol, double& x, double& y) const;
    void getPosition(int32_t Arow, int32_t Acol, TFloat2d& pos) const;
    bool isCellDefined(int32_t Arow, int32_t Acol) const { return node(Arow, Acol) > m_undefined; }
    // The cell holding the coordinate; the last node belongs to the cell before it.
    int32_t getColumn(double Ax) const;
    int32_t getRow(double Ay) const;
    // With the flag the node after the cell's first one when the coordinate lies beyond
    // the first one and the node after it is not the last.
    int32_t getColumn(double Ax, bool Aright) const;
    int32_t getRow(double Ay, bool Abottom) const;
    // The nodes of column Aind (0-based) inside Ayy as (x, y, height) in row order; bit 0
    // of Aborders takes a node on the low end (within 1e-8), bit 1 one on the high end.
    std::unique_ptr<TDBFloat3d> getColumn(int32_t Aind, const TFloat2d& Ayy, int32_t Aborders) const;
    std::unique_ptr<TDBFloat3d> getRow(int32_t Aind, const TFloat2d& Axx, int32_t Aborders) const;

    bool hasData() const override { return m_initialized; }
    // Bilinear in the cell; corners are not tested (callers ask isDefined first).
    double getHeight(double Ax, double Ay) const override;
    // All four corners of the cell are defined.
    bool isDefined(double Ax, double Ay) const override;
    bool hasUndefinedHeight() const override;
    bool hasDefinedHeight() const override;
    // Fills undefined nodes from the nearest defined ones along their row and column.
    void tryFillGaps() override;
    bool getMinMaxZ(TFloat2d& minmax) const override;
    void load(std::string_view Arid) override;
    int32_t write(TResourceWrite& Awriter, std::string_view Arid) const override;
    void unload() override;

    // Raises the nodes of every cell meeting the outline (any relation but apart) to the
    // height of Agrid at the node plus Adelta: an undefined node takes that height, a
    // defined one the larger of both. The outline and Agrid share one frame, in which the
    // tile starts at Azero; nodes where Agrid has no height keep theirs.
    void elevateHeights(double Adelta, const TGridInterface& Agrid, const TFloat2d& Azero,
                        const TDBOutlineAbstract& Aoutline);
    // The same for every cell not disjoint from the square of half side Aradi around
    // (Ax, Ay) in Agrid's coordinates (touching counts).
    void elevateHeight(double Adelta, const TGridInterface& Agrid, const TFloat2d& Azero, double Ax,
                       double Ay, double Aradi);

    // The tile entry's values after the stream header. Nothing is allocated for counts,
    // cell sizes or a stream that cannot be right (counts below 2, more heights than bytes
    // left, a cell size that is not finite and positive, a stream error): false then, and
    // the tile stays as it was.
    bool loadFromStream(TDataStreamInterface& Astream);
    void writeToStream(TDataStreamInterface& Astream) const;

private:
    // The cell index of the scaled coordinate Aq for Acnt nodes, kept inside the grid.
    static int32_t cellOf(double Aq, int32_t Acnt);
    // The cells of the tile-local box Amin … Amax whose rectangle, moved by Azero, the test
    // accepts get their corner nodes raised as elevateHeights says.
    template <typename TCellTest>
    void elevateCells(double Adelta, const TGridInterface& Agrid, const TFloat2d& Azero, const TFloat2d& Amin,
                      const TFloat2d& Amax, const TCellTest& Atest);
    // The first and last cell index along one axis whose span [i × Ad, (i + 1) × Ad] meets
    // [Alow, Ahigh]; first > last when none does.
    static void cellSpan(double Alow, double Ahigh, double Ad, int32_t Acnt, int32_t& first, int32_t& last);

    double m_dCol = 0.0;
    double m_dRow = 0.0;
    int32_t m_cntCol = 0;
    int32_t m_cntRow = 0;
    std::vector<double> m_hh;
    double m_undefined = GRID_UNDEFINED;
    bool m_initialized = false;
};

} // namespace vx
