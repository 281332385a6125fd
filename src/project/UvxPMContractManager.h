#pragma once

// Contracts: generation jobs other programs send over the engine's contract channel. The
// manager pumps the channel from the idle handler and handles each contract it takes: the
// project is reset and filled from the contract, its sectors computed, and in console mode
// the whole model is generated and saved, the sender hearing progress and one final answer.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/UBBox.h"
#include "core/UThreadOwn.h"
#include "core/UTrustee.h"

namespace vx {

class TContract;
class TContractChannel;
class TvxPMProject;

inline constexpr const char* CONTRACT_CLIENT_WINDOW = "application/vnd.quorant.vxbuilder";
inline constexpr const char* CONTRACT_CLIENT_CONSOLE = "application/vnd.quorant.vxbuilder_console";
// Every progress report of a contract runs from 0 to this.
inline constexpr int32_t CONTRACT_PROGRESS_MAX = 300;

// One contract being handled: filling the project from it and, in console mode, the run.
class TvxPMCalculateContract {
public:
    TvxPMCalculateContract(TvxPMProject& Aproject, TContract& Acontract, std::function<void()> AonFrame);

    // Why the contract cannot be handled by this program (a plan system or NTv2 grid the
    // program does not know, sources of a kind nothing takes), or empty. Asked before the
    // project is reset, so that a refused contract leaves it as it was.
    std::string refusal() const;
    // Fills the (reset) project from the contract; false, with the reason logged and in
    // Areason, when a border corner cannot be transformed.
    bool load(std::string& Areason);
    // The console run: generation, then the buildings' and land-use areas' files. False,
    // after telling the sender ("Error" with the file, or "Cancel"), when it did not end.
    bool calculate();
    // Asks a running generation to stop; any thread.
    void cancel();

private:
    TvxPMProject& m_project;
    TContract& m_contract;
    std::function<void()> m_onFrame;
    // The running generation's cancel flag (owned by the run), null otherwise.
    std::mutex m_cancelLock;
    TCancelThread* m_cancel = nullptr;
    bool m_cancelled = false;

    // Writes a member's own output beside the model; false after telling the sender.
    bool generateMember(class TvxPMProjectMember& Amember, int32_t Atext, const std::string& Asuffix);
    // The steps of load, in order.
    void loadOutput();
    void loadGrid();
    void loadSystems();
    bool loadBorder(std::string& Areason, TBBox2d& Abox);
    void loadPointSources();
    void loadMemberSources(const TBBox2d& Abox);
};

// The cancel flag of a contract's run: besides Escape, it calls the check (the manager's
// pump) on its thread every period, so an exit request of the sender cancels the run.
class TvxPMContractCancelThread : public TCancelThread {
protected:
    explicit TvxPMContractCancelThread(std::function<void()> AonCancelCheck)
        : m_OnCancelCheck(std::move(AonCancelCheck)) {}
    void work() override;

private:
    friend class TThreadOwn;
    std::function<void()> m_OnCancelCheck;
};

class TvxPMContractManager {
public:
    // Opens the channel of the mode's client type; the data roots of the configuration limit
    // where a contract's files may lie. Aterminate ends the program (console mode, when the
    // sender asks for it while nothing runs).
    TvxPMContractManager(TvxPMProject& Aproject, bool Aconsole, std::function<void()> Aterminate);
    ~TvxPMContractManager();
    TvxPMContractManager(const TvxPMContractManager&) = delete;
    TvxPMContractManager& operator=(const TvxPMContractManager&) = delete;

    // Whether the channel serves (false: it could not be opened).
    bool isOpen() const { return m_open; }
    // One pump step. Calls nested in a contract's handling (the idle loop of a load, the run's
    // cancel thread) take no contract: they only turn an exit request into a cancel.
    void onFrame();
    // While held (the holds are counted), pumps take no contract and what is sent waits: a
    // console export holds the manager, so the idle loop of its loading starts none.
    void hold() { m_held.inc(); }
    void release() { m_held.dec(); }

private:
    TvxPMProject& m_project;
    bool m_console;
    std::function<void()> m_terminate;
    std::unique_ptr<TContractChannel> m_channel;
    bool m_open = false;
    // The contract being handled, null otherwise.
    std::unique_ptr<TvxPMCalculateContract> m_job;
    std::mutex m_jobLock;
    // Contracts being handled (interlocked).
    TSignal m_calculating;
    // Holds of the manager (interlocked).
    TSignal m_held;

    void handleContract(TContract& Acontract);
    // Fills the project and, in console mode, runs and saves it; the final answer.
    void runContract(TContract& Acontract);
    // Fills the project from the contract and computes its sectors; false after telling the
    // sender why not.
    bool loadContract(TContract& Acontract);
    // The console run in the output folder, the current one: filling, generating, saving and
    // the process log file; false after telling the sender why it did not end.
    bool runInFolder(TContract& Acontract);
};

} // namespace vx
