#pragma once

// The unattended export of the console mode: "CONSOLE EXPORT projectfile step [step ...]"
// loads the project in its own folder and runs the steps, which write their outputs there.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/UThreadOwn.h"

namespace vx {

class TvxPMProject;
class TvxPMProjectMember;

// The process's exit code for each way an export can end.
inline constexpr int32_t BATCH_EXIT_DONE = 0;
inline constexpr int32_t BATCH_EXIT_USAGE = 1;
inline constexpr int32_t BATCH_EXIT_PROJECT = 2;
inline constexpr int32_t BATCH_EXIT_INPUT = 3;
inline constexpr int32_t BATCH_EXIT_WRITE = 4;
inline constexpr int32_t BATCH_EXIT_CANCELLED = 5;
inline constexpr int32_t BATCH_EXIT_RUNNING = 6;
// The console asked to serve contracts cannot open its channel.
inline constexpr int32_t BATCH_EXIT_CHANNEL = 7;
// The export refuses an extent that would be cut into more sectors than this, before it is
// cut. It lies far beyond any corridor (a line of 1000 km, 2 km wide, makes 32,000 sectors
// of 250 m; the desktop program warns beyond 15,000), while one height point far off the
// others makes millions, which would take gigabytes and a long time to cut and write.
inline constexpr double BATCH_MAX_SECTORS = 1000000;

// Makes the flag that stops a generation run of the export.
using TvxPMCancelFactory = std::function<std::unique_ptr<TCancelThread>()>;

class TvxPMApplicationBatch {
public:
    // Aproject: the project the export loads its file into and runs its steps on. Aargs: the
    // command-line arguments after the program's name. Acancel (may be empty) gives every
    // generation run its cancel flag.
    TvxPMApplicationBatch(TvxPMProject& Aproject, std::vector<std::string> Aargs,
                          TvxPMCancelFactory Acancel = {});

    // Runs the export; true when the command line asked for one, whatever its outcome
    // (getExitCode tells; unknown steps and a second argument other than "EXPORT" give the
    // usage code before anything is loaded). False, with the usage code, when it asks for
    // none: "CONSOLE" alone, or "EXPORT" without the project file or a step.
    bool doAction();
    // Whether doAction on the command line Aargs runs (or refuses) an export rather than
    // leaving the console to serve contracts.
    static bool asksForExport(const std::vector<std::string>& Aargs);
    int32_t getExitCode() const { return m_exitCode; }

    // Computes the sectors and generates the data set; true when the run completed. An extent
    // beyond BATCH_MAX_SECTORS is refused before it is cut, and one that makes no sector
    // before anything is written.
    bool exportDGM();

    // Writes the project's environments into "environments.res" beside the other outputs;
    // true when the file is complete. A failed write or a cancelled run leaves an earlier
    // file as it was. It holds the output folder's lock as the terrain's generation does, so
    // a folder another run writes into is left alone (BATCH_EXIT_RUNNING).
    bool exportEnvironments();
    // Writes the tree file "trees.xml" of the project's active tree groups beside the other
    // outputs, under the same lock and with the same outcomes as the environments.
    bool exportTrees();
    // Writes the project's active building groups into "buildings.res" (with its inventory
    // and "buildings_bim.db") beside the other outputs, standing on the terrain an earlier
    // run wrote, under the same lock and with the same outcomes as the environments.
    bool exportBuildings();

    // The export's progress callback; the status line already shows the progress.
    void onStatus(int32_t, int32_t) {}

private:
    TvxPMProject& m_project;
    int32_t m_action;
    std::vector<std::string> m_args;
    TvxPMCancelFactory m_cancel;
    int32_t m_exitCode = BATCH_EXIT_USAGE;

    // The upper-cased steps when all of them can run; else logs why not and gives false.
    bool checkSteps(std::vector<std::string>& Asteps) const;
    // Loads the project file; false, with the exit code set, when it or one of its input
    // files cannot be read.
    bool loadProject(const std::string& Afilename);
    // Cuts the project's sectors, which settles its zero point; false, with the exit code
    // set, for an extent beyond BATCH_MAX_SECTORS.
    bool calcSectors();
    // Writes Amember's output into Afilename in the output folder, holding the folder's
    // lock; AreadsTerrain opens the terrain of an earlier run for the member to read.
    bool exportMember(TvxPMProjectMember& Amember, const std::string& Afilename, bool AreadsTerrain);
};

} // namespace vx
