/*
 * Converts coordinates between a source and a target system by chaining an inverse projection,
 * datum steps, a forward projection and an optional plane fit. Setting the projections compares
 * them once and stores flags, and each conversion then uses those flags to skip steps that would
 * change nothing. The datum part is left to a virtual method, which runs a Helmert set or a grid
 * shift table for each side that needs one. Inverse transformers borrow the projections, sets and
 * tables of the transformer they were made from, so that one has to live longer. Check getValid
 * before converting, since several steps use their objects without testing for null.
 */
#include "geodesy/transform/UTransformer.h"

#include "geodesy/projections/UProjectionEllipsoid.h"
#include "geodesy/transform/UHelmert.h"
#include "geodesy/transform/UNTv2.h"
#include "geodesy/transform/UTransform2d.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TTransformerInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TTransformerAbstract, TTransformerInterface)
VX_REGISTER_CLASS(TTransformer, TTransformerAbstract)
VX_REGISTER_ABSTRACT_CLASS(TGeodeticTransformInterface, TObject)
VX_REGISTER_ABSTRACT_CLASS(TGeodeticTransformHelmert, TGeodeticTransformInterface)
VX_REGISTER_ABSTRACT_CLASS(TGeodeticTransformNTv2, TGeodeticTransformInterface)
VX_REGISTER_ABSTRACT_CLASS(THeightTransformerInterface, TObject)

// --- interface -------------------------------------------------------------------------

TTransformerInterface::~TTransformerInterface() {
    // Derived parts are already destroyed at this point, so the base version is named outright.
    // Passing null frees whatever is still owned.
    TTransformerInterface::setProjection(nullptr, nullptr, true, true);
}

void TTransformerInterface::setProjection(TProjectionInterface* AsourceProjection,
                                          TProjectionInterface* AtargetProjection, bool AsourceProjectionOwn,
                                          bool AtargetProjectionOwn) {
    // Each side is compared only with its own replacement. One object must therefore not be owned
    // by both sides, nor an owned one be moved from one side to the other through this call.
    if (m_sourceProjectionOwn && m_sourceProjection != AsourceProjection)
        delete m_sourceProjection;
    if (m_targetProjectionOwn && m_targetProjection != AtargetProjection)
        delete m_targetProjection;
    m_sourceProjection = AsourceProjection;
    m_targetProjection = AtargetProjection;
    m_sourceProjectionOwn = AsourceProjectionOwn;
    m_targetProjectionOwn = AtargetProjectionOwn;
}

bool TTransformerInterface::getValid() const {
    // A source projection is required, while a missing target is acceptable because conversions to
    // plane coordinates then use the source projection.
    if (!m_sourceProjection || !m_sourceProjection->getValid())
        return false;
    return !m_targetProjection || m_targetProjection->getValid();
}

// --- working base ----------------------------------------------------------------------

TTransformerAbstract::~TTransformerAbstract() {
    setTransform2d(nullptr, true, false);
}

void TTransformerAbstract::setTransform2d(TTransform2d* Atransform2d, bool Atransform2dOwn,
                                          bool AtransformInverse) {
    // Setting the same fit again keeps it and can still change its ownership or the side it is
    // applied on.
    if (m_transform2dOwn && m_transform2d != Atransform2d)
        delete m_transform2d;
    m_transform2d = Atransform2d;
    m_transform2dOwn = Atransform2dOwn;
    m_transform2dInverse = AtransformInverse;
}

void TTransformerAbstract::setProjection(TProjectionInterface* AsourceProjection,
                                         TProjectionInterface* AtargetProjection, bool AsourceProjectionOwn,
                                         bool AtargetProjectionOwn) {
    TTransformerInterface::setProjection(AsourceProjection, AtargetProjection, AsourceProjectionOwn,
                                         AtargetProjectionOwn);
    // Cleared first, so that with a projection missing no flag is left over from an earlier pair
    // and angles pass through without a datum step.
    m_geographicTransform = m_cartesianTransform = m_kzTransform = false;
    if (!m_sourceProjection || !m_targetProjection)
        return;
    // Each comparison builds on the one before. Different datums set the geographic and cartesian
    // flags, equal datums with different projections set only the cartesian one, and equal
    // projections with a different KZ set only the last. No flag is set when everything agrees.
    const bool sameDatum = m_sourceProjection->isEqualDatum(*m_targetProjection);
    const bool sameProjection = sameDatum && m_sourceProjection->isEqualProjection(*m_targetProjection);
    m_geographicTransform = !sameDatum;
    m_cartesianTransform = !sameProjection;
    m_kzTransform = sameProjection && !m_sourceProjection->isEqualKZ(*m_targetProjection);
}

