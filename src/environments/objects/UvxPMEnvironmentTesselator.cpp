/*
 * Builds the meshes of one shape, in an order the caller has to keep: init, setEnvironment,
 * setShape for the entry tesselate will start at, then tesselate, and done to release the terrain.
 * tesselate copies the shape's polygons into the project's coordinates, parts them into areas and
 * lines, and hands them to addAreas and addBand, which append to the same object. Terrain access
 * goes through one cached grid, and where that grid cannot drape the geometry, plan geometry takes
 * its heights from getZ. When the object's data source keeps its own store, recordShape and the
 * polygon loop fill it.
 */
#include "environments/objects/UvxPMEnvironmentTesselator.h"

#include <memory>

#include "core/UTrustee.h"
#include "engine/MorvexBinding.h"
#include "environments/generate/UvxPMEnvironmentMaterials.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutline3d.h"
#include "geometry/UDBOutlineEngine.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UDBPolygon.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"
#include "project/UGridProjectSectorInterface.h"
#include "project/UvxPMProjectInterface.h"
#include "scene/graph/UGridInterface.h"
#include "scene/graph/UModeller.h"
#include "scene/graph/UoglMetadata.h"
#include "scene/graph/UoglMetadataSource.h"
#include "scene/objects/UoglEngineConversions.h"
#include "scene/objects/UoglObject.h"

