/*
 * Turns engine buildings into scene objects with textured walls and roofs, and gathers them in one
 * scene node that ends as a quadtree. For each building the engine modeller is set up and run
 * first, then walls and roof are copied into a new object, and finishing releases the modeller.
 * Each building area gets a material record whose GUID names the engine material, which is how
 * wall faces find their area again. The records and the vertex map are refilled as the work goes
 * on, while the pixel ranges of combined textures are kept from building to building.
 */
#include "buildings_trees/buildings/USkewTexModeller.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "buildings_trees/buildings/UQTCells.h"
#include "core/UBitmapMemory.h"
#include "core/UDBArrays.h"
#include "core/UProcessLogInterface.h"
#include "core/UStrUtils.h"
#include "core/UUtils.h"
#include "engine/bimelements/ULocationConversions.h"
#include "engine/binding/buildings.h"
#include "engine/binding/dgmtex.h"
#include "engine/binding/images.h"
#include "engine/binding/meshes.h"
#include "engine/binding/polygons.h"
#include "engine/binding/styles.h"
#include "engine/binding/values.h"
#include "geometry/UDBOutlineEngine.h"
#include "geometry/UDBOutlines.h"
#include "project/UvxPMObject.h"
#include "resources/UResourceHooks.h"
#include "resources/UTextNumbers.h"
#include "scene/graph/UoglContentInterface.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglObjects.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglEngineConversions.h"
#include "scene/objects/UoglMaterials.h"
#include "scene/objects/UoglObject.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"
#include "scene/objects/bitmaps/UBitmapImport.h"
#include "scene/objects/textures/UoglImportTextureGenerator.h"

namespace vx {

VX_REGISTER_CLASS(TSkewTexModellerMaterials, TDBAbstract)
VX_REGISTER_CLASS(TSkewTexImageManager, TObject)
VX_REGISTER_ABSTRACT_CLASS(TSkewTexBuildingsAbstractIterator, TObject)
VX_REGISTER_ABSTRACT_CLASS(TSkewTexModeller, TObject)

namespace {

constexpr int32_t OGL_TRIANGLES = 1;
constexpr uint16_t BLEND_ALPHA = 1;

// Guards g_ridgeCutter. Readers copy the function under the lock and call the copy after releasing
// it, so a long cut does not hold up a change of cutter.
std::mutex g_ridgeCutterLock;
TSkewTexRidgeCutter g_ridgeCutter;
// Roofs whose ridges could not be cut in are told once per run.
std::atomic<bool> g_ridgesReported{false};

// The smallest power of two not below An, counted up from 1, held within the bounds.
int32_t powerOfTwoWithin(int64_t An, int32_t Amin, int32_t Amax) {
    // Counting in 64 bits lets the doubling pass the 32-bit range before the result is clamped.
    // 300 gives 512, and zero or a negative number gives 1, which Amin may then raise. Where a
    // bound cuts in, the result is that bound, whether or not it is a power of two.
    int64_t p = 1;
    while (p < An)
        p *= 2;
    return static_cast<int32_t>(std::clamp<int64_t>(p, Amin, Amax));
}

// The path's resolved text as a key: "\" separators, trimmed, upper case.
std::string pathKey(const TLocation& Alocation) {
    // Different spellings of one path must give one key, or the same image would be loaded as
    // several textures: "a/b.png" and "A\B.PNG" both become "A\B.PNG".
    std::string path = locationResolvedText(Alocation);
    std::replace(path.begin(), path.end(), '/', '\\');
    return trimUpperCase(path);
}

// An empty key stands for a texture without an image location; the callers take it as a sign to
// use no texture at all.
std::string textureKey(const TTexture& Atexture) {
    if (!Atexture.HasImageSource())
        return {};
    const std::unique_ptr<TImageSource> source = Atexture.GetImageSource();
    const std::unique_ptr<TLocation> location = source ? source->GetLocation() : nullptr;
    return location ? pathKey(*location) : std::string();
}

// No image, a failed load and a bitmap without pixels all come back as null, so callers have a
// single case to test.
std::unique_ptr<TBitmapMemory> loadBitmap(TMorvexImage* Aimage) {
    if (!Aimage)
        return nullptr;
    auto bitmap = std::make_unique<TBitmapImport>();
    if (bitmap->load(*Aimage, true) != 0 || !bitmap->hasData())
        return nullptr;
    return bitmap;
}

// A new bitmap of the same format, Awidth × Aheight, resampled from Asource.
std::unique_ptr<TBitmapMemory> resampled(const TBitmapMemory& Asource, int32_t Awidth, int32_t Aheight) {
    auto target = std::make_unique<TBitmapMemory>();
    target->assign(Asource);
    target->setSize(Awidth, Aheight);
    Asource.resample(*target);
    return target;
}

// Below this plan area (square units) a roof triangle has no surface to show.
constexpr double ROOF_PLANLESS_AREA = 1e-6;

// Removes the triangles without plan area from a roof's triangle list: the slivers a ridge
// cut leaves where a ridge end meets an outline corner, and the vertical triangles that
// corners on a straight outline edge at other heights (gable points) give. A roof covers its
// plan once; the vertical ones would lie inside the gable walls and make the hull
// non-manifold.
void dropPlanlessTriangles(const ToglVertices& Avertices, ToglObjectIndices& Aindices) {
    // Starts at the first index of the last complete triangle, for example 10 for 12 or 13
    // indices, and goes backwards. A deletion then moves only triangles that were already tested.
    // An empty list starts at -2 and skips the loop.
    for (int32_t t = Aindices.maxind() / 3 * 3 - 2; t >= 1; t -= 3) {
        const ToglVertexData& a = *Avertices.getItemData(Aindices.getIndex(t));
        const ToglVertexData& b = *Avertices.getItemData(Aindices.getIndex(t + 1));
        const ToglVertexData& c = *Avertices.getItemData(Aindices.getIndex(t + 2));
        // Twice the signed plan area, from the cross product of two edges, worked out in double to
        // keep small differences between float coordinates. The sign depends on the winding, so
        // the test below uses the absolute value.
        const double area =
            (double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y);
        if (std::abs(area) * 0.5 < ROOF_PLANLESS_AREA)
            Aindices.deleteItems(t, t + 2);
    }
}

} // namespace

// An empty function takes the cutter away again. A roof that has already copied the old cutter
// still runs it after this returns, so whatever it refers to must live until then.
void setSkewTexRidgeCutter(TSkewTexRidgeCutter Acutter) {
    std::lock_guard lock(g_ridgeCutterLock);
    g_ridgeCutter = std::move(Acutter);
}

// --- TSkewTexModellerMaterials ---

TSkewTexModellerMaterials::TSkewTexModellerMaterials(int32_t Aautoinc)
    : TDBAbstract(sizeof(TSkewTexModellerMaterialsData), Aautoinc) {}

// The new GUID ties the record to the engine: initBuilding names the area's material after it, and
// calcWalls reads the name from a face to get back to the area. The pixel range starts empty and
// uncombined.
void TSkewTexModellerMaterials::add(int32_t Aindex) {
    const TSkewTexModellerMaterialsData data{newGuid(), Aindex, nullptr, false, 0.0, 0.0};
    addItem(&data);
}

// Returns the area index, which counts from 0, and not the record's position. An unknown GUID
// gives -1, which calcWalls treats as a face without an area.
int32_t TSkewTexModellerMaterials::getIndex(const TGUID& Aid) const {
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i)->id == Aid)
            return getItemData(i)->index;
    return -1;
}

