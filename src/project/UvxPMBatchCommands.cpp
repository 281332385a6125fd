/*
 * Keeps an ordered list of steps for project files, stores it as XML and runs it against one
 * project object. A step names its project file and has an execute() of its own: build terrain,
 * write content to a target, set the zero point, or save and close. run() loads a step's file only
 * when the project holds a different one, so consecutive steps for one file share the loaded
 * state. Setters and list edits raise changed flags; loading and successful saving clear them.
 * List positions count from 1, and 0 means not found.
 */
#include "project/UvxPMBatchCommands.h"

#include <cmath>

#include "core/UEncodingEncoder.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "core/UVersion.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "project/UvxPMProject.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

namespace {

// The tag and name constants are used for both writing and reading a batch, so changing one makes
// existing batch files unreadable.
constexpr const char* BATCH_TAG = "batch";
constexpr const char* BATCH_NAME = "VireoModel";
constexpr const char* COMMAND_TAG = "command";
// Zero points closer to the origin than this are not written.
constexpr double ZERO_EPSILON = 1e-8;

void logError(const std::string& Aline) {
    logProjectLine(PROCESSLOG_ERROR, Aline);
}

// Appends Atext to Amessage, one blank between them.
void appendMessage(std::string& Amessage, const std::string& Atext) {
    if (!Amessage.empty())
        Amessage += ' ';
    Amessage += Atext;
}

// While a batch runs, the process log keeps its lines although every project the run loads
// or empties clears it: a night's failures must still be there in the morning.
class TKeptProcessLog : public TProcessLogInterface {
public:
    // m_log must take the old pointer before the body puts this object into the slot. With no log
    // in the slot, nothing is replaced, so the forwarding methods below are not reached with a
    // null m_log.
    explicit TKeptProcessLog(TProcessLogInterface*& Aslot) : m_slot(Aslot), m_log(Aslot) {
        if (m_log)
            m_slot = this;
    }
    // Puts the original log back on every way out of the owner's scope, so the slot does not keep
    // a pointer to a destroyed object.
    ~TKeptProcessLog() override {
        if (m_log)
            m_slot = m_log;
    }
    // A copy would restore the slot a second time from its own destructor, so copying is ruled
    // out.
    TKeptProcessLog(const TKeptProcessLog&) = delete;
    TKeptProcessLog& operator=(const TKeptProcessLog&) = delete;

    using TProcessLogInterface::addLine;
    void addLine(int32_t Aflag, const std::string& Aline) override { m_log->addLine(Aflag, Aline); }
    // newLog() and clear() do nothing on purpose: they are the calls that would drop lines already
    // logged. The other overrides pass straight on to the real log.
    void newLog() override {}
    void clear() override {}
    void done() override { m_log->done(); }
    void addError(int32_t Aerrorcode) override { m_log->addError(Aerrorcode); }
    void add(TProcessLogInterface& Alog) override { m_log->add(Alog); }
    int32_t getCount(int32_t Aflag) override { return m_log->getCount(Aflag); }
    void save(const std::string& Afilename) override { m_log->save(Afilename); }
    void setInhibitUpdate(bool Ainhibitupdate) override { m_log->setInhibitUpdate(Ainhibitupdate); }

private:
    TProcessLogInterface*& m_slot;
    TProcessLogInterface* m_log;
};

} // namespace

// The class name is also the file format: write() stores className() as a step's type and
// createCommand() looks that text up in the registry. Renaming a registered step class breaks
// batch files that already use it.
VX_REGISTER_ABSTRACT_CLASS(TvxPMBatchCommandsInterface, TTrustee)
VX_REGISTER_ABSTRACT_CLASS(TvxPMBatchCommandInterface, TTrustee)
VX_REGISTER_CLASS(TvxPMBatchCommandGenerateDGM, TvxPMBatchCommandInterface)
VX_REGISTER_CLASS(TvxPMBatchCommandGenerate, TvxPMBatchCommandInterface)
VX_REGISTER_CLASS(TvxPMBatchCommandZero, TvxPMBatchCommandInterface)
VX_REGISTER_CLASS(TvxPMBatchCommandClose, TvxPMBatchCommandInterface)
VX_REGISTER_CLASS(TvxPMBatchCommands, TvxPMBatchCommandsInterface)

// --- one step ------------------------------------------------------------------------------

