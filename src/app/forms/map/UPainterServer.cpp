/*
 * Turns layout requests into canvas drawing, with `position` as the shared cursor that text, lines
 * and spacing push down the page. A print job runs from init() through the drawing calls to
 * done(): init() obtains device, painter and canvas and fires the first header, done() paints the
 * last footer and releases them. Text never breaks a page by itself, so callers reserve room
 * through checkSpacePx() first, which finishes the page and starts the next when the room is
 * lacking. Headers and footers run as callbacks inside keepingState(), so the body goes on with
 * its own font and colours.
 */
#include "app/forms/map/UPainterServer.h"

#include "core/UBitmapMemory.h"
#include "core/UProcessLogInterface.h"
#include "resources/UResourceHooks.h"
#include "ui/UCanvasHelper.h"
#include "ui/UCommonDialogs.h"
#include "ui/UUiServices.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <cmath>
#include <filesystem>

namespace vx {

namespace {

std::string utf8(const QString& Atext) {
    return Atext.toStdString();
}

} // namespace

void TPainterServer::setPaintRect(const TRect& Arect) {
    m_paintrect = Arect;
    position = Arect.Top;
}

void TPainterServer::setFont(int32_t Afont) {
    static const char* const names[] = {"Tahoma", "Verdana", "Arial", "Courier new"};
    if (Afont >= 0 && Afont < 4)
        setFont(std::string(names[Afont]));
}

void TPainterServer::setFont(const std::string& Afont) {
    if (m_canvas == nullptr)
        return;
    // Changing a copy of the current font keeps its size and style; just the family is replaced.
    QFont font = m_canvas->getFont();
    font.setFamily(QString::fromStdString(Afont));
    m_canvas->setFont(font);
}

void TPainterServer::setFontStyle(TFontStyles Astyle) {
    if (m_canvas != nullptr)
        m_canvas->setFontStyle(Astyle);
}

void TPainterServer::setFontColor(TColor Acolor) {
    if (m_canvas != nullptr)
        m_canvas->m_fontColor = Acolor;
}

void TPainterServer::setFontSize(double Aheight, double Aspace) {
    // A character height, not a cell height: the pixel size of the font.
    const int32_t height = std::abs(getHeight(Aheight));
    // A height that rounds to zero pixels leaves the font as it is, yet the line advance below is
    // still updated, even without a canvas.
    if (m_canvas != nullptr && height > 0) {
        QFont font = m_canvas->getFont();
        font.setPixelSize(height);
        m_canvas->setFont(font);
    }
    // Height and space are rounded separately: on A4 at 72 dots an inch 5 mm gives 14 and 1 mm
    // gives 3, an advance of 17 pixels.
    fontheightPx = height + getHeight(Aspace);
}

void TPainterServer::setPen(TColor Acolor, TPenStyle Astyle) {
    if (m_canvas == nullptr)
        return;
    m_canvas->m_penColor = Acolor;
    m_canvas->m_penStyle = Astyle;
}

void TPainterServer::setBrush(TColor Acolor, TBrushStyle Astyle) {
    if (m_canvas != nullptr)
        TCanvasHelper::setBrush(*m_canvas, Acolor, Astyle);
}

void TPainterServer::setBoxStyle(TColor ApenColor, TColor AbrushColor, TPenStyle ApenStyle,
                                 TBrushStyle AbrushStyle) {
    setPen(ApenColor, ApenStyle);
    setBrush(AbrushColor, AbrushStyle);
}

// Needs a canvas; textPx() and measureLinesPx() check for one before they get here through
// wrapRow() or directly.
int32_t TPainterServer::width(const QString& Atext) const {
    return m_canvas->textWidth(utf8(Atext));
}

// Greedy wrapping: the row grows word by word while the whole stretch from Astart still fits. For
// "ab cd ef" with room for "ab cd " the end moves from 0 to 3 to 6, and the next row starts at the
// "e".
qsizetype TPainterServer::wrapRow(const QString& Atext, qsizetype Astart, int32_t Awidth) const {
    // Whole words first, each with the blank that ends it.
    qsizetype accepted = Astart;
    while (accepted < Atext.size()) {
        const qsizetype blank = Atext.indexOf(' ', accepted);
        const qsizetype end = blank < 0 ? Atext.size() : blank + 1;
        // The ending blank counts towards the width, and a stretch exactly Awidth wide still fits.
        if (width(Atext.mid(Astart, end - Astart)) > Awidth)
            break;
        accepted = end;
    }
    if (accepted > Astart)
        return accepted;
    // A first word too long for the row is broken between characters, strictly narrower.
    while (accepted < Atext.size() && width(Atext.mid(Astart, accepted + 1 - Astart)) < Awidth)
        ++accepted;
    // Still Astart when not even one character fits; callers must stop then, or they would loop
    // forever.
    return accepted;
}

void TPainterServer::drawRow(int32_t Aleft, int32_t Aright, int32_t Atop, const QString& Atext,
                             int32_t Ajustify) {
    const std::string text = utf8(Atext);
    int32_t x = Aleft;
    // With edges 71 and 538 and a text 67 wide, centring gives (609 - 67) / 2 = 271, which leaves
    // 200 pixels on both sides.
    if (Ajustify == 1)
        x = (Aleft + Aright - m_canvas->textWidth(text)) / 2;
    else if (Ajustify == 2)
        x = Aright - m_canvas->textWidth(text);
    m_canvas->textOut(x, Atop, text);
}

// An invalid Ajustify returns before the position moves. Rows are drawn without regard to the
// bottom of the paint rectangle, so reserve measureLinesPx() times fontheightPx beforehand for
// wrapped text.
void TPainterServer::textPx(int32_t Aleft, int32_t Aright, const std::string& Atext, int32_t Ajustify,
                            bool Aupdatepos) {
    if (m_canvas == nullptr || Ajustify < 0 || Ajustify > 2)
        return;
    const int32_t w = Aright - Aleft;
    QString text = QString::fromStdString(Atext);
    if (wordwarp) {
        // Rows advance in a local copy, so without Aupdatepos the position stays put. An empty
        // text takes no row here, whereas the unwrapped branch below still advances by one.
        int32_t row = position;
        qsizetype start = 0;
        while (start < text.size()) {
            const qsizetype end = wrapRow(text, start, w);
            if (end == start)
                break;
            drawRow(Aleft, Aright, row, text.mid(start, end - start), Ajustify);
            row += fontheightPx;
            start = end;
        }
        if (Aupdatepos)
            position = row;
        return;
    }
    // Characters go from the end for left text, from the start for right text, and by parity for
    // centred text so that its middle survives: "abcdef" loses "f" at length 6, then "a" at length
    // 5, giving "bcde".
    while (!text.isEmpty() && width(text) > w) {
        const bool fromStart = Ajustify == 2 || (Ajustify == 1 && text.size() % 2 == 1);
        if (fromStart)
            text.remove(0, 1);
        else
            text.chop(1);
    }
    drawRow(Aleft, Aright, position, text, Ajustify);
    if (Aupdatepos)
        position += fontheightPx;
}

// Shares wrapRow() with textPx(), so the count matches what gets drawn as long as width and font
// are the same for both calls. It ignores the wordwarp flag.
int32_t TPainterServer::measureLinesPx(int32_t Awidth, const std::string& Atext) {
    if (m_canvas == nullptr)
        return 0;
    const QString text = QString::fromStdString(Atext);
    int32_t lines = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = wrapRow(text, start, Awidth);
        if (end == start)
            break;
        ++lines;
        start = end;
    }
    return lines;
}

