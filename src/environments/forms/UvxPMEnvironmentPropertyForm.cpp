/*
 * Runs the editing of one environment node. setEnvironment copies the node's own style into a
 * working copy and binds the grid page to it; grid edits then go through frmChanged, and button or
 * rule choices through frmAction. makeEnvironment writes the name, rule and style back, and
 * finishEnvironment reloads either the whole tree or the node alone. Two flags carry the need for
 * that, m_globalneedreload from the group and rule editors and m_needreload from a new rule
 * choice, and the page adds its own request.
 */
#include "environments/forms/UvxPMEnvironmentPropertyForm.h"

#include "core/UTrustee.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/forms/UvxPMEnvironmentParams.h"
#include "environments/forms/UvxPMEnvironmentPropertyGroupsForm.h"
#include "environments/import/UvxPMEnvironmentGroupImport.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/UButtonOwn.h"
#include "ui/paramview/UParamViewOwn.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace vx {

namespace {

constexpr int32_t RANGE_SYMBOL = 73;

// Depth first in list order: the members of each rule group that the rule choice offers.
void collectRules(TvxPMEnvironmentRuleGroup& Agroup, const TvxPMEnvironmentRuleInterface* Aselected,
                  std::vector<TvxPMEnvironmentRuleInterface*>& Arules) {
    // The members are copied under the lock and visited after it is released, so a nested group is
    // locked without its parent's lock being held.
    std::vector<TvxPMEnvironmentRuleInterface*> members;
    {
        TReadGuard guard(Agroup);
        for (int32_t i = 1; i <= Agroup.getRulesCount(); ++i)
            members.push_back(Agroup.getRule(i));
    }
    for (TvxPMEnvironmentRuleInterface* member : members) {
        // A plain rule is offered only when it is the selected one, so that the current rule has
        // an item. A group with one catch-all and one plain rule gives two entries, the group and
        // the catch-all, or three if the plain rule is selected.
        auto* group = dynamic_cast<TvxPMEnvironmentRuleGroup*>(member);
        if (group != nullptr || member->isCatchAll() || member == Aselected)
            Arules.push_back(member);
        if (group != nullptr)
            collectRules(*group, Aselected, Arules);
    }
}

} // namespace

TvxPMEnvironmentPropertyForm::TvxPMEnvironmentPropertyForm(QWidget* Aowner) : TFormIni(Aowner) {
    setObjectName("vxPMEnvironmentPropertyForm");
    setWindowTitle("IDS_FVXPMENVPRP_C");
    m_inifile = dialogStateFile();
    auto* grid = new QGridLayout(this);
    STname = addLabel(this, "STname", "IDS_FVXPMENVPRP_STname_C");
    Sname = addEdit(this, "Sname");
    STrule = addLabel(this, "STrule", "IDS_FVXPMENVPRP_STrule_C");
    CBrule = addList(this, "CBrule", nullptr);
    Pprop = new QWidget(this);
    Pprop->setObjectName("Pprop");
    BCut = new TButtonOwn(Pprop);
    BCut->setObjectName("BCut");
    loadSymbols(IL1, 1, true);
    BCut->images = &IL1;
    BCut->imageidx = RANGE_SYMBOL;
    BCut->Hint = "IDS_FvxPMENVPRP_BCut_H";
    BCut->showhint = true;
    BCut->setFixedSize(TForm_::apGetDPIScaled(26), TForm_::apGetDPIScaled(26));
    pv = new TParamViewOwn(Pprop);
    pv->setObjectName("pv");
    pv->setMinimumSize(TForm_::apGetDPIScaled(380), TForm_::apGetDPIScaled(320));
    auto* prop = new QGridLayout(Pprop);
    prop->setContentsMargins(0, 0, 0, 0);
    prop->addWidget(BCut, 0, 0, Qt::AlignLeft);
    prop->addWidget(pv, 1, 0);
    BGroups = new TButtonOwn(this);
    BGroups->setObjectName("BGroups");
    BGroups->caption = "IDS_FvxPMENVPRP_BGroups_C";
    BRules = new TButtonOwn(this);
    BRules->setObjectName("BRules");
    BRules->caption = "IDS_FvxPMENVPRP_BRules_C";
    for (TButtonOwn* button : {BGroups, BRules})
        button->setMinimumSize(TForm_::apGetDPIScaled(120), TForm_::apGetDPIScaled(26));
    // Hidden rows collapse, so the grid moves up under what is left above it.
    grid->addWidget(STname, 0, 0);
    grid->addWidget(Sname, 0, 1, 1, 2);
    grid->addWidget(STrule, 1, 0);
    grid->addWidget(CBrule, 1, 1, 1, 2);
    grid->addWidget(Pprop, 2, 0, 1, 3);
    grid->addWidget(BGroups, 3, 0);
    grid->addWidget(BRules, 3, 1, Qt::AlignLeft);
    // A grown dialog widens its fields, never the labels' column or the buttons below it.
    grid->setColumnStretch(2, 1);
    addOkCancel(this, grid, BOK, BCancel, "IDS_FvxPMENVPRP_BOK_C", "IDS_FvxPMENVPRP_BCancel_C");
    setTranslation();

    m_params = std::make_unique<TvxPMEnvironmentParams>(this, pv);
    m_property = std::make_unique<TvxPMEnvironmentProperty>();
    for (TButtonOwn* button : {BCut, BGroups, BRules})
        button->OnClick = [this](QObject* Asender) { frmAction(Asender); };
    // The activated signal comes from a choice by the user and not from setCurrentIndex(), so
    // filling the list in updateRules() does not ask for a reload.
    connect(CBrule, &QComboBox::activated, this, [this] { frmAction(CBrule); });
    pv->OnChangedData = [this](QObject*) { frmChanged(); };
    iniFormAction(INI_LOAD, INI_POSITION | INI_SIZE);
}

