#pragma once

#include <memory>

namespace vx {

class TDBOutlineAbstract;
class TDBOutlines;
class TDBPolygonAbstract;
class TPolygon2D;
class TPolygon3D;
class TPolyMesh2D;
class TPolyline2D;
class TPolyline3D;
class TClipperPolygon;

// Outlines handed to the engine: every function makes a new engine object that the caller
// owns. Polygons leave out the stored closing point (the engine closes them itself);
// polylines take every point. Flags and ids stay behind.

std::unique_ptr<TPolygon2D> toPolygon2D(const TDBOutlineAbstract& Aoutline);
std::unique_ptr<TPolygon2D> toPolygon2DReversed(const TDBOutlineAbstract& Aoutline);
// Heights from 3-D outlines and 3-D polygons, 0 for any other outline.
std::unique_ptr<TPolygon3D> toPolygon3D(const TDBOutlineAbstract& Aoutline);
std::unique_ptr<TPolyMesh2D> toPolyMesh2D(const TDBOutlineAbstract& Aoutline);
std::unique_ptr<TPolyline2D> toPolyline2D(const TDBOutlineAbstract& Aoutline);
// Heights from 3-D outlines, 0 for any other outline.
std::unique_ptr<TPolyline3D> toPolyline3D(const TDBOutlineAbstract& Aoutline);
std::unique_ptr<TClipperPolygon> toClipperPolygon(const TDBOutlineAbstract& Aoutline);
// A polygon over a point store goes in reverse order (the shape index hands holes so).
std::unique_ptr<TClipperPolygon> toClipperPolygon(const TDBPolygonAbstract& Apolygon);
// One polygon per outline in list order; holes reversed, so that they turn clockwise.
std::unique_ptr<TPolyMesh2D> toPolyMesh2D(const TDBOutlines& Aoutlines);

} // namespace vx