// Areas count from 0 and positions from 1, so area 3 is expected at position 4; otherwise the
// whole list is searched. An area without a record throws instead of handing out another area's
// data.
const TSkewTexModellerMaterialsData& TSkewTexModellerMaterials::record(int32_t Aindex) const {
    // Records are added in area order, so the area index is normally the position.
    if (checkIndex(Aindex + 1) && getItemData(Aindex + 1)->index == Aindex)
        return *getItemData(Aindex + 1);
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i)->index == Aindex)
            return *getItemData(i);
    throw std::out_of_range("no material record of area " + std::to_string(Aindex));
}

TSkewTexModellerMaterialsData& TSkewTexModellerMaterials::recordOf(int32_t Aindex) {
    return const_cast<TSkewTexModellerMaterialsData&>(std::as_const(*this).record(Aindex));
}

// The range is in pixels of the combined image, with the end one past the last column. It stays in
// pixels until normalizeU turns it into fractions.
void TSkewTexModellerMaterials::setPixels(int32_t Aindex, int32_t Astart, int32_t Aend) {
    TSkewTexModellerMaterialsData& data = recordOf(Aindex);
    data.start = Astart;
    data.end = Aend;
}

// Hands out the stored start and end pairs in order, to combined records only. With areas 0 and 2
// combined, the list 0, 128, 128, 384 gives area 0 the range 0 to 128 and area 2 the range 128 to
// 384. Combined areas left over when the pairs run out keep their old range and are reported in
// Auncovered, if given.
void TSkewTexModellerMaterials::setPixels(const TDBInt& Aints, TDBInt* Auncovered) {
    int32_t next = 1;
    for (int32_t i = 1; i <= maxind(); ++i) {
        TSkewTexModellerMaterialsData& data = *getItemData(i);
        if (!data.combined)
            continue;
        if (next + 1 > Aints.maxind()) {
            if (Auncovered)
                Auncovered->add(data.index);
            continue;
        }
        data.start = Aints.getItemData(next);
        data.end = Aints.getItemData(next + 1);
        next += 2;
    }
}

// The counterpart of setPixels with a list: one pair for each combined record, in record order. It
// has to run before normalizeU, since the fractions would round to 0 or 1.
std::unique_ptr<TDBInt> TSkewTexModellerMaterials::getPixels() const {
    auto ints = std::make_unique<TDBInt>(64);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const TSkewTexModellerMaterialsData& data = *getItemData(i);
        if (!data.combined)
            continue;
        ints->add(static_cast<int32_t>(std::nearbyint(data.start)));
        ints->add(static_cast<int32_t>(std::nearbyint(data.end)));
    }
    return ints;
}

