/*
 * Keeps a level and a position per node of a row and column grid, and lists of such grids. Items
 * come in through add or from a stream; once they are complete and in row order, nodeIndex turns a
 * row and column into an item number, on which level queries, interpolation, partial copies and
 * the text table rest. The contour generator is filled from the items and ringed with border
 * nodes. Each read routine takes the fields in the order its write routine puts them.
 */
#include "noise/UDBSonicResult.h"

#include <algorithm>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/USeparatorGuard.h"
#include "core/UStrNumbers.h"
#include "core/UTextOutput.h"
#include "engine/binding/iso.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

VX_REGISTER_CLASS(TDBSonicResult, TDBAbstract)
VX_REGISTER_CLASS(TDBSonicResults, TDBObjectBase)

int32_t TDBSonicResultData::compare(const TDBSonicResultData& Adata) const {
    // Row decides before column, so (1, 9) comes before (2, 1). nodeIndex computes item numbers
    // for exactly this order.
    if (row != Adata.row)
        return row < Adata.row ? -1 : 1;
    if (col != Adata.col)
        return col < Adata.col ? -1 : 1;
    return 0;
}

// ---------------------------------------------------------------------------------------
// TDBSonicResult

TDBSonicResult::TDBSonicResult()
    : TDBAbstract(sizeof(TDBSonicResultData), 4096), m_deltaT(std::make_unique<TDBSortFloat2d>(64)) {}

TDBSonicResult::TDBSonicResult(const TGridDefinitionRC& Agrid) : TDBSonicResult() {
    m_grid = Agrid;
}

// Appends without checking range, order or duplicates: a node given twice makes two items. Items
// added out of row order need sort before any node query. Once cleared, the flag returns only with
// a load.
void TDBSonicResult::add(int32_t Arow, int32_t Acol, const TFloat3d& Aposition, double Aimmission) {
    const TDBSonicResultData data{Arow, Acol, Aposition, Aimmission};
    addItem(&data);
    if (Aimmission > SONIC_NO_LEVEL)
        m_clearance = false;
}

void TDBSonicResult::sort() {
    heapSort([](const void* Aa, const void* Ab) {
        return static_cast<const TDBSonicResultData*>(Aa)->compare(
                   *static_cast<const TDBSonicResultData*>(Ab)) < 0;
    });
}

// Items count from 1: with 3 rows and 2 columns, node (3, 2) is item 2 * 2 + 2 = 6. The item's own
// row and column are not compared, so if (1, 2) were left out, a query for it would hit item 2,
// which belongs to (2, 1).
int32_t TDBSonicResult::nodeIndex(int32_t Arow, int32_t Acol) const {
    if (Arow < 1 || Arow > m_grid.m_rows || Acol < 1 || Acol > m_grid.m_cols)
        return 0;
    // In 64 bits: a grid read from a damaged stream may claim more nodes than 32 bits count.
    const int64_t ind = static_cast<int64_t>(Arow - 1) * m_grid.m_cols + Acol;
    return ind <= maxind() ? static_cast<int32_t>(ind) : 0;
}

double TDBSonicResult::getImmission(int32_t Arow, int32_t Acol) const {
    const int32_t ind = nodeIndex(Arow, Acol);
    return ind ? getItemData(ind)->immission : 0.0;
}

void TDBSonicResult::setImmission(int32_t Arow, int32_t Acol, double Aimmission) {
    if (const int32_t ind = nodeIndex(Arow, Acol))
        getItemData(ind)->immission = Aimmission;
}

bool TDBSonicResult::getImmission(const TFloat2d& Avertex, double& immission) const {
    int32_t r = 0, c = 0;
    double fr = 0.0, fc = 0.0;
    if (!m_grid.getRow(Avertex.x, r, fr) || !m_grid.getCol(Avertex.y, c, fc))
        return false;
    // fr and fc are the fractions of the way to the next row and column. With 40 and 44 in row r,
    // 48 and 52 in the next, fr 0.25 and fc 0.5, the rows give 42 and 50, and the result is 0.75 *
    // 42 + 0.25 * 50 = 44.
    immission = (1.0 - fr) * ((1.0 - fc) * getImmission(r, c) + fc * getImmission(r, c + 1)) +
                fr * ((1.0 - fc) * getImmission(r + 1, c) + fc * getImmission(r + 1, c + 1));
    return true;
}

std::unique_ptr<TIsoGridGenerator> TDBSonicResult::getIsoGridGeneratorXYZ(double Adelta) const {
    return isoGridGenerator(Adelta, false);
}

std::unique_ptr<TIsoGridGenerator> TDBSonicResult::getIsoGridGeneratorST(double Adelta) const {
    return isoGridGenerator(Adelta, true);
}

