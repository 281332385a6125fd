#pragma once

// ADV land-use files split into children: an object whose attributes a rule of the group's
// tree takes goes into the child of that rule's property group, any other into a child
// named after its ADV type. Every child keeps its own shape source; children left without
// polygons are removed after the import. Child GUIDs stay the same across imports through
// "childids", keyed by the property group's GUID text or the ADV type.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBSortStringGuidMap.h"
#include "environments/import/UImportADVAbstract.h"
#include "environments/import/UvxPMEnvironmentGroupImport.h"
#include "environments/tree/UvxPMEnvironment.h"

namespace vx {

class TvxPMEnvironmentGroupADVChild;

class TvxPMEnvironmentGroupImportADVAbstract
    : public TvxPMEnvironmentGroupImportChildIds<TDBSortStringGuidMap> {
    VX_CLASS(TvxPMEnvironmentGroupImportADVAbstract)
public:
    explicit TvxPMEnvironmentGroupImportADVAbstract(TvxPMEnvironmentInterface* Aowner = nullptr);
    ~TvxPMEnvironmentGroupImportADVAbstract() override;

    // The first child made for that ADV type; null when none.
    TvxPMEnvironmentGroupADVChild* searchADVType(const std::string& Atype) const;
    // The child for the property group: the first leaf below that uses it, else a new one
    // that takes the GUID "childids" keeps for the group (or records its own there).
    TvxPMEnvironmentInterface* getChild(TvxPMEnvironmentPropertyGroup* Agroup);
    // The child for an ADV type no rule takes, found or made the same way.
    TvxPMEnvironmentInterface* getChild(const std::string& Atype);

    // Every child's polygons relative to the group's zero point, child after child.
    bool savePolygons(const std::string& Afilename) const override;
};

// One property group's or ADV type's share of an ADV group, with its own shape source.
class TvxPMEnvironmentGroupADVChild : public TvxPMEnvironment {
    VX_CLASS(TvxPMEnvironmentGroupADVChild)
public:
    TvxPMEnvironmentGroupADVChild(TvxPMEnvironmentGroupImportADVAbstract* Aowner,
                                  const std::string& AadvType);

    // Empty for a child made for a property group.
    const std::string& getAdvType() const { return m_advType; }
    // Children are remade on every import, so the flag is no stored setting.
    void setActive(bool Avalue) override { m_active = Avalue; }
    // The property group's name, else the ADV type.
    std::string getName() const override;
    void setName(const std::string&) override {}
    bool canDelete() const override { return false; }
    bool canHandleProperty() const override { return false; }

private:
    std::string m_advType;
};

// Routes each object of one file to the child its rules or its type name.
class TvxPMEnvironmentGroupADVImporter : public TvxPMEnvironmentADVImporterAbstract {
    VX_CLASS(TvxPMEnvironmentGroupADVImporter)
public:
    TvxPMEnvironmentGroupADVImporter(const std::string& Afilename,
                                     TvxPMEnvironmentGroupImportADVAbstract& Agroup);

    // Holds the write lock of the object's child until leaveObject.
    bool selectObject() override;
    void leaveObject() override;

private:
    TvxPMEnvironmentGroupImportADVAbstract& m_environmentGroup;
};

class TvxPMEnvironmentGroupImportADV : public TvxPMEnvironmentGroupImportADVAbstract {
    VX_CLASS(TvxPMEnvironmentGroupImportADV)
public:
    using TvxPMEnvironmentGroupImportADVAbstract::TvxPMEnvironmentGroupImportADVAbstract;

    // Also forgets the zero point.
    void reset() override;
    // The group's own zero point, used by every child; no stored setting.
    TFloat2d getZero() const override { return m_zero; }
    void setZero(const TFloat2d& Azero) override {
        m_zero = Azero;
        m_hasZero = true;
    }
    bool hasZero() const override { return m_hasZero; }
    // Every file in turn (the last code other than 0 wins); children without polygons go.
    int32_t importFile() override;

private:
    bool m_hasZero = false;
    TFloat2d m_zero{};
};

} // namespace vx
