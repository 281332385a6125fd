/*
 * Runs the process's one project from setup to done and passes project-wide operations on to its
 * members. Setup publishes the project before it starts the contract manager and the idle handler,
 * which both use it, and done stops those two before it frees the project. The idle loop and
 * waitLazy share one round that polls background work and serves contracts. Loading and saving
 * divide the project element between the base class, the sectors, one container per other member,
 * and leftover children that are kept for the tree. Resetting, loading or handing a transformation
 * to a member happens under that member's write guard.
 */
#include "project/UvxPMProject.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UXMLTag.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMConfig.h"
#include "project/UvxPMContractManager.h"
#include "project/UvxPMHeightEvaler.h"
#include "project/UvxPMVertexImportAbstract.h"
#include "project/UvxPMVertices.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

namespace {

constexpr int32_t STATUS_PANEL = 2;
// The idle handler asks to be run again at once, so this pause is what keeps it from using a whole
// core; it limits the loop to about 200 rounds a second.
constexpr auto IDLE_SLEEP = std::chrono::milliseconds(5);
constexpr const char* CONFIG_SAVE_FAILED_KEY = "vireo.xml";
// Children of "project" the project and its sectors read themselves.
constexpr const char* OWN_CHILDREN[] = {"resources", "create",   "transform", "zero",
                                        "basegrid",  "previews", "container"};

// The function-local static is made at first use, so the handler can be set at any point of the
// start. Callers assign through the returned reference.
std::function<void()>& terminateHandler() {
    static std::function<void()> handler;
    return handler;
}

// The process's contract manager, from setup to done.
std::unique_ptr<TvxPMContractManager>& contractManager() {
    // Null before setup and after done, so each user tests it first.
    static std::unique_ptr<TvxPMContractManager> manager;
    return manager;
}

// One round of the idle loop for Aproject (may be null): its background work, the contract
// channel, then a short sleep.
void idleRound(TvxPMProjectInterface* Aproject) {
    // Without a project the round still serves the contract channel and sleeps.
    if (Aproject)
        Aproject->lazy();
    if (contractManager())
        contractManager()->onFrame();
    std::this_thread::sleep_for(IDLE_SLEEP);
}

TvxPMProjectTreeInterface*& projectTree() {
    static TvxPMProjectTreeInterface* tree = nullptr;
    return tree;
}

// The registered tree's own state element, which it writes itself.
bool isTreeState(const TXMLTag& Atag) {
    // False without a registered tree, so save then writes the element back as it was read. With a
    // tree it is true, which keeps save from writing the element a second time beside the tree's
    // own.
    return projectTree() != nullptr && Atag.m_tagid == "treeview" &&
           Atag.getParam("name") == TvxPMProjectTreeInterface::STATE_NAME;
}

std::function<void(TvxPMIdleHandler)>& idleInstaller() {
    static std::function<void(TvxPMIdleHandler)> installer;
    return installer;
}

// Why the sectors' terrain grids cannot be made, before any is: no sector at all (a run would
// replace the earlier model by an empty one), a set cell size that is no positive number, or a
// sector whose grid would outgrow SECTOR_MAX_NODES; empty when they can. The reason names the
// project file.
std::string gridRefusal(const TvxPMSectors& Asectors, const std::string& Afilename) {
    if (Asectors.getSectorCount() == 0)
        return resourceText("IDS_generate_no_sector", {Afilename});
    const TvxPMCellProperty& cell = Asectors.getCell();
    // Sizes count only for kind 1, where they are set by hand. The test is a negated "greater than
    // zero", so NaN is refused along with 0, -5 and infinity, because every comparison with NaN is
    // false.
    for (const double size : {cell.setX, cell.setY})
        if (cell.typ == 1 && !(size > 0.0 && std::isfinite(size)))
            return resourceText("IDS_generate_cell_size", {Afilename, floatToStr(size)});
    // Sectors are numbered from 1, and the first one that is too large gives the reason.
    for (int32_t i = 1; i <= Asectors.getSectorCount(); ++i) {
        const TvxPMDBSector& sector = *Asectors.getSector(i);
        // A grid has one more node than cells in each direction. The 64-bit type keeps the product
        // from overflowing: 99999 cells each way give 100000 x 100000 = 10000000000 nodes, too
        // many for 32 bits. Exactly SECTOR_MAX_NODES still passes.
        const int64_t cols = int64_t(sector.m_countx) + 1, rows = int64_t(sector.m_county) + 1;
        if (cols * rows > SECTOR_MAX_NODES)
            return resourceText("IDS_generate_grid_too_large",
                                {Afilename, std::to_string(cols) + " x " + std::to_string(rows),
                                 floatToStr(sector.getCellSizeX()), std::to_string(SECTOR_MAX_NODES)});
    }
    return {};
}

// Goes by the tag alone, so a container counts as the project's own whatever its name. An element
// that the project or its sectors write must be in the list, or save would write it twice: once by
// its owner and once from m_treeState.
bool isOwnChild(const std::string& Atagid) {
    for (const char* own : OWN_CHILDREN)
        if (Atagid == own)
            return true;
    return false;
}

} // namespace

