#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBSort.h"
#include "core/UUtils2d.h"

namespace vx {

class TTextOutput;
class TXMLTag;

// The tag of an interval: one of an integer, an object reference (not owned), a double or
// a point, all in the same 16 bytes.
union TIntervals2dTagData {
    int32_t tag;
    TObject* data;
    double tagfloat;
    TFloat2d float2d;
};
static_assert(sizeof(TIntervals2dTagData) == 16, "interval tags are 16 bytes");

// Tags compare by their raw bytes, whatever member was set; the setters clear the unused
// bytes so that equal values compare equal.
struct TIntervals2dTag {
    TIntervals2dTagData m_data;

    TIntervals2dTag() { zero(); }
    TIntervals2dTag(int32_t Atag) { init(Atag); }
    TIntervals2dTag(TObject* Atagdata) { init(Atagdata); }
    TIntervals2dTag(double Atagfloat) { init(Atagfloat); }
    TIntervals2dTag(const TFloat2d& Atagfloat2d) { init(Atagfloat2d); }

    void zero();
    void init(int32_t Atag);
    void init(TObject* Atagdata);
    void init(double Atagfloat);
    void init(const TFloat2d& Atagfloat2d);
    // The integer member only; the other bytes stay.
    void setTag(int32_t Atag) { m_data.tag = Atag; }
    bool isEqual(const TIntervals2dTag& Atag) const;
};

// One item of an interval list: the interval [x = start, y = end] and its tag.
struct TIntervals2dData {
    TFloat2d interval;
    TIntervals2dTag data;
};
static_assert(sizeof(TIntervals2dData) == 32, "interval items are 32 bytes");

// Disjoint closed intervals sorted by their start, each with a tag. Neighbours may touch.
// Adding an interval cuts what it overlaps out of the older ones, so the newest wins.
// Items are kept in order by the list's own operations; addItem is not how they are added.
//
// The record-array stream stores the items as they lie in memory: object tags only make
// sense within one run.
class TIntervals2dInterface : public TDBAbstractSortValue<double> {
    VX_CLASS(TIntervals2dInterface)
public:
    TIntervals2dData* getItemData(int32_t Aind) { return static_cast<TIntervals2dData*>(getItem(Aind)); }
    const TIntervals2dData* getItemData(int32_t Aind) const {
        return static_cast<const TIntervals2dData*>(getItem(Aind));
    }

    // Inserts the interval directly after item Aind (0: in front), without any check.
    virtual void addIntervalAt(int32_t Aind, double Amin, double Amax, const TIntervals2dTag& Atag);
    virtual std::unique_ptr<TIntervals2dInterface> clone() const = 0;
    // Cuts [Amin, Amax] out of the intervals (reversed bounds are swapped).
    virtual void deleteInterval(double Amin, double Amax);
    // The interval with start <= Apos <= end, 0 when none.
    virtual int32_t search(double Apos) const;
    // The interval holding all of [Apos - Adx, Apos + Adx], 0 when none.
    virtual int32_t search(double Apos, double Adx) const;

    // Adds the interval (reversed bounds swapped, an empty one ignored) after cutting it
    // out of the present ones.
    void add(double Amin, double Amax, const TIntervals2dTag& Atag = {});
    void add(const TFloat2d& Ainterval, const TIntervals2dTag& Atag = {}) {
        add(Ainterval.x, Ainterval.y, Atag);
    }
    // Every interval of Aintervals with its tag.
    void add(const TIntervals2dInterface& Aintervals);
    void init(double Amin, double Amax, const TIntervals2dTag& Atag = {});
    void init(const TFloat2d& Ainterval, const TIntervals2dTag& Atag = {}) {
        init(Ainterval.x, Ainterval.y, Atag);
    }
    // Everything up to Aright becomes the one interval (-1e100, Aright].
    void addRight(double Aright, const TIntervals2dTag& Atag);
    // Everything from Aleft on becomes the one interval [Aleft, 1e100).
    void addLeft(double Aleft, const TIntervals2dTag& Atag);

    void deleteInterval(const TFloat2d& Ainterval) { deleteInterval(Ainterval.x, Ainterval.y); }
    void deleteIntervals(const TIntervals2dInterface& Aintervals);
    // Keeps only what lies inside Ainterval.
    void cutTo(const TFloat2d& Ainterval);
    // Merges touching neighbours with bitwise equal tags.
    void optimize();

    // Start of the first and end of the last interval; 0 when empty.
    double getMin() const;
    double getMax() const;
    void getMinMax(TFloat2d& Aminmax) const { Aminmax.init(getMin(), getMax()); }
    double getDiam(int32_t Aind) const;
    double getDiam() const;
    // The length of the intervals whose double tag lies within 1e-8 of Atagfloat.
    double getDiamTag(double Atagfloat) const;

    // The first interval starting at Apos, else the last one starting before it; 0 before the
    // first start, SEARCH_ABOVE_LAST after the last start.
    virtual int32_t searchStartIndex(double Apos) const;
    // The first interval that reaches into (Aposa, Apose), 0 when none.
    int32_t searchStartIndex(double Aposa, double Apose) const;
    // Apos lies in an interval, with 1e-8 of tolerance at both ends.
    bool contains(double Apos) const;
    // The intervals together cover Arange (within 1e-8 of its length).
    bool contains(const TFloat2d& Arange) const;
    // Some interval overlaps Arange by more than 1e-8.
    bool hasOverlap(const TFloat2d& Arange) const;
    // No interval meets the closed range; touching counts as meeting.
    bool isDisjunct(double Amin, double Amax) const;
    bool isDisjunct(const TFloat2d& Ainterval) const { return isDisjunct(Ainterval.x, Ainterval.y); }
    // Apos lies within 1e-8 of the start of the interval searchStartIndex finds.
    bool isLeft(double Apos) const;
    bool hasContinuedPrev(int32_t Aind) const;
    bool hasContinuedSucc(int32_t Aind) const;
    // Bit 1: Apos at the start (within 1e-8), bit 2: at the end.
    int32_t checkIntervallBorderInd(int32_t Aind, double Apos) const;
    int32_t checkIntervallBorder(double Apos) const;
    // Starts not above ends, no interval beginning before the previous one ends.
    bool check() const;
    // Each list covers every interval of the other; tags are not compared.
    bool isEqual(const TIntervals2dInterface& Aintervals) const;

    // "start, end; start, end" with up to eight decimals.
    std::string getInfo() const;
    // "0+100 - 0+250.500; ..." in station notation.
    std::string getStationsInfo() const;
    // Reads what getStationsInfo writes (tag 0), up to the first empty part.
    void setStationsInfo(const std::string& Astations);
    std::string getDateTimeInfo() const;
    // One line "[start, end]" per interval, followed by the integer tag when positive.
    void write(TTextOutput& Atopf) const;
    bool write(const std::string& Afilename) const;
    void save(TXMLTag& Axmltag) const;
    // Adds the intervals of the children "d" to the present ones.
    void load(const TXMLTag& Axmltag);

protected:
    // AitemSize: sizeof(TIntervals2dData).
    TIntervals2dInterface(int32_t AitemSize, int32_t Aautoinc) : TDBAbstractSortValue(AitemSize, Aautoinc) {}

private:
    // searchStartIndex clamped into 1..count; 0 when empty.
    int32_t startCandidate(double Apos) const { return trimIndex(searchStartIndex(Apos)); }
    // The first interval from the candidate for Aa on with start <= Aa and end >= Ab.
    int32_t findCovering(double Aa, double Ab) const;
};

} // namespace vx
