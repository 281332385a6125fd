#pragma once

// A shape file split into children by the group's rule tree: the first active rule whose
// formula holds for a shape's values names a property group, and the shape goes into the
// child that stands for it; shapes no rule takes are left out. All children share the
// group's shape source; child GUIDs stay the same across imports through "childids".

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBSort.h"
#include "environments/import/UImportShapeAbstract.h"
#include "environments/import/UvxPMEnvironmentGroupImport.h"
#include "environments/tree/UvxPMEnvironment.h"

namespace vx {

class TDBShapeSource;
class TvxPMEnvironmentGroupShapeChild;

class TvxPMEnvironmentGroupImportShapeAbstract
    : public TvxPMEnvironmentGroupImportChildIds<TDBSortGuidGuidMap> {
    VX_CLASS(TvxPMEnvironmentGroupImportShapeAbstract)
public:
    explicit TvxPMEnvironmentGroupImportShapeAbstract(TvxPMEnvironmentInterface* Aowner = nullptr);
    ~TvxPMEnvironmentGroupImportShapeAbstract() override;

    void reset() override;
    TDBShapeSource& getSource() const { return *m_source; }
    // The child for the property group: the first leaf below that uses it, else a new one
    // that takes the GUID "childids" keeps for the group (or records its own there).
    TvxPMEnvironmentInterface* getChild(TvxPMEnvironmentPropertyGroup* Agroup);

    // Children without a property group any more are deleted; their polygons stay in the
    // source until the next reload.
    void checkDeletePropertyGroup(const TvxPMEnvironmentPropertyGroup* Agroup) override;
    bool canHandleProperty() const override { return false; }
    void mergeFields(TDBStrings& Afieldnames) override;
    void reload() override;
    // The polygons of the whole file relative to the group's zero point.
    bool savePolygons(const std::string& Afilename) const override;

private:
    std::unique_ptr<TDBShapeSource> m_source;
};

// One property group's share of a shape-file group.
class TvxPMEnvironmentGroupShapeChild : public TvxPMEnvironmentShapesIdAbstract {
    VX_CLASS(TvxPMEnvironmentGroupShapeChild)
public:
    explicit TvxPMEnvironmentGroupShapeChild(TvxPMEnvironmentGroupImportShapeAbstract* Aowner);

    // Children are remade on every import, so the flag is no stored setting.
    void setActive(bool Avalue) override { m_active = Avalue; }
    // The property group's name.
    std::string getName() const override;
    void setName(const std::string&) override {}
    bool canDelete() const override { return false; }
    bool canHandleProperty() const override { return false; }
    // The owner group's.
    TDBShapeSource& getSource() const override;
    TDBShapes& getShapes() const override { return *m_shapes; }

private:
    std::unique_ptr<TDBShapes> m_shapes;
};

// Routes each shape of the group's file to the child its rules name.
class TvxPMEnvironmentGroupShapeImporter : public TvxPMEnvironmentShapeImporterAbstract {
    VX_CLASS(TvxPMEnvironmentGroupShapeImporter)
public:
    explicit TvxPMEnvironmentGroupShapeImporter(TvxPMEnvironmentGroupImportShapeAbstract& Aenvironment);

    using TvxPMEnvironmentShapeImporterAbstract::load;
    // Holds the write lock of the shape's child until leaveShape.
    bool selectShape(int32_t Aindex, const TBBox2d& Abox) override;
    void leaveShape() override;
    // Into the group's attribute table.
    int32_t load();

private:
    TvxPMEnvironmentGroupImportShapeAbstract& m_environmentGroup;
};

class TvxPMEnvironmentGroupImportShape
    : public TShapeFileImportHolder<TvxPMEnvironmentGroupImportShapeAbstract,
                                    TvxPMEnvironmentGroupShapeImporter> {
    VX_CLASS(TvxPMEnvironmentGroupImportShape)
public:
    explicit TvxPMEnvironmentGroupImportShape(TvxPMEnvironmentInterface* Aowner = nullptr)
        : TShapeFileImportHolder(Aowner) {}
};

} // namespace vx
