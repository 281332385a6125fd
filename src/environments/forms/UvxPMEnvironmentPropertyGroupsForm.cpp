/*
 * Runs a modal editor in which the grid never touches a project group directly: it edits
 * m_property, a working copy. The tree's selection events drive the exchange, storing the copy
 * into the group that loses the selection and loading the one that gains it. Button bars, the
 * search field and the tree's mouse events end in the frm methods, which refresh the enabled
 * buttons. Two flags, m_updategroups and m_needreload, collect what the caller has to refresh
 * afterwards. The tree object must exist before the first load of the copy and is saved in the
 * destructor.
 */
#include "environments/forms/UvxPMEnvironmentPropertyGroupsForm.h"

#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/forms/UvxPMEnvironmentPropertyGroupGrid.h"
#include "environments/forms/UvxPMEnvironmentPropertyGroupTree.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonBarOwn.h"
#include "ui/UButtonOwn.h"
#include "ui/UMsgDlgForm.h"
#include "ui/UPanel.h"
#include "ui/paramview/UParamViewOwn.h"
#include "ui/trees/UTreeViewOwn.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>
#include <utility>

namespace vx {

namespace {

constexpr int32_t MESSAGE_YES_NO = 5;
constexpr int32_t ANSWER_YES = 6;
constexpr int32_t FORM_STATE = INI_POSITION | INI_SIZE;

// The function-local static is built on first use, and the reference lets the setter exchange it.
// An editor reads it once, in its constructor, so a later exchange affects only editors made after
// it.
TvxPMEnvironmentPropertyGroupGridFactory& gridFactory() {
    static TvxPMEnvironmentPropertyGroupGridFactory factory = [](TParamViewOwn& Agrid) {
        return std::make_unique<TvxPMEnvironmentPropertyGroupGrid>(Agrid);
    };
    return factory;
}

// Null when the project has no environments; callers test for that before they ask the user or
// take a lock.
TvxPMEnvironmentPropertyGroups* projectGroups() {
    TvxPMEnvironments* environments = projectEnvironments();
    return environments != nullptr ? &environments->getGroupProperties() : nullptr;
}

TButtonBarOwn* addBar(QWidget* Aparent, const char* Aname, const TImageList& Aimages) {
    auto* bar = new TButtonBarOwn(Aparent);
    bar->setObjectName(Aname);
    bar->setFixedHeight(TForm_::apGetDPIScaled(26));
    bar->SetImages(&Aimages);
    return bar;
}

// A panel holding Atop above Arest, which takes the remaining height.
TPanelOwn* stackPanel(QWidget* Aparent, const char* Aname, QWidget* Atop, QWidget* Arest) {
    auto* panel = new TPanelOwn(Aparent);
    panel->setObjectName(Aname);
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(0, 0, 0, 0);
    // Adding a widget to the layout makes the panel its Qt parent. That is how the bars, the tree
    // and the grid, all created with a null parent, get an owner.
    stack->addWidget(Atop);
    stack->addWidget(Arest, 1);
    return panel;
}

void addButton(TButtonBarOwn* Abar, int32_t Acommand, int32_t Aimage, int32_t Ahint) {
    Abar->buttons().add(
        std::make_unique<TButtonBarViewEntryButton>(Acommand, Aimage, resourceText(Ahint), "", "", 0, -1, 0));
}

} // namespace

TvxPMEnvironmentPropertyGroupGridFactory
setPropertyGroupGridFactory(TvxPMEnvironmentPropertyGroupGridFactory Amaker) {
    // Handing back the old maker lets a caller put it back later. An empty function is accepted
    // too: editors then run without a grid controller.
    return std::exchange(gridFactory(), std::move(Amaker));
}

TvxPMEnvironmentPropertyGroupsForm::TvxPMEnvironmentPropertyGroupsForm(QWidget* Aowner)
    : TFormIni(Aowner), m_property(std::make_unique<TvxPMEnvironmentPropertyGroup>()) {
    setObjectName("vxPMEnvironmentPropertyGroupsForm");
    setWindowTitle("IDS_FVXPMENVPRPGS_C");
    m_inifile = dialogStateFile();
    loadSymbols(IL1, 1, true);

    auto* layout = new QVBoxLayout(this);
    Pdata = new TPanelOwn(this);
    Pdata->setObjectName("Pdata");
    auto* data = new QHBoxLayout(Pdata);
    data->setContentsMargins(0, 0, 0, 0);
    Sman = new QSplitter(Qt::Horizontal, Pdata);
    Sman->setObjectName("Sman");
    Sman->setChildrenCollapsible(false);
    data->addWidget(Sman);

    buttonsman = addBar(nullptr, "buttonsman", IL1);
    SProjectSearch = new QLineEdit(buttonsman);
    SProjectSearch->setObjectName("SProjectSearch");
    SProjectSearch->setToolTip("IDS_FvxPMENVPRPGS_BSearch_H");
    SProjectSearch->setFixedWidth(TForm_::apGetDPIScaled(120));
    TVman = new TTreeViewOwn(nullptr);
    TVman->setObjectName("TVman");
    TVman->setMinimumSize(TForm_::apGetDPIScaled(200), TForm_::apGetDPIScaled(300));
    TVman->DragEnableMode = TTreeViewOwnDragEnableMode::tvoDragEnableModeEnabled;
    Pman = stackPanel(Sman, "Pman", buttonsman, TVman);
    buttonspv = addBar(nullptr, "buttonspv", IL1);
    PV = new TParamViewOwn(nullptr);
    PV->setObjectName("PV");
    PV->setMinimumSize(TForm_::apGetDPIScaled(300), TForm_::apGetDPIScaled(300));
    PV->DragEnableMode = TParamViewOwnDragEnableMode::pvoDragEnableModeDisabled;
    Pprop = stackPanel(Sman, "Pprop", buttonspv, PV);
    Sman->addWidget(Pman);
    Sman->addWidget(Pprop);

    Pbuttons = new TPanelOwn(this);
    Pbuttons->setObjectName("Pbuttons");
    auto* bottom = new QHBoxLayout(Pbuttons);
    bottom->addStretch(1);
    BOK = new TButtonOwn(Pbuttons);
    BOK->setObjectName("BOK");
    BOK->caption = "IDS_FvxPMENVPRPGS_BOK_C";
    BOK->Default = true;
    BOK->modalresult = DIALOG_OK;
    BOK->setMinimumSize(TForm_::apGetDPIScaled(90), TForm_::apGetDPIScaled(26));
    bottom->addWidget(BOK);
    layout->addWidget(Pdata, 1);
    layout->addWidget(Pbuttons);
    setTranslation();

    // The search field stands between the search button and the group commands.
    addButton(buttonsman, PGROUPS_SEARCH, 14, TEXT_PGROUPS_SEARCH_H);
    setControlTag(SProjectSearch, 2);
    addButton(buttonsman, PGROUPS_NEW, 0, TEXT_PGROUPS_NEW_H);
    addButton(buttonsman, PGROUPS_COPY, 12, TEXT_PGROUPS_COPY_H);
    addButton(buttonsman, PGROUPS_DELETE, 30, TEXT_PGROUPS_DELETE_H);
    buttonsman->buttons().add();
    addButton(buttonsman, PGROUPS_CLEAR, 123, TEXT_PGROUPS_CLEAR_H);
    addButton(buttonspv, PGROUPS_RANGE, 73, TEXT_PGROUPS_RANGE_H);
    // Both bars share one handler, so command numbers must stay distinct across the two bars.
    for (TButtonBarOwn* bar : {buttonsman, buttonspv})
        bar->OnButtonclick = [this](QObject*, int32_t Acommand, TObject*) { frmButtons(Acommand); };
    QObject::connect(SProjectSearch, &QLineEdit::returnPressed, this, [this] { frmButtons(PGROUPS_SEARCH); });

    // With an empty maker m_params stays null, which is why its uses elsewhere in the form test it
    // first.
    if (const TvxPMEnvironmentPropertyGroupGridFactory& maker = gridFactory())
        m_params = maker(*PV);
    m_tree = std::make_unique<TvxPMEnvironmentPropertyGroupTree>(this, *TVman);
    // Needs m_tree, because the call ends in frmUpdate, which asks the tree about its selection.
    // The selection events are attached only afterwards.
    loadWorkingCopy(nullptr);
    m_tree->onBeforeSelect = [this](TvxPMEnvironmentPropertyGroup* Agroup) { storeWorkingCopy(Agroup); };
    m_tree->onSelect = [this](TvxPMEnvironmentPropertyGroup* Agroup) { loadWorkingCopy(Agroup); };
    PV->OnChangedData = [this](QObject*) { frmChanged(); };
    TVman->OnCheckClick = [this](QObject*, TTreeViewEntry* Aentry, int32_t) { frmCheck(Aentry); };
    TVman->OnDblClick = [this](QObject*) { m_tree->rename(TVman->selected()); };
    TVman->OnRightClick = [this](QObject*) {
        const int32_t command = m_tree->popup();
        if (command == PGTREE_MENU_SWITCH_ON || command == PGTREE_MENU_SWITCH_OFF)
            m_updategroups = true;
        // A menu command can create or delete a folder, which changes whether the delete button
        // applies.
        frmUpdate();
    };
    m_tree->load();
    setDark();
    // Both flags start from zero once the tree is loaded, so that they report only what happens
    // while the editor is in use.
    m_updategroups = false;
    m_needreload = false;
    iniFormAction(INI_LOAD, FORM_STATE);
    frmUpdate();
}

// Saves the tree while its entries still exist. The widgets are Qt children and are destroyed by
// the base class after this body, so their handlers are detached before m_tree and m_params go; a
// late event would otherwise call into a destroyed object. The working copy is not written here:
// ShowModal does that.
TvxPMEnvironmentPropertyGroupsForm::~TvxPMEnvironmentPropertyGroupsForm() {
    m_tree->save();
    iniFormAction(INI_SAVE, FORM_STATE);
    TVman->OnCheckClick = nullptr;
    TVman->OnDblClick = nullptr;
    TVman->OnRightClick = nullptr;
    PV->OnChangedData = nullptr;
    m_tree.reset();
    m_params.reset();
}

void TvxPMEnvironmentPropertyGroupsForm::iniTags(TXMLTag& Axmltag, int32_t Amode, int32_t Aflags) {
    TFormIni::iniTags(Axmltag, Amode, Aflags);
    if (Amode == INI_SAVE) {
        Axmltag.setParamInt("pmanwidth", Pman->width());
    } else if (Amode == INI_LOAD && Axmltag.hasParam("pmanwidth")) {
        // The width is only remembered here, raised to the panel's minimum if it is smaller;
        // showEvent applies it.
        m_pmanwidth = std::max(Axmltag.getParamInt("pmanwidth", 0), Pman->minimumWidth());
    }
}

void TvxPMEnvironmentPropertyGroupsForm::showEvent(QShowEvent* Aevent) {
    TFormIni::showEvent(Aevent);
    if (m_pmanwidth <= 0)
        return;
    // The stored width goes to the tree and the rest to the grid: sizes of 200 and 700 with a
    // stored 260 become 260 and 640. A stored width beyond the total gives the grid 0 rather than
    // a negative size.
    const QList<int> sizes = Sman->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    Sman->setSizes({m_pmanwidth, std::max(total - m_pmanwidth, 0)});
    // Zero marks the width as applied, so showing the form again keeps the position the user gave
    // the splitter.
    m_pmanwidth = 0;
}

int32_t TvxPMEnvironmentPropertyGroupsForm::ShowModal() {
    const int32_t result = exec();
    // Runs whatever the result is, so closing the dialog without the OK button writes the last
    // edit as well.
    storeWorkingCopy(m_tree->selected());
    return result;
}

// Does nothing for null or an unchanged copy, so merely walking through the entries leaves the
// groups untouched. Both locks end with the inner block, before the tree entry is refreshed from
// the group.
void TvxPMEnvironmentPropertyGroupsForm::storeWorkingCopy(TvxPMEnvironmentPropertyGroup* Agroup) {
    if (Agroup == nullptr)
        return;
    {
        TReadGuard copy(*m_property);
        if (!m_property->getChanged())
            return;
        TWriteGuard guard(*Agroup);
        Agroup->assign(*m_property);
    }
    // Counted only when a change is really written, and never taken back while the form lives.
    if (m_params && m_params->needreload())
        m_needreload = true;
    m_tree->update(Agroup);
}

void TvxPMEnvironmentPropertyGroupsForm::loadWorkingCopy(TvxPMEnvironmentPropertyGroup* Agroup) {
    if (Agroup != nullptr) {
        TReadGuard guard(*Agroup);
        TWriteGuard copy(*m_property);
        m_property->assign(*Agroup);
        // Clears the mark that filling the copy may leave, so that only later edits count as
        // changes for storeWorkingCopy.
        m_property->setUnChanged();
    }
    m_shown = Agroup != nullptr;
    // The grid receives the working copy, not the group. For null the copy keeps its old content,
    // but m_shown and the empty grid put it out of use.
    if (m_params)
        m_params->showGroup(m_shown ? m_property.get() : nullptr);
    frmUpdate();
}

// Must follow whatever changes the selection or a folder's content. A folder enables the delete
// button only while it is empty.
void TvxPMEnvironmentPropertyGroupsForm::frmUpdate() {
    buttonsman->trySetEnable(PGROUPS_COPY, m_tree->isGroupSelected());
    buttonsman->trySetEnable(PGROUPS_DELETE, m_tree->isGroupSelected() || m_tree->isEmptyFolderSelected());
    buttonspv->trySetEnable(PGROUPS_RANGE, m_shown);
}

// An ordinary edit stops after reaching the working copy. A rename goes on at once: first into the
// group, then into the tree, which takes its caption from the group. The rename mark is reset
// last.
void TvxPMEnvironmentPropertyGroupsForm::frmChanged() {
    if (!m_params)
        return;
    m_params->changed();
    if (!m_params->renamed())
        return;
    storeWorkingCopy(m_tree->selected());
    m_tree->update();
    m_params->resetRenamed();
    m_updategroups = true;
}

void TvxPMEnvironmentPropertyGroupsForm::frmCheck(TTreeViewEntry* Aentry) {
    m_tree->check(Aentry);
    // The working copy follows, so that writing it back keeps the new state.
    TvxPMEnvironmentPropertyGroup* group = m_tree->getGroup(Aentry);
    if (group != nullptr && group == m_tree->selected()) {
        TWriteGuard copy(*m_property);
        // Following the check box must not count as an edit of its own, yet must not hide one
        // already pending; the old mark is therefore kept and restored if it was clear.
        const bool changed = m_property->getChanged();
        m_property->setActive((Aentry->flags & PGTREE_CHECKED) != 0);
        if (!changed)
            m_property->setUnChanged();
    }
    m_updategroups = true;
}

bool TvxPMEnvironmentPropertyGroupsForm::confirmed(const std::string& Aquestion) {
    return showMessageDialog(this, Aquestion, MESSAGE_YES_NO) == ANSWER_YES;
}

void TvxPMEnvironmentPropertyGroupsForm::copySelected() {
    TvxPMEnvironmentPropertyGroup* source = m_tree->selected();
    if (source == nullptr)
        return;
    // Pending edits go into the source first, otherwise the clone would lack them.
    storeWorkingCopy(source);
    std::unique_ptr<TvxPMEnvironmentPropertyGroup> copy;
    {
        TReadGuard guard(*source);
        copy = source->clone();
        copy->setName(resourceText(TEXT_COPY_OF, {source->getName()}));
    }
    m_tree->addAtSelection(std::move(copy));
    m_updategroups = true;
}

// Without a selected group this handles a folder, and only an empty one. For a group the name is
// copied out under a short read lock, so no lock is held while the question is open.
void TvxPMEnvironmentPropertyGroupsForm::deleteSelected() {
    TvxPMEnvironmentPropertyGroup* group = m_tree->selected();
    if (group == nullptr) {
        const std::string folder = m_tree->selectedFolderName();
        if (m_tree->isEmptyFolderSelected() &&
            confirmed(resourceText(TEXT_PGROUPS_ASK_DELETE_FOLDER, {folder})))
            m_tree->deleteSelectedEmptyFolder();
        return;
    }
    std::string name;
    {
        TReadGuard guard(*group);
        name = group->getName();
    }
    TvxPMEnvironmentPropertyGroups* groups = projectGroups();
    if (groups == nullptr || !confirmed(resourceText(TEXT_PGROUPS_ASK_DELETE, {name})))
        return;
    // The tree drops its pointer before the group dies, so no selection event can pass on a
    // deleted group. Edits still pending in the working copy are dropped with it.
    m_tree->forgetSelected();
    {
        TWriteGuard guard(*groups);
        groups->deleteGroup(group);
    }
    m_updategroups = true;
    m_tree->update();
    loadWorkingCopy(nullptr);
}

void TvxPMEnvironmentPropertyGroupsForm::deleteAll() {
    TvxPMEnvironmentPropertyGroups* groups = projectGroups();
    if (groups == nullptr || !confirmed(resourceText(TEXT_PGROUPS_ASK_CLEAR)))
        return;
    // Clearing sends no selection events, so the working copy is not written into a group that is
    // about to go.
    m_tree->clear();
    {
        TWriteGuard guard(*groups);
        groups->clear();
    }
    m_updategroups = true;
    TVman->update();
    loadWorkingCopy(nullptr);
}

// Common entry for both bars and for Enter in the search field. The buttons are refreshed after
// each command, since most of them can move the selection.
void TvxPMEnvironmentPropertyGroupsForm::frmButtons(int32_t Acommand) {
    switch (Acommand) {
    case PGROUPS_SEARCH:
        m_tree->search(SProjectSearch->text().toStdString());
        break;
    case PGROUPS_NEW:
        m_tree->addAtSelection(
            std::make_unique<TvxPMEnvironmentPropertyGroup>(resourceText(TEXT_PGROUPS_NEW_NAME)));
        m_updategroups = true;
        break;
    case PGROUPS_COPY:
        copySelected();
        break;
    case PGROUPS_DELETE:
        deleteSelected();
        break;
    case PGROUPS_RANGE:
        // Tested again because the command can arrive by a direct call, past the disabled button.
        if (m_shown && m_params)
            m_params->setExtends();
        break;
    case PGROUPS_CLEAR:
        deleteAll();
        break;
    default:
        break;
    }
    frmUpdate();
}

} // namespace vx