TvxPMBatchCommandInterface::TvxPMBatchCommandInterface(TvxPMBatchCommandsInterface* Aowner,
                                                       const std::string& Aname)
    : m_owner(Aowner), m_id(newGuid()), m_name(Aname) {}

// Like the other setters here, this marks the step changed without comparing the old and new
// values.
void TvxPMBatchCommandInterface::setActive(bool Avalue) {
    m_active = Avalue;
    m_changed = true;
}

void TvxPMBatchCommandInterface::setName(const std::string& Avalue) {
    m_name = Avalue;
    m_changed = true;
}

void TvxPMBatchCommandInterface::setVxpm(const std::string& Avalue) {
    m_vxpm = Avalue;
    m_changed = true;
}

// Copies through the setters, so the target counts as changed. The id and the owner are left
// alone: the target keeps its own identity for search().
void TvxPMBatchCommandInterface::assign(const TvxPMBatchCommandInterface& Asource) {
    setActive(Asource.m_active);
    setName(Asource.m_name);
    setVxpm(Asource.m_vxpm);
}

// Tests only that a project file is named, not that it exists; a missing file shows up when run()
// tries to load it.
bool TvxPMBatchCommandInterface::isValid() const {
    return !m_vxpm.empty();
}

std::string TvxPMBatchCommandInterface::getInfo() const {
    return m_name;
}

std::string TvxPMBatchCommandInterface::getValidateMessage() const {
    return m_vxpm.empty() ? resourceText(TEXT_BATCH_NO_PROJECT_FILE) : std::string();
}

void TvxPMBatchCommandInterface::load(const TXMLTag& Axmltag) {
    m_id = Axmltag.getParamGuid("id");
    // A step stored without an id gets a fresh one, so that search() can tell it from the others.
    if (m_id == GUID_NULL)
        m_id = newGuid();
    // A missing attribute means active, which matches write(): it stores the flag only when it is
    // false.
    m_active = Axmltag.getParamBool("active", true);
    m_name = Axmltag.getParam("name");
    m_vxpm = Axmltag.getParam("vxpm");
    // Fields were just read from the file, so the step counts as unchanged. Derived kinds read
    // their own fields first and call this method last.
    m_changed = false;
}

void TvxPMBatchCommandInterface::save(TXMLTag& Axmltag) {
    write(Axmltag);
    m_changed = false;
}

// Leaves the changed flag as it is, so a caller can write first and clear the flag only once the
// output is known to be good.
void TvxPMBatchCommandInterface::write(TXMLTag& Axmltag) const {
    Axmltag.setParamGuid("id", m_id);
    if (!m_active)
        Axmltag.setParamBool("active", false);
    Axmltag.setParam("name", m_name);
    Axmltag.setParam("vxpm", m_vxpm);
}

// --- terrain -------------------------------------------------------------------------------

std::unique_ptr<TvxPMBatchCommandInterface> TvxPMBatchCommandGenerateDGM::clone() const {
    return cloneAs<TvxPMBatchCommandGenerateDGM>();
}

std::string TvxPMBatchCommandGenerateDGM::getInfo() const {
    return m_name.empty() ? resourceText(TEXT_BATCH_INFO_DGM) : m_name;
}

bool TvxPMBatchCommandGenerateDGM::execute(TvxPMProject& Aproject) {
    // The sectors are calculated before generate() runs on the project.
    Aproject.calcSectors();
    // The callback captures the owner pointer by value and reports progress through it. It may be
    // null for a step that belongs to no list, in which case progress is dropped.
    TvxPMBatchCommandsInterface* owner = m_owner;
    return Aproject.generate([owner](int32_t Astage, int32_t Apercent) {
        if (owner)
            owner->updateStatus(Astage, Apercent);
    });
}

// --- content into a file -------------------------------------------------------------------

void TvxPMBatchCommandGenerate::setContent(int32_t Avalue) {
    m_content = Avalue;
    m_changed = true;
}

void TvxPMBatchCommandGenerate::setTarget(const std::string& Avalue) {
    m_target = Avalue;
    m_changed = true;
}

void TvxPMBatchCommandGenerate::assign(const TvxPMBatchCommandInterface& Asource) {
    TvxPMBatchCommandInterface::assign(Asource);
    // A source of another kind passes on only the common fields; content and target then stay as
    // they were.
    if (const auto* source = dynamic_cast<const TvxPMBatchCommandGenerate*>(&Asource)) {
        setContent(source->m_content);
        setTarget(source->m_target);
    }
}

