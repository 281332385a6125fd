/*
 * Finds the land-use shapes under the buildings of an imported list, records them as links in an
 * XML file and reads such a file back as a sorted GUID map. generateEnvironmentLink descends
 * through groups and hands each list with a link file to linkList. There findShapes searches in
 * parallel and completes its result before a single thread changes the XML tree and fills the two
 * error lists in memory. Disk output comes last, so the environment and the list stay locked for
 * reading through the whole run.
 */
#include "buildings_trees/buildings/UvxPMBuildingsMeta.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "buildings_trees/buildings/UvxPMBuildings3DImport.h"
#include "buildings_trees/buildings/UvxPMBuildingsGroup.h"
#include "buildings_trees/buildings/UvxPMBuildingsPolyImportAbstract.h"
#include "core/UDBSort.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "core/UFileUtils.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UTextOutput.h"
#include "core/UTrustee.h"
#include "core/UVersion.h"
#include "core/UXMLFile.h"
#include "core/UXMLTag.h"
#include "engine/binding/buildings.h"
#include "environments/tree/UvxPMEnvironment.h"
#include "project/UvxPMProjectInterface.h"
#include "resources/UApplication.h"
#include "resources/UResourceHooks.h"
#include "scene/graph/UoglExportStructure.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(TvxPMBuildingsMeta, TObject)

namespace {

// A shape found under a building and the leaf that holds it.
struct TFoundShape {
    TGUID id;
    // Not owned; linkList locks it again to read its name, class and GUID.
    TvxPMEnvironmentAbstract* environment;
};

// The order has to agree with the equality test in findShapes, because std::unique drops equal
// entries only when they are neighbours.
bool lessShape(const TFoundShape& Aa, const TFoundShape& Ab) {
    return compareSortKeys(Aa.id, Ab.id) < 0;
}

bool lessGuid(const TGUID& Aa, const TGUID& Ab) {
    return compareSortKeys(Aa, Ab) < 0;
}

// The points searched for a building: the mean point of each ground outline, or every
// vertex of them.
std::vector<TFloat2d> searchPoints(TvxPMBuildingAbstract& Abuilding, bool AcomparePoint) {
    // The mean is that of the vertices, not of the area: the square (0,0), (10,0), (10,10), (0,10)
    // gives (5,5), but one more vertex at (0,5) moves it to (4,5). A building without a ground
    // outline yields no points and so ends up as one without a shape.
    std::vector<TFloat2d> points;
    std::unique_ptr<TvxPMBuildingAbstractIterator> it = Abuilding.getBuildingIterator();
    for (bool ground = it->setFirstGround(); ground; ground = it->getNextGround()) {
        double sx = 0, sy = 0;
        int32_t n = 0;
        for (bool vertex = it->setFirstVertex(); vertex; vertex = it->getNextVertex()) {
            const TFloat2d p = it->getVertex();
            if (AcomparePoint) {
                sx += p.x;
                sy += p.y;
                ++n;
            } else {
                points.push_back(p);
            }
        }
        // n stays 0 for an outline without vertices, which would otherwise divide by zero, and in
        // vertex mode, where the points are already stored.
        if (n > 0)
            points.push_back(makeFloat2d(sx / n, sy / n));
    }
    return points;
}

// The lines of one error list, in memory until the run ends; UTF-8 with a byte-order mark.
class TErrorList {
public:
    TErrorList() : m_output(&m_stream, DECODING_UTF8, true) {}

