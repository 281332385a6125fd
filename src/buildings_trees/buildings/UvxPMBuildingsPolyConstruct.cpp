#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"

#include <cmath>

#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "geometry/UDBPolygon.h"
#include "project/UvxPMProjectMember.h"

namespace vx {

VX_REGISTER_CLASS(TvxPMBuildingsPolyConstruct, TvxPMBuildingsPoly)

namespace {

// Heights this close to zero are not written.
constexpr double ZERO_HEIGHT = 1e-8;
constexpr double DEFAULT_EAVES_HEIGHT = 3.0;
constexpr double DEFAULT_RIDGE_HEIGHT = 6.0;

} // namespace

TvxPMBuildingsPolyConstruct::TvxPMBuildingsPolyConstruct(TvxPMBuildingInterface* Aowner,
                                                         const std::string& Aname)
    : TvxPMBuildingsPoly(Aowner, true), m_name(Aname) {
    setDefaults();
}

void TvxPMBuildingsPolyConstruct::setDefaults() {
    m_hghtrelative = true;
    m_hgtTL = DEFAULT_EAVES_HEIGHT;
    m_hgtFL = DEFAULT_RIDGE_HEIGHT;
}

void TvxPMBuildingsPolyConstruct::reset() {
    TvxPMBuildingsPoly::reset();
    m_name.clear();
    setDefaults();
    clearPolygons();
}

void TvxPMBuildingsPolyConstruct::save(TXMLTag& Axmltag) {
    TvxPMBuildingsPoly::save(Axmltag);
    Axmltag.setParam("name", m_name);
    if (!m_hghtrelative)
        Axmltag.setParamBool("hghtrelative", false);
    if (std::abs(m_hgtTL) > ZERO_HEIGHT)
        Axmltag.setParamFloat("hgtTL", m_hgtTL);
    if (std::abs(m_hgtFL) > ZERO_HEIGHT)
        Axmltag.setParamFloat("hgtFL", m_hgtFL);
    TDBPolygons& polygons = getPolygons();
    if (polygons.hasData()) {
        polygons.points()->save(*Axmltag.getChildName("container", "points", true));
        TXMLTag& list = *Axmltag.getChildName("container", "polygons", true);
        for (int32_t i = 1; i <= polygons.maxind(); ++i) {
            const TDBPolygonAbstract* polygon = polygons.getPolygon(i);
            if (polygon->hasData()) {
                TXMLTag& element = *list.newChild("container");
                element.setParam("name", "polygon");
                polygon->save(element);
            }
        }
    }
    if (getBuildingCount() > 0) {
        TXMLTag& groups = *Axmltag.getChildName("container", "groups", true);
        for (int32_t i = 1; i <= getBuildingCount(); ++i) {
            TvxPMBuildingInterface& building = *getBuilding(i);
            TReadGuard guard(building);
            building.save(*groups.newChild("d"));
        }
    }
    setUnChanged();
}

void TvxPMBuildingsPolyConstruct::load(const TXMLTag& Axmltag) {
    TvxPMBuildingsPoly::load(Axmltag);
    m_name = Axmltag.getParam("name");
    m_hghtrelative = Axmltag.getParamBool("hghtrelative", true);
    m_hgtTL = Axmltag.getParamFloat("hgtTL", 0.0);
    m_hgtFL = Axmltag.getParamFloat("hgtFL", 0.0);
    TDBPolygons& polygons = getPolygons();
    if (const TXMLTag* points = findContainer(Axmltag, "points"))
        polygons.points()->load(*points);
    if (const TXMLTag* list = findContainer(Axmltag, "polygons")) {
        for (int32_t i = 0; i < list->getChildCount(); ++i) {
            const TXMLTag& element = *list->getChildAt(i);
            if (element.m_tagid != "container" || element.getParam("name") != "polygon")
                continue;
            auto polygon = std::make_unique<TDBPolygon3d>(polygons.points(), false);
            polygon->load(element);
            if (polygon->hasData())
                polygons.add(polygon.release());
        }
        updateLastPolyId();
    }
    if (const TXMLTag* groups = findContainer(Axmltag, "groups")) {
        for (int32_t i = 0; i < groups->getChildCount(); ++i) {
            const TXMLTag& element = *groups->getChildAt(i);
            if (element.m_tagid != "d")
                continue;
            auto building = std::make_unique<TvxPMPolyBuilding>(this);
            {
                TWriteGuard guard(*building);
                building->load(element);
            }
            addBuilding(std::move(building));
        }
    }
    setUnChanged();
}

} // namespace vx
