/*
 * Carries points between the engine and the program's coordinate and height transformers. The
 * constructor hooks the delegate to the engine's event transformer, whose event ends up in
 * transformPoints, which runs transformPoint on each triple and logs one warning per job.
 * Transformers and deltas are set beforehand through the setTransform overloads and are read again
 * for every point. The destructor unhooks the handler before it lets go of the engine objects.
 */
#include "geodesy/transform/UTransformDelegate.h"

#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "engine/UMorvexTransformers.h"
#include "geodesy/projections/UGeoKoordsServer.h"
#include "geodesy/transform/UTransformer.h"
#include "resources/UResourceHooks.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TTransformDelegate, TObject)

TTransformDelegate::TTransformDelegate(bool AgeographicalInput, bool AgeographicalOutput)
    : m_geographicalInput(AgeographicalInput), m_geographicalOutput(AgeographicalOutput),
      m_eventTransformer(TEventTransformer::Factory::Get()) {
    // Without an event transformer the delegate still works through transformPoints, but
    // getTransformer then returns null.
    if (m_eventTransformer)
        m_eventTransformer->OnTransform_AddHandler(methodOf<&TTransformDelegate::onTransform>(this));
}

TTransformDelegate::~TTransformDelegate() {
    // The casts choose the overload, since a bare nullptr would fit both. Going through the
    // setters frees owned transformers by the same rule as a replacement does.
    setTransform(static_cast<TTransformerInterface*>(nullptr), false);
    setTransform(static_cast<THeightTransformerInterface*>(nullptr), false);
    // The engine may still hold the transformer; it must not call a delegate that is gone.
    if (m_eventTransformer)
        m_eventTransformer->OnTransform_RemHandler(methodOf<&TTransformDelegate::onTransform>(this));
    m_eventTransformerAsTransformer.reset();
    m_eventTransformer.reset();
}

TEngineTransformer* TTransformDelegate::getTransformer() {
    if (!m_eventTransformerAsTransformer && m_eventTransformer)
        m_eventTransformerAsTransformer = m_eventTransformer->AsType_Transformer();
    return m_eventTransformerAsTransformer.get();
}

void TTransformDelegate::setTransform(const TFloat3d& AdeltaIn, const TFloat3d& AdeltaOut) {
    m_deltaIn = AdeltaIn;
    m_deltaOut = AdeltaOut;
}

void TTransformDelegate::setTransform(TTransformerInterface* Atransformer, bool AownTransformer) {
    // Setting the held pointer again does not free it and only updates the ownership flag.
    if (m_ownTransformer && m_transformer != Atransformer)
        delete m_transformer;
    m_transformer = Atransformer;
    m_ownTransformer = AownTransformer;
}

void TTransformDelegate::setTransform(THeightTransformerInterface* Aheighttransformer,
                                      bool AownHeightTransformer) {
    if (m_ownHeightTransformer && m_heightTransformer != Aheighttransformer)
        delete m_heightTransformer;
    m_heightTransformer = Aheighttransformer;
    m_ownHeightTransformer = AownHeightTransformer;
}

bool TTransformDelegate::transformPoint(TFloat3d& Apoint) const {
    TFloat3d p = Apoint;
    // Geographic input skips all of m_deltaIn, its z part included, as an offset in metres means
    // nothing to degrees.
    if (!m_geographicalInput) {
        p.x += m_deltaIn.x;
        p.y += m_deltaIn.y;
        p.z += m_deltaIn.z;
    }
    bool ok = true;
    if (m_geographicalOutput) {
        // Plane coordinates handed back as if they were geographic would put the point
        // anywhere on the globe, so a missing transformer fails the point.
        double bb = 0, ll = 0;
        // Points carry longitude in x and latitude in y, while the transformer takes latitude
        // first, hence p.y before p.x here and the swap when the result is stored.
        if (m_transformer && (m_geographicalInput ? m_transformer->transformblbl(p.y, p.x, bb, ll)
                                                  : m_transformer->transformxybl(p.x, p.y, bb, ll))) {
            Apoint.x = ll;
            Apoint.y = bb;
        } else {
            ok = false;
        }
    } else {
        TFloat2d q;
        // Plane output needs no transformer: p then passes on with just the deltas, so x = 1 with
        // an input delta of 10 and no output delta becomes 11.
        if (!m_transformer || (m_geographicalInput ? m_transformer->transformblxy(p.y, p.x, q)
                                                   : m_transformer->transformxyxy(p.x, p.y, q))) {
            if (m_transformer) {
                p.x = q.x;
                p.y = q.y;
            }
            Apoint.x = p.x - m_deltaOut.x;
            Apoint.y = p.y - m_deltaOut.y;
        } else {
            ok = false;
        }
    }
    // The height is converted whether or not the plane part succeeded. When only the height fails,
    // x and y are already replaced while z stays as handed in.
    if (!m_heightTransformer) {
        Apoint.z = p.z - m_deltaOut.z;
    } else {
        double z = 0;
        if (m_heightTransformer->transform(p.z, z))
            Apoint.z = z - m_deltaOut.z;
        else
            ok = false;
    }
    return ok;
}

int32_t TTransformDelegate::transformPoints(int32_t AnumPoints, double* Axyz) {
    int32_t failed = 0;
    TFloat3d first{};
    for (int32_t i = 0; i < AnumPoints; ++i) {
        // Widening the index first keeps the product out of 32-bit arithmetic, where 3 * i would
        // overflow for i above 715,827,882.
        double* xyz = Axyz + 3 * static_cast<ptrdiff_t>(i);
        TFloat3d p = makeFloat3d(xyz[0], xyz[1], xyz[2]);
        // Kept apart because a failing transformPoint may already have changed part of p, and the
        // log is to show the point as the engine sent it.
        const TFloat3d handed = p;
        // The counter goes up only for a failed point, and its old value of 0 marks the first one.
        if (!transformPoint(p) && failed++ == 0)
            first = handed;
        xyz[0] = p.x;
        xyz[1] = p.y;
        xyz[2] = p.z;
    }
    // Without a process log the failures are still reported through the return value.
    if (failed > 0)
        if (TProcessLogInterface* log = TGeoKoordsServer::getProcessLog())
            log->addWarning(resourceText("IDS_geo_delegate_failed",
                                         {int32ToStr(failed), int32ToStr(AnumPoints), floatToStr(first.x, 3),
                                          floatToStr(first.y, 3), floatToStr(first.z, 3)}));
    return failed;
}

} // namespace vx