namespace vx {

namespace {

// Draped lines get a point at least this often (map units).
constexpr double DRAPE_STEP = 10.0;
// Fill textures repeat every 200 map units.
constexpr double FILL_TEXTURE_SCALE = 0.005;
// Texture coordinates of bands run along the line at this many per map unit.
constexpr double BAND_TEXTURE_SCALE = 0.1;
// Shrunk fill rings whose ends lie farther apart than this are closed again.
constexpr double RING_CLOSE_EPS = 1e-8;
// The height offset asked of the grid's own fill mesh.
constexpr double PARTIAL_GRID_DELTA_Z = 1.0;

// Half the width of a line band: (w² + 1) / 2 for the line width w.
double lineHalfWidth(int32_t Awidth) {
    // Squaring in double keeps a large width from overflowing int32_t. Width 0 still gives 0.5, 1
    // gives 1 and 3 gives 5, so a band never collapses onto its centre line.
    const double w = Awidth;
    return (w * w + 1.0) * 0.5;
}

} // namespace

// A grid cached from an earlier project stays cached here, so done has to run before init switches
// to another project.
void TvxPMEnvironmentTesselator::init(TvxPMProjectInterface* Aproject, TvxPMEnvironmentMaterials* Amaterials,
                                      bool Agridenv) {
    m_project = Aproject;
    m_materials = Amaterials;
    m_gridenv = Agridenv;
}

void TvxPMEnvironmentTesselator::done() {
    // Both cache fields are cleared along with the grid, so that getZ cannot read the freed one
    // and grid() asks the project again.
    m_grid = nullptr;
    m_gridAsked = false;
    if (m_project)
        m_project->getResman().freeGrid();
}

void TvxPMEnvironmentTesselator::setEnvironment(TvxPMEnvironmentAbstract* Aenvironment) {
    m_environment = Aenvironment;
    m_shapes = &Aenvironment->getShapes();
    m_shapesId = &Aenvironment->getShapesId();
    m_source = &Aenvironment->getSource();
    m_shapeId = -1;
    const TFloat2d zero = Aenvironment->getZero();
    m_zero = zero;
    m_zeroz = 0.0;
    if (m_project) {
        TReadGuard<TvxPMProjectInterface> guard(*m_project);
        if (const TFloat3d* projectZero = m_project->getZero()) {
            // Polygons are stored relative to the environment's zero, and panning by this
            // difference makes them relative to the project's. With the environment at x = 500 and
            // the project at 300, a polygon point at 10 moves to 210. Without a project zero the
            // pan is the environment's zero itself.
            m_zero = makeFloat2d(zero.x - projectZero->x, zero.y - projectZero->y);
            m_zeroz = projectZero->z;
        }
    }
}

void TvxPMEnvironmentTesselator::setShape(int32_t Aind) {
    m_shapeId = m_shapes->getShapeId(Aind);
}

TGridInterface* TvxPMEnvironmentTesselator::grid() {
    // The flag, not the pointer, records the request, so a null answer is remembered too and the
    // project is not asked again for every point.
    if (!m_gridAsked && m_project) {
        m_gridAsked = true;
        m_grid = m_project->getResman().getGrid();
    }
    return m_grid;
}

TGridProjectSectorInterface* TvxPMEnvironmentTesselator::sectorGrid() {
    // Null both without a grid and with a grid of another kind. In the second case draping is off,
    // but getZ still reads heights from that grid.
    return dynamic_cast<TGridProjectSectorInterface*>(grid());
}

void TvxPMEnvironmentTesselator::getZ(const TFloat2d& Apoint, double& z) {
    const TGridInterface* terrain = grid();
    z = terrain ? terrain->getHeightExtended(Apoint) : 0.0;
}

void TvxPMEnvironmentTesselator::getUV(const TFloat2d& Apoint, double& u, double& v) const {
    // m_texscale is 0 until addFill sets it. At 0.005, x = 100 gives u = 0.5; the plan position
    // alone decides, so the texture runs on evenly from one shape to the next.
    u = Apoint.x * m_texscale;
    v = Apoint.y * m_texscale;
}

void TvxPMEnvironmentTesselator::getZUV(const TFloat2d& Apoint, double& z, double& u, double& v) {
    getZ(Apoint, z);
    getUV(Apoint, u, v);
}

void TvxPMEnvironmentTesselator::addBand(ToglObject& Aobject, ToglMaterial* Amaterial,
                                         const TDBOutlineAbstract& Aoutline, double As) {
    const TGetZProc getZProc = [this](const TFloat2d& Apoint, double& z) { getZ(Apoint, z); };
    if (TGridProjectSectorInterface* terrain = sectorGrid()) {
        std::unique_ptr<TDBOutlineAbstract> draped = terrain->createGridPolyline(Aoutline);
        // A result that is not a 3-D outline, or has fewer than two points, cannot carry a band
        // and falls through to the plan version below.
        if (auto* centre = dynamic_cast<TDBOutline3dAbstract*>(draped.get());
            centre && centre->count() >= 2) {
            // This has to come before the shifts: both side lines are derived from the centre
            // line, so they follow the terrain at the added points too.
            centre->densifyXY(DRAPE_STEP);
            TDBOutline3d left, right;
            centre->calcShift(-As, getZProc, left, true);
            centre->calcShift(As, getZProc, right, true);
            TModeller::prepareLine(Aobject, Amaterial, BAND_TEXTURE_SCALE, *centre, left, right);
            return;
        }
    }
    TDBOutline2d left, right;
    Aoutline.calcShift(-As, left, true);
    Aoutline.calcShift(As, right, true);
    TModeller::prepareLine(Aobject, Amaterial, BAND_TEXTURE_SCALE, Aoutline, left, right, getZProc);
}

void TvxPMEnvironmentTesselator::addLine(ToglObject& Aobject, ToglMaterial* Amaterial,
                                         const TDBOutlineAbstract& Aoutline) {
    std::unique_ptr<TDBOutlineAbstract> draped;
    if (TGridProjectSectorInterface* terrain = sectorGrid())
        draped = terrain->createGridPolyline(Aoutline);
    auto* line = dynamic_cast<TDBOutline3dAbstract*>(draped.get());
    TDBOutline3d flat;
    // Unlike a band, a line without a draped outline is first copied into a 3-D one with a height
    // from getZ at each point. flat is declared outside this block because line goes on pointing
    // to it.
    if (!line) {
        flat.add(
            Aoutline, [this](const TFloat2d& Apoint, double& z) { getZ(Apoint, z); }, false);
        line = &flat;
    }
    std::unique_ptr<ToglObject> lineObject;
    TModeller::prepareLine(*line, Amaterial, lineObject);
    if (lineObject)
        Aobject.addObject(*lineObject);
}

void TvxPMEnvironmentTesselator::addFill(ToglObject& Aobject, const TDBOutlines& Aareas) {
    // Set before either mesh is made, because both callbacks below reach getUV, which reads it.
    m_texscale = FILL_TEXTURE_SCALE;
    ToglMaterial* material = m_materials->generateMaterialFill(*m_environment, ENVIRONMENT_MESH_FLAGS);
    if (m_gridenv)
        if (TGridProjectSectorInterface* terrain = sectorGrid()) {
            std::unique_ptr<ToglObject> partial = terrain->getPartialGrid(
                Aareas, material, [this](const TFloat2d& Ap, double& u, double& v) { getUV(Ap, u, v); },
                PARTIAL_GRID_DELTA_Z);
            // An empty cut-out does not end the fill; the areas are then triangulated on their
            // own, with heights taken at the mesh's points.
            if (partial && partial->hasData()) {
                Aobject.addObject(*partial);
                return;
            }
        }
    if (const std::unique_ptr<TPolyMesh2D> mesh = toPolyMesh2D(Aareas))
        polyMesh2DTriangulateInto(
            *mesh, Aobject, material,
            [this](const TFloat2d& Ap, double& z, double& u, double& v) { getZUV(Ap, z, u, v); });
}

int32_t TvxPMEnvironmentTesselator::recordShape(TDBShapeSource& Acopies, const TStyleBorderParams& Aborder,
                                                const TStyleFillParams& Afill,
                                                const TStyleLineParams& Aline) {
    TGUID globalId{};
    m_shapesId->get(m_shapeId, globalId);
    // Every shape gets the next id, whether or not the environment holds its record, so
    // that no two shapes share one.
    const int32_t generated = Acopies.map().maxind();
    TDBShapeFields& fields = Acopies.fields();
    // An empty store takes over the field layout of this environment; a store that already has
    // data keeps its layout, and the record is added to that.
    if (!fields.hasData())
        fields.initFields(m_source->fields());
    const int32_t before = fields.getRecordsCount();
    // The shape id is 0-based while addLine is given a number one higher, so shape 4 asks for 5.
    // With 7 records before and a result of 8, the new record's index is 7; if the count did not
    // grow, -1 marks a shape without a record.
    const int32_t record = fields.addLine(m_source->fields(), m_shapeId + 1) > before ? before : -1;
    const int32_t propertyId = Acopies.properties().getPropertyId(
        Aborder.m_style, Aborder.m_color, Aborder.m_colorback, Aborder.m_width, Aborder.m_transparency,
        Afill.m_style, Afill.m_color, Afill.m_width, Afill.m_distance, Afill.m_transparency, Aline.m_style,
        Aline.m_color, Aline.m_colorback, Aline.m_width, Aline.m_transparency);
    const int32_t layerId = Acopies.layers().getLayerId(m_environment->getName());
    Acopies.map().add(generated, propertyId, layerId, globalId, record);
    return generated;
}

void TvxPMEnvironmentTesselator::addAreas(ToglObject& Aobject, const TDBOutlines& Aareas,
                                          const TStyleBorderParams& Aborder, bool Afill) {
    // This one value is both the band's half width and the distance the fill is shrunk by, which
    // is what makes the two meet. With 3, the band reaches 3 to either side of the ring and the
    // fill starts at the band's edge.
    const double s = Aborder.getWidth();
    const bool band = Aborder.isBorderMesh();
    // A border mesh takes precedence over the thin line of style 8. Other styles draw no border
    // here, yet the fill below is still made, at full size.
    if (band || Aborder.m_style == 8) {
        ToglMaterial* material =
            band ? m_materials->generateMaterialBorder(*m_environment, ENVIRONMENT_MESH_FLAGS)
                 : m_materials->generateMaterialLine(*m_environment, ENVIRONMENT_MESH_FLAGS);
        for (int32_t i = 1; i <= Aareas.maxind(); ++i) {
            const TDBOutlineAbstract& area = *Aareas.getOutline(i);
            if (area.count() < 2)
                continue;
            if (band)
                addBand(Aobject, material, area, s);
            else
                addLine(Aobject, material, area);
        }
    }
    if (Afill) {
        if (band) {
            // The fill ends where the border band begins.
            TDBOutlines shrunk;
            for (int32_t i = 1; i <= Aareas.maxind(); ++i) {
                auto inner = std::make_unique<TDBOutline2d>();
                Aareas.getOutline(i)->calcShift(-s, *inner, true);
                // Shifting can leave the ends of a ring apart, and the fill needs closed rings.
                // The count test comes first because an empty ring has no ends to join.
                if (inner->count() > 0 && !inner->isClosed(RING_CLOSE_EPS))
                    inner->close();
                shrunk.add(inner.release());
            }
            addFill(Aobject, shrunk);
        } else {
            addFill(Aobject, Aareas);
        }
    }
}

// setShape must have been called for Aind, since entries are matched against m_shapeId. The
// entries of a shape have to be adjacent: with shape ids 4, 4, 5 and Aind at 1, the call takes
// entries 1 and 2 and leaves Aind at 3.
bool TvxPMEnvironmentTesselator::tesselate(int32_t& Aind, ToglObject& Aobject) {
    TStyleBorderParams border;
    TStyleFillParams fill;
    TStyleLineParams line;
    getBorderParams(*m_environment, border);
    getFillParams(*m_environment, fill);
    getLineParams(*m_environment, line);
    const TDBShapes& shapes = *m_shapes;
    const auto inShape = [&] { return Aind <= shapes.maxind() && shapes.getShapeId(Aind) == m_shapeId; };
    if (border.m_style == 0 && fill.m_style == 0) {
        // Nothing is drawn, but the entries are still passed over, so that a caller looping on
        // Aind reaches the next shape.
        while (inShape())
            ++Aind;
        m_generatedShapeId = m_shapeId;
        return false;
    }

    // The data source the object's metadata refers to. One that keeps a store of its own
    // gets copies of the shape's record, style and polygons under a shape id of its own.
    const auto* metadata = dynamic_cast<const ToglMetadataDataInterface*>(Aobject.metadata());
    // Either cast may give null. Without data no polygon ids are noted, and without copies the
    // environment's own shape and polygon ids are used.
    auto* data = metadata ? dynamic_cast<ToglMetadataSourceShapes*>(metadata->getDataSource()) : nullptr;
    TDBShapeSource* copies = data && data->ownsSource() ? &data->source() : nullptr;
    const int32_t generated = copies ? recordShape(*copies, border, fill, line) : m_shapeId;

    TDBOutlines areas, lines;
    for (; inShape(); ++Aind) {
        const int32_t polyId = shapes.getPolyId(Aind);
        const TDBPolygonAbstract* polygon = m_environment->getPolygonId(polyId);
        if (!polygon)
            continue;
        auto outline = std::make_unique<TDBOutline2d>();
        // The pan works on a copy, so the environment's polygon keeps its own coordinates and can
        // be used again.
        outline->copyFrom(*polygon);
        outline->pan(m_zero);
        int32_t storedId = polyId;
        if (copies) {
            std::unique_ptr<TDBPolygonAbstract> copy = copies->polygons().createPolygon2d(polygon->isArea());
            // Copied from the panned outline, so the store holds the same project coordinates as
            // the mesh.
            copy->copyFrom(*outline);
            copies->polygons().add(copy.release());
            // Read straight after the add, while the last id is still that of this copy.
            storedId = copies->polygons().lastid();
        }
        if (data)
            data->shapes().add(generated, storedId);
        (polygon->isArea() ? areas : lines).add(outline.release());
    }

    if (lines.maxind() > 0) {
        ToglMaterial* material = m_materials->generateMaterialLine(*m_environment, ENVIRONMENT_MESH_FLAGS);
        const double s = lineHalfWidth(line.m_width);
        // An outline with fewer than two points has no direction to widen, so it is left out.
        for (int32_t i = 1; i <= lines.maxind(); ++i)
            if (lines.getOutline(i)->count() >= 2)
                addBand(Aobject, material, *lines.getOutline(i), s);
    }

    if (areas.maxind() > 0)
        addAreas(Aobject, areas, border, fill.m_style != 0);

    // Set on both ways out, so the caller can link the object to its shape even when no mesh came
    // of it.
    m_generatedShapeId = generated;
    return Aobject.hasData();
}

} // namespace vx
