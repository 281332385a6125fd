#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/UBBox.h"
#include "core/UDBAbstract.h"
#include "core/UUtils2d.h"
#include "geometry/UBlockHeader.h"

namespace vx {

class TDataStreamInterface;
class TTextOutput;
class TTransformerInterface;
class TXMLTag;
class TDBOutlineAbstract;
class TDBAbstractSortFloat2d;
class TDBOutlineEdgeIndex;
class TDBOutlines;

// A class reference to an outline kind; operations that make outlines take one.
using TDBOutlineClass = TObjectClass;
using TOpenDBOutlineAbstractArray = std::vector<TDBOutlineAbstract*>;

// Point flag: the segment from this point to the next is a gap (the line left a cut region).
inline constexpr int32_t OUTLINE_FLAG_GAP = 1;
// The point tolerance of all outline comparisons.
inline constexpr double OUTLINE_EPS = 1e-8;
// Growth step of the outlines the operations make.
inline constexpr int32_t OUTLINE_AUTOINC = 64;

// checkRect results.
inline constexpr int32_t RECT_APART = 0;
inline constexpr int32_t RECT_INSIDE_OUTLINE = 1;
inline constexpr int32_t RECT_CONTAINS_OUTLINE = 2;
inline constexpr int32_t RECT_CROSSED = 4;

// A new empty outline of kind Aclass growing by 64; null when the class is no outline kind
// or cannot be made without arguments (polygons need their point store).
std::unique_ptr<TDBOutlineAbstract> newOutline(TDBOutlineClass Aclass);

// The base of every polyline and polygon: points with a 32-bit flag each, an outline id and
// a hole flag. How a point is stored is the descendants' business: every algorithm here
// reaches the points through the three accessors and adds them through add and insert, so
// that polygons whose points live in a shared store get all of it unchanged.
//
// An outline position u selects segment Trunc(u) (point i to point i + 1) and the place
// Frac(u) on it; u = count is the last point. Positions and indices outside the outline
// are clamped to it, and a position that is not a number counts as the first point.
class TDBOutlineAbstract : public TDBAbstract {
    VX_CLASS(TDBOutlineAbstract)
public:
    ~TDBOutlineAbstract() override;

    int32_t id() const { return m_id; }
    void setId(int32_t Aid) { m_id = Aid; }
    bool swaped() const { return m_swaped; }
    void setSwaped(bool Aswaped) { m_swaped = Aswaped; }
    // Outlines whose class reads the hole flag the other way round override it.
    virtual bool isHole() const { return m_swaped; }
    int32_t count() const { return maxind(); }
    // Where the id lives: sorted lists of outlines read their key through it.
    const int32_t* idData() const { return &m_id; }

    // --- point access -------------------------------------------------------------
    virtual TFloat2d* getItemFloat2dData(int32_t Aind) = 0;
    virtual int32_t getItemFlagData(int32_t Aind) const = 0;
    virtual void setItemFlagData(int32_t Aind, int32_t Aflag) = 0;
    const TFloat2d& item2d(int32_t Aind) const {
        return *const_cast<TDBOutlineAbstract*>(this)->getItemFloat2dData(Aind);
    }
    int32_t itemFlag(int32_t Aind) const { return getItemFlagData(Aind); }

    // Called after in-place edits; kinds with a cached box recompute it. Overrides call
    // this too: it drops the point-test index.
    virtual void refresh() { dropEdgeIndex(); }
    // Copies the hole flag; the kinds then append the source's points.
    virtual void copyFrom(const TDBOutlineAbstract& Asource);
    virtual void add(const TFloat2d& Avertex, int32_t Aflag) = 0;
    // After point Aind (0 = in front).
    virtual void insert(int32_t Aind, const TFloat2d& Avertex, int32_t Aflag) = 0;
    void add(double Axx, double Ayy, int32_t Aflag) { add(makeFloat2d(Axx, Ayy), Aflag); }
    // All points of Aline with their flags, forwards or last to first.
    void add(const TDBOutlineAbstract& Aline, bool Adirection);
    // Every pair of a station curve as a point with flag 0, forwards or last to first.
    void add(const TDBAbstractSortFloat2d& Aline, bool Adirection);

