/*
 * Remembers a set of files with the time stamp and checksum of each, to tell later whether they
 * have changed. add() fills the records, isValid() and update() hold them against the disk, and
 * the isEqual methods compare two lists without touching the files. A record is found by its name
 * without regard to case, and indexes start at 1, so 0 means not found. m_valid is only a first
 * gate: add() and reset() clear it, update() and load() raise it, and isValid() still computes the
 * checksums. The XML form leaves out the stamps, the binary form holds them.
 */
#include "project/UDBFilesStamp.h"

#include <sys/stat.h>

#include <chrono>
#include <ctime>

#include "core/UCRC.h"
#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "core/UFileUtils.h"
#include "core/UStrNumbers.h"
#include "core/UStrUtils.h"
#include "core/UXMLTag.h"
#include "platform/PathBytes.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"

namespace vx {

namespace {

// The smallest stored record: an empty name's length, time, date and checksum.
constexpr int64_t MIN_STORED_RECORD = 2 + 4 + 4 + 4;

// Days from 1 January of year 1 (day 1) to the civil date.
int32_t dayNumber(int Ayear, int Amonth, int Aday) {
    // Counting years from March puts the leap day last.
    const int y = Ayear - (Amonth <= 2 ? 1 : 0);
    // Turns March into month 0 and January and February into months 10 and 11 of the year before.
    const int m = Amonth <= 2 ? Amonth + 9 : Amonth - 3;
    // (153 * m + 2) / 5 gives the days before month m: 0 for March, 31 for April, 306 for January.
    // For 1 January of year 1, y is 0 and m is 10, so the result is 306 + 1 - 306 = 1.
    return 365 * y + y / 4 - y / 100 + y / 400 + (153 * m + 2) / 5 + Aday - 306;
}

TTimeStamp toTimeStamp(time_t Aseconds, long Ananoseconds) {
    struct tm local {};
    if (!::localtime_r(&Aseconds, &local))
        return {};
    TTimeStamp stamp;
    stamp.Date = dayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // A leap second counts as the last second of its minute.
    const int seconds = local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59);
    // Milliseconds since local midnight: 12:00:01.5 gives 43201 * 1000 + 500 = 43201500.
    stamp.Time = seconds * 1000 + static_cast<int32_t>(Ananoseconds / 1000000);
    return stamp;
}

} // namespace

bool getFileTimeStamp(const std::string& Afilename, TTimeStamp& Astamp) {
    struct stat st {};
    // Cleared before the file is looked up, so a failed call leaves the default stamp; add()
    // ignores the result and relies on this.
    Astamp = {};
    if (::stat(Afilename.c_str(), &st) != 0)
        return false;
    Astamp = toTimeStamp(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return true;
}

TTimeStamp getNowTimeStamp() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return toTimeStamp(now.tv_sec, now.tv_nsec);
}

// --- TDBFilesStampData -------------------------------------------------------------------

void TDBFilesStampData::init() {
    m_filename = nullptr;
    m_stamp = getNowTimeStamp();
    m_crc = 0;
    m_tag = 0;
}

void TDBFilesStampData::init(std::string_view Afilename, const TTimeStamp& Astamp, uint32_t Acrc,
                             int32_t Atag) {
    // The record owns this copy until done() frees it; a second init() without done() would lose
    // the first copy.
    m_filename = newTextCopy(Afilename);
    m_stamp = Astamp;
    m_crc = Acrc;
    m_tag = Atag;
}

void TDBFilesStampData::done() {
    freeTextCopy(m_filename);
}

bool TDBFilesStampData::isEqual(std::string_view Afilename) const {
    return upperCaseText(name()) == upperCaseText(Afilename);
}

bool TDBFilesStampData::isEqualWithoutExtension(std::string_view Afilename) const {
    auto base = [](std::string_view Aname) {
        const size_t dot = Aname.rfind('.');
        return upperCaseText(dot == std::string_view::npos ? Aname : Aname.substr(0, dot));
    };
    const std::string own = base(name());
    const std::string other = base(Afilename);
    // A name such as ".txt" has an empty base and matches nothing, not even itself.
    return !own.empty() && !other.empty() && own == other;
}

// --- TDBFilesStamp -------------------------------------------------------------------------

VX_REGISTER_CLASS(TDBFilesStamp, TDBAbstract)

TDBFilesStamp::TDBFilesStamp(int32_t Aautoinc) : TDBAbstract(sizeof(TDBFilesStampData), Aautoinc) {}

TDBFilesStamp::~TDBFilesStamp() {
    // The names must be freed here, since virtual calls from the base destructor no longer reach
    // this class's resetItem().
    reset();
}

std::unique_ptr<TDBFilesStamp> TDBFilesStamp::getStampWithoutCRC(const std::string& Afilename) {
    auto stamp = std::make_unique<TDBFilesStamp>(4);
    // The checksum is 0 and the list is not marked valid, so the result suits comparisons by name
    // and stamp, such as isEqualWithoutCRC().
    stamp->addWithoutCRC(Afilename);
    return stamp;
}

