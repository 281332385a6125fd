/*
 * Serves terrain from an engine elevation model filled from the project's resources. Loading takes
 * one of two paths: a node table gives sections with only an id and a box, whose heights arrive
 * through onLoadEvent when the engine asks for them, while a plain stream gives tiles with their
 * heights at once. Height queries go through an evaluator built on the model; cut-outs, profiles
 * and exports work on the model or its sections. The model is either owned or borrowed from
 * another grid, and clones share it, so its lifetime governs theirs.
 */
#include "project/UMorvexGrid.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/UDataStream.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "engine/UMorvexEvents.h"
#include "engine/UResourceManagerMorvex.h"
#include "engine/binding/elevation.h"
#include "engine/binding/exports.h"
#include "engine/binding/meshes.h"
#include "engine/binding/polygons.h"
#include "engine/binding/transformers.h"
#include "engine/binding/values.h"
#include "formats/dxf/UDXFFile.h"
#include "formats/dxf/UDXFFileOutlineHelper.h"
#include "geometry/UDBOutlineAbstract.h"
#include "geometry/UDBOutlineEngine.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UEngineOutlineConversions.h"
#include "project/UGridBase.h"
#include "project/UGridObject.h"
#include "project/UGridObjectMesh.h"
#include "project/UvxPMObject.h"
#include "project/UvxPMProjectResourceManager.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "scene/objects/UoglEngineConversions.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

VX_REGISTER_CLASS(TMorvexGrid, TGridProjectSectorInterface)

namespace {

// The height the engine gives where the terrain has none, unless the grid says otherwise.
constexpr double kUndefinedDefault = -1e10;

// The process-log text of a terrain table that cannot be read: its id, then the reason.
std::string streamFailure(const TDataStreamInterface& Astream) {
    return Astream.error() == RESULT_BAD_FORM ? "it is of an unknown version" : "it is cut short or damaged";
}

// The id part of a region: upper-case hexadecimal, at least two digits.
std::string regionHex(int32_t Avalue) {
    // Eight hexadecimal digits are the most a 32-bit value needs, so 16 characters also hold the
    // terminator. 5 gives "05", 255 gives "FF" and 256 gives "100".
    char text[16];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(Avalue));
    return text;
}

// The region's column or row: the part of the box holding the coordinate, clamped to the
// parts before converting, so that non-finite and huge quotients stay inside.
int32_t regionPart(double Avalue, double Amin, double Amax, int32_t Asubdiv) {
    // With a box from 0 to 100 in 4 parts, each part is 25 wide: 30 gives 1.2, truncated to part
    // 1. The caller makes sure that the box has an extent and that Asubdiv is at least 1.
    const double q = std::trunc((Avalue - Amin) / ((Amax - Amin) / Asubdiv));
    // Written as a negation so that NaN, which fails every comparison, ends in part 0 too; q <=
    // 0.0 would let it through to the conversion.
    if (!(q > 0.0))
        return 0;
    // A coordinate on the upper edge belongs to the last part: 100 in the box above gives 4,
    // clamped to 3.
    return static_cast<int32_t>(std::min(q, Asubdiv - 1.0));
}

// Null for a section that is no grid, so callers test the result unless they have already ruled
// out a mesh.
std::unique_ptr<TElevationSectionGrid> gridView(const TElevationSection& Asection) {
    return Asection.IsType_ElevationSectionGrid() ? Asection.AsType_ElevationSectionGrid() : nullptr;
}

} // namespace

TMorvexGrid::TMorvexGrid(TProjectGridsInterface* Aowner) : TMorvexGrid(Aowner, nullptr) {}

// A model passed in is borrowed and has to outlive this grid. Without one the grid makes its own,
// and m_ownedModel being set is what later tells the destructor which case it has.
TMorvexGrid::TMorvexGrid(TProjectGridsInterface* Aowner, TElevationModel* Amodel)
    : TGridProjectSectorInterface(Aowner) {
    if (!Amodel) {
        m_ownedModel = TElevationModel::Factory::Get();
        Amodel = m_ownedModel.get();
    }
    m_model = Amodel;
    m_evaluator = TElevationEvaluator::Factory::Get(m_model);
}