bool TTransformerAbstract::getValid() const {
    // An unusable plane fit makes the whole transformer invalid, even for conversions between
    // angles, which do not use the fit.
    return TTransformerInterface::getValid() && (!m_transform2d || m_transform2d->m_valid);
}

bool TTransformerAbstract::inputSide(double& Axx, double& Ayy) const {
    // A fit that belongs on the output side counts as success here and leaves the coordinates
    // alone. The two helpers test the flag in opposite ways, so a conversion can call both and the
    // fit still runs once.
    if (!m_transform2d || !m_transform2dInverse)
        return true;
    TFloat2d p{};
    const bool ok = m_transform2d->transform(Axx, Ayy, p);
    Axx = p.x;
    Ayy = p.y;
    return ok;
}

bool TTransformerAbstract::outputSide(TFloat2d& point) const {
    if (!m_transform2d || m_transform2dInverse)
        return true;
    return m_transform2d->transform(point.x, point.y, point);
}

bool TTransformerAbstract::transformblbl(double Abb, double All, double& bb, double& ll) const {
    // The plane fit has no part here, because neither end is in plane coordinates. On equal datums
    // the angles are copied.
    if (m_geographicTransform)
        return transformGeodetic(Abb, All, bb, ll);
    bb = Abb;
    ll = All;
    return true;
}

bool TTransformerAbstract::transformblxy(double Abb, double All, TFloat2d& point) const {
    if (m_geographicTransform) {
        // The shifted angles go into locals, and the projection is tried only if the datum step
        // succeeded.
        double b = 0, l = 0;
        if (!transformGeodetic(Abb, All, b, l) || !m_targetProjection->calcxy(b, l, point))
            return false;
    } else {
        // No datum step is needed in this branch, so a missing target projection can be replaced
        // by the source projection.
        const TProjectionInterface* projection = m_targetProjection ? m_targetProjection : m_sourceProjection;
        if (!projection || !projection->calcxy(Abb, All, point))
            return false;
    }
    return outputSide(point);
}

bool TTransformerAbstract::transformxybl(double Axx, double Ayy, double& bb, double& ll) const {
    // The fit works on plane coordinates, so it has to run before the projection turns them into
    // angles.
    if (!inputSide(Axx, Ayy) || !m_sourceProjection || !m_sourceProjection->calcbl(Axx, Ayy, bb, ll))
        return false;
    // The same variables serve as input and output. This works because transformGeodetic takes its
    // inputs by value.
    if (m_geographicTransform)
        return transformGeodetic(bb, ll, bb, ll);
    return true;
}

bool TTransformerAbstract::transformxyxy(double Axx, double Ayy, TFloat2d& point) const {
    // setProjection raises this flag only when both projections are present, which is why the
    // source is used below without a null test.
    if (m_cartesianTransform) {
        double b = 0, l = 0;
        if (!inputSide(Axx, Ayy) || !m_sourceProjection->calcbl(Axx, Ayy, b, l))
            return false;
        // The rest of the chain, from the datum step to a fit on the output side, is shared with
        // the geographic entry point. It does not repeat a fit already applied to the input.
        return transformblxy(b, l, point);
    }
    if (m_kzTransform) {
        if (!inputSide(Axx, Ayy))
            return false;
        // Only the easting carries the zone prefix, so it passes through calcKZ of the source and
        // then of the target, while the northing is left as it is.
        m_sourceProjection->calcKZ(Axx, true);
        m_targetProjection->calcKZ(Axx, false);
        point.x = Axx;
        point.y = Ayy;
        return outputSide(point);
    }
    // With no projection work between input and output, the two sides of the fit coincide, so it
    // is applied directly whichever side it is set for.
    if (m_transform2d)
        return m_transform2d->transform(Axx, Ayy, point);
    point.x = Axx;
    point.y = Ayy;
    return true;
}

