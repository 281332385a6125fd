/*
 * Holds a table in memory and draws it, exports it as separated text, and reports mouse regions in
 * it. Columns, row records and cells live in separate containers joined by row and column numbers
 * that start at 1, so a search result of 0 means not found. The cells are sparse: a map holds the
 * positions that have been set, and each value remembers its type and turns itself into text.
 * Column widths must be normalized to percentages before drawing, because the head and the rows
 * both take their x positions from the running sums. Lifetime is governed by a use count, and the
 * methods that change selection, marks or references take a write guard.
 */
#include "ui/paramview/UParamViewTable.h"

#include "core/UEncodingEncoder.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UTextOutput.h"
#include "resources/UApplication.h"
#include "ui/UCanvasHelper.h"
#include "ui/UPalette.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vx {

namespace {

// Tolerance for comparing stored floats, for treating a total column width as zero, and for the
// lower limit of a percent bar.
constexpr double valueEps = 1e-8;

// Wraps the text as a field for the export and doubles inner quotes, so a"b becomes "a""b".
std::string quoted(const std::string& Atext) {
    std::string s = Atext;
    replaceText(s, "\"", "\"\"");
    return "\"" + s + "\"";
}

TFontStyles stylesOf(int32_t Aformat) {
    TFontStyles styles = 0;
    if (Aformat & tableFormatBold)
        styles |= fsBold;
    if (Aformat & tableFormatItalic)
        styles |= fsItalic;
    if (Aformat & tableFormatUnderline)
        styles |= fsUnderline;
    return styles;
}

} // namespace

// Formats 3 and 4 are written as stations, with 2 or 3 as the last argument. For the others
// floatToStr gets 2 for format 1, 3 for format 2, and 8 for everything else.
std::string formatTableNumber(double Avalue, int32_t AfloatFormat) {
    if (AfloatFormat == 3)
        return stationToStr(Avalue, false, 2);
    if (AfloatFormat == 4)
        return stationToStr(Avalue, false, 3);
    std::string s = floatToStr(Avalue, AfloatFormat == 1 ? 2 : AfloatFormat == 2 ? 3 : 8);
    // Text in exponent notation is left alone, since blanks are meant for grouping plain digits.
    if (s.find('E') == std::string::npos)
        insertThousandsBlanks(s);
    return s;
}

// --- columns and rows ---------------------------------------------------------------------

int32_t TParamViewTableColumns::add_(int32_t Asize, const std::string& Acaption,
                                     const std::string& AdbFieldName, int32_t Atype, int32_t Aformat,
                                     bool Aupload) {
    TParamViewTableColumnsData column;
    column.m_size = Asize;
    column.m_caption = Acaption;
    column.m_dbFieldName = AdbFieldName;
    column.m_dataType = Atype;
    column.m_format = Aformat;
    column.m_upload = Aupload;
    m_items.push_back(std::move(column));
    // The new column is the last one, so the highest index is also its own index.
    return maxind();
}

void TParamViewTableColumns::setTag(int32_t Aind, const TGUID& AtagId, TObject* AtagData) {
    getItemData(Aind).m_tagid = AtagId;
    getItemData(Aind).m_tagdata = AtagData;
}

// Compares exactly, including case, and returns the first match if a caption occurs twice, or 0 if
// there is none.
int32_t TParamViewTableColumns::search(const std::string& Acaption) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i).m_caption == Acaption)
            return i;
    return 0;
}

int32_t TParamViewTableColumns::searchDBFieldName(const std::string& AdbFieldName) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i).m_dbFieldName == AdbFieldName)
            return i;
    return 0;
}

// Turns the sizes of the visible columns into percentages of their sum. Sizes 30, 30 and 60 become
// 25, 25 and 50, with m_sumsize 25, 50 and 100. Hidden columns keep their values and take no
// share.
void TParamViewTableColumns::normalize() {
    double sum = 0;
    for (const auto& column : m_items)
        if (!column.m_hide)
            sum += column.m_size;
    // With no visible width there is nothing to divide by, so sizes and running sums stay as they
    // were.
    if (sum < valueEps)
        return;
    double running = 0;
    for (auto& column : m_items) {
        if (column.m_hide)
            continue;
        const double fraction = column.m_size / sum;
        running += fraction;
        column.m_size = static_cast<int32_t>(std::lround(fraction * 100));
        // Rounded from the unrounded running total, not added up from rounded sizes. Three equal
        // columns get 33 each, but their sums are 33, 67 and 100, so the last one still reaches
        // the right edge.
        column.m_sumsize = static_cast<int32_t>(std::lround(running * 100));
    }
}

