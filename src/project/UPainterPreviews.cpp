/*
 * Keeps a list of rendered map pictures, sorted by an id that grows with each added entry. An
 * entry starts with pixels through add or as an empty placeholder through addDefault; render makes
 * a block without touching the list, and update hands such a block to an entry. Each entry owns
 * its pixels through a raw pointer, so every path that drops or replaces an entry has to free
 * them. Writing keeps the finished pictures only, and loading parses the whole stream before the
 * first entry is added.
 */
#include "project/UPainterPreviews.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/UDataStream.h"
#include "core/UResultCodes.h"
#include "engine/binding/dgmtex.h"

namespace vx {

VX_REGISTER_CLASS(TPainterPreviews, TDBAbstractSortInt)

namespace {

// The fixed part of a stored entry: six doubles and two integers.
constexpr int64_t STORED_ENTRY_HEAD = 6 * 8 + 2 * 4;

// Both limits are inclusive. They cap a block at 8192 × 8192 × 4 = 268435456 bytes, which is why
// the casts of pixelBytes to int32_t when storing and loading lose nothing.
bool storableSize(const TPainterPreviewResolution& Asize) {
    return Asize.width >= 1 && Asize.width <= PAINTER_PREVIEW_MAX_SIDE && Asize.height >= 1 &&
           Asize.height <= PAINTER_PREVIEW_MAX_SIDE;
}

int64_t pixelBytes(const TPainterPreviewResolution& Asize) {
    // Widening the first factor makes the whole product 64-bit.
    return static_cast<int64_t>(Asize.width) * Asize.height * 4;
}

// Holds a parsed entry until the whole stream has proved good. The unique_ptr frees the pixels
// when loading returns early.
struct TStoredPreview {
    TFloat2d lefttop;
    TFloat2d right;
    TFloat2d bottom;
    TPainterPreviewResolution size;
    std::unique_ptr<uint8_t[]> pixels;
};

} // namespace

TPainterPreviews::TPainterPreviews() : TDBAbstractSortInt(sizeof(TPainterPreviewData), 32768) {}

TPainterPreviews::~TPainterPreviews() {
    // Done here because a virtual call to resetItem still reaches this class's override; once the
    // base destructor runs, it no longer would.
    reset();
}

void TPainterPreviews::resetItem(void* Aitem) {
    auto* data = static_cast<TPainterPreviewData*>(Aitem);
    // Placeholders hold null, which delete[] accepts. Clearing the pointer afterwards keeps a
    // second call from freeing the block twice.
    delete[] data->preview;
    data->preview = nullptr;
}

void TPainterPreviews::reset() {
    TDBAbstractSortInt::reset();
    // Ids kept by callers from before are void now, since the same numbers are handed out again.
    m_lastid = 0;
}

int32_t TPainterPreviews::add(const TFloat2d& Alefttop, const TFloat2d& Aright, const TFloat2d& Abottom,
                              std::unique_ptr<uint8_t[]> Apreview,
                              const TPainterPreviewResolution& Aresolution) {
    TPainterPreviewData data{};
    data.id = ++m_lastid;
    data.lefttop = Alefttop;
    data.right = Aright;
    data.bottom = Abottom;
    // Aright and Abottom are vectors, not points, so the opposite corner is the sum: (10, 20) with
    // (4, 2) and (1, -3) gives (15, 19).
    data.rightbottom = makeFloat2d(Alefttop.x + Aright.x + Abottom.x, Alefttop.y + Aright.y + Abottom.y);
    const TFloat2d corners[4] = {Alefttop, makeFloat2d(Alefttop.x + Aright.x, Alefttop.y + Aright.y),
                                 makeFloat2d(Alefttop.x + Abottom.x, Alefttop.y + Abottom.y),
                                 data.rightbottom};
    data.min = corners[0];
    data.max = corners[0];
    // The rectangle may be rotated, so any corner can be the extreme one. For the corners (10,
    // 20), (14, 22), (11, 17) and (15, 19) the bounds are (10, 17) and (15, 22).
    for (const TFloat2d& c : corners) {
        data.min = makeFloat2d(std::min(data.min.x, c.x), std::min(data.min.y, c.y));
        data.max = makeFloat2d(std::max(data.max.x, c.x), std::max(data.max.y, c.y));
    }
    // Must come before release(), which leaves Apreview null.
    data.valid = Apreview != nullptr;
    data.preview = Apreview.release();
    data.resolution = Aresolution;
    data.requested = Aresolution;
    addItem(&data);
    return data.id;
}

int32_t TPainterPreviews::addDefault(const TFloat2d& Amin, const TFloat2d& Amax, int32_t Awidth,
                                     int32_t Aheight) {
    // With y growing upwards the top-left corner is (min.x, max.y) and the bottom vector points to
    // negative y. From (1, 2) to (5, 8) this gives the corner (1, 8) and the vectors (4, 0) and
    // (0, -6).
    return add(makeFloat2d(Amin.x, Amax.y), makeFloat2d(Amax.x - Amin.x, 0.0),
               makeFloat2d(0.0, Amin.y - Amax.y), nullptr, {Awidth, Aheight});
}

void TPainterPreviews::updateDefault(int32_t ApreviewId, int32_t Awidth, int32_t Aheight) {
    const int32_t ind = searchIndex(ApreviewId);
    if (!checkIndex(ind))
        return;
    auto* data = static_cast<TPainterPreviewData*>(getItem(ind));
    // resolution stays as it is, because it describes the pixels the entry still holds.
    data->requested = {Awidth, Aheight};
    data->valid = false;
}

void TPainterPreviews::update(int32_t ApreviewId, std::unique_ptr<uint8_t[]> Apreview,
                              const TPainterPreviewResolution& Asize) {
    const int32_t ind = searchIndex(ApreviewId);
    // Nothing has been released yet, so Apreview itself frees the pixels on this return.
    if (!checkIndex(ind))
        return;
    auto* data = static_cast<TPainterPreviewData*>(getItem(ind));
    // Pointers obtained earlier from getPreview or getPreviewId for this entry dangle from here
    // on.
    delete[] data->preview;
    data->valid = Apreview != nullptr;
    data->preview = Apreview.release();
    data->resolution = Asize;
    data->requested = Asize;
}

std::unique_ptr<uint8_t[]> TPainterPreviews::render(const TFloat2d& Alefttop, const TFloat2d& Aright,
                                                    const TFloat2d& Abottom,
                                                    const TPainterPreviewResolution& Asize, int32_t Adefcol,
                                                    bool Aflip) {
    // A null result passed on to update leaves the entry invalid.
    if (!storableSize(Asize))
        return nullptr;
    auto pixels = std::make_unique<uint8_t[]>(static_cast<size_t>(pixelBytes(Asize)));
    // What the manager answers is not looked at: without pictures the block keeps the
    // default colour it was given.
    TDGMTexManager::GetTextureRect(reinterpret_cast<int64_t>(&Alefttop), reinterpret_cast<int64_t>(&Aright),
                                   reinterpret_cast<int64_t>(&Abottom), Asize.width, Asize.height, Adefcol, 0,
                                   0, reinterpret_cast<int64_t>(pixels.get()), Aflip);
    return pixels;
}

void TPainterPreviews::getMinMax(int32_t Aind, TFloat2d& locmin, TFloat2d& locmax) const {
    // Aind is a position counted from 1, not an id; it can change when another entry is deleted.
    locmin = getData(Aind).min;
    locmax = getData(Aind).max;
}

void TPainterPreviews::getLTRB(int32_t Aind, TFloat2d& loclefttop, TFloat2d& locrightbottom) const {
    loclefttop = getData(Aind).lefttop;
    locrightbottom = getData(Aind).rightbottom;
}

TPainterPreviewResolution TPainterPreviews::getResolution(int32_t Aind, bool Apreview) const {
    return Apreview ? getData(Aind).resolution : getData(Aind).requested;
}

bool TPainterPreviews::hasValidPreviewId(int32_t ApreviewId) const {
    const int32_t ind = searchIndex(ApreviewId);
    return checkIndex(ind) && hasValidPreview(ind);
}

// The list keeps ownership. A non-null result may still be an outdated picture, so ask
// hasValidPreviewId as well.
const uint8_t* TPainterPreviews::getPreviewId(int32_t ApreviewId) const {
    const int32_t ind = searchIndex(ApreviewId);
    return checkIndex(ind) ? getPreview(ind) : nullptr;
}

TPainterPreviewResolution TPainterPreviews::getResolutionId(int32_t ApreviewId, bool Apreview) const {
    const int32_t ind = searchIndex(ApreviewId);
    return checkIndex(ind) ? getResolution(ind, Apreview) : TPainterPreviewResolution{0, 0};
}

void TPainterPreviews::deletePreviewId(int32_t ApreviewId) {
    // m_lastid is left alone, so the id of a deleted entry does not come back before a reset.
    deleteKey(ApreviewId);
}

void TPainterPreviews::writeToStream(TDataStreamInterface& Astream) const {
    // Only entries a reader accepts are stored: valid ones with pixels of a storable size.
    std::vector<const TPainterPreviewData*> stored;
    // Collecting first is needed because the count precedes the entries in the stream.
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TPainterPreviewData& data = getData(i);
        if (data.valid && data.preview && storableSize(data.resolution))
            stored.push_back(&data);
    }
    Astream.writeInt(PAINTER_PREVIEWS_STREAM_VERSION);
    Astream.writeInt(static_cast<int32_t>(stored.size()));
    for (const TPainterPreviewData* data : stored) {
        Astream.writeDouble(data->lefttop.x);
        Astream.writeDouble(data->lefttop.y);
        Astream.writeDouble(data->right.x);
        Astream.writeDouble(data->right.y);
        Astream.writeDouble(data->bottom.x);
        Astream.writeDouble(data->bottom.y);
        Astream.writeInt(data->resolution.width);
        Astream.writeInt(data->resolution.height);
        const auto size = static_cast<int32_t>(pixelBytes(data->resolution));
        if (Astream.writeBuffer(size, data->preview) != size)
            Astream.setError(RESULT_WRITE_SHORT);
    }
}