TMorvexGrid::~TMorvexGrid() {
    // The evaluator was made from the model, so it goes while the model still exists.
    m_evaluator.reset();
    if (!m_ownedModel)
        return;
    // The handlers carry a pointer to this grid; they are taken off so that no section can call
    // into it after it is gone.
    for (int32_t i = 0; i < m_model->GetNumSections(); ++i)
        m_model->GetSectionAt(i)->OnLoadRequested_RemHandler(methodOf<&TMorvexGrid::onLoadEvent>(this));
}

bool TMorvexGrid::isDefined(double Ax, double Ay) const {
    return m_evaluator->HasHeight(Ax, Ay);
}

bool TMorvexGrid::isDefined(const TFloat2d& Apoint) const {
    return m_evaluator->HasHeight(Apoint);
}

// writeAGR asks isDefined first and calls this only for points that have a height.
double TMorvexGrid::getHeight(double Ax, double Ay) const {
    return m_evaluator->GetHeight(Ax, Ay);
}

double TMorvexGrid::getHeight(const TFloat2d& Apoint) const {
    return m_evaluator->GetHeight(Apoint);
}

// Without sections the box is left as the caller passed it, whereas getMinMaxZ sets its result to
// zero.
bool TMorvexGrid::getMinMax(TBBox2d& bounding) const {
    if (!hasData())
        return false;
    bounding = m_model->CreateBBox2D();
    bounding.m_state = BBOX_DEFINED;
    return true;
}

bool TMorvexGrid::getMinMaxZ(TFloat2d& p) const {
    if (!hasData()) {
        p = {0.0, 0.0};
        return false;
    }
    m_model->GetHeightRange(p.x, p.y);
    return true;
}

// Names the part of a section that holds the point, with the section's box split into Asubdiv
// columns and Asubdiv rows. For section "T" with a box from 0 to 100 both ways and 4 parts, the
// point (30, 100) lies in column 1 and row 3 and gives "T_01_03_". When it returns false, id is
// unchanged.
bool TMorvexGrid::getRegionId(TResourceId& id, const TFloat2d& Apoint, int32_t Asubdiv) const {
    if (Asubdiv < 1)
        return false;
    std::unique_ptr<TElevationSection> section = m_model->TryGetSection(Apoint);
    if (!section)
        return false;
    const TBBox2d box = section->GetBBox2D();
    // A box without width or height would make regionPart divide by zero; the negated tests turn
    // away NaN edges as well.
    if (!(box.max.x > box.min.x) || !(box.max.y > box.min.y))
        return false;
    const int32_t column = regionPart(Apoint.x, box.min.x, box.max.x, Asubdiv);
    const int32_t row = regionPart(Apoint.y, box.min.y, box.max.y, Asubdiv);
    id = cutResourceId(section->GetResourceID() + "_" + regionHex(column) + "_" + regionHex(row) + "_");
    return true;
}

// Acts on the model itself, so a grid and its clones, which share one, are reset together.
void TMorvexGrid::reset() {
    m_model->Reset();
}

// The height where the terrain has none, written off its default.
template <class V>
void TMorvexGrid::fields(V& Av) {
    // A tag without the attribute reads back as −1e10, which is why that value can be left out
    // when writing.
    Av(&TMorvexGrid::m_undefinedHeight, TStoredField<double>{.xml = "undefinedheight",
                                                             .fallback = kUndefinedDefault,
                                                             .xmlOmitsFallback = true});
}

// The undefined height is copied only when the source is a grid of this class too; from other
// grids just the base settings come over. The terrain is not copied.
void TMorvexGrid::assign(const TGridProjectInterface& Asource) {
    TGridProjectSectorInterface::assign(Asource);
    if (const auto* grid = dynamic_cast<const TMorvexGrid*>(&Asource))
        assignFields(*this, *grid);
}

// The copy borrows this grid's model instead of duplicating the terrain, so the model's owner must
// outlive it. It has an id of its own, and the resource id is not passed on, since assign copies
// neither.
std::unique_ptr<TGridInterface> TMorvexGrid::clone() const {
    auto copy = std::make_unique<TMorvexGrid>(owner(), m_model);
    copy->assign(*this);
    return copy;
}

