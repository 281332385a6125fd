#pragma once

// Helpers of the project map layers' tests: a map control of 200 x 100 pixels over a
// project installed as the process's project, and the pixels of global points and the
// pixel lengths of distances as numpy works them out from the map's rules. Header only.

#include "TestSupport.h"
#include "UiTestSupport.h"

#include "app/forms/map/UPainterControl.h"
#include "project/UvxPMProject.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vx::test {

// The map of the control written once more in numpy (whole area shown, aspect kept, no
// margins): each row W H zerox zeroy minx miny maxx maxy gx gy range gives the pixel of the
// global point (gx, gy) and the pixel lengths of the local distance range along x and y.
inline const char* const numpyMapPixels = R"(
import sys
import numpy as np
d = np.loadtxt(sys.argv[1], ndmin=2)
W, H, zx, zy, x0, y0, x1, y1, gx, gy, r = d.T
lx = x1 - x0
ly = y1 - y0
a = np.maximum(lx / W, ly / H)
sx = a * W
sy = a * H
ox = x0 - (sx - lx) / 2
oy = y0 - (sy - ly) / 2
u = (gx - zx - ox) / sx
v = (gy - zy - oy) / sy
px = np.rint(u * W)
py = H - np.rint(v * H)
rx = np.rint(r / sx * W)
ry = np.rint(r / sy * H)
for i in range(len(px)):
    print(int(px[i]), int(py[i]), int(rx[i]), int(ry[i]))
)";

inline TFloat2d P(double Ax, double Ay) {
    return makeFloat2d(Ax, Ay);
}

struct TNumpyPixel {
    QPoint pixel;
    QPoint range;
};

class TPainterLayerScope {
public:
    static constexpr int32_t WIDTH = 200;
    static constexpr int32_t HEIGHT = 100;

    // The control shows the local rectangle from Amin to Amax; the global zero point is Azero.
    TPainterLayerScope(const TFloat2d& Azero, const TFloat2d& Amin, const TFloat2d& Amax)
        : m_project(std::make_unique<TvxPMProject>()), m_zero(Azero), m_min(Amin), m_max(Amax) {
        vxPMProject = m_project.get();
        m_control.resize(WIDTH, HEIGHT);
        m_control.setZero(Azero);
        show(Amin, Amax);
    }
    ~TPainterLayerScope() { vxPMProject = nullptr; }
    TPainterLayerScope(const TPainterLayerScope&) = delete;
    TPainterLayerScope& operator=(const TPainterLayerScope&) = delete;

    TvxPMProject& project() { return *m_project; }
    // The control shows the local rectangle from Amin to Amax.
    void show(const TFloat2d& Amin, const TFloat2d& Amax) {
        m_min = Amin;
        m_max = Amax;
        m_control.setRect(Amin, Amax);
        m_control.updateview();
    }
    TPainterControl& control() { return m_control; }

    template <class TLayer>
    TLayer& add(std::unique_ptr<TLayer> Alayer) {
        TLayer& layer = *Alayer;
        m_control.addPainter(std::move(Alayer));
        return layer;
    }
    // The layers drawn anew.
    QImage render() {
        m_control.updateview();
        return uitest::grabbed(m_control);
    }

    // numpy's pixels of global points, each with the pixel lengths of a local distance.
    std::vector<TNumpyPixel> numpyPixels(const std::vector<std::pair<TFloat2d, double>>& Apoints) const {
        TTempDir dir;
        std::ostringstream rows;
        for (const auto& [point, range] : Apoints) {
            char row[512];
            std::snprintf(row, sizeof row, "%d %d %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n",
                          WIDTH, HEIGHT, m_zero.x, m_zero.y, m_min.x, m_min.y, m_max.x, m_max.y, point.x,
                          point.y, range);
            rows << row;
        }
        std::istringstream answer(runPython(numpyMapPixels, {dir.write("points.txt", rows.str())}));
        std::vector<TNumpyPixel> pixels(Apoints.size());
        for (TNumpyPixel& p : pixels) {
            int x = 0, y = 0, rx = 0, ry = 0;
            answer >> x >> y >> rx >> ry;
            p = {QPoint(x, y), QPoint(rx, ry)};
        }
        EXPECT_TRUE(answer) << "numpy gave too few pixels";
        return pixels;
    }
    TNumpyPixel numpyPixel(const TFloat2d& Apoint, double Arange = 0) const {
        return numpyPixels({{Apoint, Arange}}).front();
    }

private:
    std::unique_ptr<TvxPMProject> m_project;
    TPainterControl m_control{nullptr};
    TFloat2d m_zero, m_min, m_max;
};

// Along row Aline (Arow) or column Aline, the first and the last position that shows
// Acolor; (-1, -1) when none does.
inline std::pair<int, int> colorSpan(const QImage& Aimage, bool Arow, int Aline, TColor Acolor) {
    int first = -1, last = -1;
    const int length = Arow ? Aimage.width() : Aimage.height();
    for (int i = 0; i < length; ++i)
        if (uitest::pixel(Aimage, Arow ? i : Aline, Arow ? Aline : i) == Acolor) {
            if (first < 0)
                first = i;
            last = i;
        }
    return {first, last};
}
inline int countColor(const QImage& Aimage, TColor Acolor) {
    int count = 0;
    for (int y = 0; y < Aimage.height(); ++y)
        for (int x = 0; x < Aimage.width(); ++x)
            count += uitest::pixel(Aimage, x, y) == Acolor;
    return count;
}

// A layer that snaps to its one local point within 3 pixels, as an outline layer snaps to a
// corner, naming its own list and the point's id in it.
class TSnapLayer : public TPainterInterface {
public:
    TFloat2d point{};
    TObject list;
    int32_t id = 0;

    bool snap(int32_t Axx, int32_t Ayy, TPainterSnapData& Adata) override {
        const QPoint p = m_map->getPixelLocal(point);
        if (std::abs(p.x() - Axx) > 3 || std::abs(p.y() - Ayy) > 3)
            return false;
        Adata.point = point;
        Adata.source.obj = &list;
        Adata.source.index = id;
        return true;
    }
};

} // namespace vx::test
