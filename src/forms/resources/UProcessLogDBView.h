#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/UTrustee.h"
#include "resources/UProcessLog.h"
#include "ui/UPalette.h"
#include "ui/UPanel.h"

namespace vx {

class TAdvancedScrollBar;

// Bits of the line classes the panel can show or hide.
inline constexpr int32_t PROCESSLOG_ALL_CLASSES = 31;

// The panel that shows a process log: one row per line with the class symbol in front,
// colours and font styles by class, a row highlighted under the mouse, a filter by class
// chosen in the context menu and kept in the settings, and commands to clear and to save
// the log.
//
// The panel follows the newest line while it does not have the keyboard focus; once the
// user clicks into it, the rows stay where the user put them until the focus leaves.
// Scrolling counts only the lines the filter shows, so the newest shown line is always
// reachable. Worker threads may add lines at any time: their updates are handed to the
// panel's own thread.
class TProcessLogDBView : public TEmptyPanelDoubleBuffered, public TProcessLogViewInterface {
public:
    explicit TProcessLogDBView(QWidget* Aowner);
    ~TProcessLogDBView() override;

    // The log shown (not owned, may be null); it must outlive the panel or be taken away
    // before it goes.
    TProcessLogStringsDB* log() const { return m_log; }
    void setLog(TProcessLogStringsDB* Alog);

    // The line classes shown; plain lines are always shown.
    int32_t flags() const { return m_flags; }
    // Shows the classes Aflags, keeps them in the settings and scrolls to the top.
    void setFilter(int32_t Aflags);
    bool isShown(int32_t Aflag) const { return Aflag == 0 || (Aflag & m_flags) != 0; }

    // The highlighted line, an index into the log's lines (1-based, 0 for none).
    int32_t activeline() const { return m_activeline; }
    void setActiveline(int32_t Avalue);
    std::function<void(QObject* Asender)> OnChangeActiveLine;

    // While the counter is above 0 new lines neither repaint nor scroll the panel.
    int32_t inhibitupdate() const { return m_inhibitupdate.getValue(); }
    void setInhibitUpdate(bool Ainhibitupdate) override;
    // Shows the log's lines again; from another thread the call is passed on to the
    // panel's thread.
    void updateview() override;

    int32_t lineheight() const { return m_lineheight; }
    int32_t space() const { return m_space; }
    const TImageList& images() const { return m_images; }
    TAdvancedScrollBar* scrollbar() const { return m_scrollbarv; }
    // The width the rows take: the panel less its right margin and the scroll bar.
    int32_t getViewWidth() const;
    // Scales the spacing when the screen resolution changes from AD to AM pixels per inch.
    void changeScale(int32_t AM, int32_t AD, bool AisDpiChange);

protected:
    void Paint() override;
    void mouseMoveEvent(QMouseEvent* Aevent) override;
    void mousePressEvent(QMouseEvent* Aevent) override;
    void mouseDoubleClickEvent(QMouseEvent* Aevent) override;
    void leaveEvent(QEvent* Aevent) override;
    void wheelEvent(QWheelEvent* Aevent) override;
    void resizeEvent(QResizeEvent* Aevent) override;
    bool eventFilter(QObject* Awatched, QEvent* Aevent) override;

private:
    TProcessLogStringsDB* m_log = nullptr;
    int32_t m_flags = PROCESSLOG_ALL_CLASSES;
    int32_t m_lineheight = 0;
    int32_t m_space = 4;
    TAdvancedScrollBar* m_scrollbarv;
    TImageList m_images;
    int32_t m_activeline = 0;
    TSignal m_inhibitupdate;
    // The next painting moves the newest shown line into view.
    bool m_followNewest = false;
    // An update from another thread is on its way to the panel's thread.
    std::atomic<bool> m_updateQueued{false};

    // Calls Avisit(index, top) for the shown lines from the first row in view downwards
    // while they lie in the panel and Avisit answers true. Under the log's read lock.
    void walkRows(const std::function<bool(int32_t, int32_t)>& Avisit) const;
    // The number of lines the filter shows. Under the log's read lock.
    int32_t countShown() const;
    void paintRow(int32_t Aflag, std::string_view Aline, bool Aactive, int32_t Ay, int32_t Awidth);
    void trackMouse(QPoint Apoint);
    void showPopup(QPoint Aglobal);
    void saveLog();
};

} // namespace vx
