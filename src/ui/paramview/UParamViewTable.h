#pragma once

#include "core/UTrustee.h"
#include "platform/Guid.h"
#include "ui/UPanel.h"
#include "ui/canvas/UCanvas.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vx {

class TTextOutput;

// Format bits of cells, rows and columns, combined by OR.
inline constexpr int32_t tableFormatRight = 1;
inline constexpr int32_t tableFormatBold = 2;
inline constexpr int32_t tableFormatItalic = 4;
inline constexpr int32_t tableFormatUnderline = 8;

// Cell value types.
inline constexpr int32_t cellEmpty = -1;
inline constexpr int32_t cellInteger = 1;
inline constexpr int32_t cellNumber = 2;
inline constexpr int32_t cellText = 3;
inline constexpr int32_t cellBool = 4;
inline constexpr int32_t cellGuid = 5;
inline constexpr int32_t cellDateTime = 6;
inline constexpr int32_t cellExtend = 7;

// The unit code of percent values (factor 100).
inline constexpr int32_t unitPercent = 1;

// A number as a table shows it: format 1 up to 2 decimals, 2 up to 3, 3 and 4 the
// station form with 2 or 3 decimals, else up to 8; trailing zeros dropped and, outside
// the station forms, the integer digits grouped in threes by blanks.
std::string formatTableNumber(double Avalue, int32_t AfloatFormat);

// A cell value that measures and draws itself.
class TParamViewTableCellDataInterface : public TObject {
public:
    virtual int32_t getLines() = 0;
    virtual std::string getText() = 0;
    virtual bool contains(const TObject*) { return false; }
    virtual bool isValid() { return true; }
    virtual bool isEqual(TParamViewTableCellDataInterface*) { return false; }
    virtual void draw(TCanvas& Acanvas, int32_t AlineHeight, const TRect& Acell, TColor AbackColor,
                      TColor AfontColor, TPanelRegions* Aregions) = 0;
    virtual void action(int32_t) {}
};

struct TParamViewTableColumnsData {
    std::string m_caption;
    std::string m_dbFieldName;
    int32_t m_dataType = 0;
    int32_t m_format = 0;
    TGUID m_tagid{};
    TObject* m_tagdata = nullptr;
    bool m_hide = false;
    bool m_upload = true;
    // Relative width; a percentage after normalize.
    int32_t m_size = 0;
    // Right edge in percent of the table width, set by normalize.
    int32_t m_sumsize = 0;
};

// The columns of a table, 1-based.
class TParamViewTableColumns {
public:
    int32_t add_(int32_t Asize, const std::string& Acaption, const std::string& AdbFieldName, int32_t Atype,
                 int32_t Aformat, bool Aupload);
    int32_t add_(int32_t Asize, const std::string& Acaption, int32_t Atype, int32_t Aformat) {
        return add_(Asize, Acaption, Acaption, Atype, Aformat, true);
    }
    void setHide(int32_t Aind, bool Ahide) { getItemData(Aind).m_hide = Ahide; }
    void setTag(int32_t Aind, TObject* AtagData) { getItemData(Aind).m_tagdata = AtagData; }
    void setTag(int32_t Aind, const TGUID& AtagId, TObject* AtagData);
    // First index with that caption (field name), case-sensitive; 0 when none.
    int32_t search(const std::string& Acaption) const;
    int32_t searchDBFieldName(const std::string& AdbFieldName) const;
    // Shown columns' sizes become percentages of their sum, with running right edges.
    void normalize();
    int32_t maxind() const { return static_cast<int32_t>(m_items.size()); }
    TParamViewTableColumnsData& getItemData(int32_t Aind) {
        return m_items.at(static_cast<size_t>(Aind - 1));
    }
    const TParamViewTableColumnsData& getItemData(int32_t Aind) const {
        return m_items.at(static_cast<size_t>(Aind - 1));
    }

private:
    std::vector<TParamViewTableColumnsData> m_items;
};

