#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/UDBSort.h"
#include "core/UUtils.h"
#include "core/UUtils2d.h"

namespace vx {

class TIntervals2dInterface;
class TKMInterface;

// Sorted doubles: stations along an axis. The order is exact; the tolerant operations
// (searchIndexEps, findIndex, contains, addItemEps) are separate.
class TDBAbstractSortFloat : public TDBAbstractSortValue<double> {
    VX_CLASS(TDBAbstractSortFloat)
public:
    double getItemId(int32_t Aind) const { return keyAt(Aind); }
    // Overwrites a key without re-sorting.
    void setItemId(int32_t Aind, double Aid);
    // (first key, last key); (1e100, -1e100) when empty.
    TFloat2d rangeId() const;
    // The first key, 0 when empty.
    double getStartStation() const { return hasData() ? keyAt(1) : 0.0; }

    // The index of the nearer neighbour of Akey when it lies closer than Aeps, else 0 (ties
    // go to the lower neighbour).
    int32_t searchIndexEps(double Akey, double Aeps) const;
    // The nearer neighbour of Akey without tolerance; 0 only when empty.
    int32_t findIndex(double Akey) const;
    // Some key lies closer than 1e-8 to Akey.
    bool contains(double Akey) const { return searchIndexEps(Akey, EPS) > 0; }
    // Inserts the item unless a key lies closer than Aeps to its key; returns the index of
    // the new item or of the close one.
    int32_t addItemEps(const void* Aitem, double Aeps);

    // The index range of the keys inside [Amin, Amax]; true for any non-empty array (a may
    // exceed b when no key lies inside).
    bool getIndex2d(double Amin, double Amax, TIndex2d& Aind) const;
    bool getIndex2d(const TFloat2d& Adefb, TIndex2d& Aind) const {
        return getIndex2d(Adefb.x, Adefb.y, Aind);
    }
    // The index range covering [Amin, Amax] including the neighbours just outside.
    bool getOverlapedIndex2d(double Amin, double Amax, TIndex2d& Aind) const;
    bool getOverlapedIndex2d(const TFloat2d& Adefb, TIndex2d& Aind) const {
        return getOverlapedIndex2d(Adefb.x, Adefb.y, Aind);
    }
    // Deletes the keys inside [Amin, Amax]; false when empty or when the range misses the keys.
    bool deleteRange(double Amin, double Amax);
    bool deleteRange(const TFloat2d& Adefb) { return deleteRange(Adefb.x, Adefb.y); }

    // Last key - first key, 0 when empty.
    virtual double getLength() const;
    // key(Aind + 1) - key(Aind); 0 for the last index.
    double getSegmentLength(int32_t Aind) const;
    // That of the segment starting at or before Akey (mode 3); 0 when there is none.
    double getSegmentLength(double Akey) const;
    // The middle of segment Aind; 0 when it has no end.
    double getSegmentMiddle(int32_t Aind) const;
    double getSegmentMiddle(double Akey) const;

    // Keeps only the keys inside [ArangeMin, ArangeMax] and shrinks the block to them.
    virtual void cutToRange(double ArangeMin, double ArangeMax);
    void cutToRange(const TFloat2d& Arange) { cutToRange(Arange.x, Arange.y); }
    // The same keeping the neighbours just outside the range.
    void cutToRangeOverlaped(double ArangeMin, double ArangeMax);
    // Replaces the keys within the key range of Adata by Adata's items (nothing when Adata's
    // items have another size).
    void insert(const TDBAbstractSortFloat& Adata);

protected:
    using TDBAbstractSortValue::TDBAbstractSortValue;

private:
    // The keys just at or below Akey and just above it, each replaced by the nearest end
    // where there is none.
    TIndex2d neighbours(double Akey) const;
    void cutTo(double ArangeMin, double ArangeMax, bool Aoverlaped);
};

class TDBSortFloat : public TDBAbstractSortFloat {
    VX_CLASS(TDBSortFloat)
public:
    explicit TDBSortFloat(int32_t Aautoinc = 64);

