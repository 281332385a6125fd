/*
 * Builds the rules dialog and passes events between its parts: a tree of rules on the left, the
 * chosen rule's values and its definition grid on the right. Three controllers do the work on the
 * rules: m_tree for the tree, m_ruleParams for the upper grid and m_defParams for the definition.
 * A selection in the tree reaches both grids through showSelectedRule, bar commands go through
 * frmButtons, the bottom buttons through frmActions, and frmUpdate then sets which commands are
 * enabled. Each controller keeps its own reload mark, and getNeedreload joins them with the
 * form's.
 */
#include "environments/forms/UvxPMEnvironmentRulesForm.h"

#include "core/UProcessLogInterface.h"
#include "core/UTrustee.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/forms/UvxPMEnvironmentDefParams.h"
#include "environments/forms/UvxPMEnvironmentEditors.h"
#include "environments/forms/UvxPMEnvironmentRuleParams.h"
#include "environments/forms/UvxPMEnvironmentRulesTree.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "project/UvxPMObject.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UCommonDialogs.h"
#include "ui/UMsgDlgForm.h"
#include "ui/UPages.h"
#include "ui/UPanel.h"
#include "ui/UUiServices.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"
#include "ui/trees/UTreeViewOwn.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace vx {

namespace {

// One entry of a button bar: a command with its hint and image, or a gap (command 0).
struct TBarEntry {
    int32_t command;
    int32_t hint;
    int32_t image;
};

void fillBar(TButtonBarOwn* Abar, std::initializer_list<TBarEntry> Aentries) {
    for (const TBarEntry& entry : Aentries) {
        // A plain add without a button makes the gap; its hint and image are ignored.
        if (entry.command == 0)
            Abar->buttons().add();
        else
            Abar->buttons().add(std::make_unique<TButtonBarViewEntryButton>(
                entry.command, entry.image, resourceText(entry.hint), "", "", 0, -1, 0));
    }
}

// The width a bar takes to show its buttons and the controls standing among them whole.
int32_t barWidth(TButtonBarOwn* Abar, std::initializer_list<const QWidget*> Acontrols) {
    // Only right once the bar has its buttons and the controls have their fixed widths, so the
    // constructor asks for it after buildButtons.
    const QMargins margins = Abar->contentsMargins();
    int32_t width = margins.left() + Abar->buttons().getButtonWidth(true) + margins.right();
    for (const QWidget* control : Acontrols)
        width += control->width();
    return width;
}

} // namespace

// The order matters: panes and buttons first, then symbols and bar contents, then the widths
// measured from them, then the controllers, which need the finished grids and tree. Events are
// connected before the tree is loaded, and the stored position and size are read near the end.
TvxPMEnvironmentRulesForm::TvxPMEnvironmentRulesForm(QWidget* Aowner) : TFormIni(Aowner) {
    setObjectName("vxPMEnvironmentRulesForm");
    setWindowTitle("IDS_FVXPMENVRULS_C");
    m_inifile = dialogStateFile();

    auto* main = new QVBoxLayout(this);
    Pdata = new TEmptyPanel(this);
    Pdata->setObjectName("Pdata");
    main->addWidget(Pdata, 1);
    auto* data = new QHBoxLayout(Pdata);
    data->setContentsMargins(0, 0, 0, 0);
    Sman = new TSplitterC(Qt::Horizontal, Pdata);
    Sman->setObjectName("Sman");
    Sman->setChildrenCollapsible(false);
    data->addWidget(Sman);

    createRulesPane();
    createDefinitionPane();

    // A wider window widens the grids; the tree keeps the width the user gave it.
    Sman->setStretchFactor(0, 0);
    Sman->setStretchFactor(1, 1);
    Sman->setSizes({TForm_::apGetDPIScaled(280), TForm_::apGetDPIScaled(480)});

    Pbuttons = new TPanelOwn(this);
    main->addWidget(Pbuttons);
    createButtons();

    setTranslation();
    loadSymbols(m_IL1, 0, false);
    popupImages = &m_IL1;
    buildButtons();
    // Neither the splitter nor a smaller window cuts a button or a list off its bar, and the
    // dialog opens wide enough to show both bars whole (there may be no window manager to
    // enlarge it).
    buttonsman->setMinimumWidth(barWidth(buttonsman, {SProjectSearch}));
    buttonsdef->setMinimumWidth(barWidth(buttonsdef, {CBFields, CBOps}));
    // Asked for after both bars have their minimum widths, so the hint already includes them. If
    // the bars need 900 pixels, the window opens at least that wide instead of at the scaled 760.
    const QSize least = minimumSizeHint();
    resize(std::max(TForm_::apGetDPIScaled(760), least.width()),
           std::max(TForm_::apGetDPIScaled(480), least.height()));
    m_needreload = false;
    // The controllers take the widgets as plain pointers, so PVprop, PVdef and TVman must exist by
    // now. Both grids start without a rule; the tree supplies one when something is selected.
    m_ruleParams = std::make_unique<TvxPMEnvironmentRuleParams>(this, PVprop);
    m_defParams = std::make_unique<TvxPMEnvironmentDefParams>(this, PVdef);
    m_tree = std::make_unique<TvxPMEnvironmentRulesTree>(this, TVman);
    m_ruleParams->setRule(nullptr);
    m_defParams->setRule(nullptr);
    m_defParams->updatePropertyFields(CBFields);
    m_defParams->updatePropertyOps(CBOps);

    connectEvents();
    // Loaded after connectEvents, so that whatever loading reports already reaches the grids.
    m_tree->load();
    setDark();
    // Read after the default size is set, so that the default does not overwrite the stored one.
    // The splitter has to exist too, since iniTags sets its sizes.
    iniFormAction(INI_LOAD, INI_POSITION | INI_SIZE);
    // Brings the commands in line with the first selection, definition row and choices.
    frmUpdate();
}