// Turns pixel ranges into fractions of the widest end, pulled in by half a pixel on each side so
// that texture filtering does not pick up the neighbouring image. Ranges 0 to 128 and 128 to 384
// become about 0.0013 to 0.332 and 0.3346 to 0.9987. It may run only once after the pixels are
// set, as a second run would take the fractions for pixels.
void TSkewTexModellerMaterials::normalizeU() {
    double widest = 0;
    for (int32_t i = 1; i <= maxind(); ++i)
        if (getItemData(i)->combined)
            widest = std::max(widest, getItemData(i)->end);
    if (widest <= 0)
        return;
    for (int32_t i = 1; i <= maxind(); ++i) {
        TSkewTexModellerMaterialsData& data = *getItemData(i);
        if (!data.combined)
            continue;
        data.start = (data.start + 0.5) / widest;
        data.end = (data.end - 0.5) / widest;
    }
}

double TSkewTexModellerMaterials::getReMappedU(int32_t Aindex, double Au) const {
    const TSkewTexModellerMaterialsData& data = record(Aindex);
    return data.combined ? data.start + Au * (data.end - data.start) : Au;
}

// --- TSkewTexImageManager ---

std::unique_ptr<TBitmapMemory> TSkewTexImageManager::getImage(const TTexture& Aimage, int32_t Aheight) {
    if (!Aimage.HasImageSource())
        return nullptr;
    const std::unique_ptr<TImageSource> source = Aimage.GetImageSource();
    const std::unique_ptr<TLocation> location = source ? source->GetLocation() : nullptr;
    if (!location)
        return nullptr;
    auto loaded = std::make_unique<TBitmapImport>();
    if (loaded->load(locationResolvedText(*location), true) != 0 || !loaded->hasData())
        return nullptr;
    // A height of zero or less asks for the image at its own size.
    if (Aheight <= 0)
        return loaded;
    // Only the height changes; the width stays as loaded, since combined images stand side by side
    // and need a common height alone.
    return resampled(*loaded, loaded->getWidth(), Aheight);
}

// A negative height is raised to 0 first, because the cast to unsigned would turn it into a huge
// number.
std::unique_ptr<TBitmapMemory> TSkewTexImageManager::getImage(TSkewImage& Aimage, int32_t Aheight) {
    const std::unique_ptr<TMorvexImage> image =
        Aimage.TryCreateUnskewedImage(static_cast<uint32_t>(std::max(Aheight, 0)), true);
    return loadBitmap(image.get());
}

// Mode 1 brings the shorter side to Asize: 800 by 400 with 200 becomes 400 by 200. Mode 2 caps
// each side at Asize and then rounds it up to a power of two, so a cap of 500 can still give 512.
// Mode 3 brings the height to Asize and keeps the proportions; mode 4 also rounds the width up, so
// 300 by 100 with 200 becomes 1024 by 200. Other modes change nothing, and neither do sizes of
// zero or less, which would divide by zero.
void TSkewTexImageManager::calcImageSize(int32_t& width, int32_t& height, int32_t Asizemode, int32_t Asize) {
    if (width <= 0 || height <= 0)
        return;
    auto scale = [&](double Afactor) {
        width = static_cast<int32_t>(std::nearbyint(width * Afactor));
        height = static_cast<int32_t>(std::nearbyint(height * Afactor));
    };
    switch (Asizemode) {
    case 1:
        scale(static_cast<double>(Asize) / std::min(width, height));
        break;
    case 2:
        width = powerOfTwoWithin(std::min(width, Asize), 1, INT32_MAX);
        height = powerOfTwoWithin(std::min(height, Asize), 1, INT32_MAX);
        break;
    case 3:
    case 4:
        scale(static_cast<double>(Asize) / height);
        if (Asizemode == 4)
            width = powerOfTwoWithin(width, 1, INT32_MAX);
        break;
    default:
        break;
    }
}

// --- TSkewTexModeller ---

TSkewTexModeller::TSkewTexModeller(TSkewTexImageManager* AimageManager, ToglObjects* Aobjects,
                                   bool AownObjects, ToglImportTextureGenerator* Atexgen,
                                   TSkewTexModellerProjectEvent Aprojector)
    : m_projector(std::move(Aprojector)), m_materials(std::make_unique<TSkewTexModellerMaterials>(64)),
      m_vertexMap(std::make_unique<TDBSortIntIntMap>(64)),
      m_combinedTextures(std::make_unique<TDBSortStringObjectMap>(true, 64)), m_imageManager(AimageManager),
      m_objects(Aobjects), m_ownObjects(AownObjects), m_textureGenerator(Atexgen) {}

// The registry is a plain pointer that may belong to the caller, so it is deleted only when
// ownership was handed over. calcBuildings builds its nodes on this same registry.
TSkewTexModeller::~TSkewTexModeller() {
    if (m_ownObjects)
        delete m_objects;
}

// Has to be called before a building is calculated, since the ground height and each copied vertex
// depend on the two zeros. With equal zeros the coordinates stay as they are.
void TSkewTexModeller::setZeros(const TFloat3d& AsourceZero, const TFloat3d& Atargetzero) {
    m_sourceZero = AsourceZero;
    m_targetZero = Atargetzero;
}

// Goes by way of absolute coordinates: x = 5 from a source zero of 1000 is 1005, which is 605 from
// a target zero of 400.
TFloat2d TSkewTexModeller::toTarget(const TFloat2d& Apoint) const {
    return makeFloat2d(Apoint.x + m_sourceZero.x - m_targetZero.x,
                       Apoint.y + m_sourceZero.y - m_targetZero.y);
}

double TSkewTexModeller::toTargetZ(double Az) const {
    return Az + m_sourceZero.z - m_targetZero.z;
}

