/*
 * Writes a drawn building list into its XML element and builds it up again from there. The content
 * goes in three stages: the shared points, the polygons that name points by id, and the buildings
 * that name polygons by id. load takes them in the same order, so that what a stage refers to is
 * already present. Both directions end by marking the list unchanged.
 */
#include "buildings_trees/buildings/UvxPMBuildingsPolyConstruct.h"

#include <cmath>

#include "buildings_trees/buildings/UvxPMPolyBuilding.h"
#include "core/UTrustee.h"
#include "core/UXMLTag.h"
#include "geometry/UDBPolygon.h"
#include "project/UvxPMProjectMember.h"
#include "scene/objects/UoglStoredFields.h"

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

// The name, and the heights written only where they are not zero.
template <class V>
void TvxPMBuildingsPolyConstruct::fields(V& Av) {
    using Self = TvxPMBuildingsPolyConstruct;
    Av(&Self::m_name, TStoredField<std::string>{.xml = "name"});
    Av(&Self::m_hghtrelative,
       TStoredField<bool>{.xml = "hghtrelative", .fallback = true, .xmlOmitsFallback = true});
    // No fallback is given, so a missing height reads as 0 and not as the constructor's 3. A
    // height of 1e-9 is left out and comes back as exactly 0.
    Av(&Self::m_hgtTL,
       TStoredField<double>{.xml = "hgtTL", .tolerance = ZERO_HEIGHT, .xmlOmitsFallback = true});
    Av(&Self::m_hgtFL,
       TStoredField<double>{.xml = "hgtFL", .tolerance = ZERO_HEIGHT, .xmlOmitsFallback = true});
}

void TvxPMBuildingsPolyConstruct::save(TXMLTag& Axmltag) {
    TvxPMBuildingsPoly::save(Axmltag);
    writeFieldsXML(*this, Axmltag);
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
            // A building has its own lock, held here just while that building is written.
            TReadGuard guard(building);
            building.save(*groups.newChild("d"));
        }
    }
    setUnChanged();
}

void TvxPMBuildingsPolyConstruct::load(const TXMLTag& Axmltag) {
    TvxPMBuildingsPoly::load(Axmltag);
    readFieldsXML(*this, Axmltag);
    TDBPolygons& polygons = getPolygons();
    if (const TXMLTag* points = findContainer(Axmltag, "points"))
        polygons.points()->load(*points);
    if (const TXMLTag* list = findContainer(Axmltag, "polygons")) {
        for (int32_t i = 0; i < list->getChildCount(); ++i) {
            const TXMLTag& element = *list->getChildAt(i);
            if (element.m_tagid != "container" || element.getParam("name") != "polygon")
                continue;
            // Built over the list's own point store, because the ids in the element name the
            // points loaded above.
            auto polygon = std::make_unique<TDBPolygon3d>(polygons.points(), false);
            polygon->load(element);
            // Goes past addPoly on purpose: that would give the polygon a new id, and the
            // buildings' stored references would no longer match. An empty polygon is not released
            // and dies with the pointer.
            if (polygon->hasData())
                polygons.add(polygon.release());
        }
        // With polygons 3 and 9 held, the next new one gets 10.
        updateLastPolyId();
    }
    if (const TXMLTag* groups = findContainer(Axmltag, "groups")) {
        for (int32_t i = 0; i < groups->getChildCount(); ++i) {
            const TXMLTag& element = *groups->getChildAt(i);
            if (element.m_tagid != "d")
                continue;
            auto building = std::make_unique<TvxPMPolyBuilding>(this);
            {
                // The guard's block ends before the building is moved into the list.
                TWriteGuard guard(*building);
                building->load(element);
            }
            addBuilding(std::move(building));
        }
    }
    setUnChanged();
}

} // namespace vx
