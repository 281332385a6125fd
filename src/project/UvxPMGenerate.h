#pragma once

// One generation run: turns the project into the viewer's data set. The frame takes the
// locks, numbers the sectors' resources, reports progress, polls the cancel flag and writes
// the sector textures; the terrain step and the model definition file are separate units of
// the same class.

#include <dirent.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/UOutputPublisher.h"
#include "core/UThreadOwn.h"
#include "core/UUtils.h"
#include "core/UUtils2d.h"
#include "project/UvxPMObject.h"
#include "resources/UResource.h"

namespace vx {

class TBitmapBMP;
class TBitmapMemory;
class TDataStreamHeap;
class TFileLock;
class TGridBase;
class TGridInterface;
class TResourceWrite;
class ToglContentInterface;
class ToglMaterial;
class ToglNode;
class ToglObject;
class ToglObjects;
class TvxPMDBSector;
class TvxPMProject;
class TResourceWriterManager;
class TSortedMesh;

// The nodes of one sector's terrain grid at most (4096 × 4096, 128 MB of heights): a cell
// size far too small for its sectors is refused before any grid is made.
inline constexpr int64_t SECTOR_MAX_NODES = int64_t(4096) * 4096;
// Progress stages.
inline constexpr int32_t GENERATE_STAGE_TEXTURES = 1;
inline constexpr int32_t GENERATE_STAGE_GRIDS = 2;
inline constexpr int32_t GENERATE_STAGE_OBJECTS = 3;

// Generation states of a sector during a run.
inline constexpr int32_t SECTOR_STATUS_IDLE = 0;
inline constexpr int32_t SECTOR_STATUS_TEXTURE = 1;
inline constexpr int32_t SECTOR_STATUS_GRID = 2;
inline constexpr int32_t SECTOR_STATUS_OBJECT = 4;

// How a run ended.
enum class TvxPMGenerateResult : int32_t {
    done,
    cancelled,
    // An output could not be written; the process log names the file and the reason.
    writeFailed,
    // The project's settings ask for what cannot be made; nothing was written.
    refused,
    // Another run writes into the output folder; nothing was written.
    busy,
    // An input (a picture) could not be read while generating; the earlier outputs stay.
    inputFailed,
};

// Draws the project's land use over the sector textures of one run. The land-use library
// registers the maker, so that this library needs none of it; a run asked to draw land use
// without a maker warns once and writes the textures without it.
class TvxPMTextureOverlay {
public:
    virtual ~TvxPMTextureOverlay() = default;
    // Amin, Amax: the sector's rectangle relative to the sector zero; Atexture: its texture,
    // first row north. Whether anything was drawn.
    virtual bool render(const TFloat2d& Amin, const TFloat2d& Amax, TBitmapMemory& Atexture) = 0;
    // Whether the land use may let the texture below show through (on by default); over a
    // texture without pictures there is nothing to show.
    virtual void setTransAllowed(bool Avalue) = 0;
};
using TvxPMTextureOverlayMaker = std::function<std::unique_ptr<TvxPMTextureOverlay>(TvxPMProject&)>;
// Replaces the maker (empty for none).
void registerTextureOverlay(TvxPMTextureOverlayMaker Amaker);
// The registered maker's overlay for Aproject; null when no land-use library registered one.
std::unique_ptr<TvxPMTextureOverlay> makeTextureOverlay(TvxPMProject& Aproject);

// Whether Aname is a file name of the output set of Awriter: its resource files of any
// number, its model definition, its BIM storage with the storage's journals.
bool isGeneratedOutput(const TResourceWriterManager& Awriter, const std::string& Aname);

// Makes the output folder AoutputPath (with its trailing separator; empty for the current
// folder) where it is missing and takes, without waiting, the lock that keeps any other run,
// of whichever program or user session, from writing into it meanwhile. Null, with the
// reason logged, when the lock is not taken: Abusy then tells whether another run holds it
// (else the folder cannot hold the lock file, so it is not writable).
std::unique_ptr<TFileLock> lockOutputFolder(const std::string& AoutputPath, bool& Abusy);

class TvxPMGenerator {
public:
    // A run of Aproject into the output files of Awriter (the project's resource writer
    // manager in the program). Takes the project's and its resource manager's read locks
    // for the generator's life, opens the run's BIM storage and resets the sector states.
    // Without Acancel the run makes its own flag.
    TvxPMGenerator(TvxPMProject& Aproject, TResourceWriterManager& Awriter,
                   TvxPMStatusCallBack AstatusCallback, std::unique_ptr<TCancelThread> Acancel = nullptr);
    ~TvxPMGenerator();
    TvxPMGenerator(const TvxPMGenerator&) = delete;
    TvxPMGenerator& operator=(const TvxPMGenerator&) = delete;

    const std::string& statustxt() const { return m_statustxt; }
    bool canceled() const { return m_cancel->cancel(); }
    void cancel() { m_cancel->setCancel(); }

    // The whole run; true when it ran to its end and its outputs replaced those of an
    // earlier run. Otherwise the earlier outputs stay as they were and result() tells why.
    bool generate();
    TvxPMGenerateResult result() const { return m_result; }
    // Compares every active height-point source with Agrid and writes the error list.
    void analyze(const TGridInterface& Agrid);