struct TParamViewTableRowsData {
    TGUID tagid{};
    TObject* tagdata = nullptr;
    int32_t format = 0;
    // 0: the table's text colour.
    TColor color = 0;
    // -1: the table's background.
    TColor backcolor = -1;
    bool marked = false;
};

// Display attributes of the rows, 1-based.
class TParamViewTableRows {
public:
    int32_t add(const TGUID& AtagId, TObject* AtagData);
    int32_t add(TObject* AtagData) { return add(TGUID{}, AtagData); }
    // First index with that tag object, 0 when none.
    int32_t search(const TObject* AtagData) const;
    int32_t maxind() const { return static_cast<int32_t>(m_items.size()); }
    bool checkIndex(int32_t Aind) const { return Aind >= 1 && Aind <= maxind(); }
    TParamViewTableRowsData& getItemData(int32_t Aind) { return m_items.at(static_cast<size_t>(Aind - 1)); }
    const TParamViewTableRowsData& getItemData(int32_t Aind) const {
        return m_items.at(static_cast<size_t>(Aind - 1));
    }
    // Keeps the first Acount rows.
    void truncate(int32_t Acount);

private:
    std::vector<TParamViewTableRowsData> m_items;
};

// The value of one cell.
class TParamViewTableCellsDataValue {
public:
    void setInteger(int64_t Avalue);
    void setFloat(double Avalue, int32_t AfloatFormat, int32_t AfloatUnit);
    void setText(const std::string& Atext);
    void setBool(bool Avalue);
    void setGuid(const TGUID& Avalue);
    void setDatetime(double Avalue);
    // The cell owns the extension.
    void setExtend(std::unique_ptr<TParamViewTableCellDataInterface> Aextend);
    void incInteger(int64_t Avalue) { m_int += Avalue; }
    void incFloat(double Avalue) { m_float += Avalue; }
    void incText(const std::string& Atext);
    void incBool(bool Avalue) { m_bool = m_bool && Avalue; }

    int32_t getType() const { return m_type; }
    bool isExtended() const { return m_type == cellExtend; }
    bool isComplexText() const { return m_type == cellText || m_type == cellExtend; }
    bool isPercent() const { return m_type == cellNumber && m_floatUnit == unitPercent; }
    int64_t getInt() const { return m_int; }
    double getFloat() const { return m_float; }
    int32_t tryGetFloatFormat() const { return m_type == cellNumber ? m_floatFormat : 0; }
    int32_t tryGetFloatUnit() const { return m_type == cellNumber ? m_floatUnit : 0; }
    const std::string& getText() const { return m_text; }
    bool getBool() const { return m_bool; }
    const TGUID& getGuid() const { return m_id; }
    double getDatetime() const { return m_float; }
    TParamViewTableCellDataInterface* getExtend() const { return m_extend.get(); }

    bool isEqual(const TParamViewTableCellsDataValue& Avalue) const;
    double getGenericFloat() const;
    // The text shown (Aexport false) or written to files (true: numbers with up to 8
    // decimals, no grouping, no unit).
    std::string getTextText(bool Aexport) const;
    // For databases: GUIDs without braces and dates as year-month-day.
    std::string getTextDBExport(bool Aexport) const;
    bool contains(const TObject* Aobject) const;
    bool isValid() const;

    int32_t textformat = 0;

private:
    int32_t m_type = cellEmpty;
    int64_t m_int = 0;
    // Numbers and date-times.
    double m_float = 0.0;
    int32_t m_floatFormat = 0;
    int32_t m_floatUnit = 0;
    std::string m_text;
    bool m_bool = false;
    TGUID m_id{};
    std::unique_ptr<TParamViewTableCellDataInterface> m_extend;

    void clearOwned();
};

struct TParamViewTableCellsDataKey {
    int32_t row = 0;
    int32_t col = 0;
    auto operator<=>(const TParamViewTableCellsDataKey&) const = default;
};

