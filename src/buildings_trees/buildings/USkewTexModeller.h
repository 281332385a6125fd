#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/ClassRegistry.h"
#include "core/UDBAbstract.h"
#include "core/UDBSort.h"
#include "core/UUtils3d.h"
#include "platform/Guid.h"

namespace vx {

class TBitmapMemory;
class TBuilding;
class TBuildingArea;
class TDBInt;
class TDBOutlines;
class TGeometry3D;
class TMorvexBuildingModeller;
class TSkewImage;
class TTexture;
class ToglImportTextureGenerator;
class ToglMaterial;
class ToglObject;
class ToglObjectIndices;
class ToglObjects;
class ToglSceneNodeInterface;
class ToglVertices;

// The terrain height under a plan point given in target coordinates.
using TSkewTexModellerProjectEvent = std::function<double(const TFloat2d& Avertex)>;

// Makes ridge lines edges of a roof triangulation: the roof's vertex list, the index list of
// its triangle item and the lines, all in target coordinates. The 3-D export registers the
// real one at start-up; without one, roofs stay on their eaves outlines.
using TSkewTexRidgeCutter =
    std::function<void(ToglVertices& Avertices, ToglObjectIndices& Atries, const TDBOutlines& Alines)>;
void setSkewTexRidgeCutter(TSkewTexRidgeCutter Acutter);

struct TSkewTexModellerMaterialsData {
    TGUID id;
    int32_t index;          // the area's 0-based index in its building
    ToglMaterial* material; // not owned
    bool combined;          // shares the building's one wall texture with other areas
    double start;           // horizontal pixel range in the combined texture, or after
    double end;             // normalizeU the same range as texture coordinates
};

// One record per area of the building being modelled, in area order, found by area index.
class TSkewTexModellerMaterials : public TDBAbstract {
    VX_CLASS(TSkewTexModellerMaterials)
public:
    explicit TSkewTexModellerMaterials(int32_t Aautoinc = 64);

    void add(int32_t Aindex);
    bool hasIndex(const TGUID& Aid) const { return getIndex(Aid) >= 0; }
    // Area of the record named Aid (wall faces carry it as their material name); -1: none.
    int32_t getIndex(const TGUID& Aid) const;
    TGUID getId(int32_t Aindex) const { return record(Aindex).id; }
    void setMaterial(int32_t Aindex, ToglMaterial* Amaterial) { recordOf(Aindex).material = Amaterial; }
    bool hasMaterial(int32_t Aindex) const { return record(Aindex).material != nullptr; }
    ToglMaterial* getMaterial(int32_t Aindex) const { return record(Aindex).material; }
    void setCombined(int32_t Aindex, bool Acombined) { recordOf(Aindex).combined = Acombined; }
    bool getCombined(int32_t Aindex) const { return record(Aindex).combined; }
    void setPixels(int32_t Aindex, int32_t Astart, int32_t Aend);
    // Each combined record in turn takes the next two values as its range. A list too short
    // for all of them leaves the rest without a range; their area indices go to Auncovered
    // when given.
    void setPixels(const TDBInt& Aints, TDBInt* Auncovered = nullptr);
    // The rounded range of every combined record, in record order.
    std::unique_ptr<TDBInt> getPixels() const;
    // Ranges into texture coordinates in [0, 1] over the widest end, half a pixel inside
    // each edge so that filtering never reaches the neighbouring image.
    void normalizeU();
    // Au of an area's own image into the combined texture; unchanged for an area that is
    // not combined.
    double getReMappedU(int32_t Aindex, double Au) const;

