#pragma once

// Coordinate and height transformers with known results and known failures, for the tests
// of exporters. Header only, so that the shared test-support library needs nothing of
// geodesy.

#include <limits>
#include <memory>

#include "core/UUtils2d.h"
#include "geodesy/transform/UTransformer.h"

namespace vx::test {

// Plane points shifted by (1000, 2000); latitude y / 100 and longitude x / 100. Fails west
// of x = 0, handing back the results all the same.
class TWestFailingTransformer : public TTransformerInterface {
public:
    bool isGeographicTransform() const override { return false; }
    bool isCartesianTransform() const override { return true; }
    bool isKZTransform() const override { return false; }
    bool transformblbl(double, double, double&, double&) const override { return false; }
    bool transformblxy(double, double, TFloat2d&) const override { return false; }
    bool transformxybl(double Axx, double Ayy, double& bb, double& ll) const override {
        bb = Ayy / 100;
        ll = Axx / 100;
        return Axx >= 0;
    }
    bool transformxyxy(double Axx, double Ayy, TFloat2d& point) const override {
        point = makeFloat2d(Axx + 1000, Ayy + 2000);
        return Axx >= 0;
    }
    std::unique_ptr<TTransformerInterface> getInverseTransformer() const override { return nullptr; }
};

// Heights doubled; fails above Alimit.
class TDoublingHeights : public THeightTransformerInterface {
public:
    explicit TDoublingHeights(double Alimit = std::numeric_limits<double>::infinity()) : m_limit(Alimit) {}
    bool getValid() const override { return true; }
    bool transform(double Azz, double& zz) const override {
        zz = Azz * 2;
        return Azz <= m_limit;
    }

private:
    double m_limit;
};

} // namespace vx::test