struct TParamViewTableCellsData {
    TParamViewTableCellsDataKey key;
    TGUID tagId{};
    TObject* tagData = nullptr;
    int32_t format = 0;
    TParamViewTableCellsDataValue m_value;

    bool contains(const TObject* Aobject) const { return tagData == Aobject || m_value.contains(Aobject); }
    bool isValid() const { return m_value.isValid(); }
};

// The cells of a table, kept sorted by row, then column; rows and columns from 1.
class TParamViewTableCells {
public:
    // The largest row and column that ever received a cell.
    int32_t rows() const { return m_rows; }
    int32_t cols() const { return m_cols; }

    void setCell(int32_t Arow, int32_t Acol, int64_t Aint);
    void setCell(int32_t Arow, int32_t Acol, int32_t Aint) {
        setCell(Arow, Acol, static_cast<int64_t>(Aint));
    }
    void setCell(int32_t Arow, int32_t Acol, double Afloat, int32_t AfloatFormat, int32_t AfloatUnit);
    void setCell(int32_t Arow, int32_t Acol, const std::string& Atext);
    void setCell(int32_t Arow, int32_t Acol, const char* Atext) { setCell(Arow, Acol, std::string(Atext)); }
    void setCell(int32_t Arow, int32_t Acol, bool Abool);
    void setCell(int32_t Arow, int32_t Acol, const TGUID& Aid);
    void setCellDateTime(int32_t Arow, int32_t Acol, double Adatetime);
    void setCell(int32_t Arow, int32_t Acol, std::unique_ptr<TParamViewTableCellDataInterface> Aextend);
    void setMeta(int32_t Arow, int32_t Acol, const TGUID& AtagId);
    void setMeta(int32_t Arow, int32_t Acol, TObject* AtagData);
    void setFormat(int32_t Arow, int32_t Acol, int32_t Aformat);

    bool hasCell(int32_t Arow, int32_t Acol) const { return find(Arow, Acol) != nullptr; }
    bool hasData() const { return !m_cells.empty(); }
    // The cell, null when there is none.
    const TParamViewTableCellsData* find(int32_t Arow, int32_t Acol) const;
    TParamViewTableCellDataInterface* tryGetExtendCell(int32_t Arow, int32_t Acol) const;

    // Removes the cells of the row; other rows keep their numbers.
    void deleteRow(int32_t Arow);
    // Renumbers the rows that hold cells 1, 2, ... in their order.
    void optimize();
    // Every cell's row becomes Arowmap's value for its old row (rows missing from the map
    // keep theirs); the row count becomes the number of map entries.
    void reorderRows(const std::map<int32_t, int32_t>& Arowmap);
    // Rows holding at least one cell in the columns 1 to Acols that Apredicate accepts.
    template <class P>
    bool rowHas(int32_t Arow, int32_t Acols, P Apredicate) const {
        for (auto it = m_cells.lower_bound({Arow, 1}); it != m_cells.end() && it->first.row == Arow; ++it)
            if (it->first.col <= Acols && Apredicate(it->second))
                return true;
        return false;
    }
    // The numbers of the rows that hold cells, ascending.
    std::vector<int32_t> usedRows() const;

private:
    std::map<TParamViewTableCellsDataKey, TParamViewTableCellsData> m_cells;
    int32_t m_rows = 0;
    int32_t m_cols = 0;

    TParamViewTableCellsDataValue& cellFor(int32_t Arow, int32_t Acol);
    TParamViewTableCellsData* findMutable(int32_t Arow, int32_t Acol);
};

// The value of a table row of the property grid: captioned columns, row attributes and
// sparse typed cells. It carries its own reader/writer lock because a worker may still be
// adding rows while the grid draws. Counted: whoever holds a use releases it with unuse;
// the last release frees the table.
class TParamViewTable : public TTrustee {
public:
    explicit TParamViewTable(int32_t Atyp);
    ~TParamViewTable() override;
    TParamViewTable(const TParamViewTable&) = delete;
    TParamViewTable& operator=(const TParamViewTable&) = delete;