std::unique_ptr<TvxPMBatchCommandInterface> TvxPMBatchCommandGenerate::clone() const {
    return cloneAs<TvxPMBatchCommandGenerate>();
}

bool TvxPMBatchCommandGenerate::isValid() const {
    // Needs a project file, a content kind above zero and a target. run() skips a step that fails
    // this test without logging it or counting it as a failure.
    return TvxPMBatchCommandInterface::isValid() && m_content > 0 && !m_target.empty();
}

std::string TvxPMBatchCommandGenerate::getInfo() const {
    if (!m_name.empty())
        return m_name;
    // A step without a name is described by its content and target, so a target of out.dat ends
    // the text with (out.dat) and a missing one with (?). An unlisted content number gets the
    // general text.
    const int32_t text = m_content == BATCH_CONTENT_TREES          ? TEXT_BATCH_INFO_TREES
                         : m_content == BATCH_CONTENT_BUILDINGS    ? TEXT_BATCH_INFO_BUILDINGS
                         : m_content == BATCH_CONTENT_ENVIRONMENTS ? TEXT_BATCH_INFO_ENVIRONMENTS
                                                                   : TEXT_BATCH_INFO_CONTENT;
    return resourceText(text) + (m_target.empty() ? " (?)" : " (" + m_target + ")");
}

// Collects the problems instead of stopping at the first: with no project file and no target, both
// texts come back, separated by a blank. An empty result means nothing was found.
std::string TvxPMBatchCommandGenerate::getValidateMessage() const {
    std::string message = TvxPMBatchCommandInterface::getValidateMessage();
    if (m_content == BATCH_CONTENT_NONE)
        appendMessage(message, resourceText(TEXT_BATCH_NO_CONTENT));
    if (m_target.empty())
        appendMessage(message, resourceText(TEXT_BATCH_NO_TARGET));
    return message;
}

bool TvxPMBatchCommandGenerate::execute(TvxPMProject& Aproject) {
    // A content number outside the three known kinds gives null, and the step fails before
    // anything is written.
    TvxPMProjectMember* member = m_content == BATCH_CONTENT_TREES          ? &Aproject.getTrees()
                                 : m_content == BATCH_CONTENT_BUILDINGS    ? &Aproject.getBuildings()
                                 : m_content == BATCH_CONTENT_ENVIRONMENTS ? &Aproject.getEnvironments()
                                                                           : nullptr;
    if (!member)
        return false;
    // A kind this program was built without only keeps its part of the project file.
    if (dynamic_cast<TvxPMKeptMember*>(member)) {
        logError(resourceText("IDS_batch_no_generator", {getInfo()}));
        return false;
    }
    if (m_content == BATCH_CONTENT_TREES) {
        // Trees need no terrain resources, so this branch returns before the writer is set up.
        TReadGuard guard(*member);
        return member->generate(m_target);
    }
    // Buildings and land use drape over the terrain an earlier run wrote.
    TvxPMProjectResourceManager& resman = Aproject.getResman();
    resman.getWriter().initResources();
    // The result is held in a variable so that the resources and the grid below are released
    // whether or not generate() succeeded. The inner block ends the read guard before that
    // release.
    bool written;
    {
        TReadGuard guard(*member);
        written = member->generate(m_target);
    }
    resman.getWriter().deinitResources();
    resman.freeGrid();
    return written;
}

void TvxPMBatchCommandGenerate::load(const TXMLTag& Axmltag) {
    m_content = Axmltag.getParamInt("content", BATCH_CONTENT_NONE);
    m_target = Axmltag.getParam("target");
    TvxPMBatchCommandInterface::load(Axmltag);
}

void TvxPMBatchCommandGenerate::write(TXMLTag& Axmltag) const {
    TvxPMBatchCommandInterface::write(Axmltag);
    // The attribute is left out when no content is chosen, and load() falls back to
    // BATCH_CONTENT_NONE for it.
    if (m_content > 0)
        Axmltag.setParamInt("content", m_content);
    Axmltag.setParam("target", m_target);
}

// --- zero point ----------------------------------------------------------------------------

void TvxPMBatchCommandZero::setZero(const TFloat3d& Avalue) {
    m_zero = Avalue;
    m_changed = true;
}

void TvxPMBatchCommandZero::assign(const TvxPMBatchCommandInterface& Asource) {
    TvxPMBatchCommandInterface::assign(Asource);
    if (const auto* source = dynamic_cast<const TvxPMBatchCommandZero*>(&Asource))
        setZero(source->m_zero);
}

