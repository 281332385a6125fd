/*
 * Manages a project's environments: a tree of nodes under one root group, the property groups and
 * rules these nodes refer to, and two tag trees kept beside the definitions. Changes and reads
 * pass through here to the part concerned, mostly under that part's own read or write lock.
 * Definitions come from the project tag or from a separate file, and both ways end in the same
 * importDefinitions, which load calls before it reads the node tree. generate writes the tree, or
 * one node of it, to a resource file, and addContractSource adds an imported group only if it
 * brings data.
 */
#include "environments/UvxPMEnvironments.h"

#include "core/UEncodingEncoder.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UThreadOwn.h"
#include "core/UTrustee.h"
#include "core/UXMLFile.h"
#include "environments/generate/UvxPMEnvironmentObjectGeneratorRes.h"
#include "environments/import/UvxPMEnvironmentGroupImportShape.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "environments/tree/UvxPMEnvironmentGroup.h"
#include "project/UvxPMObject.h"
#include "project/UvxPMProject.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

VX_REGISTER_CLASS(TvxPMEnvironments, TvxPMProjectMember)

namespace {

// The constant exists only for its initialiser, which registers the factory during static
// initialisation, before any project asks for its "environments" member.
const bool registered = [] {
    registerProjectMember("environments", [](TvxPMProjectInterface& Aproject) {
        return std::make_unique<TvxPMEnvironments>(&Aproject);
    });
    return true;
}();

// Copies the children of the "tree" child of that type into Atree, emptied first.
void importTree(const TXMLTag& Axmltag, const std::string& Atype, TXMLTag& Atree) {
    // Happens even when no child matches, so a tag without such a tree leaves Atree empty and not
    // with its former content. With several matches the first one counts.
    Atree.deleteChilds();
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        TXMLTag* child = Axmltag.getChildAt(i);
        if (child->m_tagid == "tree" && child->getParam("type") == Atype) {
            Atree.copyChilds(*child, false);
            return;
        }
    }
}

// A null node gives false, which also covers the owner of the root.
bool isUserGroup(const TvxPMEnvironmentInterface* Anode) {
    return dynamic_cast<const TvxPMEnvironmentGroup*>(Anode) != nullptr;
}

// Anode is Aancestor or lies below it.
bool isWithin(const TvxPMEnvironmentInterface* Anode, const TvxPMEnvironmentInterface* Aancestor) {
    // Climbs the owners until there is none; a null Anode therefore lies within nothing.
    for (; Anode; Anode = Anode->getOwner())
        if (Anode == Aancestor)
            return true;
    return false;
}

} // namespace

// Null when the project is null or not a TvxPMProject, or when its environments are of another
// class, so callers have to test the result.
TvxPMEnvironments* projectEnvironments(TvxPMProjectInterface* Aproject) {
    auto* project = dynamic_cast<TvxPMProject*>(Aproject);
    return project ? dynamic_cast<TvxPMEnvironments*>(&project->getEnvironments()) : nullptr;
}

TvxPMEnvironments* projectEnvironments() {
    return projectEnvironments(vxPMProject);
}

// A null id is turned away before the lock is taken. The read lock covers the search only and has
// ended when the caller gets the pointer.
TvxPMEnvironmentPropertyGroup* findProjectPropertyGroup(TvxPMProjectInterface* Aproject,
                                                        const std::string& Atext) {
    TvxPMEnvironments* environments = projectEnvironments(Aproject);
    if (!environments)
        return nullptr;
    const TGUID id = strToGuid(Atext);
    if (id == GUID_NULL)
        return nullptr;
    TvxPMEnvironmentPropertyGroups& groups = environments->getGroupProperties();
    TReadGuard guard(groups);
    return groups.search(id);
}

