#pragma once

#include "ui/UPanel.h"
#include "ui/trees/UTreeViewEntry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class TAdvancedScrollBar;
class TImageList;

// Region codes of a row: 1 expander, 2 image area, 3 caption, 100 + k the k-th check-box
// column, 200 + k the k-th button column; 0 none.
inline constexpr int32_t tvoRegionNone = 0;
inline constexpr int32_t tvoRegionExpander = 1;
inline constexpr int32_t tvoRegionImage = 2;
inline constexpr int32_t tvoRegionCaption = 3;
inline constexpr int32_t tvoRegionChecker = 100;
inline constexpr int32_t tvoRegionButton = 200;

// The row part under the mouse.
struct TTreeViewOwnHotRegion {
    TTreeViewEntry* entry = nullptr;
    int32_t region = tvoRegionNone;
    TRect rect;
    void init() { *this = TTreeViewOwnHotRegion(); }
};

enum class TTreeViewOwnDragEnableMode {
    tvoDragEnableModeDisabled,
    tvoDragEnableModeEnabled,
    tvoDragEnableModeEnabledSameOwnerNoFolders,
    tvoDragEnableModeEnabledSameOwner
};

using TTreeViewOwnNotifyEvent = std::function<void(QObject* Asender)>;
// Check box Achecker (also the bit of the entry's flags holding its state) was toggled.
using TTreeViewOwnCheckEvent =
    std::function<void(QObject* Asender, TTreeViewEntry* Aentry, int32_t Achecker)>;
using TTreeViewOwnButtonEvent =
    std::function<void(QObject* Asender, TTreeViewEntry* Aentry, int32_t Abutton)>;
using TTreeViewOwnCollapseEvent = std::function<void(QObject* Asender, TTreeViewEntry* Aentry)>;
// Asource is the view the drag comes from; the dragged object may be of another view's kind.
using TTreeViewOwnDragEnableCheckEvent =
    std::function<bool(QObject* Asender, QObject* Asource, TObject* Aentryfrom, TTreeViewEntry* Aentryto,
                       int32_t AdragEntryMode)>;
using TTreeViewOwnDragActionAllowEvent = TTreeViewOwnDragEnableCheckEvent;
using TTreeViewOwnDragedEvent = std::function<void(QObject* Asender, QObject* Asource, TObject* Aentryfrom,
                                                   TTreeViewEntry* Aentryto, int32_t AdragEntryMode)>;
// The hint of check box or button Aelement of the entry; empty for none.
using TTreeViewOwnHintEvent =
    std::function<std::string(QObject* Asender, TTreeViewEntry* Aentry, int32_t Aelement)>;
using TTreeViewOwnFilterPredicate = std::function<bool(TTreeViewEntry* Aentry, void* Aparameter)>;

// The owner-drawn tree of the project, scene and choice windows. Rows show their image,
// state and caption and, right-aligned, symbol columns that switch flag bits or report
// clicks. Alt works on a second, independent selection, so one tree can mark two sets at
// once; drags go through the shared drag state so they can cross into other views.
class TTreeViewOwn : public TEmptyPanelDoubleBuffered {
public:
    explicit TTreeViewOwn(QWidget* Aowner);
    ~TTreeViewOwn() override;

    // Free for the owner of the control.
    TObject* context = nullptr;
    TTreeViewEntry* root() const { return m_root.get(); }
    TImageList& images() { return *m_images; }
    // Bit sets of the check-box and button columns; a bit in both is a check box.
    int32_t Checker = 0;
    int32_t Buttons = 0;
    bool AllowMultiselect = false;
    // A click on empty space clears the selection.
    bool AllowDeselect = false;
    TTreeViewOwnDragEnableMode DragEnableMode = TTreeViewOwnDragEnableMode::tvoDragEnableModeDisabled;
    // Drops from other views are accepted.
    bool DragEnableExtern = false;
    // Two images per symbol column: checked (or button) first, then unchecked.
    std::vector<int32_t>& symbolsindex() { return m_symbolsindex; }
    // The image of an "into" drop target.
    int32_t symbolindexhot = 2;
    // Image of state symbol n at position n - 1.
    std::vector<int32_t>& statesymbolsindex() { return m_statesymbolsindex; }

    TTreeViewEntry* selected() const { return m_selected; }
    TTreeViewEntry* altselected() const { return m_altselected; }
    TAdvancedScrollBar* scrollbarv() const { return m_scrollbarv; }
    const TTreeViewOwnHotRegion& hotregion() const { return m_hotregion; }
    const std::string& hint() const { return m_hint; }
    int32_t symbols() const { return m_symbols; }
    int32_t lineheight() const { return m_lineheight; }
    int32_t expandHeight() const { return m_expandHeight; }
    int32_t space() const { return m_space; }
    int32_t ident() const { return m_ident; }

    TTreeViewOwnNotifyEvent OnRightClick;
    TTreeViewOwnNotifyEvent OnChanged;
    TTreeViewOwnNotifyEvent OnDblClick;
    TTreeViewOwnCheckEvent OnCheckClick;
    TTreeViewOwnCollapseEvent OnCollapseClick;
    TTreeViewOwnButtonEvent OnButtonClick;
    TTreeViewOwnDragEnableCheckEvent OnDragEnableCheck;
    TTreeViewOwnDragActionAllowEvent OnDragActionAllow;
    TTreeViewOwnDragedEvent OnDraged;
    TTreeViewOwnHintEvent OnCheckerHint;
    TTreeViewOwnHintEvent OnButtonHint;

