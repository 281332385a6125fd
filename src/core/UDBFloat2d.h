#pragma once

#include <string>

#include "core/UDBAbstract.h"
#include "core/UUtils2d.h"

namespace vx {

class TXMLTag;

// A growable list of pairs, read as plan points (x, y), as station values (t, z) or as
// ranges (min, max), with operations named after each reading.
class TDBFloat2d : public TDBAbstract {
    VX_CLASS(TDBFloat2d)
public:
    explicit TDBFloat2d(int32_t Aautoinc = 64);

    // No range check: callers pass 1..count.
    TFloat2d* getItemData(int32_t Aind) { return static_cast<TFloat2d*>(getItem(Aind)); }
    const TFloat2d* getItemData(int32_t Aind) const { return static_cast<const TFloat2d*>(getItem(Aind)); }

    int32_t add(const TFloat2d& Af2d) { return addItem(&Af2d); }
    int32_t add(double Axx, double Ayy) { return add(makeFloat2d(Axx, Ayy)); }
    // Puts the pair behind item Aind; 0 puts it first, an index past the end appends.
    void insert(int32_t Aind, const TFloat2d& Af2d) { addItemAt(Aind, &Af2d); }
    void setData(int32_t Aind, const TFloat2d& Af2d) { *getItemData(Aind) = Af2d; }

    // (smallest, largest) x or y; (0, 0) when empty.
    TFloat2d getDiamX() const;
    TFloat2d getDiamY() const;
    // The polyline length through all items.
    double getLength() const;
    // False and zero corners when empty.
    bool getMinMax(TFloat2d& mmin, TFloat2d& mmax) const;
    // Items as "x y" joined by the two characters backslash and n.
    std::string getDefinition() const;
    void pan(double Adx, double Ady);
    void scale(double Ax, double Ay);
    // Moves the items of a monotone (t, z) curve (ascending when Adirection) that lie outside
    // the station range AT onto its ends, with heights interpolated there.
    void trim(const TFloat2d& AT, bool Adirection);
    // At least three items and the last within 1e-8 of the first.
    bool isClosed() const;
    // Items read as ranges: none overlaps Af2d (touching counts as overlap).
    bool isDisjunct(const TFloat2d& Af2d) const;

    // Growth step, count, then x and y per item as the stream's floats; loading appends.
    void writeToStream(TDataStreamInterface& Astream) const override;
    void loadFromStream(TDataStreamInterface& Astream) override;
    // A "d" child per item with "f2d" = "x, y"; loading also takes "t" and "z" pairs.
    void save(TXMLTag& Axmltag) const;
    void load(const TXMLTag& Axmltag);
    // Each item as "x, y" with 2 decimals on its own line of standard output.
    void dump() const;
};

} // namespace vx
