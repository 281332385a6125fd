#pragma once

// The two picture kinds of a project: a Targa picture the texture manager reads as it is,
// and a picture of any format the engine reads, which first gets a world file from the
// geo-reference embedded in it. Both keep their own coordinate transformation, through which
// their geo-reference file is placed in the project, and describe themselves in the BIM
// storage with the name-value pairs of their side files (".meta", ".info").

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pictures/UvxPMPictures.h"

namespace vx {

class TGeoReferencerInterface;
class TTransformerInterface;
class TvxPMTransform;

class TvxPMPicture : public TvxPMPictureAbstract {
    VX_CLASS(TvxPMPicture)
public:
    // Its transformation starts as a copy of Aproject's default one (may be null).
    explicit TvxPMPicture(int32_t Atabmode = 1, TvxPMProjectInterface* Aproject = nullptr);
    ~TvxPMPicture() override;

    int32_t ident() const { return m_ident; }
    const std::string& filename() const { return m_filename; }
    int32_t getTabmode() const { return m_tabmode; }
    TvxPMTransform& getTransform() const { return *m_transform; }

    bool getChanged() const override;
    void writeBIMObject(TBIMObject& AbimObject) override;
    // The accessors also pass the state to the texture manager, changed or not.
    void setActive(bool Avalue) override;
    void setLevel(int32_t Avalue) override;
    void setTrans(bool Avalue) override;
    void setTranscol(int32_t Avalue) override;
    std::string getName() const override { return m_filename; }
    // False when the manager has no extent for the image (none registered, not placed).
    bool getMinmax(TFloat2d& gmin, TFloat2d& gmax) const override;
    void getPixels(int32_t& pixelsx, int32_t& pixelsy) const override;
    std::string getFileExtanders() const override { return getClassFileExtanders(); }
    static std::string getClassFileExtanders() { return "*.TGA"; }
    bool hasData() const override { return m_valid; }
    template <class V>
    static void fields(V& Av);
    void save(TXMLTag& Axmltag) override;
    void load(const TXMLTag& Axmltag) override;
    // Registers the image and places it; errors (RESULT_NO_DOCUMENT: image refused,
    // RESULT_TRANSFORM_FAILED: its system cannot be transformed, RESULT_BAD_FORM: no usable
    // geo-reference) are logged.
    void load(const std::string& Afilename, const std::string& AgeorefFilename) override;
    void doneConvert() override {}
    // Registers the image with the manager and places it; 0, 10, 13 or 43.
    virtual int32_t openImage(const std::string& Afilename);

    // The explicit geo-reference file when it exists, else one beside the image; empty
    // when there is none.
    std::string getGeoreferenceFile() const;
    // Null when there is no transformer, no image size or no geo-reference kind for the file.
    std::unique_ptr<TGeoReferencerInterface> createGeoReferencer() const;
    // Places the image: RESULT_OK, RESULT_TRANSFORM_FAILED (the transformer's reasons are
    // logged) or RESULT_BAD_FORM (no usable geo-reference).
    int32_t applyGeoReference();
    // Takes the settings of Atransform; the geo-reference follows on updateTransform.
    void setTransform(TvxPMTransform& Atransform);
    void updateTransform() { applyGeoReference(); }

protected:
    void passSettings() override;
    // The transformer of the picture's settings; null when they give none that is valid.
    std::unique_ptr<TTransformerInterface> transformer() const;
    std::unique_ptr<TGeoReferencerInterface>
    createGeoReferencer(std::unique_ptr<TTransformerInterface> Atransformer) const;

    int32_t m_ident = -1;
    std::string m_filename;
    std::string m_georeffilename;
    std::string m_imagefilename;
    int32_t m_tabmode;
    std::unique_ptr<TvxPMTransform> m_transform;
    bool m_valid = false;
};

class TvxPMPicturePelko : public TvxPMPicture {
    VX_CLASS(TvxPMPicturePelko)
public:
    explicit TvxPMPicturePelko(int32_t Atabmode = 1, TvxPMProjectInterface* Aproject = nullptr)
        : TvxPMPicture(Atabmode, Aproject) {}

    std::string getFileExtanders() const override { return getClassFileExtanders(); }
    static std::string getClassFileExtanders() {
        return TvxPMPicture::getClassFileExtanders() + ";" + getConvertedFileExtanders();
    }
    // The formats this kind converts, beside the TGA files both kinds read.
    static std::string getConvertedFileExtanders() {
        return "*.BMP;*.PNG;*.JPEG;*.JPG;*.TARGA;*.PSD;*.TIF;*.TIFF;*.ITIFF;*.ECW;*.JP2;*.J2K;*.JPC;*.JPX;*."
               "JPF";
    }
    // Writes the world file from the image's own geo-reference first when none lies
    // beside it.
    int32_t openImage(const std::string& Afilename) override;
};

// One name and its value from a picture's side file.
struct TDBStringPairsData {
    std::string left;
    std::string right;

    void init(const std::string& Aleft, const std::string& Aright) {
        left = Aleft;
        right = Aright;
    }
    // Appends Aright, after ", " when there is a value already; an empty text adds nothing.
    void add(const std::string& Aright);
    void done() { *this = TDBStringPairsData{}; }
};

// Name-value pairs read from side files, in file order, addressed from 1.
class TDBStringPairs {
public:
    int32_t add(const std::string& Aleft, const std::string& Aright);
    int32_t maxind() const { return static_cast<int32_t>(m_items.size()); }
    TDBStringPairsData& getItemData(int32_t Aind) { return m_items[static_cast<size_t>(Aind - 1)]; }
    // Both readers stop quietly at the end or at a read error; what was read stays.
    void loadMETA(const std::string& Afilename);
    void loadINFO(const std::string& Afilename);

private:
    std::vector<TDBStringPairsData> m_items;
};

} // namespace vx