// The left pane: the search field over the tree of rules.
void TvxPMEnvironmentRulesForm::createRulesPane() {
    Pman = new TPanelOwn(Sman);
    Pman->setObjectName("Pman");
    Sman->addWidget(Pman);
    auto* man = new QVBoxLayout(Pman);
    man->setContentsMargins(0, 0, 0, 0);
    buttonsman = new TButtonBarOwn(Pman);
    buttonsman->setObjectName("buttonsman");
    buttonsman->setFixedHeight(TForm_::apGetDPIScaled(26));
    man->addWidget(buttonsman);
    // The field is a child of the bar but in no layout; buildButtons gives it its place among the
    // buttons through its tag. The two lists in the other bar work the same way.
    SProjectSearch = new QLineEdit(buttonsman);
    SProjectSearch->setObjectName("SProjectSearch");
    SProjectSearch->setToolTip(
        QString::fromStdString(getUiServices().getString("IDS_FVXPMENVRULS_BSearch_H")));
    SProjectSearch->setFixedWidth(TForm_::apGetDPIScaled(120));
    // Lets eventFilter see Enter in this field and start the search.
    SProjectSearch->installEventFilter(this);
    TVman = new TTreeViewOwn(Pman);
    TVman->setObjectName("TVman");
    // The tree takes the symbols of the program's colour scheme.
    TVman->Setdark(true);
    man->addWidget(TVman, 1);
}

// The right pane: the rule's own values over the grid of its definition, with the field and
// operator choices in its bar.
void TvxPMEnvironmentRulesForm::createDefinitionPane() {
    Pprop = new TPanelOwn(Sman);
    Pprop->setObjectName("Pprop");
    Sman->addWidget(Pprop);
    auto* prop = new QVBoxLayout(Pprop);
    prop->setContentsMargins(0, 0, 0, 0);
    PVprop = new TParamViewOwn(Pprop);
    PVprop->setObjectName("PVprop");
    PVprop->setFixedHeight(TForm_::apGetDPIScaled(60));
    prop->addWidget(PVprop);
    Pdef = new TPanelOwn(Pprop);
    Pdef->setObjectName("Pdef");
    prop->addWidget(Pdef, 1);
    auto* def = new QVBoxLayout(Pdef);
    def->setContentsMargins(0, 0, 0, 0);
    buttonsdef = new TButtonBarOwn(Pdef);
    buttonsdef->setObjectName("buttonsdef");
    buttonsdef->setFixedHeight(TForm_::apGetDPIScaled(26));
    def->addWidget(buttonsdef);
    CBFields = new QComboBox(buttonsdef);
    CBFields->setObjectName("CBFields");
    CBFields->setFixedWidth(TForm_::apGetDPIScaled(120));
    CBOps = new QComboBox(buttonsdef);
    CBOps->setObjectName("CBOps");
    CBOps->setFixedWidth(TForm_::apGetDPIScaled(60));
    PVdef = new TParamViewOwn(Pdef);
    PVdef->setObjectName("PVdef");
    def->addWidget(PVdef, 1);
    for (TParamViewOwn* grid : {PVprop, PVdef})
        grid->DragEnableMode = TParamViewOwnDragEnableMode::pvoDragEnableModeDisabled;
}

