/*
 * Keeps the project's building tree under one root group and carries out loading, saving, moving
 * and generating on it. Saving, searching and generating take a read lock on the group they use,
 * while loading, moving and transforming take a write lock. The member has a changed flag of its
 * own beside the tree's, and getChanged combines the two. Generation to a file runs the scene
 * generation with a file generator and then judges the outcome by its cancel state and close
 * result.
 */
#include "buildings_trees/buildings/UvxPMBuildings.h"

#include "buildings_trees/buildings/UvxPMBuildings3DImport.h"
#include "buildings_trees/buildings/UvxPMBuildingsBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsGenerate.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "core/UProcessLogInterface.h"
#include "core/UThreadOwn.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UoglSceneNodeInterface.h"

namespace vx {

VX_REGISTER_CLASS(TvxPMBuildings, TvxPMProjectMember)

namespace {

// The constant exists for its initialiser, which registers the member under its element name
// during static initialisation.
const bool registered = [] {
    registerProjectMember("buildingsgroups", [](TvxPMProjectInterface& Aproject) {
        return std::make_unique<TvxPMBuildings>(&Aproject);
    });
    return true;
}();

} // namespace

TvxPMBuildings::TvxPMBuildings(TvxPMProjectInterface* Aproject)
    : m_buildings(std::make_unique<TvxPMBuildingsGroup>(nullptr, resourceText(TEXT_BUILDINGS_ROOT))) {
    // The root has no owner, so getProject called on a node below it ends here and returns this
    // project.
    m_buildings->setProject(Aproject);
}

TvxPMBuildings::~TvxPMBuildings() = default;

bool TvxPMBuildings::getChanged() const {
    // The own flag answers without locking the tree.
    if (m_changed)
        return true;
    TReadGuard guard(*m_buildings);
    return m_buildings->getChanged();
}

void TvxPMBuildings::reset() {
    TvxPMProjectMember::reset();
    TWriteGuard guard(*m_buildings);
    m_buildings->reset();
}

void TvxPMBuildings::resetBIMObject() {
    TvxPMProjectMember::resetBIMObject();
    TWriteGuard guard(*m_buildings);
    m_buildings->resetBIMObject();
}

std::string TvxPMBuildings::getName() const {
    return m_buildings->getName();
}

bool TvxPMBuildings::hasData() const {
    TReadGuard guard(*m_buildings);
    return m_buildings->hasData();
}

TvxPMBuildingInterface* TvxPMBuildings::search(const TGUID& Aid) {
    TReadGuard guard(*m_buildings);
    return m_buildings->search(Aid, true);
}

void TvxPMBuildings::setTransform(TvxPMTransform& Atransform) {
    TWriteGuard guard(*m_buildings);
    m_buildings->setTransform(Atransform);
}

void TvxPMBuildings::updateTransform() {
    TWriteGuard guard(*m_buildings);
    m_buildings->updateTransform();
}

bool TvxPMBuildings::addContractSource(const TvxPMContractSource& Asource, TvxPMTransform& Atransform) {
    // The list is filled before it joins the tree, so the root is write locked only for the
    // insertion and not while the file is read.
    auto list = std::make_unique<TvxPMBuildingsCityGML>(m_buildings.get());
    {
        TWriteGuard guard(*list);
        // The transformation has to be in place before load reads the file.
        list->setTransform(Atransform);
        list->load(Asource.file);
    }
    // A list without data is destroyed on return and the tree stays as it was.
    if (!list->hasData())
        return false;
    TWriteGuard guard(*m_buildings);
    m_buildings->addBuildings(std::move(list));
    return true;
}

std::unique_ptr<ToglSceneNodeInterface> TvxPMBuildings::generate(TvxPMBuildingsGenerateAbstract& Agenerate,
                                                                 TvxPMBuildingsGroup* AbuildingsGroup) {
    // A null group stands for the whole tree.
    TvxPMBuildingsGroup& group = AbuildingsGroup ? *AbuildingsGroup : *m_buildings;
    TReadGuard guard(group);
    return group.generate(Agenerate);
}

bool TvxPMBuildings::generate(const std::string& Afilename, TvxPMBuildingsGroup* AbuildingsGroup,
                              const TCancelThread* Acancel) {
    TvxPMBuildingsGenerateRes generator(m_buildings->getProject(), Afilename);
    generator.setCancel(Acancel);
    // A generator that is not ready skips the generation but still passes the cancel and close
    // checks, which decide the result.
    if (generator.ready())
        generate(generator, AbuildingsGroup);
    // Cancelling is tested before closing, so a cancelled output is discarded and not reported as
    // a write failure.
    if (generator.canceled()) {
        generator.discard();
        logProjectLine(PROCESSLOG_ERROR, resourceText(TEXT_GENERATE_CANCELLED));
        return false;
    }
    if (generator.close() != 0) {
        logProjectLine(PROCESSLOG_ERROR, resourceText("IDS_buildings_write_failed", {Afilename}));
        return false;
    }
    return true;
}

bool TvxPMBuildings::generate(const std::string& Afilename, const TCancelThread* Acancel) {
    return generate(Afilename, nullptr, Acancel);
}

bool TvxPMBuildings::moveBuildingsCheck(TvxPMObject* AbuildingFrom, TvxPMObject* AbuildingTo,
                                        int32_t Adragmode) const {
    auto* from = dynamic_cast<TvxPMBuildingInterface*>(AbuildingFrom);
    auto* to = dynamic_cast<TvxPMBuildingInterface*>(AbuildingTo);
    // Only the modes the move carries out are allowed, so a drop the check accepts always moves.
    if (!from || !to || from == to ||
        (Adragmode != BUILDINGS_DRAG_BEFORE && Adragmode != BUILDINGS_DRAG_AFTER &&
         Adragmode != BUILDINGS_DRAG_INTO))
        return false;
    // Moving into a node needs a group as target and a building list held by a group as source;
    // groups themselves can only be reordered.
    if (Adragmode == BUILDINGS_DRAG_INTO)
        return dynamic_cast<TvxPMBuildingsGroup*>(to) && dynamic_cast<TvxPMBuildingsBuildings*>(from) &&
               dynamic_cast<TvxPMBuildingsGroup*>(from->getOwner());
    // Before and after work among the children of one group. The root has no owner, so the cast
    // gives null and it is refused as a neighbour.
    return from->getOwner() == to->getOwner() && dynamic_cast<TvxPMBuildingsGroup*>(to->getOwner());
}

void TvxPMBuildings::moveBuildings(TvxPMBuildingInterface* AbuildingFrom, TvxPMBuildingInterface* AbuildingTo,
                                   int32_t Adragmode) {
    // The check also guarantees the types that the static casts below rely on.
    if (!moveBuildingsCheck(AbuildingFrom, AbuildingTo, Adragmode))
        return;
    auto* holder = static_cast<TvxPMBuildingsGroup*>(AbuildingFrom->getOwner());
    std::unique_ptr<TvxPMBuildingInterface> node;
    {
        // This lock ends before the next one is taken, because for before and after the holder and
        // the receiver are the same group. In between, the local pointer owns the node.
        TWriteGuard guard(*holder);
        node = holder->deleteBuildings(AbuildingFrom, false);
    }
    if (Adragmode == BUILDINGS_DRAG_INTO) {
        auto& target = static_cast<TvxPMBuildingsGroup&>(*AbuildingTo);
        TWriteGuard guard(target);
        target.addBuildings(std::move(node));
        return;
    }
    auto& receiver = static_cast<TvxPMBuildingsGroup&>(*AbuildingTo->getOwner());
    TWriteGuard guard(receiver);
    // The index is read after the removal, which may have shifted it: when A moves behind C in A,
    // B, C, the place of C in B, C counts. Before passes one less than after, since the node then
    // follows the preceding neighbour.
    const int32_t index = receiver.getIndex(AbuildingTo);
    receiver.insertBuildings(Adragmode == BUILDINGS_DRAG_AFTER ? index : index - 1, std::move(node));
}

void TvxPMBuildings::save(TXMLTag& Axmltag) {
    {
        TReadGuard guard(*m_buildings);
        m_buildings->save(*Axmltag.getChild("buildingsroot", true));
    }
    // Clears the member's own flag only; getChanged still asks the root for its state.
    setUnChanged();
}

void TvxPMBuildings::load(const TXMLTag& Axmltag) {
    {
        TWriteGuard guard(*m_buildings);
        for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
            const TXMLTag& element = *Axmltag.getChildAt(i);
            // Each "d" child becomes a group of its own below the root; other tags are passed over
            // here.
            if (element.m_tagid != "d")
                continue;
            auto group = std::make_unique<TvxPMBuildingsGroup>();
            // The group is created without being given an owner, so it needs the project directly
            // before it loads.
            group->setProject(m_buildings->getProject());
            {
                TWriteGuard groupGuard(*group);
                group->load(element);
            }
            m_buildings->addBuildings(std::move(group));
        }
        if (const TXMLTag* root = Axmltag.findChild("buildingsroot"))
            m_buildings->load(*root);
        // The root carries the resource text whatever name loading left on it.
        m_buildings->setName(resourceText(TEXT_BUILDINGS_ROOT));
        // Comes last under the lock, so that adding groups and renaming the root do not count as
        // edits.
        m_buildings->setUnChanged();
    }
    setUnChanged();
}

} // namespace vx