// The root has no owner, which makes it the end of every climb through the tree. Its name is UTF-8
// and split in two because the "c" of "chen" is a hex digit and would otherwise be read as part of
// the escape before it.
TvxPMEnvironments::TvxPMEnvironments(TvxPMProjectInterface* Aproject)
    : m_groupproperties(std::make_unique<TvxPMEnvironmentPropertyGroups>(this)),
      m_root(std::make_unique<TvxPMEnvironmentGroup>(nullptr, "Fl\xC3\xA4"
                                                              "chen")),
      m_grouppropertiestree("tree"), m_rules(std::make_unique<TvxPMEnvironmentRuleGroup>()),
      m_rulestree("tree") {
    m_root->setProject(Aproject);
    m_rules->setProject(Aproject);
}

TvxPMEnvironments::~TvxPMEnvironments() {
    // The tree refers to the property groups, which go last.
    m_rules.reset();
    m_root.reset();
    m_groupproperties.reset();
}

// Each part is locked, emptied and unlocked before the next, so no two of these locks are held
// together.
void TvxPMEnvironments::reset() {
    TvxPMProjectMember::reset();
    {
        TWriteGuard guard(*m_root);
        m_root->reset();
    }
    {
        TWriteGuard guard(*m_groupproperties);
        m_groupproperties->reset();
    }
    m_grouppropertiestree.deleteChilds();
    {
        TWriteGuard guard(*m_rules);
        m_rules->reset();
    }
    m_rulestree.deleteChilds();
    m_fieldnames.clear();
}

// A change in any one part is enough. The cheap flag comes first, and the lock on the rules is
// released before the one on the property groups is taken.
bool TvxPMEnvironments::getChanged() const {
    if (m_changed || m_root->getChanged())
        return true;
    {
        TReadGuard guard(*m_rules);
        if (m_rules->getChanged())
            return true;
    }
    TReadGuard guard(*m_groupproperties);
    return m_groupproperties->getChanged();
}

// The node's owner decides where it goes. An owner that is null or no TvxPMEnvironmentGroup sends
// it to the root. Aenvironment must not be null, since its owner is read at once.
void TvxPMEnvironments::addEnvironment(std::unique_ptr<TvxPMEnvironmentInterface> Aenvironment) {
    auto* group = dynamic_cast<TvxPMEnvironmentGroup*>(Aenvironment->getOwner());
    if (!group)
        group = m_root.get();
    TWriteGuard guard(*group);
    group->addEnvironment(std::move(Aenvironment));
}

void TvxPMEnvironments::deleteEnvironment(TvxPMEnvironmentInterface* Aenvironment) {
    m_root->deleteEnvironment(Aenvironment, true);
}

bool TvxPMEnvironments::moveEnvironmentCheck(TvxPMEnvironmentInterface* Aenvironmentfrom,
                                             TvxPMEnvironmentInterface* Aenvironmentto,
                                             int32_t Adragmode) const {
    if (!Aenvironmentfrom || !Aenvironmentto)
        return false;
    // Dropped into a target, the node goes to the target itself; dropped beside it, to the
    // target's owner. Every mode other than ENV_DRAG_INTO counts as beside here.
    const TvxPMEnvironmentInterface* receiver =
        Adragmode == ENV_DRAG_INTO ? Aenvironmentto : Aenvironmentto->getOwner();
    // Both ends have to be user groups. The root has no owner, so it can be neither moved nor
    // given a neighbour.
    if (!isUserGroup(receiver) || !isUserGroup(Aenvironmentfrom->getOwner()))
        return false;
    // A node cannot become its own neighbour nor move into its own subtree.
    return Aenvironmentfrom != Aenvironmentto && !isWithin(receiver, Aenvironmentfrom);
}

