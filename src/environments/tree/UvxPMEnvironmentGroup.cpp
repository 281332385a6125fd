/*
 * Keeps a user-made group of environments, which may contain import leaves, import groups and
 * further user groups, and passes loading, saving and transformation changes down to them. Loading
 * builds each child from its element, gives it owner and project, lets it load itself and then
 * adds it to the group. Elements of an unknown kind are held in m_kept and written back on saving.
 * Work on a child runs under a read or write guard of that child. A new transformation takes two
 * calls: setTransform() hands it down, and updateTransform() makes the imports read their files
 * again.
 */
#include "environments/tree/UvxPMEnvironmentGroup.h"

#include <array>

#include "core/ClassRegistryCreate.h"
#include "core/UProcessLogInterface.h"
#include "core/UTrustee.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "project/UApplicationStatusbar.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

namespace {

// The status-bar field of loading messages.
constexpr int32_t STATUS_ENTRY_LOADING = 2;

// The kinds of child a user group stores under "environment", by class name.
constexpr std::array<const char*, 3> CHILD_TYPES = {
    "TvxPMEnvironmentGroupImportShape", "TvxPMEnvironmentImportShape", "TvxPMEnvironmentGroupImportADV"};

// The type name comes from the project element, so creation is limited to the names in
// CHILD_TYPES. The caller has to handle a null result.
std::unique_ptr<TvxPMEnvironmentInterface> createChild(const std::string& Atype) {
    return createRegisteredOf<TvxPMEnvironmentInterface>(CHILD_TYPES, Atype);
}

} // namespace

VX_REGISTER_CLASS(TvxPMEnvironmentGroup, TvxPMEnvironmentGroupAbstract)

TvxPMEnvironmentGroup::TvxPMEnvironmentGroup(TvxPMEnvironmentInterface* Aowner, const std::string& Aname)
    : TvxPMEnvironmentGroupAbstract(Aowner, true), m_name(Aname), m_holdname(!Aname.empty()) {}

void TvxPMEnvironmentGroup::reset() {
    TvxPMEnvironmentGroupAbstract::reset();
    m_kept.deleteChilds();
    // A name given to the constructor is fixed and survives the reset; a name that was loaded or
    // set later is cleared.
    if (!m_holdname)
        m_name.clear();
}

void TvxPMEnvironmentGroup::save(TXMLTag& Axmltag) {
    TvxPMEnvironmentGroupAbstract::save(Axmltag);
    // A fixed name is not written, and load does not read it either, so both sides have to keep
    // the same condition.
    if (!m_holdname)
        Axmltag.setParam("name", m_name);
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i) {
        TvxPMEnvironmentInterface* child = getEnvironment(i);
        TReadGuard guard(*child);
        // Nested user groups are recognised by their own tag "environments" and need no type.
        // Other children, import groups included, share "environment" and carry their class name,
        // which load needs to create them.
        if (dynamic_cast<TvxPMEnvironmentGroup*>(child)) {
            child->save(*Axmltag.newChild("environments"));
        } else {
            TXMLTag* element = Axmltag.newChild("environment");
            element->setParam("type", child->className());
            child->save(*element);
        }
    }
    // Elements of unknown kind follow after the known children, so their place may change: A, X, B
    // with X unknown is saved as A, B, X.
    for (int32_t i = 0; i < m_kept.getChildCount(); ++i)
        Axmltag.copyChild(*m_kept.getChildAt(i));
}

void TvxPMEnvironmentGroup::load(const TXMLTag& Axmltag) {
    TvxPMEnvironmentGroupAbstract::load(Axmltag);
    if (!m_holdname)
        setName(Axmltag.getParam("name"));
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag& element = *Axmltag.getChildAt(i);
        if (element.m_tagid == "environments") {
            // Made without a name, so the group's name is not fixed and its own load takes it from
            // the element.
            auto group = std::make_unique<TvxPMEnvironmentGroup>(this);
            {
                // The inner block releases the guard before the group is moved into the list.
                TWriteGuard guard(*group);
                group->load(element);
            }
            addEnvironment(std::move(group));
            continue;
        }
        if (element.m_tagid != "environment")
            continue;
        const std::string& name = element.getParam("name");
        const std::string loading = resourceText(TEXT_INPUT_LOADING, {name});
        TApplicationStatusbar::status(loading, STATUS_ENTRY_LOADING);
        std::unique_ptr<TvxPMEnvironmentInterface> child = createChild(element.getParam("type"));
        if (!child) {
            logProjectLine(PROCESSLOG_ERROR,
                           resourceText(TEXT_INPUT_UNKNOWN_KIND, {element.getParam("type")}));
            // The whole element is copied, so that saving the project again does not lose data of
            // a kind this program cannot create.
            m_kept.copyChild(element);
            continue;
        }
        child->setOwner(this);
        // Must come before load: for an import leaf setProject() replaces the transformation, so a
        // later call would throw away the one just loaded.
        child->setProject(getProject());
        bool hasData = false;
        {
            // The write guard ends with this block, before the read guard for hasData() is taken
            // on the same child.
            TWriteGuard guard(*child);
            child->load(element);
        }
        {
            TReadGuard guard(*child);
            hasData = child->hasData();
        }
        if (hasData)
            logProjectLine(PROCESSLOG_MESSAGE, loading);
        else
            logProjectLine(PROCESSLOG_WARNING, resourceText(TEXT_ENVIRONMENT_EMPTY, {name}));
        addEnvironment(std::move(child));
    }
    // Comes last because setting the name and adding children are part of loading and must not
    // leave the group marked as edited.
    setUnChanged();
}

// Hands the transformation to imports and, through groups, to deeper levels; children of other
// kinds are passed over. No file is read here, so call updateTransform() afterwards to bring the
// polygons in line.
void TvxPMEnvironmentGroup::setTransform(TvxPMTransform& Atransform) {
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i) {
        TvxPMEnvironmentInterface* child = getEnvironment(i);
        TWriteGuard guard(*child);
        if (auto* import = dynamic_cast<TvxPMEnvironmentImportAbstract*>(child))
            import->setTransform(Atransform);
        else if (auto* group = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(child))
            group->setTransform(Atransform);
    }
}

void TvxPMEnvironmentGroup::updateTransform() {
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i) {
        TvxPMEnvironmentInterface* child = getEnvironment(i);
        TWriteGuard guard(*child);
        // Each import reads its file again while its write guard is held, so readers who take the
        // guard do not meet a half-filled leaf. Only imports are logged here; a nested group sees
        // to its own children.
        if (auto* import = dynamic_cast<TvxPMEnvironmentImportAbstract*>(child)) {
            import->updateTransform();
            logProjectLine(PROCESSLOG_DUMP, resourceText(TEXT_INPUT_REREAD, {import->getName()}));
        } else if (auto* group = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(child)) {
            group->updateTransform();
        }
    }
}

// Walks the tree like updateTransform() but calls reload() directly and writes no line per import
// to the log.
void TvxPMEnvironmentGroup::reload() {
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i) {
        TvxPMEnvironmentInterface* child = getEnvironment(i);
        TWriteGuard guard(*child);
        if (auto* import = dynamic_cast<TvxPMEnvironmentImportAbstract*>(child))
            import->reload();
        else if (auto* group = dynamic_cast<TvxPMEnvironmentGroupAbstract*>(child))
            group->reload();
    }
}

} // namespace vx