    const TGUID& id() const { return m_id; }
    bool active = true;
    TColor backcolor = clWhite;
    bool alterateRows = false;
    // Highlighted row, 0 for none.
    int32_t selectedRow = 0;
    // All rows shown; otherwise only the last collapsedlines.
    bool expanded = true;
    int32_t collapsedlines = 0;
    int32_t typ() const { return m_typ; }

    TParamViewTableColumns& columns() { return m_columns; }
    TParamViewTableRows& rows() { return m_rows; }
    TParamViewTableCells& cells() { return m_cells; }
    const TParamViewTableCells& cells() const { return m_cells; }

    void use();
    // Frees the table when the last use goes; the pointer may be dangling afterwards.
    void unuse();
    int32_t useCount() const;

    int32_t getRow(const TObject* AtagData) const { return m_rows.search(AtagData); }
    // These take the write lock themselves.
    void selectRow(const TObject* AtagData);
    void markRow(const TObject* AtagData, bool Amarked);
    void invertMarkRow(const TObject* AtagData);
    void markRowAll(bool Amarked);
    void markRows(int32_t Astart, int32_t Aend, bool Amarked);
    void deleteReference(const TObject* Aobject);
    void validate();

    bool hasData() const { return m_cells.hasData(); }
    void optimize();

    virtual void shrinkFont(TCanvas& Acanvas);
    virtual void restoreFont(TCanvas& Acanvas);
    virtual int32_t getHeight(TCanvas& Acanvas);
    virtual void draw(TCanvas& Acanvas, const TRect& Arect, TColor AbackColor, TColor AlineColor,
                      TColor AtextColor);
    virtual void draw(TCanvas& Acanvas, const TRect& Arect, TColor AbackColor, TColor AlineColor,
                      TColor AtextColor, TPanelRegions* Aregions);
    // The CSV form: quoted captions, then one line per row, fields separated by Aspacer.
    virtual void write(TTextOutput& Atopf, const std::string& Aspacer);
    // Writes the table as UTF-8 CSV with byte-order mark and ";" between fields, under the
    // read lock. False when the file could not be written.
    bool writeCSV(const std::string& Afilename);

private:
    TGUID m_id{};
    std::atomic<int32_t> m_use{0};
    TParamViewTableColumns m_columns;
    TParamViewTableRows m_rows;
    TParamViewTableCells m_cells;
    int32_t m_typ;

    // Lines a row needs: the most of its shown extension cells, at least 1.
    int32_t rowLines(int32_t Arow) const;
    void drawRow(TCanvas& Acanvas, const TRect& Atable, int32_t Arow, int32_t Atop, int32_t Abottom,
                 TColor AbackColor, TColor AtextColor, int32_t AlineHeight, TPanelRegions* Aregions);
    int32_t columnRight(const TRect& Arect, int32_t Acol) const;
};

// A table with clickable regions, one of which is active and highlighted.
class TParamViewTableRegions : public TParamViewTable {
public:
    explicit TParamViewTableRegions(int32_t Atyp) : TParamViewTable(Atyp) {}

    TPanelRegions& regions() { return m_regions; }
    TPanelRegion& activeregion() { return m_activeregion; }
    // 0: no region at the point; 1: the region there is the active one and AallowEqual is
    // false; 3: it became the active region.
    int32_t setActiveRegion(int32_t Ax, int32_t Ay, bool AallowEqual);

    using TParamViewTable::draw;
    void draw(TCanvas& Acanvas, const TRect& Arect, TColor AbackColor, TColor AlineColor,
              TColor AtextColor) override;

private:
    TPanelRegions m_regions;
    TPanelRegion m_activeregion;
};

} // namespace vx
