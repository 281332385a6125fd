// Fonts, pens, image sources, textures and materials: small objects whose state lives in the
// attribute bag. A texture or material keeps copies of the locations and colours it is given,
// so a caller that changes its own value later does not change the texture or material.

#include <memory>
#include <string>

#include "morvex/Location.h"
#include "morvex/Values.h"
#include "morvex/catalogue/images_services.h"
#include "morvex/catalogue/styles_services.h"
#include "morvex/catalogue/styles_tags.h"
#include "morvex/catalogue/values_services.h"
#include "morvex/generic/GenericObject.h"

namespace vx::morvex {

namespace {

int64_t copyLocation(MvxRef Alocation) {
    auto location = THandleTable::instance().get<TMvxLocation>(Alocation, TMvxLocation::TAG);
    return location ? newRef<TMvxLocation>(location->text()) : 0;
}

int64_t copyColor(MvxRef Acolor) {
    return color4CreateRGBA(color4GetRed(Acolor), color4GetGreen(Acolor), color4GetBlue(Acolor),
                            color4GetAlpha(Acolor));
}

// A new object of a class without a service of its own, as its constructor makes it.
std::shared_ptr<TMvxGenericObject> newObject(int32_t AclassTag, int64_t& Aref) {
    auto object = std::make_shared<TMvxGenericObject>(AclassTag);
    Aref = THandleTable::instance().add(object);
    return object;
}

std::string fileNameOf(const std::string& Apath) {
    const size_t slash = Apath.find_last_of('/');
    return slash == std::string::npos ? Apath : Apath.substr(slash + 1);
}

} // namespace

int32_t imageSourceHasLocation(MvxRef Aself) {
    return hasAttrRef(Aself, "Location");
}

MvxRef imageSourceGetImage(MvxRef Aself) {
    const int64_t location = getAttrRef(Aself, "Location");
    const MvxRef image = location ? morvexImageTryGet(location) : 0;
    mvx_Release(location);
    return image;
}

MvxRef textureCreateFromLocation(MvxRef AimageLoc) {
    int64_t ref = 0;
    auto texture = newObject(MVX_CLASS_TTexture, ref);
    const int64_t location = copyLocation(AimageLoc);
    if (!location)
        return ref;
    int64_t sourceRef = 0;
    auto source = newObject(MVX_CLASS_TImageSource, sourceRef);
    source->adoptRef("Location", copyLocation(location));
    texture->adoptRef("ImageSource", sourceRef);
    texture->setInt("Tiling", 1, false);
    texture->adoptRef("Name", newText16(fileNameOf(resolvedPathOf(location))));
    texture->adoptRef("Location", location);
    return ref;
}

int32_t textureHasLocation(MvxRef Aself) {
    return hasAttrRef(Aself, "Location");
}

int32_t textureHasImageSource(MvxRef Aself) {
    return hasAttrRef(Aself, "ImageSource");
}

int32_t textureIsTiling(MvxRef Aself) {
    return getAttrInt(Aself, "Tiling") != 0;
}

MvxRef materialCreate(void) {
    int64_t ref = 0;
    newObject(MVX_CLASS_TMaterial, ref)->adoptRef("Color", color4Create());
    return ref;
}

MvxRef materialGetByName(MvxRef Aname) {
    const MvxRef material = materialCreate();
    genericOf(material)->adoptRef("Name", shareOrCopy(Aname));
    return material;
}

MvxRef materialGetByColor(MvxRef Acolor) {
    if (!Acolor)
        return 0;
    const MvxRef material = materialCreate();
    genericOf(material)->adoptRef("Color", copyColor(Acolor));
    return material;
}

MvxRef materialGetByTexture(MvxRef Atexture) {
    auto texture = genericOf(Atexture);
    if (!texture)
        return 0;
    const MvxRef material = materialCreate();
    auto object = genericOf(material);
    object->adoptRef("Name", texture->getRef("Name"));
    object->adoptRef("Color", color4CreateRGBA(1, 1, 1, 1));
    object->adoptRef("Texture", shareOrCopy(Atexture));
    return material;
}

int32_t materialHasTexture(MvxRef Aself) {
    return hasAttrRef(Aself, "Texture");
}

} // namespace vx::morvex