void TvxPMEnvironments::moveEnvironment(TvxPMEnvironmentInterface* Aenvironmentfrom,
                                        TvxPMEnvironmentInterface* Aenvironmentto, int32_t Adragmode,
                                        bool& needReload) {
    // Unknown modes stop here, because the check below would take them for a drop beside the
    // target.
    if (Adragmode != ENV_DRAG_INTO && Adragmode != ENV_DRAG_AFTER && Adragmode != ENV_DRAG_BEFORE)
        return;
    if (!moveEnvironmentCheck(Aenvironmentfrom, Aenvironmentto, Adragmode))
        return;
    auto* receiver = dynamic_cast<TvxPMEnvironmentGroup*>(
        Adragmode == ENV_DRAG_INTO ? Aenvironmentto : Aenvironmentto->getOwner());
    auto* owner = dynamic_cast<TvxPMEnvironmentGroup*>(Aenvironmentfrom->getOwner());
    // Only ever set to true, never to false, so the caller gives it its first value. A move within
    // one group leaves it as it was.
    if (receiver != owner)
        needReload = true;
    std::unique_ptr<TvxPMEnvironmentInterface> node;
    // The node is detached and owned by the local pointer until it is handed on. The check above
    // has made sure that owner and receiver are both groups, so neither cast gave null.
    owner->deleteEnvironment(Aenvironmentfrom, false, &node);
    TWriteGuard guard(*receiver);
    if (Adragmode == ENV_DRAG_INTO) {
        receiver->addEnvironment(std::move(node));
        return;
    }
    // Taken after the node was detached, so it is right within one group too. With A, B, C and A
    // moved before C, the group is then B, C and the index of C is 1: before passes 0, after
    // passes 1. For a drop before the first entry it passes -1.
    const int32_t ind = receiver->getIndex(Aenvironmentto);
    receiver->insertEnvironment(Adragmode == ENV_DRAG_AFTER ? ind : ind - 1, std::move(node));
}

TvxPMEnvironmentInterface* TvxPMEnvironments::search(const TGUID& Aid) {
    TReadGuard guard(*m_root);
    return m_root->searchRecursive(Aid);
}

TvxPMEnvironmentInterface* TvxPMEnvironments::search(const std::string& Aname) {
    TReadGuard guard(*m_root);
    return m_root->searchRecursive(Aname);
}

bool TvxPMEnvironments::canHandleProperty(const TvxPMEnvironmentInterface& Aenvironment) const {
    return Aenvironment.canHandleProperty();
}

bool TvxPMEnvironments::canDelete(const TvxPMEnvironmentInterface& Aenvironment) const {
    return Aenvironment.canDelete();
}

bool TvxPMEnvironments::canPreview(const TvxPMEnvironmentInterface& Aenvironment) const {
    return Aenvironment.canPreview();
}

// Both the node tree and the rules can refer to a property group, so both are told. The root's
// lock is released before the rules are locked.
void TvxPMEnvironments::checkDeletePropertyGroup(const TvxPMEnvironmentPropertyGroup* Agroup) {
    {
        TWriteGuard guard(*m_root);
        m_root->checkDeletePropertyGroup(Agroup);
    }
    TWriteGuard guard(*m_rules);
    m_rules->checkDeletePropertyGroup(Agroup);
}

void TvxPMEnvironments::checkDeleteRuleRoot(const TvxPMEnvironmentRuleInterface* Arule) {
    TWriteGuard guard(*m_root);
    m_root->checkDeleteRuleRoot(Arule);
}

void TvxPMEnvironments::mergeFields() {
    TReadGuard guard(*m_root);
    m_root->mergeFields(m_fieldnames);
}

bool TvxPMEnvironments::generate(const std::string& Afilename, TvxPMEnvironmentInterface* Aenvironment,
                                 const TCancelThread* Acancel) {
    // No chosen environment means the whole tree.
    TvxPMEnvironmentInterface* chosen = Aenvironment ? Aenvironment : m_root.get();
    TvxPMEnvironmentObjectGeneratorRes generator(m_root->getProject(), Afilename);
    generator.setCancel(Acancel);
    bool active;
    {
        // The lock covers just the reading of the flag and is gone before the writing starts.
        TReadGuard guard(*chosen);
        active = chosen->getActive();
    }
    // An inactive node writes nothing, but the generator is still closed below, and the call
    // succeeds if that does.
    if (active) {
        if (auto* group = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(chosen))
            generator.writeEnvironment(*group);
        else if (auto* leaf = dynamic_cast<TvxPMEnvironmentAbstract*>(chosen))
            generator.writeEnvironment(*leaf);
    }
    // Asked before close, so that a cancelled run is discarded and not finished as if it were
    // complete.
    if (generator.canceled()) {
        generator.discard();
        logProjectLine(PROCESSLOG_ERROR, resourceText(TEXT_GENERATE_CANCELLED));
        return false;
    }
    if (generator.close() != 0) {
        logProjectLine(PROCESSLOG_ERROR, resourceText("IDS_environments_write_failed", {Afilename}));
        return false;
    }
    return true;
}

