/*
 * Implements a drop-down list with shortcuts, an edit field with a painted caption, and a label
 * that can be copied. The list paints its closed face and its open items through the same
 * drawItem; the open items get there by way of a delegate that calls back into the box. Shortcuts
 * are stored by item index beside Qt's own items, so they do not move along when single items are
 * inserted or removed. The captioned edit is positioned by getHeight, not by painting or resizing,
 * so callers need that call to lay it out.
 */
#include "ui/UscCombobox.h"

#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UCanvasHelper.h"
#include "ui/UMenuPullDownViewOwn.h"
#include "ui/UPalette.h"
#include "ui/UUiServices.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace vx {

namespace {

// Paints the items of the open list through the box's own item drawing.
class TscItemDelegate final : public QStyledItemDelegate {
public:
    explicit TscItemDelegate(TscCombobox* Abox) : QStyledItemDelegate(Abox), m_box(Abox) {}

    void paint(QPainter* Apainter, const QStyleOptionViewItem& Aoption,
               const QModelIndex& Aindex) const override {
        TCanvas canvas(*Apainter);
        canvas.setFont(Aoption.font);
        const bool selected = (Aoption.state & QStyle::State_Selected) != 0;
        const QPalette& palette = Aoption.palette;
        TCanvasHelper::setBrushColor(
            canvas, fromQColor(palette.color(selected ? QPalette::Highlight : QPalette::Base)));
        TCanvasHelper::setTextColor(
            canvas, fromQColor(palette.color(selected ? QPalette::HighlightedText : QPalette::Text)));
        const QRect& r = Aoption.rect;
        // QRect's right() and bottom() name the last pixel inside, while TRect ends one past it:
        // left 0 with width 80 gives right() 79 and Right 80.
        m_box->drawItem(canvas, Aindex.row(), TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, false);
    }

private:
    TscCombobox* m_box;
};

} // namespace

TscCombobox::TscCombobox(QWidget* Aowner) : QComboBox(Aowner) {
    setEditable(false);
    // Qt does not take ownership of an item delegate here; it is the box passed as parent that
    // deletes it, so the delegate's pointer to the box stays valid as long as it is used.
    setItemDelegate(new TscItemDelegate(this));
}

void TscCombobox::Clear() {
    clear();
    m_scmap.clear();
}

void TscCombobox::addShortcut(int32_t Aindex, uint16_t Ashortcut) {
    int32_t present = 0;
    // The lookup only tells whether the item already has an entry, so that a second call replaces
    // the shortcut; the old value is not used.
    if (m_scmap.get(Aindex, present))
        m_scmap.setData(Aindex, Ashortcut);
    else
        m_scmap.add(Aindex, Ashortcut);
}

uint16_t TscCombobox::getShortcut(int32_t Aindex) const {
    int32_t shortcut = 0;
    return m_scmap.get(Aindex, shortcut) ? static_cast<uint16_t>(shortcut) : 0;
}

bool TscCombobox::isShortCut(uint16_t Ashortcut) {
    // A hidden or disabled box leaves the key to others. Zero is turned away because an entry may
    // hold 0 and would otherwise match.
    if (!isVisible() || !isEnabled() || Ashortcut == 0)
        return false;
    // The map is sorted by item index, so the lowest index wins.
    for (int32_t i = 1; i <= m_scmap.maxind(); ++i) {
        const TDBSortIntIntMapData& entry = *m_scmap.getItemData(i);
        if (entry.data != Ashortcut)
            continue;
        setCurrentIndex(entry.id);
        // Qt raises activated for a choice made by the user, not for setCurrentIndex, so it is
        // emitted by hand to make a shortcut act like a click.
        emit activated(entry.id);
        return true;
    }
    return false;
}