std::unique_ptr<TIsoGridGenerator> TDBSonicResult::isoGridGenerator(double Adelta,
                                                                    bool AgridCoordinates) const {
    const int32_t rows = m_grid.m_rows, cols = m_grid.m_cols;
    // A grid that claims more nodes than there are items comes from a damaged stream: its
    // contours would be drawn through nodes nobody gave a level or a position.
    if (rows < 1 || cols < 1 || static_cast<int64_t>(rows) * cols > maxind())
        return nullptr;
    // Two extra rows and columns hold the border at index 0 and at rows + 1 or cols + 1, so a real
    // node keeps its own numbers in the generator.
    auto generator = TIsoGridGenerator::Factory::Get(rows + 2, cols + 2);
    if (!generator)
        return nullptr;
    const auto position = [&](int32_t Arow, int32_t Acol) {
        return AgridCoordinates ? getRelativePosition3d(Arow, Acol) : getPosition(Arow, Acol);
    };
    for (int32_t r = 0; r <= rows + 1; ++r)
        for (int32_t c = 0; c <= cols + 1; ++c)
            if (r == 0 || c == 0 || r == rows + 1 || c == cols + 1) {
                // clamp finds the nearest real node: in a grid of 3 by 2, (0, 0) takes the place
                // of (1, 1) and (4, 2) that of (3, 2).
                generator->SetPositionAt(r, c, position(std::clamp(r, 1, rows), std::clamp(c, 1, cols)));
                generator->SetValueAt(r, c, m_defaultValue);
            }
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDBSonicResultData* item = getItemData(i);
        // An item numbered outside the grid, as a damaged stream may hold, would overwrite the
        // border or fall beyond the generator.
        if (item->row < 1 || item->row > rows || item->col < 1 || item->col > cols)
            continue;
        generator->SetPositionAt(item->row, item->col,
                                 AgridCoordinates ? position(item->row, item->col) : item->position);
        generator->SetValueAt(item->row, item->col, item->immission + Adelta);
    }
    return generator;
}

TFloat3d TDBSonicResult::getPosition(int32_t Arow, int32_t Acol) const {
    const int32_t ind = nodeIndex(Arow, Acol);
    return ind ? getItemData(ind)->position : TFloat3d{};
}

TFloat3d TDBSonicResult::getRelativePosition3d(int32_t Arow, int32_t Acol) const {
    TFloat2d st{};
    m_grid.getPositionST(Arow, Acol, st);
    return makeFloat3d(st.x, st.y, 0.0);
}

std::unique_ptr<TDBSonicResult> TDBSonicResult::getPartialResult(const TFloat2d& Adefb) const {
    auto partial = std::make_unique<TDBSonicResult>(m_grid.getPartialGrid(Adefb));
    const TGridDefinitionRC& grid = partial->m_grid;
    if (grid.m_rows > 0 && grid.m_cols > 0)
        partial->checkDimension(grid.m_rows * grid.m_cols);
    for (int32_t i = 1; i <= grid.m_rows; ++i) {
        // The partial grid numbers its rows from 1 again, so each coordinate is looked up in the
        // source grid. A source node that is not found becomes level 0 at the zero point. Adding
        // row by row leaves the items in node order without a sort.
        const int32_t row = m_grid.getRow(grid.getY(i));
        for (int32_t j = 1; j <= grid.m_cols; ++j) {
            const int32_t col = m_grid.getCol(grid.getX(j));
            partial->add(i, j, getPosition(row, col), getImmission(row, col));
        }
    }
    partial->m_deltaT->assign(*m_deltaT);
    partial->m_deltaT->cutToRange(Adefb.x, Adefb.y);
    // The constructor leaves the default at 0; a difference grid with a large negative default
    // would otherwise get a border that reads as no change.
    partial->m_defaultValue = m_defaultValue;
    return partial;
}

// The default value and the clearance flag are not in the stream: after loading, the default is
// what the object held before, and the flag is worked out again by add.
void TDBSonicResult::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDBSonicResultData* data = getItemData(i);
        Astream.writeInt(data->row);
        Astream.writeInt(data->col);
        Astream.writeFloat(data->position);
        Astream.writeFloat(data->immission);
    }
    m_grid.writeToStream(Astream);
    m_deltaT->writeToStream(Astream);
}

void TDBSonicResult::loadFromStream(TDataStreamInterface& Astream) {
    m_clearance = true;
    const int32_t count = loadFromStreamBase(Astream);
    for (int32_t i = 0; i < count; ++i) {
        TDBSonicResultData data{};
        Astream.readInt(data.row);
        Astream.readInt(data.col);
        Astream.readFloat(data.position);
        Astream.readFloat(data.immission);
        // An item cut short is not kept.
        if (Astream.error() != 0)
            return;
        add(data.row, data.col, data.position, data.immission);
    }
    // Reached only when each item was read whole; after a break the object keeps the items so far
    // together with the grid and curve it had before.
    m_grid.loadFromStream(Astream);
    m_deltaT->loadFromStream(Astream);
}