    // A copy with growth step 64.
    std::unique_ptr<TDBSortFloat> clone() const;

    // Sorted insertion; an equal key is refused unless allowdouble.
    int32_t add(double Afloat) { return addItem(&Afloat); }
    int32_t addEps(double Afloat, double Aeps) { return addItemEps(&Afloat, Aeps); }
    // Adds the range ends (within 1e-8) before cutting, so they become the first and last key.
    void cutToRange(double ArangeMin, double ArangeMax) override;
    using TDBAbstractSortFloat::cutToRange;

    // The keys of Adb: all, AindA..AindB, or those inside Adefb.
    void add(const TDBAbstractSortFloat& Adb);
    void add(const TDBAbstractSortFloat& Adb, int32_t AindA, int32_t AindB);
    void add(const TDBAbstractSortFloat& Adb, const TFloat2d& Adefb);
    // The same, thinned: the first key always, each further one only when it lies more than
    // AminStep above the last one added.
    void add(const TDBAbstractSortFloat& Adb, double AminStep);
    void add(const TDBAbstractSortFloat& Adb, int32_t AindA, int32_t AindB, double AminStep);
    void add(const TDBAbstractSortFloat& Adb, const TFloat2d& Adefb, double AminStep);
    // add(Adb) for each non-null set.
    void add(std::span<const TDBAbstractSortFloat* const> Adbs);
    // Adefb.x, then every Astep after it up to Adefb.y; with Aborders also Adefb.y (unless
    // the last step lies within 1e-8 of it). A step that is not positive adds no steps.
    void add(const TFloat2d& Adefb, double Astep, bool Aborders);
    // Acount equal parts of Adefb, both ends included; Acount below 1 adds Adefb.x only.
    void add(const TFloat2d& Adefb, int32_t Acount);
    // The multiples of AgridStep inside Adefb (a multiple less than 1e-8 below Adefb.x
    // counts as inside); with Aborders also both ends. A grid step that is not positive
    // has no multiples to add (it would never reach the end), so only the ends are added.
    void addInGrid(const TFloat2d& Adefb, double AgridStep, bool Aborders);
    // The keys of Adb strictly inside (Amin, Amax), shifted by -Amin.
    void addOpenLocalEps(const TDBAbstractSortFloat& Adb, double Amin, double Amax);
    // Deletes the keys inside the intervals (shifted by -Amin, up to Amax), keeping both ends
    // of the set.
    void minusLocal(const TIntervals2dInterface& Aintervals, double Amin, double Amax);

    // The first key above Astation; when there is none, the last key (Atrim) or Astation.
    double getNext(double Astation, bool Atrim) const;
    // The last key below Astation; when there is none, the first key (Atrim) or Astation.
    double getPrev(double Astation, bool Atrim) const;

    // Halves every segment longer than Amaxds until none is (nothing when Amaxds <= 0).
    void densify(double Amaxds);
    // The same for the parts of the segments inside Adefb.
    void densify(const TFloat2d& Adefb, double Amaxds);
    // Removes stations where the axis runs straight: the angle at the middle of three
    // neighbouring positions deviates less than AtinyAlpha from a straight line.
    void linelate(TKMInterface& Akm, double AtinyAlpha);
    using TDBAbstractSortFloat::clear;
    // Deletes each key closer than Aminds to the key before it (from the end).
    void clear(double Aminds);
    // Writes one key per line (8 decimals) into a new text file in the default code page;
    // true when it was written.
    bool dump(const std::string& Afilename) const;

private:
    void addThinned(const TDBAbstractSortFloat& Adb, int32_t AindA, int32_t AindB, double AminStep);
    TIndex2d rangeOf(const TDBAbstractSortFloat& Adb, const TFloat2d& Adefb) const;
};

} // namespace vx
