/*
 * Adds rows to the shared style grid for two kinds of target: a node of the environment tree and a
 * property group. In both pages the constructor builds the rows, readEntries fills them from the
 * target, and changedData takes an edited row by its id and writes it under a write lock or passes
 * it to the base page. The node page also keeps the ids of the groups it offers, so that a
 * position in the choice leads back to a group.
 */
#include "environments/forms/UvxPMEnvironmentParams.h"

#include "core/UTrustee.h"
#include "environments/UvxPMEnvironments.h"
#include "environments/import/UvxPMEnvironmentGroupImportShape.h"
#include "environments/import/UvxPMEnvironmentImportShape.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "environments/tree/UvxPMEnvironmentInterface.h"
#include "project/forms/UvxPMFormControls.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "ui/paramview/UParamViewEntry.h"
#include "ui/paramview/UParamViewOwn.h"

#include <algorithm>
#include <memory>

namespace vx {

namespace {

// Calls Aaction with the node as a shape import (single file or group); false for other kinds.
template <class TAction>
bool withShapeImport(TvxPMEnvironmentInterface& Anode, TAction Aaction) {
    // Two casts are needed because the point size accessors are reached through two separate
    // classes. Aaction is instantiated for both, so a generic lambda must compile with either
    // type. The caller holds the node's lock.
    if (auto* leaf = dynamic_cast<TvxPMEnvironmentImportShape*>(&Anode)) {
        Aaction(*leaf);
        return true;
    }
    if (auto* group = dynamic_cast<TvxPMEnvironmentGroupImportShape*>(&Anode)) {
        Aaction(*group);
        return true;
    }
    return false;
}

std::unique_ptr<TParamViewEntry> makeRow(int32_t Aid, int32_t Atyp, int32_t Atext) {
    return std::make_unique<TParamViewEntry>(Aid, Atyp, resourceText(Atext), nullptr);
}

} // namespace

TvxPMEnvironmentParams::TvxPMEnvironmentParams(QWidget* Aowner, TParamViewOwn* Apv)
    : TvxPMEnvironmentPropertyParams(Aowner, Apv) {
    // Called here because a virtual call from the base constructor would not reach this override.
    // updateView() comes after it, since updateEntries() looks up the rows made here.
    createEntries();
    updateView();
}

void TvxPMEnvironmentParams::createEntries() {
    TParamViewEntry* root = m_pv->root();
    auto group = makeRow(ENVPRP_ROW_GROUP, pveGroup, TEXT_ENVPRP_GROUP);
    group->expanded = true;
    TParamViewEntry* folder = root->insertChild(0, std::move(group));
    addTypedRow(folder, ENVPRP_ROW_USES_GROUP, pveBool, TEXT_ENVPRP_USES_GROUP);
    addChoiceRow(folder, ENVPRP_ROW_GROUP_CHOICE, TEXT_ENVPRP_GROUP_CHOICE, "");
    auto pointsize = makeRow(ENVPRP_ROW_POINTSIZE, pveFloat, TEXT_ENVPRP_POINTSIZE);
    pointsize->setDataFloat(0.0, FORM_ROW_DIGITS);
    root->insertChild(1, std::move(pointsize));
    // Runs last because it looks up the choice row by its id, so that row must already be in the
    // grid.
    updatePropertyGroups();
}

// Only stores the node; the rows keep their old values until they are next read.
void TvxPMEnvironmentParams::setEnvironment(TvxPMEnvironmentInterface* Aenvironment) {
    m_environment = Aenvironment;
    m_canCancel = true;
}

// Item 0 is "none" and item i stands for m_offered[i - 1]. With the groups Beta, Alpha and an
// inactive Hidden, the items are none, Alpha and Beta, and item 2 leads to m_offered[1], the id of
// Beta. Without a project only "none" is offered.
void TvxPMEnvironmentParams::updatePropertyGroups() {
    std::string items = resourceText(TEXT_ENVPRP_NO_GROUP);
    m_offered.clear();
    if (TvxPMEnvironments* environments = projectEnvironments()) {
        TvxPMEnvironmentPropertyGroups& groups = environments->getGroupProperties();
        TReadGuard guard(groups);
        const std::unique_ptr<TvxPMGroups> sorted = groups.getSortedGroups();
        for (int32_t i = 1; i <= sorted->maxind(); ++i) {
            const TvxPMEnvironmentPropertyGroup* group = sorted->getGroup(i);
            if (!group->getActive())
                continue;
            items += '\n' + group->getName();
            m_offered.push_back(group->getId());
        }
    }
    row(ENVPRP_ROW_GROUP_CHOICE)->setChoices(items, nullptr, false, false, false, 0, '\n');
    showPropertyGroup();
}

void TvxPMEnvironmentParams::showPropertyGroup() {
    int32_t choice = 0;
    bool uses = false;
    if (m_environment != nullptr) {
        TReadGuard guard(*m_environment);
        if (const TvxPMEnvironmentPropertyGroup* group = m_environment->getGroupProperties()) {
            uses = true;
            const auto at = std::find(m_offered.begin(), m_offered.end(), group->getId());
            // The + 1 makes room for "none": a group at m_offered[0] is item 1. A group that is
            // not offered leaves choice at 0 while uses stays true.
            if (at != m_offered.end())
                choice = static_cast<int32_t>(at - m_offered.begin()) + 1;
        }
    }
    row(ENVPRP_ROW_GROUP_CHOICE)->setDataChoice(choice, true);
    row(ENVPRP_ROW_USES_GROUP)->setDataBool(uses);
}

void TvxPMEnvironmentParams::readEntries() {
    TvxPMEnvironmentPropertyParams::readEntries();
    showPropertyGroup();
    TParamViewEntry* pointsize = row(ENVPRP_ROW_POINTSIZE);
    // Clears the value of the node shown before, which would otherwise stay in the row for a
    // missing node or one that is no shape import.
    pointsize->setDataFloat(0.0, FORM_ROW_DIGITS);
    if (m_environment == nullptr)
        return;
    TReadGuard guard(*m_environment);
    withShapeImport(*m_environment, [pointsize](auto& Aimport) {
        pointsize->setDataFloat(Aimport.getPointsize(), FORM_ROW_DIGITS);
    });
}

void TvxPMEnvironmentParams::updateEntries() {
    TvxPMEnvironmentPropertyParams::updateEntries();
    // Follows the row and not the node: right after switching on, the node still has no group, yet
    // the choice must be visible to pick one.
    row(ENVPRP_ROW_GROUP_CHOICE)->hide = !row(ENVPRP_ROW_USES_GROUP)->getDataBool();
    bool shape = false;
    if (m_environment != nullptr) {
        TReadGuard guard(*m_environment);
        shape = withShapeImport(*m_environment, [](auto&) {});
    }
    row(ENVPRP_ROW_POINTSIZE)->hide = !shape;
}

void TvxPMEnvironmentParams::changedData(TParamViewEntry* Aentry) {
    if (Aentry == nullptr)
        return;
    switch (Aentry->id) {
    case ENVPRP_ROW_POINTSIZE:
        if (m_environment != nullptr) {
            TWriteGuard guard(*m_environment);
            const double size = Aentry->getDataFloat();
            withShapeImport(*m_environment, [size](auto& Aimport) { Aimport.setPointsize(size); });
        }
        setNeedReload();
        break;
    case ENVPRP_ROW_USES_GROUP:
        // Switching on only resets the choice to "none", and the node gets a group when one is
        // picked. Switching off removes the node's group at once.
        if (Aentry->getDataBool()) {
            row(ENVPRP_ROW_GROUP_CHOICE)->setDataChoice(0, true);
        } else if (m_environment != nullptr) {
            TWriteGuard guard(*m_environment);
            m_environment->setGroupProperties(nullptr);
        }
        updateView();
        setNeedReload();
        break;
    case ENVPRP_ROW_GROUP_CHOICE: {
        if (m_environment == nullptr)
            break;
        TWriteGuard guard(*m_environment);
        const int32_t choice = Aentry->getDataChoice(true);
        TvxPMEnvironmentPropertyGroup* chosen = nullptr;
        TvxPMEnvironments* environments = projectEnvironments();
        // Item 0, a position outside the list or a missing project leaves chosen null, which takes
        // the group away from the node. The group is searched by id, since a kept pointer would
        // dangle once the group was deleted.
        if (choice >= 1 && choice <= static_cast<int32_t>(m_offered.size()) && environments != nullptr) {
            TvxPMEnvironmentPropertyGroups& groups = environments->getGroupProperties();
            TReadGuard groupsGuard(groups);
            chosen = groups.search(m_offered[static_cast<size_t>(choice - 1)]);
        }
        m_environment->setGroupProperties(chosen);
        break;
    }
    default:
        TvxPMEnvironmentPropertyParams::changedData(Aentry);
        break;
    }
}

TvxPMEnvironmentPropertyGroupParams::TvxPMEnvironmentPropertyGroupParams(QWidget* Aowner, TParamViewOwn* Apv)
    : TvxPMEnvironmentPropertyParams(Aowner, Apv) {
    createEntries();
    updateView();
}

void TvxPMEnvironmentPropertyGroupParams::createEntries() {
    m_pv->root()->insertChild(0, makeRow(ENVPRP_ROW_GROUP_NAME, pveText, TEXT_ENVPRP_GROUP_NAME));
}

void TvxPMEnvironmentPropertyGroupParams::readEntries() {
    // The cast gives null for no style or for one that is no property group, and the name row then
    // keeps its text.
    if (auto* group = dynamic_cast<TvxPMEnvironmentPropertyGroup*>(m_property)) {
        TReadGuard guard(*group);
        row(ENVPRP_ROW_GROUP_NAME)->setDataText(group->getName());
    }
    TvxPMEnvironmentPropertyParams::readEntries();
}

void TvxPMEnvironmentPropertyGroupParams::changedData(TParamViewEntry* Aentry) {
    auto* group = dynamic_cast<TvxPMEnvironmentPropertyGroup*>(m_property);
    if (Aentry == nullptr || Aentry->id != ENVPRP_ROW_GROUP_NAME || group == nullptr) {
        TvxPMEnvironmentPropertyParams::changedData(Aentry);
        return;
    }
    {
        TWriteGuard guard(*group);
        group->setName(Aentry->getDataText());
    }
    // Set on each edit of the name row, without comparing the old text with the new.
    m_renamed = true;
}

} // namespace vx