std::unique_ptr<TvxPMBatchCommandInterface> TvxPMBatchCommandZero::clone() const {
    return cloneAs<TvxPMBatchCommandZero>();
}

std::string TvxPMBatchCommandZero::getInfo() const {
    return m_name.empty() ? resourceText(TEXT_BATCH_INFO_ZERO) : m_name;
}

// Changes only the project in memory. The new zero point reaches the project file only if a later
// step saves it.
bool TvxPMBatchCommandZero::execute(TvxPMProject& Aproject) {
    TvxPMSectors& sectors = Aproject.getSectors();
    TWriteGuard guard(sectors);
    // Sectors that pick their own zero point would ignore the one set here.
    sectors.setAutozero(false);
    sectors.setZero(m_zero);
    return true;
}

void TvxPMBatchCommandZero::load(const TXMLTag& Axmltag) {
    m_zero = Axmltag.getParamFloat3d("zero");
    TvxPMBatchCommandInterface::load(Axmltag);
}

void TvxPMBatchCommandZero::write(TXMLTag& Axmltag) const {
    TvxPMBatchCommandInterface::write(Axmltag);
    // Compares the distance from the origin with the limit: (3, 4, 0) has length 5 and is written,
    // (0, 0, 0) has length 0 and is left out.
    if (std::sqrt(m_zero.x * m_zero.x + m_zero.y * m_zero.y + m_zero.z * m_zero.z) > ZERO_EPSILON)
        Axmltag.setParamFloat3d("zero", m_zero);
}

// --- save and close ------------------------------------------------------------------------

void TvxPMBatchCommandClose::setFsave(bool Avalue) {
    m_save = Avalue;
    m_changed = true;
}

void TvxPMBatchCommandClose::assign(const TvxPMBatchCommandInterface& Asource) {
    TvxPMBatchCommandInterface::assign(Asource);
    if (const auto* source = dynamic_cast<const TvxPMBatchCommandClose*>(&Asource))
        setFsave(source->m_save);
}

std::unique_ptr<TvxPMBatchCommandInterface> TvxPMBatchCommandClose::clone() const {
    return cloneAs<TvxPMBatchCommandClose>();
}

std::string TvxPMBatchCommandClose::getInfo() const {
    if (!m_name.empty())
        return m_name;
    return resourceText(m_save ? TEXT_BATCH_INFO_SAVE_CLOSE : TEXT_BATCH_INFO_CLOSE);
}

// With saving switched off, the project is emptied and its unsaved changes are dropped.
bool TvxPMBatchCommandClose::execute(TvxPMProject& Aproject) {
    if (m_save) {
        // This read guard ends with its block, before the write guard below is taken on the same
        // project; holding both at once could block the thread on itself.
        TReadGuard guard(Aproject);
        // The project stays as it is, with the batch's changes, when they could not be saved.
        if (!Aproject.save())
            return false;
    }
    TWriteGuard guard(Aproject);
    Aproject.reset();
    return true;
}

void TvxPMBatchCommandClose::load(const TXMLTag& Axmltag) {
    m_save = Axmltag.getParamBool("save", false);
    TvxPMBatchCommandInterface::load(Axmltag);
}

void TvxPMBatchCommandClose::write(TXMLTag& Axmltag) const {
    TvxPMBatchCommandInterface::write(Axmltag);
    if (m_save)
        Axmltag.setParamBool("save", true);
}

// --- the list ------------------------------------------------------------------------------

TvxPMBatchCommands::TvxPMBatchCommands() = default;
TvxPMBatchCommands::~TvxPMBatchCommands() = default;

std::unique_ptr<TvxPMBatchCommandInterface> TvxPMBatchCommands::createCommand(const std::string& Aclassname) {
    // Only kinds of step are made: a file must not make anything else the registry knows.
    const TObjectClass type = TClassRegistry::instance().find(Aclassname);
    // A type without a factory cannot be instantiated, and the inheritance test is what makes the
    // static_cast below valid. Unknown names end here as well, with null for the caller to handle.
    if (!type || !type->factory || !type->inheritsFrom(TvxPMBatchCommandInterface::classInfo()))
        return nullptr;
    std::unique_ptr<TvxPMBatchCommandInterface> command(
        static_cast<TvxPMBatchCommandInterface*>(type->factory().release()));
    command->setOwner(this);
    return command;
}

void TvxPMBatchCommands::reset() {
    m_commands.clear();
    m_changed = false;
}