    void reset() override;
    void clear() override;
    // Every change of the record array drops the point-test index.
    int32_t addItem(const void* Aitem) override;
    int32_t addItemAt(int32_t Aind, const void* Aitem) override;
    void addItems(const void* Aitems, int32_t Amaxind) override;
    void removeItem(int32_t Aind) override;
    void deleteItem(int32_t Aind) override;
    void deleteItems(int32_t AindA, int32_t AindB) override;
    using TDBAbstract::deleteItems;
    void swapItem(int32_t AindA, int32_t AindB) override;
    void moveItem(int32_t AindA, int32_t AindB) override;
    void swap() override;
    void swap(const TIndex2d& Aind) override;
    // The raw records and the hole flag (not the id); Asource must have the same layout.
    void assign(const TDBAbstract& Asource) override;

    // --- measures -----------------------------------------------------------------
    virtual double getGenericLength() const { return getLength(); }
    virtual double getGenericLengthTo(int32_t Aind) const { return getLengthTo(Aind); }
    virtual double getGenericLengthTo(double Au) const { return getLengthTo(Au); }
    double getLength() const { return getLengthTo(count()); }
    // From point Aind to point Aind + 1; 0 outside the segments.
    double getLength(int32_t Aind) const;
    double getLengthTo(int32_t Aind) const;
    double getLengthTo(double Au) const;
    // Signed shoelace area, positive counter-clockwise; 0 unless closed.
    double getArea() const;
    void getVertex(double Au, TFloat2d& vertex) const;
    // Unit direction at a point (the bisector at inner points and at a closed outline's ends).
    TFloat2d getDirection(int32_t Aind) const;
    // Right-hand normal interpolated along segment Trunc(u); the direction itself at the end.
    void getDirection(double Au, TFloat2d& direction) const;
    virtual bool getMinMax(TFloat2d& mmin, TFloat2d& mmax) const;
    // The same as a box: defined, or empty with zero corners when there is no point.
    void getMinMax(TBBox2d& bbox) const;

    // --- tests and normalisation ----------------------------------------------------
    virtual bool isClosed(double Aepsilon) const;
    bool isConvex() const;
    void close();
    void orientate(bool Aremember);
    void optimize();

    // --- queries --------------------------------------------------------------------
    // Inside by the winding of the stored points (no implied closing segment). Outlines
    // holding their own points build an edge index once they have been asked often
    // enough for it to pay; it gives the walk's answers and goes with any change.
    virtual bool checkPoint(const TFloat2d& Avertex) const;
    // The walk itself, whatever the outline's size.
    bool checkPointByWalk(const TFloat2d& Avertex) const;
    bool checkPoint(double Axx, double Ayy) const { return checkPoint(makeFloat2d(Axx, Ayy)); }
    virtual int32_t checkRect(const TFloat2d& Amin, const TFloat2d& Amax) const;
    virtual bool checkDistance(const TFloat2d& Avertex, double AmaxDistance) const;
    // rel = (u, offset): offset negative left of the line, positive right of it.
    bool absTorel(const TFloat2d& Aabs, TFloat2d& rel) const;
    // One step of a search over several outlines: takes this outline's best candidate when
    // ol is null or it is strictly nearer than rel.
    void absTorel(const TFloat2d& Aabs, TFloat2d& rel, const TDBOutlineAbstract*& ol) const;
    double getU(double Astation) const;
    bool getIntersection(const TFloat2d& AAA, const TFloat2d& AA, double& u, bool AstopAtFirst) const;
    bool getIntersectionX(double Ax, double& u) const;
    // The outline read as a profile y(x).
    bool getValue(double Ax, double& yy) const;
    bool getValue(double Ax, bool Adirection, bool Abottom, double& yy, int32_t& ind) const;
    bool getValue(double Ax, bool Abottom, double& yy) const;
    int32_t getValues(double Ax, std::vector<double>& Ybuf) const;
    bool getProjection(double Ax, double& yy) const;
    TFloat2d getTie() const;
    int32_t addToTie(TFloat2d& tie) const;
    TFloat2d getSegmentDirection(int32_t Aind) const;
    // -1 bottom (towards larger x), 1 top, 0 vertical.
    int32_t getSegmentTopOrBottom(int32_t Aind) const;
    // The chain running towards larger x into Abottom, the one running back into Atop (each
    // segment's two ends); false for an empty outline.
    bool trySplitTopBottom(TDBAbstractSortFloat2d& top, TDBAbstractSortFloat2d& bottom) const;
    bool getMinMaxX(TFloat2d& diam) const;
    bool getMinMaxY(TFloat2d& diam) const;
    bool getMinMaxYAt(double Ax, TFloat2d& diam) const;