// The installer is called only from setup and done, so the shell has to set it before setup for
// the idle handler to be installed.
void setIdleHandlerInstaller(std::function<void(TvxPMIdleHandler)> Ainstaller) {
    idleInstaller() = std::move(Ainstaller);
}

// The pointer is only borrowed, and load and save call through it, so the owner must set null
// before it frees the tree.
void setProjectTree(TvxPMProjectTreeInterface* Atree) {
    projectTree() = Atree;
}

TvxPMProjectTreeInterface* getProjectTree() {
    return projectTree();
}

// Looked up when the contract manager asks for the end, not when setup runs, so it may also be set
// or replaced after setup.
void setTerminateHandler(std::function<void()> Ahandler) {
    terminateHandler() = std::move(Ahandler);
}

VX_REGISTER_CLASS(TvxPMProject, TvxPMProjectInterface)

TvxPMProject::TvxPMProject()
    : m_sectors(std::make_unique<TvxPMSectors>(this)), m_pictures(createProjectMember("pictures", *this)),
      m_vertices(std::make_unique<TvxPMVertices>(this)), m_areas(std::make_unique<TvxPMAreas>(this)),
      m_trees(createProjectMember("treesgroups", *this)),
      m_buildings(createProjectMember("buildingsgroups", *this)),
      m_environments(createProjectMember("environments", *this)) {}

// The sectors go last, so getZero, which dereferences them, stays usable while the other members
// are torn down.
TvxPMProject::~TvxPMProject() {
    // Members go in the reverse order of their making.
    m_environments.reset();
    m_buildings.reset();
    m_trees.reset();
    m_areas.reset();
    m_vertices.reset();
    m_pictures.reset();
    m_sectors.reset();
}

// Builds a new list of borrowed pointers at each call. A new member added here takes part in
// getChanged, reset, lazy, lazycancel, isLazy and hasData; resetBIMObject, setTransform,
// updateTransform, load and save name their members themselves and need their own line.
std::vector<TvxPMObject*> TvxPMProject::members() const {
    return {m_sectors.get(), m_pictures.get(),  m_vertices.get(),    m_areas.get(),
            m_trees.get(),   m_buildings.get(), m_environments.get()};
}

void TvxPMProject::setup() {
    // Held by a unique_ptr until it is published, so an exception during reset frees it.
    auto project = std::make_unique<TvxPMProject>();
    {
        TWriteGuard guard(*project);
        project->reset();
    }
    // From here the global pointer owns the project, until done takes it back.
    vxPMProject = project.release();
    setProjectUpdateHook(&TvxPMProject::updateProject);
    {
        TvxPMConfig config(false);
        config.load(*vxPMProject);
    }
    // The manager receives a reference to the project, so it must be gone before the project is.
    // The cast holds because the object was made as a TvxPMProject just above.
    contractManager() =
        std::make_unique<TvxPMContractManager>(*static_cast<TvxPMProject*>(vxPMProject), isConsoleMode(), [] {
            if (terminateHandler())
                terminateHandler()();
        });
    // Installed last, because the first idle round already uses the project and the contract
    // manager.
    if (idleInstaller())
        idleInstaller()(&TvxPMProject::onIdle);
}