void TvxPMEnvironmentRulesForm::createButtons() {
    Pbuttons->setObjectName("Pbuttons");
    auto* bottom = new QHBoxLayout(Pbuttons);
    bottom->setContentsMargins(0, 0, 0, 0);
    const auto addButton = [&](const char* Aname, const char* Acaption) {
        auto* button = new TButtonOwn(Pbuttons);
        button->setObjectName(Aname);
        button->caption = Acaption;
        button->setMinimumSize(TForm_::apGetDPIScaled(110), TForm_::apGetDPIScaled(26));
        // All bottom buttons share one handler, which tells them apart by the sender. BOK has no
        // branch there, as its modal result carries the answer of the dialog.
        button->OnClick = [this](QObject* Asender) { frmActions(Asender); };
        return button;
    };
    BGroups = addButton("BGroups", "IDS_FVXPMENVRULS_BGroups_C");
    BImport = addButton("BImport", "IDS_FVXPMENVRULS_BImport");
    BOK = addButton("BOK", "IDS_FVXPMENVRULS_BOK_C");
    BOK->modalresult = DIALOG_OK;
    BOK->Default = true;
    bottom->addWidget(BGroups);
    bottom->addWidget(BImport);
    bottom->addStretch(1);
    bottom->addWidget(BOK);
}

// The tree, the grids and the choices report to the rule controllers and refresh the form.
void TvxPMEnvironmentRulesForm::connectEvents() {
    m_tree->onSelect = [this](TvxPMEnvironmentRuleInterface* Arule) { showSelectedRule(Arule); };
    m_tree->onDelete = [this](TvxPMEnvironmentRuleInterface* Arule) { ruleDeleted(Arule); };
    // The control only tells that something changed; the controller is given the selected entry,
    // and rules come back to the form through onSelect.
    TVman->OnChanged = [this](QObject*) { m_tree->select(TVman->selected()); };
    TVman->OnCheckClick = [this](QObject*, TTreeViewEntry* Aentry, int32_t) {
        m_tree->check(Aentry);
        frmUpdate();
    };
    TVman->OnDblClick = [this](QObject*) {
        m_tree->action(RULES_ACTION_RENAME);
        // Shows the rule again after the rename, so the name row in the upper grid does not keep
        // the old name.
        showSelectedRule(m_tree->getSelectedrule());
    };
    TVman->OnRightClick = [this](QObject*) {
        m_tree->popup();
        frmUpdate();
    };
    PVprop->OnChangedData = [this](QObject*) {
        m_ruleParams->changedData(PVprop->selected());
        // Only a new name touches the tree. The mark is cleared at once, otherwise a later change
        // of the group would refresh the tree again for no reason.
        if (m_ruleParams->getRenamed()) {
            m_tree->update();
            m_ruleParams->setRenamed(false);
        }
    };
    PVdef->OnChangedData = [this](QObject*) {
        m_defParams->changedData(PVdef->selected());
        frmUpdate();
    };
    // Moving to another definition row changes which commands apply, even when no data changed.
    PVdef->OnChanged = [this](QObject*) { frmUpdate(); };
    QObject::connect(CBFields, &QComboBox::currentIndexChanged, this, [this] { frmUpdate(); });
    QObject::connect(CBOps, &QComboBox::currentIndexChanged, this, [this] { frmUpdate(); });
    PVdef->edit()->installEventFilter(this);
}

// The state is saved here rather than left to the base class: in this destructor the iniTags of
// this class still runs, while in a base destructor the override would be gone and the pane width
// would be lost.
TvxPMEnvironmentRulesForm::~TvxPMEnvironmentRulesForm() {
    m_tree->save();
    iniFormAction(INI_SAVE, INI_POSITION | INI_SIZE);
    // The tree control is freed after the controller it reports to.
    TVman->OnChanged = nullptr;
}