void TDBFilesStamp::resetItem(void* Aitem) {
    static_cast<TDBFilesStampData*>(Aitem)->done();
}

void TDBFilesStamp::reset() {
    TDBAbstract::reset();
    m_valid = false;
}

int32_t TDBFilesStamp::add(std::string_view Afilename, const TTimeStamp& Astamp, uint32_t Acrc) {
    // A name already listed keeps its old stamp and checksum; the new ones are dropped.
    if (const int32_t found = search(Afilename))
        return found;
    TDBFilesStampData record{};
    record.init(Afilename, Astamp, Acrc, 0);
    m_valid = false;
    return addItem(&record);
}

int32_t TDBFilesStamp::add(const std::string& Afilename) {
    TTimeStamp stamp;
    getFileTimeStamp(Afilename, stamp);
    return add(Afilename, stamp, TCRC::getCRC(Afilename));
}

int32_t TDBFilesStamp::addWithoutCRC(const std::string& Afilename) {
    TTimeStamp stamp;
    getFileTimeStamp(Afilename, stamp);
    return add(Afilename, stamp, 0);
}

std::string TDBFilesStamp::getFilenames() const {
    // More than three files are shown as a count, otherwise the names are joined and empty ones
    // left out.
    if (maxind() > 3)
        return resourceText(TEXT_FILES_COUNT, {std::to_string(maxind())});
    std::string names;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const std::string_view name = getItemData(i)->name();
        if (name.empty())
            continue;
        if (!names.empty())
            names += ", ";
        names += name;
    }
    return names;
}

std::string TDBFilesStamp::getSourcePath() const {
    return hasData() ? getFilePath(getItemData(1)->name()) : std::string();
}

void TDBFilesStamp::setFilenames(const std::vector<std::string>& Alist) {
    reset();
    for (const std::string& name : Alist)
        add(getRelativeFileName(name));
}

void TDBFilesStamp::setFilenames(std::string_view Afilenames) {
    reset();
    size_t start = 0;
    while (true) {
        const size_t comma = Afilenames.find(',', start);
        // Without a further comma the length is huge and substr() cuts it to the rest of the text.
        // "a, b" gives "a" and "b"; an empty text adds one record with an empty name.
        add(std::string(trimView(Afilenames.substr(start, comma - start))));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
}

void TDBFilesStamp::clearTags() {
    for (int32_t i = 1; i <= maxind(); ++i)
        getItemData(i)->m_tag = 0;
}

bool TDBFilesStamp::isValid() const {
    if (!m_valid)
        return false;
    for (int32_t i = 1; i <= maxind(); ++i) {
        const std::string name(getItemData(i)->name());
        // Stamps play no part here: a file saved again with the same contents stays valid, and a
        // missing one makes the list invalid.
        if (!fileExists(name) || TCRC::getCRC(name) != getItemData(i)->m_crc)
            return false;
    }
    return true;
}

int32_t TDBFilesStamp::search(std::string_view Afilename) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i)->isEqual(Afilename))
            return i;
    return 0;
}

int32_t TDBFilesStamp::searchWithoutExtension(std::string_view Afilename) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i)->isEqualWithoutExtension(Afilename))
            return i;
    return 0;
}

// Looks up each record of this list in Aother and asks Asame about the pair. This is one direction
// only: further names in Aother go unnoticed.
template <class Same>
bool TDBFilesStamp::matches(const TDBFilesStamp& Aother, const Same& Asame) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        const int32_t j = Aother.search(getItemData(i)->name());
        if (j == 0 || !Asame(*getItemData(i), *Aother.getItemData(j)))
            return false;
    }
    return true;
}

bool TDBFilesStamp::isEqual(const TDBFilesStamp& AfilesStamp) const {
    auto any = [](const TDBFilesStampData&, const TDBFilesStampData&) { return true; };
    // Equal counts and one direction are not enough when a name occurs twice: "a, a, b" finds all
    // its names in "a, b, c", but "c" is missing the other way.
    return maxind() == AfilesStamp.maxind() && matches(AfilesStamp, any) && AfilesStamp.matches(*this, any);
}

bool TDBFilesStamp::isEqualWithoutCRC(const TDBFilesStamp& AfilesStamp) const {
    // The names agree in both directions by now, so one pass is enough for the stamps.
    return isEqual(AfilesStamp) &&
           matches(AfilesStamp, [](const TDBFilesStampData& Aa, const TDBFilesStampData& Ab) {
               return Aa.isEqualStamp(Ab.m_stamp);
           });
}

bool TDBFilesStamp::isEqualWithCRC(const TDBFilesStamp& AfilesStamp) const {
    return isEqual(AfilesStamp) &&
           matches(AfilesStamp, [](const TDBFilesStampData& Aa, const TDBFilesStampData& Ab) {
               return Aa.isEqualStamp(Ab.m_stamp) && Aa.isEqualCRC(Ab.m_crc);
           });
}

