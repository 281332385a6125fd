#pragma once

// Outline buildings read from POL polygon cards. In code mode the card's code tells the
// kind of line (footprint, eaves or ridge) and the house it is part of; in the other mode
// each closed card is a house of its own. Points without a height take
// the list's eaves or ridge height as the settings ask.
//
// The buildings' GUIDs follow from the file name, the building's name and how often that
// name occurred before, so that links kept by GUID find their buildings again after the
// file was read anew.

#include <cstdint>
#include <vector>

#include "buildings_trees/buildings/UvxPMBuildingsPolyImportAbstract.h"
#include "core/UUtils3d.h"

namespace vx {

class TDBPolygon3d;
class TvxPMPolyBuilding;

class TvxPMBuildingsPolyImportPOL : public TvxPMBuildingsPolyImportAbstract {
    VX_CLASS(TvxPMBuildingsPolyImportPOL)
public:
    explicit TvxPMBuildingsPolyImportPOL(TvxPMBuildingInterface* Aowner = nullptr);

    // Also empties the polygons and their points; the settings stay.
    void reset() override;
    int32_t importFile() override;
    void reload() override;
    void generate() override;
    // The settings that differ from the defaults, the heights always.
    template <class V>
    static void fields(V& Av);

    void save(TXMLTag& Axmltag) override;
    void load(const TXMLTag& Axmltag) override;
    using TvxPMBuildingsPolyImportAbstract::load;

    bool getHghtrelative() const { return m_hghtrelative; }
    void setHghtrelative(bool Avalue) { changeValue(m_hghtrelative, Avalue); }
    int32_t getHghtoverwrite() const { return m_hghtoverwrite; }
    void setHghtoverwrite(int32_t Avalue) { changeValue(m_hghtoverwrite, Avalue); }
    double getHgtTL() const { return m_hgtTL; }
    void setHgtTL(double Avalue) { changeValue(m_hgtTL, Avalue); }
    double getHgtFL() const { return m_hgtFL; }
    void setHgtFL(double Avalue) { changeValue(m_hgtFL, Avalue); }
    int32_t getGenmodeGeo() const { return m_genModeGeo; }
    void setGenmodeGeo(int32_t Avalue) { changeValue(m_genModeGeo, Avalue); }
    int32_t getCodeGL_from() const { return m_codeGL_from; }
    void setCodeGL_from(int32_t Avalue) { changeValue(m_codeGL_from, Avalue); }
    int32_t getCodeGL_to() const { return m_codeGL_to; }
    void setCodeGL_to(int32_t Avalue) { changeValue(m_codeGL_to, Avalue); }
    int32_t getCodeOffsetTL() const { return m_codeOffsetTL; }
    void setCodeOffsetTL(int32_t Avalue) { changeValue(m_codeOffsetTL, Avalue); }
    int32_t getCodeOffsetFL() const { return m_codeOffsetFL; }
    void setCodeOffsetFL(int32_t Avalue) { changeValue(m_codeOffsetFL, Avalue); }

private:
    // A polygon of the file in project coordinates, as the transformation gave it.
    struct TReadPolygon {
        int32_t code;
        std::vector<TFloat3d> points;
    };

    // The list's polygons anew from those read, each turned counter-clockwise.
    void polygonsFromRead();
    void generateByCodes();
    void generateByPolygons();
    // Sets or clears bit 0 of every point's flag as the heights are relative or not.
    void markRelative(TDBPolygon3d& Apolygon) const;
    // A new building of Aname, its GUID made from the file, the name and the occurrence.
    TvxPMPolyBuilding& newBuilding(const std::string& Aname, int32_t Aoccurrence);

    bool m_hghtrelative = true;
    int32_t m_hghtoverwrite = 3;
    double m_hgtTL = 3.0;
    double m_hgtFL = 6.0;
    int32_t m_genModeGeo = 0;
    int32_t m_codeGL_from = 100;
    int32_t m_codeGL_to = 9999;
    int32_t m_codeOffsetTL = 10000;
    int32_t m_codeOffsetFL = 20000;
    std::vector<TReadPolygon> m_read;
};

} // namespace vx