    // The stem of every resource of the sector at base-grid line Aline, column Acolumn.
    TResourceId getSectorRId(int32_t Aline, int32_t Acolumn) const;
    // The longest resource id a run of Aproject would generate, uncut. Ids are cut to 128
    // characters, so a run whose ids are longer would give different sectors one name.
    static std::string getLongestRId(TvxPMProject& Aproject);

private:
    TvxPMProject& m_project;
    TResourceWriterManager& m_writer;
    std::unique_ptr<TCancelThread> m_cancel;
    std::string m_statustxt;
    TvxPMStatusCallBack m_statusCallback;
    TResourceWrite* m_res = nullptr; // not owned: the writer manager's current output file
    std::unique_ptr<ToglObjects> m_objects;
    TvxPMGenerateResult m_result = TvxPMGenerateResult::done;
    // The writer manager's own output folder, and the publishing of the run's files into it
    // from the folder the run writes into until it is complete (none when that could not be
    // made).
    std::string m_outputPath;
    std::unique_ptr<TOutputPublisher> m_publisher;
    bool m_finished = false;
    // The sectors a step has finished so far, counted under the lock.
    std::mutex m_progressLock;
    int32_t m_sectorsFinished = 0;
    // Held for the run's life: one run at a time writes into an output folder, whichever
    // program or user session started it.
    std::unique_ptr<TFileLock> m_folderLock;
    // The run's folder, held open while the BIM storage in it is open: the storage reaches
    // its file through it, by a short name of plain characters, whatever the folder's path.
    std::unique_ptr<DIR, int (*)(DIR*)> m_stagingFolder{nullptr, &::closedir};

    void setStatus(int32_t Astage, double Apercent);
    // The progress of a step after the sector Aind of Arange; none for a single sector.
    void reportSector(int32_t Astage, const TIndex2d& Arange, int32_t Aind);
    // The progress of a step whose sectors finish in any order, after one more of them
    // (m_sectorsFinished counts them from 0); called from any worker.
    void reportFinished(int32_t Astage, const TIndex2d& Arange);
    // Arange: first and last 1-based sector index of the run.
    void generateTextures(const TIndex2d& Arange);
    // The land use to draw over the textures: none without the project's envdgm setting, and
    // none, with a warning, when no land-use library registered its maker.
    std::unique_ptr<TvxPMTextureOverlay> createTextureOverlay();
    // Compresses the drawn texture and writes it as the entry Arid: 0, or the error.
    int32_t writeTexture(const TResourceId& Arid, TBitmapBMP& Abitmap);
    // Writes the prepared texture file Afilename as the entry Arid; false, with a warning,
    // when it is no DDS texture that can be read.
    bool takePreparedTexture(const TResourceId& Arid, const std::string& Afilename);
    // Draws the pictures over the sector into Abitmap (through Aoversampled with the
    // project's oversampling); false, with the reason logged, when they cannot be drawn.
    bool renderTexture(const TvxPMDBSector& Asector, TBitmapBMP& Abitmap, TBitmapBMP& Aoversampled);

    // The terrain step. Each sector is sampled, and its terrain object built, on its own, on
    // as many threads as there are cores (the environment's VX_THREADS sets the number);
    // everything that goes into the output is written in sector order, so the output is the
    // same for any number of threads. A cancelled step stops its workers and writes nothing
    // more.
    void generateDGM(const TIndex2d& Arange);
    // Adds every sector's tile to Atable and samples its nodes; false when a node got no
    // height.
    bool sampleSectors(TGridBase& Atable, const TIndex2d& Arange);
    void fillGaps(TGridBase& Atable);
    // The model node with the terrain object of every sector (none with the project's
    // nomodel setting), built a few sectors ahead of the writer; false when cancelled.
    bool buildObjects(TGridBase& Atable, const TIndex2d& Arange, std::unique_ptr<ToglNode>& Anode);
    // False when cancelled.
    bool writeTiles(const TGridBase& Atable, const TIndex2d& Arange);
    // The table, the node (when there is one) and the inventory of both.
    void writeTableNodeAndInventory(const TGridBase& Atable, ToglNode* Anode);
    // The sector's terrain object in Amaterial; with the mesh optimisation the mesh that is
    // to replace its tile in Amesh. Touches nothing shared but the material's use count, so
    // that sectors are built on several threads at once.
    std::unique_ptr<ToglObject> buildSectorObject(const TvxPMDBSector& Asector, ToglMaterial* Amaterial,
                                                  std::unique_ptr<TSortedMesh>& Amesh);
    void replaceTileByMesh(TGridBase& Atable, TvxPMDBSector& Asector, const TSortedMesh& Amesh);
    // Writes the object's entry, registers the object and writes the sector's BIM object;
    // the content.
    std::unique_ptr<ToglContentInterface> writeSectorObject(std::unique_ptr<ToglObject> Aobject,
                                                            const TvxPMDBSector& Asector);
    // The material of a sector's terrain object, from the project's settings.
    ToglMaterial* getTerrainMaterial(const TvxPMDBSector& Asector);
    // Writes the filled memory stream as the entry Aid of the current output file.
    void writeStreamEntry(const TResourceId& Aid, TDataStreamHeap& Astream, uint16_t Atype, int32_t Atag);

    void writeResDefinition();
    // True for 0; otherwise the run fails, naming the current output file and the reason.
    bool checkWrite(int32_t Aerror);
    void resetSectorStatus();
    // Locks the output folder, undoes the publishing of a killed run and makes the run's
    // own folder; false, with the reason logged and the result set, when the run cannot
    // write.
    bool prepareOutputFolder();
    // The name of an input of the project that an output of the run would replace; empty
    // when there is none.
    std::string findReplacedInput() const;
    // Logs the first failed output (later ones follow from it) and marks the run failed.
    void fail(const std::string& Afilename, const std::string& Areason);
    // Closes the output files and the BIM storage; with Apublish (and no failure) the storage
    // is written whole into its file and checked, and the run's files replace the earlier
    // ones as one set. The run's folder is removed either way.
    void finishRun(bool Apublish);
};

} // namespace vx
