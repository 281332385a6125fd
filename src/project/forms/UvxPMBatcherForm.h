#pragma once

// The batch editor: a window of its own, open at most once, in which the user builds a
// batch step by step, saves and opens batch files and runs the batch. It remembers the last
// batch file in the form state and opens it again next time.

#include <cstdint>
#include <memory>

#include "ui/UFormIni.h"
#include "ui/UPalette.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace vx {

class TButtonBarOwn;
class TButtonOwn;
class TFileNameControl;
class THeadC;
class TvxPMBatchCommands;
class TvxPMBatcherCommandsView;
class TvxPMProject;

// Ids of the editor's buttons.
inline constexpr int32_t BATCHER_BUTTON_NEW_STEP = 1;
inline constexpr int32_t BATCHER_BUTTON_DELETE = 2;
inline constexpr int32_t BATCHER_BUTTON_RENAME = 3;
inline constexpr int32_t BATCHER_BUTTON_PREVIOUS = 4;
inline constexpr int32_t BATCHER_BUTTON_NEXT = 5;
inline constexpr int32_t BATCHER_BUTTON_MOVE_UP = 6;
inline constexpr int32_t BATCHER_BUTTON_MOVE_DOWN = 7;
inline constexpr int32_t BATCHER_BUTTON_NEW_BATCH = 8;
inline constexpr int32_t BATCHER_BUTTON_OPEN = 9;
inline constexpr int32_t BATCHER_BUTTON_SAVE = 10;

// The heading's colours (platform colours, red in the low byte).
inline constexpr TColor BATCHER_ACTIVE_COLOR = 0x55FF55;
inline constexpr TColor BATCHER_INACTIVE_COLOR = 0x55FFFF;
inline constexpr TColor BATCHER_INVALID_COLOR = 0x5555FF;

class TvxPMBatcherForm : public TFormIni {
public:
    ~TvxPMBatcherForm() override;

    // Shows the one editor, creating it for Aproject when it is not open, and gives it the
    // focus. The editor's batches run in Aproject; without one a run fails.
    static TvxPMBatcherForm* run(QWidget* Aowner, TvxPMProject* Aproject);
    // The open editor, or null.
    static TvxPMBatcherForm* instance();

    TImageList IL1;
    TButtonBarOwn* buttons;
    QComboBox* CBcommands;
    QWidget* Pbuttons;
    TButtonOwn* BClose;
    TButtonOwn* BOK;
    QWidget* Pcommand;
    THeadC* Hcommand;
    QCheckBox* CBactive;
    TFileNameControl* Fvxpm;
    QWidget* Pgenerate;
    QLabel* STgenerate;
    QComboBox* CBgenerate;
    TFileNameControl* FgenerateTarget;
    QWidget* Pzero;
    QLabel* Hzero;
    QLineEdit* SzeroX;
    QLineEdit* SzeroY;
    QLineEdit* SzeroZ;
    QWidget* Pclose;
    QCheckBox* CBsave;

    TvxPMBatchCommands& commands() { return *m_commands; }
    TvxPMBatcherCommandsView& commandsView() { return *m_commandsview; }

    // Runs the command of a button id.
    void frmButtons(int32_t Acommand);
    // The user chose another entry of the step list.
    void frmChange();
    // Takes the panel's values over into the active step; Asender is the control that changed.
    void frmCommandChange(QObject* Asender);
    // Asks before running the batch; the buttons that end the editor stay off while it runs.
    // False when the batch did not run or a step of it failed.
    bool runBatch();
    // Fills the panels from the active step.
    void showCommand();
    void updateButtons();
    // Whether the window may close: no unsaved changes, they were saved, or the user drops them.
    bool frmCloseQuery();

protected:
    void iniTags(TXMLTag& Axmltag, int32_t Amode, int32_t Aflags) override;
    void closeEvent(QCloseEvent* Aevent) override;
    // A double click on the step list renames the step.
    bool eventFilter(QObject* Awatched, QEvent* Aevent) override;

private:
    TvxPMBatcherForm(QWidget* Aowner, TvxPMProject* Aproject);

    TvxPMProject* m_project;

    int32_t m_inhibitUpdate = 0;
    std::unique_ptr<TvxPMBatchCommands> m_commands;
    std::unique_ptr<TvxPMBatcherCommandsView> m_commandsview;

    void addButtons();
    void paintHeading();
};

} // namespace vx