// Needs an earlier setup, since the project is dereferenced to save the configuration. The order
// matters: first no idle round can start any more, then the manager that refers to the project
// goes, and the settings are read while the project still exists.
void TvxPMProject::done() {
    if (idleInstaller())
        idleInstaller()(nullptr);
    contractManager().reset();
    {
        TvxPMConfig config(false);
        config.save(*vxPMProject);
        // The start mode is a small thing to lose, but the user hears of it.
        if (!config.write())
            logProjectLine(PROCESSLOG_ERROR,
                           resourceText(TEXT_PROJECT_SAVE_FAILED, {CONFIG_SAVE_FAILED_KEY}));
    }
    setProjectUpdateHook(nullptr);
    // Takes ownership back, but the project is destroyed only when the function returns. By then
    // the global pointer is null, so code that runs during the destruction finds no project
    // instead of a half-destroyed one.
    std::unique_ptr<TvxPMProjectInterface> project(vxPMProject);
    vxPMProject = nullptr;
}

void TvxPMProject::onIdle(bool& Done) {
    idleRound(vxPMProject);
    Done = false;
}

void TvxPMProject::waitLazy() {
    if (vxPMProject)
        waitLazy(*vxPMProject);
}

// Blocks the caller, but contracts are still served between the polls. There is no time limit
// here: a worker that keeps answering none keeps the loop running. For a project other than the
// process's own, only that project's work is polled.
void TvxPMProject::waitLazy(TvxPMProjectInterface& Aproject) {
    while (Aproject.isLazy())
        idleRound(&Aproject);
}

TvxPMContractHold::TvxPMContractHold() {
    if (contractManager())
        contractManager()->hold();
}

// The manager is looked up again instead of being remembered, so a hold has to begin and end
// between the same setup and done for hold and release to pair up.
TvxPMContractHold::~TvxPMContractHold() {
    if (contractManager())
        contractManager()->release();
}

bool TvxPMProject::contractsOpen() {
    return contractManager() && contractManager()->isOpen();
}

void TvxPMProject::updateProject() {
    TApplicationStatusbar::sendMessage(PROJECT_UPDATE_MESSAGE);
}

// The project counts as changed when its own mark or that of one member is set; the search stops
// at the first.
bool TvxPMProject::getChanged() const {
    if (TvxPMProjectInterface::getChanged())
        return true;
    for (TvxPMObject* member : members())
        if (member->getChanged())
            return true;
    return false;
}

// Locks each member in turn but not the project itself; setup holds the project's write guard
// around the call.
void TvxPMProject::reset() {
    TvxPMProjectInterface::reset();
    for (TvxPMObject* member : members()) {
        TWriteGuard guard(*member);
        member->reset();
    }
    // Otherwise the next save would carry over tree elements from the file read before.
    m_treeState.reset();
}

// Polls the project's own worker and each member once without waiting; a worker that has ended is
// dropped there, which in time turns isLazy false.
void TvxPMProject::lazy() {
    TvxPMProjectInterface::lazy();
    for (TvxPMObject* member : members())
        member->lazy();
}

void TvxPMProject::lazycancel() {
    TvxPMProjectInterface::lazycancel();
    for (TvxPMObject* member : members())
        member->lazycancel();
}

bool TvxPMProject::isLazy() const {
    if (TvxPMProjectInterface::isLazy())
        return true;
    for (TvxPMObject* member : members())
        if (member->isLazy())
            return true;
    return false;
}