int32_t TParamViewTableRows::add(const TGUID& AtagId, TObject* AtagData) {
    TParamViewTableRowsData row;
    row.tagid = AtagId;
    row.tagdata = AtagData;
    m_items.push_back(row);
    return maxind();
}

// Compares the pointers themselves and does not look into the objects. A null argument finds the
// first row that was added without data.
int32_t TParamViewTableRows::search(const TObject* AtagData) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i).tagdata == AtagData)
            return i;
    return 0;
}

// Only ever shortens the list: a count at or above the present size changes nothing, and a
// negative one empties it.
void TParamViewTableRows::truncate(int32_t Acount) {
    if (Acount < maxind())
        m_items.resize(static_cast<size_t>(std::max(Acount, 0)));
}

// --- cell values --------------------------------------------------------------------------

void TParamViewTableCellsDataValue::clearOwned() {
    // Run by every setter before it stores its value, so that text or an extend object from an
    // earlier type does not linger. Old numbers may remain in their fields; m_type decides which
    // field is read.
    m_text.clear();
    m_extend.reset();
}

void TParamViewTableCellsDataValue::setInteger(int64_t Avalue) {
    clearOwned();
    m_type = cellInteger;
    m_int = Avalue;
}

void TParamViewTableCellsDataValue::setFloat(double Avalue, int32_t AfloatFormat, int32_t AfloatUnit) {
    clearOwned();
    m_type = cellNumber;
    m_float = Avalue;
    m_floatFormat = AfloatFormat;
    m_floatUnit = AfloatUnit;
}

void TParamViewTableCellsDataValue::setText(const std::string& Atext) {
    // Empties m_text before Atext is copied, so Atext must not refer to this value's own text.
    clearOwned();
    m_type = cellText;
    m_text = Atext;
}

void TParamViewTableCellsDataValue::setBool(bool Avalue) {
    clearOwned();
    m_type = cellBool;
    m_bool = Avalue;
}

void TParamViewTableCellsDataValue::setGuid(const TGUID& Avalue) {
    clearOwned();
    m_type = cellGuid;
    m_id = Avalue;
}

void TParamViewTableCellsDataValue::setDatetime(double Avalue) {
    clearOwned();
    m_type = cellDateTime;
    m_float = Avalue;
}

// Takes over ownership; an extend object held before is destroyed in clearOwned().
void TParamViewTableCellsDataValue::setExtend(std::unique_ptr<TParamViewTableCellDataInterface> Aextend) {
    clearOwned();
    m_type = cellExtend;
    m_extend = std::move(Aextend);
}

// Expects an earlier setText(): the type is not changed here, and the ", " is put in front even
// when m_text is still empty.
void TParamViewTableCellsDataValue::incText(const std::string& Atext) {
    m_text += ", ";
    m_text += Atext;
}

// Values of different type are unequal even if they read the same, such as integer 1 and number
// 1.0. Numbers are compared as stored, without format or unit, and texts without regard to case.
bool TParamViewTableCellsDataValue::isEqual(const TParamViewTableCellsDataValue& Avalue) const {
    if (m_type != Avalue.m_type)
        return false;
    switch (m_type) {
    case cellInteger:
        return m_int == Avalue.m_int;
    case cellNumber:
    case cellDateTime:
        return std::fabs(m_float - Avalue.m_float) < valueEps;
    case cellText:
        return upperCaseText(m_text) == upperCaseText(Avalue.m_text);
    case cellBool:
        return m_bool == Avalue.m_bool;
    case cellGuid:
        return m_id == Avalue.m_id;
    case cellExtend:
        // The other side may hold no object, so its isEqual() has to cope with null. If this side
        // holds none, the result is false, even when both are empty.
        return m_extend && m_extend->isEqual(Avalue.m_extend.get());
    default:
        return true;
    }
}

