// The catalogue of default wall and roof textures: an XML file listing picture files
// (docs/engine-buildings.md). Each building gets the textures its unique id picks, so the
// same building looks the same in every generation.

#include <filesystem>
#include <string>
#include <vector>

#include "core/UEncodingEncoder.h"
#include "core/UXMLFile.h"
#include "morvex/Location.h"
#include "morvex/buildings/Buildings.h"
#include "morvex/catalogue/buildings_services.h"
#include "morvex/catalogue/buildings_tags.h"
#include "morvex/catalogue/styles_services.h"
#include "platform/SpecialFolders.h"

#ifndef VX_BUILDING_DATA_DIR
#define VX_BUILDING_DATA_DIR ""
#endif

namespace vx::morvex {

namespace {

// Each entry of the two lists owns one counted reference. clear gives those references back before
// it empties a list, and the destructor runs clear, so a container that goes away holds nothing.
// Whatever is pushed onto a list must bring a reference of its own.
class TMvxTextureContainer : public TMvxGenericObject {
public:
    TMvxTextureContainer() : TMvxGenericObject(MVX_CLASS_TBuildingTextureContainer) {}
    ~TMvxTextureContainer() override { clear(); }
    void clear() {
        for (auto* list : {&m_wall, &m_roof}) {
            for (const int64_t ref : *list)
                THandleTable::instance().release(ref);
            list->clear();
        }
    }
    std::vector<int64_t> m_wall;
    std::vector<int64_t> m_roof;
};

std::shared_ptr<TMvxTextureContainer> containerOf(MvxRef Aref) {
    return THandleTable::instance().get<TMvxTextureContainer>(Aref, MVX_CLASS_TBuildingTextureContainer);
}

// A bare file name is looked for beside the program, then in the engine's own data folder.
std::filesystem::path catalogueFile(const std::string& Apath) {
    std::filesystem::path path(Apath);
    // A path with a folder in it is taken as it stands, without a look at the disk; a missing file
    // shows up when the caller loads it.
    if (path.has_parent_path())
        return path;
    for (const std::filesystem::path& folder : {std::filesystem::path(programFolder()) / "data" / "buildings",
                                                std::filesystem::path(VX_BUILDING_DATA_DIR)}) {
        // The error code makes is_regular_file report a folder it cannot read as "no file" instead
        // of throwing.
        std::error_code error;
        if (!folder.empty() && std::filesystem::is_regular_file(folder / path, error))
            return folder / path;
    }
    return path;
}

// Adds a reference for the caller, who must release it; the container keeps its own. An index
// below 0 or past the end gives 0.
int64_t textureAt(const std::vector<int64_t>& Alist, int32_t Aindex) {
    if (Aindex < 0 || Aindex >= static_cast<int32_t>(Alist.size()))
        return 0;
    THandleTable::instance().addRef(Alist[Aindex]);
    return Alist[Aindex];
}

} // namespace

std::shared_ptr<TMvxGenericObject> makeBuildingTextureContainer() {
    return std::make_shared<TMvxTextureContainer>();
}

void textureContainerClear(MvxRef Aself) {
    if (auto container = containerOf(Aself))
        container->clear();
}

int32_t textureContainerLoad(MvxRef Aself, MvxRef AxmlFile) {
    auto container = containerOf(Aself);
    if (!container)
        return 0;
    // Cleared before the file is looked for, so a failed load leaves an empty container and not
    // the former catalogue.
    container->clear();
    const std::filesystem::path file = catalogueFile(resolvedPathOf(AxmlFile));
    TXMLFile document;
    if (file.empty() || !document.load(file.string(), DECODING_UTF8, 65001) || document.getError() != 0 ||
        document.getUnclosed() || document.getRoot()->m_tagid != "buildingTextures")
        return 0;
    const TXMLTag& root = *document.getRoot();
    for (int32_t i = 0; i < root.getChildCount(); ++i) {
        const TXMLTag& entry = *root.getChildAt(i);
        // An element of another name gets no list and is skipped below, as is one without a file
        // name; neither makes the load fail.
        auto* list = entry.m_tagid == "wall"   ? &container->m_wall
                     : entry.m_tagid == "roof" ? &container->m_roof
                                               : nullptr;
        const std::string name = entry.getParam("file");
        if (!list || name.empty())
            continue;
        // Names count from the catalogue's own folder: "../walls/a.png" listed in
        // /data/buildings/list.xml becomes /data/walls/a.png.
        const int64_t location =
            newRef<TMvxLocation>((file.parent_path() / name).lexically_normal().string());
        list->push_back(textureCreateFromLocation(location));
        mvx_Release(location);
    }
    // 1 means that the catalogue was read, even when it listed no texture.
    return 1;
}

// Looks at walls alone: a catalogue with nothing but roofs answers 0.
int32_t textureContainerHasDefaults(MvxRef Aself) {
    auto container = containerOf(Aself);
    return container && !container->m_wall.empty();
}

void textureContainerApply(MvxRef Aself, MvxRef Abuilding) {
    auto container = containerOf(Aself);
    auto building = buildingOf(Abuilding);
    if (!container || !building)
        return;
    const TGUID& id = building->m_uniqueId;
    if (!container->m_wall.empty()) {
        // The remainder picks the entry: a D1 of 10 among 4 walls takes index 2, for all wall
        // areas of the building alike. Adding or removing entries therefore changes the picks of
        // existing buildings. Areas with a user's own texture keep it.
        const int64_t wall = container->m_wall[id.D1 % container->m_wall.size()];
        for (const auto& [ref, area] : building->areas())
            if (!area->m_isRoof && area->getInt("TextureUserDefined") == 0)
                area->setRef("Texture", wall);
    }
    // D2 picks the roof, so it does not follow the wall's pick. A roof texture already set stays,
    // whereas applying again does replace the walls.
    if (!container->m_roof.empty() && !hasAttrRef(Abuilding, "RoofTexture"))
        building->setRef("RoofTexture", container->m_roof[id.D2 % container->m_roof.size()]);
}

int32_t textureContainerNumWall(MvxRef Aself) {
    auto container = containerOf(Aself);
    return container ? static_cast<int32_t>(container->m_wall.size()) : 0;
}

MvxRef textureContainerWallAt(MvxRef Aself, int32_t Aindex) {
    auto container = containerOf(Aself);
    return container ? textureAt(container->m_wall, Aindex) : 0;
}

int32_t textureContainerNumRoof(MvxRef Aself) {
    auto container = containerOf(Aself);
    return container ? static_cast<int32_t>(container->m_roof.size()) : 0;
}

MvxRef textureContainerRoofAt(MvxRef Aself, int32_t Aindex) {
    auto container = containerOf(Aself);
    return container ? textureAt(container->m_roof, Aindex) : 0;
}

} // namespace vx::morvex
