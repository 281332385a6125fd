/*
 * Spreads the objects of ADV files over child environments. importFile runs one importer per file
 * name; for each object the importer asks the rule tree for a property group, has the group find
 * or make the matching child, and aims its output at that child's polygons, shapes and fields.
 * selectObject takes the child's write lock and leaveObject gives it back, so the two belong
 * together. Children without polygons are removed at the end, but their GUIDs stay in the id map
 * for the next import.
 */
#include "environments/import/UvxPMEnvironmentGroupImportADV.h"

#include <vector>

#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UTextOutput.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "engine/binding/adv.h"
#include "engine/binding/shapes.h"
#include "environments/rules/UShapeRuleEvaluator.h"
#include "environments/rules/UvxPMEnvironmentRule.h"
#include "environments/style/UvxPMEnvironmentProperty.h"
#include "geometry/UDBShapeFields.h"
#include "geometry/UDBShapeSource.h"
#include "geometry/UDBShapes.h"
#include "resources/UApplication.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentGroupImportADVAbstract, TvxPMEnvironmentGroupImportAbstract)
VX_REGISTER_CLASS(TvxPMEnvironmentGroupImportADV, TvxPMEnvironmentGroupImportADVAbstract)
VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentGroupADVChild, TvxPMEnvironment)
VX_REGISTER_ABSTRACT_CLASS(TvxPMEnvironmentGroupADVImporter, TvxPMEnvironmentADVImporterAbstract)

namespace {

// The ADV type without its namespace prefix.
std::string withoutPrefix(const std::string& Atype) {
    // Cuts at the first colon: "adv:AX_Wald" becomes "AX_Wald", and a type without a colon stays
    // whole.
    const size_t colon = Atype.find(':');
    return colon == std::string::npos ? Atype : Atype.substr(colon + 1);
}

} // namespace

// --- the group ------------------------------------------------------------------------------

TvxPMEnvironmentGroupImportADVAbstract::TvxPMEnvironmentGroupImportADVAbstract(
    TvxPMEnvironmentInterface* Aowner)
    : TvxPMEnvironmentGroupImportChildIds(Aowner) {}

TvxPMEnvironmentGroupImportADVAbstract::~TvxPMEnvironmentGroupImportADVAbstract() = default;

TvxPMEnvironmentGroupADVChild*
TvxPMEnvironmentGroupImportADVAbstract::searchADVType(const std::string& Atype) const {
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i) {
        auto* child = dynamic_cast<TvxPMEnvironmentGroupADVChild*>(getEnvironment(i));
        if (!child)
            continue;
        TReadGuard guard(*child);
        // Children made for a property group have an empty type, so a real type name does not
        // match them.
        if (child->getAdvType() == Atype)
            return child;
    }
    return nullptr;
}

TvxPMEnvironmentInterface*
TvxPMEnvironmentGroupImportADVAbstract::getChild(TvxPMEnvironmentPropertyGroup* Agroup) {
    // Reusing a child lets objects from several files gather in one environment.
    if (TvxPMEnvironmentInterface* found = searchPropertyGroup(Agroup))
        return found;
    // Agroup must not be null, since its id is the key. The GUID text shares one map with the ADV
    // types, and its braces keep it apart from a name such as "AX_Heide".
    return addChild(std::make_unique<TvxPMEnvironmentGroupADVChild>(this, ""), guidToStr(Agroup->getId()),
                    Agroup);
}

TvxPMEnvironmentInterface* TvxPMEnvironmentGroupImportADVAbstract::getChild(const std::string& Atype) {
    if (TvxPMEnvironmentInterface* found = searchADVType(Atype))
        return found;
    // The type serves twice, as the child's own type for searchADVType and as the key for its
    // GUID.
    return addChild(std::make_unique<TvxPMEnvironmentGroupADVChild>(this, Atype), Atype, nullptr);
}

bool TvxPMEnvironmentGroupImportADVAbstract::savePolygons(const std::string& Afilename) const {
    const TFloat2d zero = getZero();
    std::vector<std::string> lines{
        "DATEIHEADER-ANFANG",
        "  VERSION \"4\"",
        "  DATEIBEZEICHNUNG \"Polygonz\xC3\xBCge aus VireoModel vom " + TXMLTag::todayText() + "\" ",
        "DATEIHEADER-ENDE",
    };
    // Laid out whole before the file is touched, so a coordinate too wide for its column
    // leaves no half-written file.
    for (int32_t i = 1; i <= getEnvironmentCount(); ++i) {
        // The cast relies on the children being those getChild makes, which have a shape source.
        auto* child = static_cast<TvxPMEnvironmentAbstract*>(getEnvironment(i));
        TReadGuard guard(*child);
        // One child that does not fit gives up the whole file, not just its own polygons.
        if (!child->getSource().polygons().formatPOL(makeFloat3d(zero.x, zero.y, 0.0), lines)) {
            if (application().processLog)
                application().processLog->addError(
                    "POL file not written, a coordinate does not fit its column: " + Afilename);
            return false;
        }
    }
    std::unique_ptr<TTextOutputFile> file = TTextOutputFile::createVersion(Afilename, 0);
    for (const std::string& line : lines)
        file->writeln(line);
    return file->flush();
}