// Prepares the records and the engine modeller for one building. When the engine gives no
// modeller, the records stay empty and the wall and roof steps find nothing to do.
void TSkewTexModeller::initBuilding(TBuilding& Abuilding) {
    m_materials->clear();
    // A modeller left over from a building that was never finished goes first.
    m_modeller = TMorvexBuildingModeller::Factory::Get(&Abuilding);
    if (!m_modeller)
        return;
    if (Abuilding.GetIsPlacedOnDTM() && m_projector) {
        const double height = m_projector(toTarget(m_modeller->GetGroundCenter()));
        // The projector works in target coordinates and the modeller in source coordinates, so
        // this undoes toTargetZ. With zeros at 100 (source) and 40 (target), a projected height of
        // 75 is set as 15, and toTargetZ(15) gives 75 again.
        m_modeller->SetGroundHeight(height - m_sourceZero.z + m_targetZero.z);
    }
    const bool bake = Abuilding.ShouldBakeTextures();
    for (int32_t i = 0; i < Abuilding.GetNumAreas(); ++i) {
        // The record is added before the area is checked, so that an area the engine does not
        // return still has one; later loops over the area numbers would throw without it.
        m_materials->add(i);
        const std::unique_ptr<TBuildingArea> area = Abuilding.GetAreaAt(i);
        if (!area)
            continue;
        const std::unique_ptr<TMaterial> material = TMaterial::Factory::Get(guidToStr(m_materials->getId(i)));
        if (area->HasTexture()) {
            const std::unique_ptr<TTexture> texture = area->GetTexture();
            // A tiling texture repeats beyond u = 1 and cannot share an image with others, so it
            // keeps a texture of its own even when baking is on.
            m_materials->setCombined(i, bake && texture && !texture->IsTiling());
            if (texture && material)
                material->SetTexture(texture.get());
        } else {
            m_materials->setCombined(i, bake);
        }
        m_modeller->SetUserSpecificMaterial(area.get(), material.get());
    }
    // Comes last because the ground height and the materials set above have to be in place when
    // the engine builds the walls and the roof.
    m_modeller->Generate();
}

// Resets the texture generator with the building's id, so it has to be called before the walls or
// the roof ask for textures.
std::unique_ptr<ToglObject> TSkewTexModeller::createBuildingObject(const TBuilding& Abuilding) {
    if (m_textureGenerator)
        m_textureGenerator->reset(Abuilding.GetUniqueID());
    return std::make_unique<ToglObject>(8);
}

// Finds one texture height for the whole building from its tallest face, so that the images of all
// areas can stand side by side. A face 300 pixels high asks for 512, as far as the bounds allow.
// Without a face of any height the result is 0.
int32_t TSkewTexModeller::getWallTextureHeight(const TGeometry3D& Awall) const {
    int32_t height = 0;
    for (int32_t f = 0; f < Awall.GetNumFaces(); ++f) {
        const std::unique_ptr<TFace3D> face = Awall.GetFaceAt(f);
        if (!face || face->GetNumIndices() == 0)
            continue;
        double zmin = 0, zmax = 0;
        for (int32_t k = 0; k < face->GetNumIndices(); ++k) {
            const double z = toTargetZ(Awall.GetVertexAt(face->GetIndexAt(k)).z);
            // The first vertex sets both limits. Starting from 0 instead would stretch a face
            // between 12 and 20 down to 0 and ask for too tall an image.
            zmin = k == 0 ? z : std::min(zmin, z);
            zmax = k == 0 ? z : std::max(zmax, z);
        }
        if (zmax - zmin <= 0)
            continue;
        const auto lines = static_cast<int64_t>(std::nearbyint((zmax - zmin) / WALL_PIXEL_SIZE));
        height = std::max(height, powerOfTwoWithin(lines, WALL_HEIGHT_MIN, WALL_HEIGHT_MAX));
    }
    return height;
}

// An area's texture goes before its skew image: the first is known by its path, the second by its
// id. Areas that use the same file therefore get the same key.
std::string TSkewTexModeller::getImageKey(const TBuildingArea& Aarea) {
    if (Aarea.HasTexture()) {
        const std::unique_ptr<TTexture> texture = Aarea.GetTexture();
        return texture ? textureKey(*texture) : std::string();
    }
    const std::unique_ptr<TSkewImage> skew = const_cast<TBuildingArea&>(Aarea).TryGetSkewImage();
    return skew ? guidToStr(skew->GetUniqueID()) : std::string();
}

ToglMaterial* TSkewTexModeller::defaultWallMaterial() const {
    return oglMaterials->addC(WALL_COLOR, COLORED_FLAGS, BLEND_ALPHA, 1.0f);
}

ToglMaterial* TSkewTexModeller::defaultRoofMaterial() const {
    return oglMaterials->addC(ROOF_COLOR, COLORED_FLAGS, BLEND_ALPHA, 1.0f);
}

// The texture of that key, made from the image when there is none yet; its material.
ToglMaterial* TSkewTexModeller::texturedMaterial(const std::string& Akey,
                                                 std::unique_ptr<TBitmapMemory> Aimage) const {
    // The image is used only when the generator has no texture under the key, so a caller that
    // knows it exists can pass null. The generator itself must not be null; the callers check that
    // first.
    ToglTexture* texture = m_textureGenerator->searchTexture(Akey);
    if (!texture && Aimage && Aimage->hasData()) {
        const int32_t width = Aimage->getWidth(), height = Aimage->getHeight();
        texture = m_textureGenerator->generateTexture(Akey, width, height, Aimage->ownData());
    }
    return texture ? oglMaterials->addT(texture, TEXTURED_FLAGS, BLEND_ALPHA, 1.0f) : nullptr;
}

