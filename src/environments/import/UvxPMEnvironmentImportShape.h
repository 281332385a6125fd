#pragma once

// A leaf holding every shape of one shape file, without splitting them by rules.

#include <cstdint>
#include <string>

#include "environments/import/UImportShapeAbstract.h"
#include "environments/tree/UvxPMEnvironment.h"

namespace vx {

class TvxPMEnvironmentImportShape : public TvxPMEnvironmentImportAbstract {
    VX_CLASS(TvxPMEnvironmentImportShape)
public:
    explicit TvxPMEnvironmentImportShape(TvxPMEnvironmentInterface* Aowner = nullptr,
                                         const std::string& Aname = "");

    // Also forgets the zero point.
    void reset() override;
    double getPointsize() const { return m_pointsize; }
    void setPointsize(double Avalue) { changeValue(m_pointsize, Avalue); }
    // The leaf's own zero point, fixed by the first point read; no change marks.
    TFloat2d getZero() const override { return m_zero; }
    void setZero(const TFloat2d& Azero) override {
        m_zero = Azero;
        m_hasZero = true;
    }
    bool hasZero() const override { return m_hasZero; }

    // 0, 10 (file not readable) or 43 (transformation failed).
    int32_t importFile() override;
    void save(TXMLTag& Axmltag) override;
    // The point size is read before the import runs.
    void load(const TXMLTag& Axmltag) override;
    using TvxPMEnvironmentImportAbstract::load;

private:
    double m_pointsize = 10.0;
    bool m_hasZero = false;
    TFloat2d m_zero{};
};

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

} // namespace vx
