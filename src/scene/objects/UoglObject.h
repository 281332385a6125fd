#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/UBBox.h"
#include "core/UDBAbstract.h"
#include "core/UUtilsMatrix.h"
#include "core/UoglColor.h"
#include "core/UoglMetadataInterface.h"
#include "geometry/UDBOutlineAbstract.h"
#include "scene/objects/UoglObjectIndices.h"
#include "scene/objects/UoglVertices.h"

namespace vx {

class TDBDGM;
class TDBOutlines;
class TDXFFile;
class TDBSortInt;
class TMesh;
class ToglInstanzStatic;
class ToglMaterial;
class ToglImportTextureGeneratorInterface;

// Face types of mesh items; operations pass over items of any other type.
inline constexpr int32_t OGL_FACE_LINES = 0;
inline constexpr int32_t OGL_FACE_TRIANGLES = 1;

// Bit 0 of an object's tag: the object may be exported.
inline constexpr int32_t OGL_TAG_EXPORT = 1;

// Items of index lists stay within what a 16-bit index buffer can address.
inline constexpr int64_t OGL_ITEM_CAPACITY = 0x10000;

// One item of a mesh: a primitive kind, its material (one use counted for the item) and
// its own index list.
struct ToglObjectData {
    int32_t typ;
    ToglMaterial* material;
    ToglObjectIndices* indices;

    // Releases the present material, takes a use of Amaterial (either may be null).
    void setMaterial(ToglMaterial* Amaterial);
    // A triangle item with entries.
    bool isVREMesh() const { return typ == OGL_FACE_TRIANGLES && indices->hasData(); }
};
static_assert(sizeof(ToglObjectData) == 24);

// The mesh of the 3-D model: one vertex list and items that each draw line segments or
// triangles with one material over it. Bounds are what the last calcBounding, load or
// assign left; editing does not keep them up to date.
class ToglObject : public TDBAbstract {
    VX_CLASS(ToglObject)
public:
    explicit ToglObject(int32_t Aautoinc = 8);
    // Aobject moved by Amatrix, with its bounds computed.
    ToglObject(const ToglObject& Aobject, const TMatrix& Amatrix, int32_t Aautoinc);
    // Empties the object, then tells the current render engine, then frees the rest.
    ~ToglObject() override;

    int32_t oid() const { return m_oid; }
    void setOid(int32_t Aoid) { m_oid = Aoid; }
    int32_t tag() const { return m_tag; }
    void setTag(int32_t Atag) { m_tag = Atag; }
    int32_t usecount() const { return m_usecount; }
    ToglVertices& vertices() { return *m_vertices; }
    const ToglVertices& vertices() const { return *m_vertices; }
    ToglMetadataInterface* metadata() const { return m_metadata.get(); }

    // Releases every item (its material and index list), empties the vertices and zeroes
    // the bounds; id, tag, use count and metadata stay.
    void reset() override;
    void resetItem(void* Aitem) override;
    // A copy of Asource (a ToglObject): this object is emptied first, then takes the
    // vertices, an item per source item with the same material, the bounds and a clone of
    // the metadata.
    void assign(const TDBAbstract& Asource) override;
    bool hasData() const { return TDBAbstract::hasData() && m_vertices->hasData(); }
    std::unique_ptr<ToglObject> clone() const;
    void use() { ++m_usecount; }
    void unuse() { --m_usecount; }
    static int32_t getObjectId(const ToglObject* Aobj) { return Aobj ? Aobj->m_oid : 0; }
    // One line per item on standard output: number, entry count and material.
    void dump() const;

    ToglObjectData* getItemData(int32_t Aind) { return static_cast<ToglObjectData*>(getItem(Aind)); }
    const ToglObjectData* getItemData(int32_t Aind) const {
        return static_cast<const ToglObjectData*>(getItem(Aind));
    }
    ToglObjectIndices& getItemIndices(int32_t Aind) const { return *getItemData(Aind)->indices; }
    ToglObjectData* getItems() { return static_cast<ToglObjectData*>(getDataPtr()); }
    const ToglObjectData* getItems() const { return static_cast<const ToglObjectData*>(getDataPtr()); }

    // The first item of the face type whose material has Amaterial's id; 0 when none.
    int32_t searchItem(int32_t Afacetype, const ToglMaterial* Amaterial) const;
    // A new item with an empty index list; takes no use of the material.
    int32_t newItem(int32_t Afacetype, ToglMaterial* Amaterial);
    // Takes a use of Amaterial and adds a new item.
    int32_t addAndUse(int32_t Afacetype, ToglMaterial* Amaterial);
    // The first item of that face type and material, else a new one.
    int32_t addTypedAndUse(int32_t Afacetype, ToglMaterial* Amaterial);

