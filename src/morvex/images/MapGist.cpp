// Map images cut into tiles at a target resolution. The source is the picture file that the
// gist's name gives (a location text); its frame is three corners: the top left, and the
// ends of the top and the left edge, which the picture's own geo-reference or a world file
// beside it fill in. Tiles lie in that frame, rotated with it, at most TILE_SIZE pixels a
// side, and take the source's pixel nearest to each tile pixel's centre, as gdalwarp does by
// default. The source is read row by row through the engine's images, so a large source is
// never held whole.

#include <gdal_priv.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "morvex/Location.h"
#include "morvex/Values.h"
#include "morvex/catalogue/exports_services.h"
#include "morvex/catalogue/exports_tags.h"
#include "morvex/catalogue/images_services.h"
#include "morvex/catalogue/values_services.h"
#include "morvex/generic/GenericObject.h"

namespace vx::morvex {

namespace {

constexpr int64_t TILE_SIZE = 1024;
constexpr double MAX_TILES = 65536;
// The engine's pixel format of 4 bytes per pixel, blue first.
constexpr int32_t PIXELS_BGRA = 1;

// A counted reference this file made and gives back when it goes.
class TOwnedRef {
public:
    explicit TOwnedRef(MvxRef Aref) : m_ref(Aref) {}
    ~TOwnedRef() { mvx_Release(m_ref); }
    TOwnedRef(const TOwnedRef&) = delete;
    TOwnedRef& operator=(const TOwnedRef&) = delete;
    MvxRef get() const { return m_ref; }
    MvxRef release() { return std::exchange(m_ref, 0); }

private:
    MvxRef m_ref;
};

MvxPoint2 operator+(MvxPoint2 Aa, MvxPoint2 Ab) {
    return {Aa.x + Ab.x, Aa.y + Ab.y};
}
MvxPoint2 operator-(MvxPoint2 Aa, MvxPoint2 Ab) {
    return {Aa.x - Ab.x, Aa.y - Ab.y};
}
MvxPoint2 operator*(MvxPoint2 Aa, double Af) {
    return {Aa.x * Af, Aa.y * Af};
}

// The image's frame: its top-left corner and the whole top and left edges.
struct TFrame {
    MvxPoint2 origin{}, across{}, down{};
    double width() const { return std::hypot(across.x, across.y); }
    double height() const { return std::hypot(down.x, down.y); }
};

// A tiling: square pixels of the target resolution over a frame, counted in whole pixels.
struct TPlan {
    TFrame frame;
    double resolution = 0;
    int64_t columns = 0, rows = 0;
};

class TMvxMapGist : public TMvxGenericObject {
public:
    TMvxMapGist() : TMvxGenericObject(MVX_CLASS_TMapGist) { setDouble("Alpha", 1.0); }
    ~TMvxMapGist() override { mvx_Release(m_source); }

    // An engine object serves one thread at a time: the state needs no lock of its own.
    MvxRef m_source = 0; // the source picture, a TMorvexImage
    std::string m_sourcePath;
    uint32_t m_width = 0, m_height = 0;
    TPlan m_plan; // no plan while its resolution is 0