    // --- editing ----------------------------------------------------------------------
    // The part inside the rectangle (or inside a convex counter-clockwise closed outline),
    // the border run marked as gaps; null when nothing is inside.
    virtual std::unique_ptr<TDBOutlineAbstract> cut(const TFloat2d& Amin, const TFloat2d& Amax,
                                                    TDBOutlineClass AoutlineClass) const;
    virtual std::unique_ptr<TDBOutlineAbstract> cut(const TDBOutlineAbstract& Aoutline,
                                                    TDBOutlineClass AoutlineClass) const;
    // Exact intersection through the engine (flags are lost): the single piece, or null when
    // this outline or the clip outline is not closed or the result is empty or in pieces.
    virtual std::unique_ptr<TDBOutlineAbstract> clippercut(const TFloat2d& Amin, const TFloat2d& Amax,
                                                           TDBOutlineClass AoutlineClass) const;
    virtual std::unique_ptr<TDBOutlineAbstract> clippercut(const TDBOutlineAbstract& Aoutline,
                                                           TDBOutlineClass AoutlineClass) const;
    // The same appending every piece to outlines.
    virtual void clippercut(const TFloat2d& Amin, const TFloat2d& Amax, TDBOutlineClass AoutlineClass,
                            TDBOutlines& outlines) const;
    virtual void clippercut(const TDBOutlineAbstract& Aoutline, TDBOutlineClass AoutlineClass,
                            TDBOutlines& outlines) const;
    // The pieces of the outline in square cells of side Asize over its box, appended to
    // outlines. A size that is not a positive number or makes more than MAX_SPLIT_CELLS
    // cells is refused with an error in the process log (false, nothing appended).
    bool split(double Asize, TDBOutlines& outlines, TDBOutlineClass AoutlineClass) const;
    void cutToRange(double ArangeMin, double ArangeMax);
    void cullT(const TFloat2d& AtRange) { cullT(AtRange.min, AtRange.max); }
    void cullT(double AtRangeMin, double AtRangeMax);
    void cullZ(const TFloat2d& AzRange, bool AunderMin, bool AoverMax) {
        cullZ(AzRange.min, AzRange.max, AunderMin, AoverMax);
    }
    void cullZ(double AzRangeMin, double AzRangeMax, bool AunderMin, bool AoverMax);
    void trimT(double At, bool Aright);
    void trimZ(double Az, bool Aover);
    // Inserts the crossings with x = At (y = Az): -1 nothing lies below, 1 all lies below, else 0.
    int32_t intersectT(double At);
    int32_t intersectZ(double Az);
    void tryClear(int32_t AintersectResult, bool Aover);
    bool insertIntersectionsX(double Ax, int32_t Aflag);
    void tryTrimStart(const TFloat2d& Astart);
    void tryTrimEnd(const TFloat2d& Aend);
    virtual void tryTrimStartU(double Au);
    virtual void tryTrimEndU(double Au);
    virtual void densifyXY(double Astep);
    void linelateXY(double AtinyAlpha);
    virtual void pan(const TFloat2d& Adelta);
    virtual void minus(const TFloat2d& Adelta);
    // Turns every point about the first counter-clockwise in the plan (heights stay).
    void rotate(double AalphaXY);
    void transform(const TTransformerInterface& Atransformer);
    void transform(const TTransformFunc2d& Atransform);
    // Parallel offset: positive to the right of a non-hole outline (outwards when
    // counter-clockwise), to the left of a hole.
    virtual void calcShift(double Ashift, TDBOutlineAbstract& res, bool ArestrictedInsert) const;
    std::unique_ptr<TDBOutlineAbstract> calcShift(double Ashift, TDBOutlineClass AoutlineClass,
                                                  bool ArestrictedInsert) const;