// Aresample matters to textures alone: true brings them to Aheight for the combined image, false
// keeps their own size. A skew image is asked for at Aheight either way.
std::unique_ptr<TBitmapMemory> TSkewTexModeller::getAreaImage(const TBuildingArea& Aarea, int32_t Aheight,
                                                              bool Aresample) {
    if (!m_imageManager)
        return nullptr;
    if (Aarea.HasTexture()) {
        const std::unique_ptr<TTexture> texture = Aarea.GetTexture();
        return texture ? m_imageManager->getImage(*texture, Aresample ? Aheight : 0) : nullptr;
    }
    const std::unique_ptr<TSkewImage> skew = const_cast<TBuildingArea&>(Aarea).TryGetSkewImage();
    return skew ? m_imageManager->getImage(*skew, Aheight) : nullptr;
}

// Gives the one texture that holds the images of all combined areas side by side, and leaves each
// area's u range in m_materials. Buildings with the same images in the same order share the
// texture and its stored ranges. A null result means there is nothing to show, and calcWalls then
// uses the default material.
ToglMaterial* TSkewTexModeller::getCombinedMaterial(const TBuilding& Abuilding, int32_t Aheight) {
    std::string key;
    for (int32_t i = 0; i < Abuilding.GetNumAreas(); ++i) {
        if (!m_materials->getCombined(i))
            continue;
        const std::unique_ptr<TBuildingArea> area = Abuilding.GetAreaAt(i);
        const std::string areaKey = area ? getImageKey(*area) : std::string();
        // Two areas give a key such as "A.PNG|B.PNG". An area without an image adds nothing, so
        // buildings with different numbers of combined areas can arrive at the same key.
        if (!areaKey.empty())
            key += (key.empty() ? "" : "|") + areaKey;
    }
    if (key.empty() || !m_textureGenerator)
        return nullptr;

    ToglTexture* texture = nullptr;
    TObject* stored = nullptr;
    // Both parts are needed, the stored ranges and the texture itself. If the generator no longer
    // has the texture, everything is built again below.
    if (m_combinedTextures->get(key, stored) && stored)
        texture = m_textureGenerator->searchTexture(key);
    if (texture) {
        // A stored list made by a building with fewer combined areas leaves some without a
        // range: those areas are walled in the default material instead of stretching over
        // the whole texture.
        TDBInt uncovered;
        // The cast holds because the map is filled only further down in this method, with lists
        // from getPixels.
        m_materials->setPixels(*static_cast<TDBInt*>(stored), &uncovered);
        for (int32_t i = 1; i <= uncovered.maxind(); ++i) {
            m_materials->setCombined(uncovered.getItemData(i), false);
            m_materials->setMaterial(uncovered.getItemData(i), defaultWallMaterial());
        }
    } else {
        // The map is ordered by area number, so the images are laid out from left to right in the
        // order in which the key names them and the stored ranges are handed out again.
        std::map<int32_t, std::unique_ptr<TBitmapMemory>> images;
        int32_t width = 0, height = 0;
        for (int32_t i = 0; i < Abuilding.GetNumAreas(); ++i) {
            if (!m_materials->getCombined(i))
                continue;
            const std::unique_ptr<TBuildingArea> area = Abuilding.GetAreaAt(i);
            std::unique_ptr<TBitmapMemory> image = area ? getAreaImage(*area, Aheight, true) : nullptr;
            if (!image)
                continue;
            width += image->getWidth();
            height = std::max(height, image->getHeight());
            images.emplace(i, std::move(image));
        }
        if (images.empty())
            return nullptr;
        auto combined = std::make_unique<TBitmapMemory>();
        // The first image supplies the pixel format; its size is then replaced by the sum of the
        // widths and the greatest height.
        combined->assign(*images.begin()->second);
        combined->setSize(width, height);
        int32_t x = 0;
        for (const auto& [index, image] : images) {
            image->copy(*combined, x, 0);
            // Widths of 128 and 256 give the ranges 0 to 128 and 128 to 384.
            m_materials->setPixels(index, x, x + image->getWidth());
            x += image->getWidth();
        }
        images.clear();
        // The ranges remain in pixels of the unreduced image. That does no harm, because
        // normalizeU divides them by their own widest end and the fractions are the same at any
        // width.
        if (combined->getWidth() > COMBINED_WIDTH_MAX)
            combined = resampled(*combined, COMBINED_WIDTH_MAX, combined->getHeight());
        if (combined->hasData()) {
            texture = m_textureGenerator->generateTexture(key, combined->getWidth(), combined->getHeight(),
                                                          combined->ownData());
            if (texture) {
                // An entry can still be there from a texture the generator has since dropped, so
                // it is removed before the new ranges go in. They are stored as pixels, ahead of
                // normalizeU, and the map takes over the list.
                m_combinedTextures->deleteKey(key);
                m_combinedTextures->add(key, m_materials->getPixels().release());
            }
        }
    }
    if (!texture)
        return nullptr;
    // Needed on both paths, as stored and newly set ranges alike are still in pixels here.
    m_materials->normalizeU();
    return oglMaterials->addT(texture, TEXTURED_FLAGS, BLEND_ALPHA, 1.0f);
}