// The list's own flag covers adding, deleting and moving; edits inside a step raise only that
// step's flag, so the steps have to be asked too.
bool TvxPMBatchCommands::getChanged() const {
    if (m_changed)
        return true;
    for (int32_t i = 1; i <= getCommandsCount(); ++i) {
        TvxPMBatchCommandInterface& command = *getCommand(i);
        TReadGuard guard(command);
        if (command.getChanged())
            return true;
    }
    return false;
}

// Positions run from 1 to getCommandsCount(); anything else gives null.
TvxPMBatchCommandInterface* TvxPMBatchCommands::getCommand(int32_t Aind) const {
    return m_commands.checkIndex(Aind) ? static_cast<TvxPMBatchCommandInterface*>(m_commands.getObject(Aind))
                                       : nullptr;
}

void TvxPMBatchCommands::addCommand(std::unique_ptr<TvxPMBatchCommandInterface> Acommand) {
    if (!Acommand)
        return;
    Acommand->setOwner(this);
    // release() hands the raw pointer to the list, so the caller's unique_ptr no longer owns the
    // step.
    m_commands.add(Acommand.release());
    m_changed = true;
}

void TvxPMBatchCommands::deleteCommand(TvxPMBatchCommandInterface* Acommand) {
    // Index 0 covers both a null pointer and a step of another list; neither changes anything.
    const int32_t index = getIndex(Acommand);
    if (index == 0)
        return;
    m_commands.deleteObject(index);
    m_changed = true;
}

TvxPMBatchCommandInterface* TvxPMBatchCommands::search(const TGUID& Aid) const {
    for (int32_t i = 1; i <= getCommandsCount(); ++i)
        if (getCommand(i)->getId() == Aid)
            return getCommand(i);
    return nullptr;
}

int32_t TvxPMBatchCommands::getIndex(const TvxPMBatchCommandInterface* Acommand) const {
    return Acommand ? m_commands.getIndex(Acommand) : 0;
}

void TvxPMBatchCommands::moveUp(TvxPMBatchCommandInterface* Acommand) {
    const int32_t index = getIndex(Acommand);
    // Stops for 0, a step not in the list, and for 1, the first step, which has nothing above it.
    if (index <= 1)
        return;
    m_commands.swapItem(index, index - 1);
    m_changed = true;
}

void TvxPMBatchCommands::moveDown(TvxPMBatchCommandInterface* Acommand) {
    const int32_t index = getIndex(Acommand);
    // In a list of three, the step at 3 stays where it is, while the step at 2 swaps with 3.
    if (index == 0 || index >= getCommandsCount())
        return;
    m_commands.swapItem(index, index + 1);
    m_changed = true;
}

// Returns true only if no step failed; inactive and invalid steps do not count. A failed load or
// step is logged and the run goes on with the next one, while a changed project in the way of
// another file ends it.
bool TvxPMBatchCommands::run(TvxPMProject& Aproject) {
    const TKeptProcessLog log(application().processLog);
    bool succeeded = true;
    bool loaded = false;
    bool keep = false;
    for (int32_t i = 1; i <= getCommandsCount(); ++i) {
        TvxPMBatchCommandInterface& command = *getCommand(i);
        // Held until the end of this pass, so the step's fields stay guarded while execute() reads
        // them.
        TReadGuard guard(command);
        if (!command.getActive() || !command.isValid())
            continue;
        const std::string& file = command.getVxpm();
        // Steps for the file already loaded skip the loading, and so see what earlier steps did to
        // the project in memory.
        if (getFullFileName(Aproject.getFilename()) != file) {
            if (Aproject.getChanged()) {
                logError(resourceText(TEXT_BATCH_PROJECT_CHANGED));
                succeeded = false;
                break;
            }
            // load() below gets only the bare file name, so the work directory is set to the
            // file's folder first. For /maps/a.vxpm that is the folder /maps and the name a.vxpm.
            setWorkDirectory(BATCH_WORK_DIRECTORY_VALUE, getFilePath(getFullFileName(file)));
            bool opened;
            {
                TWriteGuard write(Aproject);
                Aproject.reset();
                // Set before the load is tried: the reset has already replaced what was open, so
                // the run has to clean up even if loading fails.
                loaded = true;
                opened = Aproject.load(getFileName(file));
            }
            TvxPMProject::waitLazy(Aproject);
            // Run on the empty project, a step would write an empty result over a good one.
            if (!opened) {
                logError(resourceText("IDS_batch_project_not_loaded", {file, command.getInfo()}));
                succeeded = false;
                continue;
            }
        }
        if (!command.execute(Aproject)) {
            logError(resourceText("IDS_batch_step_failed", {command.getInfo(), file}));
            succeeded = false;
            // Changes a failed step leaves unsaved (a save that failed) outlive the run.
            keep = Aproject.getChanged();
        }
    }
    // A project that was already open and that no step made the run replace is not emptied here.
    if (loaded && !keep) {
        TWriteGuard write(Aproject);
        Aproject.reset();
    }
    TvxPMProject::updateProject();
    return succeeded;
}

