/*
 * Produces the texture and terrain resources of a project's sectors in a staging folder and moves
 * them to the output folder only after a complete run. The constructor takes the project's read
 * locks, refuses a run that would overwrite an input, locks the folder and points the writer at
 * the staging folder. generate() then makes the textures, hands the terrain to generateDGM() and
 * writes the definition, going on only while m_result is done. finishRun() closes the writer and
 * the storage and publishes; it takes effect once, whether generate() or the destructor gets there
 * first.
 */
#include "project/UvxPMGenerate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "core/UBitmapBMP.h"
#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "engine/UResourceImageServices.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "engine/binding/dgmtex.h"
#include "engine/binding/images.h"
#include "engine/binding/values.h"
#include "platform/UFileLock.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMProject.h"
#include "project/UvxPMVertexImportAbstract.h"
#include "resources/UApplication.h"
#include "resources/UResourceBitmap.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceWrite.h"
#include "resources/UResourceWriterManager.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UoglObjects.h"

namespace vx {

namespace {

namespace fs = std::filesystem;

constexpr int32_t STATUS_PANEL = 2;
constexpr const char* FOLDER_LOCK_NAME = ".vireomodel.lock";
constexpr const char* FOLDER_NOT_WRITABLE = "the output folder is not writable";
// Suffixes that SQLite appends to a database's file name for its side files.
constexpr const char* STORAGE_JOURNALS[] = {"-wal", "-shm", "-journal"};

template <class Text>
void logText(int32_t Aflag, Text Atext) {
    logProjectLine(Aflag, resourceText(Atext));
}

std::string fileName(const std::string& Apath) {
    return fs::path(Apath).filename().string();
}

// The folder part follows the writer's current path, so callers that need the bare name pass the
// result through fileName().
std::string storageFilename(const TResourceWriterManager& Amanager) {
    return changeFileExt(Amanager.getResFilename(0), "_bim.db");
}

// A function-local static is built on first use, so a registration made during the start-up of
// another source file already finds it constructed.
TvxPMTextureOverlayMaker& textureOverlayMaker() {
    static TvxPMTextureOverlayMaker maker;
    return maker;
}

} // namespace

// Compares bare names only; whether the file lies in the output folder is for the caller to check.
bool isGeneratedOutput(const TResourceWriterManager& Awriter, const std::string& Aname) {
    const std::string storage = fileName(storageFilename(Awriter));
    if (Aname == fileName(Awriter.getResDefinitionFilename()) ||
        Aname == fileName(Awriter.getResFilename(0)) || Aname == storage)
        return true;
    for (const char* journal : STORAGE_JOURNALS)
        if (Aname == storage + journal)
            return true;
    // A numbered resource file: a later run of a larger set may write any number.
    const std::string numbered = fileName(removeFileExt(Awriter.getResFilename(0))) + "_";
    // With the prefix "model_", the name "model_12.res" has 12 characters, and taking off 6 for
    // the prefix and 4 for the extension leaves "12". Names of another form give an empty string
    // and are rejected below.
    const std::string number = Aname.rfind(numbered, 0) == 0 && getFileExt(Aname) == ".res"
                                   ? Aname.substr(numbered.size(), Aname.size() - numbered.size() - 4)
                                   : std::string();
    // The checks before std::stoi keep it from throwing: only digits reach it, and at most nine of
    // them, so 999999999 is the largest value. Building the name again from the number then
    // accepts only the spelling the writer itself would use.
    return !number.empty() && number.size() < 10 &&
           number.find_first_not_of("0123456789") == std::string::npos &&
           fileName(Awriter.getResFilename(std::stoi(number))) == Aname;
}

void registerTextureOverlay(TvxPMTextureOverlayMaker Amaker) {
    textureOverlayMaker() = std::move(Amaker);
}

// Returns null while no maker is registered, which createTextureOverlay() turns into a warning.
std::unique_ptr<TvxPMTextureOverlay> makeTextureOverlay(TvxPMProject& Aproject) {
    const TvxPMTextureOverlayMaker& maker = textureOverlayMaker();
    return maker ? maker(Aproject) : nullptr;
}

// AoutputPath must be empty or end in a separator, because the lock's name is appended to it
// directly. On a null result Abusy tells a folder held by another run from one where the lock file
// could not be taken, and prepareOutputFolder() reports the two as different results.
std::unique_ptr<TFileLock> lockOutputFolder(const std::string& AoutputPath, bool& Abusy) {
    std::error_code error;
    // An empty path stands for the current directory, which is looked up only to name it in the
    // messages.
    const std::string folder = AoutputPath.empty() ? fs::current_path(error).string() : AoutputPath;
    if (!AoutputPath.empty())
        forceDirectories(AoutputPath);
    auto lock = std::make_unique<TFileLock>(AoutputPath + FOLDER_LOCK_NAME, false, true);
    Abusy = lock->busy();
    if (Abusy)
        logProjectLine(PROCESSLOG_ERROR, resourceText("IDS_generate_folder_busy",
                                                      {folder, includeBackslash(folder) + FOLDER_LOCK_NAME}));
    else if (!lock->locked())
        logProjectLine(PROCESSLOG_ERROR,
                       resourceText("IDS_generate_write_failed", {folder, FOLDER_NOT_WRITABLE}));
    return lock->locked() ? std::move(lock) : nullptr;
}

TvxPMGenerator::TvxPMGenerator(TvxPMProject& Aproject, TResourceWriterManager& Awriter,
                               TvxPMStatusCallBack AstatusCallback, std::unique_ptr<TCancelThread> Acancel)
    : m_project(Aproject), m_writer(Awriter),
      m_cancel(Acancel ? std::move(Acancel) : TThreadOwn::create<TCancelThread>()),
      m_statusCallback(std::move(AstatusCallback)) {
    // These read locks last until the destructor, except for the moment in finishRun() when the
    // storage is closed. A failure below is left in m_result, where generate() finds it.
    m_project.getRead();
    m_project.getResman().getRead();
    // The run writes into a folder of its own beside the outputs; only a complete run moves
    // its files into place, so the data set of an earlier run survives a failed, cancelled
    // or killed one. A killed run's folder is cleared by the next run.
    m_outputPath = m_writer.path();
    // Checked before prepareOutputFolder(), so a refused run has neither created the output folder
    // nor taken its lock.
    if (const std::string input = findReplacedInput(); !input.empty()) {
        logProjectLine(PROCESSLOG_ERROR, resourceText("IDS_generate_output_is_input", {input}));
        m_result = TvxPMGenerateResult::refused;
    } else if (prepareOutputFolder()) {
        const std::string& staging = m_publisher->stagingPath();
        // From here the writer builds its file names in the staging folder, so cleanResources()
        // does not work on the output folder's path. m_outputPath keeps the real path, and
        // finishRun() gives it back to the writer.
        m_writer.setPath(staging);
        m_writer.cleanResources();
        m_stagingFolder.reset(::opendir(staging.c_str()));
        // A path through the open descriptor, for example "/proc/self/fd/7/", keeps meaning the
        // same directory even if its name is later moved or replaced. It works only while
        // m_stagingFolder is open.
        const std::string held = m_stagingFolder
                                     ? "/proc/self/fd/" + std::to_string(::dirfd(m_stagingFolder.get())) + "/"
                                     : std::string();
        // Where the system offers no such names the storage is opened by its path.
        const std::string storageFolder = !held.empty() && ::access(held.c_str(), W_OK) == 0 ? held : staging;
        if (!m_project.createBIMStorage(storageFolder + fileName(m_writer.getResFilename(0))))
            fail(storageFilename(m_writer), "the BIM storage cannot be created");
    }
    m_objects = std::make_unique<ToglObjects>(true);
    resetSectorStatus();
}

// After generate() the call to finishRun() returns at once; without it, the call closes the files
// and publishes nothing. The sector states are reset while the project is still read-locked, and
// the locks are then released in the reverse of the order in which they were taken.
TvxPMGenerator::~TvxPMGenerator() {
    finishRun(false);
    if (canceled())
        logText(PROCESSLOG_WARNING, TEXT_GENERATE_CANCELLED_CLEANED);
    resetSectorStatus();
    m_project.getResman().doneRead();
    m_project.doneRead();
    m_objects.reset();
}

TResourceId TvxPMGenerator::getSectorRId(int32_t Aline, int32_t Acolumn) const {
    return cutResourceId(m_project.getResman().getRid() + TResourceWriterManager::generateRId(Aline) +
                         TResourceWriterManager::generateRId(Acolumn));
}

// Joins the same parts as getSectorRId() but leaves the ids uncut, so their full length can be
// measured. The id of the whole set is the starting value, so a project without sectors gets an
// answer too.
std::string TvxPMGenerator::getLongestRId(TvxPMProject& Aproject) {
    const TResourceId& rid = Aproject.getResman().getRid();
    std::string longest = "SNDGMGRID_" + Aproject.getResman().getComposedRID();
    TvxPMSectors& sectors = Aproject.getSectors();
    TReadGuard guard(sectors);
    for (int32_t i = 1; i <= sectors.getSectorCount(); ++i) {
        const TvxPMDBSector* sector = sectors.getSector(i);
        std::string id = "SDGMGRID_" + rid + TResourceWriterManager::generateRId(sector->m_line) +
                         TResourceWriterManager::generateRId(sector->m_column);
        if (id.size() > longest.size())
            longest = std::move(id);
    }
    return longest;
}

// The status bar shows two decimals while the callback gets the percentage with its fraction
// dropped, so 66.67 arrives there as 66.
void TvxPMGenerator::setStatus(int32_t Astage, double Apercent) {
    const std::string text =
        resourceText(TEXT_GENERATE_PROGRESS, {std::to_string(Astage), floatToStr(Apercent, 2)});
    TApplicationStatusbar::status(m_statustxt + " (" + text + ")", STATUS_PANEL);
    if (m_statusCallback)
        m_statusCallback(Astage, static_cast<int32_t>(Apercent));
}

// A range of one sector reports nothing. For the range 5 to 8, sector 6 gives (6 - 5 + 1) * 100 /
// (8 - 5 + 1) = 50 percent.
void TvxPMGenerator::reportSector(int32_t Astage, const TIndex2d& Arange, int32_t Aind) {
    if (Arange.b > Arange.a)
        setStatus(Astage, (Aind - Arange.a + 1) * 100.0 / (Arange.b - Arange.a + 1));
}

// Reports by the number of finished sectors and not by their position, so the percentage does not
// jump back when sectors finish out of order. The counter is raised after use: at 0 it passes
// Arange.a, the first position. The lock covers both the counter and the output.
void TvxPMGenerator::reportFinished(int32_t Astage, const TIndex2d& Arange) {
    std::lock_guard guard(m_progressLock);
    reportSector(Astage, Arange, Arange.a + m_sectorsFinished++);
}

bool TvxPMGenerator::generate() {
    if (m_result != TvxPMGenerateResult::done) {
        finishRun(false);
        return false;
    }
    {
        // These guards end with the block, so the three lists are unlocked again before
        // finishRun() closes the storage and publishes.
        TReadGuard vertices(m_project.getVertices());
        TReadGuard pictures(m_project.getPictures());
        TReadGuard sectors(m_project.getSectors());
        const TIndex2d range = m_writer.getPartial(m_project.getSectors().getSectorCount());
        if (m_project.getPictures().hasData()) {
            m_statustxt = resourceText(TEXT_GENERATE_TEXTURES);
            logProjectLine(PROCESSLOG_DUMP, m_statustxt);
            generateTextures(range);
        }
        if (m_result == TvxPMGenerateResult::done) {
            m_statustxt = resourceText(TEXT_GENERATE_TERRAIN);
            logProjectLine(PROCESSLOG_DUMP, m_statustxt);
            generateDGM(range);
        }
        TApplicationStatusbar::status("", STATUS_PANEL);
        // Cancelling is tested first and replaces a failure recorded earlier. The definition is
        // written only by a run that was neither cancelled nor failed.
        if (canceled()) {
            logText(PROCESSLOG_ERROR, TEXT_GENERATE_CANCELLED);
            m_result = TvxPMGenerateResult::cancelled;
        } else if (m_result == TvxPMGenerateResult::done) {
            writeResDefinition();
        }
    }
    finishRun(m_result == TvxPMGenerateResult::done);
    // Tested again because closing the writer, saving the storage or publishing can still fail
    // inside finishRun().
    if (m_result != TvxPMGenerateResult::done)
        return false;
    logText(PROCESSLOG_DUMP, TEXT_GENERATE_DONE);
    return true;
}

void TvxPMGenerator::generateTextures(const TIndex2d& Arange) {
    if (canceled() || m_project.getNomodel())
        return;
    // A texture prepared beside the project as "TDGM_<sector id>.dds" is taken as it is;
    // the other sectors' textures are drawn from the pictures. The sector rectangles are
    // relative to the sector zero, which the texture manager is told here, as other users
    // of the process-wide manager may have set another.
    TvxPMSectors& sectors = m_project.getSectors();
    const TFloat3d& zero = sectors.getSectorZero();
    TDGMTexManager::SetZero(zero.x, zero.y, zero.z);
    TReadGuard environments(m_project.getEnvironments());
    const std::unique_ptr<TvxPMTextureOverlay> overlay = createTextureOverlay();
    // Both bitmaps are reused from sector to sector; renderTexture() sets their sizes each time.
    TBitmapBMP bitmap, oversampled;
    for (int32_t i = Arange.a; i <= Arange.b && !canceled() && m_result == TvxPMGenerateResult::done; ++i) {
        TvxPMDBSector* sector = sectors.getSector(i);
        const TResourceId rid = cutResourceId("TDGM_" + getSectorRId(sector->m_line, sector->m_column));
        const std::string prepared = rid + ".dds";
        // An unreadable prepared file makes takePreparedTexture() return false, and the sector is
        // then drawn like the others.
        if (fileExists(prepared) && takePreparedTexture(rid, prepared)) {
            sector->m_status = SECTOR_STATUS_TEXTURE;
        } else if (renderTexture(*sector, bitmap, oversampled)) {
            if (overlay)
                overlay->render(sector->m_min, sector->m_max, bitmap);
            m_writer.getResourceWriter(m_res);
            checkWrite(writeTexture(rid, bitmap));
            sector->m_status = SECTOR_STATUS_TEXTURE;
        }
        reportSector(GENERATE_STAGE_TEXTURES, Arange, i);
    }
}

// Null means either that the project does not ask for the overlay or that none can be made. Only
// the second case is logged, and the textures are then written without it.
std::unique_ptr<TvxPMTextureOverlay> TvxPMGenerator::createTextureOverlay() {
    if (!m_project.getEnvdgm())
        return nullptr;
    std::unique_ptr<TvxPMTextureOverlay> overlay = makeTextureOverlay(m_project);
    if (!overlay)
        logText(PROCESSLOG_WARNING, "IDS_generate_no_land_use");
    return overlay;
}

int32_t TvxPMGenerator::writeTexture(const TResourceId& Arid, TBitmapBMP& Abitmap) {
    // The normal quality is our own fast fit: the cluster fits of the highest quality took
    // minutes for a set of large sectors, for a small gain on photos.
    TResourceBitmapMemory view(Abitmap);
    std::vector<uint8_t> dds;
    if (compressBitmapToDDS(view, TDXTCompressorQuality_Normal, dds) != TDDSResult::ok)
        return RESULT_UNSUPPORTED;
    // The writer takes the size as a signed 32-bit number, so larger data must be turned away
    // before the cast.
    if (dds.size() > INT32_MAX)
        return RES_ERROR_TOO_LARGE;
    return m_res->write(Arid, dds.data(), static_cast<int32_t>(dds.size()), RES_TYPE_DDS, 0, false);
}

bool TvxPMGenerator::takePreparedTexture(const TResourceId& Arid, const std::string& Afilename) {
    // A DDS file whose pictures the engine can decode; another picture format under the
    // name would not be one the viewer reads.
    char magic[4] = {};
    // If the file is missing or shorter than four bytes, the rest of the array stays zero and the
    // comparison below fails, so the read needs no check of its own.
    std::ifstream(Afilename, std::ios::binary).read(magic, sizeof magic);
    const TLocation location(Afilename);
    const auto image = TMorvexImage::Factory::TryGet(&location);
    uint32_t width = 0, height = 0;
    if (std::string_view(magic, sizeof magic) != "DDS " || !image ||
        !image->TryGetDimensionInPixel(width, height) || width == 0 || height == 0) {
        logProjectLine(PROCESSLOG_WARNING,
                       resourceText("IDS_generate_prepared_texture_unreadable", {Afilename}));
        return false;
    }
    m_writer.getResourceWriter(m_res);
    // A failed write still returns true, because the file itself was accepted and must not be
    // replaced by a drawn texture. fail() has changed m_result, which ends the caller's loop.
    if (const int32_t error = m_res->writeDDS(Arid, Afilename, RES_TYPE_DDS, 0); error != 0)
        fail(Afilename, getErrorText(error));
    return true;
}

// Fails in two ways. A size that is out of range or finds no memory is logged and leaves m_result
// alone, so the run goes on with this sector untextured. A failed drawing sets inputFailed, which
// stops the run.
bool TvxPMGenerator::renderTexture(const TvxPMDBSector& Asector, TBitmapBMP& Abitmap,
                                   TBitmapBMP& Aoversampled) {
    const bool oversampling = m_project.getOversampling();
    // The factor applies to both directions: a texture of 512 by 512 is drawn at 2048 by 2048,
    // sixteen times the pixels, and resample4() then brings it down to Abitmap's size.
    const int64_t factor = oversampling ? 4 : 1;
    const int64_t width = factor * Asector.m_texx, height = factor * Asector.m_texy;
    const std::string sector = getSectorRId(Asector.m_line, Asector.m_column);
    TBitmapBMP& target = oversampling ? Aoversampled : Abitmap;
    // The products are 64-bit, so they are compared with the limit, 536870911, before being
    // narrowed to int32_t. With oversampling, a side of 134217728 gives 536870912 and is refused.
    bool sized =
        Asector.m_texx > 0 && Asector.m_texy > 0 && width <= INT32_MAX / 4 && height <= INT32_MAX / 4;
    try {
        if (sized) {
            Abitmap.setSize(Asector.m_texx, Asector.m_texy);
            target.setSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
        }
    } catch (const std::bad_alloc&) {
        sized = false;
    }
    if (!sized || !target.hasData()) {
        logProjectLine(PROCESSLOG_ERROR,
                       resourceText("IDS_generate_texture_memory",
                                    {sector, std::to_string(width), std::to_string(height)}));
        return false;
    }
    // The project keeps colours red first; the manager takes blue in the lowest byte.
    const auto coldef = static_cast<uint32_t>(m_project.getColdef());
    // Swaps the lowest and third bytes and keeps the other two: 0x00112233 becomes 0x00332211.
    const auto colour =
        static_cast<int32_t>((coldef & 0xFF00FF00u) | (coldef & 0xFFu) << 16 | (coldef >> 16 & 0xFFu));
    // The two percentages count transparency, while the manager is given opacity from 0 to 255: 0
    // percent gives 255, 100 gives 0, and 25 gives 75 * 255 / 100 = 191.
    const int32_t drawn = TDGMTexManager::GetTexture(
        Asector.m_min.x, Asector.m_max.y, Asector.m_max.x, Asector.m_min.y, static_cast<int32_t>(width),
        static_cast<int32_t>(height), colour, (100 - m_project.getDefalpha()) * 255 / 100,
        (100 - m_project.getAlpha()) * 255 / 100, reinterpret_cast<int64_t>(target.getData()), false);
    if (drawn < 0) {
        // The pictures opened when the project was loaded; one that cannot be read now is a
        // damaged input, and a model with a sector silently bare would hide it.
        logProjectLine(PROCESSLOG_ERROR, resourceText(TEXT_GENERATE_TEXTURE_FAILED, {sector}));
        m_result = TvxPMGenerateResult::inputFailed;
        return false;
    }
    if (oversampling)
        Aoversampled.resample4(Abitmap);
    return true;
}

// Takes the sectors' write lock, so it must be called outside the read guards of generate(), as
// the constructor and destructor do.
void TvxPMGenerator::resetSectorStatus() {
    TvxPMSectors& sectors = m_project.getSectors();
    TWriteGuard guard(sectors);
    for (int32_t i = 1; i <= sectors.getSectorCount(); ++i)
        sectors.getSector(i)->m_status = SECTOR_STATUS_IDLE;
}

std::string TvxPMGenerator::findReplacedInput() const {
    std::error_code error;
    // weakly_canonical also accepts a path whose last parts do not exist yet, which matters
    // because the output folder is created only after this check.
    const fs::path folder =
        fs::weakly_canonical(m_outputPath.empty() ? fs::path(".") : fs::path(m_outputPath), error);
    std::vector<std::string> inputs{m_project.getFilename()};
    TvxPMVertices& vertices = m_project.getVertices();
    TReadGuard guard(vertices);
    // Only vertex sources that import from a file add names here; each gives both its file name
    // and its stream name.
    for (int32_t i = 1; i <= vertices.getVertexCount(); ++i)
        if (const auto* source = dynamic_cast<const TvxPMVertexImportAbstract*>(vertices.getVertex(i))) {
            inputs.push_back(source->getFilename());
            inputs.push_back(source->getStreamName());
        }
    for (const std::string& input : inputs) {
        // The folder is compared as the file system resolves it; the name itself is what an
        // output would replace, link or not.
        const fs::path path = fs::absolute(input, error);
        // Empty names are skipped, since a source may leave one unset.
        if (!input.empty() && isGeneratedOutput(m_writer, path.filename().string()) &&
            fs::weakly_canonical(path.parent_path(), error) == folder)
            return input;
    }
    return {};
}

bool TvxPMGenerator::prepareOutputFolder() {
    bool busy = false;
    m_folderLock = lockOutputFolder(m_outputPath, busy);
    if (!m_folderLock) {
        m_result = busy ? TvxPMGenerateResult::busy : TvxPMGenerateResult::writeFailed;
        return false;
    }
    // A killed run's publishing is undone before anything else.
    const TResourceWriterManager& writer = m_writer;
    // The folder lock is already held here, so prepare() cannot disturb the staging of a run still
    // in progress. The predicate refers to the writer manager itself and not to a local copy, so
    // it stays usable after this method returns.
    m_publisher = std::make_unique<TOutputPublisher>(
        m_outputPath, removeFileExt(m_writer.getComposedFilename()),
        [&writer](const std::string& Aname) { return isGeneratedOutput(writer, Aname); },
        fileName(m_writer.getResDefinitionFilename()));
    if (m_publisher->prepare())
        return true;
    // The publisher is dropped only after fail(), which takes from it the file name, the reason
    // and the staging path.
    fail(m_publisher->failed(), m_publisher->reason());
    m_publisher.reset();
    return false;
}

void TvxPMGenerator::fail(const std::string& Afilename, const std::string& Areason) {
    // The user knows the outputs by the names they will have, not by the run's own folder.
    std::string name = Afilename;
    const std::string staging = m_publisher ? m_publisher->stagingPath() : std::string();
    // With the output folder "out/" and the staging folder "out/tmp/", the name "out/tmp/a.res" is
    // reported as "out/a.res".
    if (!staging.empty() && name.rfind(staging, 0) == 0)
        name = m_outputPath + name.substr(staging.size());
    // Only the first write failure is logged. The result is set in either case and replaces
    // another one, such as inputFailed.
    if (m_result != TvxPMGenerateResult::writeFailed)
        logProjectLine(PROCESSLOG_ERROR, resourceText("IDS_generate_write_failed", {name, Areason}));
    m_result = TvxPMGenerateResult::writeFailed;
}

void TvxPMGenerator::finishRun(bool Apublish) {
    if (m_finished)
        return;
    // Set before the work starts, so the destructor's call does not repeat it even when a step
    // below fails.
    m_finished = true;
    if (const int32_t error = m_writer.closeResourceWriter(); error != 0)
        fail(m_writer.getResFilename(0), getErrorText(error));
    // The pointer was handed out by the writer that has just been closed, so it must not be used
    // again.
    m_res = nullptr;
    // The storage is closed under the project's write lock, which needs our read lock
    // given back for the while.
    m_project.doneRead();
    {
        TWriteGuard guard(m_project);
        // Published, the file must be the whole storage: data left in a log beside it would
        // be lost with the next run, or read into the wrong file.
        TBIMDatabaseManager* storages = TBIMDatabaseManager::get();
        TBIMStorageManager* storage = storages ? storages->getDefaultStorage() : nullptr;
        if (Apublish && m_result == TvxPMGenerateResult::done && storage && !storage->TrySaveWhole())
            fail(storageFilename(m_writer), "the storage cannot be written whole into its file");
        m_project.closeBIMStorage();
    }
    // Closed only after the storage, whose path may lead through this descriptor.
    m_stagingFolder.reset();
    m_project.getRead();
    m_writer.setPath(m_outputPath);
    // Looks at m_result once more, because closing the writer or saving the storage may have
    // failed above, and an incomplete set must not replace the previous outputs.
    if (m_publisher && Apublish && m_result == TvxPMGenerateResult::done && !m_publisher->publish())
        fail(m_publisher->failed(), m_publisher->reason());
    // Dropped whether or not anything was published, while m_folderLock stays held until the
    // generator is destroyed.
    m_publisher.reset();
}

} // namespace vx