TvxPMEnvironmentPropertyForm::~TvxPMEnvironmentPropertyForm() {
    iniFormAction(INI_SAVE, INI_POSITION | INI_SIZE);
    // The page refers to the working style and to the grid.
    m_params.reset();
}

// Item 0 gives the null stored in front of the rules; -1, which an empty combo box reports, gives
// null too.
TvxPMEnvironmentRuleInterface* TvxPMEnvironmentPropertyForm::ruleAt(int32_t Aindex) const {
    return Aindex >= 0 && Aindex < static_cast<int32_t>(m_rules.size()) ? m_rules[static_cast<size_t>(Aindex)]
                                                                        : nullptr;
}

// Aenvironment must not be null, as it is dereferenced at once. The node's own reload flag is
// cleared but m_globalneedreload is not, so a request from an editor outlasts a change of node.
void TvxPMEnvironmentPropertyForm::setEnvironment(TvxPMEnvironmentInterface* Aenvironment, bool Aeditname) {
    m_environment = Aenvironment;
    {
        TReadGuard guard(*Aenvironment);
        m_setname = Aeditname;
        auto* import = dynamic_cast<TvxPMEnvironmentGroupImportAbstract*>(Aenvironment);
        m_setrule = import != nullptr;
        BRules->setVisible(m_setrule);
        STrule->setVisible(m_setrule);
        CBrule->setVisible(m_setrule);
        if (m_setrule)
            updateRules(import->getRuleroot());
        STname->setVisible(m_setname);
        Sname->setVisible(m_setname);
        if (m_setname)
            Sname->setText(QString::fromStdString(Aenvironment->getNameProperty()));
    }
    // makeEnvironment() may have moved the working copy into the node, so using the dialog again
    // needs a new one.
    if (!m_property)
        m_property = std::make_unique<TvxPMEnvironmentProperty>();
    {
        TWriteGuard guard(*m_property);
        if (const TvxPMEnvironmentProperty* own = Aenvironment->getProperties()) {
            TReadGuard ownGuard(*Aenvironment);
            m_property->assign(*own);
        } else {
            m_property->reset();
        }
        // Cleared after the copy is filled, so that makeEnvironment() takes only later edits for
        // changes.
        m_property->setUnChanged();
    }
    m_params->setEnvironment(Aenvironment);
    m_params->setProperty(m_property.get());
    m_needreload = false;
    frmUpdate();
}

// Keeps m_rules and the items of CBrule at equal positions, with null at 0 for "no rule". If the
// tree gives two rules and Aselected is the second, m_rules is null, first, second and item 2 is
// chosen. Item 0 stays chosen when Aselected is null or not found.
void TvxPMEnvironmentPropertyForm::updateRules(TvxPMEnvironmentRuleInterface* Aselected) {
    m_rules.assign(1, nullptr);
    if (TvxPMEnvironments* environments = projectEnvironments())
        collectRules(environments->getRules(), Aselected, m_rules);
    CBrule->clear();
    CBrule->addItem(QString::fromStdString(resourceText(TEXT_ENVPRP_NO_RULE)));
    int32_t selected = 0;
    for (size_t i = 1; i < m_rules.size(); ++i) {
        CBrule->addItem(QString::fromStdString(m_rules[i]->getNamePath()));
        if (m_rules[i] == Aselected && selected == 0)
            selected = static_cast<int32_t>(i);
    }
    CBrule->setCurrentIndex(selected);
}

