#pragma once

// Pages over the style grid. The environment's page also edits the node itself (its named
// style and a shape import's point size), at once and not through the working copy; the
// property group's page also edits the group's name.

#include <vector>

#include "environments/forms/UvxPMEnvironmentPropertyParams.h"
#include "platform/Guid.h"

namespace vx {

class TvxPMEnvironmentInterface;
class TvxPMEnvironmentPropertyGroup;

inline constexpr int32_t ENVPRP_ROW_GROUP = 4;
inline constexpr int32_t ENVPRP_ROW_USES_GROUP = 41;
inline constexpr int32_t ENVPRP_ROW_GROUP_CHOICE = 411;
inline constexpr int32_t ENVPRP_ROW_POINTSIZE = 6;
inline constexpr int32_t ENVPRP_ROW_GROUP_NAME = 5;

class TvxPMEnvironmentParams : public TvxPMEnvironmentPropertyParams {
public:
    TvxPMEnvironmentParams(QWidget* Aowner, TParamViewOwn* Apv);

    TvxPMEnvironmentInterface* environment() const { return m_environment; }
    bool canCancel() const { return m_canCancel; }
    // The node whose style is shown next (not owned).
    void setEnvironment(TvxPMEnvironmentInterface* Aenvironment);
    // Offers "none" and the active property groups sorted by name, the node's group chosen.
    void updatePropertyGroups();

    void createEntries() override;
    void readEntries() override;
    void updateEntries() override;
    void changedData(TParamViewEntry* Aentry) override;

private:
    // Chooses the node's property group among the offered ones, "none" when it has none or
    // its group is not offered.
    void showPropertyGroup();

    TvxPMEnvironmentInterface* m_environment = nullptr;
    bool m_canCancel = true;
    // The groups behind the choices after "none", in their order: two groups may share a name.
    std::vector<TGUID> m_offered;
};

class TvxPMEnvironmentPropertyGroupParams : public TvxPMEnvironmentPropertyParams {
public:
    TvxPMEnvironmentPropertyGroupParams(QWidget* Aowner, TParamViewOwn* Apv);

    // The name row renamed the group since the flag was last cleared.
    bool renamed() const { return m_renamed; }
    void setRenamed(bool Avalue) { m_renamed = Avalue; }

    void createEntries() override;
    void readEntries() override;
    void changedData(TParamViewEntry* Aentry) override;

private:
    bool m_renamed = false;
};

} // namespace vx