// Gives any cell as a number. Text and extend cells are parsed and count as 0 if that fails; bool
// and guid cells are 0 as well. The unit factor is not applied, unlike in getTextText().
double TParamViewTableCellsDataValue::getGenericFloat() const {
    double value = 0;
    switch (m_type) {
    case cellInteger:
        return static_cast<double>(m_int);
    case cellNumber:
    case cellDateTime:
        return m_float;
    case cellText:
        return tryStrToFloat(m_text, value) ? value : 0;
    case cellExtend:
        return m_extend && tryStrToFloat(m_extend->getText(), value) ? value : 0;
    default:
        return 0;
    }
}

std::string TParamViewTableCellsDataValue::getTextText(bool Aexport) const {
    switch (m_type) {
    case cellInteger:
        return intToStr(m_int);
    case cellNumber: {
        // The value is stored without its unit factor, which is applied only when text is made,
        // for display and export alike.
        const double value = m_float * getUnitFactor(m_floatUnit);
        // Exported numbers skip formatTableNumber() and the unit text, so they carry no grouping
        // blanks or suffix.
        if (Aexport)
            return floatToStr(value, 8);
        std::string s = formatTableNumber(value, m_floatFormat);
        const std::string unit = getUnitText(m_floatUnit);
        if (!unit.empty())
            s += " " + unit;
        return s;
    }
    case cellText:
        return m_text;
    case cellBool:
        return boolToStr(m_bool);
    case cellGuid:
        return guidToStr(m_id, true);
    case cellDateTime:
        return dateToStrDMY(m_float, '.');
    case cellExtend:
        return m_extend ? m_extend->getText() : std::string();
    default:
        return {};
    }
}

// Differs from the normal export text only for guids, which are written with the other flag, and
// for dates, which use '-' instead of '.'. The parameter has no effect.
std::string TParamViewTableCellsDataValue::getTextDBExport(bool) const {
    if (m_type == cellGuid)
        return guidToStr(m_id, false);
    if (m_type == cellDateTime)
        return dateToStr(m_float, '-');
    return getTextText(true);
}

bool TParamViewTableCellsDataValue::contains(const TObject* Aobject) const {
    return m_type == cellExtend && m_extend && m_extend->contains(Aobject);
}

// Only an extend cell that really holds an object can be invalid; an empty one passes.
bool TParamViewTableCellsDataValue::isValid() const {
    return m_type != cellExtend || !m_extend || m_extend->isValid();
}

// --- cells --------------------------------------------------------------------------------

TParamViewTableCellsDataValue& TParamViewTableCells::cellFor(int32_t Arow, int32_t Acol) {
    // Creates the cell on first access. An existing cell keeps its tags and format when a setter
    // then replaces its value.
    auto [it, inserted] = m_cells.try_emplace({Arow, Acol});
    if (inserted) {
        // The cell carries a copy of its key, which reorderRows() changes and uses as the new map
        // key.
        it->second.key = {Arow, Acol};
        // The extents grow here with new cells, so a single cell in row 7 makes rows() at least 7,
        // even if rows 1 to 6 are empty.
        m_rows = std::max(m_rows, Arow);
        m_cols = std::max(m_cols, Acol);
    }
    return it->second.m_value;
}

TParamViewTableCellsData* TParamViewTableCells::findMutable(int32_t Arow, int32_t Acol) {
    auto it = m_cells.find({Arow, Acol});
    return it == m_cells.end() ? nullptr : &it->second;
}

const TParamViewTableCellsData* TParamViewTableCells::find(int32_t Arow, int32_t Acol) const {
    auto it = m_cells.find({Arow, Acol});
    return it == m_cells.end() ? nullptr : &it->second;
}

void TParamViewTableCells::setCell(int32_t Arow, int32_t Acol, int64_t Aint) {
    cellFor(Arow, Acol).setInteger(Aint);
}

void TParamViewTableCells::setCell(int32_t Arow, int32_t Acol, double Afloat, int32_t AfloatFormat,
                                   int32_t AfloatUnit) {
    cellFor(Arow, Acol).setFloat(Afloat, AfloatFormat, AfloatUnit);
}

void TParamViewTableCells::setCell(int32_t Arow, int32_t Acol, const std::string& Atext) {
    cellFor(Arow, Acol).setText(Atext);
}

void TParamViewTableCells::setCell(int32_t Arow, int32_t Acol, bool Abool) {
    cellFor(Arow, Acol).setBool(Abool);
}

