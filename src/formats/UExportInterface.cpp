/*
 * Carries points from project to target coordinates and keeps count of the failures. The public
 * operations work on a copy of the point, let carryPoint2d and carryHeight change it, and pass the
 * outcome to countPoint. The counts build up until logTransformFailures turns them into one
 * warning and clears them, at the latest in the destructor.
 */
#include "formats/UExportInterface.h"

#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "geodesy/transform/UTransformDelegate.h"
#include "geodesy/transform/UTransformer.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TExportInterface, TObject)

TExportInterface::~TExportInterface() {
    logTransformFailures();
}

void TExportInterface::setTransformer(const TFloat3d& AprojectZero, const TFloat3d& AtargetZero,
                                      TTransformerInterface* Atransformer,
                                      THeightTransformerInterface* Aheighttransformer) {
    m_projectZero = AprojectZero;
    m_targetZero = AtargetZero;
    m_transformer = Atransformer;
    m_heighttransformer = Aheighttransformer;
}

bool TExportInterface::carryPoint2d(TFloat2d& Ap) const {
    Ap.x += m_projectZero.x;
    Ap.y += m_projectZero.y;
    bool ok = true;
    if (m_transformer) {
        // This setting has an effect only together with a transformer; without one, plane
        // coordinates leave in any case.
        if (m_geographicalOutput) {
            // Latitude and longitude have no target zero to count from.
            double bb = 0, ll = 0;
            if (!m_transformer->transformxybl(Ap.x, Ap.y, bb, ll))
                return false;
            // The two results change places: the second one becomes x and the first one y.
            Ap.x = ll;
            Ap.y = bb;
            return true;
        }
        // The transformer writes to a separate point, so a failed call cannot leave half a result
        // in Ap.
        TFloat2d target{};
        ok = m_transformer->transformxyxy(Ap.x, Ap.y, target);
        if (ok)
            Ap = target;
    }
    // Also reached after a failure in the plane: with project zero -100 and target zero 1000, a
    // local x of 1 then leaves as -1099.
    Ap.x -= m_targetZero.x;
    Ap.y -= m_targetZero.y;
    return ok;
}

bool TExportInterface::carryHeight(double& Az) const {
    Az += m_projectZero.z;
    bool ok = true;
    if (m_heighttransformer) {
        double zz = 0;
        ok = m_heighttransformer->transform(Az, zz);
        if (ok)
            Az = zz;
    }
    Az -= m_targetZero.z;
    return ok;
}

void TExportInterface::countPoint(bool Aok, const TFloat3d& Ahanded) {
    // Counts calls, not coordinates, so a 3D point whose plane and height both fail is one
    // failure.
    ++m_transformPoints;
    if (Aok)
        return;
    m_transformError = true;
    // The old value is compared, so the point is stored for the first failure since the last
    // report.
    if (m_transformFailures++ == 0)
        m_firstTransformFailure = Ahanded;
}

TFloat2d TExportInterface::transformPoint2d(const TFloat2d& Apoint) {
    TFloat2d p = Apoint;
    countPoint(carryPoint2d(p), makeFloat3d(Apoint.x, Apoint.y, 0));
    return p;
}

double TExportInterface::transformHeight(double Az) {
    double z = Az;
    countPoint(carryHeight(z), makeFloat3d(0, 0, Az));
    return z;
}

TFloat3d TExportInterface::transformPoint3d(const TFloat3d& Apoint) {
    TFloat2d p = makeFloat2d(Apoint.x, Apoint.y);
    double z = Apoint.z;
    // Both parts run before they are combined; a && over the calls would skip the height once the
    // plane failed.
    const bool plane = carryPoint2d(p);
    const bool height = carryHeight(z);
    countPoint(plane && height, Apoint);
    return makeFloat3d(p.x, p.y, z);
}

std::unique_ptr<TTransformDelegate> TExportInterface::createTransformDelegate() const {
    auto delegate = std::make_unique<TTransformDelegate>(false, false);
    delegate->setTransform(m_projectZero, m_targetZero);
    // The false leaves the transformer with its owner, so it has to outlive the delegate.
    delegate->setTransform(m_transformer, false);
    delegate->setTransform(m_heighttransformer, false);
    return delegate;
}

int32_t TExportInterface::logTransformFailures() {
    const int32_t failed = m_transformFailures;
    if (failed > 0)
        if (TProcessLogInterface* log = application().processLog)
            log->addWarning(resourceText(
                "IDS_geo_delegate_failed",
                {int32ToStr(failed), int32ToStr(m_transformPoints), floatToStr(m_firstTransformFailure.x, 3),
                 floatToStr(m_firstTransformFailure.y, 3), floatToStr(m_firstTransformFailure.z, 3)}));
    // Cleared even when there is no log to write to, and m_transformError stays set.
    m_transformFailures = 0;
    m_transformPoints = 0;
    return failed;
}

} // namespace vx
