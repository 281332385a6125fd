#pragma once

// What the scene layer needs of a building table made by the building import: the set's
// polygons and info text, and the entries that tie a building GUID to its polygons. The
// import registers its classes under the names below in the class registry; the scene
// layer makes empty ones by those names when it reads a buildings data source.

#include <cstdint>
#include <string>

#include "platform/Guid.h"

namespace vx {

class TDataStreamInterface;
class TDBPolygonAbstract;

// Registered names of the two implementations.
inline constexpr const char* BUILDINGS_SOURCE_CLASS = "TDBBuildingsSource";
inline constexpr const char* BUILDINGS_TABLE_CLASS = "TDBBuildings";

// One imported set of buildings. An implementation derives from this and from TObject (or
// a class below it), so that the registry can make it.
class TDBBuildingsSourceInterface {
public:
    virtual ~TDBBuildingsSourceInterface() = default;

    virtual std::string info() const = 0;
    // The polygon of that id; null when the set holds none.
    virtual TDBPolygonAbstract* getPolygonId(int32_t Aid) const = 0;
    // The set's own record.
    virtual void loadFromStream(TDataStreamInterface& Astream) = 0;
    virtual void writeToStream(TDataStreamInterface& Astream) const = 0;
};

// Entries of (building GUID, polygon id) sorted by the GUID; a building may have several.
class TDBBuildingsInterface {
public:
    virtual ~TDBBuildingsInterface() = default;

    virtual int32_t getCount() const = 0;
    // Sorted search in the modes of the sorted arrays (SEARCH_MODE_FIRST_EQUAL gives the
    // first entry of the building when it has one).
    virtual int32_t searchIndexMode(const TGUID& AbuildingId, uint16_t Amode) const = 0;
    virtual TGUID getBuildingId(int32_t Aind) const = 0;
    virtual int32_t getPolyId(int32_t Aind) const = 0;
    // The table's container record.
    virtual void loadFromStream(TDataStreamInterface& Astream) = 0;
    virtual void writeToStream(TDataStreamInterface& Astream) const = 0;
};

} // namespace vx
