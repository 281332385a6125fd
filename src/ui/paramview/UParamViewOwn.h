#pragma once

#include "ui/UPanel.h"
#include "ui/paramview/UParamViewEntry.h"

#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLineEdit;

namespace vx {

class TAdvancedScrollBar;
class TButtonOwn;
class TParamViewEntryCommand;

enum class TParamViewOwnDragEnableMode {
    pvoDragEnableModeDisabled,
    pvoDragEnableModeEnabled,
    pvoDragEnableModeEnabledSameOwner
};

using TParamViewOwnNotifyEvent = std::function<void(QObject* Asender)>;
// Asked before a row's value, expansion or data may change.
using TParamViewOwnAllowChangeData = std::function<bool(QObject* Asender, TParamViewEntry* Aentry)>;
using TParamViewOwnDragEnableCheckEvent = std::function<bool(
    QObject* Asender, QObject* Asource, TObject* AentryFrom, TObject* AentryTo, int32_t AdragMode)>;
using TParamViewOwnDragActionAllowEvent = TParamViewOwnDragEnableCheckEvent;
using TParamViewOwnDragedEvent = std::function<void(QObject* Asender, QObject* Asource, TObject* AentryFrom,
                                                    TObject* AentryTo, int32_t AdragMode)>;
using TParamViewOwnCommandClickEvent =
    std::function<void(QObject* Asender, TParamViewEntryCommand* Acommand, TParamViewEntry* Aentry)>;

// Context menu commands of the grid.
inline constexpr int32_t pvoCommandNone = 0;
inline constexpr int32_t pvoCommandCopyGroup = 1;
inline constexpr int32_t pvoCommandPaste = 2;
inline constexpr int32_t pvoCommandExportCsv = 3;
inline constexpr int32_t pvoCommandExpandAll = 4;
inline constexpr int32_t pvoCommandCollapseAll = 5;
inline constexpr int32_t pvoCommandCopyCaption = 6;
inline constexpr int32_t pvoCommandCopyValuePoint = 7;
inline constexpr int32_t pvoCommandCopyValueComma = 8;

// The property grid: a tree of typed rows below a hidden root, captions in a name column
// indented by level, values right of a split line that follows the widest caption. Rows
// are selected by mouse and keys, edited in place (edit box, drop-down list, extension
// button), toggled, coloured and scrolled with the kit's own scroll bar; every change is
// reported through the events.
class TParamViewOwn : public TEmptyPanelDoubleBuffered {
public:
    explicit TParamViewOwn(QWidget* Aowner);
    ~TParamViewOwn() override;

    TParamViewEntry* root() const { return m_root.get(); }
    TParamViewEntry* selected() const { return m_selected; }
    int32_t lineheight() const { return m_lineheight; }
    int32_t expandHeight() const { return m_expandHeight; }
    int32_t ident() const { return m_ident; }
    int32_t split() const { return m_split; }
    int32_t position() const { return m_position; }
    TAdvancedScrollBar* scrollbar() const { return m_scrollbarv; }
    QLineEdit* edit() const { return m_edit; }
    QComboBox* combo() const { return m_combo; }
    TButtonOwn* button() const { return m_button; }
    // The inline editor shown now, null when none, and the button beside a drop-down list.
    QWidget* control() const { return m_control; }
    QWidget* controlSecond() const { return m_controlSecond; }

    bool AllowMultiselect = false;
    TParamViewOwnDragEnableMode DragEnableMode = TParamViewOwnDragEnableMode::pvoDragEnableModeDisabled;
    bool DragEnableExtern = false;
    TParamViewOwnNotifyEvent OnRightClick;
    TParamViewOwnNotifyEvent OnChanged;
    TParamViewOwnAllowChangeData OnAllowChangeData;
    TParamViewOwnNotifyEvent OnDeletedData;
    TParamViewOwnNotifyEvent OnChangedData;
    TParamViewOwnNotifyEvent OnReturnData;
    TParamViewOwnNotifyEvent OnExtendedClick;
    TParamViewOwnNotifyEvent OnDblClick;
    TParamViewOwnDragEnableCheckEvent OnDragEnableCheck;
    TParamViewOwnDragActionAllowEvent OnDragActionAllow;
    TParamViewOwnDragedEvent OnDraged;
    TParamViewOwnCommandClickEvent OnCommandClick;

    void reset(bool Aresetroot);
    void setSelected(TParamViewEntry* Aselected, bool AaddSelection, bool Aevent);
    void resetSelected(TParamViewEntry* Aselected, bool AaddSelection, bool Aevent);
    void setWaySelected(TParamViewEntry* Aselected);
    static TParamViewEntry* getPrevEntry(TParamViewEntry* Aentry, bool Adeep);
    static TParamViewEntry* getNextEntry(TParamViewEntry* Aentry, bool Adeep);
    bool hasMultiselect() const { return m_root->hasMultiselect(); }
    void deleteChild(TParamViewEntry* Aentry, bool Aevent);
    void resortChildInRoot(const std::function<bool(TParamViewEntry*, TParamViewEntry*)>& Aless);
    void showSelected();
    int32_t paintGetMaxX() const;
    void hideControl();
    void resetControl();
    void updateData();
    void makeSelectedControl();
    bool isEdit() const;
    int32_t getEditCursorPos() const;
    QPoint getTopLeft() const;
    TParamViewEntry* search(const std::string& Atext);
    TParamViewEntry* getSecondRoot(TParamViewEntry* Aentry) const;
    void setExpandAll(TParamViewEntry* Aentry, bool Aexpanded);
    bool allowChange(TParamViewEntry* Aentry);
    void deleteHint();