void TParamViewTableCells::setCell(int32_t Arow, int32_t Acol, const TGUID& Aid) {
    cellFor(Arow, Acol).setGuid(Aid);
}

void TParamViewTableCells::setCellDateTime(int32_t Arow, int32_t Acol, double Adatetime) {
    cellFor(Arow, Acol).setDatetime(Adatetime);
}

void TParamViewTableCells::setCell(int32_t Arow, int32_t Acol,
                                   std::unique_ptr<TParamViewTableCellDataInterface> Aextend) {
    cellFor(Arow, Acol).setExtend(std::move(Aextend));
}

// Tags and formats do not create a cell. On a position without a value the call does nothing, so
// set the value first.
void TParamViewTableCells::setMeta(int32_t Arow, int32_t Acol, const TGUID& AtagId) {
    if (auto* cell = findMutable(Arow, Acol))
        cell->tagId = AtagId;
}

void TParamViewTableCells::setMeta(int32_t Arow, int32_t Acol, TObject* AtagData) {
    if (auto* cell = findMutable(Arow, Acol))
        cell->tagData = AtagData;
}

void TParamViewTableCells::setFormat(int32_t Arow, int32_t Acol, int32_t Aformat) {
    if (auto* cell = findMutable(Arow, Acol))
        cell->format = Aformat;
}

// The pointer still belongs to the cell and ends with it, or when another value is set there. It
// is null if the cell does not exist.
TParamViewTableCellDataInterface* TParamViewTableCells::tryGetExtendCell(int32_t Arow, int32_t Acol) const {
    const auto* cell = find(Arow, Acol);
    return cell ? cell->m_value.getExtend() : nullptr;
}

void TParamViewTableCells::deleteRow(int32_t Arow) {
    // Relies on keys being sorted by row and then by column. For row 3 it erases from the lowest
    // possible key of row 3 up to, but without, the lowest of row 4. The rows below keep their
    // numbers and m_rows is not lowered; reorderRows() does that.
    m_cells.erase(m_cells.lower_bound({Arow, std::numeric_limits<int32_t>::min()}),
                  m_cells.lower_bound({Arow + 1, std::numeric_limits<int32_t>::min()}));
}

std::vector<int32_t> TParamViewTableCells::usedRows() const {
    std::vector<int32_t> rows;
    // Since cells of one row are adjacent in the map, comparing with the last entry is enough to
    // drop duplicates. Cells in rows 1, 1 and 3 give 1 and 3, in ascending order.
    for (const auto& [key, cell] : m_cells)
        if (rows.empty() || rows.back() != key.row)
            rows.push_back(key.row);
    return rows;
}

void TParamViewTableCells::optimize() {
    std::map<int32_t, int32_t> rowmap;
    // Numbers the used rows without gaps and in their old order: rows 2, 5 and 9 become 1, 2 and
    // 3. The size is read before the insertion, hence the + 1.
    for (int32_t row : usedRows())
        rowmap.emplace(row, static_cast<int32_t>(rowmap.size()) + 1);
    reorderRows(rowmap);
}

// Builds a new map, because keys inside a map cannot be changed. A row missing from Arowmap keeps
// its number, and if two cells end up on one key the later one replaces the earlier.
void TParamViewTableCells::reorderRows(const std::map<int32_t, int32_t>& Arowmap) {
    std::map<TParamViewTableCellsDataKey, TParamViewTableCellsData> renumbered;
    for (auto& [key, cell] : m_cells) {
        auto to = Arowmap.find(key.row);
        cell.key.row = to == Arowmap.end() ? key.row : to->second;
        renumbered.insert_or_assign(cell.key, std::move(cell));
    }
    m_cells = std::move(renumbered);
    // Takes the size of the map as the row count, so callers must map every used row, onto 1 to n.
    m_rows = static_cast<int32_t>(Arowmap.size());
}

// --- table --------------------------------------------------------------------------------

TParamViewTable::TParamViewTable(int32_t Atyp) : m_typ(Atyp) {
    createGuid(m_id);
}

TParamViewTable::~TParamViewTable() = default;

void TParamViewTable::use() {
    m_use.fetch_add(1);
}

void TParamViewTable::unuse() {
    // fetch_sub returns the count before the decrement, so the caller that takes it from 1 to 0
    // deletes the table. The object must therefore come from new, and a caller must not touch it
    // after giving up its use.
    if (m_use.fetch_sub(1) == 1)
        delete this;
}

