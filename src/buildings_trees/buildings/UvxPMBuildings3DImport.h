#pragma once

// A list of 3-D buildings read from one CityGML or BFX file through the engine's importer.
// The project keeps only the file name and the list's own coordinate transformation: every
// load, reload or change of the project's transformation reads the file again, and the
// importer chooses the zero point anew each time.

#include <cstdint>
#include <memory>
#include <string>

#include "buildings_trees/buildings/UvxPMBuildings3d.h"

namespace vx {

class TBuildingImporter;
class TvxPMTransform;

class TvxPMBuildings3DImport : public TvxPMBuildings3d {
    VX_CLASS(TvxPMBuildings3DImport)
public:
    // No file yet; a copy of the project's default source transformation.
    explicit TvxPMBuildings3DImport(TvxPMBuildingInterface* Aowner);
    ~TvxPMBuildings3DImport() override;

    // The list's own flag, else its transformation's.
    bool getChanged() const override;
    // Also forgets the file name.
    void reset() override;
    // The file name names the list.
    std::string getName() const override { return m_filename; }
    void setName(const std::string&) override {}
    // Adds the source file and the transformation.
    void writeBIMObject(TBIMObject& AbimObject) override;
    // The node attributes, child "transform" and the file as "name"; not the buildings.
    void save(TXMLTag& Axmltag) override;
    // Reads the file named there with the transformation just read; a failure stays silent.
    void load(const TXMLTag& Axmltag) override;

    const std::string& getFilename() const { return m_filename; }
    TvxPMTransform& getTransform() const { return *m_transform; }

    // A new import of Afilename (a failure goes to the process log with the reason); the
    // caller holds the write lock.
    void load(const std::string& Afilename);
    // Reads the file into the list: 0, or why it could not (13: refused or no usable
    // transformation, 43: the engine could not transform the buildings). Subclasses read,
    // then call this, which applies the default texturing.
    virtual int32_t importFile();
    // Takes the settings of Atransform; the file is not read again.
    virtual void setTransform(TvxPMTransform& Atransform);
    virtual void updateTransform() { reload(); }
    // Empties the list and reads the file again; nothing is logged.
    virtual void reload();

    // Takes the buildings of an importer that has read the file: its settings side file,
    // the list's transformation, the zero point. No building is taken on failure.
    int32_t importBuildings(TBuildingImporter& Aimporter);

protected:
    // 13 for a refused file, else importBuildings' result; then the base's importFile.
    int32_t takeImporter(std::unique_ptr<TBuildingImporter> Aimporter);

    std::string m_filename;
    std::unique_ptr<TvxPMTransform> m_transform;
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
