#pragma once

// Reads where a picture lies from the side file next to it (world, corner or TAB file).
// A file that cannot place the picture, such as one with parallel or non-finite axes,
// leaves the reader invalid: a picture drawn from it would land in the wrong place or
// make the texture manager divide by zero.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassRegistry.h"
#include "core/Udgmtex.h"

namespace vx {

class TBIMObject;
class TBIMStorage;
class TTransformerInterface;

// One control point: its place in the 3 x 3 grid (row and col -1, 0 or +1), its image
// position (pixels, or fractions of the image size) and its project (or geographic) position.
struct TGeoReferencerTABInputVertex {
    int32_t row = 0;
    int32_t col = 0;
    TdgmtexPoint source;
    TdgmtexPoint destination;
};
using TGeoReferencerTABInputVertexArray = std::vector<TGeoReferencerTABInputVertex>;

// A number as the geo-reference files written here hold it: at most 8 decimals, trailing
// zeros removed, and "." whatever the program's decimal separator, since readers of such
// files (our own among them) stop at a ",".
std::string geoReferenceNumber(double Avalue);
// Writes Atext as the whole file: 0, or the stream's error, after which no cut file is left
// behind to be taken for a picture's place.
int32_t writeGeoReferenceText(const std::string& Afilename, const std::string& Atext);
// The six values as a world file, one a line.
int32_t writeWorldFile(const std::string& Afilename, const TdgmtexTFWdata& Adata);

class TGeoReferencerInterface : public TObject {
    VX_CLASS(TGeoReferencerInterface)
public:
    TGeoReferencerInterface(TTransformerInterface* Atransformer, bool AownTransformer);
    ~TGeoReferencerInterface() override;
    TGeoReferencerInterface(const TGeoReferencerInterface&) = delete;
    TGeoReferencerInterface& operator=(const TGeoReferencerInterface&) = delete;

    TTransformerInterface* transformer() const { return m_transformer; }

    // Hands the geo-reference of the image AdgmtexId to the texture manager.
    virtual bool reference(int32_t AdgmtexId) = 0;
    // A new object describing the geo-reference; null when the geo-referencer is invalid.
    virtual std::unique_ptr<TBIMObject> writeToBIM(TBIMStorage& Astorage) = 0;

    // The first existing file named like Afilename with a geo-reference extension, each
    // tried in lower case, then in upper case.
    static bool getGeoReferenceFile(const std::string& Afilename, std::string& geofilename);
    // A TAB reader for ".tab" files (by Amode), else a world- or corner-file reader. The new
    // geo-referencer owns the transformer whatever AownTransformer says.
    static std::unique_ptr<TGeoReferencerInterface>
    getGeoReferencer(TTransformerInterface* Atransformer, bool AownTransformer, const std::string& Afilename,
                     const TdgmtexResolution& Aresolution, int32_t Amode);
    // Through a grid when the transformer changes the datum or projection (a frame would
    // bend), else directly.
    static std::unique_ptr<TGeoReferencerInterface> getTFWGeoReferencer(TTransformerInterface* Atransformer,
                                                                        bool AownTransformer,
                                                                        const std::string& Afilename,
                                                                        const TdgmtexResolution& Aresolution);
    // Tab modes 0 and 1 read nine points, 2 and 3 four; 0 and 2 are geographic. Null for
    // any other mode.
    static std::unique_ptr<TGeoReferencerInterface>
    getTABGeoReferencer(TTransformerInterface* Atransformer, bool AownTransformer,
                        const std::string& Afilename, const TdgmtexResolution& Aresolution, int32_t Amode);

protected:
    TTransformerInterface* m_transformer;
    bool m_ownTransformer;
};

class TGeoReferencerTFW : public TGeoReferencerInterface {
    VX_CLASS(TGeoReferencerTFW)
public:
    TGeoReferencerTFW(TTransformerInterface* Atransformer, bool AownTransformer,
                      const std::string& Afilename);

