// The model definition file: which resource files the viewer opens and where the model's
// terrain, node, zero point and coordinate system are.

#include "core/UEncodingEncoder.h"
#include "core/UStrUtils.h"
#include "core/UVersion.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "geodesy/transform/UvxPMTransformDataServer.h"
#include "project/UvxPMGenerate.h"
#include "project/UvxPMProject.h"
#include "resources/UApplication.h"
#include "resources/UResourceWriterManager.h"

namespace vx {

namespace {

// The program's own resource files the viewer opens first, separated by "|".
constexpr const char* SYSTEM_RESOURCES = "app3dtree.res";

} // namespace

// Builds the whole XML tree in memory and writes it in one step at the end. The resource list
// comes from what the writer holds at the time of the call, so files it opens later would be
// missing.
void TvxPMGenerator::writeResDefinition() {
    const TResourceId modelId = m_project.getResman().getComposedRID();
    TXMLFile fxml(PROJECT_APPLICATION, programVersion(false), programBuildId());
    TXMLTag* root = fxml.getRoot();

    TXMLTag* resources = root->getChild("resources", true);
    // cutToken takes the first name off the string, which is what ends the loop: "a|b" would give
    // two tags, the present single name gives one.
    for (std::string names = SYSTEM_RESOURCES; !names.empty();) {
        TXMLTag* resource = resources->newChild("resource");
        resource->setParam("file", cutToken(names, '|'));
        resource->setParamBool("system", true);
    }
    // Only the bare file name is stored, without the writer's folder.
    for (int32_t i = 0; i < m_writer.getCount(); ++i)
        resources->newChild("resource")->setParam("file", getFileName(m_writer.getResFilename(i)));

    TXMLTag* model = root->getChild("model", true);
    TXMLTag* defined = model->newChild("obj");
    defined->setParam("type", "TSceneObjectDefined");
    defined->setParamInt("dtyp", 1);
    defined->setParamInt("flags", 1);
    TXMLTag* placed = model->newChild("obj");
    placed->setParam("type", "TSceneObjectModel");
    // The prefix goes in front before the id is cut to length, so model id M gives ONDGM_M here
    // and SNDGMGRID_M for the grid.
    placed->setParam("rid", cutResourceId("ONDGM_" + modelId));
    placed->setParamInt("flags", 1);
    model->setParam("grid", cutResourceId("SNDGMGRID_" + modelId));
    // The terrain is in project-local coordinates: a local height of 10 means zero.z + 10.
    const TFloat3d& zero = *m_project.getZero();
    model->setParamFloat("nx", zero.x);
    model->setParamFloat("ny", zero.y);
    model->setParamFloat("nz", zero.z);

    // The tag is created even when the project has neither a target system nor Helmert parameters;
    // each is saved only if present.
    TXMLTag* transform = model->getChild("transform", true);
    if (const TvxPMSystem* system = m_project.getTargetSystem())
        system->save(*transform);
    if (const TvxPMHelmert* helmert = m_project.getTargetHelmert())
        helmert->save(*transform->getChild("helmert", true));

    const std::string filename = m_writer.getResDefinitionFilename();
    // Zero means success; any other code is reported together with the file name.
    if (const int32_t error = fxml.write(filename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()))
        fail(filename, getErrorText(error));
}

} // namespace vx
