/*
 * Keeps a node of the building tree and passes each operation on to its children, so that a call
 * at the top reaches the whole tree through nested groups. Children are handled in list order,
 * mostly under a lock per child: a read lock for questions, saving and generating, a write lock
 * where the child itself is altered. Loading turns the child elements of the XML into objects by
 * their stored type and sets aside those it cannot make; saving writes both back. Adding,
 * inserting or removing a child marks the group as changed, and a finished load or save clears
 * that mark.
 */
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"

#include <array>
#include <utility>

#include "buildings_trees/buildings/UvxPMBuildings3DImport.h"
#include "buildings_trees/buildings/UvxPMBuildingsBuildings.h"
#include "buildings_trees/buildings/UvxPMBuildingsGenerate.h"
#include "buildings_trees/buildings/UvxPMBuildingsPoly.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportAbstract.h"
#include "core/ClassRegistryCreate.h"
#include "core/UProcessLogInterface.h"
#include "core/UTrustee.h"
#include "project/UApplicationStatusbar.h"
#include "project/UvxPMObjectList.h"
#include "project/UvxPMProjectMember.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

// Nested groups are themselves made by class name in createChild, which goes through this
// registration.
VX_REGISTER_CLASS(TvxPMBuildingsGroup, TvxPMBuildingInterface)

namespace {

// The status-bar field of loading messages.
constexpr int32_t STATUS_ENTRY_LOADING = 2;

// The kinds a group makes from its children's "type", after mapping the older names.
constexpr std::array<const char*, 5> CHILD_TYPES = {"TvxPMBuildingsGroup", "TvxPMBuildingsPolyConstruct",
                                                    "TvxPMBuildingsPolyImportPOL", "TvxPMBuildingsCityGML",
                                                    "TvxPMBuildingsBFX"};
// Pairs of a stored name and the class that now stands for it. Saving writes className(), so an
// older name is gone from the project after the next save.
constexpr std::array<std::pair<const char*, const char*>, 2> OLDER_TYPES = {
    {{"TvxPMBuildingsConstruct", "TvxPMBuildingsPolyConstruct"},
     {"TvxPMBuildingsImportPOL", "TvxPMBuildingsPolyImportPOL"}}};

// Takes the type by value because an older name is replaced in place: "TvxPMBuildingsImportPOL"
// becomes "TvxPMBuildingsPolyImportPOL" before the lookup. Gives null for a type that cannot be
// made, which load relies on to keep the element.
std::unique_ptr<TvxPMBuildingInterface> createChild(std::string Atype) {
    for (const auto& [older, now] : OLDER_TYPES)
        if (Atype == older)
            Atype = now;
    return createRegisteredOf<TvxPMBuildingInterface>(CHILD_TYPES, Atype);
}

} // namespace

TvxPMBuildingsGroup::TvxPMBuildingsGroup(TvxPMBuildingInterface* Aowner, const std::string& Aname)
    : TvxPMBuildingInterface(Aowner), m_name(Aname) {}

TvxPMBuildingsGroup::~TvxPMBuildingsGroup() = default;

bool TvxPMBuildingsGroup::getChanged() const {
    // The own flag is asked first, so a group that is changed itself answers without locking a
    // child.
    if (TvxPMBuildingInterface::getChanged())
        return true;
    for (int32_t i = 1; i <= getBuildingsCount(); ++i) {
        TvxPMBuildingInterface& child = *getBuildings(i);
        TReadGuard guard(child);
        if (child.getChanged())
            return true;
    }
    return false;
}

void TvxPMBuildingsGroup::reset() {
    TvxPMBuildingInterface::reset();
    clear();
    // Without this, elements kept from an earlier load would be written into the next save and
    // hasData would stay true.
    m_kept.deleteChilds();
}

// The write lock is taken child by child and released before the next; nested groups repeat the
// same walk through the virtual call.
void TvxPMBuildingsGroup::resetBIMObject() {
    TvxPMBuildingInterface::resetBIMObject();
    for (int32_t i = 1; i <= getBuildingsCount(); ++i) {
        TvxPMBuildingInterface& child = *getBuildings(i);
        TWriteGuard guard(child);
        child.resetBIMObject();
    }
}

bool TvxPMBuildingsGroup::getMinmax(TFloat2d& gmin, TFloat2d& gmax) {
    TBBox2d box;
    for (int32_t i = 1; i <= getBuildingsCount(); ++i)
        uniteExtent(box, *getBuildings(i));
    return giveBox(box, gmin, gmax);
}

// The one needReload reference goes through the whole subtree; the group itself neither sets nor
// clears it.
void TvxPMBuildingsGroup::generateDefaultTexturing(bool& needReload) {
    for (int32_t i = 1; i <= getBuildingsCount(); ++i) {
        TvxPMBuildingInterface& child = *getBuildings(i);
        TWriteGuard guard(child);
        child.generateDefaultTexturing(needReload);
    }
}

