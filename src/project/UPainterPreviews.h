#pragma once

// Rendering the orthophotos under a sector is slow, so the map keeps the pictures it made:
// one block of pixels per rectangle of the map, addressed by an id the list hands out.
// The project's sectors own one list and keep it in a side file between sessions.

#include <cstdint>
#include <memory>

#include "core/UDBSort.h"
#include "core/UUtils2d.h"

namespace vx {

class TDataStreamInterface;

// The largest side a stored preview may have, in pixels.
inline constexpr int32_t PAINTER_PREVIEW_MAX_SIDE = 8192;
// The side file's layout; files of any other version are ignored.
inline constexpr int32_t PAINTER_PREVIEWS_STREAM_VERSION = 3;

struct TPainterPreviewResolution {
    int32_t width;
    int32_t height;
};

struct TPainterPreviewData {
    int32_t id;
    TFloat2d lefttop;
    TFloat2d rightbottom;
    TFloat2d right;  // along the top edge, left to right
    TFloat2d bottom; // along the left edge, top to bottom
    TFloat2d min;
    TFloat2d max;
    bool valid;
    uint8_t* preview; // owned; resolution.width × resolution.height pixels of 4 bytes, top row first
    TPainterPreviewResolution resolution;
    TPainterPreviewResolution requested;
};

class TPainterPreviews : public TDBAbstractSortInt {
    VX_CLASS(TPainterPreviews)
public:
    TPainterPreviews();
    ~TPainterPreviews() override;

    void resetItem(void* Aitem) override;
    // Removes every preview; ids start at 1 again.
    void reset() override;

    // A new entry for the rectangle from Alefttop along Aright and Abottom, taking the pixels
    // over (valid when there are any); gives its id.
    int32_t add(const TFloat2d& Alefttop, const TFloat2d& Aright, const TFloat2d& Abottom,
                std::unique_ptr<uint8_t[]> Apreview, const TPainterPreviewResolution& Aresolution);
    // A placeholder for the axis-parallel rectangle, to be rendered at Awidth × Aheight.
    int32_t addDefault(const TFloat2d& Amin, const TFloat2d& Amax, int32_t Awidth, int32_t Aheight);
    // Asks for a new size: the entry turns invalid and keeps its old pixels until rendered.
    void updateDefault(int32_t ApreviewId, int32_t Awidth, int32_t Aheight);
    // Gives the entry freshly rendered pixels of that size (stored and requested); it is
    // valid when there are any. An unknown id changes nothing.
    void update(int32_t ApreviewId, std::unique_ptr<uint8_t[]> Apreview,
                const TPainterPreviewResolution& Asize);
    // The pictures of the terrain texture manager over the rectangle from Alefttop along
    // Aright and Abottom, Asize pixels of 4 bytes, first row along Alefttop's edge unless
    // Aflip; pixels without a picture get Adefcol. It keeps no state, so it may run on any
    // thread while the caller keeps the pictures from changing.
    static std::unique_ptr<uint8_t[]> render(const TFloat2d& Alefttop, const TFloat2d& Aright,
                                             const TFloat2d& Abottom, const TPainterPreviewResolution& Asize,
                                             int32_t Adefcol, bool Aflip);

    int32_t getLastId() const { return m_lastid; }
    const TPainterPreviewData& getData(int32_t Aind) const {
        return *static_cast<const TPainterPreviewData*>(getItem(Aind));
    }
    int32_t getId(int32_t Aind) const { return getData(Aind).id; }
    void getMinMax(int32_t Aind, TFloat2d& locmin, TFloat2d& locmax) const;
    void getLTRB(int32_t Aind, TFloat2d& loclefttop, TFloat2d& locrightbottom) const;
    bool hasValidPreview(int32_t Aind) const { return getData(Aind).valid; }
    const uint8_t* getPreview(int32_t Aind) const { return getData(Aind).preview; }
    // The stored size with Apreview, else the size asked for.
    TPainterPreviewResolution getResolution(int32_t Aind, bool Apreview) const;

    // By id; an unknown id has no valid preview, no pixels and a size of 0 × 0.
    bool hasValidPreviewId(int32_t ApreviewId) const;
    const uint8_t* getPreviewId(int32_t ApreviewId) const;
    TPainterPreviewResolution getResolutionId(int32_t ApreviewId, bool Apreview) const;
    void deletePreviewId(int32_t ApreviewId);

    // Version, count, then for each valid entry its corner, vectors, size and pixels.
    void writeToStream(TDataStreamInterface& Astream) const override;
    // Appends the stored entries under new ids. The counts and sizes are checked against the
    // bytes left before anything is allocated, and a stream that is damaged anywhere adds
    // nothing at all (its error code tells).
    void loadFromStream(TDataStreamInterface& Astream) override;

private:
    int32_t m_lastid = 0;
};

} // namespace vx