void TscCombobox::drawItem(TCanvas& Acanvas, int32_t Aindex, const TRect& Arect, bool AcomboEdit) const {
    TCanvasHelper::setBrushStyle(Acanvas, TBrushStyle::bsSolid);
    // Filled before the index is checked, so that a box without a current item (index -1) still
    // gets a clean empty field.
    Acanvas.fillRect(Arect);
    if (Aindex < 0)
        return;
    const std::string text = itemText(Aindex).toStdString();
    Acanvas.textOut(Arect.Left + 2, Arect.Top, text);
    const uint16_t shortcut = getShortcut(Aindex);
    if (AcomboEdit || shortcut == 0)
        return;
    const std::string keys = " (" + getUiServices().shortCutToText(shortcut) + ")";
    // The shortcut is right-aligned with 4 pixels to spare, but never starts before the item's
    // text has ended. In a rectangle from 0 to 200 with a text of 50 and keys of 40 it starts at
    // 156; with only 80 of width the text wins and it starts at 56, running past the edge.
    const int32_t x =
        std::max(Arect.Right - Acanvas.textWidth(keys) - 4, Arect.Left + Acanvas.textWidth(text) + 6);
    Acanvas.textOut(x, Arect.Top, keys);
}

void TscCombobox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style gets no text to draw, since drawItem writes it into the field below.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    TCanvas canvas(painter);
    canvas.setFont(font());
    TCanvasHelper::setBrushColor(canvas, fromQColor(palette().color(QPalette::Button)));
    TCanvasHelper::setTextColor(
        canvas, fromQColor(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                           QPalette::ButtonText)));
    drawItem(canvas, currentIndex(), TRect{field.left(), field.top(), field.right() + 1, field.bottom() + 1},
             true);
}

TEditLabel::TEditLabel(QWidget* Aowner) : QWidget(Aowner), Edit(new QLineEdit(this)) {
    Edit->setGeometry(0, 0, 80, 24);
    QPalette palette = Edit->palette();
    // Set without a colour group, the black applies to the disabled state as well.
    palette.setColor(QPalette::Text, Qt::black);
    Edit->setPalette(palette);
}

std::string TEditLabel::Text() const {
    return Edit->text().toStdString();
}

void TEditLabel::setText(const std::string& Atext) {
    Edit->setText(QString::fromStdString(Atext));
}

int32_t TEditLabel::EditWidth() const {
    return Edit->width();
}

void TEditLabel::setEditWidth(int32_t Awidth) {
    Edit->resize(Awidth, Edit->height());
}

// Despite its name this also moves the edit, so it has to be called again after a change of
// caption, font or edit height. With a font height of 16, scaled distances of 4 and 2 and an edit
// of 24, the edit goes to y = 20 and the answer is 46.
int32_t TEditLabel::getHeight() {
    const int32_t top = Caption.empty() ? 0 : QFontMetrics(font()).height() + TForm_::apGetDPIScaled(4);
    Edit->move(Edit->x(), top);
    return top + Edit->height() + TForm_::apGetDPIScaled(2);
}

int32_t TEditLabel::getWidth() const {
    return std::max(Edit->width(), QFontMetrics(font()).horizontalAdvance(QString::fromStdString(Caption)));
}

// Caption holds a text key before this call and the displayed text after it. Measure with getWidth
// afterwards, or the width is that of the key.
void TEditLabel::translateTexts() {
    if (!Caption.empty())
        Caption = getUiServices().getString(Caption);
}

void TEditLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TCanvas canvas(painter);
    TCanvasHelper::clear(canvas, TRect{0, 0, width(), height()},
                         fromQColor(palette().color(QPalette::Window)));
    canvas.setFont(font());
    TCanvasHelper::setTextColor(canvas, isEnabled() ? schemeText : schemeTextDisabled);
    canvas.textOut(0, 0, Caption);
}

void TEditLabel::changeEvent(QEvent* Aevent) {
    QWidget::changeEvent(Aevent);
    // The caption's colour depends on the enabled state, which paintEvent reads.
    if (Aevent->type() == QEvent::EnabledChange)
        update();
}

bool TLabelOwn::contextPopup(const QPoint& AscreenPoint) {
    TPopup popup(this);
    // The second argument is the code that popup() answers: 1 for copying, 0 for cancelling. Any
    // answer but 1 leaves the clipboard untouched.
    popup.addCommand(resourceText(TEXT_COPY), 1, 12, 0, true);
    popup.addSpace();
    popup.addCommand(resourceText(TEXT_CANCEL), 0, 40, 0, true);
    if (popup.popup(AscreenPoint) != 1)
        return false;
    QApplication::clipboard()->setText(text());
    return true;
}

void TLabelOwn::mousePressEvent(QMouseEvent* Aevent) {
    QLabel::mousePressEvent(Aevent);
    if (Aevent->button() == Qt::RightButton)
        contextPopup(Aevent->globalPosition().toPoint());
}

} // namespace vx
