#pragma once

// The dialog that edits the name of a drawn tree source, or the name and import range of a
// tree group, and opens the placement or conversion-table dialog of what it edits.

#include "environments/forms/UvxPMRangeRows.h"
#include "ui/UFormIni.h"

#include <cstdint>

class QLabel;
class QLineEdit;
class QWidget;

namespace vx {

class TButtonOwn;
class TParamViewEntry;
class TParamViewOwn;
class TvxPMTreesAbstract;
class TvxPMTreesGroup;

// The folder of the range rows in the grid.
inline constexpr int32_t TREES_RANGE_ROW_GROUP = 1;

class TvxPMTreesPropertyForm : public TFormIni {
public:
    explicit TvxPMTreesPropertyForm(QWidget* Aowner);
    ~TvxPMTreesPropertyForm() override;

    QLabel* STname;
    QLineEdit* Sname;
    TButtonOwn* BProperty;
    QWidget* Prange;
    TButtonOwn* BCut;
    TParamViewOwn* pv;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;

    TParamViewEntry* row(int32_t Aid) const;
    // A nested dialog applied a change, which Cancel can no longer undo.
    bool changed() const { return m_changed; }

    void setTreesParameter(TvxPMTreesAbstract& Atrees);
    // Only drawn sources take the name; imports are named by their file.
    void makeTreesParameter(TvxPMTreesAbstract& Atrees);
    void setTreesGroupParameter(TvxPMTreesGroup& Atreesgroup);
    // A different range reads the group's forest-polygon imports again.
    void makeTreesGroupParameter(TvxPMTreesGroup& Atreesgroup);
    void frmUpdate();
    void frmChanged();
    void frmAction(QObject* Asender);
    // The rectangle of the project's sectors in project coordinates.
    void cutToProjectArea();

private:
    TvxPMTreesAbstract* m_trees = nullptr;   // not owned
    TvxPMTreesGroup* m_treesgroup = nullptr; // not owned
    bool m_changed = false;
};

} // namespace vx