void TvxPMEnvironmentRulesForm::buildButtons() {
    // Both bars report to the same handler with nothing but the command number, so a number must
    // not mean different things in the two bars.
    for (TButtonBarOwn* bar : {buttonsman, buttonsdef}) {
        bar->SetImages(&m_IL1);
        bar->OnButtonclick = [this](QObject*, int32_t Acommand, TObject*) { frmButtons(Acommand); };
    }
    fillBar(buttonsman, {{RULES_CMD_SEARCH, TEXT_RULES_HINT_SEARCH, 14},
                         {0, 0, 0},
                         {RULES_CMD_NEW_RULE, TEXT_RULES_HINT_NEW_RULE, 0},
                         {RULES_CMD_COPY, TEXT_RULES_HINT_COPY, 12},
                         {RULES_CMD_DELETE, TEXT_RULES_HINT_DELETE, 30},
                         {0, 0, 0},
                         {RULES_CMD_DELETE_ALL, TEXT_RULES_HINT_DELETE_ALL, 123}});
    // The search field stands in the gap behind the search button.
    setControlTag(SProjectSearch, 2);
    // The tags below count the entries of this list from 1, gaps included: the field insert
    // command is the ninth entry and the operator insert the fourteenth. Adding or removing an
    // entry in front of them means changing the tags as well.
    fillBar(buttonsdef, {{RULES_CMD_DEF_CLEAR, TEXT_RULES_HINT_DEF_CLEAR, 47},
                         {0, 0, 0},
                         {RULES_CMD_DEF_ADD, TEXT_RULES_HINT_DEF_ADD, 27},
                         {RULES_CMD_DEF_DELETE, TEXT_RULES_HINT_DEF_DELETE, 28},
                         {0, 0, 0},
                         {RULES_CMD_AND_ADD, TEXT_RULES_HINT_AND_ADD, 27},
                         {RULES_CMD_AND_DELETE, TEXT_RULES_HINT_AND_DELETE, 28},
                         {0, 0, 0},
                         {RULES_CMD_FIELD_INSERT, TEXT_RULES_HINT_FIELD_INSERT, 13},
                         {RULES_CMD_FIELD_NEW, TEXT_RULES_HINT_FIELD_NEW, 27},
                         {RULES_CMD_FIELD_REMOVE, TEXT_RULES_HINT_FIELD_REMOVE, 28},
                         {RULES_CMD_FIELD_COLLECT, TEXT_RULES_HINT_FIELD_COLLECT, 14},
                         {0, 0, 0},
                         {RULES_CMD_OPERATOR_INSERT, TEXT_RULES_HINT_OPERATOR_INSERT, 13}});
    // The column names before their four commands, the operators before theirs.
    setControlTag(CBFields, 9);
    setControlTag(CBOps, 14);
}

// One mark is enough to ask for a new import. The tree and the grids set theirs on their own,
// while m_needreload covers the group editor and the import of definitions.
bool TvxPMEnvironmentRulesForm::getNeedreload() const {
    return m_needreload || m_tree->getNeedreload() || m_ruleParams->getNeedreload() ||
           m_defParams->getNeedreload();
}

void TvxPMEnvironmentRulesForm::showSelectedRule(TvxPMEnvironmentRuleInterface* Arule) {
    m_ruleParams->setRule(Arule);
    m_defParams->setRule(Arule);
    frmUpdate();
}

// Makes the grids let go of a rule that is being deleted, so that they keep no pointer to it; null
// stands for all rules. Each grid is asked separately and keeps a rule that is not concerned. The
// buttons are not refreshed here, as frmButtons and the popup handler call frmUpdate after the
// tree's action.
void TvxPMEnvironmentRulesForm::ruleDeleted(TvxPMEnvironmentRuleInterface* Arule) {
    if (!Arule || m_ruleParams->getRule() == Arule)
        m_ruleParams->setRule(nullptr);
    if (!Arule || m_defParams->getRule() == Arule)
        m_defParams->setRule(nullptr);
}

