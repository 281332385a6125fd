#pragma once

#include <cstdint>
#include <memory>

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "core/UoglColor.h"

namespace vx {

class ToglSun;

// The display settings a render engine draws a scene with: face drawing, sun, lighting,
// background and overlay switches. Each viewport camera holds one.
class ToglSetup : public TObject {
    VX_CLASS(ToglSetup)
public:
    static constexpr int32_t DRAW_LINES = 1;
    static constexpr int32_t DRAW_FILLED = 2;
    static constexpr int32_t DRAW_FILLED_EDGES = 3;

    ToglSetup();
    static std::unique_ptr<ToglSetup> create() { return std::make_unique<ToglSetup>(); }

    // Back to the defaults, except the view flags that only creation sets.
    virtual void reset();
    // Copies drawing, sun, lighting, background and the view flags; the overlay switches
    // (cross, north arrow, logo) stay this set-up's own.
    virtual void assign(const ToglSetup& Asource);
    // A fresh set-up with this one assigned: its overlay switches are the defaults.
    virtual std::unique_ptr<ToglSetup> clone() const;
    virtual void setLight(double Ashininess, double Abrightness);
    virtual void setBackgroundColor(const ToglColor& Acolorbgrnd);

    // The background, or the interface's own when the set colour is black.
    ToglColor getColorbgrndGeneric() const;
    TFloat3d getSun() const;
    void setSunW(const TFloat2d& Asunw) { m_sunW = Asunw; }
    void setSun(const ToglSun& Asun);

    const TFloat2d& getSunW() const { return m_sunW; }
    double getShininess() const { return m_shininess; }
    double getBrightness() const { return m_brightness; }
    const ToglColor& getColorbgrnd() const { return m_colorbgrnd; }

    int32_t m_drawmode = DRAW_FILLED;
    bool m_ks = false; // a small cross at the camera's target
    bool m_northarrow = true;
    bool m_logo = true;
    int32_t m_visibles = 0; // carried for the views
    int32_t m_visibles_ext = 96;
    bool m_application = false;

private:
    TFloat2d m_sunW{};
    double m_shininess = 1;
    double m_brightness = 1;
    ToglColor m_colorbgrnd{};
};

} // namespace vx
