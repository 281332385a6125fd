#pragma once

#include <memory>

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"

namespace vx {

class TProjectionInterface;
class TProjectionSimpleEllipsoid;
class TTransform2d;
class THelmert;
class TNTv2;

// What readers, exporters and the engine's event transformer see of a coordinate
// transformer: conversions between the geographic and plane coordinates of a source
// system and of a target system. Latitudes and longitudes are degrees, plane coordinates
// metres (x easting, y northing). Every conversion returns false when a step fails; its
// outputs are then not to be used.
class TTransformerInterface : public TObject {
    VX_CLASS(TTransformerInterface)
public:
    bool m_sourceProjectionOwn = false;
    bool m_targetProjectionOwn = false;
    TProjectionInterface* m_sourceProjection = nullptr;
    TProjectionInterface* m_targetProjection = nullptr; // may be absent

    TTransformerInterface() = default;
    ~TTransformerInterface() override;
    TTransformerInterface(const TTransformerInterface&) = delete;
    TTransformerInterface& operator=(const TTransformerInterface&) = delete;

    // Frees a held projection that is owned and replaced by a different one, then keeps
    // the new ones.
    virtual void setProjection(TProjectionInterface* AsourceProjection,
                               TProjectionInterface* AtargetProjection, bool AsourceProjectionOwn,
                               bool AtargetProjectionOwn);
    virtual bool getValid() const;
    virtual bool isGeographicTransform() const = 0;
    virtual bool isCartesianTransform() const = 0;
    virtual bool isKZTransform() const = 0;
    virtual bool transformblbl(double Abb, double All, double& bb, double& ll) const = 0;
    virtual bool transformblxy(double Abb, double All, TFloat2d& point) const = 0;
    virtual bool transformxybl(double Axx, double Ayy, double& bb, double& ll) const = 0;
    virtual bool transformxyxy(double Axx, double Ayy, TFloat2d& point) const = 0;
    // A transformer running the other way; the caller owns it, and this one must outlive it.
    virtual std::unique_ptr<TTransformerInterface> getInverseTransformer() const = 0;

    bool transformxybl(const TFloat2d& Avertex, double& bb, double& ll) const {
        return transformxybl(Avertex.x, Avertex.y, bb, ll);
    }
    bool transformxyxy(const TFloat2d& Avertex, TFloat2d& point) const {
        return transformxyxy(Avertex.x, Avertex.y, point);
    }
};

// The working base: kinds of transform, the optional plane fit, and the order of the steps.
class TTransformerAbstract : public TTransformerInterface {
    VX_CLASS(TTransformerAbstract)
public:
    TTransform2d* m_transform2d = nullptr;
    bool m_transform2dOwn = false;
    // Inverse transformers apply the plane fit to their input instead of their output.
    bool m_transform2dInverse = false;
    bool m_geographicTransform = false; // the datums differ
    bool m_cartesianTransform = false;  // datum or projection differ
    bool m_kzTransform = false;         // only the zone prefix of the easting differs

    TTransformerAbstract() = default;
    ~TTransformerAbstract() override;

    void setTransform2d(TTransform2d* Atransform2d, bool Atransform2dOwn, bool AtransformInverse);

    void setProjection(TProjectionInterface* AsourceProjection, TProjectionInterface* AtargetProjection,
                       bool AsourceProjectionOwn, bool AtargetProjectionOwn) override;
    bool getValid() const override;
    bool isGeographicTransform() const override { return m_geographicTransform; }
    bool isCartesianTransform() const override { return m_cartesianTransform; }
    bool isKZTransform() const override { return m_kzTransform; }
    bool transformblbl(double Abb, double All, double& bb, double& ll) const override;
    bool transformblxy(double Abb, double All, TFloat2d& point) const override;
    bool transformxybl(double Axx, double Ayy, double& bb, double& ll) const override;
    bool transformxyxy(double Axx, double Ayy, TFloat2d& point) const override;
    using TTransformerInterface::transformxybl;
    using TTransformerInterface::transformxyxy;