// Passed on to the pictures, the vertices and the buildings only. The casts give the three
// different types one common pointer type for the list.
void TvxPMProject::resetBIMObject() {
    TvxPMProjectInterface::resetBIMObject();
    for (TvxPMObjectBIM* member :
         {static_cast<TvxPMObjectBIM*>(m_pictures.get()), static_cast<TvxPMObjectBIM*>(m_vertices.get()),
          static_cast<TvxPMObjectBIM*>(m_buildings.get())}) {
        TWriteGuard guard(*member);
        member->resetBIMObject();
    }
}

// Points into the sectors, so it is valid only as long as they live.
const TFloat3d* TvxPMProject::getZero() const {
    return &m_sectors->getSectorZero();
}

// Only mode 1 selects the Delauny evaluator; every other value, an unknown one included, falls
// through to IDW, which alone uses m_idwP and m_idwR.
std::unique_ptr<TvxPMHeightEvalerInterface> TvxPMProject::getHeighter() {
    if (m_heighterMode == 1)
        return std::make_unique<TvxPMHeightEvalerDelauny>(*m_vertices, *getZero());
    return std::make_unique<TvxPMHeightEvalerIDW>(*m_vertices, *getZero(), m_idwP, m_idwR);
}

bool TvxPMProject::hasData() const {
    for (TvxPMObject* member : members()) {
        // The sectors are cut from the other members by calcSectors, so they do not count as data
        // of their own.
        if (member == m_sectors.get())
            continue;
        TReadGuard guard(*member);
        bool has = false;
        // The vertices and the areas are not TvxPMProjectMember objects, so they must be picked
        // out before the static_cast below. A new member of another type needs a branch here too.
        if (member == m_vertices.get())
            has = m_vertices->hasData();
        else if (member == m_areas.get())
            has = m_areas->hasData();
        else
            has = static_cast<TvxPMProjectMember*>(member)->hasData();
        if (has)
            return true;
    }
    return false;
}

// Locks the list first and then each source in turn. Areason is written only when a source is
// found, and the returned pointer still belongs to the vertices.
TvxPMObjectBIM* TvxPMProject::findUnreadableInput(std::string& Areason) const {
    TReadGuard guard(*m_vertices);
    for (int32_t i = 1; i <= m_vertices->getVertexCount(); ++i) {
        // Null for height points that are not imported; they have no file to fail and are skipped.
        auto* source = dynamic_cast<TvxPMVertexImportAbstract*>(m_vertices->getVertex(i));
        if (source == nullptr)
            continue;
        TReadGuard sourceGuard(*source);
        // Only a code above zero counts as a failure, and a source that is switched off does not
        // stop the run even if its file could not be read.
        if (source->getActive() && source->getReadCode() > 0) {
            Areason = resourceText(TEXT_INPUT_UNREADABLE,
                                   {source->getFilename(), getErrorText(source->getReadCode())});
            return source;
        }
    }
    return nullptr;
}

// Checks in turn for an unreadable input, an impossible grid and an id that is too long; the first
// that applies is logged and ends the call without making a generator. The callback and Acancel
// are then freed unused, as they were passed by value.
bool TvxPMProject::generate(TvxPMStatusCallBack AstatusCallback, std::unique_ptr<TCancelThread> Acancel,
                            TvxPMGenerateResult* Aresult) {
    // The starting value also serves the grid and id branches, which only log their reason.
    TvxPMGenerateResult result = TvxPMGenerateResult::refused;
    std::string gridReason;
    {
        // The guard covers only the check and is released before the generator starts.
        TReadGuard guard(*m_sectors);
        gridReason = gridRefusal(*m_sectors, getFilename());
    }
    // An unreadable source comes first: it is often why there is no sector, and the user must
    // learn which file to mend.
    std::string inputReason;
    if (findUnreadableInput(inputReason) != nullptr) {
        logProjectLine(PROCESSLOG_ERROR, inputReason);
        result = TvxPMGenerateResult::inputFailed;
    } else if (!gridReason.empty()) {
        logProjectLine(PROCESSLOG_ERROR, gridReason);
    } else if (const std::string longest = TvxPMGenerator::getLongestRId(*this);
               longest.size() > RESOURCE_ID_LENGTH) {
        // An id of exactly RESOURCE_ID_LENGTH characters is still accepted; the message names the
        // longest one.
        logProjectLine(PROCESSLOG_ERROR, resourceText("IDS_generate_id_too_long",
                                                      {longest, std::to_string(RESOURCE_ID_LENGTH)}));
    } else {
        TvxPMGenerator generator(*this, getResman().getWriter(), std::move(AstatusCallback),
                                 std::move(Acancel));
        generator.generate();
        result = generator.result();
    }
    // Filled on every outcome, so a caller can tell a refusal from a failed input, where the
    // return value is false for both.
    if (Aresult)
        *Aresult = result;
    return result == TvxPMGenerateResult::done;
}

