#pragma once

// The services behind the catalogue's point chains, polygon sets and triangulators. Indices
// count from 0; a reference of another class, or an index out of range, gives 0, an empty
// value or nothing done.

#include <cstdint>

namespace vx::morvex {

// Point chains. Points cross as point handles.
int64_t polyline2DCreate();
int64_t polyline2DGet(int32_t AinitialSize);
int64_t polygon2DCreate();
int64_t polygon2DGet(int32_t AinitialSize);
int64_t polygon3DCreate();
int64_t polygon3DGetEmpty();
int64_t polygon3DGet(int32_t AinitialSize);
int64_t polyline3DCreate();
int64_t polyline3DGetEmpty();
int64_t polyline3DGet(int32_t AinitialSize);
int64_t clipperPolygonGet(int32_t AinitialSize);
int32_t chainNumPoints(int64_t Aself);
int64_t chain2PointAt(int64_t Aself, int32_t Aindex);
void chain2Add(int64_t Aself, int64_t Apoint);
int64_t chain2BBox(int64_t Aself);
void chainRemoveAt(int64_t Aself, int32_t Aindex);
void chainInvert(int64_t Aself);
double ring2Area(int64_t Aself); // signed: negative for holes
double ring2Perimeter(int64_t Aself);
int32_t ring2IsHole(int64_t Aself);
int64_t chain3PointAt(int64_t Aself, int32_t Aindex);
int64_t chain3PointXYAt(int64_t Aself, int32_t Aindex);
// Writes x, y and z as three doubles at the address Aaddress.
void chain3RawPointAt(int64_t Aself, int64_t Aaddress, int32_t Aindex);
void chain3SetPointAt(int64_t Aself, int32_t Aindex, int64_t Apoint);
void chain3Add(int64_t Aself, int64_t Apoint);
int64_t chain3BBox2D(int64_t Aself);
int64_t chain3BBox3D(int64_t Aself);
void chain3Pan(int64_t Aself, int64_t Avector);
int64_t polygon3DXYPolygon(int64_t Aself);
// Signed area of the shadow on plane XY (0), XZ (1) or YZ (2).
double polygon3DArea(int64_t Aself, int32_t Aplane);
int64_t polygon3DCentroid(int64_t Aself);
// Keeps the first point and every point at least Atolerance from the last point kept; a
// chain that shrinks to a single point is emptied.
void polyline3DThin(int64_t Aself, double Atolerance);

// Sets of 2-D rings: polygon meshes and clipper meshes.
int64_t polyMesh2DCreate();
int64_t polyMesh2DGet();
int64_t polyMesh2DRequestObject(int64_t Aself);
int64_t clipperMeshGet();
int64_t clipperMeshID(int64_t Aself);
void clipperMeshSetID(int64_t Aself, int64_t Aguid);
int32_t ringSetTotalNumPoints(int64_t Aself);
int32_t ringSetNumPolygons(int64_t Aself);
int64_t ringSetPolygonAt(int64_t Aself, int32_t Aindex);
void ringSetAdd(int64_t Aself, int64_t Apolygon);
void ringSetAddSet(int64_t Aself, int64_t Aset);
int64_t ringSetBBox(int64_t Aself);
int32_t ringSetIsPointInside(int64_t Aself, int64_t Apoint);
double ringSetArea(int64_t Aself); // fills less holes
double ringSetAreaFills(int64_t Aself);
double ringSetAreaHoles(int64_t Aself); // positive
double ringSetPerimeter(int64_t Aself);
// Index of the first fill that covers the hole, -1 when none does.
int32_t ringSetFirstFillContaining(int64_t Aself, int64_t Ahole);

// Triangulators. Triangles turn counter-clockwise (2-D) or counter-clockwise seen against
// the polygon's normal (3-D).
int64_t tesselator2DGet();
void tesselator2DTriangulateMesh(int64_t Aself, int64_t Amesh);
void tesselator2DTriangulatePolygon(int64_t Aself, int64_t Apolygon);
int64_t tesselator3DGet();
void tesselator3DAddPolygon(int64_t Aself, int64_t Apolygon);
void tesselator3DAddHole(int64_t Aself, int64_t Ahole);
int32_t tesselator3DTriangulate(int64_t Aself);
int32_t tesselatorNumTriangles(int64_t Aself);
void tesselatorTriangleAt(int64_t Aself, int32_t* AaimA, int32_t* AaimB, int32_t* AaimC, int32_t Aindex);
int32_t tesselatorNumPoints(int64_t Aself);
int64_t tesselator2DPointAt(int64_t Aself, int32_t Aindex);
int64_t tesselator3DPointAt(int64_t Aself, int32_t Aindex);

// Polygon sets and their operation trees.
int64_t micMeshFromClipper(int64_t Amesh);
int64_t micMeshFromPolyMesh(int64_t Amesh);
int64_t micMeshID(int64_t Aself);
int32_t micMeshTotalNumPoints(int64_t Aself);
int64_t micMeshBBox(int64_t Aself);
double micMeshArea(int64_t Aself);
double micMeshPerimeter(int64_t Aself);
int32_t micMeshMeetsBox(int64_t Aself, int64_t Abox);
int32_t micMeshHasClipper(int64_t Aself);
int64_t micMeshClipper(int64_t Aself);
void micMeshSetClipper(int64_t Aself, int64_t Amesh);
int32_t micMeshHasPolyMesh(int64_t Aself);
int64_t micMeshPolyMesh(int64_t Aself);
void micMeshSetPolyMesh(int64_t Aself, int64_t Amesh);
int64_t micMeshTryIntersect(int64_t Aself, int64_t Abox);
int64_t micMeshClip(int32_t Aoperation, int64_t Aleft, int64_t Aright, int32_t AdeepCopy);
int64_t micMeshClipList(int32_t Aoperation, int64_t Aleft, int64_t Arights);
int64_t micInfoTask(int64_t Aself);
int64_t micInfoMesh(int64_t Aself);
int64_t micTaskTrivial(int64_t Amesh);
int64_t micTaskContainer(int64_t Ameshes);
int64_t micTaskOffset(int64_t Asource, double Aoffset);
int64_t micTaskFusion(int64_t Asource);
int64_t micTaskUnaryIntersection(int64_t Asource);
int64_t micTaskUnion(int64_t Aleft, int64_t Aright);
int64_t micTaskIntersection(int64_t Aleft, int64_t Aright);
int64_t micTaskDifference(int64_t Aleft, int64_t Aright);
int64_t micTaskMultiUnion(int64_t Aterms);
int64_t micTaskMultiDifference(int64_t Aminuend, int64_t Asubtrahends);
int64_t micTaskMultiOffset(int64_t Asources, double Aoffset);
void micTaskCalculate(int64_t Aself);
void micTaskReset(int64_t Aself);
int32_t micTaskState(int64_t Aself);
int32_t micTaskNumResults(int64_t Aself);
int64_t micTaskResultAt(int64_t Aself, int32_t Aindex);
double micTaskResultArea(int64_t Aself);
int64_t micTaskBBox(int64_t Aself);
int32_t micTaskFindIndex(int64_t Aself, int64_t Amesh); // -1 when not among the results
void micTaskAppendInformation(int64_t Aself, int64_t* AaimInfos, int32_t AresultIndex);

} // namespace vx::morvex
