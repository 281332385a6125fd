/*
 * Answers height queries on a regular grid of nodes, fills gaps in it, raises it to another
 * terrain and moves it to and from resource entries. Point queries divide a coordinate by the cell
 * size and let cellAndFactor pick the cell and the place inside it. A node is defined only while
 * its height is above m_undefined, and that one comparison steers gap filling, raising and the
 * height range. Loading sets the heights and m_initialized together and unload clears both, but
 * the counts survive unload, so counts alone do not prove that there are nodes to read.
 */
#include "project/UGridObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/UDataStream.h"
#include "engine/UApplicationStartup.h"
#include "geometry/UDBFloat3d.h"
#include "geometry/UDBOutlineAbstract.h"
#include "project/UGridInterface.h"
#include "resources/UResourceManager.h"
#include "resources/UResourceWrite.h"

namespace vx {

VX_REGISTER_CLASS(TGridObject, TGridObjectInterface)

namespace {

// Within this distance a node on the border of a range counts when the border is asked for.
constexpr double kBorderEps = 1e-8;

// The cell and the factor inside it of the scaled coordinate Aq on a line of Acnt nodes.
// Points outside the tile are open to the callers; they are kept on its border cells so
// that no query reads outside the heights.
void cellAndFactor(double Aq, int32_t Acnt, int32_t& Acell, double& Afactor) {
    // The negated comparison also catches NaN, which gets cell 0 and factor 0 and never reaches
    // the integer cast below.
    if (!(Aq > 0.0)) {
        Acell = 0;
        Afactor = Aq < 0.0 ? Aq : 0.0;
        return;
    }
    // The last node starts no cell, so it becomes the far edge of the cell before it. With 4 nodes
    // the scaled value 3.0 gives cell 2 and factor 1.0, and node 3, read as cell + 1, still
    // exists.
    if (Aq >= Acnt - 1) {
        Acell = Acnt - 2;
        Afactor = 1.0;
        return;
    }
    // Aq lies between 0 and Acnt - 1 here, so the cast rounds down and cannot overflow: 2.75 gives
    // cell 2 and factor 0.75.
    Acell = static_cast<int32_t>(Aq);
    Afactor = Aq - Acell;
}

} // namespace

// Negative counts are cut to 0 for the array size, because as size_t they would ask for a huge
// one. The product is formed in size_t so that large counts do not overflow 32 bits.
TGridObject::TGridObject(double AdCol, double AdRow, int32_t AcntCol, int32_t AcntRow, double Aundefined)
    : m_dCol(AdCol), m_dRow(AdRow), m_cntCol(AcntCol), m_cntRow(AcntRow),
      m_hh(static_cast<size_t>(std::max(AcntCol, 0)) * std::max(AcntRow, 0), 0.0), m_undefined(Aundefined),
      m_initialized(true) {}

void TGridObject::initialize(double Aheight) {
    std::fill(m_hh.begin(), m_hh.end(), Aheight);
}

void TGridObject::setHorizont(double Ahorizont) {
    // Negated instead of written as "at or below", so a NaN height is replaced as well.
    for (double& height : m_hh)
        if (!(height > m_undefined))
            height = Ahorizont;
}

void TGridObject::getPosition(int32_t Arow, int32_t Acol, double& x, double& y) const {
    x = Acol * m_dCol;
    y = Arow * m_dRow;
}

void TGridObject::getPosition(int32_t Arow, int32_t Acol, TFloat2d& pos) const {
    getPosition(Arow, Acol, pos.x, pos.y);
}

int32_t TGridObject::cellOf(double Aq, int32_t Acnt) {
    int32_t cell = 0;
    double factor = 0.0;
    cellAndFactor(Aq, Acnt, cell, factor);
    return cell;
}

int32_t TGridObject::getColumn(double Ax) const {
    return cellOf(Ax / m_dCol, m_cntCol);
}

int32_t TGridObject::getRow(double Ay) const {
    return cellOf(Ay / m_dRow, m_cntRow);
}

int32_t TGridObject::getColumn(double Ax, bool Aright) const {
    const int32_t c = getColumn(Ax);
    // On 4 columns 2.0 apart, 2.5 lies in cell 1 and moves on to 2, and 2.0 stays at 1 because it
    // is exactly on the node. 4.5 stays at 2, since the next node is the last one.
    return Aright && c + 1 < m_cntCol - 1 && Ax > c * m_dCol ? c + 1 : c;
}

int32_t TGridObject::getRow(double Ay, bool Abottom) const {
    const int32_t r = getRow(Ay);
    return Abottom && r + 1 < m_cntRow - 1 && Ay > r * m_dRow ? r + 1 : r;
}

namespace {

bool inRange(double Av, const TFloat2d& Arange, int32_t Aborders) {
    // Both ends are open unless their bit is set. For the range 0.5 to 1.0 and nodes at 0, 0.5 and
    // 1.0, borders 0 takes none and borders 3 takes the last two.
    const bool low = Av > Arange.min || ((Aborders & 1) != 0 && Av > Arange.min - kBorderEps);
    const bool high = Av < Arange.max || ((Aborders & 2) != 0 && Av < Arange.max + kBorderEps);
    return low && high;
}

} // namespace

std::unique_ptr<TDBFloat3d> TGridObject::getColumn(int32_t Aind, const TFloat2d& Ayy,
                                                   int32_t Aborders) const {
    auto points = std::make_unique<TDBFloat3d>();
    // The flag is needed besides the index check, since after unload the counts still admit the
    // index while the heights are gone. Callers then get an empty list, not null.
    if (!m_initialized || Aind < 0 || Aind >= m_cntCol)
        return points;
    for (int32_t r = 0; r < m_cntRow; ++r) {
        const double y = r * m_dRow;
        if (inRange(y, Ayy, Aborders))
            points->add(Aind * m_dCol, y, node(r, Aind));
    }
    return points;
}

std::unique_ptr<TDBFloat3d> TGridObject::getRow(int32_t Aind, const TFloat2d& Axx, int32_t Aborders) const {
    auto points = std::make_unique<TDBFloat3d>();
    if (!m_initialized || Aind < 0 || Aind >= m_cntRow)
        return points;
    for (int32_t c = 0; c < m_cntCol; ++c) {
        const double x = c * m_dCol;
        if (inRange(x, Axx, Aborders))
            points->add(x, Aind * m_dRow, node(Aind, c));
    }
    return points;
}

double TGridObject::getHeight(double Ax, double Ay) const {
    if (!m_initialized)
        return m_undefined;
    int32_t c = 0, r = 0;
    double fx = 0.0, fy = 0.0;
    cellAndFactor(Ax / m_dCol, m_cntCol, c, fx);
    cellAndFactor(Ay / m_dRow, m_cntRow, r, fy);
    // Blends along x on the lower and upper row, then along y. With cells of 2 by 0.5 and heights
    // 10 × column + row, the point (1, 0.25) has both factors 0.5 and corners 0, 10, 1 and 11,
    // which gives 5.5.
    return (1.0 - fy) * ((1.0 - fx) * node(r, c) + fx * node(r, c + 1)) +
           fy * ((1.0 - fx) * node(r + 1, c) + fx * node(r + 1, c + 1));
}

bool TGridObject::isDefined(double Ax, double Ay) const {
    if (!m_initialized)
        return false;
    // All four corners are required even when the point lies exactly on a node, because getHeight
    // reads all four and does not test them.
    const int32_t c = getColumn(Ax), r = getRow(Ay);
    return isCellDefined(r, c) && isCellDefined(r + 1, c) && isCellDefined(r, c + 1) &&
           isCellDefined(r + 1, c + 1);
}

bool TGridObject::hasUndefinedHeight() const {
    return std::any_of(m_hh.begin(), m_hh.end(), [this](double Ah) { return !(Ah > m_undefined); });
}

bool TGridObject::hasDefinedHeight() const {
    return std::any_of(m_hh.begin(), m_hh.end(), [this](double Ah) { return Ah > m_undefined; });
}

bool TGridObject::getMinMaxZ(TFloat2d& minmax) const {
    // The range starts inverted, so lo stays above hi unless a defined height turns up. In that
    // case the caller's minmax is left untouched.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (double h : m_hh)
        if (h > m_undefined) {
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
    if (lo > hi)
        return false;
    minmax.init(lo, hi);
    return true;
}

// Nodes are visited row by row from the bottom, columns from the left, so a node filled
// earlier serves the nodes after it. Nodes to the right and above are not filled yet when a
// node is visited, so their nearest defined neighbours are known before the walk: per row
// the next defined column to the right, per column the next defined row above. The
// nearest defined ones to the left and below are tracked as the walk goes.
void TGridObject::tryFillGaps() {
    if (!m_initialized || m_cntCol < 1 || m_cntRow < 1 || !hasUndefinedHeight())
        return;
    const int32_t cols = m_cntCol, rows = m_cntRow;
    auto defined = [this](double Ah) { return Ah > m_undefined; };
    // nextAbove[r * cols + c]: the lowest defined row above r in column c, -1 when none.
    std::vector<int32_t> nextAbove(m_hh.size());
    // Walks each column from the top down, storing next before testing the node itself, so that a
    // node never counts as its own neighbour.
    for (int32_t c = 0; c < cols; ++c) {
        int32_t next = -1;
        for (int32_t r = rows - 1; r >= 0; --r) {
            nextAbove[c + static_cast<size_t>(r) * cols] = next;
            if (defined(node(r, c)))
                next = r;
        }
    }
    std::vector<int32_t> lastBelow(cols, -1);
    std::vector<int32_t> nextRight(cols);
    for (int32_t r = 0; r < rows; ++r) {
        // Must run before the filling loop of this row, so that nextRight knows only heights that
        // were there originally.
        int32_t next = -1;
        for (int32_t c = cols - 1; c >= 0; --c) {
            nextRight[c] = next;
            if (defined(node(r, c)))
                next = c;
        }
        int32_t lastLeft = -1;
        for (int32_t c = 0; c < cols; ++c) {
            double h = node(r, c);
            if (!defined(h)) {
                bool filled = false;
                const int32_t k = lastLeft, l = nextRight[c];
                // Interpolates by column distance and needs a defined node on both sides. In the
                // row 0, gap, gap, 6 the first gap gets 2 with f = 1/3; the second then uses that
                // 2 as its left neighbour and gets 4 with f = 1/2.
                if (k >= 0 && l >= 0) {
                    const double f = static_cast<double>(c - k) / (l - k);
                    h = (1.0 - f) * node(r, k) + f * node(r, l);
                    filled = true;
                }
                const int32_t m = lastBelow[c], b = nextAbove[c + static_cast<size_t>(r) * cols];
                if (m >= 0 && b >= 0) {
                    const double g = static_cast<double>(r - m) / (b - m);
                    const double v = (1.0 - g) * node(m, c) + g * node(b, c);
                    // When both directions have a value, they count equally whatever their
                    // distances. Between 0 and 4 in the row and 10 and 2 in the column, the
                    // results 2 and 6 give 4.
                    h = filled ? (h + v) / 2.0 : v;
                    filled = true;
                }
                if (filled)
                    setNode(r, c, h);
            }
            // Reads the node again instead of using the state before filling, so that a node just
            // filled becomes the left and lower neighbour for later ones.
            if (defined(node(r, c))) {
                lastLeft = c;
                lastBelow[c] = r;
            }
        }
    }
}

void TGridObject::cellSpan(double Alow, double Ahigh, double Ad, int32_t Acnt, int32_t& first,
                           int32_t& last) {
    const double cells = Acnt - 2;
    // The division may round to the wrong side of a node, so the guess starts one cell early and
    // the loop below corrects it with products. Clamping before the cast keeps far away
    // coordinates within int32_t.
    first = static_cast<int32_t>(std::clamp(std::floor(Alow / Ad) - 1.0, 0.0, cells));
    while (first <= Acnt - 2 && (first + 1) * Ad < Alow)
        ++first;
    // The lower bound -1 lets a range left of the tile end up empty. For 5 nodes 1.0 apart, the
    // range 1 to 2 gives cells 0 to 2, as cells that only touch it count.
    last = static_cast<int32_t>(std::clamp(std::floor(Ahigh / Ad) + 1.0, -1.0, cells));
    while (last >= first && last * Ad > Ahigh)
        --last;
}

template <typename TCellTest>
void TGridObject::elevateCells(double Adelta, const TGridInterface& Agrid, const TFloat2d& Azero,
                               const TFloat2d& Amin, const TFloat2d& Amax, const TCellTest& Atest) {
    // The negated comparisons turn away NaN bounds as well as inverted ones, before cellSpan casts
    // them to integers.
    if (m_hh.empty() || m_cntCol < 2 || m_cntRow < 2 || !(Amin.x <= Amax.x) || !(Amin.y <= Amax.y))
        return;
    int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    cellSpan(Amin.x, Amax.x, m_dCol, m_cntCol, c0, c1);
    cellSpan(Amin.y, Amax.y, m_dRow, m_cntRow, r0, r1);
    if (c0 > c1 || r0 > r1)
        return;
    // A node shared by several accepted cells is raised once: mark first, then ask the
    // terrain for each marked node.
    const int32_t width = c1 - c0 + 2;
    // One flag per node of the cell block, which has one more row and column of nodes than it has
    // cells.
    std::vector<uint8_t> marked(static_cast<size_t>(width) * (r1 - r0 + 2), 0);
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) {
            TFloat2d lo{}, hi{};
            getPosition(r, c, lo);
            getPosition(r + 1, c + 1, hi);
            if (!Atest(makeFloat2d(lo.x + Azero.x, lo.y + Azero.y),
                       makeFloat2d(hi.x + Azero.x, hi.y + Azero.y)))
                continue;
            // The four corners of the cell: two neighbours in this row of flags and the two above
            // them, one width further on.
            uint8_t* m = &marked[static_cast<size_t>(r - r0) * width + (c - c0)];
            m[0] = m[1] = m[width] = m[width + 1] = 1;
        }
    for (int32_t r = r0; r <= r1 + 1; ++r)
        for (int32_t c = c0; c <= c1 + 1; ++c) {
            if (!marked[static_cast<size_t>(r - r0) * width + (c - c0)])
                continue;
            TFloat2d p{};
            getPosition(r, c, p);
            p.x += Azero.x;
            p.y += Azero.y;
            // Asked before the height is read, so a node over a gap in Agrid keeps its value even
            // if its cell was accepted.
            if (!Agrid.isDefined(p))
                continue;
            const double h = Agrid.getHeight(p) + Adelta;
            const double was = node(r, c);
            // With terrain height 1 and Adelta 5, an undefined node becomes 6, a node at 2 rises
            // to 6 and one at 100 stays. Repeating the call with a smaller Adelta therefore lowers
            // nothing.
            setNode(r, c, was > m_undefined ? std::max(was, h) : h);
        }
}

void TGridObject::elevateHeights(double Adelta, const TGridInterface& Agrid, const TFloat2d& Azero,
                                 const TDBOutlineAbstract& Aoutline) {
    TFloat2d bmin{}, bmax{};
    if (!Aoutline.getMinMax(bmin, bmax))
        return;
    // The box is moved into tile coordinates to find the cells, while the test gets each rectangle
    // moved back by Azero, into the frame of the outline.
    elevateCells(
        Adelta, Agrid, Azero, makeFloat2d(bmin.x - Azero.x, bmin.y - Azero.y),
        makeFloat2d(bmax.x - Azero.x, bmax.y - Azero.y),
        [&](const TFloat2d& Alo, const TFloat2d& Ahi) { return Aoutline.checkRect(Alo, Ahi) != RECT_APART; });
}

void TGridObject::elevateHeight(double Adelta, const TGridInterface& Agrid, const TFloat2d& Azero, double Ax,
                                double Ay, double Aradi) {
    // The cell span of the square is exactly the set of cells not disjoint from it.
    elevateCells(Adelta, Agrid, Azero, makeFloat2d(Ax - Azero.x - Aradi, Ay - Azero.y - Aradi),
                 makeFloat2d(Ax - Azero.x + Aradi, Ay - Azero.y + Aradi),
                 [](const TFloat2d&, const TFloat2d&) { return true; });
}

bool TGridObject::loadFromStream(TDataStreamInterface& Astream) {
    double dCol = 0.0, dRow = 0.0;
    int32_t cntCol = 0, cntRow = 0;
    Astream.readFloat(dCol);
    Astream.readFloat(dRow);
    Astream.readInt(cntCol);
    Astream.readInt(cntRow);
    if (Astream.error() != 0 || cntCol < 2 || cntRow < 2 || !std::isfinite(dCol) || !std::isfinite(dRow) ||
        dCol <= 0.0 || dRow <= 0.0)
        return false;
    const bool extended = Astream.version() == STREAM_VERSION_STRM;
    const int64_t nodes = static_cast<int64_t>(cntCol) * cntRow;
    // Ten bytes per height in the extended version, eight otherwise. A row must fit the 32-bit
    // length of readBuffer, and the 64-bit product is compared with the bytes left before anything
    // is allocated.
    const int64_t rowBytes = static_cast<int64_t>(cntCol) * (extended ? 10 : 8);
    if (rowBytes > std::numeric_limits<int32_t>::max() || rowBytes * cntRow > Astream.getRemaining())
        return false;
    // Read into a local array, so that a failure halfway leaves the tile's own heights and sizes
    // as they were.
    std::vector<double> heights(static_cast<size_t>(nodes));
    if (extended) {
        for (double& h : heights)
            Astream.readFloat(h);
    } else {
        // The stored doubles are the array's own little-endian layout: one read per row.
        for (int32_t r = 0; r < cntRow && Astream.error() == 0; ++r)
            if (Astream.readBuffer(static_cast<int32_t>(rowBytes),
                                   heights.data() + static_cast<size_t>(r) * cntCol) != rowBytes)
                Astream.setError(RESULT_READ_SHORT);
    }
    if (Astream.error() != 0)
        return false;
    // Nothing below can fail, so the tile changes as a whole. The undefined value is not part of
    // the entry; the tile keeps the one it has.
    m_dCol = dCol;
    m_dRow = dRow;
    m_cntCol = cntCol;
    m_cntRow = cntRow;
    m_hh = std::move(heights);
    m_initialized = true;
    return true;
}

// The order must match loadFromStream, and the byte count must match the size computed in write.
void TGridObject::writeToStream(TDataStreamInterface& Astream) const {
    Astream.writeFloat(m_dCol);
    Astream.writeFloat(m_dRow);
    Astream.writeInt(m_cntCol);
    Astream.writeInt(m_cntRow);
    // Writers always produce doubles in the machine's little-endian layout: one write per row.
    for (int32_t r = 0; r < m_cntRow && Astream.error() == 0; ++r) {
        const auto bytes = static_cast<int32_t>(sizeof(double) * m_cntCol);
        if (Astream.writeBuffer(bytes, m_hh.data() + static_cast<size_t>(r) * m_cntCol) != bytes)
            Astream.setError(RESULT_WRITE_SHORT);
    }
}

void TGridObject::load(std::string_view Arid) {
    if (m_initialized)
        return;
    TResourceManager* manager = getResourceManager();
    if (!manager)
        return;
    // The result is not passed on: after a failed read m_initialized is still false, so hasData
    // tells the caller and a later load tries again.
    if (auto stream = manager->getDataStream(Arid, RES_TYPE_STREAM, STREAM_FLAG_HEADER))
        loadFromStream(*stream);
}

int32_t TGridObject::write(TResourceWrite& Awriter, std::string_view Arid) const {
    // The size is known beforehand (version tag, cell sizes, counts, heights), so the heights
    // go straight into the file without a copy in memory.
    const int64_t size = sizeof(uint32_t) + 2 * sizeof(double) + 2 * sizeof(int32_t) +
                         sizeof(double) * static_cast<int64_t>(m_cntCol) * m_cntRow;
    // The writer takes a 32-bit size. A tile of 3 by 2 nodes needs 4 + 16 + 8 + 48 = 76 bytes.
    if (size > INT32_MAX)
        return RESULT_UNSUPPORTED;
    return Awriter.write(Arid, static_cast<int32_t>(size), STREAM_FLAG_HEADER, RES_TYPE_STREAM, 0,
                         [this](TDataStreamInterface& Astream) { writeToStream(Astream); });
}

void TGridObject::unload() {
    if (!m_initialized)
        return;
    // Assigning a new vector gives the memory back, whereas clear would keep the capacity.
    m_hh = std::vector<double>();
    m_initialized = false;
}

} // namespace vx