// --- children -------------------------------------------------------------------------------

TvxPMEnvironmentGroupADVChild::TvxPMEnvironmentGroupADVChild(TvxPMEnvironmentGroupImportADVAbstract* Aowner,
                                                             const std::string& AadvType)
    : TvxPMEnvironment(Aowner), m_advType(AadvType) {}

std::string TvxPMEnvironmentGroupADVChild::getName() const {
    return m_groupProperties ? m_groupProperties->getName() : m_advType;
}

// --- routing --------------------------------------------------------------------------------

TvxPMEnvironmentGroupADVImporter::TvxPMEnvironmentGroupADVImporter(
    const std::string& Afilename, TvxPMEnvironmentGroupImportADVAbstract& Agroup)
    : TvxPMEnvironmentADVImporterAbstract(Afilename), m_environmentGroup(Agroup) {
    // Set on construction, so a caller can still put another transformer in place before load.
    setTransformer(Agroup.getTransform());
}

// Picks the child for the current object and returns whether its bounding box is worth reading on.
// The child is made and locked before the box is tested, so leaveObject has to follow even when
// the result is false, and a child may end up without polygons.
bool TvxPMEnvironmentGroupADVImporter::selectObject() {
    TvxPMEnvironmentADVImporterAbstract::selectObject();
    TvxPMEnvironmentPropertyGroup* group = nullptr;
    if (TvxPMEnvironmentRuleInterface* rules = m_environmentGroup.getRuleroot()) {
        TShapeRuleEvaluator evaluator;
        evaluator.init(*m_importDBLine);
        TReadGuard guard(*rules);
        // Stays null when no rule takes the object, which then goes by its ADV type.
        group = rules->search(evaluator);
    }
    auto* child = static_cast<TvxPMEnvironmentAbstract*>(
        group ? m_environmentGroup.getChild(group)
              : m_environmentGroup.getChild(withoutPrefix(m_importObject->GetADVType())));
    // Locked by hand and not by a guard, because the lock has to outlast this method.
    child->getWrite();
    m_polygonTarget.set(child->getSource().polygons(), child->getShapes(), &child->getShapesId());
    m_targetFields = &child->getSource().fields();
    // The next id is the number of records so far: a child with two records, ids 0 and 1, gives
    // this object id 2.
    m_targetObjectId = m_targetFields->getRecordsCount();
    // Remembers the locked child, which leaveObject reads back from m_placement.
    setEnvironment(child);
    const std::unique_ptr<TShapeGeometry> geometry = m_importObject->GetGeometry();
    const TBBox2d box = geometry ? geometry->CreateBBox2D() : TBBox2d{};
    return box.m_state != BBOX_EMPTY && checkBox(box);
}

void TvxPMEnvironmentGroupADVImporter::leaveObject() {
    // Forgetting the child after unlocking keeps a second call from releasing the lock twice.
    if (TvxPMEnvironmentInterface* environment = m_placement.getEnvironment()) {
        environment->doneWrite();
        setEnvironment(nullptr);
    }
}

// --- the concrete group ---------------------------------------------------------------------

void TvxPMEnvironmentGroupImportADV::reset() {
    TvxPMEnvironmentGroupImportADVAbstract::reset();
    m_hasZero = false;
    // getZero returns this value without looking at m_hasZero, so both are cleared.
    m_zero = TFloat2d{};
}

int32_t TvxPMEnvironmentGroupImportADV::importFile() {
    int32_t result = 0;
    TvxPMEnvironmentGroupImportFilenameIterator names;
    bool any = false;
    for (bool more = names.setFirst(m_filenames); more; more = names.getNext()) {
        // The iterator also stops at empty entries, as between the separators of "a.gml;;b.gml".
        if (names.m_filename.empty())
            continue;
        any = true;
        TvxPMEnvironmentGroupADVImporter importer(names.m_filename, *this);
        // A failing file does not stop the ones after it, and a later success does not wipe out
        // its code.
        if (const int32_t code = importer.load(); code != 0)
            result = code;
    }
    if (any)
        deleteEmptyEnvironments();
    return result;
}

} // namespace vx
