#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/UTrustee.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"
#include "geodesy/stationing/UStation.h"
#include "scene/objects/types/UoglRay.h"

namespace vx {

class ToglContentInterface;

// One measured point: where it shows on the screen, the world point and the model's
// triangle that was hit, and optionally its value along an axis, with the text the point
// gives the clipboard.
struct ToglMeasurementDBData {
    TFloat2d m_projection;
    TFloat3d m_point;
    ToglTriangle m_triangle;
    TInternExternStation m_station;
    double m_tt;
    bool m_newpoly;    // the point starts a new line
    bool m_picking;    // the point still follows the mouse
    bool m_isRealtive; // the point is given relative to a station

    void zero();
    void setBasis(const TFloat2d& Aprojection, const TFloat3d& Apoint, const ToglTriangle& Atriangle);
    void setRelative(const TInternExternStation& Astation, double Att);
    // Relative: the station's text, ", " and the value with 3 decimals; otherwise the world
    // point's coordinates with 3 decimals, separated by ", ".
    std::string getClipboardText() const;
};

// Tells the owner of a measurement tool that its measurements changed.
using ToglMeasurementEvent = std::function<void(TObject* Asender)>;

// The measurement tool a viewport drives: hovering picks a point under the mouse (at most
// once per 50 ms), the left button commits it and copies it to the clipboard, releasing the
// right button without a drag starts a new line. The viewport calls every state change under
// the tool's write lock and measurementEvent under none.
class ToglMeasurementInterface : public TTrustee {
    VX_CLASS(ToglMeasurementInterface)
public:
    virtual bool hasMeasurements() = 0;
    virtual void newMeasurements() = 0;
    virtual int32_t getMeasurementCount() = 0;
    // 1-based.
    virtual ToglMeasurementDBData* getMeasurement(int32_t Aind) = 0;
    virtual void add() = 0;
    // Hands the measurements to a scene content.
    virtual void addToContent(ToglContentInterface* Acontent) = 0;
    virtual void copyToClipboard() = 0;
    virtual bool canNewPoly() = 0;
    virtual void newLine() = 0;
    virtual bool isPicking() = 0;
    // Picks at the window point; true when the view must be drawn again.
    virtual bool pick(int32_t Ax, int32_t Ay) = 0;
    virtual bool cancelActiveMeasurement() = 0;
    virtual bool evaluateKey(uint16_t Akey) = 0;
    virtual void draw() = 0;

    void setOnMeasurement(ToglMeasurementEvent Aevent) { m_onMeasurement = std::move(Aevent); }
    // Fires onMeasurement with the tool as sender, when one is set.
    void measurementEvent();

private:
    ToglMeasurementEvent m_onMeasurement;
};

} // namespace vx