bool TvxPMEnvironments::generate(const std::string& Afilename, const TCancelThread* Acancel) {
    return generate(Afilename, nullptr, Acancel);
}

bool TvxPMEnvironments::hasData() const {
    TReadGuard guard(*m_root);
    return m_root->hasData();
}

void TvxPMEnvironments::setTransform(TvxPMTransform& Atransform) {
    TWriteGuard guard(*m_root);
    m_root->setTransform(Atransform);
}

void TvxPMEnvironments::updateTransform() {
    TWriteGuard guard(*m_root);
    m_root->updateTransform();
}

bool TvxPMEnvironments::addContractSource(const TvxPMContractSource& Asource, TvxPMTransform& Atransform) {
    auto made = std::make_unique<TvxPMEnvironmentGroupImportShape>(m_root.get());
    // The pointer is moved into the tree further down; this reference keeps reaching the group
    // afterwards.
    TvxPMEnvironmentGroupImportShape& group = *made;
    {
        TWriteGuard guard(group);
        group.setTransform(Atransform);
        TvxPMEnvironmentRuleInterface* ruleroot;
        {
            // The rules are locked for the search only. A rule root that is not found is logged,
            // and the source is imported without one.
            TReadGuard rules(*m_rules);
            ruleroot = m_rules->search(Asource.ruleRoot, true);
        }
        if (ruleroot)
            group.setRuleroot(ruleroot);
        else
            logProjectLine(PROCESSLOG_ERROR,
                           resourceText(TEXT_CONTRACT_RULE_ROOT_MISSING, {guidToStr(Asource.ruleRoot)}));
        // In the tree before it imports, so that the root's range clips what it reads.
        addEnvironment(std::move(made));
        group.load(Asource.file);
    }
    bool filled;
    {
        // Read into a local under a lock that ends before the group may be deleted. The return
        // value then no longer needs the group, which is gone if it stayed empty.
        TReadGuard guard(group);
        filled = group.hasData();
    }
    if (!filled)
        deleteEnvironment(&group);
    return filled;
}

// Here the root tag of the file holds the definitions itself, while the other file import looks
// for them in a container below "project". Nothing is cleared first.
bool TvxPMEnvironments::importContractRules(const std::string& Afilename) {
    TXMLFile file;
    if (!file.load(Afilename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) || !file.hasRoot())
        return false;
    importDefinitions(*file.getRoot(), true);
    return true;
}

void TvxPMEnvironments::setContractRange(const TFloat2d& Amin, const TFloat2d& Amax) {
    TWriteGuard guard(*m_root);
    // The root may have no properties yet, and the range needs a place to be kept.
    if (!m_root->getProperties())
        m_root->setProperties(std::make_unique<TvxPMEnvironmentProperty>());
    // Built anew, so nothing of the former range carries over. The root stays locked while its
    // properties are locked and changed.
    TvxPMRange range;
    range.reset();
    range.setRectangle(Amin, Amax);
    TvxPMEnvironmentProperty& properties = *m_root->getProperties();
    TWriteGuard propertiesGuard(properties);
    properties.setRange(range);
}

void TvxPMEnvironments::setContractRootActive(bool Aactive) {
    TWriteGuard guard(*m_root);
    m_root->setActive(Aactive);
}