void TvxPMEnvironmentPropertyForm::makeEnvironment() {
    TvxPMEnvironmentInterface& node = *m_environment;
    TWriteGuard guard(node);
    if (m_setname)
        node.setName(Sname->text().toStdString());
    // m_setrule comes from the same cast in setEnvironment(), so the reference cast, which throws
    // on a wrong type, fits here.
    if (m_setrule)
        dynamic_cast<TvxPMEnvironmentGroupImportAbstract&>(node).setRuleroot(ruleAt(CBrule->currentIndex()));
    // An unedited style leaves the node's own as it is. After an edit, a copy without definitions
    // removes the node's style, an existing style is overwritten in place, and otherwise the copy
    // itself passes to the node.
    if (!m_property || !m_property->getChanged())
        return;
    if (!m_property->hasDefinition()) {
        node.setProperties(nullptr);
    } else if (TvxPMEnvironmentProperty* own = node.getProperties()) {
        TWriteGuard ownGuard(*own);
        own->assign(*m_property);
    } else {
        // m_property is null from here on, so the next setEnvironment() has to create a new
        // working copy.
        node.setProperties(std::move(m_property));
    }
}

// A request from the editors wins even when the dialog was cancelled. It reloads from the root,
// and the single node is then not handled separately.
bool TvxPMEnvironmentPropertyForm::finishEnvironment(bool Acanceled) {
    if (m_globalneedreload) {
        TvxPMEnvironments* environments = projectEnvironments();
        if (environments == nullptr)
            return false;
        TvxPMEnvironmentGroup& root = environments->getRoot();
        TBusyCursor busy;
        TWriteGuard guard(root);
        root.reload();
        return true;
    }
    if (Acanceled || (!m_params->needreload() && !m_needreload))
        return false;
    TBusyCursor busy;
    TWriteGuard guard(*m_environment);
    // Groups and single imports reload through separate base classes; for a node of another kind
    // nothing is reloaded and the result is false.
    if (auto* group = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(m_environment)) {
        group->reload();
        return true;
    }
    if (auto* leaf = dynamic_cast<TvxPMEnvironmentImportAbstract*>(m_environment)) {
        leaf->reload();
        return true;
    }
    return false;
}

void TvxPMEnvironmentPropertyForm::frmChanged() {
    m_params->changedData(pv->selected());
    frmUpdate();
}

void TvxPMEnvironmentPropertyForm::frmUpdate() {
    BCancel->setEnabled(m_params->canCancel());
}

void TvxPMEnvironmentPropertyForm::frmAction(QObject* Asender) {
    if (Asender == BCut) {
        m_params->setExtends();
    } else if (Asender == BGroups) {
        const TvxPMEnvironmentEditorOutcome outcome = runPropertyGroupsEditor(this);
        if (outcome.changed)
            m_params->updatePropertyGroups();
        // Combined with the old value, so that a later editor run without a request does not drop
        // an earlier one.
        m_globalneedreload = m_globalneedreload || outcome.needreload;
    } else if (Asender == BRules) {
        // The editor may delete the chosen rule: it is found again by its id.
        const TvxPMEnvironmentRuleInterface* chosen = ruleAt(CBrule->currentIndex());
        const TGUID chosenId = chosen != nullptr ? chosen->getId() : TGUID{};
        // Once the editor has run, chosen may point to a deleted rule, so from here on it is only
        // compared with null.
        const TvxPMEnvironmentEditorOutcome outcome = runRulesEditor(this);
        m_params->updatePropertyGroups();
        TvxPMEnvironments* environments = projectEnvironments();
        // The list is rebuilt even with no rule chosen, since m_rules may still hold pointers to
        // rules the editor deleted.
        if (m_setrule)
            updateRules(chosen != nullptr && environments != nullptr
                            ? environments->getRules().search(chosenId, true)
                            : nullptr);
        m_globalneedreload = m_globalneedreload || outcome.needreload;
    } else if (Asender == CBrule) {
        m_needreload = true;
    }
    frmUpdate();
}

} // namespace vx
