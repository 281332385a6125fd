/*
 * Measures how long the project map takes to paint, in two settings. The first sends 100,000 small
 * rings through the area layer into an image and sets that against plain QPainter drawing the same
 * rings as ready-made pixel polylines, once with the whole scene in view and once with 1 % of its
 * area. The second drives a whole map control with mouse events over 10,000 sectors. The ring
 * scene is built once and shared by both ring benchmarks, so each sets its view with show() before
 * it draws or converts anything.
 */
#include "app/forms/map/UvxPMPainterSectors.h"

#include "MapTestProject.h"
#include "app/forms/map/UvxPMPainterControl.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using vx::makeFloat2d;

constexpr int OUTLINES = 100000;
constexpr int VERTICES = 20; // 2,000,000 in all
constexpr int SIDE = 1000;   // pixels of the image

QApplication& application() {
    // QApplication refers to argc and argv for as long as it lives, so they are static like the
    // application itself.
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// A project with one area of 100,000 rings of 20 points scattered over 10 km, and the map
// showing all of it or 1 % of its area.
struct TAreaScene {
    vx::test::TMapTestProject project;
    vx::TPainterMap map;
    // Declared after project, which its initialiser reads. The constructor hands it the address of
    // this object's own map, so a scene must stay where it was built.
    vx::TvxPMPainterAreas layer{project.project.get()};

    TAreaScene() {
        auto area = std::make_unique<vx::test::TOutlinesArea>(makeFloat2d(0, 0));
        uint32_t seed = 75;
        const auto next = [&] {
            // The product wraps at 32 bits and the upper 24 bits give a number from 0 up to, but
            // not including, 1. The fixed start value yields the same rings on every run.
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) / 16777216.0;
        };
        for (int i = 0; i < OUTLINES; ++i) {
            const double cx = next() * 10000, cy = next() * 10000, r = 5 + next() * 20;
            std::vector<vx::TFloat2d> ring;
            for (int k = 0; k < VERTICES; ++k) {
                // Dividing by 19 rather than 20 brings the last point round to the first, so the
                // ring closes without an extra leg.
                const double t = 2 * M_PI * k / (VERTICES - 1);
                ring.push_back(makeFloat2d(cx + r * std::cos(t), cy + r * std::sin(t)));
            }
            area->addOutline(ring);
        }
        project.project->getAreas().addArea(std::move(area));
        map.setSize(SIDE, SIDE);
        layer.m_map = &map;
    }
    void show(double Afraction) {
        // The root turns a share of the area into one of the side: 0.01 gives 1000 units, from
        // 4500 to 5500 on both axes.
        const double side = 10000 * std::sqrt(Afraction);
        map.updaterect(makeFloat2d(5000 - side / 2, 5000 - side / 2),
                       makeFloat2d(5000 + side / 2, 5000 + side / 2));
    }
    // The same rings, converted once, as plain polylines.
    std::vector<std::vector<QPoint>> transformed() const {
        std::vector<std::vector<QPoint>> rings;
        const vx::TDBOutlines& ols =
            *dynamic_cast<vx::TvxPMAreaOutlineAbstract&>(*project.project->getAreas().getArea(1)).getOLs();
        // Outlines and their points count from 1. The points can go to the map as they are because
        // the area sits at (0, 0).
        for (int32_t i = 1; i <= ols.maxind(); ++i) {
            std::vector<QPoint> ring;
            for (int32_t k = 1; k <= ols.getOutline(i)->count(); ++k)
                ring.push_back(map.getPixelGlobal(ols.getOutline(i)->item2d(k)));
            rings.push_back(std::move(ring));
        }
        return rings;
    }
};

TAreaScene& scene() {
    application();
    static TAreaScene s;
    return s;
}

void BM_AreaLayer(benchmark::State& Astate) {
    TAreaScene& s = scene();
    s.show(Astate.range(0) == 100 ? 1.0 : 0.01);
    QImage image(SIDE, SIDE, QImage::Format_RGB32);
    for (auto _ : Astate) {
        image.fill(Qt::white);
        QPainter painter(&image);
        vx::TCanvas canvas(painter);
        s.layer.paintBuffer(canvas);
    }
    // Counts every ring, in view or not, so the rates of both ring benchmarks compare directly.
    Astate.SetItemsProcessed(Astate.iterations() * OUTLINES);
}
BENCHMARK(BM_AreaLayer)->Arg(100)->Arg(1)->Unit(benchmark::kMillisecond);

// The yardstick: QPainter drawing the pre-transformed polylines, all of them.
void BM_QPainterPolylines(benchmark::State& Astate) {
    TAreaScene& s = scene();
    s.show(Astate.range(0) == 100 ? 1.0 : 0.01);
    const auto rings = s.transformed();
    QImage image(SIDE, SIDE, QImage::Format_RGB32);
    for (auto _ : Astate) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QPen(QColor(204, 204, 204), 0));
        for (const auto& ring : rings)
            painter.drawPolyline(ring.data(), static_cast<int>(ring.size()));
    }
    Astate.SetItemsProcessed(Astate.iterations() * OUTLINES);
}
BENCHMARK(BM_QPainterPolylines)->Arg(100)->Arg(1)->Unit(benchmark::kMillisecond);

// One drag step of the project map over 100 x 100 sectors of 4 x 4 cells: the move, the
// layers' update and the repaint of the buffer.
void BM_DragStep(benchmark::State& Astate) {
    application();
    vx::test::TMapTestProject project;
    // Rows run along y and columns along x: i = 2, j = 3 makes sector (3, 4) from (300, 200) to
    // (400, 300).
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j)
            project.addSector(i + 1, j + 1, makeFloat2d(j * 100.0, i * 100.0),
                              makeFloat2d(j * 100.0 + 100, i * 100.0 + 100), 4, 4);
    vx::TvxPMPainterControl control(nullptr, project.project.get());
    control.resize(SIDE, SIDE);
    control.setAppearance(vx::MAP_APPEARANCE_CELLGRID);
    // One paint ahead of the loop keeps the first paint out of the timing.
    control.grab();
    auto send = [&](QEvent::Type Atype, QPoint Aat) {
        QMouseEvent event(Atype, QPointF(Aat), QPointF(Aat), Qt::LeftButton,
                          Atype == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&control, &event);
    };
    send(QEvent::MouseMove, QPoint(500, 500));
    send(QEvent::MouseButtonPress, QPoint(500, 500));
    int x = 500;
    for (auto _ : Astate) {
        // Steps right by 3 and jumps back past 700: 500 reaches 701 after 67 moves, then goes to
        // 501, so the pointer stays inside the control.
        x += (x > 700) ? -200 : 3;
        send(QEvent::MouseMove, QPoint(x, 500));
        control.grab();
    }
    send(QEvent::MouseButtonRelease, QPoint(x, 500));
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

} // namespace
