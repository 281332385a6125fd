// The terrain texture manager: a register of images (each image's file and size, its place
// in the world as a world-file frame or a 3 x 3 grid, its switches and the drawing order) and
// the drawing of them into texture buffers, reading the pictures block by block at the level
// a request needs through a cache of bounded size. A picture's file is open only while it is
// among the few drawn last, so that thousands of registered pictures hold no more files open
// than those. One register serves the whole process; job threads may call it, so one lock
// guards it. A drawing holds that lock only to copy the images it draws and to look up or keep
// a block or an open file: it reads and resamples without it, so that a long drawing on a job
// thread never stalls the window asking for bounds or for a picture of its own. The drawing
// rules are in docs/terrain-textures.md.

#include "morvex/dgmtex/TexManager.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Udgmtex.h"
#include "morvex/Location.h"
#include "morvex/catalogue/dgmtex_services.h"
#include "morvex/catalogue/images_services.h"
#include "morvex/images/Images.h"
#include "morvex/morvex.h"

namespace vx::morvex {

namespace {

constexpr int32_t FAILED = -1;
// Pictures are read and kept in square blocks of this many pixels a side.
constexpr int32_t BLOCK = 256;
constexpr uint64_t DEFAULT_BUFFER_SIZE = uint64_t(64) << 20;
// The most picture files kept open at once, well within the usual limit of 1,024 descriptors.
constexpr size_t OPEN_IMAGES = 32;

struct TBounds {
    double left, top, right, bottom;
};

struct TPoint {
    double x, y;
};

// An affine map from world points to an image's pixel coordinates (pixel k covering k to
// k + 1); with a triangle, the map holds for world points inside it only.
struct TPiece {
    double u0, ux, uy, v0, vx, vy;
    // Barycentric coordinates of the triangle (s, t; inside when both and their sum lie in 0..1).
    bool triangle = false;
    double s0 = 0, sx = 0, sy = 0, t0 = 0, tx = 0, ty = 0;

    bool holds(double Ax, double Ay) const {
        if (!triangle)
            return true;
        constexpr double EPS = 1e-9;
        const double s = s0 + sx * Ax + sy * Ay, t = t0 + tx * Ax + ty * Ay;
        return s >= -EPS && t >= -EPS && s + t <= 1 + EPS;
    }
};

// Holds one reference to an engine image and hands it back once. Drawings on several threads
// may share it: they ask its levels and read its blocks one at a time through use().
class TImageHandle {
public:
    explicit TImageHandle(MvxRef Aref) : m_ref(Aref) {}
    TImageHandle(const TImageHandle&) = delete;
    TImageHandle& operator=(const TImageHandle&) = delete;
    ~TImageHandle() {
        if (m_ref != 0)
            mvx_Release(m_ref);
    }
    MvxRef get() const { return m_ref; }
    std::mutex& use() const { return m_use; }

private:
    MvxRef m_ref;
    mutable std::mutex m_use;
};

struct TRegisteredImage {
    int32_t id = 0;
    std::string file;
    uint32_t width = 0;
    uint32_t height = 0;
    bool active = true;
    int32_t level = 0;
    bool transparency = false;
    int32_t transparentColor = 0;
    std::optional<TBounds> bounds; // none until the image is placed
    std::vector<TPiece> pieces;    // world to pixels: one piece for a frame, eight for a grid
};

struct TBlockKey {
    int32_t id, level, bx, by;
    bool operator==(const TBlockKey&) const = default;
};

struct TBlockKeyHash {
    size_t operator()(const TBlockKey& Akey) const {
        uint64_t h = uint32_t(Akey.id);
        for (int32_t part : {Akey.level, Akey.bx, Akey.by})
            h = h * 1000003u ^ uint32_t(part);
        return std::hash<uint64_t>{}(h);
    }
};

// A block of a picture level: blue, green, red, alpha, rows top-down.
struct TBlock {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};
using PBlock = std::shared_ptr<const TBlock>;

// The blocks read lately, the least recently used given up first when the bytes would pass
// the cap; a block in use by a request stays alive until that request lets go of it.
class TBlockCache {
public:
    PBlock find(const TBlockKey& Akey) {
        auto found = m_index.find(Akey);
        if (found == m_index.end())
            return nullptr;
        m_blocks.splice(m_blocks.begin(), m_blocks, found->second);
        return found->second->second;
    }
    // Keeps the block and hands it back; a block another drawing kept meanwhile wins.
    PBlock add(const TBlockKey& Akey, PBlock Ablock) {
        if (PBlock kept = find(Akey))
            return kept;
        const uint64_t size = Ablock->pixels.size();
        fit(size);
        m_blocks.emplace_front(Akey, std::move(Ablock));
        m_index[Akey] = m_blocks.begin();
        m_bytes += size;
        m_peak = std::max(m_peak, m_bytes);
        return m_blocks.front().second;
    }
    void setCap(uint64_t Acap) {
        m_cap = Acap;
        fit(0);
    }
    void forget(int32_t Aid) {
        for (auto block = m_blocks.begin(); block != m_blocks.end();)
            block = block->first.id == Aid ? erase(block) : std::next(block);
    }
    void clear() {
        m_blocks.clear();
        m_index.clear();
        m_bytes = 0;
    }
    uint64_t bytes() const { return m_bytes; }
    uint64_t takePeak() { return std::exchange(m_peak, m_bytes); }

private:
    using TEntries = std::list<std::pair<TBlockKey, PBlock>>;
    TEntries m_blocks; // the most recently used first
    std::unordered_map<TBlockKey, TEntries::iterator, TBlockKeyHash> m_index;
    uint64_t m_bytes = 0, m_peak = 0, m_cap = DEFAULT_BUFFER_SIZE;