    // Loads the symbol images (when the image list is empty) and sizes the symbol arrays:
    // (7, 8) per column, Astates state symbols.
    void initSymbols(int32_t Astates);
    static bool getAltSelectionState();
    static bool getAddSelectionState();
    static bool getRangeSelectionState();

    // Deletes every entry, scrolled to the top.
    void reset();
    // False when Aselected already is the focused entry of that selection.
    bool setSelected(TTreeViewEntry* Aselected, bool AaddSelection, bool Aevent, bool AaltSelection);
    void resetSelected(TTreeViewEntry* Aselected, bool AaddSelection, bool Aevent, bool AaltSelection);
    void addSelection(TTreeViewEntry* Aentry, const TTreeViewOwnFilterPredicate& Apredicate, void* Aparameter,
                      bool AaltSelection);
    void setSelectedDown(TTreeViewEntry* Astart, bool AaltSelection);
    // Selects the rows between the focused entry and Aselected (Shift-click).
    void setWaySelected(TTreeViewEntry* Aselected, bool AaltSelection);
    void invertSelection();
    bool hasMultiselect() const { return m_root->hasMultiselect(); }
    // Expands the path to the focused entry and scrolls it into view.
    void showSelected(bool AaltSelected);
    // Deletes the focused entry and focuses a neighbour.
    void deleteSelected(bool AaltSelected);
    void deleteChild(TTreeViewEntry* Aroot, int32_t Aind, bool Aevent);
    void deleteChild(TTreeViewEntry* Aentry, bool Aevent);
    void deleteChilds(TTreeViewEntry* Aentry, bool Aevent);
    void deleteChilds(const std::vector<TTreeViewEntry*>& Achilds, bool Aevent);
    // Moves an entry by the shared drop position: into (last child), after or before.
    void dragDropMove(TTreeViewEntry* AdragEntry, TTreeViewEntry* AdragEntryTo);

    // The row part at a client point; entry null when none.
    TTreeViewOwnHotRegion hitTest(int32_t Ax, int32_t Ay);
    // The top of the entry's row in client coordinates as it would be painted now; false
    // when the row is not shown.
    bool getEntryTop(const TTreeViewEntry* Aentry, int32_t& Atop);

    // A drag over the control at a client point from Asource (this control or another
    // view): sets the shared target and drop position; true when a drop is possible.
    bool dragOver(int32_t Ax, int32_t Ay, QObject* Asource);
    void dragDrop(QObject* Asource);
    void endDrag();

protected:
    void Paint() override;
    virtual void drawEntry(int32_t& Ay, int32_t& Arow, TTreeViewEntry* Aentry, int32_t Alevel,
                           int32_t AlastMask);
    virtual void setEntryFont(TTreeViewEntry* Aentry);
    void mousePressEvent(QMouseEvent* Aevent) override;
    void mouseMoveEvent(QMouseEvent* Aevent) override;
    void mouseReleaseEvent(QMouseEvent* Aevent) override;
    void mouseDoubleClickEvent(QMouseEvent* Aevent) override;
    void leaveEvent(QEvent* Aevent) override;
    void wheelEvent(QWheelEvent* Aevent) override;
    void keyPressEvent(QKeyEvent* Aevent) override;
    bool eventFilter(QObject* Awatched, QEvent* Aevent) override;

private:
    struct TColumn {
        bool checker;
        // Number among the columns of its kind.
        int32_t number;
    };

    std::unique_ptr<TTreeViewEntry> m_root;
    std::unique_ptr<TImageList> m_images;
    int32_t m_symbols = -1;
    std::vector<TColumn> m_columns;
    int32_t m_lineheight = 0;
    int32_t m_lineSymbolDelta = 0;
    int32_t m_expandHeight = 0;
    int32_t m_space = 0;
    int32_t m_ident = 0;
    std::vector<int32_t> m_symbolsindex;
    std::vector<int32_t> m_statesymbolsindex;
    TTreeViewEntry* m_selected = nullptr;
    TTreeViewEntry* m_altselected = nullptr;
    TAdvancedScrollBar* m_scrollbarv = nullptr;
    TTreeViewOwnHotRegion m_hotregion;
    std::string m_hint;
    // A left press that may become a drag, and whether it did.
    bool m_dragPrepared = false;
    bool m_dragging = false;
    QPoint m_dragStart;
    // The other tree under the pointer during a drag started here.
    QObject* m_dragTarget = nullptr;

    void updateMetrics();
    int32_t clientWidth() const;
    int32_t origin() const;
    bool columnShown(const TTreeViewEntry& Aentry, const TColumn& Acolumn) const;
    TColor selectEntryColors(TCanvas& Acanvas, const TTreeViewEntry& Aentry, TColor AtreeBack);
    void drawColumnSymbols(TCanvas& Acanvas, const TTreeViewEntry& Aentry, int32_t Ay, int32_t Aright);
    bool hasImages() const;
    // Calls Avisit(entry, level, top) for every shown row in paint order until it answers
    // false; answers the running top after the last row visited.
    int32_t walkShown(const std::function<bool(TTreeViewEntry*, int32_t, int32_t)>& Avisit);
    // Forgets every reference into the subtree of Aentry before it is freed.
    void releaseReferences(const TTreeViewEntry* Aentry);
    void freeEntry(TTreeViewEntry* Aentry, bool Aevent);
    TTreeViewEntry* rowUp(TTreeViewEntry* Aentry, bool Ashift) const;
    TTreeViewEntry* rowDown(TTreeViewEntry* Aentry, bool Ashift) const;
    bool isShownPath(const TTreeViewEntry* Aentry) const;
    void countSpace(TTreeViewEntry* Aentry);
    void startDrag(bool AaltSelection);
};

} // namespace vx
