/*
 * Keeps a project's settings together with its target system, Helmert set and default import
 * transformation, and carries them to and from the "project" element of an XML file. Reading has
 * two halves: readDocument parses and checks a file without touching the project, then the
 * two-argument load takes the name and applies the element to a project that was reset beforehand.
 * Saving builds a new document, fills it through the element writer and only then writes it to
 * disk. The change flag and the bits in m_state tie the paths together, since reading and writing
 * the element clear them and a failed write puts them back. Parts with their own lock, the
 * resource manager and the default transformation, are guarded around each load, save and reset.
 */
#include "project/UvxPMProjectInterface.h"

#include <filesystem>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UStoredFileNames.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "core/UVersion.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "geodesy/projections/UProjectionFactory.h"
#include "geodesy/projections/UProjectionInterface.h"
#include "project/UApplicationStatusbar.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UTextNumbers.h"

namespace vx {

TvxPMProjectInterface* vxPMProject = nullptr;

namespace {

// Both colours serve as start values in setDefaults and as fallbacks in loadCreate, so a file
// without these attributes reads like a new project. Change them and such files change with them.
constexpr int32_t DEFAULT_COLDEF = 0x9900;
constexpr int32_t DEFAULT_COLDGM = 0xFFFFFF;
constexpr int32_t STATUS_PANEL = 2;

// A function-local static is built on first use, so the question can be installed before this
// unit's own globals are initialised.
TvxPMVersionQuestion& versionQuestion() {
    static TvxPMVersionQuestion question;
    return question;
}

TvxPMTransformDataServer& server() {
    return TvxPMTransformDataServer::global();
}

std::unique_ptr<TXMLFile> newDocument() {
    return std::make_unique<TXMLFile>(PROJECT_APPLICATION, programVersion(false), programBuildId());
}

// A stored name of a project resource file: relative to the program folder when it lies
// below it, else as the project's other file names.
std::string storedResourceName(const std::string& Afilename) {
    const std::string& program = application().programFolder;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. An empty program folder would be a prefix of every name, hence the check before it.
    if (!program.empty() && Afilename.rfind(program, 0) == 0)
        return getRelativePath(Afilename, program);
    return storedFileName(getRelativeFileName(Afilename));
}

} // namespace

// Replaces the question installed before. An empty function is allowed and makes checkDocument
// decline newer files.
void setVersionQuestion(TvxPMVersionQuestion Aquestion) {
    versionQuestion() = std::move(Aquestion);
}

VX_REGISTER_ABSTRACT_CLASS(TvxPMProjectInterface, TvxPMObjectBIM)

TvxPMProjectInterface::TvxPMProjectInterface()
    : m_resman(std::make_unique<TvxPMProjectResourceManager>()),
      m_sourceDefTransform(std::make_unique<TvxPMTransform>(this)) {
    // The lock is held over setDefaults because that goes through the setters of the target system
    // and Helmert set, which may mark the project as changed.
    TWriteGuard guard(*this);
    setDefaults();
}

// Calls are not counted: a second one before finishDefaultTextures does nothing, and a single
// finish frees the container however often this ran.
void TvxPMProjectInterface::prepareDefaultTextures() {
    if (m_defaultBuildingTextures)
        return;
    m_defaultBuildingTextures = TBuildingTextureContainer::Factory::Get();
    TLocation catalogue("building_textures.xml");
    m_defaultBuildingTextures->Load(&catalogue);
}

void TvxPMProjectInterface::finishDefaultTextures() {
    m_defaultBuildingTextures.reset();
}

TvxPMProjectInterface::~TvxPMProjectInterface() {
    m_defaultBuildingTextures.reset();
    // The transformation was built with a pointer to this project, so it goes while the project's
    // members still exist.
    m_sourceDefTransform.reset();
    m_resman.reset();
    TWriteGuard guard(*this);
    // The target system and Helmert set are shared raw pointers that no destructor releases, so
    // their uses are given back by hand.
    setTargetHelmert(nullptr);
    exchangeShared(m_targetSystem, static_cast<TvxPMSystem*>(nullptr));
}

// Fields are assigned directly, past the setters, so apart from the target system and Helmert set
// nothing here marks a change. m_startmode is not touched and survives a reset.
void TvxPMProjectInterface::setDefaults() {
    m_filename = PROJECT_DEFAULT_FILENAME;
    m_trnsprnt = false;
    m_coltrs = 0;
    m_coltrstol = 0;
    m_coldef = DEFAULT_COLDEF;
    m_coldgm = DEFAULT_COLDGM;
    m_alphablend = false;
    m_alpha = 0;
    m_defalpha = 0;
    m_oversampling = false;
    m_zwrite = true;
    m_culling = true;
    m_nomodel = false;
    m_optimize = PROJECT_OPTIMIZE_NONE;
    m_optimizeDeviation = 0.1;
    m_heighterMode = 0;
    m_idwR = 10.0;
    m_idwP = 2;
    setTargetSystem(server().getSystem("ETRS89", 9.0, 0.0));
    setTargetHelmert(nullptr);
    m_envgrid = false;
    m_envdgm = false;
    // Overwrites the whole state, 1 | 2 = 3, so a reset project is new again and its
    // transformation counts as defined.
    m_state = PROJECT_STATE_NEW | PROJECT_STATE_TRANSFORM_DEFINED;
}

bool TvxPMProjectInterface::getChanged() const {
    // The resource manager and the default transformation keep change flags of their own; an edit
    // made directly on either counts even while m_changed is false.
    return m_changed || m_resman->getChanged() || m_sourceDefTransform->getChanged();
}

// The inner blocks release each part's lock before the next is taken, so the two are not held
// together.
void TvxPMProjectInterface::reset() {
    {
        TWriteGuard guard(*m_resman);
        m_resman->reset();
    }
    {
        TWriteGuard guard(*m_sourceDefTransform);
        m_sourceDefTransform->reset();
    }
    if (TResourceManager* resources = getResourceManager())
        resources->deleteResources(PROJECT_RESOURCE_TAG);
    if (TProcessLogInterface* log = application().processLog)
        log->clear();
    onReset();
    // Runs after onReset, so a value that onReset gives to one of these fields does not last.
    setDefaults();
    TvxPMObjectBIM::reset();
}

void TvxPMProjectInterface::resetBIMObject() {
    TvxPMObjectBIM::resetBIMObject();
    // The transform data server is global rather than a member, so its BIM state has to be reset
    // along with the project's.
    server().resetBIMObject();
}

void TvxPMProjectInterface::writeBIMObject(TBIMObject& AbimObject) {
    TvxPMObjectBIM::writeBIMObject(AbimObject);
    TReadGuard guard(*m_resman);
    bimAddBaseFamily(AbimObject);
    bimSetBaseAttributes(AbimObject, "VireoModel project", m_resman->getInfo());
    bimAddSourceFamily(AbimObject);
    bimSetSourceAttributes(AbimObject, m_filename);
}

void TvxPMProjectInterface::newProject() {
    // Only the identity is renewed before onNew runs; the settings stay as they are unless the
    // caller resets the project first.
    setId(newGuid());
    onNew();
}

void TvxPMProjectInterface::setTargetSystem(TvxPMSystem* Avalue) {
    if (exchangeShared(m_targetSystem, Avalue))
        setChanged();
}

void TvxPMProjectInterface::setTargetHelmert(TvxPMHelmert* Avalue) {
    if (exchangeShared(m_targetHelmert, Avalue))
        setChanged();
}

std::unique_ptr<TvxPMTransform> TvxPMProjectInterface::cloneSourceDefaultTransform() {
    TReadGuard guard(*m_sourceDefTransform);
    // The copy is complete before the guard is released, so the caller needs no lock to use it.
    return m_sourceDefTransform->clone();
}

std::unique_ptr<TvxPMTransform> newSourceTransform(TvxPMProjectInterface* Aproject) {
    return Aproject ? Aproject->cloneSourceDefaultTransform() : std::make_unique<TvxPMTransform>();
}

std::unique_ptr<TProjectionInterface> TvxPMProjectInterface::getTargetProjection() const {
    std::unique_ptr<TProjectionInterface> projection =
        m_targetSystem ? createProjection(*m_targetSystem) : nullptr;
    // Reached both without a target system and when createProjection yields nothing for the one
    // that is set.
    return projection ? std::move(projection) : createProjection("WGS84", 9.0, 0.0, true);
}

TBIMStorageManager* TvxPMProjectInterface::createBIMStorage(const std::string& AtargetResource) {
    TBIMDatabaseManager::openBIMDatabaseManager();
    TBIMDatabaseManager* manager = TBIMDatabaseManager::get();
    const std::string name = changeFileExt(AtargetResource, "_bim.db");
    // Deleting the storage of this name before adding it keeps results of an earlier run out of
    // the new one.
    manager->deleteStorage(name, true);
    bool filexists = false;
    TBIMStorageManager* storage = manager->add(name, filexists, true);
    manager->setDefaultStorage(storage);
    return storage;
}

void TvxPMProjectInterface::closeBIMStorage() {
    TBIMDatabaseManager::closeBIMDatabaseManager();
    // The manager is closed first, then the objects drop their BIM state, so that nothing tied to
    // the closed storage is carried into the next one.
    resetBIMObject();
}

// --- the "project" element ---------------------------------------------------------------

bool TvxPMProjectInterface::load(const TXMLTag& Axmltag) {
    // Has to come first: what the element holds then overrides whatever onNew sets up.
    onNew();
    TResourceManager* resources = getResourceManager();
    // An entry without a tag gets PROJECT_RESOURCE_TAG, so reset deletes it and save writes it
    // again. Entries with another tag are loaded too, but save skips them.
    if (const TXMLTag* list = Axmltag.findChild("resources"); list && resources)
        for (int32_t i = 0; i < list->getChildCount(); ++i) {
            const TXMLTag& entry = *list->getChildAt(i);
            if (entry.m_tagid == "resource")
                resources->add(entry.getParam("file"), 0, true, true,
                               entry.getParamInt("tag", PROJECT_RESOURCE_TAG), -1);
        }
    if (resources)
        resources->checkDoubleIdentifyers();
    {
        TWriteGuard guard(*m_resman);
        m_resman->load(Axmltag);
    }
    // Without an id in the element the project keeps the one it has.
    if (Axmltag.hasParam("id"))
        setId(Axmltag.getParamGuid("id"));
    // A missing "create" element leaves the settings untouched, while a present one with missing
    // attributes takes loadCreate's fallbacks. For idwr that means 10.0 after a reset in the first
    // case and 0.0 in the second.
    if (const TXMLTag* create = Axmltag.findChild("create"))
        loadCreate(*create);
    if (const TXMLTag* transform = Axmltag.findChild("transform"))
        loadTransform(*transform);
    // Must follow the loading steps, because setTargetSystem and setTargetHelmert mark the project
    // as changed on the way.
    setUnChanged();
    m_state &= ~PROJECT_STATE_NEW;
    return true;
}

void TvxPMProjectInterface::loadCreate(const TXMLTag& Acreate) {
    m_trnsprnt = Acreate.getParamBool("trnsprnt", false);
    m_coltrs = Acreate.getParamInt("coltrs", 0);
    m_coltrstol = Acreate.getParamInt("coltrstol", 0);
    m_coldef = Acreate.getParamInt("coldef", DEFAULT_COLDEF);
    m_coldgm = Acreate.getParamInt("coldgm", DEFAULT_COLDGM);
    m_alphablend = Acreate.getParamBool("alphablend", false);
    m_alpha = Acreate.getParamInt("alpha", 0);
    // Falls back to the alpha read just before, so the order matters: alpha 128 without a defalpha
    // gives 128 for both.
    m_defalpha = Acreate.getParamInt("defalpha", m_alpha);
    m_oversampling = Acreate.getParamBool("oversampling", false);
    m_zwrite = Acreate.getParamBool("zwrite", true);
    m_culling = Acreate.getParamBool("culling", true);
    m_nomodel = Acreate.getParamBool("nomodel", false);
    // Older files knew only on and off, where on meant the full optimisation.
    if (Acreate.hasParam("optimize")) {
        // A value of false assigns nothing and relies on setDefaults having put
        // PROJECT_OPTIMIZE_NONE there, one reason why the project must be reset before loading.
        if (Acreate.getParamBool("optimize", false))
            m_optimize = PROJECT_OPTIMIZE_MESH;
    } else {
        m_optimize = Acreate.getParamInt("optimizemode", PROJECT_OPTIMIZE_DIAGONALS);
    }
    m_optimizeDeviation = Acreate.getParamFloat("optimizeDeviation", 0.1);
    m_heighterMode = Acreate.getParamInt("heighter", 0);
    m_idwR = Acreate.getParamFloat("idwr", 0.0);
    m_idwP = Acreate.getParamInt("idwp", 0);
    m_envgrid = Acreate.getParamBool("gridenv", false);
    m_envdgm = Acreate.getParamBool("dgmenv", false);
}

// Writes each attribute that loadCreate has a fallback for, so the fallbacks matter only for files
// from elsewhere. The old "optimize" must not be written, as its presence would make the reader
// ignore "optimizemode".
void TvxPMProjectInterface::saveCreate(TXMLTag& Acreate) const {
    Acreate.setParamBool("trnsprnt", m_trnsprnt);
    Acreate.setParamInt("coltrs", m_coltrs);
    Acreate.setParamInt("coltrstol", m_coltrstol);
    Acreate.setParamInt("coldef", m_coldef);
    Acreate.setParamInt("coldgm", m_coldgm);
    Acreate.setParamBool("alphablend", m_alphablend);
    Acreate.setParamInt("alpha", m_alpha);
    Acreate.setParamInt("defalpha", m_defalpha);
    Acreate.setParamBool("oversampling", m_oversampling);
    Acreate.setParamBool("zwrite", m_zwrite);
    Acreate.setParamBool("culling", m_culling);
    Acreate.setParamBool("nomodel", m_nomodel);
    Acreate.setParamInt("optimizemode", m_optimize);
    Acreate.setParamFloat("optimizeDeviation", m_optimizeDeviation);
    Acreate.setParamInt("heighter", m_heighterMode);
    Acreate.setParamFloat("idwr", m_idwR);
    Acreate.setParamInt("idwp", m_idwP);
    Acreate.setParamBool("gridenv", m_envgrid);
    Acreate.setParamBool("dgmenv", m_envdgm);
}

void TvxPMProjectInterface::loadTransform(const TXMLTag& Atransform) {
    // Either attribute selects this form and hides a "targetsystem" child; the missing one is
    // filled in. A lone targetlh of 12 gives WGS84 12/0. saveTransform writes only the child
    // element.
    if (Atransform.hasParam("targetlpsystem") || Atransform.hasParam("targetlh"))
        setTargetSystem(server().getSystem(Atransform.getParam("targetlpsystem", "WGS84"),
                                           Atransform.getParamFloat("targetlh", 9.0),
                                           Atransform.getParamFloat("targetbh", 0.0)));
    else if (const TXMLTag* system = Atransform.findChild("targetsystem"))
        setTargetSystem(server().loadSystem(*system));
    else
        setTargetSystem(server().getSystem("WGS84", 9.0, 0.0));
    // Without this child the current Helmert set stays, which is none after a reset.
    if (const TXMLTag* helmert = Atransform.findChild("targethelmert"))
        setTargetHelmert(server().loadHelmert(*helmert));
    // The writer records a cleared flag, so reading clears it again (else it would be lost).
    if (Atransform.getParamBool("defined", true))
        setTransformDefined();
    else
        m_state &= ~PROJECT_STATE_TRANSFORM_DEFINED;
    if (const TXMLTag* sourcedef = Atransform.findChild("sourcedef")) {
        TWriteGuard guard(*m_sourceDefTransform);
        m_sourceDefTransform->load(*sourcedef);
    }
}

void TvxPMProjectInterface::saveTransform(TXMLTag& Atransform) {
    // A project without a target system writes no element, and loadTransform reads that back as
    // WGS84 9/0, the same system getTargetProjection falls back to.
    if (m_targetSystem)
        server().saveSystem(*Atransform.newChild("targetsystem"), *m_targetSystem);
    if (m_targetHelmert)
        server().saveHelmert(*Atransform.newChild("targethelmert"), *m_targetHelmert);
    // Only the cleared flag is written, since the reader takes a missing attribute as true.
    if (!getTransformDefined())
        Atransform.setParamBool("defined", false);
    TReadGuard guard(*m_sourceDefTransform);
    m_sourceDefTransform->save(*Atransform.newChild("sourcedef"));
}

void TvxPMProjectInterface::save(TXMLTag& Axmltag) {
    Axmltag.setParamGuid("id", m_id);
    {
        TReadGuard guard(*m_resman);
        m_resman->save(Axmltag);
    }
    TXMLTag& list = *Axmltag.newChild("resources");
    if (TResourceManager* resources = getResourceManager())
        for (int32_t i = 1; i <= resources->getResourceCount(); ++i) {
            TResourceManagerResource* entry = resources->getResource(i);
            if (!entry || entry->tag() != PROJECT_RESOURCE_TAG)
                continue;
            TXMLTag& resource = *list.newChild("resource");
            resource.setParam("file", storedResourceName(entry->resource().filename()));
            resource.setParamInt("tag", PROJECT_RESOURCE_TAG);
        }
    saveCreate(*Axmltag.newChild("create"));
    saveTransform(*Axmltag.newChild("transform"));
    // The project counts as saved once the element is filled, before anything is on disk. Whoever
    // writes the file must undo this on failure, as save() does.
    setUnChanged();
    m_state &= ~PROJECT_STATE_NEW;
}

// --- the project file --------------------------------------------------------------------

std::string documentProblem(const std::string& Afilename, const TXMLFile& Afxml) {
    // A file cut short keeps its complete elements, but their root was never closed: what
    // is missing cannot be told, so the file is as damaged as one with a syntax error.
    if (Afxml.hasRoot() && Afxml.getError() == 0 && !Afxml.getUnclosed())
        return {};
    // With an error code the file system calls report failure instead of throwing. If file_size
    // fails it returns the largest value, not 0, and the parser's own error decides.
    std::error_code error;
    // A missing file, or one that is not read as it is no regular file (a pipe, a device).
    if (!std::filesystem::is_regular_file(Afilename, error))
        return getErrorText(RESULT_CANNOT_OPEN);
    if (std::filesystem::file_size(Afilename, error) == 0)
        return getErrorText(RESULT_NO_DATA);
    if (Afxml.getError() != 0)
        return getErrorText(Afxml.getError());
    // With a root and no parser error, only an unclosed element can have led here, hence the short
    // read.
    return getErrorText(Afxml.hasRoot() ? RESULT_READ_SHORT : RESULT_BAD_FORM);
}

// Whether the document was written by a newer program version, which is then in Aversion.
static bool isNewerDocument(const TXMLFile& Afxml, std::string& Aversion) {
    // Needs a root, which checkDocument ensures by running documentProblem first. A root that
    // yields no version counts as not newer, so no question is asked.
    return Afxml.getRoot()->getVersion(Aversion) && isOlderVersion(Aversion, programVersion(true));
}

std::string TvxPMProjectInterface::checkDocument(const std::string& Afilename, const TXMLFile& Afxml) const {
    if (std::string problem = documentProblem(Afilename, Afxml); !problem.empty())
        return problem;
    std::string fileVersion;
    const std::string ownVersion = programVersion(true);
    if (isNewerDocument(Afxml, fileVersion)) {
        const TvxPMVersionQuestion& question = versionQuestion();
        if (!question || !question(Afilename, fileVersion, ownVersion))
            return resourceText(TEXT_PROJECT_VERSION_DECLINED, {fileVersion, ownVersion});
    }
    // The two-argument load dereferences this child without a test and depends on this check.
    if (!Afxml.getRoot()->findChild("project"))
        return resourceText(TEXT_PROJECT_NO_PROJECT);
    return std::string();
}

std::string TvxPMProjectInterface::readDocument(const std::string& Afilename, TXMLFile& Adocument) const {
    // The result is not looked at here, because the document keeps its error state and
    // checkDocument turns that into a reason.
    Adocument.load(Afilename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding());
    const std::string reason = checkDocument(Afilename, Adocument);
    if (reason.empty())
        return reason;
    const std::string line = resourceText(TEXT_PROJECT_LOAD_FAILED, {Afilename, reason});
    logProjectLine(PROCESSLOG_ERROR, line);
    return line;
}

bool TvxPMProjectInterface::load(const std::string& Afilename, const TXMLFile& Adocument) {
    m_filename = Afilename;
    // A file of a newer version is read only when the user said so; what this version does
    // not know of it is lost, and the project's log (begun anew by the reset before) says so.
    if (std::string fileVersion; isNewerDocument(Adocument, fileVersion))
        logProjectLine(PROCESSLOG_WARNING,
                       resourceText(TEXT_FILE_NEWER_VERSION_READ, {fileVersion, programVersion(true)}));
    return load(*Adocument.getRoot()->findChild("project"));
}

bool TvxPMProjectInterface::load(const std::string& Afilename) {
    TXMLFile fxml;
    // The name stays the old one when the file cannot be read: a save after a failed load
    // must not overwrite the file that could not be read.
    return readDocument(Afilename, fxml).empty() && load(Afilename, fxml);
}

bool TvxPMProjectInterface::save() {
    TApplicationStatusbar::status(resourceText(TEXT_PROJECT_SAVING), STATUS_PANEL);
    // Filling the element clears PROJECT_STATE_NEW, so the state is remembered for a failed write:
    // 3 becomes 2 and returns to 3, and saveLastProjectfile still treats the project as new.
    const int32_t state = m_state;
    std::unique_ptr<TXMLFile> fxml = newDocument();
    save(*fxml->getRoot()->newChild("project"));
    if (fxml->write(m_filename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) != 0) {
        // Nothing reached the file, so the project still holds unsaved work.
        m_state = state;
        setChanged();
        const std::string line = resourceText(TEXT_PROJECT_SAVE_FAILED, {m_filename});
        logProjectLine(PROCESSLOG_ERROR, line);
        TApplicationStatusbar::status(line, STATUS_PANEL);
        return false;
    }
    const std::string line = resourceText(TEXT_PROJECT_SAVED, {m_filename});
    logProjectLine(PROCESSLOG_MESSAGE, line);
    TApplicationStatusbar::status(line, STATUS_PANEL);
    return true;
}

bool TvxPMProjectInterface::save(const std::string& Afilename) {
    // The name stays even when the write fails, so a later save() tries the same file again.
    m_filename = Afilename;
    return save();
}

// Leaves filename untouched when it returns false. True means only that an entry was found, not
// that the project file still exists.
bool TvxPMProjectInterface::loadLastProjectfile(std::string& filename) {
    TXMLFile fxml;
    if (!fxml.load(LAST_PROJECT_FILENAME, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) ||
        fxml.getError() != 0)
        return false;
    const TXMLTag* applications = fxml.getRoot()->findChild("applications");
    if (!applications)
        return false;
    for (int32_t i = 0; i < applications->getChildCount(); ++i) {
        const TXMLTag& app = *applications->getChildAt(i);
        if (app.m_tagid == "app" && app.getParam("name") == PROJECT_APPLICATION) {
            filename = app.getParam("lastproject");
            return true;
        }
    }
    return false;
}

bool TvxPMProjectInterface::saveLastProjectfile() {
    // A new project has no file worth recording, which is not a failure.
    if (getNew())
        return true;
    TXMLFile fxml;
    // The existing file is read first so that other applications' entries survive the rewrite. If
    // it is missing or damaged, a fresh root takes its place.
    if (!fxml.load(LAST_PROJECT_FILENAME, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) ||
        fxml.getError() != 0)
        fxml.createRoot(PROJECT_APPLICATION, programVersion(false), programBuildId(), true);
    TXMLTag& applications = *fxml.getRoot()->getChild("applications", true);
    TXMLTag& app = *applications.getChildName("app", PROJECT_APPLICATION, true);
    app.setParam("lastproject", m_filename);
    return fxml.write(LAST_PROJECT_FILENAME, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) == 0;
}

} // namespace vx
