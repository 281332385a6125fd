#pragma once

// The readers of building files. Each fills a list of new buildings (counted references the
// list owns) and the EPSG code the file names; the importer object takes them over.

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morvex/buildings/Buildings.h"
#include "morvex/morvex.h"

namespace vx::morvex {

struct TImportedBuildings {
    TImportedBuildings() = default;
    TImportedBuildings(const TImportedBuildings&) = delete;
    TImportedBuildings& operator=(const TImportedBuildings&) = delete;
    ~TImportedBuildings();
    std::vector<int64_t> buildings;
    int32_t epsg = 0;
    // One line for each building the reader left something out of, in file order, naming the
    // building and what it lost; the importer reports them with the file.
    std::vector<std::string> leftOut;
};

// What a reader leaves out of one building, counted by what it was.
class TLeftOut {
public:
    // Awhat is kept, not copied: a text that lives as long as the program.
    void add(const char* Awhat);
    // "left out: <what> (<count>); ...", empty when nothing was left out.
    std::string text() const;

private:
    std::vector<std::pair<const char*, size_t>> m_counts;
};

// CityGML from a stream. AfileName (without folder) names the buildings that have no gml:id;
// Afolder resolves the texture files the appearances name. False for input that is no
// CityGML document; faces and holes that are unusable are left out and counted in
// Aresult.leftOut.
bool readCityGml(std::istream& Astream, const std::string& AfileName, const std::string& Afolder,
                 TImportedBuildings& Aresult);

// BFX from its bytes (docs/bfx.md); Afolder resolves relative picture files. False for input
// that is no BFX document; faces and holes that are unusable are left out and counted in
// Aresult.leftOut.
bool readBfx(std::string_view Abytes, const std::string& Afolder, TImportedBuildings& Aresult);

// BFX of the buildings; Aorigin is added to every coordinate. False when the file cannot be
// written.
bool writeBfx(const std::string& Apath, const std::vector<int64_t>& Abuildings, int32_t Aepsg,
              const MvxPoint3& Aorigin);

// The settings a ".settings.xml" file gives an import (docs/engine-buildings.md).
struct TBuildingSettings {
    bool hasZero = false;
    MvxPoint3 zero{0, 0, 0};
    int32_t epsg = 0;
    bool hasPlacedOnDTM = false;
    bool placedOnDTM = false;
    bool hasRoofOverhang = false;
    double roofOverhang = 0;
};

// False for input that is no settings document or holds an unusable value.
bool readBuildingSettings(std::string_view Abytes, TBuildingSettings& Asettings);

// The finite number a whole text gives, none for any other text.
std::optional<double> finiteNumber(std::string_view Atext);

// Whether a coordinate is usable in a building: finite and within the polygon services' range.
bool isBuildingCoordinate(const MvxPoint3& Apoint);

// Gives a building known by its plan its faces: each of Afaces (outer rings counter-clockwise,
// holes clockwise) becomes a ground face and, raised by Aheight, walls along its rings and a
// flat roof. Without a height the roof lies on the ground face when AroofWithoutHeight, else
// the building keeps its ground only.
void addPrism(TMvxBuilding& Abuilding, const std::vector<TBuildingFace>& Afaces, double Aheight,
              bool AroofWithoutHeight);

} // namespace vx::morvex
