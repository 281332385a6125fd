#pragma once

// The style grid of the property-group editor: the group page over the editor's grid, serving
// what the editor asks of its grid. The editor forwards each value change reported by the grid,
// so this class listens to no grid event of its own and every edit is written once.

#include "environments/forms/UvxPMEnvironmentParams.h"
#include "environments/forms/UvxPMEnvironmentPropertyGroupsForm.h"

namespace vx {

class TvxPMEnvironmentPropertyGroupGrid final : public TvxPMEnvironmentPropertyGroupGridInterface {
public:
    explicit TvxPMEnvironmentPropertyGroupGrid(TParamViewOwn& Agrid);

    void showGroup(TvxPMEnvironmentPropertyGroup* Agroup) override;
    void changed() override;
    bool renamed() const override { return m_page.renamed(); }
    void resetRenamed() override { m_page.setRenamed(false); }
    bool needreload() const override { return m_page.needreload(); }
    void setExtends() override { m_page.setExtends(); }

private:
    TvxPMEnvironmentPropertyGroupParams m_page;
};

} // namespace vx
