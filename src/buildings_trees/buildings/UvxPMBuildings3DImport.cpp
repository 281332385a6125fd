/*
 * Fills a building list from a CityGML or BFX file. Both loads and reload end in the virtual
 * importFile, whose overrides open the file with the engine and pass the importer, null when
 * refused, to takeImporter. importBuildings then works in a fixed order: side file,
 * transformation, zero point, buildings. After it the base importFile textures the list and
 * reports the change, even when the import failed. A failure code reaches the process log through
 * the two loads, while reload drops it.
 */
#include "buildings_trees/buildings/UvxPMBuildings3DImport.h"

#include <filesystem>

#include "buildings_trees/buildings/UvxPMBuildingsImportFactory.h"
#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UResultCodes.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMPropertyHelpers.h"
#include "engine/binding/buildings.h"
#include "engine/binding/values.h"
#include "geodesy/transform/UTransformDelegate.h"
#include "geodesy/transform/UTransformer.h"
#include "project/UvxPMProjectInterface.h"
#include "project/UvxPMTransform.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMBuildings3DImport, TvxPMBuildings3d)
VX_REGISTER_CLASS(TvxPMBuildingsCityGML, TvxPMBuildings3DImport)
VX_REGISTER_CLASS(TvxPMBuildingsBFX, TvxPMBuildings3DImport)
VX_REGISTER_FORMAT(cityGMLBuildings, {"CityGML", "", TFormatKind::buildings, nullptr,
                                      TBuildingsImportFactory(newBuildingsImport<TvxPMBuildingsCityGML>)})
VX_REGISTER_FORMAT(bfxBuildings, {"BFX", "", TFormatKind::buildings, nullptr,
                                  TBuildingsImportFactory(newBuildingsImport<TvxPMBuildingsBFX>)})

namespace {

// The side file that fixes the zero point and placement of a building file: city.gml has
// city.settings.xml beside it.
std::string settingsFileOf(const std::string& Afilename) {
    // Just the last extension is replaced: town.v2.gml looks for town.v2.settings.xml.
    return std::filesystem::path(Afilename).replace_extension(".settings.xml").string();
}

} // namespace

TvxPMBuildings3DImport::~TvxPMBuildings3DImport() = default;

void TvxPMBuildings3DImport::load(const TXMLTag& Axmltag) {
    loadSource(Axmltag);
    // A project that loads says when a file is gone or cannot be transformed, or the list
    // would look merely empty.
    importLogged();
    // Stands after the import, so that nothing the import marks as changed outlasts the loading of
    // a project.
    setUnChanged();
}

void TvxPMBuildings3DImport::load(const std::string& Afilename) {
    m_filename = Afilename;
    importLogged();
    setChanged();
}

void TvxPMBuildings3DImport::importLogged() {
    if (const int32_t code = importFile(); code > 0)
        logProjectLine(PROCESSLOG_ERROR,
                       resourceText(TEXT_INPUT_UNREADABLE, {m_filename, getErrorText(code)}));
}

int32_t TvxPMBuildings3DImport::importFile() {
    // The wish for a reload is dropped here: the file has just been read, and reload would lead
    // back into importFile.
    bool needReload = false;
    generateDefaultTexturing(needReload);
    buildingsChanged();
    return 0;
}

void TvxPMBuildings3DImport::reload() {
    // importBuildings appends, so without this the buildings would stand in the list twice.
    clear();
    importFile();
}

int32_t TvxPMBuildings3DImport::importBuildings(TBuildingImporter& Aimporter) {
    if (const std::string settings = settingsFileOf(m_filename); fileExists(settings)) {
        TLocation location(settings);
        Aimporter.TryHandleSettingsFile(&location);
    }
    // Held to the end of the function, so the transformation stays locked for reading while
    // transformers taken from it are at work.
    TReadGuard guard(*m_transform);
    std::unique_ptr<TTransformerInterface> transformer;
    std::unique_ptr<THeightTransformerInterface> heightTransformer;
    const bool planValid = m_transform->getTransformer(transformer);
    const bool heightValid = m_transform->getHeightTransformer(heightTransformer);
    if (!planValid || !heightValid || !transformer || !heightTransformer)
        return RESULT_BAD_FORM;
    // Declared after the two owning pointers and so destroyed before them; it works on their raw
    // pointers.
    TTransformDelegate delegate(false, false);
    delegate.setTransform(transformer.get(), false);
    delegate.setTransform(heightTransformer.get(), false);
    if (!Aimporter.TryTransform(delegate.getTransformer()))
        return RESULT_TRANSFORM_FAILED;
    TFloat3d zero{};
    // Must follow the transformation, so that the zero point lies in project coordinates.
    Aimporter.SetToZero(zero);
    setZero(zero);
    // The engine counts from 0. A null building is skipped, so the list can end up shorter than
    // GetNumBuildings.
    for (int32_t i = 0; i < Aimporter.GetNumBuildings(); ++i)
        if (std::unique_ptr<TBuilding> building = Aimporter.GetBuildingAt(i))
            addBuilding(std::make_unique<TvxPM3DBuilding>(this, std::move(building)));
    return 0;
}

int32_t TvxPMBuildings3DImport::takeImporter(std::unique_ptr<TBuildingImporter> Aimporter) {
    const int32_t code = Aimporter ? importBuildings(*Aimporter) : RESULT_BAD_FORM;
    Aimporter.reset();
    // The qualified name switches off virtual dispatch; a plain importFile() would call the
    // subclass again and never end.
    TvxPMBuildings3DImport::importFile();
    return code;
}

int32_t TvxPMBuildingsCityGML::importFile() {
    std::unique_ptr<TBuildingImporter> importer;
    {
        TLocation location(m_filename);
        importer = TBuildingImporter::Factory::TryImportCityGML(&location, false, true, false);
    }
    return takeImporter(std::move(importer));
}

int32_t TvxPMBuildingsBFX::importFile() {
    std::unique_ptr<TBuildingImporter> importer;
    {
        TLocation location(m_filename);
        importer = TBuildingImporter::Factory::TryImportBFX(&location);
    }
    return takeImporter(std::move(importer));
}

} // namespace vx
