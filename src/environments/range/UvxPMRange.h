#pragma once

// Limits an import to part of its source: no limit, a box, or an outline file. Cut
// polygons may be kept whole so that a parcel is never split at the range's edge.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UBBox.h"
#include "core/UUtils2d.h"

namespace vx {

class TDBOutlineAbstract;
class TDBOutlines;
class TXMLTag;

inline constexpr int32_t RANGE_UNDEFINED = 0;
inline constexpr int32_t RANGE_RECTANGLE = 1;
inline constexpr int32_t RANGE_OUTLINE = 2;

// A value: copies carry mode, rectangle, file name and only-whole flag, never the loaded
// outline (a copy loads its own through initRange).
//
// An outline range whose file could not be read covers nothing: its point test, cut test,
// cut and move all answer as for a range apart from everything.
struct TvxPMRange {
    int32_t m_defined = RANGE_UNDEFINED;
    TBBox2d m_rectangle;
    std::string m_filename;
    std::unique_ptr<TDBOutlineAbstract> m_outline;
    bool m_onlyWhole = false;

    TvxPMRange();
    TvxPMRange(const TvxPMRange& Arange);
    TvxPMRange& operator=(const TvxPMRange& Arange);
    ~TvxPMRange();

    void init();
    // Undefined, the rectangle the origin, the outline freed; file name and only-whole stay.
    void reset();
    void done() { reset(); }
    void assign(const TvxPMRange& Arange);

    void setRectangle();
    void setRectangle(const TFloat2d& Amin, const TFloat2d& Amax);
    void setRectangle(const TBBox2d& Arectangle);
    void setRectangleMinX(double Avalue);
    void setRectangleMinY(double Avalue);
    void setRectangleMaxX(double Avalue);
    void setRectangleMaxY(double Avalue);
    void setOutline();
    void setOutline(const std::string& Afilename);
    void setOnlyWhole(bool AonlyWhole) { m_onlyWhole = AonlyWhole; }

    // False when equal; else takes Arange and loads its outline.
    bool updateRange(const TvxPMRange& Arange);
    // Loads the outline of an outline range that has none yet.
    void initRange();
    void minus(const TFloat2d& Adelta);

    bool checkPoint(const TFloat2d& Apoint) const;
    bool checkPoint(double Axx, double Ayy) const { return checkPoint(makeFloat2d(Axx, Ayy)); }
    // RECT_APART, RECT_INSIDE_OUTLINE (the range inside the polygon), RECT_CONTAINS_OUTLINE
    // (the polygon inside the range) or RECT_CROSSED.
    int32_t checkCut(const TDBOutlineAbstract& Aoutline) const;
    // What of Aoutline lies in the range; pieces is emptied first. True with no pieces when
    // Aoutline stays as it is: the range is undefined, Aoutline lies wholly inside, or
    // only-whole is set and the range takes part of it. Else true with every piece the range
    // cuts from the closed Aoutline, however many: each has Aoutline's hole flag, except a
    // hole the cut leaves within a piece, which has the other. False when nothing of it lies
    // in the range, and for an open polyline that the range crosses.
    bool cut(const TDBOutlineAbstract& Aoutline, TDBOutlines& pieces) const;

    bool isDefined() const { return m_defined != RANGE_UNDEFINED; }
    bool isEqual(const TvxPMRange& Arange) const;

    void save(TXMLTag& Axmltag) const;
    void load(const TXMLTag& Axmltag);
};

} // namespace vx