void TvxPMProject::calcSectors() {
    const std::string text = resourceText(TEXT_PROJECT_CALC_SECTORS);
    TApplicationStatusbar::status(text, STATUS_PANEL);
    logProjectLine(PROCESSLOG_DUMP, text);
    {
        TWriteGuard guard(*m_sectors);
        m_sectors->createSectors(m_areas.get(), m_vertices.get(), m_pictures.get());
    }
    // An empty text clears the panel again.
    TApplicationStatusbar::status("", STATUS_PANEL);
}

// Areas are numbered from 1, and those that are not imports are passed over. The list stays locked
// while each import is locked, the same order of list before item as in findUnreadableInput.
void TvxPMProject::forImportedAreas(const std::function<void(TvxPMAreaOutlineImport&)>& Aaction) {
    TWriteGuard areas(*m_areas);
    for (int32_t i = 1; i <= m_areas->getAreasCount(); ++i)
        if (auto* import = dynamic_cast<TvxPMAreaOutlineImport*>(m_areas->getArea(i))) {
            TWriteGuard guard(*import);
            Aaction(*import);
        }
}

void TvxPMProject::setTransform() {
    TvxPMTransform& transform = getSourceDefTransform();
    // Held to the end of the function, so that every member receives the same transformation even
    // if another thread wants to change it meanwhile.
    TReadGuard source(transform);
    {
        TWriteGuard guard(*m_pictures);
        m_pictures->setTransform(transform);
    }
    {
        TWriteGuard guard(*m_vertices);
        m_vertices->setTransform(transform);
    }
    for (TvxPMProjectMember* member : {m_trees.get(), m_buildings.get()}) {
        TWriteGuard guard(*member);
        member->setTransform(transform);
    }
    forImportedAreas([&](TvxPMAreaOutlineImport& Aarea) { Aarea.setTransform(transform); });
    TWriteGuard guard(*m_environments);
    m_environments->setTransform(transform);
}

// Carries no transformation itself: the members use the one they hold, so setTransform has to come
// first when the default has changed.
void TvxPMProject::updateTransform() {
    m_pictures->updateTransform();
    m_vertices->updateTransform();
    m_trees->updateTransform();
    m_buildings->updateTransform();
    forImportedAreas([](TvxPMAreaOutlineImport& Aarea) { Aarea.updateTransform(); });
    m_environments->updateTransform();
}

// The suffix is added to the whole name, so town.xml gives town.xml.stream.
std::string TvxPMProject::previewsFile() const {
    if (isConsoleMode() || getFilename().empty())
        return {};
    return getFilename() + ".stream";
}

