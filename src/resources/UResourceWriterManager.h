#pragma once

#include <cstdint>
#include <string>

#include "core/UUtils.h"
#include "platform/Guid.h"
#include "resources/UResource.h"

namespace vx {

class TResourceManager;
class TResourceWrite;
class TXMLTag;

// Files grow past this size before the next entries go to a new numbered file, so that
// every offset stays well inside what the index can address.
inline constexpr int64_t RES_SPLIT_SIZE = 0x2FFFFFFF;

// Names and writers of a generation run's output files. Output is spread over numbered
// files so that none outgrows the 32-bit offsets of its index. While they are written the
// files are registered in the resource manager under the tag of generated data, so the run
// can read back what it produced; removing them from the manager finishes them.
class TResourceWriterManager {
public:
    // Amanager (not owned) receives the writers; it must outlive this object's writers.
    explicit TResourceWriterManager(TResourceManager* Amanager);

    // Counter 0, no folder, "modell.res", not partial.
    void reset();

    const std::string& path() const { return m_path; }
    // Kept with a trailing separator (an empty folder stays empty).
    void setPath(const std::string& Apath);
    const std::string& filename() const { return m_filename; }
    void setFilename(const std::string& Afilename) { m_filename = Afilename; }
    int32_t part() const { return m_part; }
    void setPart(int32_t Apart) { m_part = Apart; }
    int32_t maxpart() const { return m_maxpart; }
    void setMaxpart(int32_t Amaxpart) { m_maxpart = Amaxpart; }
    // The split size; tests lower it.
    void setSplitSize(int64_t Asize) { m_splitSize = Asize; }

    bool isPartial() const { return m_part > 0 && m_maxpart >= 2; }
    std::string getPartId() const;
    // The first and last of 1..Arange that this part handles.
    TIndex2d getPartial(int32_t Arange) const;
    // Output files of the run so far.
    int32_t getCount() const { return m_cnter + 1; }

    std::string getComposedFilename() const;
    std::string getResFilename(int32_t Acnter) const;
    std::string getResErrFilename() const;
    std::string getResDefinitionFilename() const;

    // Ares is the caller's current writer (null at first): it is replaced by the writer of
    // the next numbered file once its file has passed the split size. An existing output
    // file is continued, a new one created with its folder; a damaged one is reported,
    // kept under the name with ".damaged" added, and started anew. Call before every entry or
    // group of entries.
    void getResourceWriter(TResourceWrite*& Ares);
    // Finishes every output file: the manager drops the writers, which write index and
    // trailer. Callers' writer pointers are stale afterwards. 0, or the first error of a
    // file that could not be written completely.
    int32_t closeResourceWriter();
    // Registers the existing output files for reading, up to the first gap in the numbering.
    void initResources();
    void deinitResources();
    // Deletes the output files of an earlier run, up to the first gap; the counter is 0.
    void cleanResources();
    // Writes every file of the folder Apath matching the pattern Afilter as an entry of
    // type Atype named after the file.
    void add(const std::string& Apath, const std::string& Afilter, uint16_t Atype, TResourceWrite*& Awriter);

    // The settings as attributes of the project's element.
    void load(const TXMLTag& Axmltag);
    void save(TXMLTag& Axmltag) const;

    // Apraefix followed by the GUID's 32 hexadecimal digits.
    static std::string generateId(const std::string& Apraefix, const TGUID& Aid);
    // Aindex in upper-case hexadecimal, at least 4 digits.
    static TResourceId generateRId(int32_t Aindex);

private:
    // Continues the existing output file Aname with Awriter. A damaged one is reported and
    // renamed out of the way; false then, and the caller starts the file anew.
    bool continueOrSetAside(TResourceWrite& Awriter, const std::string& Aname);

    TResourceManager* m_manager;
    std::string m_path;
    std::string m_filename;
    int32_t m_part = 0;
    int32_t m_maxpart = 0;
    int32_t m_cnter = 0;
    int64_t m_splitSize = RES_SPLIT_SIZE;
};

} // namespace vx
