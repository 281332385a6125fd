#pragma once

// A list of 3-D buildings read from one CityGML or BFX file through the engine's importer.
// The project keeps only the file name and the list's own coordinate transformation: every
// load, reload or change of the project's transformation reads the file again, and the
// importer chooses the zero point anew each time.

#include <cstdint>
#include <memory>
#include <string>

#include "buildings_trees/buildings/UvxPMBuildings3d.h"
#include "buildings_trees/buildings/UvxPMBuildingsFileSource.h"

namespace vx {

class TBuildingImporter;

class TvxPMBuildings3DImport : public TvxPMBuildingsFileSource<TvxPMBuildings3d> {
    VX_CLASS(TvxPMBuildings3DImport)
public:
    using TvxPMBuildingsFileSource::TvxPMBuildingsFileSource;
    ~TvxPMBuildings3DImport() override;

    // Reads the file named there with the transformation just read; a failure goes to the
    // process log with the reason.
    void load(const TXMLTag& Axmltag) override;

    // A new import of Afilename (a failure goes to the process log with the reason); the
    // caller holds the write lock.
    void load(const std::string& Afilename);
    // Reads the file into the list: 0, or why it could not (13: refused or no usable
    // transformation, 43: the engine could not transform the buildings). Subclasses read,
    // then call this, which applies the default texturing.
    virtual int32_t importFile();
    void reload() override;

    // Takes the buildings of an importer that has read the file: its settings side file,
    // the list's transformation, the zero point. No building is taken on failure.
    int32_t importBuildings(TBuildingImporter& Aimporter);

protected:
    // 13 for a refused file, else importBuildings' result; then the base's importFile.
    int32_t takeImporter(std::unique_ptr<TBuildingImporter> Aimporter);

private:
    // Reads the file; a failure goes to the process log with the file name and the reason.
    void importLogged();
};

class TvxPMBuildingsCityGML : public TvxPMBuildings3DImport {
    VX_CLASS(TvxPMBuildingsCityGML)
public:
    explicit TvxPMBuildingsCityGML(TvxPMBuildingInterface* Aowner = nullptr)
        : TvxPMBuildings3DImport(Aowner) {}

    int32_t importFile() override;
};

class TvxPMBuildingsBFX : public TvxPMBuildings3DImport {
    VX_CLASS(TvxPMBuildingsBFX)
public:
    explicit TvxPMBuildingsBFX(TvxPMBuildingInterface* Aowner = nullptr) : TvxPMBuildings3DImport(Aowner) {}

    int32_t importFile() override;
};

} // namespace vx
