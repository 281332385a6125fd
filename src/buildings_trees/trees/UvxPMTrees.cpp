/*
 * Keeps the project's tree groups in a 1-based list and passes saving, transforming and activating
 * on to them, holding a guard on each group while it works. For a tree file the groups feed one
 * generator, which writes the result in a single step at the end. Loading builds the groups first
 * and works out their active flags afterwards. Adding, deleting or moving a group marks this
 * object as changed, while changes inside a group are found by asking the groups.
 */
#include "buildings_trees/trees/UvxPMTrees.h"

#include "buildings_trees/trees/UvxPMTreesGenerate.h"
#include "buildings_trees/trees/UvxPMTreesGroup.h"
#include "buildings_trees/trees/UvxPMTreesLayerGenerator.h"
#include "core/UProcessLogInterface.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "project/UvxPMObjectList.h"
#include "project/UvxPMProjectInterface.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

VX_REGISTER_CLASS(TvxPMTrees, TvxPMProjectMember)

namespace {

// Initialising this constant performs the registration; its value is not read here.
const bool registered = [] {
    registerProjectMember(TvxPMTrees::CONTAINER_NAME, [](TvxPMProjectInterface& Aproject) {
        return std::make_unique<TvxPMTrees>(&Aproject);
    });
    return true;
}();

} // namespace

TvxPMTrees::TvxPMTrees(TvxPMProjectInterface* Aproject) : m_project(Aproject) {}

TvxPMTrees::~TvxPMTrees() = default;

// The own flag is tested first, so no group has to be locked when it is already set. Otherwise the
// first changed group ends the search.
bool TvxPMTrees::getChanged() const {
    if (m_changed)
        return true;
    for (int32_t i = 1; i <= getTreesGroupCount(); ++i) {
        TvxPMTreesGroup& group = *getTreesGroup(i);
        TReadGuard guard(group);
        if (group.getChanged())
            return true;
    }
    return false;
}

void TvxPMTrees::reset() {
    TvxPMProjectMember::reset();
    m_treesgroups.clear();
}

bool TvxPMTrees::hasData() const {
    for (int32_t i = 1; i <= getTreesGroupCount(); ++i) {
        TvxPMTreesGroup& group = *getTreesGroup(i);
        TReadGuard guard(group);
        if (group.hasData())
            return true;
    }
    return false;
}

// The project is set before the group enters the list, so a group found there already knows it.
int32_t TvxPMTrees::addTreesGroup(std::unique_ptr<TvxPMTreesGroup> Atreesgroup) {
    Atreesgroup->setProject(m_project);
    const int32_t ind = m_treesgroups.add(Atreesgroup.release());
    setChanged();
    return ind;
}

void TvxPMTrees::deleteTreesGroup(int32_t Aind) {
    if (!m_treesgroups.checkIndex(Aind))
        return;
    m_treesgroups.deleteObject(Aind);
    setChanged();
}

void TvxPMTrees::deleteTrees(int32_t Aind, int32_t Atreeind) {
    if (!m_treesgroups.checkIndex(Aind))
        return;
    TvxPMTreesGroup& group = *getTreesGroup(Aind);
    // The result is carried out of the block because the guard refers to the group: it has to be
    // gone before deleteTreesGroup frees that group.
    bool empty = false;
    {
        TWriteGuard guard(group);
        group.deleteTrees(Atreeind);
        empty = group.getTreesCount() == 0;
    }
    if (empty)
        deleteTreesGroup(Aind);
}

void TvxPMTrees::moveTreesGroup(const TvxPMTreesGroup* AtreesGroupFrom, const TvxPMTreesGroup* AtreesGroupTo,
                                int32_t Adragmode) {
    if (!AtreesGroupFrom || !AtreesGroupTo)
        return;
    TWriteGuard guard(*this);
    const int32_t from = m_treesgroups.getIndex(AtreesGroupFrom);
    // Turns the two indices and the drag mode into the final position. A target of 0 means there
    // is nothing to move, and the object is not marked as changed.
    const int32_t to = getDragTarget(from, m_treesgroups.getIndex(AtreesGroupTo), Adragmode);
    if (to == 0)
        return;
    m_treesgroups.moveItem(from, to);
    setChanged();
}

int32_t TvxPMTrees::search(const TGUID& Aid) const {
    return searchListById<TvxPMTreesGroup>(m_treesgroups, Aid);
}