int32_t TParamViewTable::useCount() const {
    return m_use.load();
}

void TParamViewTable::selectRow(const TObject* AtagData) {
    TWriteGuard guard(*this);
    // An unknown object yields 0, which no row has, so the selection is cleared.
    selectedRow = m_rows.search(AtagData);
}

void TParamViewTable::markRow(const TObject* AtagData, bool Amarked) {
    TWriteGuard guard(*this);
    if (const int32_t row = m_rows.search(AtagData))
        m_rows.getItemData(row).marked = Amarked;
}

void TParamViewTable::invertMarkRow(const TObject* AtagData) {
    TWriteGuard guard(*this);
    if (const int32_t row = m_rows.search(AtagData))
        m_rows.getItemData(row).marked = !m_rows.getItemData(row).marked;
}

void TParamViewTable::markRowAll(bool Amarked) {
    TWriteGuard guard(*this);
    for (int32_t i = 1; i <= m_rows.maxind(); ++i)
        m_rows.getItemData(i).marked = Amarked;
}

void TParamViewTable::markRows(int32_t Astart, int32_t Aend, bool Amarked) {
    TWriteGuard guard(*this);
    // Accepts the limits in either order and clips them to existing rows: 5 and 2 in a table of 4
    // rows marks rows 2 to 4.
    for (int32_t i = std::max(1, std::min(Astart, Aend));
         i <= std::min(m_rows.maxind(), std::max(Astart, Aend)); ++i)
        m_rows.getItemData(i).marked = Amarked;
}

// Removes the cells of rows in which some cell refers to Aobject. The remaining rows are not
// renumbered here, so gaps stay until validate() or optimize() closes them.
void TParamViewTable::deleteReference(const TObject* Aobject) {
    TWriteGuard guard(*this);
    for (int32_t row = m_cells.rows(); row >= 1; --row)
        if (m_cells.rowHas(row, m_columns.maxind(),
                           [Aobject](const auto& Acell) { return Acell.contains(Aobject); }))
            m_cells.deleteRow(row);
}

// Deletes the cells of rows with at least one invalid cell, then closes the gaps. If row 2 of 3
// goes, the cells of row 3 move to row 2.
void TParamViewTable::validate() {
    TWriteGuard guard(*this);
    for (int32_t row = m_cells.rows(); row >= 1; --row)
        if (m_cells.rowHas(row, m_cells.cols(), [](const auto& Acell) { return !Acell.isValid(); }))
            m_cells.deleteRow(row);
    std::map<int32_t, int32_t> rowmap;
    for (int32_t row : m_cells.usedRows())
        rowmap.emplace(row, static_cast<int32_t>(rowmap.size()) + 1);
    m_cells.reorderRows(rowmap);
}

void TParamViewTable::optimize() {
    m_cells.optimize();
    // Must follow the renumbering of the cells, since only then does rows() give the reduced
    // count.
    m_rows.truncate(m_cells.rows());
    for (int32_t col = 1; col <= m_columns.maxind(); ++col) {
        bool used = false;
        for (int32_t row = 1; row <= m_cells.rows() && !used; ++row)
            used = m_cells.hasCell(row, col);
        if (!used)
            m_columns.getItemData(col).m_hide = false;
    }
    m_columns.normalize();
}

// Makes the font one step smaller for the table rows. Qt reports a point size of -1 for a font set
// in pixels, so the pixel size is changed in that case. Each call needs a matching restoreFont(),
// or the canvas font keeps shrinking.
void TParamViewTable::shrinkFont(TCanvas& Acanvas) {
    QFont font = Acanvas.getFont();
    if (font.pointSize() > 0)
        font.setPointSize(font.pointSize() - 1);
    else
        font.setPixelSize(font.pixelSize() - 1);
    Acanvas.setFont(font);
}

void TParamViewTable::restoreFont(TCanvas& Acanvas) {
    QFont font = Acanvas.getFont();
    if (font.pointSize() > 0)
        font.setPointSize(font.pointSize() + 1);
    else
        font.setPixelSize(font.pixelSize() + 1);
    Acanvas.setFont(font);
}