// Looks at direct children only, unlike search with Arecursive. The list search gives a 1-based
// index, with 0 for not found.
bool TvxPMBuildingsGroup::hasBuildings(const TGUID& Aid) const {
    return searchListById<TvxPMBuildingInterface>(m_buildings, Aid) > 0;
}

void TvxPMBuildingsGroup::addBuildings(std::unique_ptr<TvxPMBuildingInterface> Abuildings) {
    Abuildings->setOwner(this);
    m_buildings.add(Abuildings.release());
    setChanged();
}

void TvxPMBuildingsGroup::insertBuildings(int32_t Aind, std::unique_ptr<TvxPMBuildingInterface> Abuildings) {
    Abuildings->setOwner(this);
    // The clamp makes every index usable: with three children, 7 becomes 3 and appends, and -1
    // becomes 0 and puts the child first.
    m_buildings.insert(std::clamp(Aind, 0, getBuildingsCount()), Abuildings.release());
    setChanged();
}

std::unique_ptr<TvxPMBuildingInterface> TvxPMBuildingsGroup::deleteBuildings(int32_t Aind, bool Afree) {
    if (Aind < 1 || Aind > getBuildingsCount())
        return nullptr;
    // Ownership moves to this pointer before the list drops its entry with false, so the child
    // outlives the removal. With Afree it is destroyed on return.
    std::unique_ptr<TvxPMBuildingInterface> child(getBuildings(Aind));
    m_buildings.deleteObject(Aind, false);
    setChanged();
    if (Afree)
        return nullptr;
    child->setOwner(nullptr);
    return child;
}

std::unique_ptr<TvxPMBuildingInterface>
TvxPMBuildingsGroup::deleteBuildings(const TvxPMBuildingInterface* Abuildings, bool Afree) {
    // A pointer that is no child gives index 0, which the other overload answers with null and no
    // change.
    return deleteBuildings(getIndex(Abuildings), Afree);
}

void TvxPMBuildingsGroup::clear() {
    // Elements kept from loading stay, so hasData can still be true afterwards; reset removes
    // those too.
    m_buildings.clear();
}

TvxPMBuildingInterface* TvxPMBuildingsGroup::search(const TGUID& Aid, bool Arecursive) {
    // Direct children are compared before any descent, so a direct child wins over a deeper one
    // with the same GUID.
    if (const int32_t ind = searchListById<TvxPMBuildingInterface>(m_buildings, Aid))
        return getBuildings(ind);
    if (!Arecursive)
        return nullptr;
    for (int32_t i = 1; i <= getBuildingsCount(); ++i)
        if (auto* group = dynamic_cast<TvxPMBuildingsGroup*>(getBuildings(i))) {
            // The lock covers the descent into this group only; it is released before the caller
            // receives the pointer.
            TReadGuard guard(*group);
            if (TvxPMBuildingInterface* found = group->search(Aid, true))
                return found;
        }
    return nullptr;
}

std::unique_ptr<ToglSceneNodeInterface>
TvxPMBuildingsGroup::generate(TvxPMBuildingsGenerateAbstract& Agenerate) {
    // Remembered because nested groups use the same generator: each sets itself as the current one
    // and puts its parent back when done.
    TvxPMBuildingInterface* previous = Agenerate.buildings();
    Agenerate.setBuildings(this);
    std::unique_ptr<ToglSceneNodeInterface> scene =
        std::make_unique<ToglSceneNode>(Agenerate.objects(), m_name, 0);
    scene->setId(getId());
    // Cancelling ends the loop, but the steps after it still run, so the generator is restored and
    // the caller gets a node with the children finished so far.
    for (int32_t i = 1; i <= getBuildingsCount() && !Agenerate.canceled(); ++i) {
        TvxPMBuildingInterface& child = *getBuildings(i);
        std::unique_ptr<ToglSceneNodeInterface> node;
        {
            TReadGuard guard(child);
            if (!child.getActive())
                continue;
            if (auto* group = dynamic_cast<TvxPMBuildingsGroup*>(&child))
                node = group->generate(Agenerate);
            else if (auto* list = dynamic_cast<TvxPMBuildingsBuildings*>(&child))
                node = list->generate(Agenerate);
        }
        if (node)
            scene->addChildCheck(node);
    }
    // Must come before the restore below, while this group is still the generator's current one.
    Agenerate.finishBuildings(scene);
    Agenerate.setBuildings(previous);
    return scene;
}

// Children that are neither groups nor file sources are passed over.
void TvxPMBuildingsGroup::setTransform(TvxPMTransform& Atransform) {
    for (int32_t i = 1; i <= getBuildingsCount(); ++i) {
        TvxPMBuildingInterface* child = getBuildings(i);
        TWriteGuard guard(*child);
        if (auto* group = dynamic_cast<TvxPMBuildingsGroup*>(child))
            group->setTransform(Atransform);
        else if (auto* source = dynamic_cast<TvxPMBuildingsFileSourceInterface*>(child))
            source->setTransform(Atransform);
    }
}

