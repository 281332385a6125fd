#pragma once

// An outline building list read from a file. The project keeps only the file name, the
// list's own coordinate transformation and its settings: every load, reload or change of
// the project's transformation reads the file again and rebuilds the buildings.

#include <cstdint>
#include <memory>
#include <string>

#include "buildings_trees/buildings/UvxPMBuildingsFileSource.h"
#include "buildings_trees/buildings/UvxPMBuildingsPoly.h"

namespace vx {

class TvxPMBuildingsPolyImportAbstract : public TvxPMBuildingsFileSource<TvxPMBuildingsPoly> {
    VX_CLASS(TvxPMBuildingsPolyImportAbstract)
public:
    using TvxPMBuildingsFileSource::TvxPMBuildingsFileSource;
    ~TvxPMBuildingsPolyImportAbstract() override;

    // Reads the file named there with the settings just read.
    void load(const TXMLTag& Axmltag) override;

    // A new import of Afilename: reads it (a failure goes to the process log with the
    // reason) and builds the buildings; the caller holds the write lock.
    void load(const std::string& Afilename);
    // Reads the file for generate: 0, or why it could not, which may leave part of it read.
    virtual int32_t importFile() = 0;
    // Reads the file again and rebuilds the buildings; nothing is logged.
    void reload() override;
    // Rebuilds the buildings from the polygons read.
    virtual void generate() { clear(); }
};

} // namespace vx
