#include "buildings_trees/buildings/UvxPMBuildingsPolyImportAbstract.h"

#include "core/UProcessLogInterface.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "project/UvxPMProjectInterface.h"
#include "project/UvxPMTransform.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMBuildingsPolyImportAbstract, TvxPMBuildingsPoly)

TvxPMBuildingsPolyImportAbstract::TvxPMBuildingsPolyImportAbstract(TvxPMBuildingInterface* Aowner)
    : TvxPMBuildingsPoly(Aowner, false), m_transform(vxPMProject ? vxPMProject->cloneSourceDefaultTransform()
                                                                 : std::make_unique<TvxPMTransform>()) {}

TvxPMBuildingsPolyImportAbstract::~TvxPMBuildingsPolyImportAbstract() = default;

bool TvxPMBuildingsPolyImportAbstract::getChanged() const {
    return TvxPMBuildingsPoly::getChanged() || m_transform->getChanged();
}

void TvxPMBuildingsPolyImportAbstract::reset() {
    TvxPMBuildingsPoly::reset();
    m_filename.clear();
}

void TvxPMBuildingsPolyImportAbstract::writeBIMObject(TBIMObject& AbimObject) {
    TvxPMBuildingsPoly::writeBIMObject(AbimObject);
    bimAddSourceFamily(AbimObject);
    bimSetSourceAttributes(AbimObject, m_filename);
    m_transform->writeToBIM(AbimObject);
}

void TvxPMBuildingsPolyImportAbstract::save(TXMLTag& Axmltag) {
    TvxPMBuildingsPoly::save(Axmltag);
    saveTransformChild(Axmltag, *m_transform);
    Axmltag.setParam("name", m_filename);
    setUnChanged();
}

void TvxPMBuildingsPolyImportAbstract::load(const TXMLTag& Axmltag) {
    TvxPMBuildingsPoly::load(Axmltag);
    loadTransformChild(Axmltag, *m_transform);
    load(Axmltag.getParam("name"));
    setUnChanged();
}

void TvxPMBuildingsPolyImportAbstract::load(const std::string& Afilename) {
    m_filename = Afilename;
    const int32_t code = importFile();
    if (code > 0)
        logProjectLine(PROCESSLOG_ERROR,
                       resourceText(TEXT_INPUT_UNREADABLE, {Afilename, getErrorText(code)}));
    generate();
    setChanged();
}

void TvxPMBuildingsPolyImportAbstract::reload() {
    clear();
    importFile();
    generate();
}

void TvxPMBuildingsPolyImportAbstract::setTransform(TvxPMTransform& Atransform) {
    TWriteGuard guard(*m_transform);
    m_transform->assign(Atransform);
}

} // namespace vx