void TDBFilesStamp::update() {
    if (isValid())
        return;
    for (int32_t i = 1; i <= maxind(); ++i) {
        TDBFilesStampData& record = *getItemData(i);
        const std::string name(record.name());
        TTimeStamp stamp;
        // A file that cannot be found keeps its old stamp and checksum.
        if (!getFileTimeStamp(name, stamp))
            continue;
        record.setStamp(stamp);
        record.setCRC(TCRC::getCRC(name));
    }
    // Raised even when a file was missing; isValid() then still returns false, because it looks
    // for each file itself.
    m_valid = true;
}

void TDBFilesStamp::tryUpdateStamps() {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TDBFilesStampData& record = *getItemData(i);
        const std::string path =
            getRelativeFileName(includeTrailingSlash(application().workFolder) + std::string(record.name()));
        TTimeStamp stamp;
        // The checksum reads the whole file, so it is taken only when the stamp differs.
        if (!getFileTimeStamp(path, stamp) || record.isEqualStamp(stamp))
            continue;
        // Same contents under a new time, as after copying a folder, take over the new stamp.
        // Changed contents keep the old one, so that comparisons still see the difference.
        if (TCRC::getCRC(path) == record.m_crc)
            record.setStamp(stamp);
    }
}

void TDBFilesStamp::save(TXMLTag& Axmltag) const {
    for (int32_t i = 1; i <= maxind(); ++i) {
        TXMLTag& child = *Axmltag.newChild("d");
        child.m_plaintext = getItemData(i)->name();
        // The stamp is not stored; load() takes it from the file on disk.
        child.setParam("crc", std::to_string(getItemData(i)->m_crc));
    }
}

void TDBFilesStamp::load(const TXMLTag& Axmltag) {
    for (int32_t i = 0; i < Axmltag.getChildCount(); ++i) {
        const TXMLTag& child = *Axmltag.getChildAt(i);
        if (child.m_tagid != "d")
            continue;
        const std::string& name = child.m_plaintext;
        TTimeStamp stamp;
        getFileTimeStamp(name, stamp);
        uint32_t crc = 0;
        if (child.hasParam("crc")) {
            // A damaged checksum matches no file.
            int64_t value = 0;
            if (tryStrToInt64(child.getParam("crc"), value) && value >= 0 && value <= UINT32_MAX)
                crc = static_cast<uint32_t>(value);
        } else {
            // Without a stored checksum the present contents count as the unchanged ones.
            crc = TCRC::getCRC(name);
        }
        add(name, stamp, crc);
    }
    m_valid = true;
    // add() has cleared the flag and isValid() gives up at once without it, so it is raised first
    // and then replaced by the result of the real check.
    m_valid = isValid();
}

void TDBFilesStamp::writeToStream(TDataStreamInterface& Astream) const {
    // loadFromStream() reads the growth step and the count first, then name, time, date and
    // checksum of each record, so both methods must keep the same order. The tag is not stored.
    writeToStreamBase(Astream);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TDBFilesStampData& record = *getItemData(i);
        // As the project file holds it, so that a name that is no UTF-8 (a Latin-1 folder)
        // survives the UTF-16 of the block and the cache of its file is taken again.
        Astream.writeWideStr(textFromBytes(record.name()));
        Astream.writeInt(record.m_stamp.Time);
        Astream.writeInt(record.m_stamp.Date);
        Astream.writeLongword(record.m_crc);
    }
}

void TDBFilesStamp::loadFromStream(TDataStreamInterface& Astream) {
    int32_t autoinc = getAutoInc();
    int32_t count = 0;
    Astream.readInt(autoinc);
    Astream.readInt(count);
    if (Astream.error() != 0)
        return;
    // Bounds the count before memory is reserved for it: with 140 bytes left, at most 140 / 14 =
    // 10 records can follow.
    if (count < 0 || count > Astream.getRemaining() / MIN_STORED_RECORD) {
        Astream.setError(RESULT_READ_SHORT);
        return;
    }
    setAutoInc(std::min(autoinc, MAX_LOADED_AUTOINC));
    checkIncDimension(count);
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        TTimeStamp stamp;
        uint32_t crc = 0;
        Astream.readWideStr(name);
        Astream.readInt(stamp.Time);
        Astream.readInt(stamp.Date);
        Astream.readLongword(crc);
        // A record cut short is not added, but those before it stay in the list, so the caller has
        // to look at the stream's error.
        if (Astream.error() != 0)
            return;
        TDBFilesStampData record{};
        record.init(bytesFromText(name), stamp, crc, 0);
        // Added without the search that add() makes, so a name stored twice comes back twice, and
        // m_valid is not touched.
        addItem(&record);
    }
}

} // namespace vx