    const TSkewTexModellerMaterialsData& record(int32_t Aindex) const;

private:
    TSkewTexModellerMaterialsData& recordOf(int32_t Aindex);
    TSkewTexModellerMaterialsData* getItemData(int32_t Aind) {
        return static_cast<TSkewTexModellerMaterialsData*>(getItem(Aind));
    }
    const TSkewTexModellerMaterialsData* getItemData(int32_t Aind) const {
        return static_cast<const TSkewTexModellerMaterialsData*>(getItem(Aind));
    }
};

// Loads, resamples and rectifies the pictures wall and roof textures are made of. Every
// returned bitmap is 32-bit, blue first, rows top-down, and belongs to the caller.
class TSkewTexImageManager : public TObject {
    VX_CLASS(TSkewTexImageManager)
public:
    // The texture's picture, resampled to Aheight rows (width kept) when Aheight > 0; null
    // without an image source or when the picture does not load.
    virtual std::unique_ptr<TBitmapMemory> getImage(const TTexture& Aimage, int32_t Aheight);
    // The facade photograph rectified to Aheight rows and a power-of-two width; null when
    // the engine cannot rectify it.
    virtual std::unique_ptr<TBitmapMemory> getImage(TSkewImage& Aimage, int32_t Aheight);
    // Mode 1: both sides scaled so the smaller is Asize; 2: each side the smallest power of
    // two not below min(side, Asize); 3: both scaled so the height is Asize; 4: as 3, then
    // the width raised to a power of two. Other modes change nothing.
    static void calcImageSize(int32_t& width, int32_t& height, int32_t Asizemode, int32_t Asize);
};

// A walk over engine buildings; the iterator keeps the buildings it hands out.
class TSkewTexBuildingsAbstractIterator : public TObject {
    VX_CLASS(TSkewTexBuildingsAbstractIterator)
public:
    virtual bool setFirst() = 0;
    virtual bool getNext() = 0;
    virtual TBuilding* getBuilding() = 0;
};

// Turns engine buildings into textured meshes: places them on the terrain, gives each area
// a material (a texture file, a rectified facade photograph, or a shared combined texture
// of all of a building's pictures side by side), copies the engine's walls and roof into
// the mesh in target coordinates and textures roofs from files or from the orthophotos.
// Buildings are modelled one after the other: setZeros, initBuilding,
// createBuildingObject, calcWalls, one roof operation, finishBuilding.
class TSkewTexModeller : public TObject {
    VX_CLASS(TSkewTexModeller)
public:
    // Wall texture lines per unit of height, and their bounds.
    static constexpr double WALL_PIXEL_SIZE = 0.05;
    static constexpr int32_t WALL_HEIGHT_MIN = 64;
    static constexpr int32_t WALL_HEIGHT_MAX = 512;
    static constexpr int32_t COMBINED_WIDTH_MAX = 4096;
    // Roof texture pixels per unit, and their bounds per side.
    static constexpr double ROOF_PIXELS_PER_UNIT = 4.0;
    static constexpr int32_t ROOF_SIZE_MIN = 4;
    static constexpr int32_t ROOF_SIZE_MAX = 512;
    static constexpr uint32_t WALL_COLOR = 0xEEEEEE;
    static constexpr uint32_t ROOF_COLOR = 0xFF9999;
    static constexpr uint16_t TEXTURED_FLAGS = 929;
    static constexpr uint16_t COLORED_FLAGS = 897;

    TSkewTexModeller(TSkewTexImageManager* AimageManager, ToglObjects* Aobjects, bool AownObjects,
                     ToglImportTextureGenerator* Atexgen, TSkewTexModellerProjectEvent Aprojector);
    ~TSkewTexModeller() override;

    const TFloat3d& sourcezero() const { return m_sourceZero; }
    const TFloat3d& targetZero() const { return m_targetZero; }
    ToglObjects* objects() const { return m_objects; }
    TSkewTexModellerMaterials& materials() { return *m_materials; }
    bool hasModeller() const { return m_modeller != nullptr; }