    // 0: 1; 1: vertices; 2: line segments; 3: triangles; 4: index entries; else 0.
    int32_t getCount(int32_t Acount) const;
    // The entries of all triangle items one after another (owned by the caller).
    std::unique_ptr<ToglObjectIndices> getCombinedIndices() const;
    // The vertices that share a segment or triangle with vertex Aind; null when none does.
    std::unique_ptr<TDBSortInt> getVertexEdgeIndices(int32_t Aind) const;
    bool hasMaterial(const ToglMaterial* Amaterial) const;
    // Adds the material id of every item to mids.
    void getMaterialsTo(TDBSortInt& mids) const;
    // The single item's colour (red in the low byte); white for any other item count.
    int32_t getDefaultColor() const;
    // False when appending Acount copies of Aobject would take an item that Aobject's
    // items merge into beyond 65536 entries.
    bool hasCapacity(const ToglObject& Aobject, int32_t Acount) const;

    // Box and sphere around all vertices.
    void calcBounding();
    TBBox3d& getBoundBox() { return m_boundbox; }
    const TBBox3d& getBoundBox() const { return m_boundbox; }
    TBoundingSphere& getBoundSphere() { return m_boundsphere; }
    const TBoundingSphere& getBoundSphere() const { return m_boundsphere; }
    // The box around the vertices that item Aind uses (zero corners when it has none).
    TBBox3d getBoundBox(int32_t Aind) const;
    void checkBounding() const {}

    bool hasMetadata() const { return m_metadata != nullptr; }
    void setMetadata(std::unique_ptr<ToglMetadataInterface> Ametadata) { m_metadata = std::move(Ametadata); }
    std::string tryGetCaption() const;
    std::string tryGetCaption(const std::string& Adefault) const;

    // Line items as polylines (one per run of segments that continue one another) and
    // triangle items as polyface meshes, placed by Amatrix when given; with
    // AmaterialLayer each item on a layer named after its material (after Alayer and a
    // blank when Alayer is not empty). Always true.
    bool writeToDXF(TDXFFile& Adxf, const TMatrix* Amatrix, bool AmaterialLayer,
                    const std::string& Alayer) const;
    void setExportAllowed(bool Aenable);
    bool isExportAllowed() const { return (m_tag & OGL_TAG_EXPORT) != 0; }

    // Every item gets the registry's material of Acolor (its own texture when
    // AuseTexture); a translucent colour switches alpha blending on.
    void recolor(const ToglColor& Acolor, bool AuseTexture);
    // Every item gets its material with the alpha scaled by Aalpha.
    void retransparency(double Aalpha);

    // Appends Avertices and Aindizes (shifted past the present vertices) to item Aind.
    void addMesh(int32_t Aind, const ToglVertices& Avertices, const ToglObjectIndices& Aindizes);
    // Appends Aobject; its items merge into items of the same face type and material.
    void addObject(const ToglObject& Aobject);
    // The same with Aobject's positions moved by Amatrix.
    void addObject(const ToglObject& Aobject, const TMatrix& Amatrix);

    // The plan footprint of the triangle items and the plan polylines of the line items,
    // added to outlines as AoutlineClass; coverage and area of the footprint. The forms with
    // a matrix place the object first.
    void addToOutlines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) const;
    void addToOutlines(const TMatrix& Amatrix, TDBOutlines& outlines, TDBOutlineClass AoutlineClass) const;
    void addToLines(TDBOutlines& outlines, TDBOutlineClass AoutlineClass) const;
    void addToLines(const TMatrix& Amatrix, TDBOutlines& outlines, TDBOutlineClass AoutlineClass) const;
    double getCoverage() const;
    double getCoverage(const TMatrix& Amatrix) const;
    double getArea() const;
    double getArea(const TMatrix& Amatrix) const;

    // Only item Aind of Aobject, as a new item here, with each vertex it uses copied once;
    // its number, 0 for an item that is neither lines nor triangles.
    int32_t addObject(const ToglObject& Aobject, int32_t Aind);
    // Aobject once per visible instance (all, or those numbered Astart to Aend), each
    // copy moved by its instance's matrix; every item of Aobject becomes one new item.
    void addObject(const ToglObject& Aobject, const ToglInstanzStatic& Ainstances);
    void addObject(const ToglObject& Aobject, const ToglInstanzStatic& Ainstances, int32_t Astart,
                   int32_t Aend);
    // The part of Aobject (moved by Amatrix, or by each visible instance) that reaches
    // into the plan box: whole primitives, never clipped.
    void addObject(const ToglObject& Aobject, const TBBox3d& Aboundbox);
    void addObject(const ToglObject& Aobject, const TMatrix& Amatrix, const TBBox3d& Aboundbox);
    void addObject(const ToglObject& Aobject, const ToglInstanzStatic& Ainstances, const TBBox3d& Aboundbox);

