#pragma once

// A small building import for tests of the buildings data source: a set of plan polygons
// with an info text, and a table of (building GUID, polygon id) entries. The classes are
// registered under the names the data source asks for only when a test calls
// registerTestBuildings, so a test can also see how the source behaves without them (the
// registry keeps a registration for the rest of the process: register in a child of
// runForked when other tests of the executable must not see it).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ClassRegistry.h"
#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "core/UUtils2d.h"
#include "geometry/UDBPolygonPoints.h"
#include "geometry/UDBPolygons.h"
#include "scene/graph/UDBBuildingsInterface.h"

namespace vx::test {

class TTestBuildingsSource : public TObject, public TDBBuildingsSourceInterface {
    VX_CLASS(TTestBuildingsSource)
public:
    std::string info() const override { return m_info; }
    TDBPolygonAbstract* getPolygonId(int32_t Aid) const override { return m_polygons.getPolygonId(Aid); }
    void loadFromStream(TDataStreamInterface& Astream) override {
        Astream.readWideStr(m_info);
        m_polygons.loadFromStream(Astream);
    }
    void writeToStream(TDataStreamInterface& Astream) const override {
        Astream.writeWideStr(m_info);
        m_polygons.writeToStream(Astream);
    }

    // A polygon through Apoints (closed when the last point repeats the first); its id.
    int32_t addPolygon(const std::vector<TFloat2d>& Apoints) {
        auto outline = m_polygons.createOutline("TDBPolygon2d");
        auto* polygon = static_cast<TDBPolygonAbstract*>(outline.release());
        for (const TFloat2d& p : Apoints)
            polygon->add(p, 0);
        m_polygons.add(polygon);
        return m_polygons.lastid();
    }

    std::string m_info;
    TDBPolygonsAutoId m_polygons{std::make_unique<TDBPolygonPoints2d>(64)};
};

#pragma pack(push, 1)
struct TTestBuildingsData {
    TGUID buildingId;
    int32_t polyId;
};
#pragma pack(pop)

class TTestBuildings : public TDBAbstractSortGuid, public TDBBuildingsInterface {
    VX_CLASS(TTestBuildings)
public:
    TTestBuildings() : TDBAbstractSortGuid(sizeof(TTestBuildingsData), 64) { setAllowdouble(true); }

    void add(const TGUID& AbuildingId, int32_t ApolyId) {
        const TTestBuildingsData item{AbuildingId, ApolyId};
        addItem(&item);
    }
    int32_t getCount() const override { return maxind(); }
    int32_t searchIndexMode(const TGUID& AbuildingId, uint16_t Amode) const override {
        return TDBAbstractSortGuid::searchIndexMode(AbuildingId, Amode);
    }
    TGUID getBuildingId(int32_t Aind) const override { return keyAt(Aind); }
    int32_t getPolyId(int32_t Aind) const override {
        return static_cast<const TTestBuildingsData*>(getItem(Aind))->polyId;
    }
    void loadFromStream(TDataStreamInterface& Astream) override {
        TDBAbstractSortGuid::loadFromStream(Astream);
    }
    void writeToStream(TDataStreamInterface& Astream) const override {
        TDBAbstractSortGuid::writeToStream(Astream);
    }
};

inline TObjectClass TTestBuildingsSource::classInfo() {
    static const TClassInfo info{BUILDINGS_SOURCE_CLASS, TObject::classInfo(),
                                 &detail::makeObject<TTestBuildingsSource>};
    return &info;
}

inline TObjectClass TTestBuildings::classInfo() {
    static const TClassInfo info{BUILDINGS_TABLE_CLASS, TDBAbstractSortGuid::classInfo(),
                                 &detail::makeObject<TTestBuildings>};
    return &info;
}

inline void registerTestBuildings() {
    TClassRegistry::instance().add(TTestBuildingsSource::classInfo());
    TClassRegistry::instance().add(TTestBuildings::classInfo());
}

} // namespace vx::test