// A row is as high as its tallest visible extend cell. Other cells count as one line, which is
// also the minimum for an empty row.
int32_t TParamViewTable::rowLines(int32_t Arow) const {
    int32_t lines = 1;
    for (int32_t col = 1; col <= m_columns.maxind(); ++col)
        if (!m_columns.getItemData(col).m_hide)
            if (auto* extend = m_cells.tryGetExtendCell(Arow, col))
                lines = std::max(lines, extend->getLines());
    return lines;
}

// Must agree with draw(): a head line in the normal font, then for an expanded table the lines of
// each row in the smaller font plus 4 pixels per row. With heights 16 and 14 and rows of 1, 2 and
// 1 lines this gives 16 + 4 * 14 + 12 = 84.
int32_t TParamViewTable::getHeight(TCanvas& Acanvas) {
    const int32_t h = Acanvas.textHeight("X");
    int32_t lines = 0, padding = 0;
    if (expanded) {
        for (int32_t row = 1; row <= m_cells.rows(); ++row) {
            lines += rowLines(row);
            padding += 4;
        }
    } else {
        lines = collapsedlines;
        padding = 4;
    }
    shrinkFont(Acanvas);
    const int32_t l = Acanvas.textHeight("X");
    restoreFont(Acanvas);
    return h + lines * l + padding;
}

// Converts the running percentage into an x position; from 10 to 210, a sum of 25 gives 60. Head
// and rows both use it, so their columns line up. The result is capped at the table's right edge.
int32_t TParamViewTable::columnRight(const TRect& Arect, int32_t Acol) const {
    const int32_t right =
        Arect.Left + static_cast<int32_t>(std::lround((Arect.Right - Arect.Left) *
                                                      m_columns.getItemData(Acol).m_sumsize / 100.0));
    return std::min(right, Arect.Right);
}

void TParamViewTable::draw(TCanvas& Acanvas, const TRect& Arect, TColor AbackColor, TColor AlineColor,
                           TColor AtextColor) {
    draw(Acanvas, Arect, AbackColor, AlineColor, AtextColor, nullptr);
}

void TParamViewTable::draw(TCanvas& Acanvas, const TRect& Arect, TColor AbackColor, TColor AlineColor,
                           TColor AtextColor, TPanelRegions* Aregions) {
    const TFontStyles style = Acanvas.getFontStyle() & ~fsBold;
    // Measured before shrinkFont(), because the head is drawn in the normal size and the rows in
    // the smaller one.
    const int32_t h = Acanvas.textHeight("X");
    Acanvas.setFontStyle(style | fsItalic);
    const int32_t headBottom = std::min(Arect.Top + h, Arect.Bottom);
    int32_t x = Arect.Left;
    for (int32_t col = 1; col <= m_columns.maxind(); ++col) {
        const auto& column = m_columns.getItemData(col);
        if (column.m_hide)
            continue;
        const int32_t right = columnRight(Arect, col);
        TCanvasHelper::drawText(Acanvas, TRect{x, Arect.Top, right, headBottom}, x + 2, Arect.Top,
                                column.m_caption, schemeTextDisabled);
        x = right;
    }
    Acanvas.setFontStyle(style);
    shrinkFont(Acanvas);
    const int32_t l = Acanvas.textHeight("X");
    int32_t top = headBottom;
    if (expanded) {
        for (int32_t row = 1; row <= m_cells.rows(); ++row) {
            const int32_t bottom = std::min(top + rowLines(row) * l + 4, Arect.Bottom);
            // Rows that end above the canvas are not drawn, but top still moves on so that the
            // following rows land in the right place.
            if (bottom > 0 && top < Arect.Bottom) {
                // A negative colour means no separator lines.
                if (AlineColor >= 0)
                    TCanvasHelper::drawLineY(Acanvas, top, Arect.Left, Arect.Right, AlineColor);
                drawRow(Acanvas, Arect, row, top, bottom, AbackColor, AtextColor, l, Aregions);
            }
            if (bottom >= Arect.Bottom)
                break;
            top = bottom;
        }
    } else {
        // A collapsed table shows its last rows: with 10 rows and collapsedlines 3 it starts at
        // row 8. If there are fewer rows, the start falls to 0 or below and those numbers are
        // skipped.
        for (int32_t row = m_cells.rows() - collapsedlines + 1; row <= m_cells.rows(); ++row) {
            if (row <= 0)
                continue;
            const int32_t bottom = top + rowLines(row) * l + 4;
            drawRow(Acanvas, Arect, row, top, bottom, AbackColor, AtextColor, l, Aregions);
            if (bottom >= Arect.Bottom)
                break;
            top = bottom;
        }
    }
    restoreFont(Acanvas);
}