// Appends to the steps already in the list; a caller that wants to replace them calls reset()
// first.
bool TvxPMBatchCommands::load(const TXMLTag& Axmltag) {
    int32_t found = 0;
    int32_t read = 0;
    // XML children count from 0, unlike the steps in the list.
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag& element = *Axmltag.getChildAt(i);
        if (element.m_tagid != COMMAND_TAG)
            continue;
        ++found;
        const std::string type = element.getParam("type");
        std::unique_ptr<TvxPMBatchCommandInterface> command = createCommand(type);
        if (!command) {
            logError(resourceText(TEXT_BATCH_UNKNOWN_TYPE, {type}));
            continue;
        }
        {
            // The guard's block closes before the step is moved into the list, so the guard does
            // not outlive the local pointer it was taken through.
            TWriteGuard guard(*command);
            command->load(element);
        }
        addCommand(std::move(command));
        ++read;
    }
    // addCommand() raised the flag for each step read, although the list now matches its source.
    m_changed = false;
    // An empty batch is valid. With three steps, one readable is enough for true; three of unknown
    // type give false.
    return found == 0 || read > 0;
}

void TvxPMBatchCommands::write(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= getCommandsCount(); ++i) {
        const TvxPMBatchCommandInterface& command = *getCommand(i);
        TXMLTag& element = *Axmltag.newChild(COMMAND_TAG);
        element.setParam("type", command.className());
        // The guard needs a non-const object, hence the cast; the step itself is only read.
        TReadGuard guard(const_cast<TvxPMBatchCommandInterface&>(command));
        command.write(element);
    }
}

void TvxPMBatchCommands::setUnchanged() {
    for (int32_t i = 1; i <= getCommandsCount(); ++i) {
        TvxPMBatchCommandInterface& command = *getCommand(i);
        TWriteGuard guard(command);
        command.setUnchanged();
    }
    m_changed = false;
}

// Clears the flags at once, as filling a tag reports no failure here. Saving to a file waits for
// the result of the write.
void TvxPMBatchCommands::save(TXMLTag& Axmltag) {
    write(Axmltag);
    setUnchanged();
}

bool TvxPMBatchCommands::load(const std::string& Afilename) {
    TXMLFile fxml;
    fxml.load(Afilename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding());
    std::string problem = documentProblem(Afilename, fxml);
    // The root is touched only when the document has no problem; the batch pointer stays null
    // otherwise.
    const TXMLTag* batch =
        problem.empty() ? fxml.getRoot()->getChildName(BATCH_TAG, BATCH_NAME, false) : nullptr;
    if (problem.empty() && !batch)
        problem = getErrorText(RESULT_NO_DATA);
    if (!problem.empty()) {
        logError(resourceText("IDS_batch_file_unreadable", {Afilename, problem}));
        return false;
    }
    // Fails only when the batch holds steps and not one of them could be created.
    if (!load(*batch)) {
        logError(resourceText("IDS_batch_file_unreadable", {Afilename, getErrorText(RESULT_NO_DATA)}));
        return false;
    }
    return true;
}

bool TvxPMBatchCommands::save(const std::string& Afilename) {
    TXMLFile fxml(BATCH_NAME, programVersion(false), programBuildId());
    TXMLTag& batch = *fxml.getRoot()->newChild(BATCH_TAG);
    // load() looks the batch up by this name as well as by its tag.
    batch.setParam("name", BATCH_NAME);
    write(batch);
    // Any result other than 0 is a failure. The flags then stay raised, so getChanged() still
    // reports the unsaved edits.
    if (fxml.write(Afilename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) != 0) {
        logError(resourceText(TEXT_PROJECT_SAVE_FAILED, {Afilename}));
        return false;
    }
    setUnchanged();
    return true;
}

} // namespace vx
