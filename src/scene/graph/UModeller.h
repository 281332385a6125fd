#pragma once

// Small meshes and profile outlines made on request: the coordinate cross of object
// previews, arrow heads, boxes, a sphere, a camera's viewing pyramid, lines and strips
// along alignments, curtains down to the terrain, a sky box, a textured rectangle, and
// circle, ring and rectangle profiles.

#include "core/UBBox.h"
#include "core/UUtils2d.h"
#include "core/UUtilsMatrix.h"

#include <cstdint>
#include <memory>

namespace vx {

class TDBAbstractSortFloat2d;
class TGridInterface;
class TDBOutline3dAbstract;
class TDBOutlineAbstract;
class TDBOutlines;
class TDBSortFloat;
class TKMInterface;
class TXMLTag;
class ToglInstanzStatic;
class ToglMaterial;
class ToglNode;
class ToglObject;
class ToglVertices;

// Every operation is static. Operations that make their mesh put a new object into the
// given reference (freeing what it held); those that add to a mesh need one there.
class TModeller {
public:
    TModeller() = delete;

    // Profiles of at most this many segments are made from XML; more are cut to it.
    static constexpr int32_t MAX_PROFILE_SEGMENTS = 3600;

    // Axes of 2.5 m with arrow heads, a ground grid of ±50 m, with a ground plane when
    // Aplane.
    static void ks(std::unique_ptr<ToglObject>& obj, bool Aplane);
    // A cone of 8 sides from the base circle at Apos · (Ab − Aa) − Alength to the tip at
    // Apos · (Ab − Aa) from Aa.
    static void arrow(const TFloat3d& Aa, const TFloat3d& Ab, ToglMaterial* Amaterial, ToglObject& Aobject,
                      double Apos, double Alength, double AwidthX, double AwidthZ);
    // A flat triangle in the same place, with the shaft from Aa when Aline.
    static void arrow2d(const TFloat3d& Aa, const TFloat3d& Ab, ToglMaterial* Amaterial, ToglObject& Aobject,
                        double Apos, double Alength, double AwidthX, double AwidthZ, bool Aline);
    // The unit arrow along x that normal displays place.
    static void normalsArrow(ToglObject& Aobject);
    // For each vertex with a normal, a line a third of a metre along it in Aobject and an
    // instance of Aarrow at the line's end in a new multi content of Aarrows, which keeps
    // the content only when it got an instance.
    static void normals(const ToglVertices& Avertices, ToglObject* Aarrow, ToglObject& Aobject,
                        ToglNode& Aarrows);

    static void addBox(const TBBox3d& Abox, const TMatrix& Amatrix, ToglMaterial* Amaterial,
                       ToglObject& Aobject);
    static void box(const TBBox3d& Abox, const TMatrix& Amatrix, ToglMaterial* Amaterial,
                    std::unique_ptr<ToglObject>& obj);
    // One box per instance, visible or not.
    static void box(const TBBox3d& Abox, const ToglInstanzStatic& Ainstances, ToglMaterial* Amaterial,
                    std::unique_ptr<ToglObject>& obj);
    // A cube of edge 2 · Asize around the origin over eight shared vertices.
    static void box(double Asize, ToglMaterial* Amaterial, std::unique_ptr<ToglObject>& obj);
    static void shpere(double Asize, int32_t Asegments, ToglMaterial* Amaterial,
                       std::unique_ptr<ToglObject>& obj);
    // The pyramid from the camera at (AdeltaR, AdeltaS, 0) looking along the horizontal and
    // vertical angles (radians; a positive vertical angle looks down) with the two opening
    // angles, Asize deep.
    static void frustum(double AdeltaR, double AdeltaS, double AhorizontOffset, double AhorizontApex,
                        double AverticalOffset, double AverticalApex, double Asize, ToglMaterial* Amaterial,
                        std::unique_ptr<ToglObject>& obj);
    // A line through the axis points of the stations, with offsets from Atdc and height
    // offset Adz; stations the axis cannot place are bridged.
    static void spline(TKMInterface& Akm, const TDBSortFloat& Astats, const TDBAbstractSortFloat2d& Atdc,
                       double Adz, ToglMaterial* Amaterial, std::unique_ptr<ToglObject>& obj);
    // The triangulated area between two outlines, added to the object; a failure is
    // logged as a warning and leaves the object as it was.
    static void prepareOutineWithTesselator(ToglObject& Aobject, ToglMaterial* Amaterial,
                                            const TDBOutlineAbstract& Aouter,
                                            const TDBOutlineAbstract& Ainner,
                                            const TGetZUVProc& AgetZUVEvent);
    // A strip between the left and right lines, textured along the centre line (texture
    // u = station · Amul, v 0 left and 1 right). A left point flagged 1 ends a strip.
    // Nothing when the three lines differ in point count.
    static void prepareLine(ToglObject& Aobject, ToglMaterial* Amaterial, double Amul,
                            const TDBOutlineAbstract& Acenter, const TDBOutlineAbstract& Aleft,
                            const TDBOutlineAbstract& Aright, const TGetZProc& AgetZ);
    static void prepareLine(ToglObject& Aobject, ToglMaterial* Amaterial, double Amul,
                            const TDBOutlineAbstract& Acenter, const TDBOutline3dAbstract& Aleft,
                            const TDBOutline3dAbstract& Aright);
    // The 3-D outline as a polyline; the object is made when the reference is empty.
    static void prepareLine(const TDBOutline3dAbstract& Aoutline, ToglMaterial* Amaterial,
                            std::unique_ptr<ToglObject>& line);
    static void prepareLines(const TDBOutlines& Aoutlines, ToglMaterial* Amaterial,
                             std::unique_ptr<ToglObject>& lines);
    // A curtain from the 3-D outline down to the grid's heights.
    static void prepareProjection(const TDBOutline3dAbstract& Aoutline, const TGridInterface& Agrid,
                                  ToglMaterial* Amaterial, std::unique_ptr<ToglObject>& projection);
    static void prepareProjections(const TDBOutlines& Aoutlines, const TGridInterface& Agrid,
                                   ToglMaterial* Amaterial, std::unique_ptr<ToglObject>& projection);
    // A cube of edge Alen around the origin, its inside textured by the six sky pictures.
    static void skybox(double Alen, std::unique_ptr<ToglObject>& obj);
    static void rectangexz(double Aheight, double Awidth, ToglMaterial* Amaterial,
                           std::unique_ptr<ToglObject>& obj);

    // An + 1 points counter-clockwise from the lowest point back to it.
    static std::unique_ptr<TDBOutlines> getProfilsArc(double Aradius, double ApanX, double ApanY, int32_t An);
    // The outer circle forwards, the inner one backwards, closed.
    static std::unique_ptr<TDBOutlines> getProfilsArcWithThickness(double Aradius, double Athickness,
                                                                   double ApanX, double ApanY, int32_t An);
    // From "diam" (the inner diameter), "thickness", "deltax", "deltay" and "n" (3 to
    // MAX_PROFILE_SEGMENTS; a cut above is logged).
    static std::unique_ptr<TDBOutlines> getProfilsArc(const TXMLTag& Axmltag);
    static std::unique_ptr<TDBOutlines> getProfilsRect(double Awidth, double Aheight, double ApanY);
};

} // namespace vx
