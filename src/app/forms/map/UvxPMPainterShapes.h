#pragma once

// What the project layers that pick and snap (trees, buildings, environments) share: their
// colours, a ring drawn in one stroke with its vertex marks, and the snap to the points of
// a point store.

#include "ui/canvas/UCanvas.h"

#include <QPoint>

#include <cstdint>
#include <vector>

namespace vx {

class TDBOutlineAbstract;
class TDBSortPointsAbstract;
class TPainterMap;
struct TPainterSnapData;

inline constexpr TColor PAINTER_RED = 255;
inline constexpr TColor PAINTER_ORANGE = 39372;        // 204, 153, 0
inline constexpr TColor PAINTER_BROWN = 21913;         // 153, 85, 0
inline constexpr TColor PAINTER_LIGHT_GREY = 13421772; // 204, 204, 204
inline constexpr TColor PAINTER_DARK_GREY = 5592405;   // 85, 85, 85

// The colour of the vertex marks on a line of Acolor.
TColor painterLighter(TColor Acolor);

// The pixels of the global points of an outline, converted in one pass.
void globalPixels(const TPainterMap& Amap, const TDBOutlineAbstract& Aoutline, std::vector<QPoint>& pixels);
// One line through Apixels in Acolor, then a vertex mark on every pixel in the lighter
// colour.
void drawMarkedLine(TCanvas& Acanvas, const std::vector<QPoint>& Apixels, TColor Acolor);

// Whether the pixel Apixel lies within 3 pixels of (Axx, Ayy) along both axes.
inline bool inSnapWindow(QPoint Apixel, int32_t Axx, int32_t Ayy) {
    return Axx - 4 < Apixel.x() && Apixel.x() < Axx + 4 && Ayy - 4 < Apixel.y() && Apixel.y() < Ayy + 4;
}
// The first point of the store (global coordinates) in the snap window of the pixel gives
// the snap: the point in local coordinates, the store and the point's id. False when none.
bool snapToPoints(const TPainterMap& Amap, TDBSortPointsAbstract& Apoints, int32_t Axx, int32_t Ayy,
                  TPainterSnapData& newsnapdata);

} // namespace vx