void TPainterServer::linePx(int32_t Aleft, int32_t Aright, int32_t Awidthpx, bool Aupdatepos) {
    if (m_canvas == nullptr)
        return;
    // The pen straddles its path, hence the half width: 3 pixels at position 100 are drawn along y
    // = 101.
    const int32_t y = position + Awidthpx / 2;
    m_canvas->m_penWidth = Awidthpx;
    m_canvas->moveTo(Aleft, y);
    m_canvas->lineTo(Aright, y);
    // Other drawing expects a one-pixel pen, so the width goes back to 1 and not to its earlier
    // value.
    m_canvas->m_penWidth = 1;
    if (Aupdatepos)
        position += Awidthpx;
}

void TPainterServer::boxPx(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) {
    if (m_canvas != nullptr)
        m_canvas->polygon(
            {QPoint(ALeft, ATop), QPoint(ARight, ATop), QPoint(ARight, ABottom), QPoint(ALeft, ABottom)});
}

void TPainterServer::fillRect(const TRect& ARect) {
    if (m_canvas != nullptr)
        m_canvas->fillRect(ARect);
}

void TPainterServer::draw(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom,
                          const TBitmapMemory& Abitmap) {
    if (m_canvas != nullptr)
        TCanvasHelper::drawBitmap(*m_canvas, TRect{ALeft, ATop, ARight, ABottom}, Abitmap);
}

