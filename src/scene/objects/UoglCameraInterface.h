#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "platform/UInputTypes.h"

namespace vx {

class ToglPerspective;
class ToglEngineFrustum;
class TXMLTag;
struct ToglColor;
struct ToglRay;

// Kinds of camera a view can have.
inline constexpr int32_t CAMERA_ORBIT = 0;
inline constexpr int32_t CAMERA_PLAN = 1;
inline constexpr int32_t CAMERA_HEIGHTPLAN = 2;

// Virtual key codes the cameras answer.
inline constexpr uint16_t VK_LEFT = 37;
inline constexpr uint16_t VK_UP = 38;
inline constexpr uint16_t VK_RIGHT = 39;
inline constexpr uint16_t VK_DOWN = 40;
inline constexpr uint16_t VK_ADD = 107;
inline constexpr uint16_t VK_SUBTRACT = 109;

// How a view looks at the scene: input moves it, each render pass asks it for matrices and
// the viewing volume, labels are sized by it, plan views show and pick it as a symbol, and
// the project stores it as XML attributes. Every camera keeps two copies of
// its view: target values, which input and setters change, and current values, which
// drawing reads; update makes the targets current, once per paint.
//
// Constructors of the kinds call reset themselves (C++ runs no derived reset from here).
class ToglCameraInterface : public TObject {
    VX_CLASS(ToglCameraInterface)
public:
    // One of the CAMERA_ kinds.
    virtual int32_t getTyp() const = 0;
    // The default view; the text scale becomes 0.9.
    virtual void reset() { m_textscale = 0.9; }
    // A new camera of the plain kind (a tile clones as its parent) with this one's view.
    virtual std::unique_ptr<ToglCameraInterface> clone() const = 0;
    virtual void assign(const ToglCameraInterface& Asource) { m_textscale = Asource.m_textscale; }
    virtual void setTextScale(double AtextScale) { m_textscale = AtextScale; }
    virtual double getTextScale() const { return m_textscale; }
    // Size in world units of a label at Acenter, and at the camera's own reference point.
    virtual double getTextSize(const TFloat3d& Acenter) const = 0;
    virtual double getTextSize() const { return getTextSize(TFloat3d{}); }
    // The rotation of the view in the plan, radians.
    virtual double getLPAlpha() const = 0;
    virtual double getDistance(const TFloat3d&) const { return 0; }
    // The plan point the view is centred on, and a shift of the view onto a point.
    virtual TFloat2d getCenterPoint2d() const = 0;
    virtual void trySetCenterPoint2d(const TFloat2d& Acenter) = 0;

    // Mouse input: Adelta in wheel units or pixels, deltas in pixels, Acenter the mouse
    // point, Awidth and Aheight the viewport's size in pixels.
    virtual void zoom(double Adelta, const TPoint& Acenter, int32_t Awidth, int32_t Aheight,
                      TShiftState Ashift) = 0;
    virtual void pan(double Adeltax, double Adeltay, double Adeltaz, TShiftState Ashift, int32_t Awidth,
                     int32_t Aheight) = 0;
    virtual void orbit(double Adeltax, double Adeltay, TShiftState Ashift, int32_t Awidth,
                       int32_t Aheight) = 0;

    // The view as two points: eye and target for the orbit camera, the window's minimum and
    // maximum (x and y; z is 0 and ignored) for the plan kinds. setData sets the target
    // values, getData reads the current ones, getDatatgt the target ones.
    virtual void setData(const TFloat3d& Aa, const TFloat3d& Ab) = 0;
    virtual void getData(TFloat3d& aa, TFloat3d& bb) const = 0;
    virtual void getDatatgt(TFloat3d& aa, TFloat3d& bb) const = 0;

    // Prepares a render pass from the current values.
    virtual void apply() = 0;
    // Writes the projection and model-view matrices of a render pass into Aperspective and
    // sets the frustum's depth range and view.
    virtual void apply(ToglPerspective& Aperspective, ToglEngineFrustum& Afrustum) = 0;
    // The viewport's width divided by its height.
    virtual void updateAspect(double) {}
    // The camera's symbol in a plan view, through the current engine's 2-D primitive.
    virtual void draw(const ToglColor& Acolor) = 0;
    // True when the ray starts over this camera's plan symbol; area gets the symbol's size so
    // the smallest of several hits can win.
    virtual bool pick(const ToglRay& Aray, double& area) const = 0;
    // Keyboard navigation; true when the key was used.
    virtual bool keypressed(uint16_t Akey, TShiftState Ashift) = 0;
    // Makes the view that input asked for the one drawn.
    virtual void update() {}

    // The attribute "textscale" (default 1).
    virtual void load(const TXMLTag& Axmltag);
    virtual void save(TXMLTag& Axmltag) const;

    // The factor by which the view stretches heights; 1 for views that do not.
    virtual double getMulz() const { return 1; }

protected:
    // A coordinate read from a file that a view can be built on: finite and well within what
    // the single-precision matrices of a pass can hold.
    static bool isUsableCoordinate(double Avalue) { return std::fabs(Avalue) <= 1e9; }
    // Aangle brought into [0, 2π) by whole turns.
    static double normalizeAngle(double Aangle) {
        constexpr double TURN = 2 * 3.141592653589793;
        double a = std::fmod(Aangle, TURN);
        if (a < 0)
            a += TURN;
        return a < TURN ? a : 0;
    }

    double m_textscale = 0.9;
};

} // namespace vx