    TEntries::iterator erase(TEntries::iterator Ablock) {
        m_bytes -= Ablock->second->pixels.size();
        m_index.erase(Ablock->first);
        return m_blocks.erase(Ablock);
    }
    // Gives up blocks until Aextra more bytes stay within the cap.
    void fit(uint64_t Aextra) {
        while (!m_blocks.empty() && m_bytes + Aextra > m_cap)
            erase(std::prev(m_blocks.end()));
    }
};

using PImage = std::shared_ptr<const TImageHandle>;

// The pictures opened lately, the least recently used closed first beyond OPEN_IMAGES; one
// in use by a request stays open until that request lets go of it.
class TOpenImages {
public:
    // The open image of the id; null when it is not open.
    PImage find(int32_t Aid) {
        const auto found = std::find_if(m_images.begin(), m_images.end(),
                                        [Aid](const auto& Aentry) { return Aentry.first == Aid; });
        if (found == m_images.end())
            return nullptr;
        m_images.splice(m_images.begin(), m_images, found);
        return found->second;
    }
    // Keeps the image open and hands it back; one another drawing kept meanwhile wins.
    PImage add(int32_t Aid, PImage Aimage) {
        if (PImage kept = find(Aid))
            return kept;
        m_images.emplace_front(Aid, std::move(Aimage));
        if (m_images.size() > OPEN_IMAGES)
            m_images.pop_back();
        return m_images.front().second;
    }
    void forget(int32_t Aid) {
        m_images.remove_if([Aid](const auto& Aentry) { return Aentry.first == Aid; });
    }
    void clear() { m_images.clear(); }

private:
    std::list<std::pair<int32_t, PImage>> m_images; // the most recently used first
};

struct TRegister {
    std::mutex lock;
    bool made = false;
    int32_t nextId = 0;
    std::vector<TRegisteredImage> images; // in drawing order, the last drawn on top
    TPoint zero{0, 0};
    TBlockCache cache;
    TOpenImages open;
    TDgmtexReadHook readHook;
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

// Runs Aaction on the register's images and the two images of the ids under the lock;
// FAILED when either id names nothing.
template <class Action>
int32_t withImagePair(int32_t AidA, int32_t AidB, Action Aaction) {
    TRegister& manager = theRegister();
    std::lock_guard guard(manager.lock);
    TRegisteredImage* a = find(manager, AidA);
    TRegisteredImage* b = find(manager, AidB);
    if (!a || !b)
        return FAILED;
    return Aaction(manager.images, *a, *b);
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

// The map of a world-file frame, which names the centre of the first pixel.
TPiece framePiece(const TdgmtexTFWdata& Aframe) {
    const double det = Aframe.xincx * Aframe.yincy - Aframe.yincx * Aframe.xincy;
    TPiece piece{};
    piece.ux = Aframe.yincy / det;
    piece.uy = -Aframe.yincx / det;
    piece.vx = -Aframe.xincy / det;
    piece.vy = Aframe.xincx / det;
    piece.u0 = 0.5 - piece.ux * Aframe.xpos - piece.uy * Aframe.ypos;
    piece.v0 = 0.5 - piece.vx * Aframe.xpos - piece.vy * Aframe.ypos;
    return piece;
}

// The map of a triangle of world points Aworld onto the pixel points Apixel; Adet is twice
// the triangle's signed world area (0 for a triangle without one).
TPiece trianglePiece(const TPoint Aworld[3], const TPoint Apixel[3], double& Adet) {
    const TPoint e1{Aworld[1].x - Aworld[0].x, Aworld[1].y - Aworld[0].y};
    const TPoint e2{Aworld[2].x - Aworld[0].x, Aworld[2].y - Aworld[0].y};
    Adet = e1.x * e2.y - e2.x * e1.y;
    TPiece piece{};
    if (Adet == 0.0)
        return piece;
    piece.triangle = true;
    piece.sx = e2.y / Adet;
    piece.sy = -e2.x / Adet;
    piece.s0 = -(piece.sx * Aworld[0].x + piece.sy * Aworld[0].y);
    piece.tx = -e1.y / Adet;
    piece.ty = e1.x / Adet;
    piece.t0 = -(piece.tx * Aworld[0].x + piece.ty * Aworld[0].y);
    const double du1 = Apixel[1].x - Apixel[0].x, du2 = Apixel[2].x - Apixel[0].x;
    const double dv1 = Apixel[1].y - Apixel[0].y, dv2 = Apixel[2].y - Apixel[0].y;
    piece.u0 = Apixel[0].x + du1 * piece.s0 + du2 * piece.t0;
    piece.ux = du1 * piece.sx + du2 * piece.tx;
    piece.uy = du1 * piece.sy + du2 * piece.ty;
    piece.v0 = Apixel[0].y + dv1 * piece.s0 + dv2 * piece.t0;
    piece.vx = dv1 * piece.sx + dv2 * piece.tx;
    piece.vy = dv1 * piece.sy + dv2 * piece.ty;
    return piece;
}

int32_t placeByFrame(int32_t AimageID, const TdgmtexTFWdata& Aframe) {
    if (!Aframe.isValid())
        return FAILED;
    return withImage(AimageID, [&](TRegisteredImage& Aimage) {
        // A world file names the centre of the first pixel; the image reaches half a pixel
        // further out on every side.
        TdgmtexTFWdata outer = Aframe;
        outer.xpos -= 0.5 * (Aframe.xincx + Aframe.yincx);
        outer.ypos -= 0.5 * (Aframe.xincy + Aframe.yincy);
        TFloat2d corners[4];
        outer.get(corners[0], corners[1], corners[2], corners[3], makeFloat2d(0, 0),
                  static_cast<int32_t>(Aimage.width), static_cast<int32_t>(Aimage.height));
        const double xs[4] = {corners[0].x, corners[1].x, corners[2].x, corners[3].x};
        const double ys[4] = {corners[0].y, corners[1].y, corners[2].y, corners[3].y};
        Aimage.bounds = boundsOf(xs, ys, 4);
        Aimage.pieces = {framePiece(Aframe)};
        return 0;
    });
}

// --- drawing --------------------------------------------------------------------------------

// A texture request in world coordinates: the corner of the first pixel and the world steps
// of one pixel to the right and one row down.
struct TRequest {
    TPoint origin, stepX, stepY;
    int32_t width = 0, height = 0;
    uint8_t* buffer = nullptr;
    bool flip = false;
    int32_t imageAlpha = 255;
};

// Reads one image at one level through the block cache, remembering the block last used.
class TSampler {
public:
    TSampler(TRegister& Amanager, const TRegisteredImage& Aimage, const TImageHandle& Asource, int32_t Alevel,
             int32_t AlevelWidth, int32_t AlevelHeight)
        : m_manager(Amanager), m_image(Aimage), m_source(Asource), m_level(Alevel), m_width(AlevelWidth),
          m_height(AlevelHeight) {
        const auto colour = static_cast<uint32_t>(Aimage.transparentColor);
        // The stored colour holds red in its lowest byte; the highest byte is the tolerance.
        m_transparent[0] = colour >> 16 & 0xFF;
        m_transparent[1] = colour >> 8 & 0xFF;
        m_transparent[2] = colour & 0xFF;
        m_tolerance = colour >> 24;
        std::lock_guard guard(Asource.use());
        m_wholeRows = imageReadsInOrder(Asource.get());
    }

    bool failed() const { return m_failed; }

    // The colour (blue, green, red) and the covered share (0 to 1) around the level point
    // (Au, Av), the footprint reaching Aex and Aey level pixels to either side: the area's
    // mean when it spans a pixel or more, else bilinear between the four nearest pixels.
    void sample(double Au, double Av, double Aex, double Aey, double Acolour[3], double& Acover) {
        double sums[4] = {}; // alpha-weighted blue, green, red, then alpha
        double total = 0.0;
        if (Aex >= 0.5 || Aey >= 0.5) {
            Aex = std::max(Aex, 0.5);
            Aey = std::max(Aey, 0.5);
            const double x0 = std::max(Au - Aex, 0.0), x1 = std::min(Au + Aex, double(m_width));
            const double y0 = std::max(Av - Aey, 0.0), y1 = std::min(Av + Aey, double(m_height));
            for (auto py = static_cast<int32_t>(y0); py < y1; ++py) {
                const double wy = std::min(py + 1.0, y1) - std::max(double(py), y0);
                for (auto px = static_cast<int32_t>(x0); px < x1; ++px) {
                    const double weight = wy * (std::min(px + 1.0, x1) - std::max(double(px), x0));
                    total += weight;
                    add(px, py, weight, sums);
                }
            }
        } else {
            const double x = Au - 0.5, y = Av - 0.5;
            const double fx = x - std::floor(x), fy = y - std::floor(y);
            const auto left = static_cast<int32_t>(std::floor(x)), top = static_cast<int32_t>(std::floor(y));
            const int32_t xs[2] = {std::clamp(left, 0, m_width - 1), std::clamp(left + 1, 0, m_width - 1)};
            const int32_t ys[2] = {std::clamp(top, 0, m_height - 1), std::clamp(top + 1, 0, m_height - 1)};
            for (int32_t b = 0; b < 2; ++b)
                for (int32_t a = 0; a < 2; ++a)
                    add(xs[a], ys[b], (a ? fx : 1 - fx) * (b ? fy : 1 - fy), sums);
            total = 1.0;
        }
        for (int32_t k = 0; k < 3; ++k)
            Acolour[k] = sums[3] > 0 ? sums[k] / sums[3] : 0.0;
        Acover = total > 0 ? sums[3] / total : 0.0;
    }

private:
    TRegister& m_manager;
    const TRegisteredImage& m_image;
    const TImageHandle& m_source;
    int32_t m_level, m_width, m_height;
    uint32_t m_transparent[3] = {}, m_tolerance = 0;
    PBlock m_block;
    int32_t m_bx = -1, m_by = -1;
    bool m_failed = false;
    bool m_wholeRows = false; // the file decodes its rows only in order

    void add(int32_t Ax, int32_t Ay, double Aweight, double Asums[4]) {
        const uint8_t* pixel = at(Ax, Ay);
        if (!pixel || Aweight <= 0)
            return;
        const double alpha = Aweight * alphaOf(pixel) / 255.0;
        for (int32_t k = 0; k < 3; ++k)
            Asums[k] += alpha * pixel[k];
        Asums[3] += alpha;
    }

    double alphaOf(const uint8_t* Apixel) const {
        if (m_image.transparency) {
            bool matches = true;
            for (int32_t k = 0; k < 3 && matches; ++k)
                matches = uint32_t(std::abs(int32_t(Apixel[k]) - int32_t(m_transparent[k]))) <= m_tolerance;
            if (matches)
                return 0.0;
        }
        return Apixel[3];
    }

    // The pixel of the level (blue, green, red, alpha); null when its block cannot be read.
    const uint8_t* at(int32_t Ax, int32_t Ay) {
        const int32_t bx = Ax / BLOCK, by = Ay / BLOCK;
        if (bx != m_bx || by != m_by || !m_block) {
            m_block = load(TBlockKey{m_image.id, m_level, bx, by});
            m_bx = bx;
            m_by = by;
        }
        if (!m_block)
            return nullptr;
        return m_block->pixels.data() +
               (static_cast<size_t>(Ay - by * BLOCK) * m_block->width + (Ax - bx * BLOCK)) * 4;
    }

    // The block of the key, from the cache or read. A picture whose file decodes its rows only
    // in order is read a whole row of blocks at a time, each block of it kept: read block by
    // block, every block west of the one before would start the decoding over from the top.
    PBlock load(const TBlockKey& Akey) {
        TDgmtexReadHook hook;
        {
            std::lock_guard guard(m_manager.lock);
            if (PBlock cached = m_manager.cache.find(Akey))
                return cached;
            hook = m_manager.readHook;
        }
        if (m_failed)
            return nullptr;
        const int32_t first = m_wholeRows ? 0 : Akey.bx, last = m_wholeRows ? (m_width - 1) / BLOCK : Akey.bx;
        const int32_t left = first * BLOCK, width = m_wholeRows ? m_width : std::min(BLOCK, m_width - left);
        const int32_t top = Akey.by * BLOCK, height = std::min(BLOCK, m_height - top);
        std::vector<uint8_t> pixels;
        try {
            pixels.resize(static_cast<size_t>(width) * height * 4);
        } catch (const std::bad_alloc&) {
            m_failed = true;
            return nullptr;
        }
        if (hook)
            hook(Akey.id, Akey.level, left, top, width, height);
        bool read = false;
        {
            std::lock_guard guard(m_source.use());
            read = imageReadLevel(m_source.get(), Akey.level, left, top, width, height, pixels.data());
        }
        if (!read) {
            m_failed = true;
            return nullptr;
        }
        std::vector<std::shared_ptr<TBlock>> blocks;
        for (int32_t bx = first; bx <= last; ++bx) {
            auto block = std::make_shared<TBlock>();
            block->width = std::min(BLOCK, m_width - bx * BLOCK);
            block->height = height;
            block->pixels.resize(static_cast<size_t>(block->width) * height * 4);
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(block->pixels.data() + static_cast<size_t>(y) * block->width * 4,
                            pixels.data() + (static_cast<size_t>(y) * width + (bx - first) * BLOCK) * 4,
                            static_cast<size_t>(block->width) * 4);
            blocks.push_back(std::move(block));
        }
        std::lock_guard guard(m_manager.lock);
        PBlock asked = blocks[Akey.bx - first];
        // A block of an image removed meanwhile is not kept: nothing would give it up.
        if (!find(m_manager, Akey.id))
            return asked;
        // The asked block is kept last, so that it is the last one a full cache gives up.
        for (int32_t bx = first; bx <= last; ++bx)
            if (bx != Akey.bx)
                m_manager.cache.add(TBlockKey{Akey.id, Akey.level, bx, Akey.by},
                                    std::move(blocks[bx - first]));
        return m_manager.cache.add(Akey, std::move(asked));
    }
};

// The level of the image whose pixels come closest to the request's without being coarser:
// the smallest that still holds at least one pixel per output pixel along both axes.
int32_t levelFor(const TRegisteredImage& Aimage, MvxRef Asource, double Ascale, int32_t& Awidth,
                 int32_t& Aheight) {
    int32_t chosen = 0;
    double chosenFactor = 1.0;
    Awidth = static_cast<int32_t>(Aimage.width);
    Aheight = static_cast<int32_t>(Aimage.height);
    const int32_t count = imageLevelCount(Asource);
    for (int32_t level = 1; level < count; ++level) {
        int32_t w = 0, h = 0;
        if (!imageLevelSize(Asource, level, w, h) || w <= 0 || h <= 0)
            continue;
        const double factor = std::min(double(Aimage.width) / w, double(Aimage.height) / h);
        if (factor <= Ascale * (1 + 1e-9) && factor > chosenFactor) {
            chosen = level;
            chosenFactor = factor;
            Awidth = w;
            Aheight = h;
        }
    }
    return chosen;
}

bool overlaps(const TBounds& Abounds, const TRequest& Arequest) {
    double xs[4], ys[4];
    for (int32_t k = 0; k < 4; ++k) {
        const double i = (k & 1) ? Arequest.width : 0, j = (k & 2) ? Arequest.height : 0;
        xs[k] = Arequest.origin.x + Arequest.stepX.x * i + Arequest.stepY.x * j;
        ys[k] = Arequest.origin.y + Arequest.stepX.y * i + Arequest.stepY.y * j;
    }
    const TBounds area = boundsOf(xs, ys, 4);
    return area.left < Abounds.right && Abounds.left < area.right && area.bottom < Abounds.top &&
           Abounds.bottom < area.top;
}

// Whether the image is active, placed and reaches into the request.
bool shows(const TRegisteredImage& Aimage, const TRequest& Arequest) {
    return Aimage.active && Aimage.bounds && !Aimage.pieces.empty() && overlaps(*Aimage.bounds, Arequest);
}

// The open picture of the image, opened outside the lock when it is not open yet; null when
// its file no longer opens as the picture registered (gone, damaged, or of another size).
PImage openImage(TRegister& Amanager, const TRegisteredImage& Aimage) {
    {
        std::lock_guard guard(Amanager.lock);
        if (PImage open = Amanager.open.find(Aimage.id))
            return open;
    }
    auto image = std::make_shared<const TImageHandle>(imageOpen(Aimage.file));
    uint32_t width = 0, height = 0;
    if (image->get() == 0 || morvexImageDimension(image->get(), &width, &height) == 0 ||
        width != Aimage.width || height != Aimage.height)
        return nullptr;
    std::lock_guard guard(Amanager.lock);
    // The file of an image removed meanwhile serves this drawing only.
    return find(Amanager, Aimage.id) ? Amanager.open.add(Aimage.id, std::move(image)) : image;
}

// Draws an image that shows in the request over the buffer; Adrawn tells whether it covered
// any pixel. False when its pixels could not be read.
bool drawImage(TRegister& Amanager, const TRegisteredImage& Aimage, const TRequest& Arequest, bool& Adrawn) {
    Adrawn = false;
    // The footprint of one output pixel in the picture's own pixels, per piece: half its
    // extent along the picture's x and y.
    struct TFootprint {
        double ex, ey;
    };
    std::vector<TFootprint> footprints;
    for (const TPiece& piece : Aimage.pieces) {
        const double dui = piece.ux * Arequest.stepX.x + piece.uy * Arequest.stepX.y;
        const double dvi = piece.vx * Arequest.stepX.x + piece.vy * Arequest.stepX.y;
        const double duj = piece.ux * Arequest.stepY.x + piece.uy * Arequest.stepY.y;
        const double dvj = piece.vx * Arequest.stepY.x + piece.vy * Arequest.stepY.y;
        footprints.push_back({0.5 * (std::abs(dui) + std::abs(duj)), 0.5 * (std::abs(dvi) + std::abs(dvj))});
    }
    const PImage source = openImage(Amanager, Aimage);
    if (!source)
        return false;
    int32_t levelWidth = 0, levelHeight = 0;
    int32_t level = 0;
    {
        std::lock_guard guard(source->use());
        level = levelFor(Aimage, source->get(), 2 * std::min(footprints[0].ex, footprints[0].ey), levelWidth,
                         levelHeight);
    }
    const double toLevelX = double(levelWidth) / Aimage.width, toLevelY = double(levelHeight) / Aimage.height;
    const double opacity = (255 - Aimage.level) / 255.0;
    TSampler sampler(Amanager, Aimage, *source, level, levelWidth, levelHeight);
    for (int32_t j = 0; j < Arequest.height; ++j) {
        uint8_t* row = Arequest.buffer +
                       static_cast<size_t>(Arequest.flip ? Arequest.height - 1 - j : j) * Arequest.width * 4;
        for (int32_t i = 0; i < Arequest.width; ++i) {
            const double x = Arequest.origin.x + Arequest.stepX.x * (i + 0.5) + Arequest.stepY.x * (j + 0.5);
            const double y = Arequest.origin.y + Arequest.stepX.y * (i + 0.5) + Arequest.stepY.y * (j + 0.5);
            const auto piece = std::find_if(Aimage.pieces.begin(), Aimage.pieces.end(),
                                            [&](const TPiece& Apiece) { return Apiece.holds(x, y); });
            if (piece == Aimage.pieces.end())
                continue;
            const double u = piece->u0 + piece->ux * x + piece->uy * y;
            const double v = piece->v0 + piece->vx * x + piece->vy * y;
            if (!(u >= 0 && v >= 0 && u < Aimage.width && v < Aimage.height))
                continue;
            const TFootprint& footprint = footprints[piece - Aimage.pieces.begin()];
            double colour[3], cover = 0.0;
            sampler.sample(u * toLevelX, v * toLevelY, footprint.ex * toLevelX, footprint.ey * toLevelY,
                           colour, cover);
            if (sampler.failed())
                return false;
            const double weight = cover * opacity;
            if (weight <= 0)
                continue;
            Adrawn = true;
            uint8_t* pixel = row + static_cast<size_t>(i) * 4;
            for (int32_t k = 0; k < 3; ++k)
                pixel[k] = static_cast<uint8_t>(std::lround(colour[k] * weight + pixel[k] * (1 - weight)));
            pixel[3] =
                static_cast<uint8_t>(std::lround(Arequest.imageAlpha * weight + pixel[3] * (1 - weight)));
        }
    }
    return true;
}

// Fills the buffer with the default colour and draws every active image in drawing order:
// the number of images drawn, or FAILED.
int32_t drawTexture(const TRequest& Arequest, int32_t AdefaultColor, int32_t AdefaultAlpha) {
    const auto colour = static_cast<uint32_t>(AdefaultColor);
    const uint8_t fill[4] = {static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>(colour >> 8 & 0xFF),
                             static_cast<uint8_t>(colour >> 16 & 0xFF),
                             static_cast<uint8_t>(std::clamp(AdefaultAlpha, 0, 255))};
    const size_t pixels = static_cast<size_t>(Arequest.width) * Arequest.height;
    for (size_t p = 0; p < pixels; ++p)
        std::memcpy(Arequest.buffer + 4 * p, fill, 4);
    TRegister& manager = theRegister();
    // The images as they stand now, those the request may show only: changes made while it
    // draws show in the next request.
    std::vector<TRegisteredImage> images;
    {
        std::lock_guard guard(manager.lock);
        if (!manager.made)
            return FAILED;
        for (const TRegisteredImage& image : manager.images)
            if (shows(image, Arequest))
                images.push_back(image);
    }
    int32_t drawn = 0;
    for (const TRegisteredImage& image : images) {
        bool covered = false;
        if (!drawImage(manager, image, Arequest, covered))
            return FAILED;
        drawn += covered ? 1 : 0;
    }
    return drawn;
}

bool finite(const TPoint& Apoint) {
    return std::isfinite(Apoint.x) && std::isfinite(Apoint.y);
}

int32_t textureOf(TRequest Arequest, int32_t AdefaultColor, int32_t AdefaultAlpha, int32_t AdefaultImageAlpha,
                  int64_t Abuffer, int32_t Aflip) {
    if (Arequest.width <= 0 || Arequest.height <= 0 || Abuffer == 0 || !finite(Arequest.origin) ||
        !finite(Arequest.stepX) || !finite(Arequest.stepY))
        return FAILED;
    Arequest.buffer = reinterpret_cast<uint8_t*>(Abuffer);
    Arequest.flip = Aflip != 0;
    Arequest.imageAlpha = std::clamp(AdefaultImageAlpha, 0, 255);
    return drawTexture(Arequest, AdefaultColor, AdefaultAlpha);
}

TPoint zeroPoint() {
    TRegister& manager = theRegister();
    std::lock_guard guard(manager.lock);
    return manager.zero;
}

} // namespace

void setDgmtexReadHook(TDgmtexReadHook Ahook) {
    TRegister& manager = theRegister();
    std::lock_guard guard(manager.lock);
    manager.readHook = std::move(Ahook);
}

uint64_t dgmtexCachedBytes() {
    TRegister& manager = theRegister();
    std::lock_guard guard(manager.lock);
    return manager.cache.bytes();
}

uint64_t dgmtexTakePeakCachedBytes() {
    TRegister& manager = theRegister();
    std::lock_guard guard(manager.lock);
    return manager.cache.takePeak();
}

void dgmtexSetBufferSize(uint64_t AmaxBufferSize) {
    TRegister& manager = theRegister();
    std::lock_guard guard(manager.lock);
    manager.cache.setCap(AmaxBufferSize);
}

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
    manager.cache.clear();
    manager.open.clear();
}

int32_t dgmtexAddImage(MvxRef AimageLoc) {
    // The image is opened here for its size only; its pixels are read when a texture asks.
    std::string file = resolvedPathOf(AimageLoc);
    const TImageHandle image(imageOpen(file));
    uint32_t width = 0, height = 0;
    const bool sized = image.get() != 0 && morvexImageDimension(image.get(), &width, &height) != 0;
    if (!sized || width == 0 || height == 0)
        return FAILED;
    TRegister& manager = theRegister();
    std::lock_guard guard(manager.lock);
    if (!manager.made || manager.nextId == std::numeric_limits<int32_t>::max())
        return FAILED;
    TRegisteredImage registered;
    registered.id = manager.nextId++;
    registered.file = std::move(file);
    registered.width = width;
    registered.height = height;
    manager.images.push_back(std::move(registered));
    return registered.id;
}

int32_t dgmtexSetTFWData(int32_t AimageID, int64_t AtfwData) {
    if (AtfwData == 0)
        return FAILED;
    TdgmtexTFWdata frame;
    std::memcpy(&frame, reinterpret_cast<const void*>(AtfwData), sizeof frame);
    return placeByFrame(AimageID, frame);
}

int32_t dgmtexSetTFWFile(int32_t AimageID, const char* AtfwName) {
    if (!AtfwName)
        return FAILED;
    std::ifstream file(AtfwName);
    double values[6];
    std::string line;
    for (double& value : values) {
        if (!std::getline(file, line))
            return FAILED;
        // A line of blanks alone (a carriage return among them) names no number.
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            return FAILED;
        const size_t last = line.find_last_not_of(" \t\r");
        // The whole line must be one number: a decimal comma names no number here.
        const char* end = line.data() + last + 1;
        const auto [stop, error] = std::from_chars(line.data() + first, end, value);
        if (error != std::errc() || stop != end)
            return FAILED;
    }
    return placeByFrame(AimageID,
                        TdgmtexTFWdata{values[0], values[1], values[2], values[3], values[4], values[5]});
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
        // Each of the four cells is two triangles, each mapped on its own; the image points
        // are fractions of the image's size. A grid whose triangles fold over each other
        // places nothing.
        std::vector<TPiece> pieces;
        double sign = 0.0;
        for (int32_t cell = 0; cell < 4; ++cell) {
            const int32_t k = 3 * (cell / 2) + cell % 2;
            for (const auto& corners :
                 {std::array<int32_t, 3>{k, k + 1, k + 3}, std::array<int32_t, 3>{k + 1, k + 4, k + 3}}) {
                TPoint world[3], pixel[3];
                for (int32_t c = 0; c < 3; ++c) {
                    world[c] = {xs[corners[c]], ys[corners[c]]};
                    pixel[c] = {grid[2 * corners[c]] * Aimage.width,
                                grid[2 * corners[c] + 1] * Aimage.height};
                }
                double det = 0.0;
                pieces.push_back(trianglePiece(world, pixel, det));
                if (det == 0.0 || det * sign < 0)
                    return FAILED;
                sign = det;
            }
        }
        Aimage.bounds = boundsOf(xs, ys, 9);
        Aimage.pieces = std::move(pieces);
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
    return withImagePair(
        AimageID_A, AimageID_B,
        [](std::vector<TRegisteredImage>& Aimages, TRegisteredImage& Afrom, TRegisteredImage& Ato) {
            const auto a = Aimages.begin() + (&Afrom - Aimages.data());
            const auto b = Aimages.begin() + (&Ato - Aimages.data());
            // Those in between shift one place towards where A was.
            if (a < b)
                std::rotate(a, a + 1, b + 1);
            else
                std::rotate(b, a, a + 1);
            return 0;
        });
}

int32_t dgmtexSwapImage(int32_t AimageID_A, int32_t AimageID_B) {
    return withImagePair(AimageID_A, AimageID_B,
                         [](std::vector<TRegisteredImage>&, TRegisteredImage& Aa, TRegisteredImage& Ab) {
                             std::swap(Aa, Ab);
                             return 0;
                         });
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
    manager.cache.forget(AimageID);
    manager.open.forget(AimageID);
    manager.images.erase(manager.images.begin() + (image - manager.images.data()));
    return 0;
}

void dgmtexSetZero(double Ax, double Ay, double) {
    TRegister& manager = theRegister();
    std::lock_guard guard(manager.lock);
    manager.zero = {Ax, Ay};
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

int32_t dgmtexGetTexture(double Aleft, double Atop, double Aright, double Abottom, int32_t AaWidth,
                         int32_t AaHeight, int32_t AdefaultColor, int32_t AdefaultAlpha,
                         int32_t AdefaultImageAlpha, int64_t Abuffer, int32_t Aflip) {
    if (AaWidth <= 0 || AaHeight <= 0)
        return FAILED;
    const TPoint zero = zeroPoint();
    TRequest request;
    request.origin = {Aleft + zero.x, Atop + zero.y};
    request.stepX = {(Aright - Aleft) / AaWidth, 0.0};
    request.stepY = {0.0, (Abottom - Atop) / AaHeight};
    request.width = AaWidth;
    request.height = AaHeight;
    return textureOf(request, AdefaultColor, AdefaultAlpha, AdefaultImageAlpha, Abuffer, Aflip);
}

int32_t dgmtexGetTextureRect(int64_t AleftTop, int64_t AdirX, int64_t AdirMY, int32_t Awidth, int32_t Aheight,
                             int32_t AdefaultColor, int32_t AdefaultAlpha, int32_t AdefaultImageAlpha,
                             int64_t Abuffer, int32_t Aflip) {
    if (AleftTop == 0 || AdirX == 0 || AdirMY == 0 || Awidth <= 0 || Aheight <= 0)
        return FAILED;
    TPoint leftTop, dirX, dirMY;
    std::memcpy(&leftTop, reinterpret_cast<const void*>(AleftTop), sizeof leftTop);
    std::memcpy(&dirX, reinterpret_cast<const void*>(AdirX), sizeof dirX);
    std::memcpy(&dirMY, reinterpret_cast<const void*>(AdirMY), sizeof dirMY);
    const TPoint zero = zeroPoint();
    TRequest request;
    request.origin = {leftTop.x + zero.x, leftTop.y + zero.y};
    request.stepX = {dirX.x / Awidth, dirX.y / Awidth};
    request.stepY = {dirMY.x / Aheight, dirMY.y / Aheight};
    request.width = Awidth;
    request.height = Aheight;
    return textureOf(request, AdefaultColor, AdefaultAlpha, AdefaultImageAlpha, Abuffer, Aflip);
}

} // namespace vx::morvex