// Paints one row and registers its region. Selection outranks a mark, and both outrank the row's
// own colours and the striping.
void TParamViewTable::drawRow(TCanvas& Acanvas, const TRect& Atable, int32_t Arow, int32_t Atop,
                              int32_t Abottom, TColor AbackColor, TColor AtextColor, int32_t AlineHeight,
                              TPanelRegions* Aregions) {
    // There may be cells in rows that have no row record, so rowData can be null and is checked at
    // every use.
    const TParamViewTableRowsData* rowData = m_rows.checkIndex(Arow) ? &m_rows.getItemData(Arow) : nullptr;
    TColor text = AtextColor;
    TColor back = AbackColor;
    if (Arow == selectedRow) {
        text = clWhite;
        back = mixColors(schemeAccent, 50, clWhite, 50);
    } else if (rowData && rowData->marked) {
        text = clBlack;
        back = mixColors(schemeAccent, 20, clWhite, 80);
    } else {
        // A text colour of 0 counts as not set, while for the background any negative value does.
        if (rowData && rowData->color != 0)
            text = rowData->color;
        if (rowData && rowData->backcolor >= 0)
            back = rowData->backcolor;
        // Darkens odd rows on top of the row's own background, so striping stays visible on
        // coloured rows.
        if (alterateRows && Arow % 2 == 1)
            back = scaleColor(back, 98);
    }
    const TRect rowRect{Atable.Left, Atop, Atable.Right, Abottom};
    // The caller's background is assumed to be painted already, so only a different one is filled
    // in.
    if (back != AbackColor)
        TCanvasHelper::clear(Acanvas, rowRect, back);
    const TFontStyles style = Acanvas.getFontStyle();
    int32_t left = Atable.Left;
    for (int32_t col = 1; col <= m_columns.maxind(); ++col) {
        const auto& column = m_columns.getItemData(col);
        if (column.m_hide)
            continue;
        const int32_t right = columnRight(Atable, col);
        const TRect cellRect{left, Atop, right, Abottom};
        // Advanced before the check for a missing cell; otherwise the next cell would start too
        // far left after a gap.
        left = right;
        const TParamViewTableCellsData* cell = m_cells.find(Arow, col);
        if (!cell)
            continue;
        // Flags from cell, row and column are added together, so a cell cannot switch off bold
        // that its column sets.
        const int32_t format = cell->format | (rowData ? rowData->format : 0) | column.m_format;
        Acanvas.setFontStyle(style | stylesOf(format));
        const TParamViewTableCellsDataValue& value = cell->m_value;
        if (value.isExtended()) {
            value.getExtend()->draw(Acanvas, AlineHeight, cellRect, back, text, Aregions);
        } else if (value.getType() == cellBool) {
            // Keeps the box at an odd side length: a line height of 14 gives 10 and is corrected
            // to 9, while 15 gives 11 directly.
            int32_t side = AlineHeight - 4;
            if (side % 2 == 0)
                side = AlineHeight - 5;
            const int32_t x = cellRect.Left + (cellRect.width() - side) / 2;
            TCanvasHelper::drawTextBool(Acanvas, TRect{x, Atop + 2, x + side, Atop + 2 + side},
                                        value.getBool(), AtextColor);
        } else if (value.isPercent()) {
            const double v = value.getFloat();
            // The upper limit leaves room for rounding errors around 1. Values outside the range,
            // including 0, get neither bar nor text.
            if (v > valueEps && v < 1.00000001) {
                // Interpolates between the inner edges of the cell. For a cell from 100 to 204 and
                // v = 0.25 this is 102 * 0.75 + 202 * 0.25 = 127, a quarter of the 100 pixels
                // inside.
                const int32_t barRight = static_cast<int32_t>(
                    std::lround((cellRect.Left + 2) * (1 - v) + (cellRect.Right - 2) * v));
                const TColor bar =
                    blendColors(0x5555FF, 0x55FF55, static_cast<int32_t>(std::lround(v * 100)));
                TCanvasHelper::clear(Acanvas, TRect{cellRect.Left + 2, Atop + 4, barRight, Abottom - 4}, bar);
                TCanvasHelper::drawText(Acanvas, cellRect, cellRect.Left + 2, Atop + 2,
                                        value.getTextText(false), getTextColorFor(bar));
            }
        } else if (format & tableFormatRight) {
            TCanvasHelper::drawTextRight(Acanvas, cellRect, cellRect.Right - 2, Atop + 2,
                                         value.getTextText(false), text);
        } else {
            TCanvasHelper::drawText(Acanvas, cellRect, cellRect.Left + 6, Atop + 2, value.getTextText(false),
                                    text);
        }
        // Undoes the format of this cell, so that it does not carry over to the next column.
        Acanvas.setFontStyle(style);
    }
    // The region covers the whole row and is added after any regions the extend cells registered
    // while drawing. Rows without an object get none.
    if (rowData && rowData->tagdata && Aregions) {
        TPanelRegionDataTag tag;
        tag.init(static_cast<const void*>(rowData->tagdata));
        Aregions->add(rowRect, -2, tag);
    }
}

