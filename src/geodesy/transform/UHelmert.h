#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ClassRegistry.h"
#include "core/UUtils3d.h"
#include "platform/Guid.h"

namespace vx {

class TBIMObject;
class TXMLTag;

// Mode bits of a Helmert set.
inline constexpr int32_t HELMERT_ROTATE_FIRST = 0x01;     // rotation and scale before the translation
inline constexpr int32_t HELMERT_TRANSLATE_FIRST = 0x02;  // translation before rotation and scale
inline constexpr int32_t HELMERT_COORDINATE_FRAME = 0x04; // rotations turn the axes, not the point
inline constexpr int32_t HELMERT_POSITION_VECTOR = 0x08;
inline constexpr int32_t HELMERT_ARCSECONDS = 0x10; // the unit whenever none of the next three is set
inline constexpr int32_t HELMERT_MILLIDEGREES = 0x20;
inline constexpr int32_t HELMERT_MILLIGON = 0x40;
inline constexpr int32_t HELMERT_GON = 0x80;
// Position vector, rotations in arc seconds.
inline constexpr int32_t HELMERT_DEFAULT_MODE =
    HELMERT_ROTATE_FIRST | HELMERT_POSITION_VECTOR | HELMERT_ARCSECONDS;

// A seven-parameter similarity between geocentric coordinates of a datum and of WGS84,
// typed in or taken from a preset of the geodetic catalogue. Rotations are held in radians
// and shown in the unit the mode chooses; the scale correction is in parts per million.
// The small-angle rotation matrix is inverted exactly, so forward and reverse undo each
// other to rounding.
class THelmert : public TObject {
    VX_CLASS(THelmert)
public:
    TGUID m_id{};
    std::string m_preset;
    int32_t m_mode = HELMERT_DEFAULT_MODE;
    double m_dx = 0, m_dy = 0, m_dz = 0;
    double m_ex = 0, m_ey = 0, m_ez = 0; // radians
    double m_m = 0;                      // ppm
    bool m_inverse = false;

    explicit THelmert(int32_t Amode = HELMERT_DEFAULT_MODE, bool Ainverse = false);

    // Unit value of a rotation of Aradians in the unit of Amode, and back.
    static double toUnit(int32_t Amode, double Aradians);
    static double fromUnit(int32_t Amode, double Avalue);

    // Rotations in the unit of the current mode.
    double getEx() const { return toUnit(m_mode, m_ex); }
    double getEy() const { return toUnit(m_mode, m_ey); }
    double getEz() const { return toUnit(m_mode, m_ez); }
    void setEx(double Avalue) { m_ex = fromUnit(m_mode, Avalue); }
    void setEy(double Avalue) { m_ey = fromUnit(m_mode, Avalue); }
    void setEz(double Avalue) { m_ez = fromUnit(m_mode, Avalue); }

    void reset();
    // Preset name, mode and the seven parameters; the identity and inverse flag stay.
    void assign(const THelmert& Ahelmert);
    // A copy with its own identity, not inverse.
    std::unique_ptr<THelmert> clone() const;
    // Rotations given in the unit of the current mode.
    void setParameter(double Adeltax, double Adeltay, double Adeltaz, double Arotationx, double Arotationy,
                      double Arotationz, double Am);
    bool getValid() const { return true; }

    // Datum to WGS84 (or back when m_inverse is set).
    void transform(const TFloat3d& App, TFloat3d& pp) const;
    void inverseTransform(const TFloat3d& App, TFloat3d& pp) const;

    // Same mode, parameters within 1e-8 (rotations in this set's unit) and inverse flag.
    bool isEqual(int32_t Amode, double Adeltax, double Adeltay, double Adeltaz, double Arotationx,
                 double Arotationy, double Arotationz, double Am, bool Ainverse) const;
    bool isEqual(const THelmert& Ahelmert, bool Ainverse) const;
    bool isEqual(const THelmert& Ahelmert) const { return isEqual(Ahelmert, Ahelmert.m_inverse); }

    // One line: the preset name, or ", mode, dx, dy, dz, ex, ey, ez, m, inverse".
    std::string getDefinition() const;
    void setDefinition(const std::string& Adefinition);

    void save(TXMLTag& Axmltag) const;
    void load(const TXMLTag& Axmltag);
    // Takes the parameters of the catalogue's preset; a missing one changes nothing.
    void loadPreset(const std::string& Apreset);
    // A preset set is written as the preset's display text, any other as its kind and the
    // seven parameters (rotations in radians).
    void writeToBIM(TBIMObject& AbimObject) const;

private:
    void forward(const TFloat3d& App, TFloat3d& pp) const;
    void reverse(const TFloat3d& App, TFloat3d& pp) const;
};

} // namespace vx