// Counts sections, not heights: it is already true once a node table has been read, before any
// section has loaded its data.
bool TMorvexGrid::hasData() const {
    return m_model->GetNumSections() > 0;
}

std::string TMorvexGrid::getDescription() const {
    TResourceManager* manager = getResourceManager();
    return manager ? manager->getDescription(resId(), 0) : std::string();
}

// The order matters: the base reads the resource id by which load() finds the table, and the
// undefined height must be known before load() hands it to the tiles of a plain stream.
void TMorvexGrid::load(const TXMLTag& Axmltag) {
    TGridProjectSectorInterface::load(Axmltag);
    readFieldsXML(*this, Axmltag);
    load();
}

// Only settings go into the tag; the terrain stays in the resources and is found again by the
// resource id.
void TMorvexGrid::save(TXMLTag& Axmltag) const {
    TGridProjectSectorInterface::save(Axmltag);
    writeFieldsXML(*this, Axmltag);
}

// The resource type picks the reader: a node table or a plain stream of tiles. Neither path resets
// the model first.
void TMorvexGrid::load() {
    TResourceManager* manager = getResourceManager();
    if (!manager)
        return;
    const int32_t type = manager->getTyp(resId());
    // A resource of another type ends the load without a log line; only a table that cannot be
    // opened or read is reported.
    if (type != RES_TYPE_STREAMNODE && type != RES_TYPE_STREAM)
        return;
    std::unique_ptr<TResourceDataStream> stream =
        manager->getDataStream(resId(), static_cast<uint16_t>(type), STREAM_FLAG_HEADER);
    if (!stream) {
        logDamaged("it cannot be opened");
        return;
    }
    if (type == RES_TYPE_STREAMNODE)
        loadFromStream(*stream);
    else
        loadFromStreamUnStreamed(*stream);
}

void TMorvexGrid::logDamaged(const std::string& Areason) const {
    logProjectLine(PROCESSLOG_ERROR, resourceText("IDS_grid_table_damaged", {resId(), Areason}));
}

bool TMorvexGrid::loadFromStream(TDataStreamInterface& Astream) {
    // The table's own checked reader; the sections come only from a table read whole.
    TGridBase table;
    table.loadFromStream(Astream);
    if (Astream.error() != 0) {
        logDamaged(streamFailure(Astream));
        return false;
    }
    // The table counts its items from 1.
    for (int32_t i = 1; i <= table.maxind(); ++i) {
        const TGridBaseData* record = table.getItemData(i);
        TBBox2d box;
        record->definition.getMinMax(box);
        const std::string rid(record->rid.view());
        std::unique_ptr<TElevationSection> section;
        // Only the class name of a mesh object makes a mesh section; a record with any other type
        // name becomes a grid section.
        if (record->gridObjectType.view() == TGridObjectMesh::classInfo()->name)
            section = TElevationSectionMesh::Factory::Get(rid, box)->AsType_ElevationSection();
        else
            section = TElevationSectionGrid::Factory::Get(rid, box)->AsType_ElevationSection();
        // The handler is attached before the model gets the section, so that a load request finds
        // it from the start.
        section->OnLoadRequested_AddHandler(methodOf<&TMorvexGrid::onLoadEvent>(this));
        m_model->AddSection(section.get());
    }
    return true;
}

