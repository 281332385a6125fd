#pragma once

#include <cstdint>
#include <memory>

#include "core/UIntervals2dInterface.h"

namespace vx {

class TDBAbstractSortFloat;
class TDBSortFloat;
class TDBSortFloat2d;

// Interval lists that work with curves and station sets.
class TIntervals2dBase : public TIntervals2dInterface {
    VX_CLASS(TIntervals2dBase)
public:
    explicit TIntervals2dBase(int32_t Aautoinc = 64)
        : TIntervals2dInterface(sizeof(TIntervals2dData), Aautoinc) {}

    std::unique_ptr<TIntervals2dInterface> clone() const override;
    // Tags every interval of the curve with the class of its left value: the 1-based index
    // of the first limit of Apartition above it (the count + 1 above all), then merges
    // neighbours of one class.
    void addIntervals(const TDBSortFloat2d& Adata, const TDBAbstractSortFloat& Apartition);
    // Every start and end (those within Adefb, bounds included).
    void addToStations(TDBSortFloat& Astations) const;
    void addToStations(TDBSortFloat& Astations, const TFloat2d& Adefb) const;
};

// The interval list the program creates. Its searches first try the interval found last
// and its successor, so a position walking along the axis rarely needs a binary search.
class TIntervals2d : public TIntervals2dBase {
    VX_CLASS(TIntervals2d)
public:
    // The interval found last, 0 for none.
    mutable int32_t m_mru = 0;

    explicit TIntervals2d(int32_t Aautoinc = 64) : TIntervals2dBase(Aautoinc) {}

    std::unique_ptr<TIntervals2dInterface> clone() const override;
    void assign(const TDBAbstract& Asource) override;
    void clear() override;
    void reset() override;
    void addIntervalAt(int32_t Aind, double Amin, double Amax, const TIntervals2dTag& Atag) override;
    using TIntervals2dBase::deleteInterval;
    void deleteInterval(double Amin, double Amax) override;
    int32_t search(double Apos) const override;
    int32_t search(double Apos, double Adx) const override;

private:
    template <class Contains, class Full>
    int32_t remembered(const Contains& Acontains, const Full& Afull) const;
};

} // namespace vx