    void line(const std::string& Atext) { m_output.writeln(Atext); }
    bool save(const std::string& Afilename) {
        return fileSave(Afilename, m_stream.stream(), m_stream.getSize());
    }

private:
    // Declared before m_output, which is built with its address and so has to be constructed after
    // it and destroyed before it.
    TDataStreamHeap m_stream;
    TTextOutput m_output;
};

// The shapes under each building of a list, in the list's order. The searches only read the
// environment and the buildings, so they run side by side.
std::vector<std::vector<TFoundShape>> findShapes(TvxPMBuildingsBuildings& Alist, int32_t Acount,
                                                 TvxPMEnvironmentInterface& Aenvironment,
                                                 bool AcomparePoint) {
    // Sized in full beforehand: each task writes only to the slots of its own indexes, so the
    // result needs no lock and its order doesn't depend on scheduling.
    std::vector<std::vector<TFoundShape>> found(static_cast<size_t>(Acount));
    tbb::parallel_for(
        tbb::blocked_range<int32_t>(0, Acount, 16), [&](const tbb::blocked_range<int32_t>& Arange) {
            for (int32_t i = Arange.begin(); i != Arange.end(); ++i) {
                // Buildings are counted from 1, slots from 0.
                TvxPMBuildingInterface& node = *Alist.getBuilding(i + 1);
                TReadGuard buildingGuard(node);
                auto* building = dynamic_cast<TvxPMBuildingAbstract*>(&node);
                // A node of another type keeps its empty slot, and linkList then lists it as
                // having no shape.
                if (!building)
                    continue;
                std::vector<TFoundShape>& shapes = found[static_cast<size_t>(i)];
                for (const TFloat2d& point : searchPoints(*building, AcomparePoint)) {
                    TDBSortObjectIntMap hits;
                    Aenvironment.searchShape(point, hits);
                    for (int32_t h = 1; h <= hits.maxind(); ++h) {
                        // A hit pairs the leaf object (id) with the number of the shape in that
                        // leaf (data), which getShapesId turns into the shape's GUID.
                        auto* leaf = dynamic_cast<TvxPMEnvironmentAbstract*>(hits.getItemData(h)->id);
                        if (!leaf)
                            continue;
                        TReadGuard leafGuard(*leaf);
                        shapes.push_back({leaf->getShapesId().get(hits.getItemData(h)->data), leaf});
                    }
                }
                // One entry per shape GUID, the first leaf that reported it.
                std::stable_sort(shapes.begin(), shapes.end(), lessShape);
                // Four vertices in one parcel give four equal entries, which shrink to one;
                // linkList relies on this when it takes a size of 1 as an unambiguous match. The
                // stable sort keeps equal GUIDs in the order they were found, so the entry kept is
                // the first.
                shapes.erase(std::unique(shapes.begin(), shapes.end(),
                                         [](const TFoundShape& Aa, const TFoundShape& Ab) {
                                             return compareSortKeys(Aa.id, Ab.id) == 0;
                                         }),
                             shapes.end());
            }
        });
    return found;
}

} // namespace

TvxPMBuildingsMeta::TvxPMBuildingsMeta(TvxPMEnvironmentInterface* Aenvironment)
    : m_environment(Aenvironment) {
    // Paired with doneRead in the destructor. The environment isn't owned, must not be null and
    // has to outlive this object.
    m_environment->getRead();
}

TvxPMBuildingsMeta::~TvxPMBuildingsMeta() {
    m_environment->doneRead();
}

std::string TvxPMBuildingsMeta::getMetaFilename(TvxPMBuildingInterface* Abuildings) {
    std::string source;
    if (auto* pol = dynamic_cast<TvxPMBuildingsPolyImportAbstract*>(Abuildings))
        source = pol->getFilename();
    else if (auto* imported = dynamic_cast<TvxPMBuildings3DImport*>(Abuildings))
        source = imported->getFilename();
    // An import that has no file name yet is treated like a drawn list.
    return source.empty() ? std::string() : changeFileExt(source, ".meta.xml");
}

std::unique_ptr<TDBSortGuidGuidMap> TvxPMBuildingsMeta::getMetaMap(TvxPMBuildingInterface* Abuildings) {
    const std::string filename = getMetaFilename(Abuildings);
    if (filename.empty() || !fileExists(filename))
        return nullptr;
    return loadMetaMap(filename);
}

std::unique_ptr<TDBSortGuidGuidMap> TvxPMBuildingsMeta::loadMetaMap(const std::string& Afilename) {
    TXMLFile document;
    // A file cut short or broken inside would give only some of its links: it counts as
    // unreadable, like one that does not parse at all.
    if (!document.load(Afilename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) ||
        document.getError() != 0 || document.getUnclosed())
        return nullptr;
    auto map = std::make_unique<TDBSortGuidGuidMap>(4096);
    // A building with two links adds its GUID twice as a key.
    map->setAllowdouble(true);
    // Sorting is put off while the links are added and done once at the end.
    map->setManualsort(true);
    const TXMLTag& root = *document.getRoot();
    for (int32_t i = 0; i < root.getChildCount(); ++i) {
        const TXMLTag& building = *root.getChildAt(i);
        // The root also holds the description header, which is passed over here.
        if (building.m_tagid != "building")
            continue;
        // An unreadable id becomes GUID_NULL, and its links still enter the map under that key.
        const TGUID buildingId = building.getParamGuid("id");
        for (int32_t k = 0; k < building.getChildCount(); ++k) {
            const TXMLTag& link = *building.getChildAt(k);
            if (link.m_tagid == "link" && link.getParam("type") == "shape")
                map->add(buildingId, link.getParamGuid("id"));
        }
    }
    if (map->maxind() == 0)
        return nullptr;
    map->setManualsort(false);
    map->sort();
    return map;
}

bool TvxPMBuildingsMeta::generateEnvironmentLink(TvxPMBuildingInterface* Abuildings, bool AcomparePoint,
                                                 bool Aappend) {
    if (auto* group = dynamic_cast<TvxPMBuildingsGroup*>(Abuildings)) {
        bool written = true;
        // The recursive call stands left of &&, so after one list has failed the later ones are
        // still linked while the result stays false.
        for (int32_t i = 1; i <= group->getBuildingsCount(); ++i)
            written = generateEnvironmentLink(group->getBuildings(i), AcomparePoint, Aappend) && written;
        return written;
    }
    const std::string filename = getMetaFilename(Abuildings);
    // Having no link file is no failure; otherwise a drawn list would make its whole group fail.
    if (filename.empty())
        return true;
    return linkList(*Abuildings, filename, AcomparePoint, Aappend);
}