// Tiles are gathered in a list and reach the model only after the last one has been read, so a
// damaged stream adds nothing. These sections get their heights here and need no load handler.
bool TMorvexGrid::loadFromStreamUnStreamed(TDataStreamInterface& Astream) {
    // The first number is read only to get past it to the count.
    int32_t first = 0, count = 0;
    Astream.readInt(first);
    Astream.readInt(count);
    // The smallest tile: a box, two cell sizes and two counts.
    const int64_t floatBytes = Astream.version() == STREAM_VERSION_STRM ? 10 : 8;
    // Rejects a count the rest of the stream cannot hold before any tile is read. A tile takes at
    // least 6 * 8 + 8 = 56 bytes, or 68 with ten-byte floats, so 1000 tiles need 56000 bytes or
    // more. floatBytes is 64-bit, which keeps the product from overflowing.
    if (Astream.error() == 0 && (count < 0 || count * (6 * floatBytes + 8) > Astream.getRemaining()))
        Astream.setError(RESULT_READ_SHORT);
    std::vector<std::unique_ptr<TElevationSectionGrid>> sections;
    for (int32_t i = 1; i <= count && Astream.error() == 0; ++i) {
        TGridDefinition definition;
        definition.loadFromStream(Astream);
        // The cell sizes and counts are read twice: here to recognise an empty tile, then again by
        // the tile's own reader, which starts from this position.
        const int64_t tileStart = Astream.getPosition();
        double dCol = 0.0, dRow = 0.0;
        int32_t columns = 0, rows = 0;
        Astream.readFloat(dCol);
        Astream.readFloat(dRow);
        Astream.readInt(columns);
        Astream.readInt(rows);
        if (Astream.error() != 0)
            break;
        // The stream already stands behind the counts, where the next definition begins.
        if (columns == 0 || rows == 0)
            continue; // a tile without nodes holds no heights and makes no section
        // The tile entry's own checked reader takes the tile from its cell sizes on.
        TGridObject tile;
        if (!Astream.setPosition(tileStart) || !tile.loadFromStream(Astream)) {
            // The tile reader can fail without leaving an error on the stream. Setting one here
            // makes the check after the loop report the failure instead of adding the tiles read
            // so far.
            if (Astream.error() == 0)
                Astream.setError(RESULT_BAD_FORM);
            break;
        }
        TBBox2d box;
        definition.getMinMax(box);
        // The number is the tile's place in the stream, so skipped tiles leave gaps: with tile 2
        // empty, the ids end in _1 and _3.
        auto grid = TElevationSectionGrid::Factory::Get(resId() + "_" + std::to_string(i), box);
        // The tile counts nodes and the engine counts cells, one fewer each way: 5 by 4 nodes make
        // 4 by 3 cells.
        grid->SetHeightGridData(tile.cntCol() - 1, tile.cntRow() - 1, tile.hh(), m_undefinedHeight);
        sections.push_back(std::move(grid));
    }
    if (Astream.error() != 0) {
        logDamaged(streamFailure(Astream));
        return false;
    }
    for (const auto& grid : sections)
        m_model->AddSection(grid->AsType_ElevationSection().get());
    return true;
}

// Fetches the data of one section from a node table; the section's id is the resource id of its
// stream. If the stream is missing or unreadable, it returns without giving the section any data.
void TMorvexGrid::onLoadEvent(const TElevationSection& Asection) {
    TResourceManager* manager = getResourceManager();
    if (!manager)
        return;
    const TResourceId rid = cutResourceId(Asection.GetResourceID());
    if (Asection.IsType_ElevationSectionMesh()) {
        std::unique_ptr<TStream> stream =
            TResourceManagerMorvex::createMorvexStream(*manager, rid, RES_TYPE_STREAM);
        // The stream may come open or closed, so it is opened only when needed.
        if (!stream || (!stream->IsOpen() && !stream->Open()))
            return;
        if (std::unique_ptr<TSortedMesh> mesh = TSortedMeshSAL::TryLoadFromStream(stream.get()))
            Asection.AsType_ElevationSectionMesh()->SetMeshData(mesh.get());
        return;
    }
    std::unique_ptr<TResourceDataStream> stream =
        manager->getDataStream(rid, RES_TYPE_STREAM, STREAM_FLAG_HEADER);
    TGridObject tile;
    if (!stream || !tile.loadFromStream(*stream))
        return;
    // Mesh sections have returned above and loadFromStream makes no third kind, so gridView is not
    // null here.
    gridView(Asection)->SetHeightGridData(tile.cntCol() - 1, tile.cntRow() - 1, tile.hh(), m_undefinedHeight);
}

// Turns the sector numbers of the interface, from 1, into the model's, from 0; a number out of
// range gives null.
std::unique_ptr<TElevationSection> TMorvexGrid::section(int32_t Aind) const {
    if (Aind < 1 || Aind > m_model->GetNumSections())
        return nullptr;
    return m_model->GetSectionAt(Aind - 1);
}

int32_t TMorvexGrid::getSectorCount() const {
    return m_model->GetNumSections();
}

