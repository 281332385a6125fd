#include "project/UvxPMProjectResourceManager.h"

#include "core/UProcessLogInterface.h"
#include "core/UXMLTag.h"
#include "engine/UApplicationStartup.h"
#include "project/UMorvexGrid.h"
#include "resources/UResourceHooks.h"
#include "resources/UResourceManager.h"
#include "resources/UTextNumbers.h"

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

void TvxPMProjectResourceManager::load(const TXMLTag& Axmltag) {
    m_info = Axmltag.getParam("info", DEFAULT_INFO);
    m_rid = cutResourceId(Axmltag.getParam("resid", DEFAULT_RID));
    m_dgmrid = cutResourceId(Axmltag.getParam("dgmresid", ""));
    m_writer->load(Axmltag);
    setUnChanged();
}

void TvxPMProjectResourceManager::save(TXMLTag& Axmltag) {
    if (!m_info.empty())
        Axmltag.setParam("info", m_info);
    if (!m_rid.empty())
        Axmltag.setParam("resid", m_rid);
    if (!m_dgmrid.empty())
        Axmltag.setParam("dgmresid", m_dgmrid);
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
