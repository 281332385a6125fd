#pragma once

#include <cstdint>
#include <memory>

#include "render/UoglCameraTiling.h"
#include "scene/objects/UoglCameraInterface.h"

namespace vx {

// The ground a walking camera keeps its eye above.
class ToglWalkerGroundSource {
public:
    virtual ~ToglWalkerGroundSource() = default;
    // Whether there is ground under the point's x and y.
    virtual bool covers(const TFloat3d& Apoint) const = 0;
    virtual double heightAt(const TFloat3d& Apoint) const = 0;
};

// The process's ground source for walkers; none is installed by the program itself, and
// without one a walker behaves as the plain orbit camera. The caller keeps it alive.
void setWalkerGroundSource(ToglWalkerGroundSource* Asource);
ToglWalkerGroundSource* getWalkerGroundSource();

// The perspective camera of the 3-D views. It looks from an eye on a sphere around the
// target point: eye = target + distance · (cos h · sin α, cos h · cos α, sin h) with the
// horizontal angle α and the elevation h. Drags orbit, pan and zoom; with Ctrl the view
// turns about the eye instead.
class ToglOrbitCamera : public ToglCameraInterface {
    VX_CLASS(ToglOrbitCamera)
public:
    static constexpr double DEFAULT_FOV = 38.58009243837747;
    static constexpr double DEFAULT_ZNEAR = 2.5;
    static constexpr double DEFAULT_ZFAR = 50000;
    static constexpr double DEFAULT_DISTANCE = 100;
    static constexpr double DEFAULT_HEIGHT = 0.5235987755982988;
    static constexpr double MIN_DISTANCE = 1;
    static constexpr double MAX_DISTANCE = 10000000;
    static constexpr double MAX_HEIGHT = 1.5533430342749535; // 89 degrees
    static constexpr double KEY_ANGLE = 0.0954929658551372;

    explicit ToglOrbitCamera(double Aznear = DEFAULT_ZNEAR, double Azfar = DEFAULT_ZFAR);

    int32_t getTyp() const override { return CAMERA_ORBIT; }
    void reset() override;
    std::unique_ptr<ToglCameraInterface> clone() const override;
    void assign(const ToglCameraInterface& Asource) override;
    double getTextSize(const TFloat3d& Acenter) const override;
    double getTextSize() const override;
    double getLPAlpha() const override;
    double getDistance(const TFloat3d& Acenter) const override;
    TFloat2d getCenterPoint2d() const override { return m_position.f2d; }
    void trySetCenterPoint2d(const TFloat2d& Acenter) override;
    void zoom(double Adelta, const TPoint& Acenter, int32_t Awidth, int32_t Aheight,
              TShiftState Ashift) override;
    void pan(double Adeltax, double Adeltay, double Adeltaz, TShiftState Ashift, int32_t Awidth,
             int32_t Aheight) override;
    void orbit(double Adeltax, double Adeltay, TShiftState Ashift, int32_t Awidth, int32_t Aheight) override;
    // Eye and target.
    void setData(const TFloat3d& Aap, const TFloat3d& Azp) override;
    void getData(TFloat3d& ap, TFloat3d& zp) const override;
    void getDatatgt(TFloat3d& ap, TFloat3d& zp) const override;
    // Keeps the current eye and target for the pass.
    void apply() override;
    void apply(ToglPerspective& Aperspective, ToglEngineFrustum& Afrustum) override;
    // A wedge of the field of view from 50 to 500 units before the eye.
    void draw(const ToglColor& Acolor) override;
    bool pick(const ToglRay& Aray, double& area) const override;
    bool keypressed(uint16_t Akey, TShiftState Ashift) override;
    void update() override;
    // Values are checked as the setters check them, so a damaged file still gives a view.
    void load(const TXMLTag& Axmltag) override;
    void save(TXMLTag& Axmltag) const override;
    double getMulz() const override { return m_mulz; }