// False does not always mean that nothing was set: a mesh sector, or a grid that fails to load,
// still fills min and max and leaves only the cell counts alone. An index out of range changes
// nothing.
bool TMorvexGrid::getSectorDefinition(int32_t Aind, TFloat2d& min, TFloat2d& max, int32_t& cellsX,
                                      int32_t& cellsY) {
    std::unique_ptr<TElevationSection> sector = section(Aind);
    if (!sector)
        return false;
    // The cell counts are taken only from a loaded grid, so loading is tried first.
    if (!sector->IsLoaded())
        sector->TryLoad();
    const TBBox2d box = sector->GetBBox2D();
    min = box.min;
    max = box.max;
    std::unique_ptr<TElevationSectionGrid> grid = gridView(*sector);
    if (!grid || !sector->IsLoaded())
        return false;
    cellsX = grid->GetNumCellsX();
    cellsY = grid->GetNumCellsY();
    return true;
}

// Mesh sectors are refused here, even though they could be loaded.
bool TMorvexGrid::getSectorMesh(int32_t Aind, const TFloat2d& /*Adiamz*/, int32_t Afind, ToglObject& mesh) {
    std::unique_ptr<TElevationSection> sector = section(Aind);
    if (!sector || !sector->IsType_ElevationSectionGrid())
        return false;
    std::unique_ptr<TMesh> terrain = sector->TryGetMesh();
    if (!terrain)
        return false;
    meshAddToObject(*terrain, mesh, Afind, false);
    return true;
}

namespace {

// The mesh as a new object of one item of the material, coincident vertices welded; null
// without triangles.
std::unique_ptr<ToglObject> partialObject(std::unique_ptr<TMesh> Amesh, ToglMaterial* Amaterial) {
    if (!Amesh || Amesh->GetNumOfTriangles() == 0)
        return nullptr;
    std::unique_ptr<ToglObject> object = meshToObject(*Amesh, Amaterial, false);
    if (object)
        object->optimize();
    return object;
}

} // namespace

std::unique_ptr<ToglObject> TMorvexGrid::getPartialGrid(const TDBOutlines& Aoutlines, ToglMaterial* Amaterial,
                                                        const TGetUVProc& /*AgetUV*/, double /*AdeltaZ*/) {
    std::unique_ptr<TPolyMesh2D> outlines = toPolyMesh2D(Aoutlines);
    return partialObject(m_model->TryGetRestrictedMesh(outlines.get(), TMeshOperation_Crop), Amaterial);
}

// Wraps the one outline in an array of a single 3D polygon, as the model crops by a set of them.
// The texture and height offset arguments have no effect in either overload.
std::unique_ptr<ToglObject> TMorvexGrid::getPartialGrid(const TDBOutlineAbstract& Aoutline,
                                                        ToglMaterial* Amaterial, const TGetUVProc& /*AgetUV*/,
                                                        double /*AdeltaZ*/) {
    TArray_Polygon3D polygons;
    polygons.Add(toPolygon3D(Aoutline).get());
    return partialObject(m_model->TryGetRestrictedMesh(&polygons, TMeshOperation_Crop, THeightFrom_Source),
                         Amaterial);
}

std::unique_ptr<TDBOutlineAbstract> TMorvexGrid::createGridPolyline(const TFloat2d& Astart,
                                                                    const TFloat2d& Aend, double Atolerance) {
    std::unique_ptr<TPolyline3D> profile;
    if (!m_model->TryCreateIntersectionPolyline(profile, Astart, Aend) || !profile)
        return nullptr;
    // Thinning comes before the count, so a profile left without points also gives null.
    profile->EraseAllPointsByTolerance(Atolerance);
    if (profile->GetNumPoints() == 0)
        return nullptr;
    return polyline3DToOutline3d(*profile);
}

// Keeps every point of the profile, since this overload takes no tolerance.
std::unique_ptr<TDBOutlineAbstract> TMorvexGrid::createGridPolyline(const TDBOutlineAbstract& Aoutline) {
    std::unique_ptr<TPolyline3D> profile;
    std::unique_ptr<TPolyline2D> along = toPolyline2D(Aoutline);
    if (!m_model->TryCreateIntersectionPolyline(profile, along.get()) || !profile ||
        profile->GetNumPoints() == 0)
        return nullptr;
    return polyline3DToOutline3d(*profile);
}