// Takes no guard itself; writeCSV() holds one around the call.
void TParamViewTable::write(TTextOutput& Atopf, const std::string& Aspacer) {
    // Fields are separated, not terminated, so that every line has as many fields as the
    // head; a text keeps its quotes doubled and its "#" line breaks inside its own field.
    bool first = true;
    for (int32_t col = 1; col <= m_columns.maxind(); ++col) {
        const auto& column = m_columns.getItemData(col);
        if (column.m_hide)
            continue;
        if (!first)
            Atopf.write(Aspacer);
        first = false;
        Atopf.write(quoted(column.m_caption));
    }
    Atopf.write("\r\n");
    for (int32_t row = 1; row <= m_cells.rows(); ++row) {
        first = true;
        for (int32_t col = 1; col <= m_columns.maxind(); ++col) {
            if (m_columns.getItemData(col).m_hide)
                continue;
            if (!first)
                Atopf.write(Aspacer);
            first = false;
            const TParamViewTableCellsData* cell = m_cells.find(row, col);
            // The separator is already written at this point, so a missing cell leaves an empty
            // field and later columns keep their place, as in a;;c.
            if (!cell)
                continue;
            std::string text = cell->m_value.getTextText(true);
            if (cell->m_value.isComplexText()) {
                replaceText(text, "#", "\r\n");
                text = quoted(text);
            }
            Atopf.write(text);
        }
        Atopf.write("\r\n");
    }
}

bool TParamViewTable::writeCSV(const std::string& Afilename) {
    TTextOutputFile file(Afilename, DECODING_UTF8, false, true);
    {
        // The inner block limits the read guard to the writing, so the table is free again before
        // the file is closed.
        TReadGuard guard(*this);
        write(file, ";");
    }
    return file.close();
}

// --- regions ------------------------------------------------------------------------------

int32_t TParamViewTableRegions::setActiveRegion(int32_t Ax, int32_t Ay, bool AallowEqual) {
    // Returns 0 if no region lies at the point, 1 if it is the active one already, and 3 if the
    // active region was set. With AallowEqual, hitting the same region again also gives 3. On 0
    // the former active region stays in place.
    TPanelRegion* region = nullptr;
    if (!m_regions.getXY(Ax, Ay, region))
        return 0;
    if (region->isEqual(m_activeregion) && !AallowEqual)
        return 1;
    // Kept in an object of its own, because draw() clears m_regions every time.
    m_activeregion.assign(*region);
    return 3;
}

// The line colour passed in is ignored; -1 switches the separator lines off.
void TParamViewTableRegions::draw(TCanvas& Acanvas, const TRect& Arect, TColor AbackColor, TColor,
                                  TColor AtextColor) {
    m_regions.clear();
    TParamViewTable::draw(Acanvas, Arect, AbackColor, -1, AtextColor, &m_regions);
    // Has to wait until the table is drawn, as m_regions holds the regions of the new layout only
    // from then on. The highlight then uses the rectangle as it stands after the update.
    if (m_activeregion.isRegion())
        m_regions.updateRegion(m_activeregion);
    if (m_activeregion.isRegion()) {
        const TRect& r = m_activeregion.rect();
        fillRectAlpha(Acanvas, r.Left, r.Top, r.Right, r.Bottom, 0x00FFFF, 65);
    }
}

} // namespace vx
