/*
 * Spreads the shapes of one file over child environments, one for each property group the rules
 * name. For a shape, the importer puts the attribute values into an evaluator, searches the rule
 * tree with it and has the group find or make the child for the result. Polygons and attribute
 * records go into the one source the group owns, while a child keeps its own shape list and shape
 * ids. selectShape and leaveShape form a pair around the child's write lock.
 */
#include "environments/import/UvxPMEnvironmentGroupImportShape.h"

#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "environments/rules/UShapeRuleEvaluator.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"
#include "resources/UApplication.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentGroupImportShapeAbstract, TvxPMEnvironmentGroupImportAbstract)
VX_REGISTER_CLASS(TvxPMEnvironmentGroupImportShape, TvxPMEnvironmentGroupImportShapeAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentGroupShapeChild, TvxPMEnvironmentShapesIdAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentGroupShapeImporter, TvxPMEnvironmentShapeImporterAbstract)

// --- the group ------------------------------------------------------------------------------

TvxPMEnvironmentGroupImportShapeAbstract::TvxPMEnvironmentGroupImportShapeAbstract(
    TvxPMEnvironmentInterface* Aowner)
    : TvxPMEnvironmentGroupImportChildIds(Aowner), m_source(std::make_unique<TDBShapeSource>()) {}

// Defaulted here, where TDBShapeSource is complete; the header only declares it, and the
// unique_ptr needs the full type to delete it.
TvxPMEnvironmentGroupImportShapeAbstract::~TvxPMEnvironmentGroupImportShapeAbstract() = default;

void TvxPMEnvironmentGroupImportShapeAbstract::reset() {
    TvxPMEnvironmentGroupImportAbstract::reset();
    m_source->reset();
}

TvxPMEnvironmentInterface*
TvxPMEnvironmentGroupImportShapeAbstract::getChild(TvxPMEnvironmentPropertyGroup* Agroup) {
    // Searching first sends all shapes of one property group to the same child. Agroup must not be
    // null; selectShape returns before this call when no rule matched.
    if (TvxPMEnvironmentInterface* found = searchPropertyGroup(Agroup))
        return found;
    return addChild(std::make_unique<TvxPMEnvironmentGroupShapeChild>(this), Agroup->getId(), Agroup);
}

void TvxPMEnvironmentGroupImportShapeAbstract::checkDeletePropertyGroup(
    const TvxPMEnvironmentPropertyGroup* Agroup) {
    // Has to come first: the loop below does not look at Agroup but relies on the children
    // concerned having lost their property group already.
    TvxPMEnvironmentGroupImportAbstract::checkDeletePropertyGroup(Agroup);
    // Runs from the last index down, so a deletion does not move the children still to be visited.
    for (int32_t i = getEnvironmentCount(); i >= 1; --i) {
        TvxPMEnvironmentInterface* child = getEnvironment(i);
        bool orphan = false;
        {
            // The inner block releases the read lock before the child may be deleted; otherwise
            // the guard would unlock an object that is gone.
            TReadGuard guard(*child);
            orphan = !child->hasGroupProperties();
        }
        if (orphan)
            deleteEnvironment(i, true);
    }
}

void TvxPMEnvironmentGroupImportShapeAbstract::mergeFields(TDBStrings& Afieldnames) {
    m_source->fields().mergeFields(Afieldnames);
}

void TvxPMEnvironmentGroupImportShapeAbstract::reload() {
    // Removes the polygons and records of the previous import, including those left behind by
    // deleted children.
    m_source->reset();
    TvxPMEnvironmentGroupImportAbstract::reload();
}

bool TvxPMEnvironmentGroupImportShapeAbstract::savePolygons(const std::string& Afilename) const {
    const TFloat2d zero = getZero();
    return m_source->polygons().writePOL(Afilename, "VireoModel", makeFloat3d(zero.x, zero.y, 0.0),
                                         application().processLog);
}

// --- children -------------------------------------------------------------------------------

TvxPMEnvironmentGroupShapeChild::TvxPMEnvironmentGroupShapeChild(
    TvxPMEnvironmentGroupImportShapeAbstract* Aowner)
    : TvxPMEnvironmentShapesIdAbstract(Aowner), m_shapes(std::make_unique<TDBShapes>(64)) {}

std::string TvxPMEnvironmentGroupShapeChild::getName() const {
    return m_groupProperties ? m_groupProperties->getName() : std::string();
}

TDBShapeSource& TvxPMEnvironmentGroupShapeChild::getSource() const {
    // The cast relies on the constructor, which accepts only a shape group as owner.
    return static_cast<TvxPMEnvironmentGroupImportShapeAbstract*>(m_owner)->getSource();
}

// --- routing --------------------------------------------------------------------------------

TvxPMEnvironmentGroupShapeImporter::TvxPMEnvironmentGroupShapeImporter(
    TvxPMEnvironmentGroupImportShapeAbstract& Aenvironment)
    : TvxPMEnvironmentShapeImporterAbstract(Aenvironment.getFilenames()), m_environmentGroup(Aenvironment) {
    setTransformer(Aenvironment.getTransform());
}

bool TvxPMEnvironmentGroupShapeImporter::selectShape(int32_t Aindex, const TBBox2d& Abox) {
    // The rules are judged on m_importDBLine, so the shape has to be selected before the evaluator
    // is set up.
    TvxPMEnvironmentShapeImporterAbstract::selectShape(Aindex, Abox);
    TShapeRuleEvaluator evaluator;
    evaluator.init(*m_importDBLine);
    TvxPMEnvironmentPropertyGroup* group = nullptr;
    if (TvxPMEnvironmentRuleInterface* rules = m_environmentGroup.getRuleroot()) {
        TReadGuard guard(*rules);
        group = rules->search(evaluator);
    }
    if (!group) {
        setEnvironment(nullptr);
        return false;
    }
    auto* child = static_cast<TvxPMEnvironmentAbstract*>(m_environmentGroup.getChild(group));
    // Stays locked after the return, even when checkBox gives false, so leaveShape has to follow
    // in both cases.
    child->getWrite();
    m_polygonTarget.set(child->getSource().polygons(), child->getShapes(), &child->getShapesId());
    setEnvironment(child);
    return checkBox(Abox);
}

void TvxPMEnvironmentGroupShapeImporter::leaveShape() {
    // No environment means that no rule matched and nothing was locked. The unlocking comes before
    // the clearing, because the placement is what remembers the locked child.
    if (!m_placement.getEnvironment())
        return;
    m_placement.getEnvironment()->doneWrite();
    setEnvironment(nullptr);
}

int32_t TvxPMEnvironmentGroupShapeImporter::load() {
    return TvxPMEnvironmentShapeImporterAbstract::load(&m_environmentGroup.getSource().fields());
}

} // namespace vx