// The exporter's writing returns no result that is checked here, so success is judged by the
// file's modification time before and after.
void TMorvexGrid::writeXYZ(const std::string& Afilename, TEngineTransformer* Atransformer) {
    namespace fs = std::filesystem;
    std::error_code error;
    const auto before = fs::last_write_time(Afilename, error);
    // A time that cannot be read counts as no earlier file; then it is enough that the file is
    // there afterwards.
    const bool existed = !error;
    {
        TLocation location(Afilename);
        std::unique_ptr<TExportXYZ> exporter = TExportXYZ::Factory::TryGet(&location);
        if (!exporter) {
            logGridExportFailed(Afilename, "the file cannot be created");
            return;
        }
        for (int32_t i = 0; i < m_model->GetNumSections(); ++i)
            if (std::unique_ptr<TMesh> mesh = m_model->GetSectionAt(i)->TryGetMesh()) {
                if (Atransformer)
                    mesh->Transform(Atransformer);
                exporter->WriteMesh(mesh.get());
            }
    } // the exporter puts the file in place when it goes
    const auto after = fs::last_write_time(Afilename, error);
    // An existing file with an unchanged time was not replaced, so that counts as a failure just
    // like a missing file.
    if (error || (existed && after == before))
        logGridExportFailed(Afilename, "the file could not be written whole");
}

// Collects the meshes of all sections that give one, moved first if there is a transformer, and
// writes them in a single export whose result decides whether a failure is logged.
void TMorvexGrid::writeREB(const std::string& Afilename, TEngineTransformer* Atransformer) {
    std::unique_ptr<TPortREB> port = TPortREB::Factory::Get();
    for (int32_t i = 0; i < m_model->GetNumSections(); ++i)
        if (std::unique_ptr<TMesh> mesh = m_model->GetSectionAt(i)->TryGetMesh()) {
            if (Atransformer)
                mesh->Transform(Atransformer);
            port->AddMesh(mesh.get());
        }
    TLocation location(Afilename);
    if (!port->TryExport(&location))
        logGridExportFailed(Afilename,
                            "a coordinate does not fit the file's columns, or the file cannot be written");
}

// Draws each grid section as a net of 3D polylines. Mesh sections and grids that cannot be loaded
// are left out without a log line.
void TMorvexGrid::writeDXF(TDXFFile& Adxf, TEngineTransformer* Atransformer) {
    TDXFFileOutlineHelper& lines = Adxf.polyhelper();
    for (int32_t i = 0; i < m_model->GetNumSections(); ++i) {
        std::unique_ptr<TElevationSection> sector = m_model->GetSectionAt(i);
        std::unique_ptr<TElevationSectionGrid> grid = gridView(*sector);
        if (!grid || !sector->TrySetToLoaded())
            continue;
        const int32_t cellsX = grid->GetNumCellsX(), cellsY = grid->GetNumCellsY();
        // Rows first (x running), then columns (y running).
        for (const bool rows : {true, false}) {
            // Both loops below run up to and including these cell counts, as nodes outnumber cells
            // by one. A grid of 3 by 2 cells gives 3 row lines of 4 nodes and 4 column lines of 3
            // nodes.
            const int32_t lineCount = rows ? cellsY : cellsX, nodeCount = rows ? cellsX : cellsY;
            for (int32_t line = 0; line <= lineCount; ++line) {
                lines.polyLineEnter3d(0.0, -1, -1);
                for (int32_t node = 0; node <= nodeCount; ++node) {
                    TFloat3d p;
                    // A node without a position is skipped, and the same polyline goes on with the
                    // next node that has one.
                    if (!grid->TryGetPositionAt(p, rows ? node : line, rows ? line : node))
                        continue;
                    if (Atransformer) {
                        MvxPoint3 moved{p.x, p.y, p.z};
                        Atransformer->TransformPoint3D(moved);
                        p = {moved.x, moved.y, moved.z};
                    }
                    lines.polyLinePoint(p);
                }
                lines.polyLineEnd(false);
            }
        }
    }
}

} // namespace vx