    // Latitude and longitude from the source datum into the target datum.
    virtual bool transformGeodetic(double Abb, double All, double& bb, double& ll) const = 0;
    // Sets up Ainverse, freshly made, as the inverse of this transformer.
    virtual void fillInverse(TTransformerAbstract& Ainverse) const;

private:
    // The plane fit on the input side, where it belongs there.
    bool inputSide(double& Axx, double& Ayy) const;
    // The plane fit on the output side, where it belongs there; the result is the fit's.
    bool outputSide(TFloat2d& point) const;
};

// One datum step: latitude and longitude moved between a datum and the default (WGS84)
// datum, or across a grid shift table.
class TGeodeticTransformInterface : public TObject {
    VX_CLASS(TGeodeticTransformInterface)
public:
    bool m_inverse = false; // the step runs in its reverse direction

    explicit TGeodeticTransformInterface(bool Ainverse) : m_inverse(Ainverse) {}
    virtual std::unique_ptr<TGeodeticTransformInterface> clone() const = 0;
    virtual bool getValid() const = 0;
    // Aprojection is the plan system on the datum side of the step.
    virtual bool transform(const TProjectionInterface& Aprojection, double& bb, double& ll) const = 0;
    void invertDirection() { m_inverse = !m_inverse; }
};

// A Helmert set between a datum and WGS84, run through geocentric coordinates.
class TGeodeticTransformHelmert : public TGeodeticTransformInterface {
    VX_CLASS(TGeodeticTransformHelmert)
public:
    THelmert* m_helmert = nullptr;
    bool m_helmertOwn = false;
    std::unique_ptr<TProjectionSimpleEllipsoid> m_wgs84;

    TGeodeticTransformHelmert(THelmert* Ahelmert, bool AhelmertOwn, bool Ainverse);
    ~TGeodeticTransformHelmert() override;
    std::unique_ptr<TGeodeticTransformInterface> clone() const override;
    bool getValid() const override;
    bool transform(const TProjectionInterface& Aprojection, double& bb, double& ll) const override;
};

// A grid shift table from its source datum into its target datum.
class TGeodeticTransformNTv2 : public TGeodeticTransformInterface {
    VX_CLASS(TGeodeticTransformNTv2)
public:
    TNTv2* m_ntv2 = nullptr;
    bool m_ntv2Own = false;

    TGeodeticTransformNTv2(TNTv2* Antv2, bool Antv2Own, bool Ainverse);
    ~TGeodeticTransformNTv2() override;
    std::unique_ptr<TGeodeticTransformInterface> clone() const override;
    bool getValid() const override;
    bool transform(const TProjectionInterface& Aprojection, double& bb, double& ll) const override;
};

// The coordinate transformer of an import: source projection, datum steps, target
// projection and an optional plane fit. The chain runs source datum → WGS84 → target
// datum; a side already on WGS84 needs no step, and a single step is trusted to lead from
// the source datum straight into the target datum (a grid shift table such as a national
// datum to ETRS89).
class TTransformer : public TTransformerAbstract {
    VX_CLASS(TTransformer)
public:
    std::unique_ptr<TGeodeticTransformInterface> m_sourceGeodeticTransform;
    std::unique_ptr<TGeodeticTransformInterface> m_targetGeodeticTransform;

    TTransformer();
    ~TTransformer() override;

    void setSourceGeodeticTransform(std::unique_ptr<TGeodeticTransformInterface> AsourceGeodeticTransform);
    void setTargetGeodeticTransform(std::unique_ptr<TGeodeticTransformInterface> AtargetGeodeticTransform);
    // The set or table as the step of that side; on the target side it runs backwards.
    void setSourceGeodeticTransform(THelmert* Ahelmert, bool AhelmertOwn);
    void setSourceGeodeticTransform(TNTv2* Antv2, bool Antv2Own);
    void setTargetGeodeticTransform(THelmert* Ahelmert, bool AhelmertOwn);
    void setTargetGeodeticTransform(TNTv2* Antv2, bool Antv2Own);

    bool getValid() const override;
    std::unique_ptr<TTransformerInterface> getInverseTransformer() const override;
    bool transformGeodetic(double Abb, double All, double& bb, double& ll) const override;
    void fillInverse(TTransformerAbstract& Ainverse) const override;
};

// The height transformation that travels beside a coordinate transformer.
class THeightTransformerInterface : public TObject {
    VX_CLASS(THeightTransformerInterface)
public:
    virtual bool getValid() const = 0;
    virtual bool transform(double Azz, double& zz) const = 0;
};

} // namespace vx
