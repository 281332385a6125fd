#pragma once

// A leaf holding every shape of one shape file, without splitting them by rules.

#include <cstdint>
#include <string>

#include "environments/import/UImportShapeAbstract.h"
#include "environments/tree/UvxPMEnvironment.h"

namespace vx {

// Reads the shapes of one file into one imported leaf.
class TvxPMEnvironmentShapeImporter : public TvxPMEnvironmentShapeImporterAbstract {
    VX_CLASS(TvxPMEnvironmentShapeImporter)
public:
    explicit TvxPMEnvironmentShapeImporter(TvxPMEnvironmentImportAbstract& Aenvironment);

    using TvxPMEnvironmentShapeImporterAbstract::load;
    bool selectShape(int32_t Aindex, const TBBox2d& Abox) override;
    // Into the leaf's own attribute table.
    int32_t load();

private:
    TvxPMEnvironmentImportAbstract& m_target;
};

class TvxPMEnvironmentImportShape
    : public TShapeFileImportHolder<TvxPMEnvironmentImportAbstract, TvxPMEnvironmentShapeImporter> {
    VX_CLASS(TvxPMEnvironmentImportShape)
public:
    explicit TvxPMEnvironmentImportShape(TvxPMEnvironmentInterface* Aowner = nullptr,
                                         const std::string& Aname = "")
        : TShapeFileImportHolder(Aowner, Aname) {}
};

} // namespace vx
