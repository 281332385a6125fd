/*
 * Edits either one tree source or a whole tree group, depending on which setter is called after
 * construction; each setter clears the other pointer, so at most one of m_trees and m_treesgroup
 * is set. The setter copies the values into the controls and the matching make method writes them
 * back, which nothing in the form itself triggers. The dialogs behind BProperty write to the
 * edited object as soon as they are confirmed, and m_changed records that.
 */
#include "buildings_trees/forms/UvxPMTreesPropertyForm.h"

#include "buildings_trees/forms/UvxPMTreesPropertyPolyForm.h"
#include "buildings_trees/forms/UvxPMTreesPropertyTableForm.h"
#include "buildings_trees/trees/UvxPMTrees2d.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesPoly.h"
#include "core/UTrustee.h"
#include "environments/range/UvxPMRange.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"
#include "ui/UCommonDialogs.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace vx {

TvxPMTreesPropertyForm::TvxPMTreesPropertyForm(QWidget* Aowner) : TFormIni(Aowner) {
    setObjectName("vxPMTreesPropertyForm");
    setWindowTitle("IDS_FvxPMTrsP_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    STname = addLabel(this, "STname", "IDS_FvxPMTrsP_STname_C");
    Sname = addEdit(this, "Sname");
    BProperty = new TButtonOwn(this);
    BProperty->setObjectName("BProperty");
    BProperty->caption = "IDS_FvxPMTrsP_BProperty_C";
    BProperty->setMinimumSize(TForm_::apGetDPIScaled(90), TForm_::apGetDPIScaled(26));
    Prange = new QWidget(this);
    Prange->setObjectName("Prange");
    BCut = new TButtonOwn(Prange);
    BCut->setObjectName("BCut");
    BCut->caption = "IDS_FvxPMTrsP_BCut_C";
    BCut->Hint = "IDS_FvxPMENVPRP_BCut_H";
    BCut->showhint = true;
    BCut->setFixedSize(TForm_::apGetDPIScaled(26), TForm_::apGetDPIScaled(26));
    pv = new TParamViewOwn(Prange);
    pv->setObjectName("pv");
    pv->setMinimumSize(TForm_::apGetDPIScaled(360), TForm_::apGetDPIScaled(180));
    auto* range = new QGridLayout(Prange);
    range->setContentsMargins(0, 0, 0, 0);
    range->addWidget(BCut, 0, 0, Qt::AlignLeft);
    range->addWidget(pv, 1, 0);
    grid->addWidget(STname, 0, 0);
    grid->addWidget(Sname, 0, 1);
    grid->addWidget(BProperty, 0, 2);
    grid->addWidget(Prange, 1, 0, 1, 3);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMTrsP_BOK_C", "IDS_FvxPMTrsP_BCancel_C");
    // The captions set above are keys of the text table. This call turns them into texts, so it
    // has to follow the creation of the controls.
    setTranslation();

    addRangeRows(addGroupRow(pv->root(), TREES_RANGE_ROW_GROUP, TEXT_TREES_RANGE), TEXT_TREES_RANGE_KIND);

    // Both buttons and the extended click of the grid end in frmAction, which tells them apart by
    // the sender.
    for (TButtonOwn* button : {BProperty, BCut})
        button->OnClick = [this](QObject* Asender) { frmAction(Asender); };
    pv->OnChangedData = [this](QObject*) { frmChanged(); };
    pv->OnExtendedClick = [this](QObject* Asender) { frmAction(Asender); };
    // Only the position is restored; the contents come from the object given to a setter.
    iniFormAction(INI_LOAD, INI_POSITION);
    frmUpdate();
}

TvxPMTreesPropertyForm::~TvxPMTreesPropertyForm() {
    iniFormAction(INI_SAVE, INI_POSITION);
}

// The search starts at the root because the range rows lie in a folder below it. The methods here
// use the result without a check, so Aid must be a row the constructor added.
TParamViewEntry* TvxPMTreesPropertyForm::row(int32_t Aid) const {
    return pv->root()->search(Aid, true);
}

// Keeps the address of Atrees, which must therefore outlive the use of the form. A single source
// has no range to edit, so the grid and its cut button are hidden.
void TvxPMTreesPropertyForm::setTreesParameter(TvxPMTreesAbstract& Atrees) {
    m_trees = &Atrees;
    m_treesgroup = nullptr;
    {
        // The lock ends with this block and is not held while the user edits.
        TReadGuard guard(Atrees);
        Sname->setText(QString::fromStdString(Atrees.getName()));
    }
    BCut->hide();
    Prange->hide();
    m_changed = false;
}

void TvxPMTreesPropertyForm::makeTreesParameter(TvxPMTreesAbstract& Atrees) {
    const std::string name = Sname->text().toStdString();
    // Taken after the text is read from the control. A source that matches neither cast keeps its
    // name without a message.
    TWriteGuard guard(Atrees);
    if (auto* single = dynamic_cast<TvxPMTreesConstruct*>(&Atrees))
        single->setName(name);
    else if (auto* polys = dynamic_cast<TvxPMTreesPolyConstruct*>(&Atrees))
        polys->setName(name);
}

void TvxPMTreesPropertyForm::setTreesGroupParameter(TvxPMTreesGroup& Atreesgroup) {
    m_trees = nullptr;
    m_treesgroup = &Atreesgroup;
    {
        TReadGuard guard(Atreesgroup);
        Sname->setText(QString::fromStdString(Atreesgroup.name()));
        // The range is passed by address, so the rows are filled while the lock still protects it.
        showRangeRows(pv->root(), &Atreesgroup.range());
    }
    // Has to follow the filling of the rows, since the chosen kind decides which of them are
    // shown.
    frmUpdate();
    m_changed = false;
}

// Builds a fresh range from the rows instead of altering the group's, so nothing of a kind no
// longer chosen is carried over: after a change from rectangle to outline the new range gets the
// file name and the whole-only flag, but not the old bounds.
void TvxPMTreesPropertyForm::makeTreesGroupParameter(TvxPMTreesGroup& Atreesgroup) {
    TvxPMRange range;
    range.init();
    switch (row(RANGE_ROW_KIND)->getDataChoice(true)) {
    case RANGE_RECTANGLE:
        range.setRectangle();
        range.setRectangleMinX(row(RANGE_ROW_MINX)->getDataFloat());
        range.setRectangleMinY(row(RANGE_ROW_MINY)->getDataFloat());
        range.setRectangleMaxX(row(RANGE_ROW_MAXX)->getDataFloat());
        range.setRectangleMaxY(row(RANGE_ROW_MAXY)->getDataFloat());
        range.setOnlyWhole(row(RANGE_ROW_ONLYWHOLE)->getDataBool());
        break;
    case RANGE_OUTLINE:
        range.setOutline(row(RANGE_ROW_OUTLINE)->getDataExtendText());
        range.setOnlyWhole(row(RANGE_ROW_ONLYWHOLE)->getDataBool());
        break;
    // RANGE_UNDEFINED ends here and leaves the range undefined. The row of the flag is hidden then
    // but may still hold true, so it is not read.
    default:
        range.setOnlyWhole(false);
        break;
    }
    // One lock spans both calls, so no reader that takes the lock sees the new name with the old
    // range.
    TWriteGuard guard(Atreesgroup);
    Atreesgroup.setName(Sname->text().toStdString());
    Atreesgroup.setRange(range);
}

void TvxPMTreesPropertyForm::frmUpdate() {
    updateRangeRows(pv->root());
    pv->update();
}

void TvxPMTreesPropertyForm::frmChanged() {
    // Only the kind decides which rows are shown, so edits of other rows need no refresh. The
    // edited row is taken to be the selected one.
    if (pv->selected() != nullptr && pv->selected()->id == RANGE_ROW_KIND)
        frmUpdate();
}

void TvxPMTreesPropertyForm::cutToProjectArea() {
    TFloat2d gmin{};
    TFloat2d gmax{};
    // Without a project area the rows keep their values.
    if (!projectArea(gmin, gmax))
        return;
    // Replaces whatever kind was chosen. Only the rows change here; the group gets the rectangle
    // when makeTreesGroupParameter runs.
    row(RANGE_ROW_KIND)->setDataChoice(RANGE_RECTANGLE, true);
    row(RANGE_ROW_MINX)->setDataFloat(gmin.x, FORM_ROW_DIGITS);
    row(RANGE_ROW_MINY)->setDataFloat(gmin.y, FORM_ROW_DIGITS);
    row(RANGE_ROW_MAXX)->setDataFloat(gmax.x, FORM_ROW_DIGITS);
    row(RANGE_ROW_MAXY)->setDataFloat(gmax.y, FORM_ROW_DIGITS);
    frmUpdate();
}

void TvxPMTreesPropertyForm::frmAction(QObject* Asender) {
    if (Asender == BCut) {
        cutToProjectArea();
    } else if (Asender == pv) {
        TParamViewEntry* outline = pv->selected();
        std::string chosen;
        // Other rows open no file dialog. When the dialog is cancelled the condition is false and
        // the old path stays.
        if (outline != nullptr && outline->id == RANGE_ROW_OUTLINE &&
            openFileDialog(this, outline->getDataExtendText(), OUTLINE_FILE_PATTERNS, chosen, true)) {
            outline->setDataExtendText(chosen);
            pv->update();
        }
    } else if (Asender == BProperty) {
        // A group is tested first, as m_trees is null then. A cast of a null pointer gives null,
        // so before a setter has run neither branch applies; for an import neither does either,
        // and the button does nothing.
        if (m_treesgroup != nullptr || dynamic_cast<TvxPMTreesConstruct*>(m_trees) != nullptr) {
            TvxPMTreesPropertyTableForm table(this);
            if (m_treesgroup != nullptr)
                table.setTreesGroupParameter(*m_treesgroup);
            else
                table.setTreesParameter(*m_trees);
            if (table.exec() == DIALOG_OK) {
                if (m_treesgroup != nullptr)
                    table.makeTreesGroupParameter(*m_treesgroup);
                else
                    table.makeTreesParameter(*m_trees);
                // Set only after a confirmed dialog has written its values; a cancelled one leaves
                // the flag as it was.
                m_changed = true;
            }
        } else if (auto* polys = dynamic_cast<TvxPMTreesPolyConstruct*>(m_trees)) {
            TvxPMTreesPropertyPolyForm poly(this);
            poly.setTreesPolyParameter(*polys);
            if (poly.exec() == DIALOG_OK) {
                poly.makeTreesPolyParameter(*polys);
                m_changed = true;
            }
        }
    }
    // Reached after each action. Cutting the range or choosing a file changes only rows, so those
    // leave Cancel as it was.
    BCancel->setEnabled(!m_changed);
}

} // namespace vx
