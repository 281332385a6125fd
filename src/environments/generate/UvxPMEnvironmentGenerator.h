#pragma once

// Draws the environments of a group in 2-D with their resolved styles. Every shape goes
// into three full-size style surfaces (border, fill, line); after each environment the
// drawn surfaces are laid onto the destination with the styles' transparencies. The first
// child of a group is drawn last, on top.

#include <cstdint>
#include <memory>

#include "core/UUtils2d.h"
#include "environments/generate/UPainterMap.h"
#include "environments/generate/UStyleGeneratorBuffer.h"

namespace vx {

class TBitmapMemory;
class TCanvas;
class TDBOutlineAbstract;
class TDBPolygonAbstract;
class TvxPMEnvironmentAbstract;
class TvxPMProjectInterface;
class TvxPMEnvironmentGroupAbstract;

class TvxPMEnvironmentGeneratorAbstract {
public:
    TvxPMEnvironmentGeneratorAbstract(TStyleGeneratorBufferInterface* AbufferBorder,
                                      TStyleGeneratorBufferInterface* AbufferFill,
                                      TStyleGeneratorBufferInterface* AbufferLine);
    virtual ~TvxPMEnvironmentGeneratorAbstract();

    // Pixels per unit of a style width.
    double penWidthMultiplyer() const { return m_penWidthMultiplyer; }
    void setPenWidthMultiplyer(double Avalue) { m_penWidthMultiplyer = Avalue; }

    // Draws the active environments of the group; takes the read lock of each group and
    // environment it visits.
    void render(TvxPMEnvironmentGroupAbstract& Agroup);

protected:
    virtual void setBorderStyle(const TDBOutlineAbstract& Apolygon);
    virtual void setFillStyle(const TDBOutlineAbstract& Apolygon);
    virtual void setLineStyle(const TDBOutlineAbstract& Apolygon, bool Aback);
    virtual void setEnvironment(TvxPMEnvironmentAbstract* Aenvironment);
    // Marks the surfaces clear and reads the 2-D style values; false skips the environment.
    virtual bool setStyle();
    // Sets the polygon to draw (a clipped copy or the polygon itself); false skips it.
    virtual bool setPolygon(const TDBPolygonAbstract& Apolygon) = 0;
    // The pixel points of the polygon to draw.
    virtual void makePoints() = 0;
    // Lays the drawn surfaces onto the destination.
    virtual void finish() = 0;

    void setDrawPoly(const TDBOutlineAbstract* Apoly, std::unique_ptr<TDBOutlineAbstract> Aown);

    double m_penWidthMultiplyer = 1.0;
    const TDBOutlineAbstract* m_drawPoly = nullptr;
    std::unique_ptr<TDBOutlineAbstract> m_ownDrawPoly;
    bool m_clearBorder = true;
    bool m_clearFill = true;
    bool m_clearLine = true;
    TStyleGeneratorBufferInterface* m_bufferBorder;
    TStyleGeneratorBufferInterface* m_bufferFill;
    TStyleGeneratorBufferInterface* m_bufferLine;
    TvxPMEnvironmentAbstract* m_environment = nullptr;
    TPolygonPoints m_drawPoints;
    TPolygonFlags m_drawPointFlags;
    int32_t m_borderstyle = 0, m_bordercolor = 0, m_borderbackcolor = 0, m_borderwidth = 0, m_bordertrans = 0;
    int32_t m_fillstyle = 0, m_fillcolor = 0, m_filltrans = 0;
    int32_t m_linestyle = 0, m_linecolor = 0, m_linebackcolor = 0, m_linewidth = 0, m_linetrans = 0;

private:
    void renderEnvironment(TvxPMEnvironmentAbstract& Aenvironment);
    // The polygons of the shape whose entries are [Afirst, Aend): outer areas and lines, or
    // holes.
    void drawShape(int32_t Afirst, int32_t Aend, bool Aholes);
};

struct TvxPMEnvironmentGeneratorPainterBuffers {
    TStyleGeneratorBufferBitmap m_wrapBorder, m_wrapFill, m_wrapLine;
};

// Draws into the environments layer of the 2-D map: the layer's three pictures are the
// surfaces, its canvas the destination. The selected environment and the picked polygon
// stand out in their own colours.
class TvxPMEnvironmentGeneratorPainter : private TvxPMEnvironmentGeneratorPainterBuffers,
                                         public TvxPMEnvironmentGeneratorAbstract {
public:
    // Aowner, Acanvas, Amap and the pictures stay the caller's and outlive the painter.
    TvxPMEnvironmentGeneratorPainter(const TPainterLayerState& Aowner, TCanvas& Acanvas,
                                     TPainterMapInterface& Amap, QImage* AbufferBorder, QImage* AbufferFill,
                                     QImage* AbufferLine);
    ~TvxPMEnvironmentGeneratorPainter() override;

protected:
    void setBorderStyle(const TDBOutlineAbstract& Apolygon) override;
    void setFillStyle(const TDBOutlineAbstract& Apolygon) override;
    void setLineStyle(const TDBOutlineAbstract& Apolygon, bool Aback) override;
    void setEnvironment(TvxPMEnvironmentAbstract* Aenvironment) override;
    bool setStyle() override;
    bool setPolygon(const TDBPolygonAbstract& Apolygon) override;
    void makePoints() override;
    void finish() override;

private:
    // The colour that marks the polygon, or -1 when it is drawn in its style's colour.
    int32_t markColor(const TDBOutlineAbstract& Apolygon) const;
    // Whether the rectangle, relative to the environment's zero, shows on the map.
    bool isVisible(const TFloat2d& Amin, const TFloat2d& Amax) const;

    const TPainterLayerState& m_owner;
    TCanvas& m_canvas;
    TPainterMapInterface& m_map;
    TFloat2d m_scmin{};
    TFloat2d m_scmax{};
    bool m_selected = false;
    bool m_picked = false;
};

struct TvxPMEnvironmentGeneratorBuffers {
    TStyleGeneratorBufferBitmapOwn m_ownBorder, m_ownFill, m_ownLine;
};

// Draws into a picture of a world rectangle: rows counted up from the rectangle's south
// edge, handed over so that the picture's first data line is the northern edge.
class TvxPMEnvironmentGenerator : private TvxPMEnvironmentGeneratorBuffers,
                                  public TvxPMEnvironmentGeneratorAbstract {
public:
    // Reads Aproject's zero point (origin without a project).
    explicit TvxPMEnvironmentGenerator(TvxPMProjectInterface* Aproject);
    ~TvxPMEnvironmentGenerator() override;

    bool transAllowed() const { return m_transAllowed; }
    void setTransAllowed(bool Avalue) { m_transAllowed = Avalue; }
    bool rendered() const { return m_rendered; }

    // The rectangle (relative to the project zero) and the picture that receives it; a style
    // width of 1 covers 5 units. A rectangle without area draws nothing.
    void setDestination(const TFloat2d& Amin, const TFloat2d& Amax, TBitmapMemory* Adestination);

protected:
    bool setStyle() override;
    bool setPolygon(const TDBPolygonAbstract& Apolygon) override;
    void makePoints() override;
    void finish() override;

private:
    bool overlaps(const TFloat2d& Amin, const TFloat2d& Amax) const;

    bool m_transAllowed = true;
    TFloat2d m_projectZero{};
    TBitmapMemory* m_destination = nullptr;
    TFloat2d m_zero{};
    TFloat2d m_min{};
    TFloat2d m_max{};
    bool m_rendered = false;
};

} // namespace vx
