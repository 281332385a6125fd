#pragma once

// The dialog that edits an environment node: its name, for import groups the rule that
// splits the import, and the node's own style values, which it edits in a working copy and
// hands back on OK. Afterwards it reloads what the changes made stale.

#include "environments/forms/UvxPMEnvironmentEditors.h"
#include "ui/UFormIni.h"
#include "ui/UPalette.h"

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace vx {

class TButtonOwn;
class TParamViewOwn;
class TvxPMEnvironmentInterface;
class TvxPMEnvironmentParams;
class TvxPMEnvironmentProperty;
class TvxPMEnvironmentRuleInterface;

class TvxPMEnvironmentPropertyForm : public TFormIni {
public:
    explicit TvxPMEnvironmentPropertyForm(QWidget* Aowner);
    ~TvxPMEnvironmentPropertyForm() override;

    QLabel* STname;
    QLineEdit* Sname;
    QLabel* STrule;
    QComboBox* CBrule;
    QWidget* Pprop;
    TButtonOwn* BCut;
    TParamViewOwn* pv;
    TButtonOwn* BGroups;
    TButtonOwn* BRules;
    TButtonOwn* BOK;
    TButtonOwn* BCancel;
    // The program's symbols; BCut shows the range symbol.
    TImageList IL1;

    TvxPMEnvironmentParams& params() const { return *m_params; }
    // The working copy of the node's own style values; null once handed to the node.
    TvxPMEnvironmentProperty* workingProperty() const { return m_property.get(); }
    // The rule behind an item of CBrule; null for the first.
    TvxPMEnvironmentRuleInterface* ruleAt(int32_t Aindex) const;

    // Fills the dialog from the node; with Aeditname its name can be edited.
    void setEnvironment(TvxPMEnvironmentInterface* Aenvironment, bool Aeditname);
    // Writes the name, the rule and the working style into the node (after OK).
    void makeEnvironment();
    // Reloads what the dialog's changes made stale; true when something was reloaded.
    bool finishEnvironment(bool Acanceled);

    void frmChanged();
    void frmUpdate();
    void frmAction(QObject* Asender);

private:
    // Lists "no rule", every rule group and catch-all rule and Aselected, choosing Aselected.
    void updateRules(TvxPMEnvironmentRuleInterface* Aselected);

    TvxPMEnvironmentInterface* m_environment = nullptr; // not owned
    bool m_setname = false;
    bool m_setrule = false;
    bool m_globalneedreload = false;
    bool m_needreload = false;
    std::unique_ptr<TvxPMEnvironmentProperty> m_property;
    std::unique_ptr<TvxPMEnvironmentParams> m_params;
    std::vector<TvxPMEnvironmentRuleInterface*> m_rules; // parallel to CBrule, not owned
};

} // namespace vx
