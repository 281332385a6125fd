#include "formats/UExportInterface.h"

#include "geodesy/transform/UTransformer.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TExportInterface, TObject)

void TExportInterface::setTransformer(const TFloat3d& AprojectZero, const TFloat3d& AtargetZero,
                                      TTransformerInterface* Atransformer,
                                      THeightTransformerInterface* Aheighttransformer) {
    m_projectZero = AprojectZero;
    m_targetZero = AtargetZero;
    m_transformer = Atransformer;
    m_heighttransformer = Aheighttransformer;
}

void TExportInterface::transformPoint2d(TFloat2d& Ap) {
    Ap.x += m_projectZero.x;
    Ap.y += m_projectZero.y;
    if (m_transformer) {
        if (m_geographicalOutput) {
            // Latitude and longitude have no target zero to count from.
            double bb = 0, ll = 0;
            if (m_transformer->transformxybl(Ap.x, Ap.y, bb, ll)) {
                Ap.x = ll;
                Ap.y = bb;
            } else {
                m_transformError = true;
            }
            return;
        }
        TFloat2d target{};
        if (m_transformer->transformxyxy(Ap.x, Ap.y, target))
            Ap = target;
        else
            m_transformError = true;
    }
    Ap.x -= m_targetZero.x;
    Ap.y -= m_targetZero.y;
}

void TExportInterface::transformHeight(double& Az) {
    Az += m_projectZero.z;
    if (m_heighttransformer) {
        double zz = 0;
        if (m_heighttransformer->transform(Az, zz))
            Az = zz;
        else
            m_transformError = true;
    }
    Az -= m_targetZero.z;
}

void TExportInterface::transformPoint3d(TFloat3d& Ap) {
    TFloat2d p = makeFloat2d(Ap.x, Ap.y);
    transformPoint2d(p);
    Ap.x = p.x;
    Ap.y = p.y;
    transformHeight(Ap.z);
}

} // namespace vx