void TPainterServer::drawLeft(int32_t ALeft, int32_t ATop, double Ascale, const TBitmapMemory& Abitmap) {
    const int32_t w = static_cast<int32_t>(std::lround(Abitmap.getWidth() * Ascale));
    const int32_t h = static_cast<int32_t>(std::lround(Abitmap.getHeight() * Ascale));
    draw(ALeft, ATop, ALeft + w, ATop + h, Abitmap);
}

void TPainterServer::drawRight(int32_t ARight, int32_t ATop, double Ascale, const TBitmapMemory& Abitmap) {
    const int32_t w = static_cast<int32_t>(std::lround(Abitmap.getWidth() * Ascale));
    const int32_t h = static_cast<int32_t>(std::lround(Abitmap.getHeight() * Ascale));
    draw(ARight - w, ATop, ARight, ATop + h, Abitmap);
}

TPainterPrinterServerBase::TPainterPrinterServerBase() : TPainterServer(nullptr) {
    // The error_code overload yields an empty path on failure instead of throwing, and the
    // destructor then leaves the folder alone.
    std::error_code error;
    m_oldpath = std::filesystem::current_path(error).string();
}

// Does not call done(), so the last page gets its footer only if the caller closes the job.
TPainterPrinterServerBase::~TPainterPrinterServerBase() {
    std::error_code error;
    if (!m_oldpath.empty())
        std::filesystem::current_path(m_oldpath, error);
}

// A second call while a job is open returns true and ignores its arguments. Device and painter
// stay local until begin() succeeds, so a failed call leaves the server without a canvas.
bool TPainterPrinterServerBase::init(QWidget* Aowner, const std::string& Atitle, double AfooterHeight) {
    if (m_valid)
        return true;
    std::unique_ptr<QPagedPaintDevice> device;
    if (!getCommonDialogService().printerDialog(Aowner, Atitle, device) || !device)
        return false;
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(device.get())) {
        // A printer or file that cannot be written is no open job.
        if (TProcessLogInterface* log = getUiServices().getProcessLog())
            log->addError(resourceText("IDS_app_print_refused", {Atitle}));
        return false;
    }
    m_device = std::move(device);
    m_painter = std::move(painter);
    m_ownCanvas = std::make_unique<TCanvas>(*m_painter);
    m_canvas = m_ownCanvas.get();
    m_width = m_device->width();
    m_height = m_device->height();
    // Pixels per millimetre, for A4 at 72 dots an inch 595 / 210 = 2.83. The fonts and margins
    // below depend on these factors, so they must be set first.
    m_dpmmx = m_device->widthMM() > 0 ? static_cast<double>(m_width) / m_device->widthMM() : 0.0;
    m_dpmmy = m_device->heightMM() > 0 ? static_cast<double>(m_height) / m_device->heightMM() : 0.0;
    m_pagenumber = 1;
    setFont(2);
    setFontStyle(0);
    setFontColor(clBlack);
    setFontSize(5.0, 1.0);
    setPaintRect(TRect{getWidth(25.0), getHeight(20.0), m_width - getWidth(20.0),
                       m_height - getHeight(20.0) - getHeight(AfooterHeight)});
    // Set before the header runs, so that the callback can already use checkSpacePx().
    m_valid = true;
    if (onHeader)
        onHeader();
    return m_valid;
}