    // Removes the segments and triangles using vertex Aind, then the vertex itself.
    void deleteVertexIndex(int32_t Aind);

    // Geometry of the finished mesh; only triangle items take part, except in optimize.
    // Normals of the vertices that triangles use, from their faces; AextendedMode also
    // smooths across vertices at the same place whose faces lie within Aalpha degrees
    // (either way round).
    void calcNormals(bool AnormalNegation, bool AextendedMode, double Aalpha);
    // Turns every triangle round and every normal the other way.
    void negation();
    // Welds equal vertices (position, normal, texture coordinates) and drops vertices no
    // item uses, renumbering every item.
    void optimize();
    // Simplifies an all-triangle mesh within Adeviation through the engine, then welds,
    // recomputes the normals and the bounds.
    void meshOptimize(double Adeviation);
    // Removes the triangles that run clockwise in plan; true when there was one.
    bool deleteNegativeTriangles();
    // The height of the first triangle that holds the plan point (height keeps the larger
    // of the two); false and -1.7e308 when none does.
    bool calcHeight(const TFloat2d& App, double& height) const;
    // Signed volume of the triangles, positive for a closed mesh facing outwards.
    double getVolume() const;
    double getVolume(const TMatrix& Amatrix) const;

    // Adds each triangle item as a mesh of Adgm, its vertices (moved by Amatrix when given)
    // appended under the ids that follow the ground model's present vertex count, once per
    // item that uses them.
    bool writeToDGM(TDBDGM& Adgm, const TMatrix* Amatrix) const;

    // The engine mesh of the triangles, built on first need and kept until the next change;
    // null for an object without data.
    TMesh* tryGetMesh();
    void releaseMesh();

    // The mesh block of the current stream version.
    void writeToStream(TDataStreamInterface& Astream) const override;
    // Appends a mesh block of the stream's version. Loading stops at the first value that
    // does not arrive, keeping the complete items before it; an item naming a vertex the
    // object does not have is refused with error 13. The caller checks the stream.
    void loadFromStream(TDataStreamInterface& Astream) override;
    // From an "OBJECT" entry of the opened resource files.
    bool loadFromResource(const std::string& AresourceId);
    // From a stream file with header.
    bool loadFromStreamFile(const std::string& Astreamfile);
    // Through the importer registered for the file's kind.
    bool loadFromFile(const std::string& Afilename, ToglImportTextureGeneratorInterface* AtextureGenerator);
    // The nominal size of a library object from its "Geometry" parameters; false (sizes 0)
    // unless all three lengths are there.
    static bool getSizeFromResource(const std::string& AresourceId, double& sizex, double& sizey,
                                    double& sizez);
    // The box of that size centred on the origin (also when the sizes are missing).
    static bool getSizeFromResource(const std::string& AresourceId, TBBox3d& bounding);

private:
    // Appends Aobject's items, their entries shifted by Aoffset.
    void addItemsOf(const ToglObject& Aobject, int32_t Aoffset);
    // Gives every item the material Amake makes from its present one.
    template <class Make>
    void rematerial(const Make& Amake);
    void loadBounds(TDataStreamInterface& Astream);
    // The items of a mesh block; false after a failed or refused one.
    void loadItems(TDataStreamInterface& Astream);

    int32_t m_oid = 0;
    int32_t m_tag = OGL_TAG_EXPORT;
    int32_t m_usecount = 0;
    std::unique_ptr<ToglVertices> m_vertices;
    TBoundingSphere m_boundsphere;
    TBBox3d m_boundbox;
    std::unique_ptr<TMesh> m_mesh;
    std::unique_ptr<ToglMetadataInterface> m_metadata;
};

// Reads the entry AresourceId of type Atype from the opened resource files through Aload,
// in the stream form with header. A missing or damaged entry gives false and logs
// "IDS_app_streamload_obj_res" with the id (nothing for an empty id): what was read of a
// damaged one is never passed off as a load.
bool loadFromResourceEntry(const std::string& AresourceId, uint16_t Atype,
                           const std::function<void(TDataStreamInterface&)>& Aload);

} // namespace vx
