/*
 * Runs contracts that arrive over a channel, one at a time. onFrame serves the channel and passes
 * a waiting contract to handleContract, which keeps a second one from starting, and runContract
 * makes the job for it. The job checks the contract with refusal, fills the project with load and,
 * on the console, writes the outputs with calculate before the project file is saved. During the
 * run the cancel thread calls onFrame again, so that an exit request still reaches the job's
 * cancel.
 */
#include "project/UvxPMContractManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "engine/binding/contracts.h"
#include "engine/binding/polygons.h"
#include "engine/binding/values.h"
#include "geodesy/projections/UGeoKoordsServer.h"
#include "geodesy/transform/UNTv2.h"
#include "geodesy/transform/UTransformer.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "project/URunLogFile.h"
#include "project/UvxPMAreas.h"
#include "project/UvxPMConfig.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMTransform.h"
#include "project/UvxPMVertexImport.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceWriterManager.h"
#include "resources/UTextNumbers.h"

namespace vx {

namespace {

// Progress of the loading steps, and the start of the run's.
constexpr int32_t PROGRESS_AREA = 20;
constexpr int32_t PROGRESS_POINTS = 40;
constexpr int32_t PROGRESS_IMAGES = 60;
constexpr int32_t PROGRESS_BUILDINGS = 80;
constexpr int32_t PROGRESS_LOADED = 100;
constexpr size_t RESOURCE_ID_KEPT = 128;

// A coordinate system as a contract names it: plan system, meridian and the name of an NTv2 grid,
// which is empty when no grid shift is wanted.
struct TProjectionTriple {
    std::string plan;
    double meridian = 0;
    std::string ntv2;
};

// A name counts as known as a plan system or as an alias of one. Without a catalogue no name is
// known, so refusal() then turns down every contract.
bool knownPlanSystem(const std::string& Aplan) {
    const TGeoKoordsServer* catalogue = TGeoKoordsServer::getGeoKoordsServer();
    return catalogue && (catalogue->getPlanSystem(Aplan, false) || catalogue->getPlansystemAlias(Aplan));
}

// Loads the table into a local object just to see whether it is valid; setSystem later gets its
// own from the transform data server.
bool knownNTv2(const std::string& Aname) {
    TNTv2 table;
    table.loadFromResource(Aname);
    return table.getValid();
}

// The source system of Atransform becomes the shared one of the triple; a grid name brings
// the grid shift with it.
void setSystem(TvxPMTransform& Atransform, const TProjectionTriple& Aprojection) {
    TvxPMTransformDataServer& server = TvxPMTransformDataServer::global();
    Atransform.setSourceSystem(server.getSystem(Aprojection.plan, Aprojection.meridian, 0));
    // Without a grid name the grid and the mode of Atransform stay as they were.
    if (!Aprojection.ntv2.empty()) {
        Atransform.setNTv2(server.getNTv2(Aprojection.ntv2, false));
        Atransform.setMode(TRANSFORM_MODE_NTV2);
    }
}

// A contract may leave a file out; a null location becomes an empty path.
std::string pathOf(const std::unique_ptr<TLocation>& Alocation) {
    return Alocation ? Alocation->GetResolved() : std::string();
}

// Packs the bytes as 0xRRGGBB: red 255, green 128 and blue 0 give 16711680 + 32768 = 16744448,
// which is 0xFF8000.
int32_t rgbOf(const TColor4& Acolor) {
    return Acolor.GetRedByte() * 65536 + Acolor.GetGreenByte() * 256 + Acolor.GetBlueByte();
}

// The sources of one list of a contract, read through its indexed getter.
template <class Read>
void eachSource(int32_t Acount, Read&& Aread) {
    // Indexes run from 0 to Acount - 1; a count of zero calls nothing, so callers need no test of
    // their own.
    for (int32_t i = 0; i < Acount; ++i)
        Aread(i);
}

// The folders the configuration allows a contract's files under (none: the home folder).
std::vector<std::string> configuredDataRoots() {
    std::vector<std::string> roots;
    // Opened for reading, so that its destructor does not write the file back.
    TvxPMConfig config(false);
    const TXMLTag* root = config.getRoot();
    const TXMLTag* contracts = root ? root->findChild("contracts") : nullptr;
    // contracts is tested in the loop condition, so a configuration without that element gives an
    // empty list.
    for (int32_t i = 0; contracts && i < contracts->getChildCount(); ++i) {
        const TXMLTag* entry = contracts->getChildAt(i);
        if (entry->m_tagid == "dataroot" && !entry->getParam("path", "").empty())
            roots.push_back(entry->getParam("path", ""));
    }
    return roots;
}

void logError(const std::string& Atext) {
    logProjectLine(PROCESSLOG_ERROR, Atext);
}

} // namespace

// --- TvxPMContractCancelThread ---

void TvxPMContractCancelThread::work() {
    // The base class does its own work first; the frame callback is an addition to it and may be
    // empty.
    TCancelThread::work();
    if (m_OnCancelCheck)
        m_OnCancelCheck();
}

// --- TvxPMCalculateContract ---

TvxPMCalculateContract::TvxPMCalculateContract(TvxPMProject& Aproject, TContract& Acontract,
                                               std::function<void()> AonFrame)
    : m_project(Aproject), m_contract(Acontract), m_onFrame(std::move(AonFrame)) {}

// Returns the text of the first problem found, or an empty string when the contract can be run. It
// reads the contract and asks the members what they take but changes nothing, so loadContract can
// call it before it resets the project.
std::string TvxPMCalculateContract::refusal() const {
    // Slot 0 is the source system and slot 1 the target system. The loop below tells the target by
    // its index, so the sources must be appended after these two.
    std::vector<TProjectionTriple> projections(2);
    m_contract.GetSourceProjection(projections[0].plan, projections[0].meridian, projections[0].ntv2);
    m_contract.GetTargetProjection(projections[1].plan, projections[1].meridian, projections[1].ntv2);
    // Needed as arguments of the getters; the files themselves are not looked at here.
    std::unique_ptr<TLocation> file, geoRef;
    const auto add = [&](const TProjectionTriple& Aprojection) { projections.push_back(Aprojection); };
    eachSource(m_contract.GetNumPointSources(), [&](int32_t Ai) {
        TProjectionTriple p;
        m_contract.GetPointSourceAt(p.plan, p.meridian, p.ntv2, file, Ai);
        add(p);
    });
    eachSource(m_contract.GetNumBuildingSources(), [&](int32_t Ai) {
        TProjectionTriple p;
        m_contract.GetBuildingSourceAt(p.plan, p.meridian, p.ntv2, file, Ai);
        add(p);
    });
    eachSource(m_contract.GetNumImagesSources(), [&](int32_t Ai) {
        TProjectionTriple p;
        double alpha = 0;
        bool transparent = false;
        std::unique_ptr<TColor4> color;
        uint8_t tolerance = 0;
        m_contract.GetImageSourceAt(p.plan, p.meridian, p.ntv2, file, geoRef, alpha, transparent, color,
                                    tolerance, Ai);
        add(p);
    });
    eachSource(m_contract.GetNumEnvironmentSources(), [&](int32_t Ai) {
        TProjectionTriple p;
        TGUID root{};
        m_contract.GetEnvironmentSourceAt(p.plan, p.meridian, p.ntv2, file, root, Ai);
        add(p);
    });
    for (size_t i = 0; i < projections.size(); ++i) {
        if (!knownPlanSystem(projections[i].plan))
            return resourceText(TEXT_CONTRACT_UNKNOWN_SYSTEM, {projections[i].plan});
        // The target's grid is never applied (a warning when loading), so it need not exist.
        if (i != 1 && !projections[i].ntv2.empty() && !knownNTv2(projections[i].ntv2))
            return resourceText(TEXT_CONTRACT_UNKNOWN_NTV2, {projections[i].ntv2});
    }
    // A kind is tested only when the contract uses it, so a member that takes no sources does not
    // stop a contract without that kind. For land use a rule file alone is enough to count as use.
    const struct {
        bool wanted;
        TvxPMProjectMember& member;
        const char* kind;
    } kinds[] = {
        {m_contract.GetNumImagesSources() > 0, m_project.getPictures(), "picture"},
        {m_contract.GetNumBuildingSources() > 0, m_project.getBuildings(), "building"},
        {m_contract.GetNumEnvironmentSources() > 0 ||
             m_contract.GetEnvironmentRuleDefinitionFile() != nullptr,
         m_project.getEnvironments(), "land-use"},
    };
    for (const auto& kind : kinds)
        if (kind.wanted && !kind.member.takesContractSources())
            return resourceText("IDS_contract_no_source_kind", {kind.kind});
    return {};
}

// Fills the project under one write lock, held over all steps. A border that cannot be transformed
// ends the load with false and the reason in Areason; rules that cannot be read or a point file
// without data do not.
bool TvxPMCalculateContract::load(std::string& Areason) {
    m_contract.SendProgress(0, CONTRACT_PROGRESS_MAX, 0);
    {
        TWriteGuard projectGuard(m_project);
        m_project.setColdef(rgbOf(*m_contract.GetImageDefaultColor()));
        loadOutput();
        loadGrid();
        // Must come before loadBorder, which takes its transformer from the default transformation
        // set here.
        loadSystems();
        // Filled by loadBorder and then handed to loadMemberSources as the range for the land use.
        TBBox2d box;
        if (!loadBorder(Areason, box))
            return false;
        m_contract.SendProgress(0, CONTRACT_PROGRESS_MAX, PROGRESS_AREA);
        loadPointSources();
        m_contract.SendProgress(0, CONTRACT_PROGRESS_MAX, PROGRESS_POINTS);
        loadMemberSources(box);
        TvxPMProject::waitLazy();
    }
    m_contract.SendProgress(0, CONTRACT_PROGRESS_MAX, PROGRESS_LOADED);
    return true;
}

// The output's resource id, name and place.
void TvxPMCalculateContract::loadOutput() {
    TvxPMProjectResourceManager& resman = m_project.getResman();
    TWriteGuard guard(resman);
    resman.setInfo(m_contract.GetName());
    std::string rid = m_contract.GetResID();
    // Cuts a longer id to its first 128 bytes; a shorter one stays whole, since substr stops at
    // the end of the string.
    resman.setRid(rid.substr(0, RESOURCE_ID_KEPT));
    // "/out/city.res" is split into the folder "/out" and the name "city.res". On the console
    // runInFolder empties the folder part again before anything is generated.
    const std::filesystem::path output = pathOf(m_contract.GetResourceFile());
    resman.getWriter().setPath(output.parent_path().string());
    resman.getWriter().setFilename(output.filename().string());
}

// The sectors' zero, size, cells and texture resolution.
void TvxPMCalculateContract::loadGrid() {
    double cellx = 0, celly = 0, sectorx = 0, sectory = 0, resx = 0, resy = 0;
    m_contract.GetQuality(cellx, celly, sectorx, sectory, resx, resy);
    TvxPMSectors& sectors = m_project.getSectors();
    TWriteGuard guard(sectors);
    // The zero is taken from the contract's origin, with height 0, instead of being found
    // automatically.
    sectors.setAutozero(false);
    const TFloat2d origin = m_contract.GetOrigin();
    sectors.setZero(makeFloat3d(origin.x, origin.y, 0));
    // The base grid starts from a fresh property, while cell and texture below are read, changed
    // and set back, so that their other fields keep their values.
    TvxPMSectorBaseGridProperty grid;
    grid.typ = BASEGRID_SIZE;
    grid.ssizex = sectorx;
    grid.ssizey = sectory;
    sectors.setBaseGrid(grid);
    TvxPMCellProperty cell = sectors.getCell();
    cell.typ = 1;
    cell.setX = cellx;
    cell.setY = celly;
    sectors.setCell(cell);
    TvxPMTexProperty tex = sectors.getTex();
    tex.typ = 1;
    // Whole numbers are needed here; a fraction is dropped rather than rounded, so 2.9 becomes 2.
    tex.setX = static_cast<int32_t>(std::trunc(resx));
    tex.setY = static_cast<int32_t>(std::trunc(resy));
    sectors.setTex(tex);
}

// The source system of the project's default transformation and the target system.
void TvxPMCalculateContract::loadSystems() {
    TProjectionTriple source, target;
    m_contract.GetSourceProjection(source.plan, source.meridian, source.ntv2);
    m_contract.GetTargetProjection(target.plan, target.meridian, target.ntv2);
    {
        // This transformation serves the border; the point, picture, building and land-use sources
        // each get one of their own from their own triple.
        TvxPMTransform& transform = m_project.getSourceDefTransform();
        TWriteGuard guard(transform);
        setSystem(transform, source);
    }
    // Plan system and meridian are all that is used of the target; a grid named with it leads to
    // the warning below and the load goes on.
    m_project.setTargetSystem(TvxPMTransformDataServer::global().getSystem(target.plan, target.meridian, 0));
    if (!target.ntv2.empty())
        logProjectLine(PROCESSLOG_WARNING, resourceText(TEXT_CONTRACT_TARGET_NTV2, {target.ntv2}));
}

// The border as the extent area and the cut area, its box in Abox; false, the reason in Areason,
// when a corner cannot be transformed.
bool TvxPMCalculateContract::loadBorder(std::string& Areason, TBBox2d& Abox) {
    // The border: all four corners of the rectangle are transformed and their box taken,
    // as a transformation may turn the rectangle; the cut polygon is transformed as well,
    // so that both lie in the target system the sectors are cut in.
    bool exclude = false;
    // Stays null when the contract has no cut polygon; the rectangle is then the only area made.
    std::unique_ptr<TPolygon2D> polygon;
    TBBox2d rect;
    m_contract.GetBorder(exclude, polygon, rect);
    std::unique_ptr<TTransformerInterface> transformer;
    {
        TReadGuard guard(m_project.getSourceDefTransform());
        m_project.getSourceDefTransform().getTransformer(transformer);
    }
    // On failure the reason names the point by its coordinates before the transformation, as the
    // sender of the contract knows them.
    const auto transformed = [&](const TFloat2d& Apoint, TFloat2d& Aresult) {
        if (transformer->transformxyxy(Apoint, Aresult))
            return true;
        Areason = resourceText(TEXT_CONTRACT_CORNER, {floatToStr(Apoint.x) + ", " + floatToStr(Apoint.y)});
        return false;
    };
    // Two opposite corners would not do: the unit square turned by 45 degrees has them at (0, 0)
    // and (0, 1.41), a box without width, while the other two lie at x = 0.71 and x = -0.71.
    for (const TFloat2d& corner :
         {rect.min, makeFloat2d(rect.max.x, rect.min.y), rect.max, makeFloat2d(rect.min.x, rect.max.y)}) {
        TFloat2d point{};
        if (!transformed(corner, point)) {
            logError(Areason);
            return false;
        }
        if (Abox.isEmpty())
            Abox.init(point);
        else
            Abox.add(point);
    }
    // The whole polygon is transformed before an area is added, so a failing corner leaves the
    // project's areas as they were.
    std::vector<TFloat2d> outline;
    for (int32_t i = 0; polygon && i < polygon->GetNumPoints(); ++i) {
        TFloat2d point{};
        if (!transformed(polygon->GetPointAt(i), point)) {
            logError(Areason);
            return false;
        }
        outline.push_back(point);
    }
    TvxPMAreas& areas = m_project.getAreas();
    auto initial = std::make_unique<TvxPMAreaRectangle>("initial rect");
    {
        // The guard's scope closes before the area is moved into the list, so the lock does not
        // outlast this function's hold on the object.
        TWriteGuard guard(*initial);
        initial->setPropgeo(true);
        initial->setGeo(AREA_GEO_EXTENT);
        initial->setComplete(exclude);
        initial->setGmin(Abox.min);
        initial->setGmax(Abox.max);
    }
    {
        TWriteGuard guard(areas);
        areas.addArea(std::move(initial));
    }
    // A second area beside the extent, made when there is a polygon; the contract's exclude flag
    // goes into both.
    if (!outline.empty()) {
        auto cut = std::make_unique<TvxPMAreaOutline>("cut outline");
        {
            TWriteGuard guard(*cut);
            cut->setPropgeo(true);
            cut->setGeo(AREA_GEO_KEEP);
            cut->setComplete(exclude);
            for (const TFloat2d& point : outline)
                cut->addPoint(point);
            cut->getOL()->close();
        }
        // Taken after the guard on the outline has ended, as with the rectangle above.
        TWriteGuard guard(areas);
        areas.addArea(std::move(cut));
    }
    return true;
}

// The height-point sources, each in its own system.
void TvxPMCalculateContract::loadPointSources() {
    std::unique_ptr<TLocation> file;
    eachSource(m_contract.GetNumPointSources(), [&](int32_t Ai) {
        TProjectionTriple projection;
        m_contract.GetPointSourceAt(projection.plan, projection.meridian, projection.ntv2, file, Ai);
        auto points = std::make_unique<TvxPMVertexImportBase>();
        {
            // Project and transformation are in place before the file is read.
            TWriteGuard guard(*points);
            points->setProject(m_project);
            TvxPMTransform transform;
            setSystem(transform, projection);
            points->setTransform(transform);
            points->load(pathOf(file));
        }
        // A source that gave no data is freed at the end of this round and the next one is tried.
        if (points->hasData()) {
            TWriteGuard guard(m_project.getVertices());
            m_project.getVertices().addVertex(std::move(points));
        }
    });
}

// Pictures, buildings and land use, given to the members whose kinds take them, and the land
// use's rules and range.
void TvxPMCalculateContract::loadMemberSources(const TBBox2d& Abox) {
    std::unique_ptr<TLocation> file, geoRef;
    // Builds a new transformation for each source, so that a grid shift set for one does not carry
    // over to the next, and locks the member just for the adding.
    const auto addSource = [&](TvxPMProjectMember& Amember, const TProjectionTriple& Aprojection,
                               const TvxPMContractSource& Asource) {
        TvxPMTransform transform;
        setSystem(transform, Aprojection);
        TWriteGuard guard(Amember);
        Amember.addContractSource(Asource, transform);
    };
    eachSource(m_contract.GetNumImagesSources(), [&](int32_t Ai) {
        TProjectionTriple projection;
        TvxPMContractSource picture;
        double alpha = 0;
        bool transparent = false;
        // Declared inside the round, so a picture without a transparent colour cannot pick up that
        // of the picture before it.
        std::unique_ptr<TColor4> color;
        uint8_t tolerance = 0;
        m_contract.GetImageSourceAt(projection.plan, projection.meridian, projection.ntv2, file, geoRef,
                                    alpha, transparent, color, tolerance, Ai);
        picture.file = pathOf(file);
        picture.geoRefFile = pathOf(geoRef);
        // Turns opacity into a level that runs the other way: alpha 1 gives 0, alpha 0 gives 255,
        // and alpha 0.25 gives 0.75 * 255 = 191.25, cut to 191.
        picture.level = static_cast<int32_t>(std::trunc((1 - alpha) * 255));
        // Both the flag and a colour are needed, because the colour is dereferenced below.
        picture.trans = transparent && color;
        // The tolerance is raised by one and held at 255: 10 becomes 11, and 255 stays 255. The
        // sum is an int, so it does not wrap to 0 in the byte.
        if (picture.trans)
            picture.transcol = pictureTransparentColour(rgbOf(*color), std::min(tolerance + 1, 255));
        addSource(m_project.getPictures(), projection, picture);
    });
    m_contract.SendProgress(0, CONTRACT_PROGRESS_MAX, PROGRESS_IMAGES);
    eachSource(m_contract.GetNumBuildingSources(), [&](int32_t Ai) {
        TProjectionTriple projection;
        TvxPMContractSource building;
        m_contract.GetBuildingSourceAt(projection.plan, projection.meridian, projection.ntv2, file, Ai);
        building.file = pathOf(file);
        addSource(m_project.getBuildings(), projection, building);
    });
    TvxPMProjectMember& environments = m_project.getEnvironments();
    // Rules and range are set before the land-use sources are added, each of which brings the
    // ruleRoot the contract gives for it. A failed import is logged and the load continues.
    if (auto rules = m_contract.GetEnvironmentRuleDefinitionFile()) {
        TWriteGuard guard(environments);
        if (!environments.importContractRules(rules->GetResolved()))
            logError(resourceText(TEXT_CONTRACT_RULES_UNREADABLE, {rules->GetResolved()}));
    }
    {
        TWriteGuard guard(environments);
        // The box is the transformed one from loadBorder, so it is in the target system. It is set
        // even when the contract has no land-use sources.
        environments.setContractRange(Abox.min, Abox.max);
    }
    m_contract.SendProgress(0, CONTRACT_PROGRESS_MAX, PROGRESS_BUILDINGS);
    eachSource(m_contract.GetNumEnvironmentSources(), [&](int32_t Ai) {
        TProjectionTriple projection;
        TvxPMContractSource landUse;
        m_contract.GetEnvironmentSourceAt(projection.plan, projection.meridian, projection.ntv2, file,
                                          landUse.ruleRoot, Ai);
        landUse.file = pathOf(file);
        addSource(environments, projection, landUse);
    });
}

// May come from the cancel thread, or before calculate has made one. The flag keeps such an early
// request, and calculate looks at it as soon as its thread exists.
void TvxPMCalculateContract::cancel() {
    std::lock_guard guard(m_cancelLock);
    m_cancelled = true;
    if (m_cancel)
        m_cancel->setCancel();
}

// Writes one member into a resource file of its own. A member without data counts as success and
// leaves no file. On failure the error is logged and sent here, so the caller just has to stop.
bool TvxPMCalculateContract::generateMember(TvxPMProjectMember& Amember, int32_t Atext,
                                            const std::string& Asuffix) {
    {
        TReadGuard guard(Amember);
        if (!Amember.hasData())
            return true;
    }
    TResourceWriterManager& writer = m_project.getResman().getWriter();
    // The name follows the main output: "city.res" with the suffix " buildings.res" gives "city
    // buildings.res".
    const std::string filename = removeFileExt(writer.getResFilename(0)) + Asuffix;
    logProjectLine(PROCESSLOG_DUMP, resourceText(Atext));
    writer.initResources();
    bool written;
    {
        TReadGuard guard(Amember);
        written = Amember.generate(filename);
    }
    // Pairs with initResources above and comes before the test of the result, so that a failed
    // write is closed off as well.
    writer.deinitResources();
    if (!written) {
        logError(resourceText(TEXT_CONTRACT_WRITE_FAILED, {getFullFileName(filename)}));
        m_contract.SendFailed("Error", getFullFileName(filename));
    }
    return written;
}

// Generates the main output, then the files for buildings and areas. Each path that returns false
// has already sent the failure to the contract, so callers must not send another.
bool TvxPMCalculateContract::calculate() {
    // One pass before the start lets an exit request that is already waiting set m_cancelled.
    m_onFrame();
    TvxPMProjectMember& environments = m_project.getEnvironments();
    {
        TWriteGuard guard(environments);
        // Off for the main run and on again after it, whether it succeeded or not, so that it is
        // back before the areas file is generated.
        environments.setContractRootActive(false);
    }
    auto cancelThread = TThreadOwn::create<TvxPMContractCancelThread>(m_onFrame);
    bool exitAsked;
    {
        // Setting the pointer and reading the flag under one lock loses no request: cancel()
        // either ran before and is seen in exitAsked, or runs later and finds the thread.
        std::lock_guard guard(m_cancelLock);
        m_cancel = cancelThread.get();
        exitAsked = m_cancelled;
    }
    if (exitAsked)
        cancelThread->setCancel();
    // Starts as refused, so a failure for which generate sets no result is sent as an error and
    // not as a cancellation.
    TvxPMGenerateResult result = TvxPMGenerateResult::refused;
    const bool done = m_project.generate(
        [this](int32_t Astage, int32_t Apercent) {
            // The run's stages share what is left after loading, in their order.
            const int32_t done = (Astage - GENERATE_STAGE_TEXTURES) * 100 + Apercent;
            // Maps the run onto the range above PROGRESS_LOADED. The texture stage at 50 percent
            // gives done = 50, the stage numbered after it at 50 percent gives 150. Multiplying
            // before dividing matters: in whole numbers done divided by the total would be 0 until
            // the very end.
            m_contract.SendProgress(0, CONTRACT_PROGRESS_MAX,
                                    PROGRESS_LOADED + (CONTRACT_PROGRESS_MAX - PROGRESS_LOADED) * done /
                                                          (GENERATE_STAGE_OBJECTS * 100));
        },
        std::move(cancelThread), &result);
    {
        // The thread was handed over to generate, so the pointer must not be used after the run; a
        // later cancel() just sets the flag.
        std::lock_guard guard(m_cancelLock);
        m_cancel = nullptr;
    }
    {
        TWriteGuard guard(environments);
        environments.setContractRootActive(true);
    }
    // The sender can tell a stop on request from a fault: "Cancel" comes alone, "Error" with the
    // full name of the output file.
    if (!done) {
        if (result == TvxPMGenerateResult::cancelled)
            m_contract.SendFailed("Cancel");
        else
            m_contract.SendFailed("Error",
                                  getFullFileName(m_project.getResman().getWriter().getResFilename(0)));
        return false;
    }
    // The areas file is not tried when the buildings file failed; generateMember has reported the
    // failure.
    if (!generateMember(m_project.getBuildings(), TEXT_CONTRACT_BUILDINGS, " buildings.res") ||
        !generateMember(environments, TEXT_CONTRACT_AREAS, " areas.res"))
        return false;
    {
        TWriteGuard guard(m_project.getResman());
        m_project.getResman().freeGrid();
    }
    return true;
}

// --- TvxPMContractManager ---

TvxPMContractManager::TvxPMContractManager(TvxPMProject& Aproject, bool Aconsole,
                                           std::function<void()> Aterminate)
    : m_project(Aproject), m_console(Aconsole), m_terminate(std::move(Aterminate)) {
    // Both counters must be zero for onFrame to take a contract: m_calculating is raised while one
    // is handled, m_held while the manager is held.
    m_calculating.setValue(0);
    m_held.setValue(0);
    m_channel = TContractChannel::Factory::Get(m_console ? CONTRACT_CLIENT_CONSOLE : CONTRACT_CLIENT_WINDOW);
    // Without a channel the manager stays idle; onFrame and the destructor test for it.
    if (!m_channel)
        return;
    // The allowed folders are in place before the channel opens and contracts can arrive.
    for (const std::string& root : configuredDataRoots())
        m_channel->AddDataRoot(root);
    m_open = m_channel->Open();
}

TvxPMContractManager::~TvxPMContractManager() {
    if (m_channel)
        m_channel->Close();
}

// Runs on the normal frame and also nested from the job's callback, partly on the cancel thread.
// The channel is served in all cases; a new contract is started only when none is being handled
// and nothing is held.
void TvxPMContractManager::onFrame() {
    if (!m_channel)
        return;
    m_channel->OnFrame();
    const bool exitAsked = m_channel->AppExitRequested();
    if (!m_calculating.isZero() || !m_held.isZero()) {
        // Nested, on the cancel thread or held: an exit request cancels what runs, nothing
        // else.
        if (exitAsked) {
            // runContract sets and frees m_job under the same lock, so the job cannot vanish while
            // cancel() runs.
            std::lock_guard guard(m_jobLock);
            if (m_job)
                m_job->cancel();
        }
        return;
    }
    // An idle console empties the project and then ends the program; in the window an exit request
    // has no effect at this point.
    if (exitAsked && m_console) {
        {
            TWriteGuard guard(m_project);
            m_project.reset();
        }
        if (m_terminate)
            m_terminate();
        return;
    }
    if (!m_channel->HasPendingContract())
        return;
    // The console drops what the last contract left. The window keeps its project, so that
    // handleContract can refuse the contract when there are unsaved changes.
    if (m_console) {
        TWriteGuard guard(m_project);
        m_project.reset();
    }
    if (auto contract = m_channel->TakeNextContract())
        handleContract(*contract);
}

void TvxPMContractManager::handleContract(TContract& Acontract) {
    // Raised for the whole handling, so that the nested onFrame calls take the branch for exit
    // requests and do not start a second contract inside the first.
    m_calculating.inc();
    if (m_project.getChanged()) {
        const std::string text = resourceText(TEXT_CONTRACT_UNSAVED);
        logError(text);
        Acontract.SendFailed(text);
    } else {
        runContract(Acontract);
    }
    m_calculating.dec();
}

// Needs m_job, which runContract has made. The refusal test comes before the reset, so in the
// window a contract that is turned down leaves the open project as it was.
bool TvxPMContractManager::loadContract(TContract& Acontract) {
    const std::string refused = m_job->refusal();
    if (!refused.empty()) {
        logError(refused);
        Acontract.SendFailed("Error", refused);
        return false;
    }
    {
        // In a scope of its own, as load() takes the project's write lock itself.
        TWriteGuard guard(m_project);
        m_project.reset();
    }
    std::string reason;
    // The reason is just sent here, because loadBorder has already written it to the log.
    if (!m_job->load(reason)) {
        Acontract.SendFailed("Error", reason);
        return false;
    }
    // Sectors are worked out last, from the grid and areas that load() has set.
    m_project.calcSectors();
    TvxPMProject::updateProject();
    return true;
}

// Expects the output folder to be the current one, as runContract arranges. A false result means
// that the sender has already been told of the failure.
bool TvxPMContractManager::runInFolder(TContract& Acontract) {
    // The run's lines also go into the process log file beside its outputs, as the console's
    // export writes it, before the sender hears "handled".
    TRunLogFile runLog({});
    if (!loadContract(Acontract))
        return false;
    TvxPMProjectResourceManager& resman = m_project.getResman();
    {
        // The outputs go into the current folder. The project file then names no output folder
        // either, so that a copy of it exports where it is run rather than over this model.
        TWriteGuard guard(resman);
        resman.getWriter().setPath({});
    }
    if (!m_job->calculate()) {
        // For the log only; calculate() has sent the failure itself.
        logError(resourceText(TEXT_CONTRACT_FAILED));
        return false;
    }
    // The project file takes the name of the output: "city.res" gives "city.vxpm".
    const std::string filename = changeFileExt(resman.getWriter().getResFilename(0), ".vxpm");
    bool saved;
    {
        TReadGuard guard(m_project);
        saved = m_project.save(filename);
    }
    if (!saved) {
        logError(resourceText(TEXT_CONTRACT_FAILED));
        Acontract.SendFailed("Error", getFullFileName(filename));
    }
    return saved;
}

// Owns the job from start to end. It sends "handled" at most once, after the last step has
// succeeded; the failures are sent where they occur.
void TvxPMContractManager::runContract(TContract& Acontract) {
    {
        // Locked because onFrame reads m_job, also from the cancel thread.
        std::lock_guard guard(m_jobLock);
        m_job = std::make_unique<TvxPMCalculateContract>(m_project, Acontract, [this] { onFrame(); });
    }
    // The window stops after loading: the contract is handled once its data are in the project,
    // and nothing is generated here.
    if (!m_console) {
        if (loadContract(Acontract))
            Acontract.SendHandled();
    } else {
        // A console run works in its output folder, entered without following links: a name
        // on its path replaced by a link after the contract was checked cannot send any of
        // its files elsewhere.
        const std::string folder = getFilePath(pathOf(Acontract.GetResourceFile()));
        TCurrentFolderScope inFolder(folder);
        if (!inFolder.entered()) {
            logError(resourceText("IDS_contract_folder_refused", {folder}));
            Acontract.SendFailed("Error", folder);
        } else if (runInFolder(Acontract)) {
            // "handled" only once the project file and the log are written too.
            Acontract.SendHandled();
        }
    }
    // The job refers to Acontract, so it must be gone before this call returns; the lock waits for
    // a cancel() that is still running.
    std::lock_guard guard(m_jobLock);
    m_job.reset();
}

} // namespace vx
