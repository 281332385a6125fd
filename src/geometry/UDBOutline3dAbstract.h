#pragma once

#include "core/UUtils3d.h"
#include "geometry/UDBOutlineAbstract.h"

namespace vx {

class THeightTransformerInterface;
class TProjectorInterface;

// Outlines whose points carry a height. Every plan operation of the base keeps working on x
// and y; lengths, closing, trimming, densifying and offsets here take the heights along.
// Plan points added to a 3-D outline get height 0.
class TDBOutline3dAbstract : public TDBOutlineAbstract {
    VX_CLASS(TDBOutline3dAbstract)
public:
    virtual TFloat3d* getItemFloat3dData(int32_t Aind) = 0;
    const TFloat3d& item3d(int32_t Aind) const {
        return *const_cast<TDBOutline3dAbstract*>(this)->getItemFloat3dData(Aind);
    }

    using TDBOutlineAbstract::add;
    using TDBOutlineAbstract::insert;
    virtual void add(const TFloat3d& Avertex, int32_t Aflag) = 0;
    virtual void insert(int32_t Aind, const TFloat3d& Avertex, int32_t Aflag) = 0;
    void add(const TFloat2d& Avertex, int32_t Aflag) final { add(Avertex, 0.0, Aflag); }
    void insert(int32_t Aind, const TFloat2d& Avertex, int32_t Aflag) final {
        insert(Aind, Avertex, 0.0, Aflag);
    }
    void add(double Ax, double Ay, double Az, int32_t Aflag) { add(makeFloat3d(Ax, Ay, Az), Aflag); }
    void add(const TFloat2d& Avertex, double Az, int32_t Aflag) {
        add(makeFloat3d(Avertex.x, Avertex.y, Az), Aflag);
    }
    void insert(int32_t Aind, double Ax, double Ay, double Az, int32_t Aflag) {
        insert(Aind, makeFloat3d(Ax, Ay, Az), Aflag);
    }
    void insert(int32_t Aind, const TFloat2d& Avertex, double Az, int32_t Aflag) {
        insert(Aind, makeFloat3d(Avertex.x, Avertex.y, Az), Aflag);
    }
    // The other outline's points with flag 0, last to first when AreverseAdd.
    void add(const TDBOutline3dAbstract& Aoutline, bool AreverseAdd);
    // The plan points of any outline with the heights AgetZ gives, flag 0.
    void add(const TDBOutlineAbstract& Aoutline, const TGetZProc& AgetZ, bool AreverseAdd);

    // From a 3-D outline or 3-D polygon its points with flag 0; from any other outline its
    // plan points with their flags at height 0.
    void copyFrom(const TDBOutlineAbstract& Asource) override;

    double getGenericLength() const override { return getLength3d(); }
    double getGenericLengthTo(int32_t Aind) const override { return getLength3dTo(Aind); }
    double getGenericLengthTo(double Au) const override { return getLength3dTo(Au); }
    double getLength3d() const { return getLength3dTo(count()); }
    double getLength3d(int32_t Aind) const;
    double getLength3dTo(int32_t Aind) const;
    double getLength3dTo(double Au) const;
    TFloat3d getDirection3d(int32_t Aind) const;
    using TDBOutlineAbstract::getVertex;
    void getVertex(double Au, TFloat3d& vertex) const;
    using TDBOutlineAbstract::getMinMax;
    virtual bool getMinMax(TFloat3d& mmin, TFloat3d& mmax) const;

    // Also the heights of the first and last point agree within Aepsilon.
    bool isClosed(double Aepsilon) const override;
    // Drops points that lie nearly straight in the longitudinal profile.
    void linelateZ(double AtinyAlpha);

    using TDBOutlineAbstract::minus;
    using TDBOutlineAbstract::pan;
    void pan(const TFloat3d& Adelta);
    void panZ(double Adz);
    void minus(const TFloat3d& Adelta);
    using TDBOutlineAbstract::transform;
    void transform(const THeightTransformerInterface& Atransformer);
    void transform(const TTransformFunc3d& Atransform);
    // Heights from the projector where it has one.
    void project(const TProjectorInterface& Aprojector);

    using TDBOutlineAbstract::calcShift;
    // Into a plan outline the plan offset; otherwise 3-D points keeping the height of the
    // point each came from.
    void calcShift(double Ashift, TDBOutlineAbstract& res, bool ArestrictedInsert) const override;
    // The same with every new point's height from AgetZ (into a plan outline: the plan
    // offset with every corner point).
    void calcShift(double Ashift, const TGetZProc& AgetZ, TDBOutlineAbstract& res,
                   bool ArestrictedInsert) const;

    using TDBOutlineAbstract::save;
    // x and y as the plan text form writes them, then the height.
    void save(TTextOutput& Atopf, const TFloat3d& Azero, bool Axy) const;
    bool save(const std::string& Afilename, const TFloat3d& Azero, bool Axy) const;

protected:
    using TDBOutlineAbstract::TDBOutlineAbstract;
    // With the interpolated height: trims and densifying keep the heights.
    void insertVertexAt(int32_t Aafter, double Au) override;

private:
    // The offset as 3-D points, each with the height of its source point or from AgetZ.
    void shiftInto(double Ashift, const TGetZProc* AgetZ, TDBOutline3dAbstract& res,
                   bool ArestrictedInsert) const;
};

} // namespace vx
