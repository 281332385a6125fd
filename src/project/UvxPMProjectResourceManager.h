#pragma once

// The names of what a generation run writes: the project's resource id (the stem of every
// generated name), the id of an existing terrain grid, an information text, and the writer
// manager that names and splits the output files.

#include <memory>
#include <string>

#include "project/UvxPMObject.h"
#include "resources/UResource.h"
#include "resources/UResourceWriterManager.h"

namespace vx {

class TGridInterface;
class TXMLTag;

// Resource ids are cut to this many characters wherever they are stored.
inline constexpr size_t RESOURCE_ID_LENGTH = 128;

class TvxPMProjectResourceManager : public TvxPMObject {
    VX_CLASS(TvxPMProjectResourceManager)
public:
    TvxPMProjectResourceManager();
    ~TvxPMProjectResourceManager() override;

    void reset() override;
    template <class V>
    static void fields(V& Av);

    const std::string& getInfo() const { return m_info; }
    const TResourceId& getRid() const { return m_rid; }
    const TResourceId& getDgmrid() const { return m_dgmrid; }
    TResourceWriterManager& getWriter() const { return *m_writer; }

    void setInfo(const std::string& Avalue) { changeValue(m_info, Avalue); }
    // Both cut the id to its longest form; case counts in the comparison.
    void setRid(const TResourceId& Avalue);
    void setDgmrid(const TResourceId& Avalue);

    // The information and the id, with the part number when the writer writes in parts.
    std::string getComposedInfo() const;
    TResourceId getComposedRID() const;

    // The project's terrain grid, opened from the resources on first use (its own table, else
    // the one of dgmrid); null, with a warning in the process log, when neither is there.
    // It stays this object's.
    TGridInterface* getGrid();
    // Drops the grid, so that the next getGrid reads the resources again.
    void freeGrid();

    void load(const TXMLTag& Axmltag);
    void save(TXMLTag& Axmltag);

    // Registers the program's own resource files with the program's resource manager, under
    // the tag a project reset leaves alone.
    static void initApplicationResources();

private:
    std::string m_info;
    TResourceId m_rid;
    TResourceId m_dgmrid;
    std::unique_ptr<TGridInterface> m_grid;
    std::unique_ptr<TResourceWriterManager> m_writer;

    void setDefaults();
};

// Aid cut to the longest resource id.
TResourceId cutResourceId(std::string_view Aid);

} // namespace vx