bool TvxPMBuildingsMeta::linkList(TvxPMBuildingInterface& Alist, const std::string& Afilename,
                                  bool AcomparePoint, bool Aappend) {
    // Throws std::bad_cast for a node that has a file name but isn't a list of buildings.
    auto& list = dynamic_cast<TvxPMBuildingsBuildings&>(Alist);
    TXMLFile document;
    if (Aappend && fileExists(Afilename) &&
        (!document.load(Afilename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) ||
         document.getError() != 0 || document.getUnclosed()))
        document.reset(); // a damaged file is replaced, not merged into
    // True without append, for a missing file and after the reset above.
    if (!document.hasRoot())
        document.createRoot(PROJECT_APPLICATION, programVersion(false), programBuildId(), true);
    TXMLTag& root = *document.getRoot();

    // The building elements already there, by GUID, so that a large file is not searched
    // once per building.
    std::map<TGUID, TXMLTag*, decltype(&lessGuid)> elements(&lessGuid);
    for (int32_t i = 0; i < root.getChildCount(); ++i) {
        TXMLTag* element = root.getChildAt(i);
        // emplace keeps the first element of a repeated GUID; a later duplicate stays in the file
        // but gains no links.
        if (element->m_tagid == "building")
            elements.emplace(element->getParamGuid("id"), element);
    }

    TErrorList first;
    TErrorList second;
    // Held to the end, so that the indexes in found still match the buildings in the loop below.
    TReadGuard listGuard(list);
    const int32_t count = list.getBuildingCount();

    const std::vector<std::vector<TFoundShape>> found =
        findShapes(list, count, *m_environment, AcomparePoint);

    for (int32_t i = 1; i <= count; ++i) {
        TvxPMBuildingInterface& building = *list.getBuilding(i);
        TReadGuard buildingGuard(building);
        const TGUID& id = building.getId();
        // A reference into the map: the element created below is stored there too, and a GUID that
        // occurs twice in the list shares one element.
        TXMLTag*& element = elements.try_emplace(id, nullptr).first->second;
        if (!element) {
            element = root.newChild("building");
            element->setParamGuid("id", id);
        }
        const std::vector<TFoundShape>& shapes = found[static_cast<size_t>(i - 1)];
        for (const TFoundShape& shape : shapes) {
            TReadGuard leafGuard(*shape.environment);
            // Finds the link to this shape or creates it, so appending doesn't double it.
            TXMLTag* link = element->getChildId("link", shape.id, true);
            link->setParam("type", "shape");
            // Drops the info of an earlier run; without this each append would add another one.
            link->deleteChilds();
            TXMLTag* info = link->newChild("info");
            info->m_plaintext = shape.environment->getName();
            info->setParam("type", shape.environment->className());
            info->setParamGuid("id", shape.environment->getId());
        }
        if (shapes.size() == 1)
            continue;
        // 3-D buildings are also named by their number in the source data.
        std::string number;
        if (auto* building3d = dynamic_cast<TvxPM3DBuilding*>(&building))
            number = ";" + std::to_string(building3d->getBuilding().GetBuildingNumber());
        const std::string guid = guidToStr(id);
        // A 3-D building 4711 without a shape gives the message, its GUID and ";4711" in the first
        // list, and the same without the message in the second. Ambiguous buildings go to the
        // first list alone.
        if (shapes.empty()) {
            first.line(BUILDINGS_LINK_NO_SHAPE + guid + number);
            second.line(guid + number);
        } else {
            first.line(BUILDINGS_LINK_SHAPE_AMBIGUOUS + guid + number);
        }
    }

    bool written = true;
    if (document.write(Afilename, DECODING_UTF8, TEncodingEncoder::getDefaultEncoding()) != 0) {
        logProjectLine(PROCESSLOG_ERROR, resourceText("IDS_buildings_links_write_failed", {Afilename}));
        written = false;
    }
    // Saved even when the link file failed, and also when empty, so that no lines of an earlier
    // run remain.
    for (auto& [errors, extension] :
         {std::pair<TErrorList*, const char*>{&first, ".errors1.csv"}, {&second, ".errors2.csv"}}) {
        // Only the last extension is replaced: houses.meta.xml becomes houses.meta.errors1.csv.
        const std::string errorsName = changeFileExt(Afilename, extension);
        if (!errors->save(errorsName)) {
            logProjectLine(PROCESSLOG_ERROR,
                           resourceText("IDS_buildings_links_errors_write_failed", {errorsName}));
            written = false;
        }
    }
    return written;
}

} // namespace vx
