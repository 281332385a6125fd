#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "geometry/UPolylineWriterInterface.h"

namespace vx {

class TDBOutlineAbstract;
class TDXFFile;
struct TStyleLineParams;

// The caller's height at a plan point.
using TDXFExportGetZ = std::function<double(const TFloat2d&)>;

// Collects a polyline point by point and writes it to its drawing when ended; the last
// outline stays until the next one starts, so a hatch after the end fills it.
class TDXFFileOutlineHelper : public TObject, public TPolylineWriterInterface {
    VX_CLASS(TDXFFileOutlineHelper)
public:
    explicit TDXFFileOutlineHelper(TDXFFile* Adxf);
    ~TDXFFileOutlineHelper() override;

    void polyLineEnter2d(double ApolyWidth, int32_t ApolyColor, int32_t ApolyStyle) override;
    void polyLineEnter3d(double ApolyWidth, int32_t ApolyColor, int32_t ApolyStyle) override;
    void polyLineEnter2d(const TStyleLineParams& Aline);
    void polyLineEnter3d(const TStyleLineParams& Aline);
    void polyLineEnter2d(const TStyleBorderParams& Aborder) override;
    void polyLineEnter3d(const TStyleBorderParams& Aborder) override;
    void polyLinePoint(double Ax, double Ay);
    void polyLinePoint(double Ax, double Ay, double Az);
    void polyLinePoint(const TFloat2d& App) override { polyLinePoint(App.x, App.y); }
    void polyLinePoint(const TFloat3d& App) override { polyLinePoint(App.x, App.y, App.z); }
    void polyLinePoint(const TFloat2d& App, double Az) { polyLinePoint(App.x, App.y, Az); }
    // The polyline's handle, 0 when nothing was written.
    int32_t polyLineEnd(bool Aclose) override;
    // Writes the fill first, then the polyline over it.
    int32_t polyLineEnd(bool Aclose, int32_t Afillstyle, int32_t AfillColor, double AfillScale);
    void hatch(int32_t AfillStyle, int32_t AfillColor, double AfillScale) override;
    void hatch(const TStyleFillParams& Afill) override;
    int32_t rectangle(double Ax1, double Ay1, double Ax2, double Ay2);
    int32_t rectangle(const TFloat2d& Aa, const TFloat2d& Ab, const TFloat2d& Ac, const TFloat2d& Ad);
    int32_t rectangle(const TFloat3d& Aa, const TFloat3d& Ab, const TFloat3d& Ac, const TFloat3d& Ad);
    // An open 3-D polyline over the plan points of Apolyline at the heights AgetZ gives.
    int32_t polyLine(const TDBOutlineAbstract& Apolyline, const TStyleBorderParams& Aborder,
                     const TDXFExportGetZ& AgetZ);

    const TDBOutlineAbstract* outline() const { return m_outline.get(); }

private:
    void enter(bool A3d, double ApolyWidth, int32_t ApolyColor, int32_t ApolyStyle);

    TDXFFile* m_dxf;
    std::unique_ptr<TDBOutlineAbstract> m_outline;
    double m_polywidth = 0;
    int32_t m_polycolor = -1;
    int32_t m_polystyle = -1;
};

} // namespace vx