ToglMaterial* TSkewTexModeller::getAreaMaterial(const TBuildingArea& Aarea, int32_t Aheight) {
    const std::string key = getImageKey(Aarea);
    if (key.empty() || !m_textureGenerator)
        return nullptr;
    // Asking the generator first avoids loading and unskewing an image whose texture already
    // exists.
    if (m_textureGenerator->searchTexture(key))
        return texturedMaterial(key, nullptr);
    return texturedMaterial(key, getAreaImage(Aarea, Aheight, false));
}

// Uses the same kind of key as the area textures, so a roof and a wall with the same file share
// one texture. The image is taken at its own size.
ToglMaterial* TSkewTexModeller::getTextureMaterial(const TTexture& Atexture) {
    const std::string key = textureKey(Atexture);
    if (key.empty() || !m_textureGenerator)
        return nullptr;
    if (m_textureGenerator->searchTexture(key))
        return texturedMaterial(key, nullptr);
    return texturedMaterial(key, m_imageManager ? m_imageManager->getImage(Atexture, 0) : nullptr);
}

// Copies an engine vertex once and gives later uses the index of that copy, so neighbouring
// triangles share it. The map knows only the engine's vertex numbers and has to be cleared for
// each geometry, or a roof would pick up wall vertices. An Aarea of -1 leaves u as it is.
int32_t TSkewTexModeller::copyVertex(const TGeometry3D& Ageometry, int32_t Aindex, int32_t Aarea,
                                     ToglObject& Aobject) {
    int32_t copied = 0;
    if (m_vertexMap->get(Aindex, copied))
        return copied;
    ToglVertexData vertex = Ageometry.GetVertexAt(Aindex);
    const TFloat2d plan = toTarget(makeFloat2d(vertex.x, vertex.y));
    vertex.x = static_cast<float>(plan.x);
    vertex.y = static_cast<float>(plan.y);
    vertex.z = static_cast<float>(toTargetZ(vertex.z));
    if (Aarea >= 0)
        vertex.tx = static_cast<float>(m_materials->getReMappedU(Aarea, vertex.tx));
    copied = Aobject.vertices().add(vertex);
    m_vertexMap->add(Aindex, copied);
    return copied;
}

void TSkewTexModeller::calcWalls(TBuilding& Abuilding, ToglObject& Aobject) {
    if (!m_modeller)
        return;
    const std::unique_ptr<TGeometry3D> wall = m_modeller->GetWall();
    m_vertexMap->clear();
    if (!wall)
        return;
    const int32_t height = getWallTextureHeight(*wall);
    // Has to come before the material loop and the vertex copies: it sets the u ranges that
    // copyVertex reads, and it may already give some areas the default material.
    ToglMaterial* combined = getCombinedMaterial(Abuilding, height);
    ToglMaterial* wallDefault = nullptr;
    // The default material is asked for only when an area or a face first needs it, and then
    // reused.
    auto fallback = [&] {
        if (!wallDefault)
            wallDefault = defaultWallMaterial();
        return wallDefault;
    };
    for (int32_t i = 0; i < Abuilding.GetNumAreas(); ++i) {
        // Areas the stored ranges did not cover were given the default material by
        // getCombinedMaterial and keep it.
        if (m_materials->hasMaterial(i))
            continue;
        ToglMaterial* material = nullptr;
        if (m_materials->getCombined(i)) {
            material = combined;
        } else if (const std::unique_ptr<TBuildingArea> area = Abuilding.GetAreaAt(i)) {
            material = getAreaMaterial(*area, height);
        }
        // After this loop each area has a material, so the faces below can take theirs without
        // testing for null.
        m_materials->setMaterial(i, material ? material : fallback());
    }
    for (int32_t f = 0; f < wall->GetNumFaces(); ++f) {
        const std::unique_ptr<TFace3D> face = wall->GetFaceAt(f);
        if (!face)
            continue;
        // Stays -1 for a face without a material, or with a name that matches no record; such a
        // face gets the default material and unchanged u.
        int32_t area = -1;
        if (face->HasMaterial())
            if (const std::unique_ptr<TMaterial> material = face->GetMaterial())
                area = m_materials->getIndex(strToGuid(material->GetName()));
        ToglMaterial* material = area >= 0 ? m_materials->getMaterial(area) : fallback();
        ToglObjectIndices& indices = Aobject.getItemIndices(Aobject.addTypedAndUse(OGL_TRIANGLES, material));
        for (int32_t t = 0; t < face->GetNumTriangles(); ++t) {
            int32_t a = 0, b = 0, c = 0;
            face->GetTriangleIndicesAt(a, b, c, t);
            const int32_t va = copyVertex(*wall, a, area, Aobject);
            const int32_t vb = copyVertex(*wall, b, area, Aobject);
            const int32_t vc = copyVertex(*wall, c, area, Aobject);
            indices.addTriangle(true, va, vb, vc);
        }
    }
}

