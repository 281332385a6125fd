#pragma once

#include <cstdint>

#include "core/ClassRegistry.h"
#include "core/UBBox.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "core/UUtilsMatrix.h"

namespace vx {

class ToglMaterial;

// The viewing volume proper: a cone around the view axis in perspective, a plan rectangle
// in orthographic views.
struct ToglEngineFrustumData {
    static constexpr int32_t MODE_PERSPECTIVE = 0;
    static constexpr int32_t MODE_ORTHO = 1;

    int32_t m_mode = MODE_PERSPECTIVE;
    TFloat3d m_ap{};     // eye
    TFloat3d m_zp{};     // target
    double m_talpha = 0; // tangent of the cone's half-angle
    double m_calpha = 0; // cosine of the cone's half-angle
    TFloat3d m_dazn{};   // view direction, length 1
    TFloat2d m_min{};
    TFloat2d m_max{};

    void init() { *this = ToglEngineFrustumData{}; }
    void set3D(const TFloat3d& Aap, const TFloat3d& Azp, double Atalpha, double Acalpha);
    void set2D(const TFloat2d& Amin, const TFloat2d& Amax);
};

// The camera's viewing volume for one render pass: what culling asks (can a sphere be
// seen), what texture levels and text sizes ask (how many pixels a length covers), and
// which way the view runs.
class ToglEngineFrustum : public TObject {
    VX_CLASS(ToglEngineFrustum)
public:
    ToglEngineFrustum();

    void setAspect(int32_t Awidth, int32_t Aheight);
    void setZ(double Aznear, double Azfar);
    // Perspective from the vertical field of view in degrees, the eye and the target; the
    // viewport size and near distance must be set first. Without a near distance or a
    // viewport height there is no cone, and the frustum stays as it was.
    void set3d(double Afov, const TFloat3d& Aap, const TFloat3d& Azp);
    void setOrtho(const TFloat2d& Amin, const TFloat2d& Amax);

    int32_t getMode() const { return m_frustum.m_mode; }
    const TFloat3d& getAP() const { return m_frustum.m_ap; }
    const TFloat3d& getZP() const { return m_frustum.m_zp; }
    const TFloat3d& getDZAN() const { return m_frustum.m_dazn; }
    const TFloat2d& getMin() const { return m_frustum.m_min; }
    const TFloat2d& getMax() const { return m_frustum.m_max; }
    TFloat2d getX() const { return {m_frustum.m_min.x, m_frustum.m_max.x}; }
    TFloat2d getY() const { return {m_frustum.m_min.y, m_frustum.m_max.y}; }
    // Plan units per pixel.
    double getScaleX() const;
    double getScaleY() const;
    const ToglEngineFrustumData& data() const { return m_frustum; }
    double getLevelm() const { return m_levelm; }
    double getZnear() const { return m_znear; }
    double getZfar() const { return m_zfar; }
    int32_t getWidth() const { return m_width; }
    int32_t getHeight() const { return m_height; }
    double getAspect() const { return m_aspect; }

    // Pixels covered on screen by Alength at the sphere's centre.
    int32_t calcPixelSize(const TBoundingSphere& Asphere, double Alength) const;
    bool isVisible(const TBoundingSphere& Aboundsphere) const;
    // The level of the material's texture that suits an object with this bounding sphere;
    // 0 without a texture of several levels.
    int32_t calcTextureLevel(const ToglMaterial* Amaterial, const TBoundingSphere& Abound) const;
    int32_t calcTextureLevel(const ToglMaterial* Amaterial, const TBoundingSphere& Abound,
                             const TMatrix& Amatrix) const;
    // Placement of an object that turns its face towards the viewer in plan.
    void getLookAtMatrix(const TFloat3d& Aposition, double Asize, TMatrix& matrix) const;

private:
    int32_t calcPixelSize(const TFloat3d& Acenter, double Alength) const;

    double m_levelm = 0; // pixels per unit of length (at distance 1 in perspective)
    double m_znear = 0;
    double m_zfar = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    double m_aspect = 0;
    ToglEngineFrustumData m_frustum;
};

} // namespace vx