void TvxPMTrees::calcTreesActive(int32_t Aind) {
    for (int32_t i = 1; i <= getTreesGroupCount(); ++i) {
        // An index such as the 0 passed by load fails checkIndex, so no group is skipped. With
        // three groups and Aind 2, groups 1 and 3 are passed over.
        if (m_treesgroups.checkIndex(Aind) && i != Aind)
            continue;
        TvxPMTreesGroup& group = *getTreesGroup(i);
        TWriteGuard guard(group);
        group.calcTreesActive(0);
    }
}

bool TvxPMTrees::generate(const std::string& Afilename, TvxPMTreesGroup* Atreesgroup,
                          const TCancelThread* Acancel) {
    const TFloat3d zero = m_project ? *m_project->getZero() : TFloat3d{};
    TvxPMTreesGenerate generator(zero, Afilename);
    generator.setCancel(Acancel);
    if (Atreesgroup) {
        TReadGuard guard(*Atreesgroup);
        Atreesgroup->generate(generator);
    } else {
        // The list stays locked for the whole loop so that the indices keep their meaning. The
        // lock order is the list first, then the group.
        TReadGuard guard(*this);
        for (int32_t i = 1; i <= getTreesGroupCount(); ++i) {
            TvxPMTreesGroup& group = *getTreesGroup(i);
            TReadGuard groupGuard(group);
            if (group.active())
                group.generate(generator);
        }
    }
    // Tested before save is called, so a partly filled generator is not written out.
    if (generator.canceled()) {
        logProjectLine(PROCESSLOG_ERROR, resourceText(TEXT_GENERATE_CANCELLED));
        return false;
    }
    if (generator.save(Afilename) != 0) {
        logProjectLine(PROCESSLOG_ERROR, resourceText("IDS_trees_write_failed", {Afilename}));
        return false;
    }
    return true;
}

bool TvxPMTrees::generate(const std::string& Afilename, const TCancelThread* Acancel) {
    return generate(Afilename, nullptr, Acancel);
}

int32_t TvxPMTrees::generateTreeLayer(const std::string& Afilename, const std::string& AlayerInfo) {
    TvxPMTreesLayerGenerator generator(m_project);
    generator.initLayer("TREES");
    {
        TReadGuard guard(*this);
        // Unlike generate, this loop does not test active(), so inactive groups are handed to the
        // generator too.
        for (int32_t i = 1; i <= getTreesGroupCount(); ++i) {
            TvxPMTreesGroup& group = *getTreesGroup(i);
            TReadGuard groupGuard(group);
            group.generateLayer(generator);
        }
    }
    return generator.save(Afilename, AlayerInfo, AlayerInfo);
}

void TvxPMTrees::save(TXMLTag& Acontainer) {
    Acontainer.setParamGuid("id", getId());
    for (int32_t i = 1; i <= getTreesGroupCount(); ++i) {
        TvxPMTreesGroup& group = *getTreesGroup(i);
        TReadGuard guard(group);
        group.save(*Acontainer.newChild("d"));
    }
    // Cleared only after the groups have been written, so a save that throws leaves the change
    // mark standing.
    setUnChanged();
}

void TvxPMTrees::load(const TXMLTag& Acontainer) {
    setId(Acontainer.getParamGuid("id"));
    // Children count from 0, the groups from 1. Loaded groups are appended to those already
    // listed, so replacing the content needs a reset first.
    for (int32_t i = 0; i < Acontainer.getChildCount(); ++i) {
        const TXMLTag& element = *Acontainer.getChildAt(i);
        if (element.m_tagid != "d")
            continue;
        auto group = std::make_unique<TvxPMTreesGroup>();
        group->setProject(m_project);
        {
            TWriteGuard guard(*group);
            group->load(element);
        }
        m_treesgroups.add(group.release());
    }
    // Runs once all groups are in the list. The change mark is cleared last, so that loading does
    // not leave this object looking edited.
    calcTreesActive(0);
    setUnChanged();
}

void TvxPMTrees::setTransform(TvxPMTransform& Atransform) {
    for (int32_t i = 1; i <= getTreesGroupCount(); ++i) {
        TvxPMTreesGroup& group = *getTreesGroup(i);
        TWriteGuard guard(group);
        group.setTransform(Atransform);
    }
}

void TvxPMTrees::updateTransform() {
    // One group is locked at a time, so work on the other groups is not held up meanwhile.
    for (int32_t i = 1; i <= getTreesGroupCount(); ++i) {
        TvxPMTreesGroup& group = *getTreesGroup(i);
        TWriteGuard guard(group);
        group.updateTransform();
    }
}

} // namespace vx
