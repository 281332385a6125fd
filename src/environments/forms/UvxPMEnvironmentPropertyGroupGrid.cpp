#include "environments/forms/UvxPMEnvironmentPropertyGroupGrid.h"

#include "environments/style/UvxPMEnvironmentProperty.h"
#include "ui/paramview/UParamViewOwn.h"

namespace vx {

// The grid's window is the editor, which parents the page's file dialog.
TvxPMEnvironmentPropertyGroupGrid::TvxPMEnvironmentPropertyGroupGrid(TParamViewOwn& Agrid)
    : m_page(Agrid.window(), &Agrid) {}

void TvxPMEnvironmentPropertyGroupGrid::showGroup(TvxPMEnvironmentPropertyGroup* Agroup) {
    m_page.setProperty(Agroup);
}

// The grid reports a change of the row it has selected.
void TvxPMEnvironmentPropertyGroupGrid::changed() {
    m_page.changedData(m_page.pv()->selected());
}

} // namespace vx
