/*
 * Drives the tree table dialog through its button bar and checks both the rows shown and the
 * tables behind them. The fixture links a group with a drawn source whose trees and table overlap
 * in part, so an update has something to add and something to keep. Dialogs opened by a command
 * are answered by a callback while the command is still running. Expected lists are in
 * alphabetical order, the order in which the tables hold their types.
 */
#include "buildings_trees/forms/UvxPMTreesPropertyTableForm.h"

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "buildings_trees/trees/UvxPMTrees2d.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesImport.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UMsgDlgForm.h"
#include "ui/UscCombobox.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

#include <QLineEdit>

using namespace vx;

namespace {

// A group with a drawn source of three trees; the source's table knows Oak and Lime.
class TreesPropertyTableForm : public test::TDialogTest {
protected:
    TvxPMTreesGroup m_group{"g"};
    TvxPMTreesConstruct* m_source = nullptr;

    TreesPropertyTableForm() {
        auto source = std::make_unique<TvxPMTreesConstruct>(&m_group, "Alley");
        // Taken before the move, as the group owns the source afterwards.
        m_source = source.get();
        m_group.addTrees(std::move(source));
        // Oak stands twice and Birch is missing from the table, while Lime is in the table without
        // a tree: an update must add Birch once and keep Lime.
        m_source->addTree("Oak", 0, 0, 10, 0, true, 0, 0);
        m_source->addTree("Birch", 5, 0, 10, 0, true, 0, 0);
        m_source->addTree("Oak", 10, 0, 10, 0, true, 0, 0);
        for (const char* type : {"Oak", "Lime"})
            m_source->table().addEntry(type);
    }

