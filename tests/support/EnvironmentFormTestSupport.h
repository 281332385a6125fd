#pragma once

// Helpers of the land-use dialog tests: the dialog tests' project with its environments, and
// the user's clicks on the rows of a property grid. Header only.

#include "DialogTestSupport.h"
#include "UiTestSupport.h"
#include "environments/UvxPMEnvironments.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

#include <QApplication>

namespace vx::test {

class TEnvironmentFormTest : public TDialogTest {
protected:
    TvxPMEnvironments& environments() {
        return dynamic_cast<TvxPMEnvironments&>(m_project->getEnvironments());
    }
};

// Shows the grid tall enough for every row and paints it once, so that rows can be clicked.
inline void showGrid(QWidget& Awindow, TParamViewOwn& Apv) {
    Apv.setMinimumSize(420, 1800);
    Awindow.resize(460, 2000);
    Awindow.show();
    uitest::grabbed(Apv);
    QApplication::processEvents();
}

// A click on a row's check box, as the user ticks or unticks it.
inline void tick(TParamViewOwn& Apv, TParamViewEntry* Arow) {
    const int32_t top = Apv.getEntryTop(Arow);
    uitest::click(&Apv, QPoint(Apv.split() + Apv.lineheight() / 2, top + Apv.lineheight() / 2));
}

// The grid reports a value the user entered into a row: the row is selected and the grid's
// data-changed event fires, as after its inline editor closed.
inline void enter(TParamViewOwn& Apv, TParamViewEntry* Arow) {
    Apv.setSelected(Arow, false, false);
    if (Apv.OnChangedData)
        Apv.OnChangedData(&Apv);
}

} // namespace vx::test
