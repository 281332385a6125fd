/*
 * Writes a mesh object's line and triangle items into a DXF drawing, as 3-D polylines and as
 * polyface meshes over their own vertex numbers. Items go out in stored order; each can first
 * switch the layer after its material, and an item of another kind writes no entity. Stored
 * entries count vertices from 0, while vertex access and the numbers inside a DXF mesh count from
 * 1. A separate look-up gives the metadata of a mesh object to whoever builds the drawing's
 * blocks.
 */
#include "scene/objects/UoglObjectDXF.h"

#include "core/UDBSort.h"
#include "formats/dxf/UDXFFile.h"
#include "formats/dxf/UDXFFileOutlineHelper.h"
#include "scene/objects/UoglMaterial.h"
#include "scene/objects/UoglObject.h"

namespace vx {

TDXFObjectMetadataLookup oglObjectMetadataLookup() {
    return [](const TObject* Aobject) -> const ToglMetadataInterface* {
        const auto* object = dynamic_cast<const ToglObject*>(Aobject);
        return object ? object->metadata() : nullptr;
    };
}

namespace {

// Here k is the 1-based number of a segment's first entry, and after k += 2 the end of the segment
// just passed is entries[k - 2]. Entries 0 1 1 2 4 5 give one polyline through 0, 1, 2 and a
// second through 4, 5. The bound count - 1 leaves out a last entry without a partner.
void writeLines(const ToglObjectIndices& Aindices, int32_t Acolor, const auto& Apoint,
                TDXFFileOutlineHelper& Ahelper) {
    const int32_t count = Aindices.maxind();
    const int32_t* entries = Aindices.getItems();
    int32_t k = 1;
    while (k <= count - 1) {
        Ahelper.polyLineEnter3d(0, Acolor, -1);
        Ahelper.polyLinePoint(Apoint(entries[k - 1]));
        k += 2;
        // Segments that start where the last one ended continue the same polyline.
        while (k <= count - 1 && entries[k - 1] == entries[k - 2]) {
            Ahelper.polyLinePoint(Apoint(entries[k - 2]));
            k += 2;
        }
        Ahelper.polyLinePoint(Apoint(entries[k - 2]));
        Ahelper.polyLineEnd(false);
    }
}

} // namespace

bool ToglObject::writeToDXF(TDXFFile& Adxf, const TMatrix* Amatrix, bool AmaterialLayer,
                            const std::string& Alayer) const {
    // A placed object is tested against the drawing's box where it stands.
    TBBox3d box = m_boundbox;
    if (Amatrix)
        box.init(m_boundbox, *Amatrix);
    auto point = [&](int32_t Astored) {
        TFloat3d p;
        if (Amatrix)
            m_vertices->getVertex(Astored + 1, *Amatrix, p);
        else
            m_vertices->getVertex(Astored + 1, p);
        return p;
    };
    TDBSortInt distinct(4096);
    for (int32_t i = 1; i <= maxind(); ++i) {
        const ToglObjectData& item = *getItemData(i);
        // Without AmaterialLayer the layer the caller has set stays in force and Alayer is not
        // read.
        if (AmaterialLayer) {
            const std::string info = item.material ? item.material->getInfo() : std::string();
            Adxf.setLayer(Alayer.empty() ? info : Alayer + " " + info);
        }
        const ToglObjectIndices& indices = *item.indices;
        if (item.typ == OGL_FACE_LINES) {
            const bool white = !item.material || item.material->color().isWhite(0.001);
            writeLines(indices, white ? -1 : item.material->color().geti(true), point, Adxf.polyhelper());
            continue;
        }
        if (item.typ != OGL_FACE_TRIANGLES)
            continue;
        // The distinct vertices in ascending order; a vertex's mesh number is its position.
        const int32_t count = indices.maxind();
        const int32_t* entries = indices.getItems();
        // searchIndex below needs the list sorted and free of doubles. Entries 4 8 6 8 4 7 become
        // 4 6 7 8, so the faces read 1 4 2 and 4 1 3.
        distinct.clear();
        distinct.checkDimension(count);
        distinct.setManualsort(true);
        for (int32_t k = 0; k < count; ++k)
            distinct.add(entries[k]);
        distinct.setManualsort(false);
        distinct.sort();
        distinct.deleteDouble();
        // Integer division drops an incomplete triangle: 7 entries give 2 faces.
        const int32_t triangles = count / 3;
        if (!Adxf.meshEnter(box, distinct.maxind(), triangles))
            continue;
        for (int32_t v = 1; v <= distinct.maxind(); ++v)
            Adxf.meshVertex(point(distinct.getItemData(v)));
        for (int32_t t = 0; t < triangles; ++t)
            Adxf.meshTriangle(distinct.searchIndex(entries[3 * t]), distinct.searchIndex(entries[3 * t + 1]),
                              distinct.searchIndex(entries[3 * t + 2]));
        Adxf.meshEnd();
    }
    return true;
}

} // namespace vx
