#pragma once

// Paint servers lay text, lines, boxes and bitmaps out on a canvas in millimetres, row by
// row from the top of a paint rectangle down, with word wrapping and page breaks. The
// printer server draws on a paged device the printer dialog hands out.

#include "ui/canvas/UCanvas.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QPagedPaintDevice;
class QPainter;
class QWidget;

namespace vx {

class TBitmapMemory;

class TPainterServer {
public:
    // Acanvas (not owned) may be null until a derived server has one; nothing is drawn then.
    explicit TPainterServer(TCanvas* Acanvas) : m_canvas(Acanvas) {}
    virtual ~TPainterServer() = default;
    TPainterServer(const TPainterServer&) = delete;
    TPainterServer& operator=(const TPainterServer&) = delete;

    TCanvas* canvas() const { return m_canvas; }
    const TRect& paintrect() const { return m_paintrect; }
    int32_t left() const { return m_paintrect.Left; }
    int32_t right() const { return m_paintrect.Right; }
    int32_t position = 0;
    // The line advance in pixels.
    int32_t fontheightPx = 0;
    // Wrap text at blanks instead of shortening it.
    bool wordwarp = false;

    // Makes sure AheightPx pixels fit below the position; nothing here.
    virtual void checkSpacePx(int32_t) {}
    // Millimetres to pixels.
    virtual int32_t getHeight(double Aheight) const = 0;
    virtual int32_t getWidth(double Awidth) const = 0;

    // Also moves the position to its top.
    void setPaintRect(const TRect& Arect);
    // One of the four fonts of printed pages by number (Arial is 2); unknown numbers are ignored.
    void setFont(int32_t Afont);
    void setFont(const std::string& Afont);
    void setFontStyle(TFontStyles Astyle);
    void setFontColor(TColor Acolor);
    // A character height in millimetres; the line advance is that height plus Aspace.
    void setFontSize(double Aheight, double Aspace);
    void setPen(TColor Acolor, TPenStyle Astyle);
    void setBrush(TColor Acolor, TBrushStyle Astyle);
    void setBoxStyle(TColor ApenColor, TColor AbrushColor, TPenStyle ApenStyle, TBrushStyle AbrushStyle);

    void space(double Aheight) { position += getHeight(Aheight); }
    void nextLine() { position += fontheightPx; }
    void checkSpace(double Aheight) { checkSpacePx(getHeight(Aheight)); }

    // Writes Atext between Aleft and Aright, left (0), centred (1) or right (2); other values
    // draw nothing. With word wrapping it takes as many rows as it needs, else it shortens
    // the text to fit one row. With Aupdatepos the position moves below what was written.
    void textPx(int32_t Aleft, int32_t Aright, const std::string& Atext, int32_t Ajustify, bool Aupdatepos);
    void textPx(const std::string& Atext, int32_t Ajustify, bool Aupdatepos) {
        textPx(m_paintrect.Left, m_paintrect.Right, Atext, Ajustify, Aupdatepos);
    }
    // The rows word wrapping Atext into Awidth pixels takes.
    int32_t measureLinesPx(int32_t Awidth, const std::string& Atext);
    // A horizontal line Awidthpx thick whose middle lies Awidthpx / 2 below the position.
    void linePx(int32_t Aleft, int32_t Aright, int32_t Awidthpx, bool Aupdatepos);
    void boxPx(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
    void fillRect(const TRect& ARect);
    void fillRectPx(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom) {
        fillRect(TRect{ALeft, ATop, ARight, ABottom});
    }
    // Abitmap stretched into the rectangle, or scaled at a corner.
    void draw(int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom, const TBitmapMemory& Abitmap);
    void drawLeft(int32_t ALeft, int32_t ATop, double Ascale, const TBitmapMemory& Abitmap);
    void drawRight(int32_t ARight, int32_t ATop, double Ascale, const TBitmapMemory& Abitmap);

protected:
    TCanvas* m_canvas;
    TRect m_paintrect;

private:
    int32_t width(const QString& Atext) const;
    // The end (exclusive) of the row word wrapping puts from Astart on; Astart when none fits.
    qsizetype wrapRow(const QString& Atext, qsizetype Astart, int32_t Awidth) const;
    void drawRow(int32_t Aleft, int32_t Aright, int32_t Atop, const QString& Atext, int32_t Ajustify);
};

// A server on a printed page, with headers and footers and page breaks. The device comes from
// the printer dialog of the common-dialog service: the system printer in the program.
class TPainterPrinterServerBase : public TPainterServer {
public:
    TPainterPrinterServerBase();
    // Goes back to the folder that was current when the server was made.
    ~TPainterPrinterServerBase() override;

    bool valid() const { return m_valid; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t pagenumber() const { return m_pagenumber; }
    double scaleWidth = 1.0;
    double scaleHeight = 1.0;
    std::function<void()> onHeader;
    std::function<void()> onFooter;

    // Asks for the printer and opens the job: false when the user cancels or the device
    // cannot be drawn on. Sets Arial of 5 mm, margins of 25 mm left and 20 mm elsewhere, the
    // footer's height above the bottom margin, and calls the header of page 1.
    bool init(QWidget* Aowner, const std::string& Atitle, double AfooterHeight);
    // Finishes the last page and closes the job; nothing when none is open.
    void done();

    int32_t getHeight(double Aheight) const override;
    int32_t getWidth(double Awidth) const override;
    // Breaks the page when AheightPx below the position crosses the paint rectangle's bottom.
    void checkSpacePx(int32_t AheightPx) override;

private:
    bool m_valid = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    double m_dpmmx = 0.0;
    double m_dpmmy = 0.0;
    int32_t m_pagenumber = 0;
    std::string m_oldpath;
    std::unique_ptr<QPagedPaintDevice> m_device;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<TCanvas> m_ownCanvas;

    void finishPage();
    void newPage();
    // Runs Aaction with the page's drawing state saved and restored around it.
    void keepingState(const std::function<void()>& Aaction);
};

// A printer server whose footer shows Asideline and the page number, then Afootline.
class TPainterPrinterServer : public TPainterPrinterServerBase {
public:
    TPainterPrinterServer(const std::string& Afootline, const std::string& Asideline);

    // The base init with a footer of 10 mm.
    bool init(QWidget* Aowner, const std::string& Atitle) {
        return TPainterPrinterServerBase::init(Aowner, Atitle, 10.0);
    }

private:
    std::string m_footline;
    std::string m_sideline;

    void paintFooter();
};

} // namespace vx
