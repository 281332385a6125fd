#pragma once

// The project's pictures: orthophotos registered with the terrain texture manager, in
// drawing order (later ones drawn over earlier ones), their part of the project file, their
// extent and the pixels they offer for an area. A picture whose file is missing, unreadable
// or of an unknown kind stays in the list as it was read: it is neither drawn nor counted,
// and the next save writes it back unchanged.

#include <cstdint>
#include <memory>
#include <string>

#include "core/UDBObject.h"
#include "core/UUtils2d.h"
#include "project/UvxPMKeptElement.h"
#include "project/UvxPMProjectMember.h"

namespace vx {

class TXMLTag;

// Bit of the flags: the picture counts for the project extent and the sectors it covers.
inline constexpr int32_t PICTURE_FLAG_EXTENT = 1;

class TvxPMPictureAbstract : public TvxPMObjectBIM {
    VX_CLASS(TvxPMPictureAbstract)
public:
    bool getActive() const { return m_active; }
    int32_t getLevel() const { return m_level; }
    bool getTrans() const { return m_trans; }
    int32_t getTranscol() const { return m_tcol; }
    int32_t getFlags() const { return m_flags; }

    void writeBIMObject(TBIMObject& AbimObject) override;

    // Each stores the value when it differs and marks the picture changed.
    virtual void setActive(bool Avalue);
    virtual void setLevel(int32_t Avalue);
    virtual void setTrans(bool Avalue);
    virtual void setTranscol(int32_t Avalue);
    virtual void setFlags(int32_t Avalue);

    virtual std::string getName() const = 0;
    // The extent in project coordinates; false when the picture has none.
    virtual bool getMinmax(TFloat2d& gmin, TFloat2d& gmax) const = 0;
    virtual void getPixels(int32_t& pixelsx, int32_t& pixelsy) const = 0;
    // The file-name patterns of the kind, ";"-separated ("*.TGA").
    virtual std::string getFileExtanders() const = 0;
    virtual bool hasData() const = 0;
    template <class V>
    static void fields(V& Av);
    virtual void save(TXMLTag& Axmltag);
    virtual void load(const TXMLTag& Axmltag);
    virtual void load(const std::string& Afilename, const std::string& AgeorefFilename) = 0;
    virtual void doneConvert() = 0;

    // The picture's pixels across the area at its own resolution; 0 and 0 without overlap.
    void getMaxResolution(const TFloat2d& Agmin, const TFloat2d& Agmax, int32_t& resx, int32_t& resy) const;
    // The element's "name" has an extension the kind accepts.
    bool isLoadAllowed(const TXMLTag& Axmltag) const;

protected:
    // Passes the settings just loaded to whatever shows the picture; nothing by default.
    virtual void passSettings() {}

    bool m_active = true;
    int32_t m_level = 0;
    bool m_trans = false;
    int32_t m_tcol = 0;
    int32_t m_flags = PICTURE_FLAG_EXTENT;
};

// A picture as it was read from the project file, for a kind this build does not know or a
// file that could not be loaded. It has no image: not active, no extent, no data.
class TvxPMPictureKept : public TvxPMPictureAbstract {
    VX_CLASS(TvxPMPictureKept)
public:
    TvxPMPictureKept();

    std::string getName() const override;
    bool getMinmax(TFloat2d&, TFloat2d&) const override { return false; }
    void getPixels(int32_t& pixelsx, int32_t& pixelsy) const override { pixelsx = pixelsy = 0; }
    std::string getFileExtanders() const override { return ""; }
    bool hasData() const override { return false; }
    void save(TXMLTag& Axmltag) override;
    void load(const TXMLTag& Axmltag) override;
    void load(const std::string&, const std::string&) override {}
    void doneConvert() override {}
    // Kept pictures stay out of drawing whatever is asked.
    void setActive(bool) override {}

private:
    TvxPMKeptElement m_element;
};

class TvxPMPictures : public TvxPMProjectMember {
    VX_CLASS(TvxPMPictures)
public:
    // Aproject: the project the pictures belong to, whose default transformation the pictures
    // read start from (may be null).
    explicit TvxPMPictures(TvxPMProjectInterface* Aproject = nullptr);
    ~TvxPMPictures() override;

    bool getChanged() const override;
    void reset() override;
    void resetBIMObject() override;

    int32_t getDefaulttabmode() const { return m_defaulttabmode; }
    void setDefaulttabmode(int32_t Avalue) { changeValue(m_defaulttabmode, Avalue); }

    // Takes the picture; its 1-based index.
    int32_t addPicture(std::unique_ptr<TvxPMPictureAbstract> Apicture);
    int32_t getPictureCount() const { return m_pictures.maxind(); }
    int32_t getActivePictureCount() const;
    TvxPMPictureAbstract* getPicture(int32_t Aind) const {
        return static_cast<TvxPMPictureAbstract*>(m_pictures.getObject(Aind));
    }
    // Drag mode 2 puts the picture where the other is, mode 1 just before it; the texture
    // manager's drawing order follows.
    void movePicture(const TvxPMPictureAbstract& Apicturefrom, const TvxPMPictureAbstract& Apictureto,
                     int32_t Adragmode);
    // The caller holds the list's write lock.
    void deletePicture(int32_t Aind);
    int32_t search(const TGUID& Aid) const;
    int32_t search(const std::string& Aname) const;

    // Over the active pictures that count for the extent.
    bool getMinmax(TFloat2d& gmin, TFloat2d& gmax, bool Areset) const;
    // The finest pixel count any active picture offers for the area; at least 1 each.
    void getMaxResolution(const TFloat2d& Agmin, const TFloat2d& Agmax, int32_t& resx, int32_t& resy) const;
    // valid becomes false unless an active picture counting for the extent overlaps the area
    // (touching does not count).
    void getValidSector(const TFloat2d& Agmin, const TFloat2d& Agmax, bool& valid) const;

    void setTransform(TvxPMTransform& Atransform) override;
    void updateTransform() override;
    void doneConvert();
    // The list holds a picture, shown or kept.
    bool hasData() const override;
    void save(TXMLTag& Axmltag) override;
    void load(const TXMLTag& Axmltag) override;
    bool getExtent(TFloat2d& gmin, TFloat2d& gmax) const override { return getMinmax(gmin, gmax, true); }
    bool checkSector(const TFloat2d& Amin, const TFloat2d& Amax) const override;
    // A contract's image: a picture of tab mode 0 with the source's opacity and transparent
    // colour; one without data is dropped.
    bool takesContractSources() const override { return true; }
    bool addContractSource(const TvxPMContractSource& Asource, TvxPMTransform& Atransform) override;
    std::vector<std::unique_ptr<TBIMObject>> getCoveringBIMObjects(const TFloat2d& Amin,
                                                                   const TFloat2d& Amax) const override;

private:
    TvxPMProjectInterface* m_project;
    int32_t m_defaulttabmode = 1;
    TDBObjectBase m_pictures;
};

// Walks the active pictures of a list whose extent overlaps an area (touching counts).
struct TvxPMPicturesIterator {
    TFloat2d m_min{};
    TFloat2d m_max{};
    int32_t m_index = 0;
    const TvxPMPictures* m_pictures = nullptr;

    void zero() {}
    void done() {}
    bool init(const TFloat2d& Amin, const TFloat2d& Amax, const TvxPMPictures& Apictures);
    bool next();
    TvxPMPictureAbstract* getPicture() const {
        return m_pictures ? m_pictures->getPicture(m_index) : nullptr;
    }
};

} // namespace vx