void TTransformerAbstract::fillInverse(TTransformerAbstract& Ainverse) const {
    // The projections are lent without ownership, otherwise both transformers would delete them.
    // Without a target the source keeps its place, since it serves as both ends.
    if (m_targetProjection)
        Ainverse.setProjection(m_targetProjection, m_sourceProjection, false, false);
    else
        Ainverse.setProjection(m_sourceProjection, nullptr, false, false);
    // The inverse fit is a new object, so Ainverse takes ownership of it. If the fit cannot be
    // inverted, the result is marked invalid and getValid of Ainverse reports false.
    if (m_transform2d)
        Ainverse.setTransform2d(m_transform2d->getInverseTransform2d().release(), true, true);
}

// --- datum steps -----------------------------------------------------------------------

TGeodeticTransformHelmert::TGeodeticTransformHelmert(THelmert* Ahelmert, bool AhelmertOwn, bool Ainverse)
    : TGeodeticTransformInterface(Ainverse), m_helmert(Ahelmert), m_helmertOwn(AhelmertOwn),
      m_wgs84(std::make_unique<TProjectionSimpleEllipsoid>()) {
    // This ellipsoid turns angles into geocentric coordinates and back on the WGS84 side of the
    // step. The other side uses the projection passed to transform.
    m_wgs84->defineDatum("WGS84");
}

TGeodeticTransformHelmert::~TGeodeticTransformHelmert() {
    if (m_helmertOwn)
        delete m_helmert;
}

std::unique_ptr<TGeodeticTransformInterface> TGeodeticTransformHelmert::clone() const {
    // The copy shares the Helmert set without owning it, so it must not be used after the owner
    // has freed the set. The direction is copied as it stands.
    return std::make_unique<TGeodeticTransformHelmert>(m_helmert, false, m_inverse);
}

bool TGeodeticTransformHelmert::getValid() const {
    return m_helmert && m_helmert->getValid();
}

bool TGeodeticTransformHelmert::transform(const TProjectionInterface& Aprojection, double& bb,
                                          double& ll) const {
    TFloat3d p{}, q{};
    // Forward goes from angles on the datum's ellipsoid to geocentric coordinates, through the
    // Helmert set and back to angles on WGS84. The reverse direction swaps the two ellipsoids and
    // uses the inverse set, because using the same ellipsoid at both ends would ignore their
    // difference in size and shape. The set must be present, which getValid checks.
    if (!m_inverse) {
        Aprojection.calcglobalxyz(bb, ll, p);
        m_helmert->transform(p, q);
        m_wgs84->calcglobalbl(q, bb, ll);
    } else {
        m_wgs84->calcglobalxyz(bb, ll, p);
        m_helmert->inverseTransform(p, q);
        Aprojection.calcglobalbl(q, bb, ll);
    }
    return true;
}

TGeodeticTransformNTv2::TGeodeticTransformNTv2(TNTv2* Antv2, bool Antv2Own, bool Ainverse)
    : TGeodeticTransformInterface(Ainverse), m_ntv2(Antv2), m_ntv2Own(Antv2Own) {}

TGeodeticTransformNTv2::~TGeodeticTransformNTv2() {
    if (m_ntv2Own)
        delete m_ntv2;
}

std::unique_ptr<TGeodeticTransformInterface> TGeodeticTransformNTv2::clone() const {
    // As with the Helmert step, the table is shared and not owned by the copy.
    return std::make_unique<TGeodeticTransformNTv2>(m_ntv2, false, m_inverse);
}

bool TGeodeticTransformNTv2::getValid() const {
    return m_ntv2 && m_ntv2->getValid();
}

bool TGeodeticTransformNTv2::transform(const TProjectionInterface&, double& bb, double& ll) const {
    // Copied first because bb and ll are also the outputs. The table works directly on angles, so
    // the projection argument is not needed.
    const double b = bb, l = ll;
    return m_inverse ? m_ntv2->inverseTransform(b, l, bb, ll) : m_ntv2->transform(b, l, bb, ll);
}

// --- the transformer -------------------------------------------------------------------

TTransformer::TTransformer() = default;

TTransformer::~TTransformer() = default;

void TTransformer::setSourceGeodeticTransform(
    std::unique_ptr<TGeodeticTransformInterface> AsourceGeodeticTransform) {
    // Replacing a step destroys the old one, and with it the set or table if the step owned it.
    m_sourceGeodeticTransform = std::move(AsourceGeodeticTransform);
}

void TTransformer::setTargetGeodeticTransform(
    std::unique_ptr<TGeodeticTransformInterface> AtargetGeodeticTransform) {
    m_targetGeodeticTransform = std::move(AtargetGeodeticTransform);
}

