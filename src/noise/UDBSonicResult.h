#pragma once

// Noise levels at receivers on a regular grid: one result grid and a list of them.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBAbstract.h"
#include "core/UDBObject.h"
#include "core/UUtils3d.h"
#include "geodesy/stationing/UDBSortFloat2d.h"
#include "project/UPartialGridBase.h"

namespace vx {

class TIsoGridGenerator;
class TTextOutputFile;

// A level at or below this counts as no level.
inline constexpr double SONIC_NO_LEVEL = 1e-8;

struct TDBSonicResultData {
    int32_t row;
    int32_t col;
    TFloat3d position;
    double immission;

    // Orders by row, then column: -1, 0, 1.
    int32_t compare(const TDBSonicResultData& Adata) const;
};

// One item per grid node. Node addressing by row and column needs a full, sorted grid:
// item (row, col) is item (row - 1) * cols + col.
class TDBSonicResult : public TDBAbstract {
    VX_CLASS(TDBSonicResult)
public:
    TDBSonicResult();
    explicit TDBSonicResult(const TGridDefinitionRC& Agrid);

    bool clearance() const { return m_clearance; }
    const TGridDefinitionRC& grid() const { return m_grid; }
    TDBSortFloat2d& deltaT() { return *m_deltaT; }
    const TDBSortFloat2d& deltaT() const { return *m_deltaT; }
    double defaultValue() const { return m_defaultValue; }
    void setDefaultValue(double AdefaultValue) { m_defaultValue = AdefaultValue; }

    TDBSonicResultData* getItemData(int32_t Aind) { return static_cast<TDBSonicResultData*>(getItem(Aind)); }
    const TDBSonicResultData* getItemData(int32_t Aind) const {
        return static_cast<const TDBSonicResultData*>(getItem(Aind));
    }

    void add(int32_t Arow, int32_t Acol, const TFloat3d& Aposition, double Aimmission);
    void sort();
    int32_t getIndex(int32_t Arow, int32_t Acol) const { return m_grid.getIndex(Arow, Acol); }

    // Node queries answer 0 (or the zero point) for a node outside the grid or the items,
    // and setImmission then changes nothing.
    double getImmission(int32_t Arow, int32_t Acol) const;
    void setImmission(int32_t Arow, int32_t Acol, double Aimmission);
    bool hasImmission(int32_t Arow, int32_t Acol) const { return getImmission(Arow, Acol) > SONIC_NO_LEVEL; }
    // The bilinear level at a plan position (x along rows, y along columns); false outside.
    bool getImmission(const TFloat2d& Avertex, double& immission) const;
    TFloat3d getPosition(int32_t Arow, int32_t Acol) const;
    // The node's (row, column) coordinates with height 0.
    TFloat3d getRelativePosition3d(int32_t Arow, int32_t Acol) const;

    // A new iso generator over the grid with a ring of border nodes around it, so that every
    // contour closes at the grid's edge: border nodes lie on the nearest edge node and carry
    // defaultValue; each item's node carries its level plus Adelta. In plan positions (XYZ)
    // or in grid coordinates (ST); null for an empty grid, one that claims more nodes than
    // there are items, or one the generator refuses.
    std::unique_ptr<TIsoGridGenerator> getIsoGridGeneratorXYZ(double Adelta) const;
    std::unique_ptr<TIsoGridGenerator> getIsoGridGeneratorST(double Adelta) const;

    // The rows between the row coordinates Adefb.x and Adefb.y, all columns; the caller owns it.
    std::unique_ptr<TDBSonicResult> getPartialResult(const TFloat2d& Adefb) const;

    // Growth step, count, per item row, column, x, y, z and level, then grid and curve.
    // Loading appends; clearance then tells about the items read only.
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    // The grid as a text table in the program's column delimiter and decimal separator.
    void write(TTextOutputFile& Atopf) const;

private:
    std::unique_ptr<TIsoGridGenerator> isoGridGenerator(double Adelta, bool AgridCoordinates) const;
    // The item of a node, 0 outside the grid or the items.
    int32_t nodeIndex(int32_t Arow, int32_t Acol) const;

    bool m_clearance = true;
    TGridDefinitionRC m_grid;
    std::unique_ptr<TDBSortFloat2d> m_deltaT;
    double m_defaultValue = 0.0;
};

// A list of result grids; it owns them.
class TDBSonicResults : public TDBObjectBase {
    VX_CLASS(TDBSonicResults)
public:
    explicit TDBSonicResults(int32_t Aautoinc = 64);
    ~TDBSonicResults() override;

    TDBSonicResult* getSonicResult(int32_t Aind) const {
        return static_cast<TDBSonicResult*>(getObject(Aind));
    }
    // Smallest first and largest last row (or column) coordinate over the results with
    // items; false and (0, 0) when none has any.
    bool getMinMaxRow(TFloat2d& minmax) const;
    bool getMinMaxCol(TFloat2d& minmax) const;

    // Growth step, count, then per result its class name and its stream. An entry of
    // another class cannot be skipped (the format has no lengths): reading stops there with
    // error RESULT_BAD_FORM, keeping the results read before it.
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    // With the stream header; false when the file could not be read or written whole.
    bool loadFromFile(const std::string& Afilename);
    bool writeToFile(const std::string& Afilename) const;
    // Every grid's text table, ";" between columns and "," as decimal separator, two empty
    // lines between grids; false when the file could not be written whole.
    bool write(const std::string& Afilename) const;

private:
    bool getMinMax(bool Arows, TFloat2d& minmax) const;
};

} // namespace vx
