#pragma once

// All land-use settings of a project in one member, so that a project file loads and saves
// them together: tree, styles, rules, their editors' folders and the known field names.

#include <memory>
#include <string>

#include "core/UDBArrays.h"
#include "core/UXMLTag.h"
#include "project/UvxPMProjectMember.h"

namespace vx {

class TvxPMEnvironmentGroup;
class TvxPMEnvironmentInterface;
class TvxPMEnvironmentPropertyGroup;
class TvxPMEnvironmentPropertyGroups;
class TvxPMEnvironmentRuleGroup;
class TvxPMEnvironmentRuleInterface;

// Drag modes of moveEnvironment.
inline constexpr int32_t ENV_DRAG_BEFORE = 1;
inline constexpr int32_t ENV_DRAG_AFTER = 2;
inline constexpr int32_t ENV_DRAG_INTO = 3;

class TvxPMEnvironments : public TvxPMProjectMember {
    VX_CLASS(TvxPMEnvironments)
public:
    // Aproject: the project the land use belongs to, whose default transformation its imports
    // start from (may be null).
    explicit TvxPMEnvironments(TvxPMProjectInterface* Aproject = nullptr);
    ~TvxPMEnvironments() override;

    void reset() override;
    bool getChanged() const override;

    TvxPMEnvironmentGroup& getRoot() const { return *m_root; }
    TvxPMEnvironmentPropertyGroups& getGroupProperties() const { return *m_groupproperties; }
    TvxPMEnvironmentRuleGroup& getRules() const { return *m_rules; }
    TXMLTag& getGroupPropertiesTree() { return m_grouppropertiestree; }
    TXMLTag& getRulesTree() { return m_rulestree; }
    TDBStrings& getFieldNames() { return m_fieldnames; }

    // Into the user group the environment names as its owner, else into the root.
    void addEnvironment(std::unique_ptr<TvxPMEnvironmentInterface> Aenvironment);
    // Anywhere below the root, freed; nothing when it is not in the tree.
    void deleteEnvironment(TvxPMEnvironmentInterface* Aenvironment);
    // Whether the dragged node may be dropped (ENV_DRAG_*): both the receiving group and the
    // node's owner are user groups, and the node is not dropped onto or into itself.
    bool moveEnvironmentCheck(TvxPMEnvironmentInterface* Aenvironmentfrom,
                              TvxPMEnvironmentInterface* Aenvironmentto, int32_t Adragmode) const;
    // Moves the node; needReload is set when it changed its group.
    void moveEnvironment(TvxPMEnvironmentInterface* Aenvironmentfrom,
                         TvxPMEnvironmentInterface* Aenvironmentto, int32_t Adragmode, bool& needReload);
    TvxPMEnvironmentInterface* search(const TGUID& Aid);
    TvxPMEnvironmentInterface* search(const std::string& Aname);
    bool canHandleProperty(const TvxPMEnvironmentInterface& Aenvironment) const;
    bool canDelete(const TvxPMEnvironmentInterface& Aenvironment) const;
    bool canPreview(const TvxPMEnvironmentInterface& Aenvironment) const;
    // Every node and rule drops its references to Agroup.
    void checkDeletePropertyGroup(const TvxPMEnvironmentPropertyGroup* Agroup);
    // Every node hears that Arule goes away.
    void checkDeleteRuleRoot(const TvxPMEnvironmentRuleInterface* Arule);
    // The caller holds this object's write lock.
    void mergeFields();

    bool hasData() const override;
    void setTransform(TvxPMTransform& Atransform) override;
    void updateTransform() override;
    bool getExtent(TFloat2d&, TFloat2d&) const override { return false; }
    bool checkSector(const TFloat2d&, const TFloat2d&) const override { return false; }

    // A contract's land use: each source becomes a shape-file group split by the rule (or
    // rule group) the source names, below the root, whose range is the contract's border.
    bool takesContractSources() const override { return true; }
    bool addContractSource(const TvxPMContractSource& Asource, TvxPMTransform& Atransform) override;
    // The definitions held by the file's top element; false when it cannot be read.
    bool importContractRules(const std::string& Afilename) override;
    void setContractRange(const TFloat2d& Amin, const TFloat2d& Amax) override;
    void setContractRootActive(bool Aactive) override;

    // Writes the objects of Aenvironment (a leaf or group; the root group when null) into
    // the resource file Afilename; an inactive one writes none, and the file then holds
    // only its inventory. False, logged, when the file could not be written completely or
    // Acancel stopped the run: an earlier file of that name then stays as it was. The
    // caller holds this object's read lock.
    bool generate(const std::string& Afilename, TvxPMEnvironmentInterface* Aenvironment,
                  const TCancelThread* Acancel = nullptr);
    // The whole tree, as the console and contracts write it.
    bool generate(const std::string& Afilename, const TCancelThread* Acancel = nullptr) override;

    void save(TXMLTag& Axmltag) override;
    void load(const TXMLTag& Axmltag) override;
    // The property groups, rules and folder trees of an "environments" element; with
    // Aimport the imported parts count as changed.
    void importDefinitions(const TXMLTag& Axmltag, bool Aimport);
    // The same from another project file. False, with nothing changed, when the file cannot
    // be read or holds no environments; with Areplace a usable file's definitions take the
    // place of those present.
    bool importDefinitions(const std::string& Afilename, bool Areplace = false);
    // Deletes every property group (with their references) and every rule.
    void clearDefinitions();

private:
    std::unique_ptr<TvxPMEnvironmentPropertyGroups> m_groupproperties;
    std::unique_ptr<TvxPMEnvironmentGroup> m_root;
    TXMLTag m_grouppropertiestree;
    std::unique_ptr<TvxPMEnvironmentRuleGroup> m_rules;
    TXMLTag m_rulestree;
    TDBStrings m_fieldnames{64};
};

// The environments of Aproject; null without a project.
TvxPMEnvironments* projectEnvironments(TvxPMProjectInterface* Aproject);
// The environments of the process's project; null without one.
TvxPMEnvironments* projectEnvironments();
// The property group of Aproject named by a GUID text (any of the five forms); null without
// a project, when the text is no GUID or no group has it.
TvxPMEnvironmentPropertyGroup* findProjectPropertyGroup(TvxPMProjectInterface* Aproject,
                                                        const std::string& Atext);

} // namespace vx