    bool valid() const { return m_valid; }
    const TdgmtexTFWdata& tfwdata() const { return m_tfwdata; }

    // The frame in the project's coordinates (through the transformer when there is one).
    bool getReference(TdgmtexTFWdata& transformedTFWData) const;
    bool reference(int32_t AdgmtexId) override;
    std::unique_ptr<TBIMObject> writeToBIM(TBIMStorage& Astorage) override;

private:
    void readFile();

    bool m_valid = false;
    std::string m_filename;
    TdgmtexTFWdata m_tfwdata;
};

class TGeoReferencerTABAbstract : public TGeoReferencerInterface {
    VX_CLASS(TGeoReferencerTABAbstract)
public:
    bool valid() const { return m_valid; }
    const TGeoReferencerTABInputVertexArray& tabdata() const { return m_tabdata; }

    // The grid the texture manager takes: the nine image points as fractions of the image,
    // then their nine places in the project's coordinates (through the transformer when
    // there is one), grid row by row from the top left.
    bool getReference(TdgmtexPoint (&grid)[18]) const;
    bool reference(int32_t AdgmtexId) override;
    std::unique_ptr<TBIMObject> writeToBIM(TBIMStorage& Astorage) override;

    // Gives four or nine points their grid places: the leftmost n columns -1, the
    // rightmost n +1, the same for rows by image y (n = 2 or 3). Other counts stay as they are.
    static void classifyVertices(TGeoReferencerTABInputVertexArray& points);
    // The 0-based index of the first point at that place; 0 when none.
    static int32_t findVertex(const TGeoReferencerTABInputVertexArray& Apoints, int32_t Arow, int32_t Acol);

protected:
    TGeoReferencerTABAbstract(TTransformerInterface* Atransformer, bool AownTransformer,
                              const std::string& Afilename, bool Ageographic,
                              const TdgmtexResolution& Aresolution);
    // Fills m_tabdata and m_valid; called by the constructors of the kinds.
    virtual void readPoints() = 0;
    // Reads Acount control points of a TAB file; false when the file holds fewer or no
    // raster header.
    bool readTABPoints(size_t Acount, TGeoReferencerTABInputVertexArray& points) const;
    // True when every grid place holds exactly one point and the grid spans an area.
    bool checkGrid() const;

    bool m_valid = false;
    std::string m_filename;
    bool m_geographic;
    TdgmtexResolution m_resolution;
    TGeoReferencerTABInputVertexArray m_tabdata;
};

class TGeoReferencerTAB9 : public TGeoReferencerTABAbstract {
    VX_CLASS(TGeoReferencerTAB9)
public:
    TGeoReferencerTAB9(TTransformerInterface* Atransformer, bool AownTransformer,
                       const std::string& Afilename, bool Ageographic, const TdgmtexResolution& Aresolution);

protected:
    void readPoints() override;
};

class TGeoReferencerTAB4 : public TGeoReferencerTABAbstract {
    VX_CLASS(TGeoReferencerTAB4)
public:
    TGeoReferencerTAB4(TTransformerInterface* Atransformer, bool AownTransformer,
                       const std::string& Afilename, bool Ageographic, const TdgmtexResolution& Aresolution);

protected:
    void readPoints() override;
};

// Nine grid points made from a world file, so that a transformation that bends the frame
// is followed at nine places rather than three.
class TGeoReferencerTABTFW : public TGeoReferencerTABAbstract {
    VX_CLASS(TGeoReferencerTABTFW)
public:
    TGeoReferencerTABTFW(TTransformerInterface* Atransformer, bool AownTransformer,
                         const std::string& Afilename, bool Ageographic,
                         const TdgmtexResolution& Aresolution);

    std::unique_ptr<TBIMObject> writeToBIM(TBIMStorage& Astorage) override;

protected:
    void readPoints() override;

private:
    std::unique_ptr<TGeoReferencerTFW> m_tfw;
};

} // namespace vx
