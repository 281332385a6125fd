#pragma once

// Opens an image of any kind the engine reads, writes the geo-reference embedded in it as a
// world file, and converts it tile by tile into a Targa file without ever holding the whole
// image in memory.

#include <memory>
#include <string>

#include "core/ClassRegistry.h"

namespace vx {

class TMorvexImage;

class TImageConvert : public TObject {
    VX_CLASS(TImageConvert)
public:
    // The side of the square tiles the conversion reads at a time.
    static constexpr int32_t TILE_SIZE = 2048;

    TImageConvert();
    ~TImageConvert() override;
    TImageConvert(const TImageConvert&) = delete;
    TImageConvert& operator=(const TImageConvert&) = delete;

    // Forgets both names and the image.
    void close();
    // Opens Afilename; Atarget is the Targa file to write (empty: the image's name with
    // ".tga"). False, and an error in the process log, when the image cannot be opened.
    bool setFile(const std::string& Afilename, const std::string& Atarget);
    // Atarget with the extension ".tfw".
    static std::string getGeoReferenceFile(const std::string& Atarget);

    // The image into the target file; on success the world file as well. A failed
    // conversion leaves no target file. Needs an open image.
    bool convert();
    // The world file of the target from the image's embedded geo-reference; an existing
    // world file is never replaced. Needs an open image.
    bool extractGeoReference();
    // Whether the open image carries a geo-reference of its own.
    bool hasEmbeddedGeoReference() const;

    // How many tiles the last conversion read.
    int32_t tilesRead() const { return m_tilesRead; }

private:
    std::string getTarget() const;
    bool convertTiles();

    std::string m_filename;
    std::string m_target;
    std::unique_ptr<TMorvexImage> m_picture;
    int32_t m_tilesRead = 0;
};

} // namespace vx