bool TvxPMProject::load(const TXMLTag& Axmltag) {
    // The project's own settings first: members that read their files again while loading
    // transform them into the target system and the default transformation just read, not
    // into those the project held before.
    const bool loaded = TvxPMProjectInterface::load(Axmltag);
    {
        // The sectors read from the project's element itself, not from a container, and before the
        // other members.
        TWriteGuard guard(*m_sectors);
        m_sectors->load(Axmltag, previewsFile());
    }
    struct TContainer {
        const char* name;
        std::function<void(const TXMLTag&)> load;
        TvxPMObject* member;
    };
    // The order of this table, not that of the file, decides the order of loading. The member is
    // listed beside its function so that the loop can lock it without knowing its type.
    const TContainer containers[] = {
        {"pictures", [this](const TXMLTag& Atag) { m_pictures->load(Atag); }, m_pictures.get()},
        {"vertices", [this](const TXMLTag& Atag) { m_vertices->load(Atag); }, m_vertices.get()},
        {"areas", [this](const TXMLTag& Atag) { m_areas->load(Atag); }, m_areas.get()},
        {"treesgroups", [this](const TXMLTag& Atag) { m_trees->load(Atag); }, m_trees.get()},
        {"buildingsgroups", [this](const TXMLTag& Atag) { m_buildings->load(Atag); }, m_buildings.get()},
        {"environments", [this](const TXMLTag& Atag) { m_environments->load(Atag); }, m_environments.get()},
    };
    // A container that is absent leaves its member as it is; nothing in this loop resets it.
    for (const TContainer& container : containers)
        if (const TXMLTag* element = findContainer(Axmltag, container.name)) {
            TWriteGuard guard(*container.member);
            container.load(*element);
        }
    // Emptied first, so that a second load does not add to the children of the first.
    m_treeState.reset();
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i)
        if (!isOwnChild(Axmltag.getChildAt(i)->m_tagid))
            m_treeState.copyChild(*Axmltag.getChildAt(i));
    // The tree is rebuilt from the members just loaded before its folder state is applied to it.
    if (TvxPMProjectTreeInterface* tree = projectTree()) {
        tree->reset();
        tree->update();
        tree->loadState(m_treeState);
    }
    // Reports the base class's result only; the containers do not affect it.
    return loaded;
}

void TvxPMProject::save(TXMLTag& Axmltag) {
    TvxPMProjectInterface::save(Axmltag);
    {
        TReadGuard guard(*m_sectors);
        m_sectors->save(Axmltag, previewsFile());
    }
    // Calling this is what adds the element to the file, so it must be called only for a member
    // that is really saved.
    auto container = [&](const char* Aname) -> TXMLTag& {
        TXMLTag& element = *Axmltag.newChild("container");
        element.setParam("name", Aname);
        return element;
    };
    // An empty member writes no container; it is reset instead, so it counts as saved.
    auto saveOrReset = [&](const char* Aname, TvxPMObject& Amember, bool Ahas,
                           const std::function<void(TXMLTag&)>& Asave) {
        if (Ahas) {
            TReadGuard guard(Amember);
            Asave(container(Aname));
        } else {
            TWriteGuard guard(Amember);
            Amember.reset();
        }
    };
    {
        // Pictures and environments get their container even when they are empty, unlike the four
        // members that go through saveOrReset.
        TReadGuard guard(*m_pictures);
        m_pictures->save(container("pictures"));
    }
    saveOrReset("vertices", *m_vertices, m_vertices->getVertexCount() > 0,
                [this](TXMLTag& Atag) { m_vertices->save(Atag); });
    saveOrReset("areas", *m_areas, m_areas->getAreasCount() > 0,
                [this](TXMLTag& Atag) { m_areas->save(Atag); });
    saveOrReset("treesgroups", *m_trees, m_trees->hasData(), [this](TXMLTag& Atag) { m_trees->save(Atag); });
    saveOrReset("buildingsgroups", *m_buildings, m_buildings->hasData(),
                [this](TXMLTag& Atag) { m_buildings->save(Atag); });
    {
        TReadGuard guard(*m_environments);
        m_environments->save(container("environments"));
    }
    // Writes back the children that load set aside. The registered tree's own element is left out,
    // because saveState adds its current form right after.
    for (int32_t i = 0; i < m_treeState.getChildCount(); ++i)
        if (!isTreeState(*m_treeState.getChildAt(i)))
            Axmltag.copyChild(*m_treeState.getChildAt(i));
    if (TvxPMProjectTreeInterface* tree = projectTree())
        tree->saveState(Axmltag);
}

} // namespace vx
