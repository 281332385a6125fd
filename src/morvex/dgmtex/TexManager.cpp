// The terrain texture manager's register of images: each image's file and size, its place in
// the world (a world-file frame or a 3 x 3 grid), its switches and the drawing order. One
// register serves the whole process; job threads may call it, so one lock guards it.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "core/Udgmtex.h"
#include "morvex/catalogue/dgmtex_services.h"
#include "morvex/catalogue/images_services.h"
#include "morvex/morvex.h"

namespace vx::morvex {

namespace {

constexpr int32_t FAILED = -1;

struct TBounds {
    double left, top, right, bottom;
};

struct TRegisteredImage {
    int32_t id = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool active = true;
    int32_t level = 0;
    bool transparency = false;
    int32_t transparentColor = 0;
    std::optional<TBounds> bounds; // none until the image is placed
};

struct TRegister {
    std::mutex lock;
    bool made = false;
    int32_t nextId = 0;
    std::vector<TRegisteredImage> images; // in drawing order, the last drawn on top
};

TRegister& theRegister() {
    static TRegister manager;
    return manager;
}

// The image of the id, or null (no manager, or an id that names nothing).
TRegisteredImage* find(TRegister& Amanager, int32_t Aid) {
    if (!Amanager.made)
        return nullptr;
    auto found = std::find_if(Amanager.images.begin(), Amanager.images.end(),
                              [Aid](const TRegisteredImage& Aimage) { return Aimage.id == Aid; });
    return found == Amanager.images.end() ? nullptr : &*found;
}

// Runs Aaction on the image of the id under the lock; FAILED when there is none.
template <class Action>
int32_t withImage(int32_t Aid, Action Aaction) {
    TRegister& manager = theRegister();
    std::lock_guard guard(manager.lock);
    TRegisteredImage* image = find(manager, Aid);
    if (!image)
        return FAILED;
    return Aaction(*image);
}

TBounds boundsOf(const double* Axs, const double* Ays, size_t Acount) {
    TBounds bounds{Axs[0], Ays[0], Axs[0], Ays[0]};
    for (size_t i = 1; i < Acount; ++i) {
        bounds.left = std::min(bounds.left, Axs[i]);
        bounds.right = std::max(bounds.right, Axs[i]);
        bounds.bottom = std::min(bounds.bottom, Ays[i]);
        bounds.top = std::max(bounds.top, Ays[i]);
    }
    return bounds;
}

} // namespace

void dgmtexInit() {
    TRegister& manager = theRegister();
    std::lock_guard guard(manager.lock);
    manager.made = true;
}

void dgmtexDone() {
    TRegister& manager = theRegister();
    std::lock_guard guard(manager.lock);
    manager.made = false;
    manager.images.clear();
}

int32_t dgmtexAddImage(MvxRef AimageLoc) {
    // The image is opened once for its size; its pixels are read when a texture asks.
    const MvxRef image = morvexImageTryGet(AimageLoc);
    uint32_t width = 0, height = 0;
    const bool sized = image != 0 && morvexImageDimension(image, &width, &height) != 0;
    mvx_Release(image);
    if (!sized || width == 0 || height == 0)
        return FAILED;
    TRegister& manager = theRegister();
    std::lock_guard guard(manager.lock);
    if (!manager.made || manager.nextId == std::numeric_limits<int32_t>::max())
        return FAILED;
    TRegisteredImage registered;
    registered.id = manager.nextId++;
    registered.width = width;
    registered.height = height;
    manager.images.push_back(registered);
    return registered.id;
}

int32_t dgmtexSetTFWData(int32_t AimageID, int64_t AtfwData) {
    if (AtfwData == 0)
        return FAILED;
    TdgmtexTFWdata frame;
    std::memcpy(&frame, reinterpret_cast<const void*>(AtfwData), sizeof frame);
    if (!frame.isValid())
        return FAILED;
    return withImage(AimageID, [&](TRegisteredImage& Aimage) {
        // A world file names the centre of the first pixel; the image reaches half a pixel
        // further out on every side.
        TdgmtexTFWdata outer = frame;
        outer.xpos -= 0.5 * (frame.xincx + frame.yincx);
        outer.ypos -= 0.5 * (frame.xincy + frame.yincy);
        TFloat2d corners[4];
        outer.get(corners[0], corners[1], corners[2], corners[3], makeFloat2d(0, 0),
                  static_cast<int32_t>(Aimage.width), static_cast<int32_t>(Aimage.height));
        const double xs[4] = {corners[0].x, corners[1].x, corners[2].x, corners[3].x};
        const double ys[4] = {corners[0].y, corners[1].y, corners[2].y, corners[3].y};
        Aimage.bounds = boundsOf(xs, ys, 4);
        return 0;
    });
}

int32_t dgmtexSetGridData(int32_t AimageID, int64_t AgridData) {
    if (AgridData == 0)
        return FAILED;
    double grid[36];
    std::memcpy(grid, reinterpret_cast<const void*>(AgridData), sizeof grid);
    for (double value : grid)
        if (!std::isfinite(value))
            return FAILED;
    double xs[9], ys[9];
    for (int k = 0; k < 9; ++k) {
        xs[k] = grid[18 + 2 * k];
        ys[k] = grid[18 + 2 * k + 1];
    }
    // The world corners of the grid must span an area, as a world-file frame must.
    TdgmtexTFWdata frame{xs[2] - xs[0], ys[2] - ys[0], xs[6] - xs[0], ys[6] - ys[0], xs[0], ys[0]};
    if (!frame.isValid())
        return FAILED;
    return withImage(AimageID, [&](TRegisteredImage& Aimage) {
        Aimage.bounds = boundsOf(xs, ys, 9);
        return 0;
    });
}

int32_t dgmtexSetTransparentColor(int32_t AimageID, int32_t AenableTransparency, int32_t AtransparentColor) {
    return withImage(AimageID, [&](TRegisteredImage& Aimage) {
        Aimage.transparency = AenableTransparency != 0;
        Aimage.transparentColor = AtransparentColor;
        return 0;
    });
}

int32_t dgmtexMoveImage(int32_t AimageID_A, int32_t AimageID_B) {
    TRegister& manager = theRegister();
    std::lock_guard guard(manager.lock);
    TRegisteredImage* from = find(manager, AimageID_A);
    TRegisteredImage* to = find(manager, AimageID_B);
    if (!from || !to)
        return FAILED;
    auto a = manager.images.begin() + (from - manager.images.data());
    auto b = manager.images.begin() + (to - manager.images.data());
    // Those in between shift one place towards where A was.
    if (a < b)
        std::rotate(a, a + 1, b + 1);
    else
        std::rotate(b, a, a + 1);
    return 0;
}

int32_t dgmtexSetTransparencyLevel(int32_t AimageID, int32_t AtransparencyLevel) {
    return withImage(AimageID, [&](TRegisteredImage& Aimage) {
        Aimage.level = std::clamp(AtransparencyLevel, 0, 255);
        return 0;
    });
}

int32_t dgmtexSetActive(int32_t AimageID, int32_t Aactive) {
    return withImage(AimageID, [&](TRegisteredImage& Aimage) {
        Aimage.active = Aactive != 0;
        return 0;
    });
}

int32_t dgmtexRemoveImage(int32_t AimageID) {
    TRegister& manager = theRegister();
    std::lock_guard guard(manager.lock);
    TRegisteredImage* image = find(manager, AimageID);
    if (!image)
        return FAILED;
    manager.images.erase(manager.images.begin() + (image - manager.images.data()));
    return 0;
}

int32_t dgmtexGetImageBounds(int32_t AimageID, int64_t Abounds) {
    if (Abounds == 0)
        return FAILED;
    return withImage(AimageID, [&](TRegisteredImage& Aimage) {
        if (!Aimage.bounds)
            return FAILED;
        const double out[4] = {Aimage.bounds->left, Aimage.bounds->top, Aimage.bounds->right,
                               Aimage.bounds->bottom};
        std::memcpy(reinterpret_cast<void*>(Abounds), out, sizeof out);
        return 0;
    });
}

int32_t dgmtexGetImageResolution(int32_t AimageID, int64_t Aresolution) {
    if (Aresolution == 0)
        return FAILED;
    return withImage(AimageID, [&](TRegisteredImage& Aimage) {
        if (Aimage.width > INT32_MAX || Aimage.height > INT32_MAX)
            return FAILED;
        const TdgmtexResolution out{static_cast<int32_t>(Aimage.width), static_cast<int32_t>(Aimage.height)};
        std::memcpy(reinterpret_cast<void*>(Aresolution), &out, sizeof out);
        return 0;
    });
}

} // namespace vx::morvex
