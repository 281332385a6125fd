#pragma once

// Links of imported buildings to the land-use shapes under them. The links are kept in an
// XML file beside the list's source file (houses.pol gives houses.meta.xml), so that the
// viewer can go from a building to its parcel; two ";"-separated lists beside it name the
// buildings that found no shape or more than one (houses.meta.errors1.csv and
// houses.meta.errors2.csv). Drawn lists and groups have no link file of their own.

#include <memory>
#include <string>

#include "core/ClassRegistry.h"

namespace vx {

class TDBSortGuidGuidMap;
class TvxPMBuildingInterface;
class TvxPMEnvironmentInterface;

// Lines of the first error list, each followed by the building's GUID.
inline constexpr const char* BUILDINGS_LINK_NO_SHAPE = "Keine Fläche unter Gebäude;";
inline constexpr const char* BUILDINGS_LINK_SHAPE_AMBIGUOUS = "Fläche nicht eindeutig unter Gebäude;";

class TvxPMBuildingsMeta : public TObject {
    VX_CLASS(TvxPMBuildingsMeta)
public:
    // Keeps Aenvironment read-locked until destruction, so its shapes stay as searched.
    explicit TvxPMBuildingsMeta(TvxPMEnvironmentInterface* Aenvironment);
    ~TvxPMBuildingsMeta() override;
    TvxPMBuildingsMeta(const TvxPMBuildingsMeta&) = delete;
    TvxPMBuildingsMeta& operator=(const TvxPMBuildingsMeta&) = delete;

    // Links every building of a list (or of every list below a group, active or not) to the
    // shapes of the environment under it: with AcomparePoint the mean point of each ground
    // outline is searched, else every vertex. With Aappend an existing link file keeps its
    // links and gains the new ones. The error lists are written anew each time. False when
    // a file could not be written (logged; an earlier file of that name stays as it was).
    bool generateEnvironmentLink(TvxPMBuildingInterface* Abuildings, bool AcomparePoint, bool Aappend);

    // The links of a list, building GUID to shape GUID sorted by building (a building may
    // have several); null when the list has no link file, the file is missing or damaged,
    // or it holds no link.
    static std::unique_ptr<TDBSortGuidGuidMap> getMetaMap(TvxPMBuildingInterface* Abuildings);
    // The same from a link file given by name.
    static std::unique_ptr<TDBSortGuidGuidMap> loadMetaMap(const std::string& Afilename);
    // The link file of a list read from a file; empty for any other node.
    static std::string getMetaFilename(TvxPMBuildingInterface* Abuildings);

private:
    bool linkList(TvxPMBuildingInterface& Alist, const std::string& Afilename, bool AcomparePoint,
                  bool Aappend);

    TvxPMEnvironmentInterface* m_environment;
};

} // namespace vx