void TTransformer::setSourceGeodeticTransform(THelmert* Ahelmert, bool AhelmertOwn) {
    // A set describes the way from its datum to WGS84, so the source side runs it forward.
    setSourceGeodeticTransform(std::make_unique<TGeodeticTransformHelmert>(Ahelmert, AhelmertOwn, false));
}

void TTransformer::setSourceGeodeticTransform(TNTv2* Antv2, bool Antv2Own) {
    setSourceGeodeticTransform(std::make_unique<TGeodeticTransformNTv2>(Antv2, Antv2Own, false));
}

void TTransformer::setTargetGeodeticTransform(THelmert* Ahelmert, bool AhelmertOwn) {
    // The same kind of set is passed for the target, but here the way leads from WGS84 to the
    // datum, hence the reversed direction.
    setTargetGeodeticTransform(std::make_unique<TGeodeticTransformHelmert>(Ahelmert, AhelmertOwn, true));
}

void TTransformer::setTargetGeodeticTransform(TNTv2* Antv2, bool Antv2Own) {
    setTargetGeodeticTransform(std::make_unique<TGeodeticTransformNTv2>(Antv2, Antv2Own, true));
}

bool TTransformer::getValid() const {
    const bool valid = TTransformerAbstract::getValid();
    // Datum steps matter only when the datums differ; otherwise even an invalid step does not
    // count. The checks below follow the same cases as transformGeodetic and have to be changed
    // together with it.
    if (!valid || !m_geographicTransform)
        return valid;
    const TGeodeticTransformInterface* source = m_sourceGeodeticTransform.get();
    const TGeodeticTransformInterface* target = m_targetGeodeticTransform.get();
    if (source && !target)
        return source->getValid();
    if (target && !source)
        return target->getValid();
    // Here either both steps are set or neither is. With neither, at least one side off WGS84
    // makes the transformer invalid, as nothing could carry that side across.
    if (!m_sourceProjection->isWGS84() && !(source && source->getValid()))
        return false;
    return m_targetProjection->isWGS84() || (target && target->getValid());
}

bool TTransformer::transformGeodetic(double Abb, double All, double& bb, double& ll) const {
    // The steps read and write bb and ll in place, so these must hold the input before the first
    // step runs.
    bb = Abb;
    ll = All;
    const TGeodeticTransformInterface* source = m_sourceGeodeticTransform.get();
    const TGeodeticTransformInterface* target = m_targetGeodeticTransform.get();
    // A lone step covers the whole way, so it runs even if the projection on its side is on WGS84.
    // It is given the projection of the side it was set on.
    if (source && !target)
        return source->transform(*m_sourceProjection, bb, ll);
    if (target && !source)
        return target->transform(*m_targetProjection, bb, ll);
    // With both steps set, a side on WGS84 skips its own step. From a local datum to WGS84 the
    // source step runs and the method returns after it.
    bool ok = true;
    if (!m_sourceProjection->isWGS84())
        ok = source && source->transform(*m_sourceProjection, bb, ll);
    if (m_targetProjection->isWGS84())
        return ok;
    // A failed source step or a missing target step ends the chain here, and the target step is
    // not run.
    return ok && target && target->transform(*m_targetProjection, bb, ll);
}

std::unique_ptr<TTransformerInterface> TTransformer::getInverseTransformer() const {
    auto inverse = std::make_unique<TTransformer>();
    fillInverse(*inverse);
    return inverse;
}

void TTransformer::fillInverse(TTransformerAbstract& Ainverse) const {
    TTransformerAbstract::fillInverse(Ainverse);
    // The base part has already been filled in for any type, but only a TTransformer has places
    // for datum steps.
    auto* inverse = dynamic_cast<TTransformer*>(&Ainverse);
    if (!inverse)
        return;
    // The steps change sides and direction. A forward table set as the only source step becomes a
    // reversed, only target step, and it gets the same projection as before because the
    // projections were swapped too. Cloning keeps the direction of this transformer's own step
    // unchanged.
    if (m_sourceGeodeticTransform) {
        auto step = m_sourceGeodeticTransform->clone();
        step->invertDirection();
        inverse->setTargetGeodeticTransform(std::move(step));
    }
    if (m_targetGeodeticTransform) {
        auto step = m_targetGeodeticTransform->clone();
        step->invertDirection();
        inverse->setSourceGeodeticTransform(std::move(step));
    }
}

} // namespace vx