    // The part of a row at the point: 1 the expander, 2 the caption, 3 the value, 4 a check
    // box, 5 a colour box; 0 outside every row.
    int32_t hitTest(int32_t Ax, int32_t Ay, TParamViewEntry*& Aentry, int32_t& Atop);
    // The row's top in the view, 0 when it is not shown.
    int32_t getEntryTop(const TParamViewEntry* Aentry);
    // Whether the row is shown: not hidden and all its ancestors expanded.
    static bool isShown(const TParamViewEntry* Aentry);
    void makeControl(int32_t Ay);
    void commitControl(QWidget* Acontrol, bool Aforce);
    // Closes the inline editor without writing it back; a value its keystrokes already wrote
    // into the row is put back as it was when the editor opened.
    void cancelControl();
    // The extension button's action for the focused row.
    void extendedAction();
    // Whether the row has a chooser of its own: a dialog behind its button or its colour box.
    static bool hasChooser(const TParamViewEntry* Aentry);
    // Opens the focused row's chooser, as its button or colour box does.
    void openChooser();

    // --- commands, clipboard, drag and drop ---
    void runCommand(int32_t Acommand);
    void pasteValues(TParamViewEntry* Aentry, const std::string& Atext);
    void dragDropMove(TParamViewEntry* AdragEntry, TParamViewEntry* AdragEntryTo);
    // Drag over the grid at (Ax, Ay) from Asource (this grid or another view): sets the
    // shared drag state's target and mode; true when a drop would be accepted.
    bool dragOver(int32_t Ax, int32_t Ay, QObject* Asource);
    void dragDrop(QObject* Asource);
    void endDrag();

protected:
    void Paint() override;
    virtual void applyEntryFont(TParamViewEntry* Aentry);
    void mousePressEvent(QMouseEvent* Aevent) override;
    void mouseMoveEvent(QMouseEvent* Aevent) override;
    void mouseReleaseEvent(QMouseEvent* Aevent) override;
    void mouseDoubleClickEvent(QMouseEvent* Aevent) override;
    void wheelEvent(QWheelEvent* Aevent) override;
    void keyPressEvent(QKeyEvent* Aevent) override;
    bool event(QEvent* Aevent) override;
    void resizeEvent(QResizeEvent* Aevent) override;
    bool eventFilter(QObject* Awatched, QEvent* Aevent) override;

private:
    std::unique_ptr<TParamViewEntry> m_root;
    int32_t m_lineheight = 0;
    int32_t m_expandHeight = 0;
    int32_t m_position = 0;
    int32_t m_ident = 0;
    int32_t m_split = 0;
    TAdvancedScrollBar* m_scrollbarv = nullptr;
    QWidget* m_control = nullptr;
    QWidget* m_controlSecond = nullptr;
    QLineEdit* m_edit = nullptr;
    QComboBox* m_combo = nullptr;
    TButtonOwn* m_button = nullptr;
    TParamViewEntry* m_selected = nullptr;
    int32_t m_inhibitpaint = 0;
    // Set while an editor is filled, so that filling it writes nothing back.
    bool m_fillingControl = false;
    // What the open editor showed when it opened, and whether its keystrokes have changed
    // the row since, so that cancelling can put the value back.
    std::string m_controlText;
    int32_t m_controlIndex = -1;
    bool m_controlChanged = false;
    // A left press that may become a drag, and whether it did.
    bool m_dragPrepared = false;
    bool m_dragging = false;
    QPoint m_dragStart;

    void updateMetrics();
    void updateSplit();
    // Calls Avisit(row, level, top, height) for every shown row in paint order until it
    // answers false.
    void walkShown(const std::function<bool(TParamViewEntry*, int32_t, int32_t, int32_t)>& Avisit);
    int32_t rowHeight(TParamViewEntry* Aentry);
    void paintRow(TParamViewEntry* Aentry, int32_t Alevel, int32_t Ay, int32_t Aheight);
    bool navigate(int Akey, Qt::KeyboardModifiers Amodifiers);
    // Keys of the inline editors after the navigation: Escape cancels, Enter commits, Enter
    // and F4 on the button open the chooser.
    bool editorKey(QObject* Awatched, const QKeyEvent& Aevent);
    // Whether the grid keeps the key from the form's default and cancel buttons.
    bool claimsKey(const QKeyEvent& Aevent) const;
    void chooseColor(TParamViewEntry* Aentry);
    void deleteValue();
    void changedData();
    void scrolled();
    void commandClick(QObject* Asender);
    void contextMenu(QPoint Apos);
    void openFile(const std::string& Afilename);
};

} // namespace vx
