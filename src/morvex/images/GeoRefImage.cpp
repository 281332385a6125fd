// The world file of a geo-referenced picture: the six numbers of its three geo-reference
// properties (centre of the first pixel, step along a row, step down a column) in world-file
// order, one a line, each in the shortest form that reads back as the same double and with
// "." whatever the locale. It grows under a temporary name and takes the target's name only
// when complete, so a failed write leaves whatever the target held before.

#include <charconv>
#include <cstdio>
#include <string>

#include "core/Udgmtex.h"
#include "morvex/Location.h"
#include "morvex/Log.h"
#include "morvex/Values.h"
#include "morvex/catalogue/georeferenced_services.h"
#include "morvex/exports/PartFiles.h"
#include "morvex/generic/GenericObject.h"

namespace vx::morvex {

namespace {

constexpr int32_t LOG_ERROR = 5;

// The point the property Akey holds; false when it is unset.
bool pointOf(const TMvxGenericObject& Aimage, const char* Akey, MvxPoint2& Apoint) {
    const int64_t ref = Aimage.getRef(Akey);
    auto point = valueOf<TMvxPoint2>(ref);
    mvx_Release(ref);
    if (!point)
        return false;
    Apoint = point->value;
    return true;
}

bool writeWorldFile(const std::string& Apath, const TdgmtexTFWdata& Adata) {
    std::string text;
    for (const double value : {Adata.xincx, Adata.xincy, Adata.yincx, Adata.yincy, Adata.xpos, Adata.ypos}) {
        char number[32];
        text.append(number, std::to_chars(number, number + sizeof number, value).ptr);
        text += '\n';
    }
    TPartFiles parts;
    std::FILE* file = parts.open(Apath) ? std::fopen(parts.partPath("").c_str(), "w") : nullptr;
    if (!file)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = std::fclose(file) == 0 && ok;
    return ok && parts.commit({""});
}

} // namespace

void geoRefImageWriteGeoReference(MvxRef Aself, MvxRef Afile) {
    auto image = genericOf(Aself);
    if (!image)
        return;
    const std::string path = resolvedPathOf(Afile);
    const int64_t nameRef = image->getRef("Name");
    const std::string name = text16Utf8(nameRef);
    mvx_Release(nameRef);
    if (path.empty()) {
        logMessage(LOG_ERROR, "geo-referenced image \"" + name + "\": no file to write its geo-reference to");
        return;
    }
    MvxPoint2 first{}, column{}, row{};
    if (!pointOf(*image, "FirstPixel", first) || !pointOf(*image, "ColumnStep", column) ||
        !pointOf(*image, "RowStep", row)) {
        logMessage(LOG_ERROR, "geo-referenced image \"" + name + "\" has no geo-reference; \"" + path +
                                  "\" was not written");
        return;
    }
    const TdgmtexTFWdata data{column.x, column.y, row.x, row.y, first.x, first.y};
    if (!data.isValid()) {
        logMessage(LOG_ERROR, "the geo-reference of \"" + name +
                                  "\" places no picture (a value not finite, or steps spanning no area); \"" +
                                  path + "\" was not written");
        return;
    }
    if (!writeWorldFile(path, data))
        logMessage(LOG_ERROR, "world file \"" + path + "\" could not be written");
}

} // namespace vx::morvex
