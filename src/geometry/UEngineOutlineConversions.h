#pragma once

#include <memory>

#include "geometry/UDBOutlineAbstract.h"

namespace vx {

class TDBOutlines;
class TPolyline2D;
class TPolygon2D;
class TPolyline3D;
class TPolygon3D;
class TPolyMesh2D;
class TClipperPolygon;
class TMICMesh;

// Engine geometry into outlines of the class the caller names (null when that is no
// outline kind that can be made without arguments). Points come in the engine's order
// with flag 0; a closed outline gets its first point again at the end; a reversed one
// takes the points last to first, is closed and marked as a hole, which turns the
// engine's clockwise holes into the counter-clockwise holes outlines keep.

std::unique_ptr<TDBOutlineAbstract> polyline2DToOutline(const TPolyline2D& Apolyline,
                                                        TDBOutlineClass AoutlineClass);
std::unique_ptr<TDBOutlineAbstract> polygon2DToOutline(const TPolygon2D& Apolygon,
                                                       TDBOutlineClass AoutlineClass);
std::unique_ptr<TDBOutlineAbstract> polygon2DToOutlineReversed(const TPolygon2D& Apolygon,
                                                               TDBOutlineClass AoutlineClass);
// Heights go into 3-D outline kinds; a plan kind keeps x and y.
std::unique_ptr<TDBOutlineAbstract> polyline3DToOutline(const TPolyline3D& Apolyline,
                                                        TDBOutlineClass AoutlineClass);
std::unique_ptr<TDBOutlineAbstract> polyline3DToOutline3d(const TPolyline3D& Apolyline);
std::unique_ptr<TDBOutlineAbstract> polyline3DToOutlineXY(const TPolyline3D& Apolyline,
                                                          TDBOutlineClass AoutlineClass);
std::unique_ptr<TDBOutlineAbstract> polygon3DToOutline(const TPolygon3D& Apolygon,
                                                       TDBOutlineClass AoutlineClass);
std::unique_ptr<TDBOutlineAbstract> polygon3DToOutlineXY(const TPolygon3D& Apolygon,
                                                         TDBOutlineClass AoutlineClass);
std::unique_ptr<TDBOutlineAbstract> polygon3DToOutline2d(const TPolygon3D& Apolygon);
std::unique_ptr<TDBOutlineAbstract> clipperPolygonToOutline(const TClipperPolygon& Apolygon,
                                                            TDBOutlineClass AoutlineClass);
std::unique_ptr<TDBOutlineAbstract> clipperPolygonToOutlineReversed(const TClipperPolygon& Apolygon,
                                                                    TDBOutlineClass AoutlineClass);

void clipperPolygonAddXY(TClipperPolygon& Apolygon, double Ax, double Ay);
// Shoelace area of the plan projection: positive counter-clockwise, 0 without points.
double polygon3DSignedAreaXY(const TPolygon3D& Apolygon);
// The mean of the corners; the zero vector without points.
TFloat3d polygon3DCenter(const TPolygon3D& Apolygon);
// The plan box; false (corners untouched) for a polygon without points.
bool polygon3DBoundsXY(const TPolygon3D& Apolygon, TFloat2d& Amin, TFloat2d& Amax);

// Every polygon of the mesh as an outline with id Aid appended to Aoutlines, holes
// reversed.
void polyMesh2DToOutlines(const TPolyMesh2D& Amesh, TDBOutlines& Aoutlines, TDBOutlineClass AoutlineClass,
                          int32_t Aid);
// The polygons of a set's clipper mesh, else those of its plan polygon mesh (id 0), holes
// reversed; nothing for a set with neither.
void micMeshAddToOutlines(const TMICMesh& Amesh, TDBOutlines& Aoutlines, TDBOutlineClass AoutlineClass);
std::unique_ptr<TDBOutlines> micMeshToOutlines(const TMICMesh& Amesh, TDBOutlineClass AoutlineClass);

} // namespace vx
