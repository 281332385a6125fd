/*
 * Keeps the names a generation run writes under and opens the terrain grid that those names lead
 * to. The setters and load both cut ids to the longest form, so the composed id and the grid
 * lookup start from stored ids that already fit. Whether a part number is added depends on the
 * writer manager, which reads and writes the same XML element as this object. The grid is opened
 * on first use and stays until freeGrid or reset drops it.
 */
#include "project/UvxPMProjectResourceManager.h"

#include "core/UProcessLogInterface.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "project/UMorvexGrid.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UTextNumbers.h"
#include "scene/objects/UoglStoredFields.h"

namespace vx {

namespace {
constexpr const char* DEFAULT_INFO = "VireoModel";
constexpr const char* DEFAULT_RID = "MODELL";
} // namespace

TResourceId cutResourceId(std::string_view Aid) {
    return TResourceId(Aid.substr(0, RESOURCE_ID_LENGTH));
}

VX_REGISTER_CLASS(TvxPMProjectResourceManager, TvxPMObject)

TvxPMProjectResourceManager::TvxPMProjectResourceManager()
    : m_writer(std::make_unique<TResourceWriterManager>(getResourceManager())) {
    setDefaults();
}

TvxPMProjectResourceManager::~TvxPMProjectResourceManager() = default;

// Assigns the members directly instead of through the setters, so neither construction nor a reset
// marks the object as changed by putting the defaults in.
void TvxPMProjectResourceManager::setDefaults() {
    m_info = DEFAULT_INFO;
    m_rid = DEFAULT_RID;
    m_dgmrid.clear();
}

void TvxPMProjectResourceManager::reset() {
    TvxPMObject::reset();
    m_grid.reset();
    m_writer->reset();
    setDefaults();
}

TGridInterface* TvxPMProjectResourceManager::getGrid() {
    if (m_grid)
        return m_grid.get();
    TResourceManager* manager = getResourceManager();
    // The id composed from the project's own names is tried before the older terrain's, so the
    // project's own grid wins when both exist. With the default id and no parts the first name
    // tried is SNDGMGRID_MODELL. The prefix adds ten characters, hence the second cut.
    for (const TResourceId& id :
         {cutResourceId("SNDGMGRID_" + getComposedRID()), cutResourceId("SNDGMGRID_" + m_dgmrid)})
        if (manager && manager->hasResource(id)) {
            auto grid = std::make_unique<TMorvexGrid>();
            grid->setResId(id);
            grid->load();
            m_grid = std::move(grid);
            return m_grid.get();
        }
    logProjectLine(PROCESSLOG_WARNING, resourceText(TEXT_GRID_MISSING));
    return nullptr;
}

void TvxPMProjectResourceManager::freeGrid() {
    m_grid.reset();
}

void TvxPMProjectResourceManager::setRid(const TResourceId& Avalue) {
    // The cut comes before the comparison: once 128 characters of a 200-character id are stored,
    // setting the same long id again is no change.
    changeValue(m_rid, cutResourceId(Avalue));
}

void TvxPMProjectResourceManager::setDgmrid(const TResourceId& Avalue) {
    changeValue(m_dgmrid, cutResourceId(Avalue));
}

std::string TvxPMProjectResourceManager::getComposedInfo() const {
    return m_writer->isPartial() ? m_info + " Teil " + m_writer->getPartId() : m_info;
}

TResourceId TvxPMProjectResourceManager::getComposedRID() const {
    return cutResourceId(m_writer->isPartial() ? m_rid + "P" + m_writer->getPartId() : m_rid);
}

// The model's description and resource id, and the resource id of an older terrain; an empty
// one is left out. The writer adds its own attributes after them.
template <class V>
void TvxPMProjectResourceManager::fields(V& Av) {
    Av(&TvxPMProjectResourceManager::m_info,
       TStoredField<std::string>{.xml = "info", .fallback = DEFAULT_INFO});
    Av(&TvxPMProjectResourceManager::m_rid,
       TStoredField<std::string>{.xml = "resid", .fallback = DEFAULT_RID});
    Av(&TvxPMProjectResourceManager::m_dgmrid, TStoredField<std::string>{.xml = "dgmresid"});
}

void TvxPMProjectResourceManager::load(const TXMLTag& Axmltag) {
    readFieldsXML(*this, Axmltag);
    // Ids longer than the resources take are cut as they are read.
    m_rid = cutResourceId(m_rid);
    m_dgmrid = cutResourceId(m_dgmrid);
    m_writer->load(Axmltag);
    // The fields were filled past the setters and now equal what the element holds, so the object
    // counts as unchanged from here on.
    setUnChanged();
}

void TvxPMProjectResourceManager::save(TXMLTag& Axmltag) {
    writeFieldsXML(*this, Axmltag);
    m_writer->save(Axmltag);
    setUnChanged();
}

void TvxPMProjectResourceManager::initApplicationResources() {
    TResourceManager* resources = getResourceManager();
    if (!resources)
        return;
    resources->addResources("appres.res|appvxpm.res", 1, true, true, 0);
    resources->addResources("app3dtree.res", 1, true, true, 0);
}

} // namespace vx
