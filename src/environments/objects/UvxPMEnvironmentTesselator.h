#pragma once

// Turns one shape of an environment into the mesh of one 3-D object: bands along its lines
// and borders, thin lines for hairline borders, and a fill, in the style materials of the
// environment. With a terrain grid the meshes lie on the terrain; without one they are
// flat at height 0. Meshes are relative to the project's zero point.

#include <cstdint>

#include "core/UUtils2d.h"

namespace vx {

class TDBOutlineAbstract;
class TDBOutlines;
class TDBShapes;
class TDBShapeSource;
class TDBSortIntGuidMap;
class TGridInterface;
class TGridProjectSectorInterface;
class ToglMaterial;
class ToglObject;
class TvxPMEnvironmentAbstract;
class TvxPMEnvironmentMaterials;
class TvxPMProjectInterface;
struct TStyleBorderParams;
struct TStyleFillParams;
struct TStyleLineParams;

// Material flags of the environment meshes: filtered textures, depth test, back faces
// culled; unlit, and no depth written.
inline constexpr uint16_t ENVIRONMENT_MESH_FLAGS = 672;

struct TvxPMEnvironmentTesselator {
    TvxPMEnvironmentMaterials* m_materials = nullptr;
    // Fills are cut out of the terrain grid's own mesh.
    bool m_gridenv = false;
    TvxPMEnvironmentAbstract* m_environment = nullptr;
    TDBShapes* m_shapes = nullptr;
    TDBSortIntGuidMap* m_shapesId = nullptr;
    TDBShapeSource* m_source = nullptr;
    // 0-based as the shape index stores it; -1 when none.
    int32_t m_shapeId = -1;
    // The shape id the last object stands for in its data source.
    int32_t m_generatedShapeId = -1;
    TFloat2d m_zero{};
    double m_zeroz = 0.0;
    double m_texscale = 0.0;

    // Aproject (may be null) gives the zero point and the terrain.
    void init(TvxPMProjectInterface* Aproject, TvxPMEnvironmentMaterials* Amaterials, bool Agridenv);
    // Frees the project's terrain grid; the project makes it again when next asked.
    void done();
    // Binds the environment's shapes and, under the project's read lock, its offset to the
    // project's zero point.
    void setEnvironment(TvxPMEnvironmentAbstract* Aenvironment);
    // The shape of index entry Aind (1-based).
    void setShape(int32_t Aind);
    // The meshes of the shape whose first index entry is Aind, into Aobject; Aind moves past
    // the shape's entries. False when the object got no data.
    bool tesselate(int32_t& Aind, ToglObject& Aobject);

    // The terrain's height at the point (a neighbour's just off the grid); 0 without a grid.
    void getZ(const TFloat2d& Apoint, double& z);
    // Plan coordinates times m_texscale.
    void getUV(const TFloat2d& Apoint, double& u, double& v) const;
    void getZUV(const TFloat2d& Apoint, double& z, double& u, double& v);

private:
    // The project's grid, asked for once.
    TGridInterface* grid();
    TGridProjectSectorInterface* sectorGrid();
    // A band of half width As on either side of the outline: on the terrain when the grid
    // can drape it, else in plan with heights from getZ.
    void addBand(ToglObject& Aobject, ToglMaterial* Amaterial, const TDBOutlineAbstract& Aoutline, double As);
    // The outline as a thin line object, draped when the grid can.
    void addLine(ToglObject& Aobject, ToglMaterial* Amaterial, const TDBOutlineAbstract& Aoutline);
    void addFill(ToglObject& Aobject, const TDBOutlines& Aareas);
    // Borders and fill of the shape's area rings.
    void addAreas(ToglObject& Aobject, const TDBOutlines& Aareas, const TStyleBorderParams& Aborder,
                  bool Afill);
    // The shape's record, style, layer and GUID copied into a separate store; the shape id
    // it has there.
    int32_t recordShape(TDBShapeSource& Acopies, const TStyleBorderParams& Aborder,
                        const TStyleFillParams& Afill, const TStyleLineParams& Aline);

    TvxPMProjectInterface* m_project = nullptr;
    TGridInterface* m_grid = nullptr;
    bool m_gridAsked = false;
};

} // namespace vx
