#pragma once

// Small axes with closed-form geometry for tests of stationing and of what stands on it: a
// straight axis rising 2 %, a circle and an axis without geometry.

#include <cmath>
#include <memory>
#include <numbers>

#include "core/UKMInterface.h"

namespace vx::test {

// Common answers of the test axes: a zero point, a station range and a clone.
template <class Self>
class TTestAxis : public TKMInterface {
public:
    using TKMInterface::TKMInterface;
    TFloat3d m_zero{};
    TFloat2d m_defb = makeFloat2d(0, 100);
    bool m_absTorel = true;

    TFloat3d getZero() const override { return m_zero; }
    void setZero(const TFloat3d& Azero) override { m_zero = Azero; }
    TFloat2d getDefb() const override { return m_defb; }
    std::unique_ptr<TKMInterface> clone() const override {
        auto copy = std::make_unique<Self>(static_cast<const Self&>(*this));
        copy->assign(*this);
        return copy;
    }
};

class TNoGeometry : public TTestAxis<TNoGeometry> {};

// Straight from m_origin along the unit direction m_dir, rising 2 %.
class TStraightAxis : public TTestAxis<TStraightAxis> {
public:
    using TKMInterface::get2dDir;
    using TKMInterface::get2dK;
    using TKMInterface::get3dK;
    using TKMInterface::getH;
    TFloat2d m_origin = makeFloat2d(0, 0);
    TFloat2d m_dir = makeFloat2d(1, 0);

    int32_t get2dK(double Astation, double Att, TFloat2d& Ap) override {
        Ap.init(m_origin.x + Astation * m_dir.x + Att * m_dir.y,
                m_origin.y + Astation * m_dir.y - Att * m_dir.x);
        return 1;
    }
    int32_t get2dK(double Astation, double Att, double, TFloat2d& Ap) override {
        return get2dK(Astation, Att, Ap);
    }
    int32_t get2dDir(double, TFloat2d& Adir) override {
        Adir = m_dir;
        return 1;
    }
    int32_t getH(double Astation, double, double, double& Ahh) override {
        Ahh = 0.02 * Astation;
        return 4;
    }
    int32_t getHDir(double, double& Adh) override {
        Adh = 0.02;
        return 4;
    }
    bool absTorel(const TFloat2d& Aabs, TFloat2d& Arel, bool) override {
        if (!m_absTorel)
            return false;
        const double dx = Aabs.x - m_origin.x;
        const double dy = Aabs.y - m_origin.y;
        Arel.init(dx * m_dir.x + dy * m_dir.y, dx * m_dir.y - dy * m_dir.x);
        return true;
    }
};

// A circle of radius m_radius around the origin, travelled anticlockwise (or clockwise)
// from angle 0; the right side is outside (inside when clockwise).
class TCircleAxis : public TTestAxis<TCircleAxis> {
public:
    using TKMInterface::get2dDir;
    using TKMInterface::get2dK;
    double m_radius = 100;
    double m_sense = 1; // -1: clockwise

    int32_t get2dK(double Astation, double Att, TFloat2d& Ap) override {
        const double angle = m_sense * Astation / m_radius;
        const double r = m_radius + m_sense * Att;
        Ap.init(r * std::cos(angle), r * std::sin(angle));
        return 1;
    }
    int32_t get2dK(double Astation, double Att, double, TFloat2d& Ap) override {
        return get2dK(Astation, Att, Ap);
    }
    int32_t get2dDir(double Astation, TFloat2d& Adir) override {
        const double angle = m_sense * Astation / m_radius;
        Adir.init(-m_sense * std::sin(angle), m_sense * std::cos(angle));
        return 1;
    }
    int32_t getH(double, double, double, double& Ahh) override {
        Ahh = 0;
        return 1;
    }
    bool absTorel(const TFloat2d& Aabs, TFloat2d& Arel, bool) override {
        if (!m_absTorel)
            return false;
        double angle = m_sense * std::atan2(Aabs.y, Aabs.x);
        if (angle < 0)
            angle += 2 * std::numbers::pi;
        Arel.init(angle * m_radius, m_sense * (getLength2d(Aabs) - m_radius));
        return true;
    }
};

} // namespace vx::test
