#pragma once

// A building list the user draws on the map. Unlike imported lists it is saved whole into
// the project file (points, polygons and buildings), together with the heights the drawing
// tool gives new lines and whether they count from the building's base.

#include <string>

#include "buildings_trees/buildings/UvxPMBuildingsPoly.h"

namespace vx {

class TvxPMBuildingsPolyConstruct : public TvxPMBuildingsPoly {
    VX_CLASS(TvxPMBuildingsPolyConstruct)
public:
    // Relative heights, eaves height 3 and ridge height 6.
    explicit TvxPMBuildingsPolyConstruct(TvxPMBuildingInterface* Aowner = nullptr,
                                         const std::string& Aname = "");

    // Also empties the name, the polygons and the point store and restores the default
    // heights; the last polygon id stays.
    void reset() override;
    std::string getName() const override { return m_name; }
    void setName(const std::string& Aname) override { changeValue(m_name, Aname); }
    template <class V>
    static void fields(V& Av);

    void save(TXMLTag& Axmltag) override;
    void load(const TXMLTag& Axmltag) override;

    bool getHgtRelative() const { return m_hghtrelative; }
    void setHgtRelative(bool Avalue) { changeValue(m_hghtrelative, Avalue); }
    double getHgtTL() const { return m_hgtTL; }
    void setHgtTL(double Avalue) { changeValue(m_hgtTL, Avalue); }
    double getHgtFL() const { return m_hgtFL; }
    void setHgtFL(double Avalue) { changeValue(m_hgtFL, Avalue); }

private:
    void setDefaults();

    std::string m_name;
    bool m_hghtrelative = true;
    double m_hgtTL = 0.0;
    double m_hgtFL = 0.0;
};

} // namespace vx