void TSkewTexModeller::addEngineRoof(ToglObject& Aobject, ToglMaterial* Amaterial) {
    const std::unique_ptr<TGeometry3D> roof = m_modeller ? m_modeller->GetRoof() : nullptr;
    if (!roof)
        return;
    ToglObjectIndices& indices = Aobject.getItemIndices(Aobject.addTypedAndUse(OGL_TRIANGLES, Amaterial));
    // The roof numbers its vertices separately from the walls, so the entries left by calcWalls
    // must not be found here.
    m_vertexMap->clear();
    for (int32_t f = 0; f < roof->GetNumFaces(); ++f) {
        const std::unique_ptr<TFace3D> face = roof->GetFaceAt(f);
        for (int32_t t = 0; face && t < face->GetNumTriangles(); ++t) {
            int32_t a = 0, b = 0, c = 0;
            face->GetTriangleIndicesAt(a, b, c, t);
            const int32_t va = copyVertex(*roof, a, -1, Aobject);
            const int32_t vb = copyVertex(*roof, b, -1, Aobject);
            const int32_t vc = copyVertex(*roof, c, -1, Aobject);
            indices.addTriangle(true, va, vb, vc);
        }
    }
}

void TSkewTexModeller::calcRoof(TBuilding& Abuilding, ToglObject& Aobject) {
    ToglMaterial* material = nullptr;
    if (Abuilding.HasRoofTexture())
        if (const std::unique_ptr<TTexture> texture = Abuilding.GetRoofTexture())
            material = getTextureMaterial(*texture);
    addEngineRoof(Aobject, material ? material : defaultRoofMaterial());
}

void TSkewTexModeller::calcRoofFromDGM(TBuilding& /*Abuilding*/, ToglObject& Aobject) {
    calcRoofModelFromDGM(Aobject);
}

// Covers the engine's roof with one picture laid over its plan extent. The extent is taken in
// target coordinates because copyVertex moves the vertices there too, and the u and v values must
// fit them.
void TSkewTexModeller::calcRoofModelFromDGM(ToglObject& Aobject) {
    const std::unique_ptr<TGeometry3D> roof = m_modeller ? m_modeller->GetRoof() : nullptr;
    if (!roof || roof->GetNumVertices() == 0 || roof->GetNumFaces() == 0)
        return;
    TFloat2d rmin{}, rmax{};
    for (int32_t i = 0; i < roof->GetNumVertices(); ++i) {
        const ToglVertexData v = roof->GetVertexAt(i);
        const TFloat2d p = toTarget(makeFloat2d(v.x, v.y));
        rmin = i == 0 ? p : makeFloat2d(std::min(rmin.x, p.x), std::min(rmin.y, p.y));
        rmax = i == 0 ? p : makeFloat2d(std::max(rmax.x, p.x), std::max(rmax.y, p.y));
    }
    ToglMaterial* material = m_textureGenerator ? getRoofMaterial(*m_textureGenerator, rmin, rmax) : nullptr;
    // calcUV sets the coordinates of all vertices of an object. The roof is built apart and added
    // afterwards, so that the walls already in Aobject keep theirs.
    ToglObject temporary(1);
    addEngineRoof(temporary, material ? material : defaultRoofMaterial());
    temporary.vertices().calcUV(rmin, rmax);
    Aobject.addObject(temporary);
}

// Triangulates each outline into a separate object, cuts the ridge lines in, and adds the result
// to Aobject. Points are used as given, without toTarget, so the outlines have to be in target
// coordinates already.
void TSkewTexModeller::addOutlinesRoof(const TDBOutlines& Aoutlines, const TDBOutlines& Alines,
                                       ToglMaterial* Amaterial, const TFloat2d& Amin, const TFloat2d& Amax,
                                       ToglObject& Aobject) {
    ToglObject temporary(8);
    for (int32_t i = 1; i <= Aoutlines.maxind(); ++i)
        if (const TDBOutlineAbstract* outline = Aoutlines.getOutline(i))
            if (const std::unique_ptr<TPolygon3D> polygon = toPolygon3D(*outline))
                polygon3DTriangulateInto(*polygon, temporary, Amaterial, 0, 1.0, 1.0, true);
    if (Alines.hasData() && temporary.hasData()) {
        TSkewTexRidgeCutter cutter;
        {
            std::lock_guard lock(g_ridgeCutterLock);
            cutter = g_ridgeCutter;
        }
        // Without a cutter the roof is still built, only without its ridges. The exchange returns
        // the earlier value, so just the first such roof logs the warning, even with several
        // threads at work.
        if (cutter)
            cutter(temporary.vertices(), temporary.getItemIndices(1), Alines);
        else if (!g_ridgesReported.exchange(true))
            logProjectLine(PROCESSLOG_WARNING, resourceText(TEXT_ROOF_RIDGES_NOT_CUT));
        dropPlanlessTriangles(temporary.vertices(), temporary.getItemIndices(1));
    }
    // Follows the cut, so that vertices a cutter adds get texture coordinates as well.
    temporary.vertices().calcUV(Amin, Amax);
    Aobject.addObject(temporary);
}

void TSkewTexModeller::calcRoofModel(const TDBOutlines& Aoutlines, const TDBOutlines& Alines,
                                     ToglObject& Aobject) {
    // Outlines without any extent leave Aobject unchanged.
    TFloat2d omin{}, omax{};
    if (!Aoutlines.getMinMax(omin, omax))
        return;
    addOutlinesRoof(Aoutlines, Alines, defaultRoofMaterial(), omin, omax, Aobject);
}

