#pragma once

// The rules editor: the project's rule tree on the left, the chosen rule's name, property
// group and definitions on the right, and the ways to the property groups and to the
// definitions of another project.

#include "ui/UFormIni.h"
#include "ui/UPalette.h"

#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;

namespace vx {

class TButtonBarOwn;
class TButtonOwn;
class TEmptyPanel;
class TPanelOwn;
class TParamViewOwn;
class TSplitterC;
class TTreeViewOwn;
class TvxPMEnvironmentDefParams;
class TvxPMEnvironmentRuleInterface;
class TvxPMEnvironmentRuleParams;
class TvxPMEnvironmentRulesTree;

// Button commands of the two bars.
inline constexpr int32_t RULES_CMD_SEARCH = 1;
inline constexpr int32_t RULES_CMD_NEW_RULE = 2;
inline constexpr int32_t RULES_CMD_COPY = 3;
inline constexpr int32_t RULES_CMD_DELETE = 4;
inline constexpr int32_t RULES_CMD_DELETE_ALL = 5;
inline constexpr int32_t RULES_CMD_DEF_CLEAR = 11;
inline constexpr int32_t RULES_CMD_DEF_ADD = 12;
inline constexpr int32_t RULES_CMD_DEF_DELETE = 13;
inline constexpr int32_t RULES_CMD_AND_ADD = 14;
inline constexpr int32_t RULES_CMD_AND_DELETE = 15;
inline constexpr int32_t RULES_CMD_FIELD_INSERT = 16;
inline constexpr int32_t RULES_CMD_FIELD_NEW = 17;
inline constexpr int32_t RULES_CMD_FIELD_REMOVE = 18;
inline constexpr int32_t RULES_CMD_FIELD_COLLECT = 19;
inline constexpr int32_t RULES_CMD_OPERATOR_INSERT = 20;

class TvxPMEnvironmentRulesForm : public TFormIni {
public:
    explicit TvxPMEnvironmentRulesForm(QWidget* Aowner);
    ~TvxPMEnvironmentRulesForm() override;

    TEmptyPanel* Pdata;
    TSplitterC* Sman;
    TPanelOwn* Pprop;
    TParamViewOwn* PVprop;
    TPanelOwn* Pdef;
    TButtonBarOwn* buttonsdef;
    QComboBox* CBOps;
    QComboBox* CBFields;
    TParamViewOwn* PVdef;
    TPanelOwn* Pman;
    TButtonBarOwn* buttonsman;
    QLineEdit* SProjectSearch;
    TTreeViewOwn* TVman;
    TPanelOwn* Pbuttons;
    TButtonOwn* BOK;
    TButtonOwn* BGroups;
    TButtonOwn* BImport;

    // The environments must be split again: the dialog, the tree or a panel changed what
    // decides it.
    bool getNeedreload() const;
    TvxPMEnvironmentRuleParams& ruleParams() const { return *m_ruleParams; }
    TvxPMEnvironmentDefParams& defParams() const { return *m_defParams; }
    TvxPMEnvironmentRulesTree& tree() const { return *m_tree; }
    const TImageList& images() const { return m_IL1; }

    void frmUpdate();
    void frmButtons(int32_t Acommand);
    void frmActions(QObject* Asender);
    void showSelectedRule(TvxPMEnvironmentRuleInterface* Arule);
    void ruleDeleted(TvxPMEnvironmentRuleInterface* Arule);

protected:
    void iniTags(TXMLTag& Axmltag, int32_t Amode, int32_t Aflags) override;
    bool eventFilter(QObject* Awatched, QEvent* Aevent) override;

private:
    TImageList m_IL1;
    bool m_needreload = false;
    std::unique_ptr<TvxPMEnvironmentRuleParams> m_ruleParams;
    std::unique_ptr<TvxPMEnvironmentDefParams> m_defParams;
    std::unique_ptr<TvxPMEnvironmentRulesTree> m_tree;

    void buildButtons();
    void createRulesPane();
    void createDefinitionPane();
    void createButtons();
    void connectEvents();
    void importDefinitions();
};

} // namespace vx
