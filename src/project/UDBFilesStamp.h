#pragma once

// Names, modification times and checksums of a set of files, so that data derived from them
// is trusted only while they stay as they were. The height-point cache starts with one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/UDBAbstract.h"

namespace vx {

class TXMLTag;

// A file's modification time in local time: milliseconds since midnight, and the day
// counted from 1 January of year 1 as day 1.
struct TTimeStamp {
    int32_t Time = 0;
    int32_t Date = 0;
};

// The stamp of the file's modification time; false (and a zero stamp) when it has none.
bool getFileTimeStamp(const std::string& Afilename, TTimeStamp& Astamp);
// The stamp of the present moment.
TTimeStamp getNowTimeStamp();

struct TDBFilesStampData {
    char* m_filename; // owned UTF-8 copy; null when unnamed
    TTimeStamp m_stamp;
    uint32_t m_crc; // 0 when not computed
    int32_t m_tag;  // the caller's; not stored

    void init();
    void init(std::string_view Afilename, const TTimeStamp& Astamp, uint32_t Acrc, int32_t Atag);
    void done();
    std::string_view name() const { return m_filename ? std::string_view(m_filename) : std::string_view(); }

    // Names compare without regard to case.
    bool isEqual(std::string_view Afilename) const;
    // The names before their last "." compare without regard to case; an empty one never matches.
    bool isEqualWithoutExtension(std::string_view Afilename) const;
    bool isEqualStamp(const TTimeStamp& Astamp) const {
        return m_stamp.Date == Astamp.Date && m_stamp.Time == Astamp.Time;
    }
    bool isEqualCRC(uint32_t Acrc) const { return m_crc == Acrc; }
    bool isEqualWithoutCRC(const TDBFilesStampData& Adata) const {
        return isEqual(Adata.name()) && isEqualStamp(Adata.m_stamp);
    }
    bool isEqual(const TDBFilesStampData& Adata) const {
        return isEqualWithoutCRC(Adata) && isEqualCRC(Adata.m_crc);
    }
    void setStamp(const TTimeStamp& Astamp) { m_stamp = Astamp; }
    void setCRC(uint32_t Acrc) { m_crc = Acrc; }
};
static_assert(sizeof(TDBFilesStampData) == 24, "a stamp is a 24-byte record");

class TDBFilesStamp : public TDBAbstract {
    VX_CLASS(TDBFilesStamp)
public:
    explicit TDBFilesStamp(int32_t Aautoinc = 64);
    ~TDBFilesStamp() override;

    // A list holding the file's name and time, without a checksum; the caller owns it.
    static std::unique_ptr<TDBFilesStamp> getStampWithoutCRC(const std::string& Afilename);

    void resetItem(void* Aitem) override;
    void reset() override;

    const TDBFilesStampData* getItemData(int32_t Aind) const {
        return static_cast<const TDBFilesStampData*>(getItem(Aind));
    }
    TDBFilesStampData* getItemData(int32_t Aind) { return static_cast<TDBFilesStampData*>(getItem(Aind)); }

    // A name present already (in any case) keeps its record: its index comes back and
    // nothing changes. Otherwise the record is appended and the list counts as unchecked.
    int32_t add(std::string_view Afilename, const TTimeStamp& Astamp, uint32_t Acrc);
    // With the file's present time and checksum.
    int32_t add(const std::string& Afilename);
    // With the file's present time and no checksum.
    int32_t addWithoutCRC(const std::string& Afilename);

    // The names joined by ", ", or for more than three files a text with their count.
    std::string getFilenames() const;
    // The first file's folder with a trailing separator; empty without files.
    std::string getSourcePath() const;
    // Starts afresh with the named files, each taken relative to the current folder.
    void setFilenames(const std::vector<std::string>& Alist);
    // Starts afresh with the comma-separated names, trimmed.
    void setFilenames(std::string_view Afilenames);

    int32_t getTag(int32_t Aind) const { return getItemData(Aind)->m_tag; }
    void setTag(int32_t Aind, int32_t Atag) { getItemData(Aind)->m_tag = Atag; }
    void clearTags();

    void setValid(bool Avalid) { m_valid = Avalid; }
    // The last decision holds and every file exists with the checksum recorded for it.
    bool isValid() const;

    // 1-based; 0 when none.
    int32_t search(std::string_view Afilename) const;
    int32_t searchWithoutExtension(std::string_view Afilename) const;
    bool contains(std::string_view Afilename) const { return search(Afilename) > 0; }

    // The same set of names, in any order.
    bool isEqual(const TDBFilesStamp& AfilesStamp) const;
    // ... and the same times.
    bool isEqualWithoutCRC(const TDBFilesStamp& AfilesStamp) const;
    // ... and the same checksums.
    bool isEqualWithCRC(const TDBFilesStamp& AfilesStamp) const;

    // Unless valid, every existing file's record takes its present time and checksum.
    void update();
    // A file found below the work folder whose time changed but whose checksum did not
    // takes its new time: a file that was only touched still counts as unchanged.
    void tryUpdateStamps();

    // One child "d" per file: the name as text, the checksum as "crc".
    void save(TXMLTag& Axmltag) const;
    // Adds the files of the children "d" with their present times; validity is decided anew.
    void load(const TXMLTag& Axmltag);
    void writeToStream(TDataStreamInterface& Astream) const override;
    // Appends the stored records as they are (no duplicate test). A count larger than the
    // bytes left could hold records error 21 and reads nothing.
    void loadFromStream(TDataStreamInterface& Astream) override;

private:
    bool m_valid = true;

    // Every own name is found in Aother, and its record there passes Asame.
    template <class Same>
    bool matches(const TDBFilesStamp& Aother, const Same& Asame) const;
};

} // namespace vx
