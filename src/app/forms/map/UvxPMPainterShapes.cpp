/*
 * Turns stored geometry into pixels for the map layers, to draw it and to find points near the
 * pointer. An outline passes through globalPixels into a vector that drawMarkedLine then strokes,
 * while snapToPoints converts a store's points one at a time and compares them on screen.
 */
#include "app/forms/map/UvxPMPainterShapes.h"

#include "app/forms/map/UPainterControl.h"
#include "geometry/UDBOutlineAbstract.h"
#include "geometry/UDBPolygonPoints.h"
#include "ui/UCanvasHelper.h"
#include "ui/UPalette.h"

namespace vx {

TColor painterLighter(TColor Acolor) {
    return scaleColor(Acolor, 125);
}

void globalPixels(const TPainterMap& Amap, const TDBOutlineAbstract& Aoutline, std::vector<QPoint>& pixels) {
    const int32_t count = Aoutline.count();
    // Resizing to the outline's count lets a caller reuse one vector for several outlines. Items
    // count from 1, pixels from 0.
    pixels.resize(static_cast<size_t>(count));
    for (int32_t i = 1; i <= count; ++i)
        pixels[static_cast<size_t>(i - 1)] = Amap.getPixelGlobal(Aoutline.item2d(i));
}

void drawMarkedLine(TCanvas& Acanvas, const std::vector<QPoint>& Apixels, TColor Acolor) {
    if (Apixels.empty())
        return;
    TCanvasHelper::setPen(Acanvas, Acolor, 1, TPenStyle::psSolid);
    Acanvas.polyline(Apixels);
    // The marks come after the line so that they lie on top of it.
    TCanvasHelper::setPenColor(Acanvas, painterLighter(Acolor));
    for (const QPoint& pixel : Apixels)
        drawMarker(Acanvas, pixel, 1);
}

bool snapToPoints(const TPainterMap& Amap, TDBSortPointsAbstract& Apoints, int32_t Axx, int32_t Ayy,
                  TPainterSnapData& newsnapdata) {
    for (int32_t i = 1; i <= Apoints.maxind(); ++i) {
        const TFloat2d& point = *Apoints.getItem2dData(i);
        if (!inSnapWindow(Amap.getPixelGlobal(point), Axx, Ayy))
            continue;
        newsnapdata.point = Amap.globloc().makeLocal(point);
        newsnapdata.source.obj = &Apoints;
        newsnapdata.source.index = Apoints.getItemIdData(i);
        return true;
    }
    return false;
}

} // namespace vx