void TvxPMBuildingsGroup::updateTransform() {
    for (int32_t i = 1; i <= getBuildingsCount(); ++i) {
        TvxPMBuildingInterface* child = getBuildings(i);
        TWriteGuard guard(*child);
        if (auto* group = dynamic_cast<TvxPMBuildingsGroup*>(child)) {
            group->updateTransform();
        } else if (auto* source = dynamic_cast<TvxPMBuildingsFileSourceInterface*>(child)) {
            // The dump line follows the reading and is written by the group that holds the list,
            // so nested groups add none for themselves.
            source->updateTransform();
            logProjectLine(PROCESSLOG_DUMP, resourceText(TEXT_INPUT_REREAD, {child->getName()}));
        }
    }
}

bool TvxPMBuildingsGroup::savePoly(std::vector<std::string>& Alines) {
    // Collected apart from Alines so that a failure in the third child, say, does not leave the
    // blocks of the first two behind. Nested groups append to this local list in the same way.
    std::vector<std::string> lines;
    for (int32_t i = 1; i <= getBuildingsCount(); ++i) {
        TvxPMBuildingInterface* child = getBuildings(i);
        TReadGuard guard(*child);
        // Stays true for a child that is neither a group nor an outline list: it adds no lines and
        // does not fail the save. Inactive children are written too, unlike in generate.
        bool fits = true;
        if (auto* group = dynamic_cast<TvxPMBuildingsGroup*>(child))
            fits = group->savePoly(lines);
        else if (auto* list = dynamic_cast<TvxPMBuildingsPoly*>(child))
            fits = list->savePoly(lines);
        if (!fits)
            return false;
    }
    Alines.insert(Alines.end(), lines.begin(), lines.end());
    return true;
}

bool TvxPMBuildingsGroup::savePoly(const std::string& Afilename) {
    std::vector<std::string> lines;
    // The file is not touched when a coordinate does not fit, as the second call is then skipped.
    return savePoly(lines) && writePOLFile(Afilename, "VireoModel", lines);
}

template <class V>
void TvxPMBuildingsGroup::fields(V& Av) {
    // One description serves both writeFieldsXML and readFieldsXML, so the name is written and
    // read under the same key.
    Av(&TvxPMBuildingsGroup::m_name, TStoredField<std::string>{.xml = "name"});
}

void TvxPMBuildingsGroup::save(TXMLTag& Axmltag) {
    TvxPMBuildingInterface::save(Axmltag);
    writeFieldsXML(*this, Axmltag);
    for (int32_t i = 1; i <= getBuildingsCount(); ++i) {
        TvxPMBuildingInterface& child = *getBuildings(i);
        TReadGuard guard(child);
        TXMLTag& element = *Axmltag.newChild("buildings");
        // load chooses the class to create from this parameter, before the child reads anything of
        // its own.
        element.setParam("type", child.className());
        child.save(element);
    }
    // Kept elements lose their place among the others: A, unknown X, B is saved as A, B, X.
    for (int32_t i = 0; i < m_kept.getChildCount(); ++i)
        Axmltag.copyChild(*m_kept.getChildAt(i));
    setUnChanged();
}

void TvxPMBuildingsGroup::load(const TXMLTag& Axmltag) {
    TvxPMBuildingInterface::load(Axmltag);
    readFieldsXML(*this, Axmltag);
    // The child elements may sit in a container or directly under the group's tag; save writes the
    // second form.
    const TXMLTag* children = findContainer(Axmltag, "buildings");
    if (!children)
        children = &Axmltag;
    for (int32_t i = 0; i < children->getChildCount(); ++i) {
        const TXMLTag& element = *children->getChildAt(i);
        if (element.m_tagid != "buildings" && element.m_tagid != "d")
            continue;
        const std::string& name = element.getParam("name");
        // An element without a name clears the status text and logs no loading message.
        const std::string loading = name.empty() ? std::string() : resourceText(TEXT_INPUT_LOADING, {name});
        TApplicationStatusbar::status(loading, STATUS_ENTRY_LOADING);
        std::unique_ptr<TvxPMBuildingInterface> child = createChild(element.getParam("type"));
        if (!child) {
            logProjectLine(PROCESSLOG_ERROR,
                           resourceText(TEXT_INPUT_UNKNOWN_KIND, {element.getParam("type")}));
            m_kept.copyChild(element);
            continue;
        }
        // Owner and project are set before load, so the child already has both while it reads its
        // element.
        child->setOwner(this);
        child->setProject(getProject());
        {
            TWriteGuard guard(*child);
            child->load(element);
        }
        if (!loading.empty())
            logProjectLine(PROCESSLOG_MESSAGE, loading);
        addBuildings(std::move(child));
    }
    // Needed after the loop because addBuildings marks the group as changed for each child it
    // takes.
    setUnChanged();
}

} // namespace vx