void TDBSonicResult::write(TTextOutputFile& Atopf) const {
    const std::string delimiter(1, getColumnSeparator());
    Atopf.writeln(resourceText(TEXT_SONIC_ROWS) + delimiter + floatToStr(m_grid.m_minRow, 8) + delimiter +
                  floatToStr(m_grid.m_stepRow, 8) + delimiter + int32ToStr(m_grid.m_rows));
    Atopf.writeln(resourceText(TEXT_SONIC_COLS) + delimiter + floatToStr(m_grid.m_minCol, 8) + delimiter +
                  floatToStr(m_grid.m_stepCol, 8) + delimiter + int32ToStr(m_grid.m_cols));
    Atopf.writeln();
    std::string line = resourceText(TEXT_SONIC_STATION);
    for (int32_t col = 1; col <= m_grid.m_cols; ++col)
        line += delimiter + floatToStr(m_grid.getX(col), 2);
    Atopf.writeln(line);
    for (int32_t row = 1; row <= m_grid.m_rows; ++row) {
        line = stationToStr(m_grid.getY(row), false, 3);
        for (int32_t col = 1; col <= m_grid.m_cols; ++col)
            line += delimiter + floatToStr(getImmission(row, col), 3);
        Atopf.writeln(line);
    }
}

// ---------------------------------------------------------------------------------------
// TDBSonicResults

TDBSonicResults::TDBSonicResults(int32_t Aautoinc) : TDBObjectBase(Aautoinc) {}

TDBSonicResults::~TDBSonicResults() {
    reset();
}

bool TDBSonicResults::getMinMax(bool Arows, TFloat2d& minmax) const {
    minmax = {};
    bool found = false;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDBSonicResult* result = getSonicResult(i);
        if (!result->hasData())
            continue;
        const TFloat2d span = Arows ? result->grid().getRowSpan() : result->grid().getColSpan();
        // The first result with items sets the span as it is. Starting from (0, 0) instead, spans
        // 100 to 200 and 150 to 300 would give a minimum of 0 where 100 is right.
        if (!found) {
            minmax = span;
            found = true;
        } else {
            minmax.x = std::min(minmax.x, span.x);
            minmax.y = std::max(minmax.y, span.y);
        }
    }
    return found;
}

bool TDBSonicResults::getMinMaxRow(TFloat2d& minmax) const {
    return getMinMax(true, minmax);
}

bool TDBSonicResults::getMinMaxCol(TFloat2d& minmax) const {
    return getMinMax(false, minmax);
}

void TDBSonicResults::writeToStream(TDataStreamInterface& Astream) const {
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i) {
        Astream.writeClassName(*getSonicResult(i));
        getSonicResult(i)->writeToStream(Astream);
    }
}

void TDBSonicResults::loadFromStream(TDataStreamInterface& Astream) {
    if (Astream.error() != 0)
        return;
    const int32_t count = loadFromStreamBase(Astream);
    for (int32_t i = 0; i < count && Astream.error() == 0; ++i) {
        std::string name;
        Astream.readShortStr(name);
        if (Astream.error() != 0)
            return;
        if (name != TDBSonicResult::classInfo()->name) {
            Astream.setError(RESULT_BAD_FORM);
            return;
        }
        auto result = std::make_unique<TDBSonicResult>();
        result->loadFromStream(Astream);
        // A result broken off by a stream error is still added, with what could be read; the loop
        // condition then ends the reading. release hands ownership to the list.
        add(result.release());
    }
}

bool TDBSonicResults::loadFromFile(const std::string& Afilename) {
    TDataStreamFile stream(Afilename, STREAM_MODE_READ, STREAM_FLAG_HEADER);
    loadFromStream(stream);
    return stream.error() == 0;
}

bool TDBSonicResults::writeToFile(const std::string& Afilename) const {
    TDataStreamFile stream(Afilename, STREAM_MODE_CREATE, STREAM_FLAG_HEADER);
    writeToStream(stream);
    return stream.close() && stream.error() == 0;
}

bool TDBSonicResults::write(const std::string& Afilename) const {
    // TDBSonicResult::write reads the program-wide separators, so both are set before the first
    // grid; the guard stands ahead of them to put the caller's values back on every way out.
    TSeparatorGuard separators;
    setColumnSeparator(';');
    setDecimalSeparator(',');
    TTextOutputFile file(Afilename, DECODING_CODEPAGE, false, false);
    for (int32_t i = 1; i <= maxind(); ++i) {
        if (i > 1) {
            file.writeln();
            file.writeln();
        }
        getSonicResult(i)->write(file);
    }
    return file.close();
}

} // namespace vx