    MvxPoint2 corner(const char* Akey) const {
        auto point = valueOf<TMvxPoint2>(TOwnedRef(getRef(Akey)).get());
        return point ? point->value : MvxPoint2{};
    }
    TFrame frame() const {
        const MvxPoint2 origin = corner("TopLeft");
        return {origin, corner("TopRight") - origin, corner("BottomLeft") - origin};
    }
    // Sets the corners from an affine geo-reference in GDAL's order (origin x, pixel x axis
    // x, pixel y axis x, origin y, pixel x axis y, pixel y axis y).
    void setCorners(const double* Atransform) {
        const MvxPoint2 origin{Atransform[0], Atransform[3]};
        setCorner("TopLeft", origin);
        setCorner("TopRight", origin + MvxPoint2{Atransform[1], Atransform[4]} * m_width);
        setCorner("BottomLeft", origin + MvxPoint2{Atransform[2], Atransform[5]} * m_height);
    }
    void dropTiles() {
        dropChildren("Tile", [](int64_t) { return true; });
    }

private:
    void setCorner(const char* Akey, MvxPoint2 Apoint) {
        setRef(Akey, TOwnedRef(newRef<TMvxPoint2>(Apoint)).get());
    }
};

std::shared_ptr<TMvxMapGist> gistOf(MvxRef Aref) {
    return THandleTable::instance().get<TMvxMapGist>(Aref, MVX_CLASS_TMapGist);
}

// The world file beside the picture, by GDAL's naming rules (".tfw", ".tifw", ".wld", in
// either case); false when there is none or it does not read as six numbers.
bool readWorldFile(const std::string& Apicture, double* Atransform, std::string& AworldFile) {
    char* found = nullptr;
    if (!GDALReadWorldFile2(Apicture.c_str(), nullptr, Atransform, nullptr, &found))
        return false;
    AworldFile = found ? found : "";
    CPLFree(found);
    return !AworldFile.empty();
}

// What a tile's pixels become: the transparent colour keyed out, then the opacity applied.
struct TKey {
    bool use = false;
    uint8_t bgr[3] = {0, 0, 0};
    double tolerance = 0; // on the byte scale
    double opacity = 1;