void TPainterPrinterServerBase::done() {
    if (!m_valid)
        return;
    // The footer needs the live painter, so it comes before end(). Canvas, painter and device are
    // then released in that order, since each draws on the next.
    finishPage();
    m_painter->end();
    m_valid = false;
    m_canvas = nullptr;
    m_ownCanvas.reset();
    m_painter.reset();
    m_device.reset();
}

int32_t TPainterPrinterServerBase::getHeight(double Aheight) const {
    return static_cast<int32_t>(std::lround(scaleHeight * Aheight * m_dpmmy));
}

int32_t TPainterPrinterServerBase::getWidth(double Awidth) const {
    return static_cast<int32_t>(std::lround(scaleWidth * Awidth * m_dpmmx));
}

// A block ending exactly on the bottom stays. At most one break is made, so a block taller than a
// page simply starts at the top of a new one.
void TPainterPrinterServerBase::checkSpacePx(int32_t AheightPx) {
    if (m_valid && position + AheightPx > m_paintrect.Bottom) {
        finishPage();
        newPage();
    }
}

// Needs an open job, as the canvas is used unchecked. The position is deliberately not restored:
// newPage() relies on it to leave the body below the header.
void TPainterPrinterServerBase::keepingState(const std::function<void()>& Aaction) {
    const TColor brushColor = m_canvas->m_brushColor;
    const TBrushStyle brushStyle = m_canvas->m_brushStyle;
    const TColor penColor = m_canvas->m_penColor;
    const TColor fontColor = m_canvas->m_fontColor;
    const TFontStyles fontStyle = m_canvas->getFontStyle();
    const QFont font = m_canvas->getFont();
    // setFontSize() in a callback changes the advance too, which would upset the row spacing of
    // the body.
    const int32_t advance = fontheightPx;
    Aaction();
    m_canvas->m_brushColor = brushColor;
    m_canvas->m_brushStyle = brushStyle;
    m_canvas->m_penColor = penColor;
    m_canvas->m_fontColor = fontColor;
    m_canvas->setFont(font);
    m_canvas->setFontStyle(fontStyle);
    fontheightPx = advance;
}

void TPainterPrinterServerBase::finishPage() {
    keepingState([this] {
        // The footer starts at the bottom edge, so a callback must not ask checkSpacePx() for
        // room: any positive height would trigger another break from within this one.
        position = m_paintrect.Bottom;
        if (onFooter)
            onFooter();
    });
}

void TPainterPrinterServerBase::newPage() {
    // Counted before the header runs, so that the header sees the number of the new page.
    ++m_pagenumber;
    keepingState([this] {
        m_device->newPage();
        position = m_paintrect.Top;
        if (onHeader)
            onHeader();
    });
}

TPainterPrinterServer::TPainterPrinterServer(const std::string& Afootline, const std::string& Asideline)
    : m_footline(Afootline), m_sideline(Asideline) {
    // Capturing this is sound because servers cannot be copied. Assigning another onFooter
    // replaces this footer.
    onFooter = [this] { paintFooter(); };
}

void TPainterPrinterServer::paintFooter() {
    // The body may have left any font behind, so the footer sets its own; keepingState() puts the
    // old one back.
    setFontStyle(0);
    setFontColor(clBlack);
    setFontSize(5.0, 1.0);
    setBrush(clWhite, TBrushStyle::bsClear);
    textPx(m_sideline + " " + std::to_string(pagenumber()), 1, true);
    if (!m_footline.empty())
        textPx(m_footline, 1, true);
}

} // namespace vx
