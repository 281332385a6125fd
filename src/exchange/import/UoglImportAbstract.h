#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "scene/objects/UoglImportInterface.h"

namespace vx {

class TDBDGMMesh;
class TDBDGMVertices;
class ToglObject;

// The storage of the import options, and what the importers of triangulated survey data
// and drawings share: filling a mesh item from a run of source vertex references, finishing
// a mesh, the untextured import material and the bounding queries.
class ToglImportAbstract : public ToglImportInterface {
    VX_CLASS(ToglImportAbstract)
public:
    explicit ToglImportAbstract(const ToglImportSettings& Asettings);

    int32_t sequence() const override { return m_sequence; }
    void setSequence(int32_t Avalue) override { m_sequence = Avalue; }
    TFloat3d importzero() const override { return m_importzero; }
    void setImportzero(const TFloat3d& Avalue) override { m_importzero = Avalue; }
    TFloat3d importpan() const override { return m_importpan; }
    void setImportpan(const TFloat3d& Avalue) override { m_importpan = Avalue; }
    TFloat3d importscale() const override { return m_importscale; }
    void setImportscale(const TFloat3d& Avalue) override { m_importscale = Avalue; }
    double importalphaxy() const override { return m_importalphaxy; }
    void setImportalphaxy(double Avalue) override { m_importalphaxy = Avalue; }
    int32_t dirfaces() const override { return m_dirfaces; }
    void setDirfaces(int32_t Avalue) override;
    bool dirnormals() const override { return m_dirnormals; }
    void setDirnormals(bool Avalue) override { m_dirnormals = Avalue; }
    bool extnormals() const override { return m_extnormals; }
    void setExtnormals(bool Avalue) override { m_extnormals = Avalue; }
    bool fullexpand() const override { return m_fullexpand; }
    void setFullexpand(bool Avalue) override { m_fullexpand = Avalue; }
    bool optimize() const override { return m_optimize; }
    void setOptimize(bool Avalue) override { m_optimize = Avalue; }
    double sharpEdges() const override { return m_sharpEdges; }
    void setSharpEdges(double Avalue) override { m_sharpEdges = Avalue; }

    // Only the OBJ and IFC importers deliver single objects.
    bool load(const TGUID&, const std::string&, ToglObject&) override { return false; }
    using ToglImportInterface::load;
    using ToglImportInterface::setBIMSingleTarget;

    // The folder of the source file with its trailing separator; empty without one.
    const std::string& path() const { return m_path; }

protected:
    // Source vertex Aref, read into vertex; false when the source has no such vertex.
    using TImportSourceVertexFunc = std::function<bool(int32_t Aref, TFloat3d& vertex)>;

    // Fills item Aitem of object_ with the Acount triangles of the reference run Arefs
    // (three per triangle): every vertex through the global transform, texture coordinates
    // from its plan position, each source vertex once when Ashare, oriented by dirfaces.
    // A vertex that cannot be read or transformed empties the vertices and the item's
    // indices and gives false.
    bool fillMesh(ToglObject& object_, int32_t Aitem, const int32_t* Arefs, int32_t Acount,
                  const TImportSourceVertexFunc& AsourceVertex, bool Ashare) const;
    // The same over a triangle mesh (type 1; others fill nothing) whose references are
    // vertex ids of Avertices.
    bool fillMesh(ToglObject& object_, int32_t Aitem, const TDBDGMMesh& Amesh,
                  const TDBDGMVertices& Avertices, bool Ashare) const;
    // Adds the triangle of vertices Aa, Ab, Ac to item Aitem, turned as dirfaces says: by
    // plan area (1), as given (2), otherwise reversed.
    void addOrientedTriangle(ToglObject& object_, int32_t Aitem, int32_t Aa, int32_t Ab, int32_t Ac) const;
    // Every vertex of Avertices for a bounding query.
    static void eachVertex(const TDBDGMVertices& Avertices, const ToglTransformVertexFunc& Apoint);
    // Normals, welding when fullexpand or optimize, bounds.
    void finishObject(ToglObject& object_) const;
    // A new triangle item with the registered untextured material of Acolor, after the
    // material hook.
    int32_t addColorItem(ToglObject& object_, const ToglColor& Acolor) const;
    // The box of every point the transform accepts; the origin box when none (result true).
    // Without data the origin box and false.
    static bool boundingOf(bool AhasData,
                           const std::function<void(const ToglTransformVertexFunc&)>& AeachPoint,
                           const ToglTransformVertexFunc& Atransform, TBBox3d& bounding);

private:
    std::string m_path;
    int32_t m_sequence = 0;
    TFloat3d m_importzero{};
    TFloat3d m_importpan{};
    TFloat3d m_importscale{1.0, 1.0, 1.0};
    double m_importalphaxy = 0.0;
    int32_t m_dirfaces = 3;
    bool m_dirnormals = false;
    bool m_extnormals = true;
    bool m_fullexpand = true;
    bool m_optimize = true;
    double m_sharpEdges = 30.0;
};

} // namespace vx
