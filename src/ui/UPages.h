#pragma once

#include "ui/UPanel.h"

#include <QSplitter>

#include <functional>
#include <string>
#include <vector>

namespace vx {

// One page tab: its caption and the panel it shows. A disabled tab is neither drawn nor hit.
class TPageEntry {
public:
    TPageEntry(const std::string& Acaption, QWidget* Apanel);

    const std::string& caption() const { return m_caption; }
    QWidget* panel() const { return m_panel; }
    bool enabled = true;

    // Draws the tab into Arect with its caption wrapped at word ends and centred vertically.
    void paint(TCanvas& Acanvas, const TRect& Arect, int32_t Atextleft, bool Aactive, bool Ahot,
               bool Adark) const;

private:
    std::string m_caption;
    QWidget* m_panel;
    std::vector<std::string> m_words;
};

// A vertical list of page tabs; choosing a tab shows its panel and hides the other pages'.
// The tabs stay owned by the caller.
class TPages : public TEmptyPanelDoubleBuffered {
public:
    explicit TPages(QWidget* Aowner);

    std::function<void(QObject*)> OnChanged;
    int32_t entryHeight() const { return m_entryHeight; }

    void addPage(TPageEntry* Apage) { m_pages.push_back(Apage); }
    void setPageEnabled(QWidget* Apanel, bool Aenabled);
    TPageEntry* active() const { return m_active; }
    TPageEntry* hot() const { return m_hot; }
    // 1-based.
    void setActive(int32_t Aind);
    void setActive(TPageEntry* Apage);

protected:
    void Paint() override;
    void mouseMoveEvent(QMouseEvent* Aevent) override;
    void mousePressEvent(QMouseEvent* Aevent) override;
    void leaveEvent(QEvent* Aevent) override;

private:
    std::vector<TPageEntry*> m_pages;
    int32_t m_textleft = 8;
    int32_t m_entryHeight = 48;
    TPageEntry* m_active = nullptr;
    TPageEntry* m_hot = nullptr;

    void updateHot(int32_t Ay);
};

// A splitter whose handles take the program's colours and light up under the mouse.
class TSplitterC : public QSplitter {
public:
    using QSplitter::QSplitter;
    bool Dark = false;

protected:
    QSplitterHandle* createHandle() override;
};

} // namespace vx
