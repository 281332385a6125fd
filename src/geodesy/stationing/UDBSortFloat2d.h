#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/UDBSortFloat.h"
#include "core/UUtils2d.h"

namespace vx {

class TBIMObject;
class TBIMStorage;
class TDataStreamInterface;
class TXMLTag;
class TDBAbstractSortFloat2d;

// The index range (a = first, b = last point) of the part of a profile that tryTrimToZ
// shifts; supplied by its caller.
using TDBAbstractSortFloat2dGetDomain = std::function<TIndex2d(const TDBAbstractSortFloat2d& Aprofil)>;

// Data models: how a curve's value runs between two neighbouring points.
inline constexpr int32_t DATAMODEL_LINEAR = 1;
inline constexpr int32_t DATAMODEL_LEFT = 2;
inline constexpr int32_t DATAMODEL_RIGHT = 3;
inline constexpr int32_t DATAMODEL_MIN = 4;
inline constexpr int32_t DATAMODEL_MAX = 5;
inline constexpr int32_t DATAMODEL_LOGLINEAR = 6;
inline constexpr int32_t DATAMODEL_LOG = 7;
inline constexpr int32_t DATAMODEL_RECIPROCAL = 8;
inline constexpr int32_t DATAMODEL_BLOSS = 9;
inline constexpr int32_t DATAMODEL_SCHRAMM = 10;
inline constexpr int32_t DATAMODEL_BLOSS1F = 11;
inline constexpr int32_t DATAMODEL_SCHRAMM1F = 12;
inline constexpr int32_t DATAMODEL_SINE = 13;

// Sorted stations that know the names of the data models.
class TDBAbstractSortFloatCalc : public TDBAbstractSortFloat {
    VX_CLASS(TDBAbstractSortFloatCalc)
public:
    // The display name of a data model; "UNBEKANNT" for any number without one (13, the
    // sine ramp, is evaluated but has no name).
    static std::string getDataModelName(int32_t Amodel);
    // The value of data model Amodel at Ax inside the interval from (Ax0, Ay0) to (Ax1, Ay1).
    static double evaluate(int32_t Amodel, double Ax0, double Ay0, double Ax1, double Ay1, double Ax);

protected:
    using TDBAbstractSortFloat::TDBAbstractSortFloat;
};

// A curve of points (x = station, y = value) sorted by station; each interval between two
// points follows the data model of its left point. Values before the first and after the
// last station continue the first and last value.
class TDBAbstractSortFloat2d : public TDBAbstractSortFloatCalc {
    VX_CLASS(TDBAbstractSortFloat2d)
public:
    // The range of the values (lowest, highest): widened by every point added, never
    // narrowed by deleting; (0, 0) when reset.
    TFloat2d m_rangey{};

    void reset() override;
    void assign(const TDBAbstract& Asource) override;
    int32_t addItemAt(int32_t Aind, const void* Aitem) override;

    // The data model of the interval starting at point Aind.
    virtual int32_t getDataModel(int32_t Aind) const = 0;
    virtual TFloat2d* getItemFloat2d(int32_t Aind) = 0;
    virtual const TFloat2d* getItemFloat2d(int32_t Aind) const = 0;
    virtual std::unique_ptr<TDBAbstractSortFloat2d> clone() const = 0;
    // Sorted insertion of a point; the index of the new point, 0 where the curve takes none.
    virtual int32_t add(const TFloat2d& Avertex);
    // Puts a point right after point Aind without sorting; nothing where the curve takes none.
    virtual void insert(int32_t Aind, const TFloat2d& Avertex);
    int32_t add(double Ax, double Ay);

    // The value at station Aid.
    double getValue(double Aid) const;
    // The value at Aid between the points AindL and AindR.
    double getValueInd(double Aid, int32_t AindL, int32_t AindR) const;
    // The value at Aid as if point Aind were not there.
    double getValueInd(double Aid, int32_t Aind) const;

    void pan(double Adx, double Ady);
    void panY(double Ady);
    // Stations times Ax, values times Ay; the order of the points is kept as it is.
    void scale(double Ax, double Ay);
    void multiply(double Ay);
    void invert() { multiply(-1.0); }
    // Every value becomes its absolute value (Adirection) or the negative of it.
    void orientate(bool Adirection);
    // Adds Adelta to every station from Astart on (within 1e-8), then re-sorts.
    void panStations(double Astart, double Adelta);
    // Mirrors the stations: x becomes Alength - x.
    void invertStations(double Alength);
    // Maps [Astart, Aend] linearly onto [AnewStart, AnewEnd]; Aend must differ from Astart.
    void remapStations(double Astart, double Aend, double AnewStart, double AnewEnd);