void TSkewTexModeller::calcRoofModelFromDGM(const TDBOutlines& Aoutlines, const TDBOutlines& Alines,
                                            ToglObject& Aobject) {
    TFloat2d omin{}, omax{};
    if (!Aoutlines.getMinMax(omin, omax))
        return;
    // Without a generator, or when the picture cannot be made, the roof falls back to the plain
    // roof colour.
    ToglMaterial* material = m_textureGenerator ? getRoofMaterial(*m_textureGenerator, omin, omax) : nullptr;
    addOutlinesRoof(Aoutlines, Alines, material ? material : defaultRoofMaterial(), omin, omax, Aobject);
}

// Returns the roof picture kept under the generator's id, or renders it for the given extent. The
// extent is not part of the key, so a second call under the same id gets the first picture
// whatever limits it passes.
ToglMaterial* TSkewTexModeller::getRoofMaterial(ToglImportTextureGenerator& Atexturgenerator,
                                                const TFloat2d& Amin, const TFloat2d& Amax) {
    const std::string key = "roof." + guidToPlainStr(Atexturgenerator.id());
    ToglTexture* texture = Atexturgenerator.searchTexture(key);
    if (!texture) {
        const auto side = [](double Aextent) {
            return powerOfTwoWithin(static_cast<int64_t>(std::nearbyint(Aextent * ROOF_PIXELS_PER_UNIT)),
                                    ROOF_SIZE_MIN, ROOF_SIZE_MAX);
        };
        const int32_t w = side(Amax.x - Amin.x), h = side(Amax.y - Amin.y);
        TBitmapMemory rendered;
        // Rendered at four times the size in both directions, sixteen pixels for each final one,
        // and then reduced to smooth the result.
        rendered.setSize(4 * w, 4 * h);
        // The corners go in as left, top, right, bottom, which is why Amax.y comes before Amin.y.
        // The engine writes straight into the bitmap's memory, so that must keep its size and stay
        // alive during the call.
        const int32_t status = TDGMTexManager::GetTexture(
            Amin.x, Amax.y, Amax.x, Amin.y, 4 * w, 4 * h, static_cast<int32_t>(ROOF_COLOR), 0, 0,
            reinterpret_cast<int64_t>(rendered.getData()), false);
        // Nothing is stored under the key on failure, so a later call tries again.
        if (status < 0)
            return nullptr;
        TBitmapMemory reduced;
        reduced.assign(rendered);
        reduced.setSize(w, h);
        rendered.resample4(reduced);
        texture = Atexturgenerator.generateTexture(key, w, h, reduced.ownData());
    }
    return texture ? oglMaterials->addT(texture, TEXTURED_FLAGS, BLEND_ALPHA, 1.0f) : nullptr;
}

// The order is fixed: initBuilding makes the modeller and the records, the walls and the roof read
// them, and finishBuilding releases the modeller.
std::unique_ptr<ToglObject> TSkewTexModeller::calcBuilding(TBuilding& Abuilding, bool AroofFromDGM) {
    initBuilding(Abuilding);
    std::unique_ptr<ToglObject> object = createBuildingObject(Abuilding);
    calcWalls(Abuilding, *object);
    if (AroofFromDGM)
        calcRoofModelFromDGM(*object);
    else
        calcRoof(Abuilding, *object);
    finishBuilding(*object);
    return object;
}

// The bounds are calculated after the optimizing, from the vertices that remain. With the modeller
// gone, calcWalls and the engine roof methods do nothing until the next initBuilding.
void TSkewTexModeller::finishBuilding(ToglObject& Amodel) {
    Amodel.calcNormals(false, true, 60);
    Amodel.optimize();
    Amodel.calcBounding();
    m_modeller.reset();
}

std::unique_ptr<ToglSceneNodeInterface>
TSkewTexModeller::calcBuildings(TSkewTexBuildingsAbstractIterator& AbuildingsIt, const TGUID& Aid,
                                const std::string& Ainfo, bool AroofFromDGM) {
    auto node = std::make_unique<ToglSceneNode>(m_objects, Ainfo, 0);
    node->setId(Aid);
    if (AbuildingsIt.setFirst()) {
        do {
            // In a do loop, continue goes on to the condition, so a missing building is passed
            // over and getNext still moves the iterator on.
            TBuilding* building = AbuildingsIt.getBuilding();
            if (!building)
                continue;
            std::unique_ptr<ToglObject> object = calcBuilding(*building, AroofFromDGM);
            // The content takes the building's id, so that it can be traced back to its building
            // after the quadtree has regrouped the contents.
            if (ToglContentInterface* content = node->getNode()->addObjectStaticIdent(std::move(object)))
                content->setId(building->GetUniqueID());
        } while (AbuildingsIt.getNext());
    }
    std::unique_ptr<ToglSceneNodeInterface> scene = std::move(node);
    finishBuildings(scene);
    return scene;
}

void TSkewTexModeller::finishBuildings(std::unique_ptr<ToglSceneNodeInterface>& scene) {
    if (!scene)
        return;
    // The new tree is complete before the assignment releases the old node it was read from. It
    // keeps the name and id that calcBuildings gave.
    scene = TQTContents::convertScene(*scene);
}

} // namespace vx