void TvxPMEnvironmentRulesForm::frmUpdate() {
    const bool selected = m_tree->isSelected();
    const bool rule = m_defParams->isRule();
    const bool row = m_defParams->isDefinitionActive();
    const bool filled = row && !m_defParams->isDefinitionEmpty();
    // A combo box without a choice has index -1, so the commands that take its current entry are
    // off then.
    const bool field = CBFields->currentIndex() >= 0;
    buttonsman->trySetEnable(RULES_CMD_COPY, selected);
    buttonsman->trySetEnable(RULES_CMD_DELETE, selected);
    buttonsdef->trySetEnable(RULES_CMD_DEF_CLEAR, rule && filled);
    // With no row active a definition can be added at once. With one active it must be filled and
    // there must be no empty definition left, so that empty ones do not pile up.
    buttonsdef->trySetEnable(RULES_CMD_DEF_ADD,
                             rule && (!row || (filled && !m_defParams->hasDefinitionEmpty())));
    buttonsdef->trySetEnable(RULES_CMD_DEF_DELETE, rule && row);
    buttonsdef->trySetEnable(RULES_CMD_AND_ADD, rule && row);
    // Removing a condition needs a filled row, while adding one above needs only an active row.
    buttonsdef->trySetEnable(RULES_CMD_AND_DELETE, rule && filled);
    buttonsdef->trySetEnable(RULES_CMD_FIELD_INSERT, field);
    buttonsdef->trySetEnable(RULES_CMD_FIELD_REMOVE, field);
    buttonsdef->trySetEnable(RULES_CMD_OPERATOR_INSERT, CBOps->currentIndex() >= 0);
}

// Maps a bar command to an action of the tree or the definition grid. The field commands hand over
// CBFields and the operator command CBOps, so the action can read or change the list; the other
// definition actions get null. An unknown command does nothing beyond the refresh.
void TvxPMEnvironmentRulesForm::frmButtons(int32_t Acommand) {
    switch (Acommand) {
    case RULES_CMD_SEARCH:
        m_tree->search(SProjectSearch->text().toStdString());
        break;
    case RULES_CMD_NEW_RULE:
        m_tree->action(RULES_ACTION_NEW_RULE);
        break;
    case RULES_CMD_COPY:
        m_tree->action(RULES_ACTION_COPY);
        break;
    case RULES_CMD_DELETE:
        // One button serves both kinds: a selected group needs the group action, and everything
        // else, including no selection, goes to the rule action.
        m_tree->action(dynamic_cast<TvxPMEnvironmentRuleGroup*>(m_tree->getSelectedrule())
                           ? RULES_ACTION_DELETE_GROUP
                           : RULES_ACTION_DELETE_RULE);
        break;
    case RULES_CMD_DELETE_ALL:
        m_tree->action(RULES_ACTION_DELETE_ALL);
        break;
    case RULES_CMD_DEF_CLEAR:
        m_defParams->action(DEF_ACTION_CLEAR, nullptr);
        break;
    case RULES_CMD_DEF_ADD:
        m_defParams->action(DEF_ACTION_ADD, nullptr);
        break;
    case RULES_CMD_DEF_DELETE:
        m_defParams->action(DEF_ACTION_DELETE, nullptr);
        break;
    case RULES_CMD_AND_ADD:
        m_defParams->action(DEF_ACTION_AND_ADD, nullptr);
        break;
    case RULES_CMD_AND_DELETE:
        m_defParams->action(DEF_ACTION_AND_DELETE, nullptr);
        break;
    case RULES_CMD_FIELD_INSERT:
        m_defParams->action(DEF_ACTION_FIELD_INSERT, CBFields);
        break;
    case RULES_CMD_FIELD_NEW:
        m_defParams->action(DEF_ACTION_FIELD_NEW, CBFields);
        break;
    case RULES_CMD_FIELD_REMOVE:
        m_defParams->action(DEF_ACTION_FIELD_REMOVE, CBFields);
        break;
    case RULES_CMD_FIELD_COLLECT:
        m_defParams->action(DEF_ACTION_FIELD_COLLECT, CBFields);
        break;
    case RULES_CMD_OPERATOR_INSERT:
        m_defParams->action(DEF_ACTION_OPERATOR_INSERT, CBOps);
        break;
    default:
        break;
    }
    // Runs after every command, as each may change the selection, the active row or the lists that
    // frmUpdate reads.
    frmUpdate();
}