// Every child is emptied before it is written, so saving into a tag that was used before does not
// double its content. The two "tree" children are told apart by their type, "groupproperties" or
// "rules".
void TvxPMEnvironments::save(TXMLTag& Axmltag) {
    Axmltag.setParamGuid("id", m_id);
    {
        TReadGuard guard(*m_groupproperties);
        TXMLTag& groups = *Axmltag.getChild("groupproperties", true);
        groups.deleteChilds();
        m_groupproperties->save(groups);
    }
    TXMLTag& groupTree = *Axmltag.getChild("tree", "type", "groupproperties", true);
    groupTree.deleteChilds();
    groupTree.copyChilds(m_grouppropertiestree, false);
    {
        TReadGuard guard(*m_rules);
        TXMLTag& rules = *Axmltag.getChild("rootrule", true);
        rules.deleteChilds();
        m_rules->save(rules);
    }
    TXMLTag& ruleTree = *Axmltag.getChild("tree", "type", "rules", true);
    ruleTree.deleteChilds();
    ruleTree.copyChilds(m_rulestree, false);
    {
        TReadGuard guard(*m_root);
        TXMLTag& root = *Axmltag.getChild("rootenvironment", true);
        root.deleteChilds();
        m_root->save(root);
    }
    TXMLTag& fields = *Axmltag.getChild("fields", true);
    fields.deleteChilds();
    m_fieldnames.save(fields);
    setUnChanged();
}

void TvxPMEnvironments::load(const TXMLTag& Axmltag) {
    m_id = Axmltag.getParamGuid("id");
    // Property groups and rules come before the tree, whose nodes refer to them. With false they
    // are not marked as changed, since they match what is stored.
    importDefinitions(Axmltag, false);
    if (const TXMLTag* root = Axmltag.findChild("rootenvironment")) {
        TWriteGuard guard(*m_root);
        m_root->load(*root);
    }
    if (const TXMLTag* fields = Axmltag.findChild("fields"))
        m_fieldnames.load(*fields);
    setUnChanged();
}

// Shared by load and both file imports. With Aimport set, the parts read are marked as changed, so
// getChanged reports the project as unsaved. A missing "groupproperties" or "rootrule" leaves that
// part alone, whereas the two tag trees are replaced in any case.
void TvxPMEnvironments::importDefinitions(const TXMLTag& Axmltag, bool Aimport) {
    if (const TXMLTag* groups = Axmltag.findChild("groupproperties")) {
        TWriteGuard guard(*m_groupproperties);
        m_groupproperties->load(*groups);
        if (Aimport)
            m_groupproperties->setChanged();
    }
    importTree(Axmltag, "groupproperties", m_grouppropertiestree);
    if (const TXMLTag* rules = Axmltag.findChild("rootrule")) {
        TWriteGuard guard(*m_rules);
        m_rules->load(*rules);
        if (Aimport)
            m_rules->setChanged();
    }
    importTree(Axmltag, "rules", m_rulestree);
}

bool TvxPMEnvironments::importDefinitions(const std::string& Afilename, bool Areplace) {
    TXMLFile file;
    if (!file.load(Afilename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) || !file.hasRoot())
        return false;
    TXMLTag* project = file.getRoot()->findChild("project");
    // Looks for "project" and in it the container named "environments"; false asks for an existing
    // child only.
    const TXMLTag* container =
        project ? project->getChild("container", "name", "environments", false) : nullptr;
    if (!container)
        return false;
    // Reached only once the container is found, so a file that cannot be used leaves the present
    // definitions in place.
    if (Areplace)
        clearDefinitions();
    TWriteGuard guard(*this);
    importDefinitions(*container, true);
    return true;
}

// Leaves the two tag trees alone; the import that follows empties them in importTree.
void TvxPMEnvironments::clearDefinitions() {
    {
        TWriteGuard guard(*m_groupproperties);
        m_groupproperties->clear();
    }
    TWriteGuard guard(*m_rules);
    m_rules->clear();
}

} // namespace vx