    // --- persistence --------------------------------------------------------------------
    // The base fields only (id, hole flag); the kinds store their points around them.
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    virtual void save(TXMLTag& Axmltag) const;
    virtual void load(const TXMLTag& Axmltag);
    // One line per point, x and y (or y and x) with Azero added, tab-separated.
    void save(TTextOutput& Atopf, const TFloat2d& Azero, bool Axy) const;
    // False when the file could not be written whole.
    bool save(const std::string& Afilename, const TFloat2d& Azero, bool Axy) const;

protected:
    TDBOutlineAbstract(int32_t AitemSize, int32_t Aautoinc);

    // Clamps an outline position into [1, count].
    double clampU(double Au) const;
    // Inserts the point at outline position Au after point Aafter, flag 0 (3-D kinds with its
    // interpolated height).
    virtual void insertVertexAt(int32_t Aafter, double Au);
    // Repeated passes from the end that drop the middle point of every triple whose angle
    // (AangleAt(n) at point n + 1) is within AtinyAlpha of a straight line.
    template <class AngleAt>
    void linelateBy(double AtinyAlpha, const AngleAt& AangleAt);
    // Up to two offset vectors at point Ai for offset s; false when the point gets none.
    bool getShiftVectors(int32_t Ai, double As, TFloat2d& o1, TFloat2d& o2) const;
    // The offset of the point's plan position into res through AaddPoint(i, position).
    template <class AddPoint>
    void forEachShiftPoint(double Ashift, bool ArestrictedInsert, const AddPoint& AaddPoint) const;

    // False for kinds whose points live in a store that can change without them knowing:
    // they are never indexed.
    virtual bool holdsOwnPoints() const { return true; }
    void dropEdgeIndex();

    int32_t m_id = 0;
    bool m_swaped = false;

private:
    // Built lazily by the const point test; the program runs its geometry on one thread.
    mutable std::unique_ptr<TDBOutlineEdgeIndex> m_edgeIndex;
    mutable int32_t m_pointQueries = 0;
};

template <class AngleAt>
void TDBOutlineAbstract::linelateBy(double AtinyAlpha, const AngleAt& AangleAt) {
    bool deleted = true;
    while (deleted) {
        deleted = false;
        int32_t n = count() - 2;
        while (n >= 1) {
            if (std::numbers::pi - std::fabs(AangleAt(n)) < AtinyAlpha) {
                deleteItem(n + 1);
                deleted = true;
                n -= 2;
            } else {
                --n;
            }
        }
    }
}

// Walks the offset points of an outline: Aadd(i, position) for every point of the result.
template <class AddPoint>
void TDBOutlineAbstract::forEachShiftPoint(double Ashift, bool ArestrictedInsert,
                                           const AddPoint& AaddPoint) const {
    const int32_t n = count();
    if (n < 2)
        return;
    const double s = m_swaped ? Ashift : -Ashift;
    auto nonZero = [](const TFloat2d& Av) {
        return std::fabs(Av.x) >= OUTLINE_EPS || std::fabs(Av.y) >= OUTLINE_EPS;
    };
    for (int32_t i = 1; i <= n; ++i) {
        TFloat2d o1{}, o2{};
        getShiftVectors(i, s, o1, o2);
        const TFloat2d& p = item2d(i);
        const bool has1 = nonZero(o1);
        const bool has2 = nonZero(o2);
        if (ArestrictedInsert) {
            TFloat2d v = o1;
            if (has1 && has2)
                v.init((o1.x + o2.x) / 2.0, (o1.y + o2.y) / 2.0);
            else if (has2)
                v = o2;
            AaddPoint(i, makeFloat2d(p.x + v.x, p.y + v.y));
        } else {
            if (has1)
                AaddPoint(i, makeFloat2d(p.x + o1.x, p.y + o1.y));
            if (has2)
                AaddPoint(i, makeFloat2d(p.x + o2.x, p.y + o2.y));
        }
    }
}

} // namespace vx
