/*
 * Moves geocentric points through a seven-parameter Helmert transformation and carries its
 * parameters to and from definition lines, XML and BIM attributes. Both public transforms end in
 * forward or reverse, picked by m_inverse, and work on rotations in radians. Definition text and
 * XML hold rotations in the unit of m_mode instead, so the mode has to be in place before a
 * rotation is set. Presets come in through loadPreset, which feeds the catalogue entry back into
 * load; while a preset name is set, the writers put out that name or its display text in place of
 * the numbers.
 */
#include "geodesy/transform/UHelmert.h"

#include <cmath>
#include <numbers>

#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "core/UXMLTag.h"
#include "engine/bim/UMorvexBIM.h"
#include "geodesy/projections/UGeoKoordsServer.h"

namespace vx {

VX_REGISTER_CLASS(THelmert, TObject)

namespace {
// Serves both as the margin for comparing parameters and as the bound below which save treats a
// value as zero.
constexpr double TOLERANCE = 1e-8;

double unitFactor(int32_t Amode) {
    if (Amode & HELMERT_MILLIDEGREES)
        return 57295.77951308232;
    if (Amode & HELMERT_MILLIGON)
        return 200.0 / std::numbers::pi * 1000.0;
    if (Amode & HELMERT_GON)
        return 200.0 / std::numbers::pi;
    return 206264.80624709636;
}

// The bound itself still counts as equal; a NaN on either side compares as different.
bool near(double Aa, double Ab) {
    return std::fabs(Aa - Ab) <= TOLERANCE;
}

// Field Aindex (0-based) of a comma-separated definition, trimmed; empty beyond the last.
std::string field(const std::string& Adefinition, int Aindex) {
    return std::string(trimView(getToken(Adefinition, Aindex, ',')));
}
} // namespace

THelmert::THelmert(int32_t Amode, bool Ainverse) : m_id(newGuid()), m_mode(Amode), m_inverse(Ainverse) {}

double THelmert::toUnit(int32_t Amode, double Aradians) {
    return Aradians * unitFactor(Amode);
}

// 0.202 arc seconds become 0.202 / 206264.806, about 9.79e-7 radians.
double THelmert::fromUnit(int32_t Amode, double Avalue) {
    return Avalue / unitFactor(Amode);
}

// With all seven at zero, both directions return the point as given, whatever the mode.
void THelmert::reset() {
    m_dx = m_dy = m_dz = m_ex = m_ey = m_ez = m_m = 0;
}

// Rotations are copied as radians along with the mode, so no conversion happens and both sets show
// the same unit values.
void THelmert::assign(const THelmert& Ahelmert) {
    m_preset = Ahelmert.m_preset;
    m_mode = Ahelmert.m_mode;
    m_dx = Ahelmert.m_dx;
    m_dy = Ahelmert.m_dy;
    m_dz = Ahelmert.m_dz;
    m_ex = Ahelmert.m_ex;
    m_ey = Ahelmert.m_ey;
    m_ez = Ahelmert.m_ez;
    m_m = Ahelmert.m_m;
}

std::unique_ptr<THelmert> THelmert::clone() const {
    // The constructor supplies the fresh identity; the mode passed here does not matter, since
    // assign overwrites it.
    auto copy = std::make_unique<THelmert>(HELMERT_DEFAULT_MODE, false);
    copy->assign(*this);
    return copy;
}

void THelmert::setParameter(double Adeltax, double Adeltay, double Adeltaz, double Arotationx,
                            double Arotationy, double Arotationz, double Am) {
    m_dx = Adeltax;
    m_dy = Adeltay;
    m_dz = Adeltaz;
    // The setters divide by the factor of the current m_mode, so a new mode must be stored before
    // this call. Changing it afterwards keeps the radians and alters only the values shown.
    setEx(Arotationx);
    setEy(Arotationy);
    setEz(Arotationz);
    m_m = Am;
}

void THelmert::forward(const TFloat3d& App, TFloat3d& pp) const {
    // 6.7 ppm give s = 1.0000067, which lengthens a coordinate of 4157222.543 by about 27.85.
    const double s = 1 + m_m * 1e-6;
    // The coordinate-frame matrix is the transpose of the position-vector one, which
    // amounts to turning the other way.
    const double sign = (m_mode & HELMERT_COORDINATE_FRAME) ? -1 : 1;
    const double rx = sign * m_ex, ry = sign * m_ey, rz = sign * m_ez;
    // Working on a copy lets App and pp be the same object: each result component needs the
    // unchanged input coordinates.
    TFloat3d p = App;
    // This bit alone decides the order. A mode with neither order bit rotates first, one with both
    // translates first.
    if (m_mode & HELMERT_TRANSLATE_FIRST) {
        p.x += m_dx;
        p.y += m_dy;
        p.z += m_dz;
    }
    pp.x = s * (p.x - rz * p.y + ry * p.z);
    pp.y = s * (rz * p.x + p.y - rx * p.z);
    pp.z = s * (-ry * p.x + rx * p.y + p.z);
    if (!(m_mode & HELMERT_TRANSLATE_FIRST)) {
        pp.x += m_dx;
        pp.y += m_dy;
        pp.z += m_dz;
    }
}

void THelmert::reverse(const TFloat3d& App, TFloat3d& pp) const {
    const double s = 1 + m_m * 1e-6;
    const double sign = (m_mode & HELMERT_COORDINATE_FRAME) ? -1 : 1;
    const double rx = sign * m_ex, ry = sign * m_ey, rz = sign * m_ez;
    // 1 + rx² + ry² + rz² is the determinant of forward's rotation matrix, so adjugate over
    // determinant gives the exact inverse. For 2.455 arc seconds the square is only 1.4e-10, yet
    // leaving it out would move a point at earth-radius distance by almost a millimetre.
    const double scale = 1 / ((1 + rx * rx + ry * ry + rz * rz) * s);
    TFloat3d p = App;
    // Undoes forward's steps in opposite order: a shift that was added last comes off first, and
    // one that was added first comes off at the end.
    if (!(m_mode & HELMERT_TRANSLATE_FIRST)) {
        p.x -= m_dx;
        p.y -= m_dy;
        p.z -= m_dz;
    }
    // The adjugate of the small-angle matrix.
    pp.x = scale * ((1 + rx * rx) * p.x + (rx * ry + rz) * p.y + (rx * rz - ry) * p.z);
    pp.y = scale * ((rx * ry - rz) * p.x + (1 + ry * ry) * p.y + (ry * rz + rx) * p.z);
    pp.z = scale * ((rx * rz + ry) * p.x + (ry * rz - rx) * p.y + (1 + rz * rz) * p.z);
    if (m_mode & HELMERT_TRANSLATE_FIRST) {
        pp.x -= m_dx;
        pp.y -= m_dy;
        pp.z -= m_dz;
    }
}

void THelmert::transform(const TFloat3d& App, TFloat3d& pp) const {
    if (m_inverse)
        reverse(App, pp);
    else
        forward(App, pp);
}

void THelmert::inverseTransform(const TFloat3d& App, TFloat3d& pp) const {
    if (m_inverse)
        forward(App, pp);
    else
        reverse(App, pp);
}

bool THelmert::isEqual(int32_t Amode, double Adeltax, double Adeltay, double Adeltaz, double Arotationx,
                       double Arotationy, double Arotationz, double Am, bool Ainverse) const {
    // Comparing the modes first makes the rotation checks meaningful, because equal modes mean
    // equal units. Identity and preset name play no part.
    return m_mode == Amode && near(m_dx, Adeltax) && near(m_dy, Adeltay) && near(m_dz, Adeltaz) &&
           near(getEx(), Arotationx) && near(getEy(), Arotationy) && near(getEz(), Arotationz) &&
           near(m_m, Am) && m_inverse == Ainverse;
}

bool THelmert::isEqual(const THelmert& Ahelmert, bool Ainverse) const {
    // Ainverse stands in for the other set's own direction flag.
    return isEqual(Ahelmert.m_mode, Ahelmert.m_dx, Ahelmert.m_dy, Ahelmert.m_dz, Ahelmert.getEx(),
                   Ahelmert.getEy(), Ahelmert.getEz(), Ahelmert.m_m, Ainverse);
}

std::string THelmert::getDefinition() const {
    if (!m_preset.empty())
        return m_preset;
    // The leading comma leaves field 0 empty, which is how setDefinition tells a list of numbers
    // from a preset name.
    std::string text = ", " + std::to_string(m_mode);
    for (double value : {m_dx, m_dy, m_dz, getEx(), getEy(), getEz(), m_m})
        text += ", " + floatToStr(value, 8);
    return text + (m_inverse ? ", true" : ", false");
}

void THelmert::setDefinition(const std::string& Adefinition) {
    const std::string name = field(Adefinition, 0);
    if (!name.empty()) {
        loadPreset(name);
        return;
    }
    m_preset.clear();
    // Must precede the rotations, which are converted with it: mode 25 and a rotation of 0.5 store
    // 0.5 / 206264.806, about 2.42e-6 radians.
    m_mode = strToInt(field(Adefinition, 1));
    m_dx = strToFloat(field(Adefinition, 2));
    m_dy = strToFloat(field(Adefinition, 3));
    m_dz = strToFloat(field(Adefinition, 4));
    setEx(strToFloat(field(Adefinition, 5)));
    setEy(strToFloat(field(Adefinition, 6)));
    setEz(strToFloat(field(Adefinition, 7)));
    m_m = strToFloat(field(Adefinition, 8));
    const std::string flag = field(Adefinition, 9);
    // The spelling has to match exactly; "True", for instance, reads as not inverse.
    m_inverse = flag == "true" || flag == "TRUE" || flag == "ja" || flag == "JA" || flag == "X";
}

void THelmert::save(TXMLTag& Axmltag) const {
    Axmltag.setParamGuid("id", m_id);
    if (!m_preset.empty()) {
        Axmltag.setParam("preset", m_preset);
    } else {
        // What is left out here is what load fills in by itself: the default mode and zero
        // parameters.
        if (m_mode != HELMERT_DEFAULT_MODE)
            Axmltag.setParamInt("mode", m_mode);
        const std::pair<const char*, double> values[] = {{"dx", m_dx},    {"dy", m_dy},    {"dz", m_dz},
                                                         {"ex", getEx()}, {"ey", getEy()}, {"ez", getEz()},
                                                         {"m", m_m}};
        for (const auto& [name, value] : values)
            if (std::fabs(value) > TOLERANCE)
                Axmltag.setParamFloat(name, value);
    }
    if (m_inverse)
        Axmltag.setParamBool("inverse", true);
}

void THelmert::load(const TXMLTag& Axmltag) {
    if (Axmltag.hasParam("id"))
        m_id = Axmltag.getParamGuid("id");
    if (Axmltag.hasParam("preset")) {
        loadPreset(Axmltag.getParam("preset"));
    } else {
        m_preset.clear();
        m_mode = Axmltag.getParamInt("mode", HELMERT_DEFAULT_MODE);
        m_dx = Axmltag.getParamFloat("dx", 0);
        m_dy = Axmltag.getParamFloat("dy", 0);
        m_dz = Axmltag.getParamFloat("dz", 0);
        setEx(Axmltag.getParamFloat("ex", 0));
        setEy(Axmltag.getParamFloat("ey", 0));
        setEz(Axmltag.getParamFloat("ez", 0));
        m_m = Axmltag.getParamFloat("m", 0);
    }
    // Has to come after loadPreset, whose nested load of the catalogue entry sets the direction to
    // forward and would wipe out a flag read earlier.
    m_inverse = Axmltag.getParamBool("inverse", false);
}

void THelmert::loadPreset(const std::string& Apreset) {
    const TGeoKoordsServer* catalogue = TGeoKoordsServer::getGeoKoordsServer();
    const TXMLTag* entry =
        catalogue && catalogue->isValid() ? catalogue->getHelmertPreset(Apreset, true) : nullptr;
    if (!entry)
        return;
    // The preset element carries no "id" or "preset", so this reads its parameters and a
    // forward direction.
    load(*entry);
    // Set after load, which clears m_preset for an element without a "preset" parameter.
    m_preset = Apreset;
}

void THelmert::writeToBIM(TBIMObject& AbimObject) const {
    AbimObject.AddFamily(TBIM_FAMILY_HELMERT);
    if (!m_preset.empty()) {
        // A preset the catalogue cannot name is still identified by its own name.
        std::string text = m_preset;
        const TGeoKoordsServer* catalogue = TGeoKoordsServer::getGeoKoordsServer();
        if (catalogue && catalogue->isValid())
            if (const TXMLTag* entry = catalogue->getHelmertPreset(m_preset, false))
                text = catalogue->getHelmertPresetInfo(entry);
        AbimObject.SetUString(TBIM_ATTRIBUTE_HELMERT_PRESET, text);
        return;
    }
    // Demands every bit of the combination. Mode 25 (1 + 8 + 16) contains 9 and is labelled
    // Position Vector, mode 21 (1 + 4 + 16) contains 5 and is labelled Coordinate Frame, and
    // translate-first alone gets the user-defined label.
    const auto has = [this](int32_t Abits) { return (m_mode & Abits) == Abits; };
    const char* kind = has(HELMERT_ROTATE_FIRST | HELMERT_POSITION_VECTOR) ? "Bursa/Wolf Position Vector"
                       : has(HELMERT_ROTATE_FIRST | HELMERT_COORDINATE_FRAME)
                           ? "Bursa/Wolf Coordinate Frame"
                           : "Benutzerspezifischer Helmert";
    AbimObject.SetUString(TBIM_ATTRIBUTE_HELMERT_MODE, kind);
    AbimObject.SetFloat64(TBIM_ATTRIBUTE_HELMERT_DX, m_dx);
    AbimObject.SetFloat64(TBIM_ATTRIBUTE_HELMERT_DY, m_dy);
    AbimObject.SetFloat64(TBIM_ATTRIBUTE_HELMERT_DZ, m_dz);
    AbimObject.SetFloat64(TBIM_ATTRIBUTE_HELMERT_EX, m_ex);
    AbimObject.SetFloat64(TBIM_ATTRIBUTE_HELMERT_EY, m_ey);
    AbimObject.SetFloat64(TBIM_ATTRIBUTE_HELMERT_EZ, m_ez);
    AbimObject.SetFloat64(TBIM_ATTRIBUTE_HELMERT_M, m_m);
    AbimObject.SetOrRemoveIfDefault_Bool(TBIM_ATTRIBUTE_HELMERT_INVERSE, m_inverse);
}

} // namespace vx