    void setZeros(const TFloat3d& AsourceZero, const TFloat3d& Atargetzero);
    virtual void initBuilding(TBuilding& Abuilding);
    std::unique_ptr<ToglObject> createBuildingObject(const TBuilding& Abuilding);
    void calcWalls(TBuilding& Abuilding, ToglObject& Aobject);
    void calcRoof(TBuilding& Abuilding, ToglObject& Aobject);
    void calcRoofFromDGM(TBuilding& Abuilding, ToglObject& Aobject);
    void calcRoofModelFromDGM(ToglObject& Aobject);
    void calcRoofModel(const TDBOutlines& Aoutlines, const TDBOutlines& Alines, ToglObject& Aobject);
    void calcRoofModelFromDGM(const TDBOutlines& Aoutlines, const TDBOutlines& Alines, ToglObject& Aobject);
    virtual std::unique_ptr<ToglObject> calcBuilding(TBuilding& Abuilding, bool AroofFromDGM);
    virtual void finishBuilding(ToglObject& Amodel);
    std::unique_ptr<ToglSceneNodeInterface> calcBuildings(TSkewTexBuildingsAbstractIterator& AbuildingsIt,
                                                          const TGUID& Aid, const std::string& Ainfo,
                                                          bool AroofFromDGM);
    virtual void finishBuildings(std::unique_ptr<ToglSceneNodeInterface>& scene);

    // The roof texture rendered from the orthophotos over the rectangle, named after the
    // generator's id; null when none can be made.
    static ToglMaterial* getRoofMaterial(ToglImportTextureGenerator& Atexturgenerator, const TFloat2d& Amin,
                                         const TFloat2d& Amax);

    // Lines of the wall textures of the modeller's current walls: the largest over the faces
    // of the smallest power of two not below the face height at 20 lines a unit, held
    // within 64 to 512; 0 when no face has a height.
    int32_t getWallTextureHeight(const TGeometry3D& Awall) const;
    // The key under which an area's picture is found: the texture file's resolved path in
    // upper case with "\" separators, or the facade photograph's id; empty without either.
    static std::string getImageKey(const TBuildingArea& Aarea);

private:
    TFloat2d toTarget(const TFloat2d& Apoint) const;
    double toTargetZ(double Az) const;
    ToglMaterial* defaultWallMaterial() const;
    ToglMaterial* defaultRoofMaterial() const;
    ToglMaterial* texturedMaterial(const std::string& Akey, std::unique_ptr<TBitmapMemory> Aimage) const;
    std::unique_ptr<TBitmapMemory> getAreaImage(const TBuildingArea& Aarea, int32_t Aheight, bool Aresample);
    ToglMaterial* getCombinedMaterial(const TBuilding& Abuilding, int32_t Aheight);
    ToglMaterial* getAreaMaterial(const TBuildingArea& Aarea, int32_t Aheight);
    ToglMaterial* getTextureMaterial(const TTexture& Atexture);
    // The engine vertex as mesh vertex, copied once per geometry; Aarea >= 0 remaps its U.
    int32_t copyVertex(const TGeometry3D& Ageometry, int32_t Aindex, int32_t Aarea, ToglObject& Aobject);
    void addEngineRoof(ToglObject& Aobject, ToglMaterial* Amaterial);
    void addOutlinesRoof(const TDBOutlines& Aoutlines, const TDBOutlines& Alines, ToglMaterial* Amaterial,
                         const TFloat2d& Amin, const TFloat2d& Amax, ToglObject& Aobject);

    TSkewTexModellerProjectEvent m_projector;
    std::unique_ptr<TMorvexBuildingModeller> m_modeller;
    std::unique_ptr<TSkewTexModellerMaterials> m_materials;
    std::unique_ptr<TDBSortIntIntMap> m_vertexMap;
    std::unique_ptr<TDBSortStringObjectMap> m_combinedTextures;
    TSkewTexImageManager* m_imageManager;
    TFloat3d m_sourceZero{};
    TFloat3d m_targetZero{};
    ToglObjects* m_objects;
    bool m_ownObjects;
    ToglImportTextureGenerator* m_textureGenerator;
};

} // namespace vx
