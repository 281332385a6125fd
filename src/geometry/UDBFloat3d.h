#pragma once

#include <memory>
#include <string>

#include "core/UDBAbstract.h"
#include "core/UResultCodes.h"
#include "core/UUtils3d.h"

namespace vx {

class TDBFloat3d;
class TImportPoints;
class TPointD3Array;

// The largest height (in either direction) a text row of a height-point file may carry.
// Relief on Earth spans some 20 km; a value beyond a thousand kilometres is a damaged one,
// and one near the largest number would make terrain nodes overflow to infinity.
inline constexpr double POINT_HEIGHT_LIMIT = 1.0e6;

// A growable list of 3-D points that also reads height-point files: the engine's point
// importer for the formats it announces, then the format registry's height-point reader
// of the extension (its own readers of free-format rows and of the fixed-column ASC and
// POL card files among them).
class TDBFloat3d : public TDBAbstract {
    VX_CLASS(TDBFloat3d)
public:
    explicit TDBFloat3d(int32_t Aautoinc = 64);

    // No range check: callers pass 1..count.
    TFloat3d* getItemData(int32_t Aind) { return static_cast<TFloat3d*>(getItem(Aind)); }
    const TFloat3d* getItemData(int32_t Aind) const { return static_cast<const TFloat3d*>(getItem(Aind)); }

    // Every single point goes through here, so that a subclass can filter or index points.
    virtual int32_t addPoint(const TFloat3d& Af3d) { return addItem(&Af3d); }
    int32_t add(const TFloat3d& Af3d) { return addPoint(Af3d); }
    void add(const TFloat2d& Af2d, double Az) { addPoint(makeFloat3d(Af2d.x, Af2d.y, Az)); }
    void add(double Ax, double Ay, double Az) { addPoint(makeFloat3d(Ax, Ay, Az)); }
    // Copies all points of another list as they are, past any filter of addPoint.
    void add(const TDBFloat3d& Avertices);
    // Appends the points of an engine list, each through addPoint.
    void add(const TPointD3Array& Apoints);
    // Puts the point behind point Aind; 0 puts it first, an index past the end appends.
    int32_t insert(int32_t Aind, const TFloat3d& Af3d) { return addItemAt(Aind, &Af3d); }
    // Some point lies closer than Aeps in every axis, Aeps being a squared distance.
    bool contains(const TFloat3d& Af3d, double Aeps) const;

    virtual void pan(const TFloat3d& Adelta);
    virtual void pan(double Adeltax, double Adeltay, double Adeltaz);
    // Moves in plan only; heights stay.
    virtual void pan(double Adeltax, double Adeltay);
    // Component-wise extremes; false and zero corners when empty.
    virtual bool getMinMax(TFloat3d& gmin, TFloat3d& gmax) const;
    virtual bool getMinMax(TFloat2d& gmin, TFloat2d& gmax) const;

    // Reads a height-point file chosen by its extension and appends its points. With Axy
    // false the first two columns of text rows are y and x. The text readers stop at a row
    // whose height lies beyond POINT_HEIGHT_LIMIT, log it with the file and the line and
    // give RESULT_DAMAGED. A file whose content fails its format's check is refused
    // with an error naming the format (RESULT_BAD_FORM).
    int32_t load(const std::string& Afilename, bool Axy);
    // Rows of x y z separated by blanks, tabs or the column separator.
    int32_t loadTXT(const std::string& Afilename, bool Axy);
    // Fixed-column card files.
    int32_t loadASC(const std::string& Afilename);
    int32_t loadPOL(const std::string& Afilename);
    // Through the engine's point importer; 13 when it delivered no point.
    int32_t loadPoints(const std::string& Afilename);

    // Points 1-2, 3-4, ... as line segments: two tab-separated rows and an empty line
    // each; an odd last point is left out. False when the file was not written whole.
    bool writeAsLines(const std::string& Afilename) const;

    // Growth step, count, then x, y and z per point as the stream's floats; loading
    // appends the stored points to those held.
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;
};

// Reads one file through the engine's point importer into a point list: every batch the
// importer delivers is appended as it arrives.
class TDBFloat3dImporter {
public:
    // Apoints must outlive the importer.
    TDBFloat3dImporter(const std::string& Afilename, TDBFloat3d& Apoints);
    ~TDBFloat3dImporter();
    TDBFloat3dImporter(const TDBFloat3dImporter&) = delete;
    TDBFloat3dImporter& operator=(const TDBFloat3dImporter&) = delete;

    // 0 when at least one batch arrived, else 13.
    int32_t tryImport();

private:
    void handlePoints(const TPointD3Array& Apoints);

    std::unique_ptr<TImportPoints> m_importer;
    TDBFloat3d* m_points;
    bool m_added = false;
};

} // namespace vx
