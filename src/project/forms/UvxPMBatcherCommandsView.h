#pragma once

// Binds a batch to the editor's step list box and carries out the editor's commands on it:
// selecting, renaming, adding, deleting and moving steps, and starting, opening and saving
// a batch file.

#include <cstdint>
#include <string>

class QComboBox;

namespace vx {

class TFormIni;
class TvxPMBatchCommandInterface;
class TvxPMBatchCommands;

// The editor's commands.
inline constexpr int32_t BATCHER_SELECT = 1;
inline constexpr int32_t BATCHER_RENAME = 2;
inline constexpr int32_t BATCHER_NEW_BATCH = 3;
inline constexpr int32_t BATCHER_OPEN = 4;
inline constexpr int32_t BATCHER_SAVE = 5;
inline constexpr int32_t BATCHER_PREVIOUS = 6;
inline constexpr int32_t BATCHER_NEXT = 7;
inline constexpr int32_t BATCHER_MOVE_UP = 8;
inline constexpr int32_t BATCHER_MOVE_DOWN = 9;
inline constexpr int32_t BATCHER_DELETE = 10;
inline constexpr int32_t BATCHER_NEW_STEP = 11;

class TvxPMBatcherCommandsView {
public:
    // Aowner owns the dialogs; the list box and the batch are not owned.
    TvxPMBatcherCommandsView(TFormIni* Aowner, QComboBox* Alist, TvxPMBatchCommands* Acommands);

    bool isActive() const { return m_active != nullptr; }
    // The step shown in the editor's panels, or null.
    TvxPMBatchCommandInterface* active() const { return m_active; }
    const std::string& filename() const { return m_filename; }
    // The batch has no file yet.
    bool isNew() const { return m_new; }

    // One list-box entry per step, in list order; the active step's entry is selected.
    void update();
    // Makes Acommand (null for none) the active step and selects its entry.
    void setActiveCommand(TvxPMBatchCommandInterface* Acommand);
    // The step of the 0-based list-box entry; null outside the entries.
    TvxPMBatchCommandInterface* getListCommand(int32_t Aindex) const;
    // Replaces the batch by the file's steps; the first becomes active. A file that cannot be
    // read leaves the batch and the file name as they were, and answers false.
    bool load(const std::string& Afilename);
    // Carries out one of the BATCHER_ commands; true when it did something.
    bool command(int32_t Acommand);

private:
    TFormIni* m_owner;
    QComboBox* m_list;
    bool m_new = true;
    std::string m_filename;
    TvxPMBatchCommands* m_commands;
    TvxPMBatchCommandInterface* m_active = nullptr;

    // Whether unsaved changes may be dropped: there are none, or the user agrees.
    bool mayDiscard();
    bool rename();
    bool open();
    bool save();
    // The step before (Astep -1) or after (+1) the active one.
    bool step(int32_t Astep);
    bool move(bool Aup);
    bool deleteActive();
    bool newStep();
};

} // namespace vx