    // Deletes inner points that their neighbours reproduce within Aeps, pass after pass
    // until nothing changes; the number deleted.
    int32_t optimize(double Aeps);
    // The lowest and highest value over the stations Adefb; (1.7e308, -1.7e308) when empty.
    TFloat2d getExtrema(const TFloat2d& Adefb) const;
    // A new text file with one "station<separator> value" line per point.
    bool writeASCII(const std::string& Afilename) const;

    // --- The curve as a polyline in the (station, value) plane ---------------------------
    // Segment i runs from point i to point i + 1. Searches without a hit give false and
    // leave the point at (0, 0).

    // The segment from point Aind to its left (Aleft) or right neighbour against the line
    // through AAA along AA; a hit lies on the closed segment.
    bool getIntersection(int32_t Aind, bool Aleft, const TFloat2d& AAA, const TFloat2d& AA,
                         TFloat2d& Aintersection) const;
    // The first hit of that line walking the segments from the first to the last, or back.
    bool getIntersectionFromLeftToRight(const TFloat2d& AAA, const TFloat2d& AA,
                                        TFloat2d& Aintersection) const;
    bool getIntersectionFromRightToLeft(const TFloat2d& AAA, const TFloat2d& AA,
                                        TFloat2d& Aintersection) const;
    // The same starting at the segment under AAA.x and taking only hits on the walking
    // side of AAA.x (within 1e-8).
    bool getIntersectionFromLeftToRightCut(const TFloat2d& AAA, const TFloat2d& AA,
                                           TFloat2d& Aintersection) const;
    bool getIntersectionFromRightToLeftCut(const TFloat2d& AAA, const TFloat2d& AA,
                                           TFloat2d& Aintersection) const;
    // The line Astart + s * Adir against the curve shifted by Ady in value, tolerant by
    // 1e-8 at the segment ends; Aind is the hit segment's right (Adirection) or left point.
    bool getIntersection(const TFloat2d& Astart, const TFloat2d& Adir, TFloat2d& Aintersection, int32_t& Aind,
                         bool AfromLeft, bool Adirection, double Ady) const;
    // The segment Aa-Ab against the curve. Bits: 1 hit, 2 Aa.x and 4 Ab.x outside the
    // stations (both outside: not searched); -1 for fewer than two points.
    int8_t getIntersection(const TFloat2d& Aa, const TFloat2d& Ab, TFloat2d& Asp) const;
    // The first crossing with the curve Aline from station At rightwards (AfromLeft) or
    // leftwards; segments running parallel are passed over.
    bool getIntersection(double At, const TDBAbstractSortFloat2d& Aline, TFloat2d& Aintersection,
                         bool AfromLeft) const;

    // Inserts the crossings with the level Ay, or with the curve Az, and tells where the
    // curve lies: -1 nowhere below (wholly above), 1 nowhere above, 0 both or crossing.
    int32_t intersectZ(double Ay);
    int32_t intersectZ(const TDBAbstractSortFloat2d& Az);
    // Caps every value to Az (Aover) or raises it to Az.
    void trimZ(double Az, bool Aover);
    // The same against Az's value at each station; Az's corners inside this curve's
    // stations that lie beyond it are added.
    void trimZ(const TDBAbstractSortFloat2d& Az, bool Aover);
    // Deletes every point above Az (Aover) or below it.
    void cullZ(double Az, bool Aover);
    // Clears the curve when an intersectZ result says it lies wholly on the cut side.
    void tryClear(int32_t AintersectResult, bool Aover);
    // Shifts the points of the domain Aind by Adelta and joins its flanks to the rest of
    // the curve; Aind becomes the joined domain.
    void manipulate(double Adelta, TIndex2d& Aind);
    // Trims a top and a bottom profile to the levels Arange (x lower, y upper), each edge
    // following a level, the other profile or a shifted copy by its base-line mode. False
    // only for the refused pair of modes, which is logged.
    static bool tryTrimToZ(TDBAbstractSortFloat2d& Atop, TDBAbstractSortFloat2d& Abottom, double At,
                           const TFloat2d& Arange, int32_t AbaseLineTop, int32_t AbaseLineBottom,
                           const TDBAbstractSortFloat2dGetDomain& AgetDomain);

protected:
    using TDBAbstractSortFloatCalc::TDBAbstractSortFloatCalc;

