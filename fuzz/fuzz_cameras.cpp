// Reads arbitrary bytes as an XML document whose elements are saved cameras. Every element
// the factory knows must give a camera whose render pass has finite matrices, also after
// input, and which saves to the same element once it has been saved and read again.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "render/UoglCameraFactory.h"
#include "scene/objects/UoglCameraInterface.h"
#include "scene/objects/types/UoglEngineFrustum.h"
#include "scene/objects/types/UoglPerspective.h"

namespace {

void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

// Joins the parameters in stored order, so two tags with the same values in another order differ.
// Child elements and the tag's name are left out.
std::string flatten(const vx::TXMLTag& Atag) {
    std::string text;
    for (int32_t i = 0; i < Atag.getParamCount(); ++i)
        text += " " + Atag.getParamIdAt(i) + "=" + Atag.getParamValueAt(i);
    return text;
}

// The 400 by 300 frustum and the 4.0 / 3 given to the camera describe the same aspect. The second
// apply() takes the perspective and frustum whose matrices are then tested, 16 numbers each;
// isfinite rejects both NaN and infinity.
void checkPass(vx::ToglCameraInterface& Acamera) {
    vx::ToglPerspective perspective;
    vx::ToglEngineFrustum frustum;
    frustum.setAspect(400, 300);
    Acamera.updateAspect(4.0 / 3);
    Acamera.update();
    Acamera.apply();
    Acamera.apply(perspective, frustum);
    for (int i = 0; i < 16; ++i) {
        check(std::isfinite((*perspective.getProjection())[i]));
        check(std::isfinite((*perspective.getModelView())[i]));
    }
    check(std::isfinite(Acamera.getTextSize()));
}

void checkCamera(const vx::TXMLTag& Atag) {
    auto camera = vx::ToglCameraFactory::loadCamera(Atag);
    if (!camera)
        return;
    checkPass(*camera);
    // Input comes between two passes on the same camera, so the second pass tests the state these
    // movements leave behind.
    camera->zoom(120, {10, 20}, 400, 300, 0);
    camera->pan(15, -7, 3, 0, 400, 300);
    camera->orbit(-20, 11, vx::ssCtrl, 400, 300);
    for (uint16_t key : {vx::VK_LEFT, vx::VK_UP, uint16_t('W'), vx::VK_ADD})
        camera->keypressed(key, 0);
    checkPass(*camera);

    // The first save is not compared, as values may still change when written and read once. From
    // then on they must be stable: the second save has to equal the third.
    vx::TXMLTag saved("camera");
    vx::ToglCameraFactory::saveCamera(*camera, saved);
    auto again = vx::ToglCameraFactory::loadCamera(saved);
    check(again != nullptr);
    vx::TXMLTag resaved("camera");
    vx::ToglCameraFactory::saveCamera(*again, resaved);
    auto third = vx::ToglCameraFactory::loadCamera(resaved);
    check(third != nullptr);
    vx::TXMLTag thrice("camera");
    vx::ToglCameraFactory::saveCamera(*third, thrice);
    check(flatten(resaved) == flatten(thrice));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Adata, size_t Asize) {
    vx::TDataStreamHeap in(Adata, static_cast<int64_t>(Asize), 0);
    vx::TXMLFile document;
    if (!document.load(in, vx::DECODING_UTF8, vx::ENCODING_WESTERN) || !document.getRoot())
        return 0;
    const vx::TXMLTag& root = *document.getRoot();
    // The root is itself tried as a camera, then its first 16 children, which bounds the work per
    // input: a root with 40 children gives 17 calls. Deeper elements are not visited.
    checkCamera(root);
    for (int32_t i = 0; i < root.getChildCount() && i < 16; ++i)
        checkCamera(*root.getChildAt(i));
    return 0;
}