// Watches the search field and the editor of the definition grid. The field is watched before the
// controllers exist, which is why m_defParams is tested first. Losing the focus is only noted
// through keepCaret, and the event still goes on to the base class.
bool TvxPMEnvironmentRulesForm::eventFilter(QObject* Awatched, QEvent* Aevent) {
    // Seen before the grid closes the editor on losing the focus.
    if (Aevent->type() == QEvent::FocusOut && m_defParams && Awatched == PVdef->edit())
        m_defParams->keepCaret();
    if (Awatched == SProjectSearch && Aevent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Aevent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            frmButtons(RULES_CMD_SEARCH);
            // The key ends here, so Enter in the search field starts a search and does not reach
            // the default button and close the dialog.
            return true;
        }
    }
    return TFormIni::eventFilter(Awatched, Aevent);
}

void TvxPMEnvironmentRulesForm::frmActions(QObject* Asender) {
    if (Asender == BGroups) {
        const TvxPMEnvironmentEditorOutcome edit = runPropertyGroupsEditor(this);
        // The choice has to be set again after the list is rebuilt, because positions may move: a
        // new active group that sorts first pushes a rule's group from choice 1 to choice 2.
        if (edit.changed) {
            m_ruleParams->updatePropertyGroups();
            m_ruleParams->showRule();
        }
        if (edit.needreload)
            m_needreload = true;
    } else if (Asender == BImport) {
        importDefinitions();
    }
    frmUpdate();
}

// Replaces the project's rules and property groups by those of a chosen file. Without a project or
// a chosen file nothing happens. The steps are ordered so that no grid points at a rule while the
// rules are exchanged.
void TvxPMEnvironmentRulesForm::importDefinitions() {
    TvxPMEnvironments* environments = projectEnvironments();
    std::string chosen;
    if (!environments || !openFileDialog(this, "", "*.vxpm", chosen, true))
        return;
    // Set inside its own block, so both read guards are released before the question is shown and
    // before the import changes the rules and groups; no lock is held while the user thinks.
    bool present;
    {
        TReadGuard rules(environments->getRules());
        TReadGuard groups(environments->getGroupProperties());
        present = environments->getRules().getRulesCount() > 0 ||
                  environments->getGroupProperties().getGroupCount() > 0;
    }
    // The question appears only when there is something to replace; any answer but yes leaves
    // everything as it was, the selection included.
    if (present && showMessageDialog(this, resourceText(TEXT_RULES_IMPORT_QUESTION), 5) != mrYes)
        return;
    // The import may free the rules, so the selection and both grids drop their pointers first.
    // When the import then fails, the definitions are still there but nothing is selected.
    m_tree->deselect();
    m_ruleParams->setRule(nullptr);
    m_defParams->setRule(nullptr);
    // The present definitions go only once the chosen file has proved usable.
    if (environments->importDefinitions(chosen, true)) {
        m_needreload = true;
    } else {
        const std::string message = resourceText(TEXT_RULES_IMPORT_UNREADABLE, {chosen});
        logProjectLine(PROCESSLOG_ERROR, message);
        showMessageDialog(this, message, 1);
    }
    // Runs after a failed import too, since the tree was deselected in either case. The group
    // choices, field names and operators are built anew before the tree is loaded.
    m_ruleParams->updatePropertyGroups();
    m_defParams->updatePropertyFields(CBFields);
    m_defParams->updatePropertyOps(CBOps);
    m_tree->load();
    update();
}

// Adds the width of the tree pane to what the base class stores for the window.
void TvxPMEnvironmentRulesForm::iniTags(TXMLTag& Axmltag, int32_t Amode, int32_t Aflags) {
    TFormIni::iniTags(Axmltag, Amode, Aflags);
    if (Amode == INI_SAVE) {
        Axmltag.setParamInt("pmanwidth", Pman->width());
        return;
    }
    // Without a stored width the present one is the default, so the pane stays as it is. value(0)
    // gives 0 for an empty list, and the test below then leaves the splitter alone.
    const int32_t width = Axmltag.getParamInt("pmanwidth", Sman->sizes().value(0));
    // The right pane gets what remains: with a splitter 766 wide, a handle of 6 and a stored width
    // of 280 it is 480. A stored width larger than the splitter would make the rest negative, so
    // it is kept at 1 or more.
    if (width > 0)
        Sman->setSizes({width, std::max(Sman->width() - width - Sman->handleWidth(), 1)});
}

} // namespace vx
