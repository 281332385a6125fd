#pragma once

#include <cstdint>
#include <memory>

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"

namespace vx {

class TTransformerInterface;
class THeightTransformerInterface;
class TTransformDelegate;

// The base of every exporter: where the project's coordinates start (project zero), the
// zero the target file's coordinates are counted from (target zero), and the optional
// transformers that carry a point from the project's system into the target's. Neither
// transformer is owned.
//
// An exporter is used by one thread at a time: the point operations count failures in
// plain fields.
class TExportInterface : public TObject {
    VX_CLASS(TExportInterface)
public:
    TFloat3d m_projectZero{};
    TFloat3d m_targetZero{};
    TTransformerInterface* m_transformer = nullptr;
    THeightTransformerInterface* m_heighttransformer = nullptr;
    // Points leave as latitude and longitude (degrees) instead of plane coordinates.
    bool m_geographicalOutput = false;
    // Set by the first point a transformer could not carry over; never cleared here.
    bool m_transformError = false;
    // Since the last report: the points passed through the point operations, those a
    // transformer failed on, and the first of them as it was handed in.
    int32_t m_transformPoints = 0;
    int32_t m_transformFailures = 0;
    TFloat3d m_firstTransformFailure{};

    TExportInterface() = default;
    // Reports failures no writer reported yet.
    ~TExportInterface() override;
    TExportInterface(const TExportInterface&) = delete;
    TExportInterface& operator=(const TExportInterface&) = delete;

    // Takes over the zero points and transformers of Aexporter (a front handing its settings
    // to the writer it made) through the virtual setTransformer, so that overriding writers
    // see them.
    virtual void setExporter(TExportInterface& Aexporter) { setTransformer(Aexporter); }
    virtual void setTransformer(const TFloat3d& AprojectZero, const TFloat3d& AtargetZero,
                                TTransformerInterface* Atransformer,
                                THeightTransformerInterface* Aheighttransformer);
    void setTransformer(const TExportInterface& Aexporter) {
        setTransformer(Aexporter.m_projectZero, Aexporter.m_targetZero, Aexporter.m_transformer,
                       Aexporter.m_heighttransformer);
    }

    // A local point as a target point: project zero added, transformed, target zero taken
    // off. Plane position and height are carried independently; a part a transformer fails
    // on keeps its untransformed value, and the point is counted as failed.
    TFloat2d transformPoint2d(const TFloat2d& Apoint);
    TFloat2d transformPoint2d(double Ax, double Ay) { return transformPoint2d(makeFloat2d(Ax, Ay)); }
    double transformHeight(double Az);
    TFloat3d transformPoint3d(const TFloat3d& Apoint);
    TFloat3d transformPoint3d(double Ax, double Ay, double Az) {
        return transformPoint3d(makeFloat3d(Ax, Ay, Az));
    }

    // A new delegate, owned by the caller, that runs the same steps for the engine's
    // exporters: project zero in, target zero out, this exporter's transformers (not owned
    // by the delegate), plane coordinates on both sides.
    std::unique_ptr<TTransformDelegate> createTransformDelegate() const;

    // Ends a run of points (one export): when points failed, one warning with their number,
    // the number of points passed and the first failed point. The counts start again; the
    // number of failed points.
    int32_t logTransformFailures();

private:
    // The steps without counting; false when the transformer failed.
    bool carryPoint2d(TFloat2d& Ap) const;
    bool carryHeight(double& Az) const;
    void countPoint(bool Aok, const TFloat3d& Ahanded);
};

} // namespace vx
