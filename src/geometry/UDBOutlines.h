#pragma once

#include <memory>
#include <string>

#include "core/UDBObject.h"
#include "core/UUtils3d.h"
#include "geometry/UDBOutlineAbstract.h"

namespace vx {

class TDataStreamInterface;
class THeightTransformerInterface;
class TPolylineWriterInterface;
class TTransformerInterface;
struct TStyleBorderParams;
struct TStyleFillParams;

// The most cells a split may cut one outline into; more would be a size far below the
// outline's extent, which never yields a usable result.
inline constexpr int64_t MAX_SPLIT_CELLS = 1000000;

// The owning list of outlines that imports, clipping and the engine's set operations
// produce and that drawing and output take: 2-D and 3-D outlines mixed, members with the
// hole flag being holes of the area the others bound.
class TDBOutlines : public TDBObject {
    VX_CLASS(TDBOutlines)
public:
    explicit TDBOutlines(int32_t Aautoinc = OUTLINE_AUTOINC) : TDBObject(true, Aautoinc) {}

    // An empty outline of one of the four kinds that streams and clones can recreate;
    // null for any other name.
    static std::unique_ptr<TDBOutlineAbstract> createOutlineFromType(const std::string& Atype);

    using TDBObject::add;
    using TDBObject::insert;
    int32_t add(TDBOutlineAbstract* Aoutline) { return TDBObject::add(Aoutline); }
    int32_t insert(int32_t Aind, TDBOutlineAbstract* Aoutline) { return TDBObject::insert(Aind, Aoutline); }
    TDBOutlineAbstract* getOutline(int32_t Aind) const {
        return static_cast<TDBOutlineAbstract*>(getObject(Aind));
    }

    // Appends a clone (points, flags, hole flag; id 0) of an outline of the four kinds.
    void copy(const TDBOutlineAbstract& Aoutline);
    // Appends clones of all members of another outline list.
    void copyFrom(const TDBAbstract& Asource);
    void assign(const TDBAbstract& Asource) override { copyFrom(Asource); }
    // Without Aclone the references are taken over; with it, clones of the members of an
    // outline list or a sorted outline list are appended.
    using TDBObject::addObjects;
    void addObjects(bool Aclone, const TDBAbstract& Aobjects);
    // The import gate: drops an empty outline, closes it (AautoClose) or drops an open one
    // that must be closed with a warning, orientates a closed one counter-clockwise (a
    // reversed one becomes a hole unless AautoOrientate) and takes it over. False, outline
    // freed and null, when it was dropped.
    bool addCheckedOrFree(std::unique_ptr<TDBOutlineAbstract>& outline, bool Aclosed, bool AautoOrientate,
                          bool AautoClose);

    // Every outline of a file chosen by its extension, each through addCheckedOrFree. False
    // for an extension without a reader and for a file that could not be read (logged).
    // 3-D text files are read with x before y.
    bool load2d(const std::string& Afilename, bool Axy, bool AautoOrientate, bool AautoClose,
                TDBOutlineClass AoutlineClass, bool Aclosed);
    bool load3d(const std::string& Afilename, bool AautoOrientate, bool AautoClose,
                TDBOutlineClass AoutlineClass, bool Aclosed);

    // --- every member -----------------------------------------------------------------
    void close();
    void pan(const TFloat2d& Adelta);
    void minus(const TFloat2d& Adelta);
    void invert();
    void orientate();
    void transform(const TTransformerInterface* Atransformer);
    void transform(const TTransformFunc2d& Atransform);
    void densifyXY(double Astep);
    void linelateXY(double AtinyAlpha);
    void tryTrimStart(const TFloat2d& Astart);
    void tryTrimEnd(const TFloat2d& Aend);
    void rotate(double AalphaXY);
    // --- every 3-D member (others are passed over) --------------------------------------
    void pan(const TFloat3d& Adelta);
    void minus(const TFloat3d& Adelta);
    void transform(const THeightTransformerInterface* Atransformer);
    void transform(const TTransformFunc3d& Atransform);
    void linelateZ(double AtinyAlpha);
    double getLength3d() const;

    // --- measures and tests -------------------------------------------------------------
    // The union of the members' boxes, members without points passed over.
    bool getMinMax(TFloat2d& mmin, TFloat2d& mmax) const;
    // The same in 3-D over the 3-D members; false when none has a point.
    bool getMinMax(TFloat3d& mmin, TFloat3d& mmax) const;
    double getCoverage() const;
    // Sum of the signed areas (holes are stored counter-clockwise, so they add).
    double getArea() const;
    // Inside an outer member and in no hole.
    bool checkPoint(const TFloat2d& Avertex) const;
    bool checkPoint(double Ax, double Ay) const { return checkPoint(makeFloat2d(Ax, Ay)); }
    // More outer members than holes contain the point (islands in holes count again).
    bool checkPointComplete(const TFloat2d& Avertex) const;
    bool checkPointComplete(double Ax, double Ay) const { return checkPointComplete(makeFloat2d(Ax, Ay)); }
    int32_t checkRect(const TFloat2d& Amin, const TFloat2d& Amax) const;
    int32_t checkRectComplete(const TFloat2d& Amin, const TFloat2d& Amax) const;
    // The nearest relative position over all members; ol the member.
    bool absTorel(const TFloat2d& Aabs, TFloat2d& rel, const TDBOutlineAbstract*& ol) const;

    // --- set operations ---------------------------------------------------------------------
    // Members larger than the size are replaced by their own cuts with a grid of equal
    // cells; members without points go. A size that is not a positive number, or one that
    // would make more than MAX_SPLIT_CELLS cells of a member, is refused with an error in
    // the process log and the list stays as it is (false).
    bool split(double AmaxRectangleSize, TDBOutlineClass AoutlineClass);
    // The union of all members through the engine; unchanged when the engine gives nothing.
    void fusionize();
    // Aarea less the list, and the list less Astamp; null when nothing is left.
    std::unique_ptr<TDBOutlines> differenceTo(const TDBOutlineAbstract& Aarea) const;
    std::unique_ptr<TDBOutlines> stamp(const TDBOutlines& Astamp) const;

    // --- output and persistence -------------------------------------------------------------
    // The plan points of 2-D and 3-D outlines as tab-separated text, an empty line after
    // every member. False when the file could not be written whole.
    bool writeToTXT(const std::string& Afilename, const TFloat2d& Azero, bool Axy) const;
    void writeToDXF(TPolylineWriterInterface& Adxf, bool Ahatch, int32_t Acolor) const;
    void writeToDXF(TPolylineWriterInterface& Adxf, const TStyleBorderParams& Aborder,
                    const TStyleFillParams& Afill) const;
    // One entry: class name, then the outline's own data. Null for a class name that is
    // not one of the four, the rest of the entry left unread.
    static std::unique_ptr<TDBOutlineAbstract> loadOutlineFromStream(TDataStreamInterface& Astream);
    static void writeOutlineToStream(const TDBOutlineAbstract& Aoutline, TDataStreamInterface& Astream);
    // Member count, then the entries.
    void writeToStream(TDataStreamInterface& Astream) const override;
    // Appends the stored members. An entry of a class it cannot make stops the read with a
    // read error: its data would otherwise be taken for the next entries.
    void loadFromStream(TDataStreamInterface& Astream) override;

private:
    template <class F>
    void forEach(const F& Af) const;
    template <class F>
    void forEach3d(const F& Af) const;
};

} // namespace vx
