#pragma once

// Triangles, points and colours moved between the engine's objects and the program's mesh
// objects. The engine triangulates; these functions decide how its points become vertices
// (each engine point once, in order of first use, where triangles share points) and how its
// triangles become index entries. Engine indices count from 0, vertex numbers from 1.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UUtils2d.h"
#include "core/UUtilsMatrix.h"
#include "core/UoglColor.h"

namespace vx {

class TBIMObject;
class TIfcGeometry3D;
class TIfcObject;
class TIfcPropertySet;
class TIfcRepresentation;
class TColor4;
class TDBFloat2d;
class TDBInt;
class TImageSource;
class TMaterial;
class TMesh;
class TPointD3Array;
class TPolygon3D;
class TPolyMesh2D;
class ToglInstanzStatic;
class ToglMaterial;
class ToglObject;
class ToglObjectIndices;
class ToglVertices;

// The texture mapping of polygon triangulations that follows a vertical wall's own plane.
inline constexpr int32_t TRIANGULATE_WALL_MAPPING = 3;

// Triangulates the polygon into Aindices (an item list of Aobject). With mode 3 every point
// on the polygon's vertical plane gets the texture coordinates (up, right) along that plane;
// any other point (x, y); both scaled by AscaleU and AscaleV. False for fewer than 3 points
// or a failed triangulation; true, adding nothing, when there are no triangles.
bool polygon3DTriangulateIntoItem(const TPolygon3D& Apolygon, ToglObject& Aobject,
                                  ToglObjectIndices& Aindices, int32_t Amode, double AscaleU, double AscaleV,
                                  bool Adir);
// The same into the index list of item Aind.
bool polygon3DTriangulateIntoIndex(const TPolygon3D& Apolygon, ToglObject& Aobject, int32_t Aind,
                                   int32_t Amode, double AscaleU, double AscaleV, bool Adir);
// The same into the object's triangle item of that material (made when missing); an item
// that stays empty is taken away again.
bool polygon3DTriangulateInto(const TPolygon3D& Apolygon, ToglObject& Aobject, ToglMaterial* Amaterial,
                              int32_t Amode, double AscaleU, double AscaleV, bool Adir);

// Triangulates the plan polygons into the object's triangle item of that material; heights
// and texture coordinates from AgetZUV, else height 0 and (x, y). False, adding nothing,
// when there are no triangles.
bool polyMesh2DTriangulateInto(const TPolyMesh2D& Amesh, ToglObject& Aobject, ToglMaterial* Amaterial,
                               const TGetZUVProc& AgetZUV);
// The same triangulation as plain lists: each point used once appended to Apoints, three
// 1-based point numbers per triangle appended to Aindices. False when there are no triangles.
bool polyMesh2DTriangulateToLists(const TPolyMesh2D& Amesh, TDBFloat2d& Apoints, TDBInt& Aindices);

// A new mesh object holding the mesh in one triangle item of the material; null for a mesh
// without triangles.
std::unique_ptr<ToglObject> meshToObject(const TMesh& Amesh, ToglMaterial* Amaterial, bool Aseparate);
// A new triangle item of the material holding the mesh; nothing for a mesh without triangles.
void meshAddItemToObject(const TMesh& Amesh, ToglObject& Aobject, ToglMaterial* Amaterial, bool Aseparate);
// The mesh's triangles into item Aind. Separate: three new vertices per triangle, none
// shared. Otherwise every mesh point becomes a vertex, in order, and triangles share them.
void meshAddToObject(const TMesh& Amesh, ToglObject& Aobject, int32_t Aind, bool Aseparate);

// Every point of the array appended as a vertex position, first to last.
void pointArrayAddVertices(const TPointD3Array& Apoints, ToglVertices& Avertices);
// The same with each point moved by the matrix (rotation, scale and translation; no
// perspective division).
void pointArrayAddVerticesTransformed(const TPointD3Array& Apoints, ToglVertices& Avertices,
                                      const TMatrix& Amatrix);

// A new opaque engine colour of the colour's red, green and blue (its alpha is not used).
std::unique_ptr<TColor4> color4FromOglColor(const ToglColor& Acolor);
// The colour's bytes as 0x00RRGGBB, or as 0x00BBGGRR in Windows order.
int32_t color4ToInteger(const TColor4& Acolor, bool AwindowsOrder);

// The resolved path of the source's picture file with "\\" separators; empty without a file.
std::string imageSourceResolvedText(const TImageSource& AimageSource);
// The material's name; an unnamed material is called "Farbe $RRGGBB" after its colour.
std::string materialDisplayName(const TMaterial& Amaterial);
// The registry's material of the material's colour (found or added; its alpha byte is 0, as
// the packed colour has none), with the flags, alpha blending and line width 1.
ToglMaterial* materialToOglMaterial(const TMaterial& Amaterial, uint16_t Aflags);

// IFC geometry of mesh objects: one B-rep per triangle item with entries, over the object's
// whole vertex array, with an IFC material named after the item material's construction and
// coloured by it (by AtextureColor where the material has a texture). Empty without vertices.
std::vector<std::unique_ptr<TIfcGeometry3D>> oglObjectToIfcGeometries(const ToglObject& Aobject,
                                                                      const ToglColor& AtextureColor);
// Adds each geometry, in order, placed by AlocalToGlobal.
void ifcAddSegments(const std::vector<std::unique_ptr<TIfcGeometry3D>>& Ageometries,
                    const TMatrix& AlocalToGlobal, TIfcRepresentation& Arepresentation);
// For each instance in order, every geometry in order placed by the instance's matrix
// (hidden instances too: what is drawn is the viewer's business, not the model's).
void ifcAddInstancedSegments(const std::vector<std::unique_ptr<TIfcGeometry3D>>& Ageometries,
                             const ToglInstanzStatic& Ainstances, TIfcRepresentation& Arepresentation);
void oglObjectToIfcRepresentation(const ToglObject& Aobject, const ToglColor& AtextureColor,
                                  const TMatrix& AlocalToGlobal, TIfcRepresentation& Arepresentation);
// A new representation of the object's triangles, added to the IFC object.
void ifcAddOglObject(TIfcObject& AifcObject, const ToglObject& Aobject, const TMatrix& AlocalToGlobal,
                     const ToglColor& AtextureColor);
// Adds each property set, in order.
void ifcAddPropertySets(TIfcObject& AifcObject, const std::vector<std::unique_ptr<TIfcPropertySet>>& Asets);
// The BIM object's IFC class ("IfcWall", ...) as an import wrote it; "Unknown" without one or
// for nil.
std::string bimIfcObjectTypeText(const TBIMObject* AbimObject);
// The BIM object's values as property sets, references followed Adepth deep; nothing for nil.
void ifcFillFromBIM(TIfcObject& AifcObject, const TBIMObject* AbimObject, int32_t AresolveReferenceCounter);

} // namespace vx