    // The value range recomputed from the points (1.7e308, -1.7e308 when empty).
    void recalcRange();

private:
    void widenRange(double Ay);
    // The segment starting at the last point at or before Ax, kept within the segments.
    int32_t segmentAt(double Ax) const;
    // The bottom profile's step of tryTrimToZ for modes 0, 1 and 3 against Aother; the
    // side it lies on.
    static int32_t trimBottom(TDBAbstractSortFloat2d& Abottom, const TDBAbstractSortFloat2d& Aother,
                              double Alevel, double Azb, int32_t Amode,
                              const TDBAbstractSortFloat2dGetDomain& AgetDomain);
    // Applies Af to every point's value.
    template <class F>
    void forEachValue(const F& Af);
};

// A curve whose intervals all follow one data model.
class TDBAbstractSortFloat2dConstantModel : public TDBAbstractSortFloat2d {
    VX_CLASS(TDBAbstractSortFloat2dConstantModel)
public:
    int32_t m_model;

    int32_t getDataModel(int32_t) const override { return m_model; }
    void assign(const TDBAbstract& Asource) override;
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;

protected:
    TDBAbstractSortFloat2dConstantModel(int32_t AitemSize, int32_t Aautoinc, int32_t Amodel)
        : TDBAbstractSortFloat2d(AitemSize, Aautoinc), m_model(Amodel) {}

    void writeModelAndRange(TDataStreamInterface& Astream) const;
    void loadModelAndRange(TDataStreamInterface& Astream);
};

// The station-to-value curve: 16-byte points in one block.
class TDBSortFloat2d : public TDBAbstractSortFloat2dConstantModel {
    VX_CLASS(TDBSortFloat2d)
public:
    // The file name after a card import, else empty.
    std::string m_name;
    // Tells apart curves without a name.
    int32_t m_nr = 0;

    explicit TDBSortFloat2d(int32_t Aautoinc = 64, int32_t Amodel = DATAMODEL_LINEAR);

    TFloat2d* getItemFloat2d(int32_t Aind) override { return static_cast<TFloat2d*>(getItem(Aind)); }
    const TFloat2d* getItemFloat2d(int32_t Aind) const override {
        return static_cast<const TFloat2d*>(getItem(Aind));
    }
    // Points, value range and model (not name and number), growth step 64.
    std::unique_ptr<TDBAbstractSortFloat2d> clone() const override;
    int32_t add(const TFloat2d& Avertex) override { return addItem(&Avertex); }
    using TDBAbstractSortFloat2d::add;
    void insert(int32_t Aind, const TFloat2d& Avertex) override;

    // Gives the curve every station of Adb it lacks (within 1e-8), with its own value there.
    void addStations(const TDBAbstractSortFloat& Adb);
    using TDBAbstractSortFloat2d::pan;
    // Adds Amul times Adb's value to every point (after taking over Adb's stations when
    // Aaddstations).
    void pan(const TDBAbstractSortFloat2d& Adb, bool Aaddstations, double Amul);
    // Keeps the shape inside [ArangeMin, ArangeMax]: the ends become points where the
    // range lies inside the stations, everything outside goes.
    void cutToRange(double ArangeMin, double ArangeMax) override;
    using TDBAbstractSortFloat2d::cutToRange;
    // The station length over which the value (of each interval's left point) lies in
    // (Amin, Amax + 1e-8).
    double getIntervalLength(double Amin, double Amax) const;

    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    void load(const TXMLTag& Axmltag);
    void write(TXMLTag& Axmltag) const;
    // Reads the points of a card text file (values times Amul); with AIDstr only the lines
    // whose first character is one of AIDstr's. 0, the stream's error, 32 when no point was
    // read, 13 when reading failed. The curve takes the file's name in every case.
    int32_t loadASCII(const std::string& AIDstr, double Amul, const std::string& Afilename);

    // The curve as a set of station/offset (T) or station/height (Z) points in Astorage:
    // the set object, which the caller owns, and one element object per point in station
    // order that refers to the set.
    std::unique_ptr<TBIMObject> writeToBIMAsT(TBIMStorage& Astorage) const;
    std::unique_ptr<TBIMObject> writeToBIMAsZ(TBIMStorage& Astorage) const;

private:
    struct TBIMSetKind;
    std::unique_ptr<TBIMObject> writeToBIMSet(TBIMStorage& Astorage, const TBIMSetKind& Akind) const;
};

} // namespace vx