    static std::vector<std::string> rows(const TvxPMTreesPropertyTableForm& Aform) {
        std::vector<std::string> captions;
        for (int32_t i = 0; i < Aform.PVtable->root()->childcount(); ++i) {
            const TParamViewEntry* row = Aform.PVtable->root()->child(i);
            // Row ids must be the 1-based entry indexes, because the dialog finds entries by them;
            // child positions start at 0.
            EXPECT_EQ(row->id, i + 1);
            captions.push_back(row->text);
        }
        return captions;
    }
    static std::vector<std::string> types(const TvxPMTreesConvertTable& Atable) {
        std::vector<std::string> names;
        for (int32_t i = 1; i <= Atable.getEntryCount(); ++i)
            names.push_back(Atable.getEntry(i)->typ.get());
        return names;
    }
    // Runs command 3 with the input dialog answered by Atyped.
    static void addTyped(TvxPMTreesPropertyTableForm& Aform, const std::string& Atyped) {
        // The command blocks in the modal input, so the answer is handed over first and the action
        // that opens the dialog second.
        uitest::answerModal<TInputDlgForm>(
            [&Atyped](TInputDlgForm& Ainput) {
                Ainput.edit()->Edit->setText(QString::fromStdString(Atyped));
                Ainput.findButton(mrOk)->event();
            },
            [&] { Aform.buttons->event(TREES_TABLE_ADD); });
    }
};

TEST_F(TreesPropertyTableForm, EditsWorkOnACopyUntilMade) {
    TvxPMTreesPropertyTableForm form(nullptr);
    form.setTreesParameter(*m_source);
    EXPECT_EQ(rows(form), (std::vector<std::string>{"Lime", "Oak"}));
    // The trees' types the table lacks.
    form.buttons->event(TREES_TABLE_UPDATE);
    // Oak is not doubled, and the source's own table still lacks Birch until makeTreesParameter.
    EXPECT_EQ(rows(form), (std::vector<std::string>{"Birch", "Lime", "Oak"}));
    EXPECT_EQ(types(m_source->table()), (std::vector<std::string>{"Lime", "Oak"}));
    form.makeTreesParameter(*m_source);
    EXPECT_EQ(types(m_source->table()), (std::vector<std::string>{"Birch", "Lime", "Oak"}));

    form.buttons->event(TREES_TABLE_RESET);
    EXPECT_TRUE(rows(form).empty());
    EXPECT_FALSE(form.buttons->tryIsEnable(TREES_TABLE_RESET));
    // The reset emptied the working copy alone; the source keeps the three types made before.
    EXPECT_EQ(m_source->table().getEntryCount(), 3);
}

TEST_F(TreesPropertyTableForm, AddedTypesAreCutAndNeverDoubled) {
    TvxPMTreesPropertyTableForm form(nullptr);
    form.setTreesParameter(*m_source);
    const std::string longType(45, 'x');
    addTyped(form, longType);
    addTyped(form, "Oak");
    addTyped(form, "");
    // Two types at the start plus the 45 letters cut to 40; the second Oak and the empty name are
    // refused.
    EXPECT_EQ(rows(form), (std::vector<std::string>{"Lime", "Oak", std::string(40, 'x')}));
    // A cancelled input adds nothing.
    uitest::answerModal<TInputDlgForm>(
        [](TInputDlgForm& Ainput) {
            Ainput.edit()->Edit->setText("Elm");
            Ainput.findButton(mrCancel)->event();
        },
        [&] { form.buttons->event(TREES_TABLE_ADD); });
    EXPECT_EQ(form.table().getEntryCount(), 3);
}

TEST_F(TreesPropertyTableForm, DeletingAsksFirst) {
    TvxPMTreesPropertyTableForm form(nullptr);
    form.setTreesParameter(*m_source);
    EXPECT_FALSE(form.buttons->tryIsEnable(TREES_TABLE_DELETE));
    form.PVtable->setSelected(form.PVtable->root()->child(1), false, true);
    EXPECT_TRUE(form.buttons->tryIsEnable(TREES_TABLE_DELETE));
    // No leaves both entries, Yes removes Oak, which is child 1 behind Lime. The row is selected
    // again in each round, as the command needs a selection.
    for (const auto& [answer, left] : {std::pair{mrNo, 2}, {mrYes, 1}}) {
        form.PVtable->setSelected(form.PVtable->root()->child(1), false, true);
        uitest::answerModal<TMsgDlgForm>(
            [answer = answer](TMsgDlgForm& Adialog) { Adialog.findButton(answer)->event(); },
            [&] { form.buttons->event(TREES_TABLE_DELETE); });
        EXPECT_EQ(form.table().getEntryCount(), left);
    }
    EXPECT_EQ(rows(form), std::vector<std::string>{"Lime"});
}

TEST_F(TreesPropertyTableForm, HandEditsOnlyForGroupsAndDrawnOrPolygonSources) {
    TvxPMTreesPropertyTableForm form(nullptr);
    form.setTreesParameter(*m_source);
    EXPECT_TRUE(form.buttons->tryIsVisible(TREES_TABLE_ADD));
    EXPECT_TRUE(form.buttons->tryIsVisible(TREES_TABLE_DELETE));

    // An imported source can be updated from its trees but not edited by hand.
    TvxPMTreesImportXYHT import(&m_group);
    form.setTreesParameter(import);
    EXPECT_FALSE(form.buttons->tryIsVisible(TREES_TABLE_ADD));
    EXPECT_FALSE(form.buttons->tryIsVisible(TREES_TABLE_DELETE));
    EXPECT_TRUE(form.buttons->tryIsVisible(TREES_TABLE_UPDATE));

    // A group's table: its sources' types and tables go in through the group.
    form.setTreesGroupParameter(m_group);
    EXPECT_TRUE(form.buttons->tryIsVisible(TREES_TABLE_ADD));
    EXPECT_EQ(form.table().getEntryCount(), 0);
    form.buttons->event(TREES_TABLE_UPDATE);
    // Birch and Oak come from the trees, Lime from the source's table, and the group's own table
    // stays empty until it is made.
    EXPECT_EQ(rows(form), (std::vector<std::string>{"Birch", "Lime", "Oak"}));
    EXPECT_EQ(m_group.table().getEntryCount(), 0);
    form.makeTreesGroupParameter(m_group);
    EXPECT_EQ(types(m_group.table()), (std::vector<std::string>{"Birch", "Lime", "Oak"}));
}

TEST_F(TreesPropertyTableForm, ClearingARowsValueDropsItsModel) {
    {
        TWriteGuard guard(m_source->table());
        m_source->table().setRid(m_source->table().searchIndex("Oak"), "OAK_MODEL");
    }
    TvxPMTreesPropertyTableForm form(nullptr);
    form.setTreesParameter(*m_source);
    // Oak is child 1 counted from 0 and entry 2 counted from 1.
    TParamViewEntry* oak = form.PVtable->root()->child(1);
    form.PVtable->setSelected(oak, false, true);
    // Called directly in place of the control's event; clearing must reach the working copy and
    // leave the source's OAK_MODEL.
    form.frmChangedData();
    EXPECT_EQ(form.table().getEntry(2)->rid.get(), "");
    EXPECT_EQ(m_source->table().getEntry(2)->rid.get(), "OAK_MODEL");
}

} // namespace
