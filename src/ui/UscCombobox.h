#pragma once

#include "core/UDBSort.h"
#include "ui/UForm.h"
#include "ui/UFormIni.h"
#include "ui/canvas/UCanvas.h"

#include <QComboBox>
#include <QLabel>

#include <string>

class QLineEdit;

namespace vx {

// A drop-down list (no edit field) whose items can also be chosen by keyboard shortcuts,
// shown beside the items in the open list.
class TscCombobox : public QComboBox, public TShortCutOwnerInterface {
public:
    explicit TscCombobox(QWidget* Aowner);

    // Removes the items and their shortcuts.
    void Clear();
    // Item Aindex (0-based) is chosen by Ashortcut; 0 removes nothing but is never matched.
    void addShortcut(int32_t Aindex, uint16_t Ashortcut);
    // The shortcut of item Aindex, 0 when it has none.
    uint16_t getShortcut(int32_t Aindex) const;
    // The item with the lowest index carrying Ashortcut becomes the current one, and
    // activated is raised even when it already was.
    bool isShortCut(uint16_t Ashortcut) override;
    // Paints item Aindex into Arect with the canvas's brush and font colour; the shortcut
    // is left out on the face of the closed box (AcomboEdit).
    void drawItem(TCanvas& Acanvas, int32_t Aindex, const TRect& Arect, bool AcomboEdit) const;

protected:
    void paintEvent(QPaintEvent* Aevent) override;

private:
    TDBSortIntIntMap m_scmap;
};

// An edit field with its caption painted above it. Callers lay it out with getHeight
// and getWidth. The form state keeps its text.
class TEditLabel : public QWidget, public TTranslatableInterface, public TFormStateValueInterface {
public:
    explicit TEditLabel(QWidget* Aowner);

    QLineEdit* Edit;
    std::string Caption;

    std::string Text() const;
    void setText(const std::string& Atext);
    int32_t EditWidth() const;
    void setEditWidth(int32_t Awidth);

    // Places the edit below the caption (at the top without one) and answers the height
    // the control needs.
    int32_t getHeight();
    int32_t getWidth() const;
    void translateTexts() override;
    std::string iniAttribute() const override { return "text"; }
    std::string getIniValue() const override { return Text(); }
    void setIniValue(const std::string& Avalue) override { setText(Avalue); }

protected:
    void paintEvent(QPaintEvent* Aevent) override;
    void changeEvent(QEvent* Aevent) override;
};

// A label whose text the user can copy through its context menu.
class TLabelOwn : public QLabel {
public:
    using QLabel::QLabel;

    // Shows the context menu at the screen point; true when the text was copied.
    bool contextPopup(const QPoint& AscreenPoint);

protected:
    void mousePressEvent(QMouseEvent* Aevent) override;
};

} // namespace vx
