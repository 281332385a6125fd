#pragma once

#include <cstdint>
#include <memory>

#include "core/ClassRegistry.h"
#include "core/UUtils2d.h"
#include "core/UUtils3d.h"

namespace vx {

class TKMInterface;

// The owner of axes, told when one of them gains or loses a user.
class TKMManagerInterface : public TObject {
    VX_CLASS(TKMManagerInterface)
public:
    virtual void use(TKMInterface* Akm) = 0;
    virtual void unuse(TKMInterface* Akm) = 0;
};

// Position codes of a concrete axis that the station search accepts (a code must be
// non-negative and carry one of them).
inline constexpr int32_t KM_CODE_ON_AXIS = 1;
inline constexpr int32_t KM_CODE_EXTENDED = 32;

// An axis (road or rail alignment) relating stations, lateral offsets t (positive to the
// right of the direction of travel) and heights to plan positions. The primitive queries
// answer -1 (not available) here; a concrete axis gives them its geometry, and the
// derived queries below work from them. Result codes other than -1 are status bits of the
// concrete axis, combined by bitwise or.
//
// A subclass that overrides one get2dK, get2dDir or getH adds `using TKMInterface::get2dK;`
// (and so on) to keep the other forms visible.
class TKMInterface : public TObject {
    VX_CLASS(TKMInterface)
public:
    explicit TKMInterface(int32_t Atype = 0, TKMManagerInterface* Aowner = nullptr)
        : m_owner(Aowner), m_type(Atype) {}

    TKMManagerInterface* owner() const { return m_owner; }
    int32_t typ() const { return m_type; }
    void setType(int32_t Atype) { m_type = Atype; }
    int32_t ability() const { return m_ability; }
    int32_t references() const { return m_references; }
    // The conversion mode of relTorel: 2 searches at the target offset, others on the centre line.
    int32_t mode() const { return m_mode; }
    void setMode(int32_t Amode) { m_mode = Amode; }

    // The zero point of the local coordinates (global = local + zero).
    virtual TFloat3d getZero() const = 0;
    virtual void setZero(const TFloat3d& Azero) = 0;
    // First and last station.
    virtual TFloat2d getDefb() const = 0;
    // Owner, type, ability, mode and zero point; the use count starts again at 0.
    virtual void assign(const TKMInterface& Akm);
    virtual std::unique_ptr<TKMInterface> clone() const = 0;

    virtual int32_t getH(double Astation, double Azz, double& Ahh);
    virtual int32_t getH(double Astation, double Att, double Azz, double& Ahh);
    virtual int32_t get2dK(double Astation, double Att, TFloat2d& Aposition);
    virtual int32_t get2dK(double Astation, double Att, double Azz, TFloat2d& Aposition);
    virtual int32_t get2dCurvature(double Astation, double& Acurvature);
    virtual int32_t getHDir(double Astation, double& Adh);
    virtual int32_t get2dDir(double Astation, TFloat2d& Adir);
    // Plan position and height; -1 when the plan position is not available.
    virtual int32_t get3dK(double Astation, double Att, double Azz, TFloat3d& Aposition);
    // The same moved by Ayy along the axis direction.
    virtual int32_t get3dK(double Astation, double Att, double Azz, double Ayy, TFloat3d& Aposition);
    // Plan direction with the height gradient as z.
    virtual int32_t get3dDir(double Astation, TFloat3d& Adir);
    // An axis without a stationing of its own copies the station and answers false.
    virtual bool getInternalStation(double AexternalStation, double& AinternalStation);
    virtual bool getExternalStation(double AinternalStation, double& AexternalStation);
    // Plan position to (station, offset); false here.
    virtual bool absTorel(const TFloat2d& Aabs, TFloat2d& Arel, bool Alocal);
    // The station of this axis across from AsourceStation on AsourceKM (searchStation
    // with this axis's mode).
    virtual bool relTorel(TKMInterface* AsourceKM, double AsourceStation, double AtargetT, double& Astation,
                          double& At);

    // The axis point at Astation moved by Att perpendicular to Adirection.
    int32_t get2dK(double Astation, double Att, const TFloat2d& Adirection, TFloat2d& Aposition);
    // The offset position along Adirection, or across a direction skewed by Aalpha.
    int32_t get2dKOptionalDirection(double Astation, double Att, const TFloat2d& Adirection, double Aalpha,
                                    TFloat2d& Aposition);
    // The axis direction turned clockwise by Aalpha, lengthened so that an offset along it
    // keeps its perpendicular distance.
    int32_t get2dDir(double Astation, double Aalpha, TFloat2d& Adir);
    // Curvature from three axis points 0.01 apart (signed in plan, unsigned in 3-D).
    int32_t get2dCurvatureDiscrete(double Astation, double& Acurvature);
    int32_t get3dCurvatureDiscrete(double Astation, double& Acurvature);

    void makeGlobal(TFloat3d& Af3d) const;
    void makeGlobal(TFloat2d& Af2d) const;
    void makeGlobal(double& Ahh) const;
    void makeLocal(TFloat3d& Af3d) const;
    void makeLocal(TFloat2d& Af2d) const;
    void makeLocal(double& Ahh) const;

    // One more user (the owner is told).
    void use();
    // One user less; the owner is told, and an axis without owner frees itself when its
    // last user leaves. Akm becomes null in any case.
    static void unuse(TKMInterface*& Akm);

    // The station on AkmTarget where the normal of AkmSource at AstationSource crosses it,
    // found by walking chords of 0.25 outward from the best known start. Amode 2 searches
    // along the target offset AtTarget (and gives the offset found), others on the centre
    // line (giving AtTarget back).
    static bool searchStation(TKMInterface& AkmSource, TKMInterface& AkmTarget, double AstationSource,
                              double AtTarget, double& AstationTarget, double& AtTargetOut, int32_t Amode);

protected:
    TKMManagerInterface* m_owner;
    int32_t m_type;
    int32_t m_ability = 0;
    int32_t m_references = 0;
    int32_t m_mode = 1;
};

} // namespace vx