    void apply(uint8_t* Apixel) const {
        if (use) {
            int32_t step = 0;
            for (int32_t c = 0; c < 3; ++c)
                step = std::max(step, std::abs(Apixel[c] - bgr[c]));
            if (step <= tolerance)
                Apixel[3] = 0;
        }
        Apixel[3] = static_cast<uint8_t>(std::lround(Apixel[3] * opacity));
    }
};

TKey keyOf(const TMvxMapGist& Agist) {
    TKey key;
    const TOwnedRef color(Agist.getRef("TransparentColor"));
    key.use = Agist.getInt("UseTransparentColor") != 0 && color.get() != 0;
    if (key.use) {
        key.bgr[0] = color4GetBlueByte(color.get());
        key.bgr[1] = color4GetGreenByte(color.get());
        key.bgr[2] = color4GetRedByte(color.get());
        // Half a byte step more, so that a tolerance of 0 keeps exactly the colour's bytes.
        key.tolerance = Agist.getDouble("TransparentColorTolerance") * 255.0 + 0.5;
    }
    // NaN counts as 0, as it does for a colour's byte channels.
    const double alpha = Agist.getDouble("Alpha");
    key.opacity = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
    return key;
}

// The source pixel nearest to the centre of each of Acount target pixels from Afirst on,
// along one axis of Asource pixels; Aratio is source pixels per target pixel.
std::vector<uint32_t> samples(int64_t Afirst, int64_t Acount, double Aratio, uint32_t Asource) {
    std::vector<uint32_t> at(static_cast<size_t>(Acount));
    for (int64_t i = 0; i < Acount; ++i) {
        const double position = std::floor((static_cast<double>(Afirst + i) + 0.5) * Aratio);
        at[static_cast<size_t>(i)] = static_cast<uint32_t>(std::clamp(position, 0.0, Asource - 1.0));
    }
    return at;
}

// One tile's picture: Acolumns × Arows samples of the source, keyed; 0 when a read fails.
MvxRef tilePicture(MvxRef Asource, const std::vector<uint32_t>& Acolumns, const std::vector<uint32_t>& Arows,
                   const TKey& Akey) {
    const uint32_t left = Acolumns.front();
    const uint32_t span = Acolumns.back() - left + 1;
    const size_t width = Acolumns.size();
    std::vector<uint8_t> pixels(width * Arows.size() * 4);
    std::vector<uint8_t> line(size_t{span} * 4);
    for (size_t y = 0; y < Arows.size(); ++y) {
        uint8_t* target = pixels.data() + y * width * 4;
        if (y > 0 && Arows[y] == Arows[y - 1]) {
            std::copy_n(target - width * 4, width * 4, target);
            continue;
        }
        const TOwnedRef region(pixelRegionCreateTLBR(Arows[y], left, Arows[y], left + span - 1));
        int32_t format = 11;
        if (!morvexImageRegionPixels(Asource, reinterpret_cast<int64_t>(line.data()), &format, region.get(),
                                     static_cast<int32_t>(span), 1, 0))
            return 0;
        for (size_t x = 0; x < width; ++x) {
            std::copy_n(line.data() + size_t{Acolumns[x] - left} * 4, 4, target + x * 4);
            Akey.apply(target + x * 4);
        }
    }
    return morvexImageFromRaw(static_cast<int32_t>(width), static_cast<int32_t>(Arows.size()), PIXELS_BGRA,
                              reinterpret_cast<int64_t>(pixels.data()), 0);
}

// A tile of the plan: pixels [Ax, Ax + Aw) × [Ay, Ay + Ah) of the target grid, with its
// picture; 0 when the picture cannot be made.
MvxRef makeTile(const TMvxMapGist& Agist, const TPlan& Aplan, int64_t Ax, int64_t Ay, int64_t Aw, int64_t Ah,
                const TKey& Akey) {
    const TFrame& frame = Aplan.frame;
    const double ratioX = Aplan.resolution * Agist.m_width / frame.width();
    const double ratioY = Aplan.resolution * Agist.m_height / frame.height();
    const MvxRef picture = tilePicture(Agist.m_source, samples(Ax, Aw, ratioX, Agist.m_width),
                                       samples(Ay, Ah, ratioY, Agist.m_height), Akey);
    if (picture == 0)
        return 0;
    const MvxRef tile = makeObject(MVX_CLASS_TMapGistTile);
    auto object = genericOf(tile);
    // One target pixel along each edge of the frame.
    const MvxPoint2 across = frame.across * (Aplan.resolution / frame.width());
    const MvxPoint2 down = frame.down * (Aplan.resolution / frame.height());
    const MvxPoint2 topLeft =
        frame.origin + across * static_cast<double>(Ax) + down * static_cast<double>(Ay);
    object->adoptRef("TopLeft", newRef<TMvxPoint2>(topLeft));
    object->adoptRef("TopRight", newRef<TMvxPoint2>(topLeft + across * static_cast<double>(Aw)));
    object->adoptRef("BottomLeft", newRef<TMvxPoint2>(topLeft + down * static_cast<double>(Ah)));
    object->setInt("Width", Aw, false);
    object->setInt("Height", Ah, false);
    object->adoptRef("Image", picture);
    return tile;
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeMapGist() {
    return std::make_shared<TMvxMapGist>();
}

int32_t mapGistUseTransparentColor(MvxRef Aself) {
    auto gist = gistOf(Aself);
    return gist && gist->getInt("UseTransparentColor") != 0 ? 1 : 0;
}

void mapGistSetUseTransparentColor(MvxRef Aself, int32_t AuseColor) {
    if (auto gist = gistOf(Aself))
        gist->setInt("UseTransparentColor", AuseColor != 0 ? 1 : 0);
}

int32_t mapGistTryPrepareSource(MvxRef Aself) {
    auto gist = gistOf(Aself);
    if (!gist)
        return 0;
    const TOwnedRef name(gist->getRef("Name"));
    const TOwnedRef location(newRef<TMvxLocation>(text16Utf8(name.get())));
    TOwnedRef source(morvexImageTryGet(location.get()));
    uint32_t width = 0, height = 0;
    if (source.get() == 0 || !morvexImageDimension(source.get(), &width, &height))
        return 0;
    mvx_Release(std::exchange(gist->m_source, source.release()));
    gist->m_sourcePath = resolvedPathOf(location.get());
    gist->m_width = width;
    gist->m_height = height;
    gist->m_plan = {};
    gist->dropTiles();
    // The picture's own geo-reference first, as GDAL reads it: x axis, y axis, origin.
    double axes[6];
    std::string worldFile;
    if (morvexImageGeoReference(gist->m_source, &axes[0], &axes[1], &axes[2], &axes[3], &axes[4], &axes[5])) {
        const double transform[6] = {axes[4], axes[0], axes[2], axes[5], axes[1], axes[3]};
        gist->setCorners(transform);
    } else if (double transform[6]; readWorldFile(gist->m_sourcePath, transform, worldFile)) {
        gist->setCorners(transform);
    }
    return 1;
}

double mapGistSourceResolution(MvxRef Aself) {
    auto gist = gistOf(Aself);
    if (!gist || gist->m_source == 0)
        return 0;
    const TFrame frame = gist->frame();
    const double finer = std::min(frame.width() / gist->m_width, frame.height() / gist->m_height);
    return std::isfinite(finer) ? finer : 0.0;
}

void mapGistSourceDimension(MvxRef Aself, uint32_t* aimWidth, uint32_t* aimHeight) {
    auto gist = gistOf(Aself);
    *aimWidth = gist ? gist->m_width : 0;
    *aimHeight = gist ? gist->m_height : 0;
}

int32_t mapGistTryLoadGeoReference(MvxRef Aself, MvxRef* aimGeoRefFile) {
    auto gist = gistOf(Aself);
    if (!gist)
        return 0;
    double transform[6];
    std::string worldFile;
    if (gist->m_source == 0 || !readWorldFile(gist->m_sourcePath, transform, worldFile))
        return 0;
    gist->setCorners(transform);
    replaceSlot(aimGeoRefFile, newRef<TMvxLocation>(worldFile));
    return 1;
}

int32_t mapGistTryPrepareTiles(MvxRef Aself, double AtargetResolution) {
    auto gist = gistOf(Aself);
    if (!gist || !(AtargetResolution > 0) || !std::isfinite(AtargetResolution))
        return 0;
    if (gist->m_source == 0)
        return 0;
    TPlan plan{gist->frame(), AtargetResolution};
    // Whole pixels, rounded as gdalwarp -tr rounds its output size; at least one.
    const double columns = std::max(1.0, std::floor(plan.frame.width() / AtargetResolution + 0.5));
    const double rows = std::max(1.0, std::floor(plan.frame.height() / AtargetResolution + 0.5));
    const double tiles = std::ceil(columns / TILE_SIZE) * std::ceil(rows / TILE_SIZE);
    if (!(plan.frame.width() > 0) || !(plan.frame.height() > 0) || !(tiles <= MAX_TILES))
        return 0;
    plan.columns = static_cast<int64_t>(columns);
    plan.rows = static_cast<int64_t>(rows);
    gist->m_plan = plan;
    gist->dropTiles();
    return 1;
}

int32_t mapGistTryCreateTiles(MvxRef Aself) {
    auto gist = gistOf(Aself);
    if (!gist)
        return 0;
    const TPlan plan = gist->m_plan;
    if (gist->m_source == 0 || plan.resolution == 0)
        return 0;
    const TKey key = keyOf(*gist);
    std::vector<MvxRef> tiles;
    // Row by row of tiles, each row from left to right; all of them or none.
    bool made = true;
    try {
        tiles.reserve(static_cast<size_t>(((plan.columns + TILE_SIZE - 1) / TILE_SIZE) *
                                          ((plan.rows + TILE_SIZE - 1) / TILE_SIZE)));
        for (int64_t y = 0; y < plan.rows && made; y += TILE_SIZE)
            for (int64_t x = 0; x < plan.columns && made; x += TILE_SIZE) {
                tiles.push_back(makeTile(*gist, plan, x, y, std::min(TILE_SIZE, plan.columns - x),
                                         std::min(TILE_SIZE, plan.rows - y), key));
                made = tiles.back() != 0;
            }
    } catch (const std::bad_alloc&) {
        made = false;
    }
    if (!made) {
        for (MvxRef tile : tiles)
            mvx_Release(tile);
        return 0;
    }
    gist->dropTiles();
    for (MvxRef tile : tiles)
        gist->adoptChild("Tile", tile);
    return 1;
}

void mapGistResetTiles(MvxRef Aself) {
    if (auto gist = gistOf(Aself)) {
        gist->dropTiles();
    }
}

} // namespace vx::morvex
