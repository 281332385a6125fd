#pragma once

// An outline building list read from a file. The project keeps only the file name, the
// list's own coordinate transformation and its settings: every load, reload or change of
// the project's transformation reads the file again and rebuilds the buildings.

#include <cstdint>
#include <memory>
#include <string>

#include "buildings_trees/buildings/UvxPMBuildingsPoly.h"

namespace vx {

class TvxPMTransform;

class TvxPMBuildingsPolyImportAbstract : public TvxPMBuildingsPoly {
    VX_CLASS(TvxPMBuildingsPolyImportAbstract)
public:
    // No file yet; a copy of the project's default source transformation.
    explicit TvxPMBuildingsPolyImportAbstract(TvxPMBuildingInterface* Aowner);
    ~TvxPMBuildingsPolyImportAbstract() override;

    // The list's own flag, else its transformation's.
    bool getChanged() const override;
    // Also forgets the file name.
    void reset() override;
    // The file name names the list.
    std::string getName() const override { return m_filename; }
    void setName(const std::string&) override {}
    // Adds the source file and the transformation.
    void writeBIMObject(TBIMObject& AbimObject) override;
    // The node attributes, child "transform" and the file as "name".
    void save(TXMLTag& Axmltag) override;
    // Reads the file named there with the settings just read.
    void load(const TXMLTag& Axmltag) override;

    const std::string& getFilename() const { return m_filename; }
    TvxPMTransform& getTransform() const { return *m_transform; }

    // A new import of Afilename: reads it (a failure goes to the process log with the
    // reason) and builds the buildings; the caller holds the write lock.
    void load(const std::string& Afilename);
    // Reads the file into the polygons: 0, or why it could not.
    virtual int32_t importFile() = 0;
    // Reads the file again and rebuilds the buildings; nothing is logged.
    virtual void reload();
    // Rebuilds the buildings from the polygons read.
    virtual void generate() { clear(); }
    // Takes the settings of Atransform; the file is not read again.
    virtual void setTransform(TvxPMTransform& Atransform);
    virtual void updateTransform() { reload(); }

protected:
    std::string m_filename;
    std::unique_ptr<TvxPMTransform> m_transform;
};

} // namespace vx
