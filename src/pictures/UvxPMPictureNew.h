#pragma once

// Adds picture files to the project's picture list for one import command: the kind by the
// file's extension, the project's picture defaults, loading and inserting, and the map
// previews of the sectors the new picture covers dropped so that the map draws them anew.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/ClassRegistry.h"

namespace vx {

class TvxPMPictureAbstract;
class TvxPMPictures;
class TvxPMProject;

// Shows (true) or ends (false) the busy cursor while pictures are imported. The desktop
// window registers it; console runs and tests register none. An empty hook unregisters.
void setPictureWaitCursorHook(std::function<void(bool Abusy)> Ahook);

// Exchanges the low byte (red in the platform's colours) with bits 16-23; bits 8-15 and
// 24-31 stay. Pictures keep their transparent colour the other way round.
constexpr int32_t exchangeRedBlue(int32_t Acolor) {
    const uint32_t colour = static_cast<uint32_t>(Acolor);
    return static_cast<int32_t>((colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu));
}

// Drops the map previews of Aproject's sectors that the picture's extent overlaps, so that
// the map draws them anew. Takes the picture's read lock and the sectors' write lock.
void dropPicturePreviews(TvxPMProject& Aproject, TvxPMPictureAbstract& Apicture);

class TvxPMPictureNew : public TObject {
    VX_CLASS(TvxPMPictureNew)
public:
    // Shows the busy cursor until the import ends. The pictures are made for Aproject and
    // added to its list.
    explicit TvxPMPictureNew(TvxPMProject& Aproject);
    // Lets every picture of the project finish its conversions once for the whole batch.
    ~TvxPMPictureNew() override;
    TvxPMPictureNew(const TvxPMPictureNew&) = delete;
    TvxPMPictureNew& operator=(const TvxPMPictureNew&) = delete;

    // The file-name patterns of all picture kinds, lower-cased, ";"-separated, each once.
    static std::string getExtanders();
    // Extent flag, opaque, and Aproject's transparent colour with its tolerance byte.
    static void setDefaults(const TvxPMProject& Aproject, TvxPMPictureAbstract& Apicture);

    void addNewPicture(const std::string& Afilename);
    // A loaded picture of the file's kind; null for a file already in the list (logged), of
    // no known kind (silently) or that did not load (its load logged why).
    std::unique_ptr<TvxPMPictureAbstract> createPicture(const std::string& Afilename);
    // Hands the picture to the list and drops the previews of the sectors it overlaps.
    void insertPicture(std::unique_ptr<TvxPMPictureAbstract> Apicture);

private:
    TvxPMProject& m_project;

    TvxPMPictures* pictures() const;
};

} // namespace vx