    virtual bool isWalking() const { return false; }
    // Moves the target by Adx to the side and Ady forward (turned by the target angle) and
    // by Adz up.
    virtual void moveTarget(double Adx, double Ady, double Adz);
    // The target elevation, clamped to ±89 degrees.
    virtual void setHeight(double Aheight);
    // Moves eye and target across the plan, turned by the current angle.
    virtual void setWalkerDelta(double Adx, double Ady);

    // The field of view of a focal length Af over an image width Ab.
    void setfov(double Af, double Ab);
    void setPosition(const TFloat3d& Aposition) { m_position_tgt = Aposition; }
    // Clamped to [1, 10000000].
    void setDistance(double Adistance);
    // Keeps the target angle continuous: the new angle lies within half a turn of the old.
    void setAngle(double Aangle);
    // Puts the eye the walker height above Aposition, looking on in the direction from the
    // eye to there.
    void setWalker(const TFloat3d& Aposition);
    static double calcTextSize(double Ascale, const TFloat3d& Aap, const TFloat3d& Acenter);
    // Turns the view about the current eye: the view direction's angle decreases by Adx,
    // its elevation rises by Ady.
    void lookAround(double Adx, double Ady);

    double getFov() const { return m_fov; }
    double getZnear() const { return m_znear; }
    double getZfar() const { return m_zfar; }
    double getAngle() const { return m_angle; }
    double getAngletgt() const { return m_angle_tgt; }
    double getHeight() const { return m_height; }
    double getHeighttgt() const { return m_height_tgt; }
    double getDistancetgt() const { return m_distance_tgt; }
    double getWalkerHeight() const { return m_walkerHeight; }
    void setMulz(double Amulz) { m_mulz = Amulz; }

protected:
    static TFloat3d eyeOf(const TFloat3d& Aposition, double Adistance, double Aangle, double Aheight);
    // The view matrix from eye to target with heights stretched by m_mulz.
    void makeModelView(const TFloat3d& Aap, const TFloat3d& Azp, ToglPerspective& Aperspective) const;
    // The corners of the plan symbol, clockwise.
    void getWedge(TFloat2d (&wedge)[4]) const;

    double m_znear = DEFAULT_ZNEAR;
    double m_zfar = DEFAULT_ZFAR;
    double m_fov = DEFAULT_FOV;
    TFloat3d m_position_tgt{};
    double m_distance_tgt = DEFAULT_DISTANCE;
    double m_angle_tgt = 0;
    double m_height_tgt = DEFAULT_HEIGHT;
    TFloat3d m_position{};
    double m_distance = DEFAULT_DISTANCE;
    double m_angle = 0;
    double m_height = DEFAULT_HEIGHT;
    double m_mulz = 1;
    TFloat3d m_ap{};
    TFloat3d m_zp{};
    double m_walkerHeight = 2;
};

// One tile of a picture sliced into a grid, seen with the orbit camera's view.
class ToglOrbitCameraTile : public ToglOrbitCamera, public ToglCameraTiling {
    VX_CLASS(ToglOrbitCameraTile)
public:
    using ToglOrbitCamera::ToglOrbitCamera;
    void assign(const ToglCameraInterface& Asource) override;
    void apply(ToglPerspective& Aperspective, ToglEngineFrustum& Afrustum) override;
};

// The orbit camera that, over ground the installed source covers, walks at the walker
// height above it.
class ToglOrbitCameraWalker : public ToglOrbitCamera {
    VX_CLASS(ToglOrbitCameraWalker)
public:
    explicit ToglOrbitCameraWalker(double Aznear = DEFAULT_ZNEAR, double Azfar = DEFAULT_ZFAR)
        : ToglOrbitCamera(Aznear, Azfar) {}

    void assign(const ToglCameraInterface& Asource) override;
    bool isWalking() const override;
    void moveTarget(double Adx, double Ady, double Adz) override;
    void setHeight(double Aheight) override;
    void setWalkerDelta(double Adx, double Ady) override;
    void load(const TXMLTag& Axmltag) override;
    void save(TXMLTag& Axmltag) const override;

    bool m_project = true;      // keeps the target on the ground while moving
    bool m_underground = false; // lets the eye go below the ground
    bool m_enableWalker = true;
};

} // namespace vx
