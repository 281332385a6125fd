/*
 * Creates cameras from a class name or a number in text form, and stores them in XML tags so that
 * they can be made again. Saving writes className() as the type, and loading passes that text to
 * createCamera, so a new camera class must be added to the comparisons there to be loadable.
 */
#include "render/UoglCameraFactory.h"

#include <string>

#include "core/UXMLTag.h"
#include "render/UoglOrbitCamera.h"
#include "render/UoglPlanCameras.h"

namespace vx {

std::unique_ptr<ToglCameraInterface> ToglCameraFactory::createOrbitCamera() {
    return std::make_unique<ToglOrbitCamera>(2.5, 50000);
}

std::unique_ptr<ToglCameraInterface> ToglCameraFactory::createCamera(int32_t Atype) {
    return createCamera(std::to_string(Atype));
}

std::unique_ptr<ToglCameraInterface> ToglCameraFactory::createCamera(std::string_view Aclassname) {
    if (Aclassname == "ToglOrbitCamera")
        return createOrbitCamera();
    // Number 0 gives the walker; ToglOrbitCamera is reached by name only.
    if (Aclassname == "ToglOrbitCameraWalker" || Aclassname == "TvxOrbitCamera" || Aclassname == "0")
        return std::make_unique<ToglOrbitCameraWalker>(2.5, 50000);
    if (Aclassname == "ToglLPCamera" || Aclassname == "1")
        return std::make_unique<ToglLPCamera>();
    if (Aclassname == "ToglHPCamera" || Aclassname == "2")
        return std::make_unique<ToglHPCamera>();
    return nullptr;
}

void ToglCameraFactory::saveCamera(const ToglCameraInterface& Acamera, TXMLTag& Axmltag) {
    Axmltag.setParam("type", Acamera.className());
    Acamera.save(Axmltag);
}

void ToglCameraFactory::saveCamera(const TGUID& Aid, const ToglCameraInterface& Acamera, TXMLTag& Axmltag) {
    // The reset comes first so that it cannot remove the id.
    Axmltag.reset();
    Axmltag.setParamGuid("id", Aid);
    saveCamera(Acamera, Axmltag);
}

std::unique_ptr<ToglCameraInterface> ToglCameraFactory::loadCamera(const TXMLTag& Axmltag) {
    auto camera = createCamera(Axmltag.getParam("type"));
    // An unknown type gives null, which the caller must expect.
    if (camera)
        camera->load(Axmltag);
    return camera;
}

} // namespace vx
