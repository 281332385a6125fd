#pragma once

#include <cstdint>
#include <memory>

#include "render/UoglCameraTiling.h"
#include "scene/objects/UoglCameraInterface.h"

namespace vx {

// What the plan and the height-plan camera share: an orthographic window, as target and
// current corners, that input moves and zooms about the mouse point.
class ToglWindowCamera : public ToglCameraInterface {
    VX_CLASS(ToglWindowCamera)
public:
    void reset() override;
    TFloat2d getCenterPoint2d() const override;
    void trySetCenterPoint2d(const TFloat2d& Acenter) override;
    // A factor of 1 − Adelta · 0.0015 about the world point under the mouse.
    void zoom(double Adelta, const TPoint& Acenter, int32_t Awidth, int32_t Aheight,
              TShiftState Ashift) override;
    void orbit(double Adeltax, double Adeltay, TShiftState Ashift, int32_t Awidth, int32_t Aheight) override;
    // The window's corners; an extent below 1 becomes 1 about its middle.
    void setData(const TFloat3d& Amin, const TFloat3d& Amax) override;
    void getData(TFloat3d& min, TFloat3d& max) const override;
    void getDatatgt(TFloat3d& min, TFloat3d& max) const override;
    void apply() override {}
    void update() override;
    const TFloat2d& getMintgt() const { return m_min_tgt; }
    const TFloat2d& getMaxtgt() const { return m_max_tgt; }

protected:
    // The largest extent zooming out may reach.
    virtual double getZoomLimit() const = 0;
    // The kind's zoomAt, with the modifiers of the input.
    virtual void zoomWindow(const TFloat2d& Apoint, double Afactor, TShiftState Ashift) = 0;
    // Scales the target window by Afactor about Apoint so that the point keeps its place on
    // the screen. With AkeepX (AkeepY) that range stays as it is. Nothing happens for a
    // factor outside [0.01, 100], a window that would grow to the limit or shrink below 1.
    void scaleWindow(const TFloat2d& Apoint, double Afactor, bool AkeepX, bool AkeepY);
    void moveWindow(double Adx, double Ady);
    void loadWindow(const TXMLTag& Axmltag, const char* AminName, const char* AmaxName);
    void saveWindow(TXMLTag& Axmltag, const char* AminName, const char* AmaxName) const;

    TFloat2d m_min_tgt{};
    TFloat2d m_max_tgt{};
    TFloat2d m_min{};
    TFloat2d m_max{};
};

// The plan: an orthographic window on the x/y plane, turned by m_lpalpha about its middle.
// The window is kept square; the viewport's aspect stretches y in the model-view.
class ToglLPCamera : public ToglWindowCamera {
    VX_CLASS(ToglLPCamera)
public:
    static constexpr double ZOOM_LIMIT = 10000000;

    ToglLPCamera();
    int32_t getTyp() const override { return CAMERA_PLAN; }
    void reset() override;
    std::unique_ptr<ToglCameraInterface> clone() const override;
    void assign(const ToglCameraInterface& Asource) override;
    double getTextSize(const TFloat3d& Acenter) const override;
    double getLPAlpha() const override { return m_lpalpha; }
    // Drags move the window; with Ctrl they turn the view.
    void pan(double Adeltax, double Adeltay, double Adeltaz, TShiftState Ashift, int32_t Awidth,
             int32_t Aheight) override;
    void updateAspect(double Aaspect) override;
    void apply(ToglPerspective& Aperspective, ToglEngineFrustum& Afrustum) override;
    // The target window as a rectangle.
    void draw(const ToglColor& Acolor) override;
    bool pick(const ToglRay& Aray, double& area) const override;
    bool keypressed(uint16_t Akey, TShiftState Ashift) override;
    void load(const TXMLTag& Axmltag) override;
    void save(TXMLTag& Axmltag) const override;

    // Widens an extent of the target window below 1 to 1 about its middle.
    void validateWindow();
    void zoomAt(const TFloat2d& Apoint, double Afactor) { scaleWindow(Apoint, Afactor, false, false); }
    double getAspect() const { return m_aspect; }

protected:
    double getZoomLimit() const override { return ZOOM_LIMIT; }
    void zoomWindow(const TFloat2d& Apoint, double Afactor, TShiftState) override { zoomAt(Apoint, Afactor); }
    // Projection over Amin..Amax, turned and stretched about the middle of the current window;
    // the frustum gets the plan rectangle that the projected window shows.
    void applyWindow(const TFloat2d& Amin, const TFloat2d& Amax, ToglPerspective& Aperspective,
                     ToglEngineFrustum& Afrustum) const;

    double m_lpalpha = 0;
    double m_aspect = 1;
};

class ToglLPCameraTile : public ToglLPCamera, public ToglCameraTiling {
    VX_CLASS(ToglLPCameraTile)
public:
    void assign(const ToglCameraInterface& Asource) override;
    // The tile's part of the current window.
    void getData(TFloat3d& min, TFloat3d& max) const override;
    void apply(ToglPerspective& Aperspective, ToglEngineFrustum& Afrustum) override;
};

// The height plan: an orthographic window of the engines' height-plan pass, whose height
// range may follow the viewport's aspect (m_scaley; 0 leaves it alone).
class ToglHPCamera : public ToglWindowCamera {
    VX_CLASS(ToglHPCamera)
public:
    static constexpr double ZOOM_LIMIT = 1000000;

    ToglHPCamera();
    int32_t getTyp() const override { return CAMERA_HEIGHTPLAN; }
    void reset() override;
    std::unique_ptr<ToglCameraInterface> clone() const override;
    void assign(const ToglCameraInterface& Asource) override;
    double getTextSize(const TFloat3d&) const override { return m_textscale * 12.5; }
    double getLPAlpha() const override { return 0; }
    void pan(double Adeltax, double Adeltay, double Adeltaz, TShiftState Ashift, int32_t Awidth,
             int32_t Aheight) override;
    void updateAspect(double Aaspect) override;
    void apply(ToglPerspective& Aperspective, ToglEngineFrustum& Afrustum) override;
    void draw(const ToglColor&) override {}
    bool pick(const ToglRay&, double&) const override { return false; }
    bool keypressed(uint16_t Akey, TShiftState Ashift) override;
    void load(const TXMLTag& Axmltag) override;
    void save(TXMLTag& Axmltag) const override;

    // Ctrl keeps the width, Shift the height range.
    void zoomAt(const TFloat2d& Apoint, double Afactor, TShiftState Ashift) {
        scaleWindow(Apoint, Afactor, Ashift & ssCtrl, Ashift & ssShift);
    }
    double getScaley() const { return m_scaley; }
    void setScaley(double Ascaley) { m_scaley = Ascaley; }

protected:
    double getZoomLimit() const override { return ZOOM_LIMIT; }
    void zoomWindow(const TFloat2d& Apoint, double Afactor, TShiftState Ashift) override {
        zoomAt(Apoint, Afactor, Ashift);
    }

    double m_scaley = 0;
};

class ToglHPCameraTile : public ToglHPCamera, public ToglCameraTiling {
    VX_CLASS(ToglHPCameraTile)
public:
    void assign(const ToglCameraInterface& Asource) override;
    void apply(ToglPerspective& Aperspective, ToglEngineFrustum& Afrustum) override;
};

} // namespace vx