// Works in two phases: parse and check everything into pending, then add. Any return before the
// last loop leaves the list and m_lastid untouched.
void TPainterPreviews::loadFromStream(TDataStreamInterface& Astream) {
    int32_t version = 0;
    Astream.readInt(version);
    if (Astream.error() != 0 || version != PAINTER_PREVIEWS_STREAM_VERSION)
        return;
    int32_t count = -1;
    Astream.readInt(count);
    if (Astream.error() != 0)
        return;
    // An entry takes at least 56 bytes before its pixels, so 120 remaining bytes allow a count of
    // 2 at most. Dividing instead of multiplying avoids overflow with a huge count.
    if (count < 0 || count > Astream.getRemaining() / STORED_ENTRY_HEAD) {
        Astream.setError(RESULT_BAD_FORM);
        return;
    }
    std::vector<TStoredPreview> pending(static_cast<size_t>(count));
    for (TStoredPreview& entry : pending) {
        double v[6];
        for (double& value : v)
            Astream.readDouble(value);
        Astream.readInt(entry.size.width);
        Astream.readInt(entry.size.height);
        if (Astream.error() != 0)
            return;
        // The order matters: storableSize must pass before pixelBytes is called, as two sides of
        // 0x7fffffff would overflow even 64 bits.
        if (!std::all_of(std::begin(v), std::end(v), [](double Avalue) { return std::isfinite(Avalue); }) ||
            !storableSize(entry.size) || pixelBytes(entry.size) > Astream.getRemaining()) {
            Astream.setError(RESULT_BAD_FORM);
            return;
        }
        entry.lefttop = makeFloat2d(v[0], v[1]);
        entry.right = makeFloat2d(v[2], v[3]);
        entry.bottom = makeFloat2d(v[4], v[5]);
        const auto size = static_cast<int32_t>(pixelBytes(entry.size));
        // The bytes start uninitialised, which is enough because readBuffer either fills them all
        // or the load is given up.
        entry.pixels = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(size));
        if (Astream.readBuffer(size, entry.pixels.get()) != size) {
            Astream.setError(RESULT_READ_SHORT);
            return;
        }
    }
    // The stream has no bounds or opposite corner; add derives them again and hands out the new
    // ids.
    for (TStoredPreview& entry : pending)
        add(entry.lefttop, entry.right, entry.bottom, std::move(entry.pixels), entry.size);
}

} // namespace vx
