#pragma once

#include <string>

#include "core/ClassRegistry.h"
#include "platform/Guid.h"

namespace vx {

class TBIMObject;
class TXMLTag;

// A plan system chosen for a coordinate source or target: a plan system of the geodetic
// catalogue with the central meridian and latitude of origin (degrees) to use with it.
class TSystem : public TObject {
    VX_CLASS(TSystem)
public:
    TGUID m_id{};
    std::string m_plansystem = "WGS84";
    bool m_ownlb = true; // m_lh and m_bh replace the projection's defaults
    double m_lh = 9;
    double m_bh = 0;

    explicit TSystem(const std::string& Aplansystem = "WGS84", double Alh = 9, double Abh = 0);

    void reset() { setData("WGS84", 9, 0); }
    // Takes the other system's values; identity and m_ownlb stay.
    void assign(const TSystem& Asystem) { setData(Asystem.m_plansystem, Asystem.m_lh, Asystem.m_bh); }
    void setData(const std::string& Aplansystem, double Alh, double Abh);

    // Same name and both angles within 1e-8; the identity is not compared.
    bool isEqual(const std::string& Aplansystem, double Alh, double Abh) const;
    bool isEqual(const TSystem& Asystem) const {
        return isEqual(Asystem.m_plansystem, Asystem.m_lh, Asystem.m_bh);
    }

    // The catalogue's display text of the plan system followed by "(lh°, bh°)".
    std::string getInfo() const;
    // "plansystem, lh, bh", and back (either decimal separator; invalid numbers read as 0).
    std::string getDefinition() const;
    void setDefinition(const std::string& Adefinition);

    void save(TXMLTag& Axmltag) const;
    void load(const TXMLTag& Axmltag);
    // The system's family with the catalogue's datum and projection texts and the central
    // meridian; only the family where the catalogue does not know the plan system.
    void writeToBIM(TBIMObject& AbimObject) const;
};

} // namespace vx
