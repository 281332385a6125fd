#pragma once

// The reader of Wavefront OBJ files in the program's dialect (with its "#" extensions and
// the "d" line of reader settings) and the builder that turns its contents into meshes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/UDBAbstract.h"
#include "core/UDBFloat2d.h"
#include "core/UDBObject.h"
#include "core/UUtilsMatrix.h"
#include "geometry/UDBFloat3d.h"
#include "platform/Guid.h"
#include "scene/objects/UoglImportInterface.h"

namespace vx {

class ToglMatlib;
class ToglObject;
class ToglSceneNodeInterface;
class TParser;

// Texture coordinates of a file; v reads as 1 - v while invertV is set.
class ToglTexCoords : public TDBFloat2d {
    VX_CLASS(ToglTexCoords)
public:
    explicit ToglTexCoords(int32_t Aautoinc = 1024) : TDBFloat2d(Aautoinc) {}
    bool invertV() const { return m_invertV; }
    void setInvertV(bool Avalue) { m_invertV = Avalue; }
    void getUV(int32_t Aind, double& uu, double& vv) const;

private:
    bool m_invertV = true;
};

// A triangle (vc >= 1) or a line segment (vc < 1); indices as read, 0 for no texture.
struct ToglWavefrontGeometryData {
    int32_t va, vb, vc;
    int32_t ta, tb, tc;
};

// One "v/t" reference of a face line.
struct ToglWavefrontCorner {
    int32_t v = 0;
    int32_t t = 0;
};

class ToglWavefrontGeometry : public TDBAbstract {
    VX_CLASS(ToglWavefrontGeometry)
public:
    explicit ToglWavefrontGeometry(int32_t Aautoinc = 256)
        : TDBAbstract(sizeof(ToglWavefrontGeometryData), Aautoinc) {}
    int32_t add(int32_t AvA, int32_t AvB, int32_t AvC, int32_t AtA, int32_t AtB, int32_t AtC) {
        const ToglWavefrontGeometryData item{AvA, AvB, AvC, AtA, AtB, AtC};
        return addItem(&item);
    }
    const ToglWavefrontGeometryData& getItemData(int32_t Aind) const {
        return *static_cast<const ToglWavefrontGeometryData*>(getItem(Aind));
    }
};

// One run of faces under one material, with its texture mapping.
struct ToglWavefrontFaceData {
    char* material;
    int32_t mapmode;
    TFloat2d mapoffset;
    TFloat2d mapmul;
    ToglWavefrontGeometry* geometry;
};

class ToglWavefrontFaces : public TDBAbstract {
    VX_CLASS(ToglWavefrontFaces)
public:
    explicit ToglWavefrontFaces(int32_t Aautoinc = 16)
        : TDBAbstract(sizeof(ToglWavefrontFaceData), Aautoinc) {}
    ~ToglWavefrontFaces() override;
    void resetItem(void* Aitem) override;
    // A new group of that material; its 1-based index.
    int32_t add(std::string_view Amaterial);
    ToglWavefrontFaceData& getItemData(int32_t Aind) {
        return *static_cast<ToglWavefrontFaceData*>(getItem(Aind));
    }
    const ToglWavefrontFaceData& getItemData(int32_t Aind) const {
        return *static_cast<const ToglWavefrontFaceData*>(getItem(Aind));
    }
};

// Display flag of a content without a back-face culling line.
inline constexpr int32_t WAVEFRONT_BFCULL_UNSET = -1;

// One object of the file: its faces, or a reference to a prototype placed by a matrix, or
// neither (a grouping content that others name as parent).
class ToglWavefrontContent : public TObject {
    VX_CLASS(ToglWavefrontContent)
public:
    // AnameId is "name:id"; contents without a positive id count automaticObjectId down.
    ToglWavefrontContent(std::string_view AnameId, int64_t& automaticObjectId);
    ~ToglWavefrontContent() override;

    int64_t id() const { return m_id; }
    int64_t parent() const { return m_parent; }
    int64_t reference() const { return m_reference; }
    const std::string& name() const { return m_name; }
    bool flat() const { return m_flat; }
    void setFlat(bool Avalue) { m_flat = Avalue; }
    bool prototype() const { return m_prototype; }
    void setPrototype(bool Avalue) { m_prototype = Avalue; }
    const TMatrix& matrix() const { return m_matrix; }
    void setMatrix(const TMatrix& Amatrix) { m_matrix = Amatrix; }
    const TGUID& oId() const { return m_oId; }
    void setOId(const TGUID& Aid) { m_oId = Aid; }
    int32_t bfcull() const { return m_bfcull; }
    void setBfcull(int32_t Avalue) { m_bfcull = Avalue; }
    ToglSceneNodeInterface* scene() const { return m_scene; }
    void setScene(ToglSceneNodeInterface* Ascene) { m_scene = Ascene; }

    bool hasFaces() const { return m_faces && m_faces->hasData(); }
    bool isReference() const { return m_reference > 0; }
    bool isNull() const { return !hasFaces() && !isReference(); }
    // The ids as text; 0 when the text is no integer.
    void setParent(std::string_view Aid);
    void setReference(std::string_view Aid);
    void setName(const std::string& Aname) { m_name = Aname; }
    ToglWavefrontFaces& getFaces();
    const ToglWavefrontFaces* faces() const { return m_faces.get(); }

    // The whole name, or only its last blank-separated token.
    std::string getContentName(bool AtrimPath) const;
    // The name without its last token; empty for a one-token name.
    std::string getContentPath() const;
    // The node name of one name token: unquoted, without its "@" parameter part, trimmed.
    static std::string makeSubName(std::string_view Aname);
    static std::string trimParameters(std::string_view Aname);
    static std::string trimToParameters(std::string_view Aname);

private:
    int64_t m_id = 0;
    int64_t m_parent = 0;
    std::string m_name;
    bool m_flat = false;
    bool m_prototype = false;
    std::unique_ptr<ToglWavefrontFaces> m_faces;
    int64_t m_reference = 0;
    TMatrix m_matrix{};
    TGUID m_oId = GUID_NULL;
    int32_t m_bfcull = WAVEFRONT_BFCULL_UNSET;
    ToglSceneNodeInterface* m_scene = nullptr;
};

// A path of a content from its leaf token to its root token, each with the content that
// stands for it (or none).
struct ToglWavefrontContentsWayData {
    char* name;
    ToglWavefrontContent* content;
};

class ToglWavefrontContentsWay : public TDBAbstract {
    VX_CLASS(ToglWavefrontContentsWay)
public:
    explicit ToglWavefrontContentsWay(int32_t Aautoinc = 64)
        : TDBAbstract(sizeof(ToglWavefrontContentsWayData), Aautoinc) {}
    ~ToglWavefrontContentsWay() override;
    void resetItem(void* Aitem) override;
    int32_t add(std::string_view Aname, ToglWavefrontContent* Acontent);
    const ToglWavefrontContentsWayData& getItemData(int32_t Aind) const {
        return *static_cast<const ToglWavefrontContentsWayData*>(getItem(Aind));
    }
};

// The contents of a file in file order; owned.
class ToglWavefrontContents : public TDBObjectBase {
    VX_CLASS(ToglWavefrontContents)
public:
    explicit ToglWavefrontContents(int32_t Aautoinc = 64) : TDBObjectBase(Aautoinc) {}
    int32_t addContent(std::unique_ptr<ToglWavefrontContent> Acontent) { return add(Acontent.release()); }
    int32_t getContentCount() const { return maxind(); }
    ToglWavefrontContent* getContent(int32_t Aind) const {
        return static_cast<ToglWavefrontContent*>(getObject(Aind));
    }
    ToglWavefrontContent* search(int64_t Aid) const;
    ToglWavefrontContent* search(std::string_view Aname) const;
    ToglWavefrontContent* getParent(const ToglWavefrontContent& Acontent) const;
    // Marks what references name: a grouping content passes the mark to its children. Each
    // content is visited once over all references, so parent cycles end and the marking
    // takes time in proportion to the contents.
    void markPrototypes();
    void getWay(ToglWavefrontContent& Acontent, ToglWavefrontContentsWay& way) const;
    // Calls Avisit for every non-grouping content at or below Acontent through parent
    // links, each content once.
    template <class Visit>
    void visitDescendants(ToglWavefrontContent& Acontent, const Visit& Avisit) const;

private:
    // Indices of the contents by the parent id they name, in list order.
    using TChildIndex = std::unordered_map<int64_t, std::vector<int32_t>>;
    TChildIndex childIndex() const;
    // Depth first from the content at Aind, without recursion, so that any depth of groups
    // is walked; contents already visited are passed over.
    void walk(int32_t Aind, const TChildIndex& Achildren, std::vector<char>& visited,
              const std::function<void(ToglWavefrontContent&)>& Avisit) const;
};

template <class Visit>
void ToglWavefrontContents::visitDescendants(ToglWavefrontContent& Acontent, const Visit& Avisit) const {
    std::vector<char> visited(static_cast<size_t>(maxind()) + 1, 0);
    walk(getIndex(&Acontent), childIndex(), visited, Avisit);
}

// The corners of a face group already made into mesh vertices: file vertex and texture
// coordinates to mesh vertex, found by binary search.
struct ToglWavefrontObjectIndexBufferData {
    int32_t vert;
    double tu;
    double tv;
    int32_t vind;
};

class ToglWavefrontObjectIndexBuffer {
public:
    void reserve(size_t Acount) { m_items.reserve(m_items.size() + Acount); }
    void add(int32_t Avert, double Atu, double Atv) { m_items.push_back({Avert, Atu, Atv, 0}); }
    void sort();
    void clear() { m_items.clear(); }
    // The first record of that vertex whose coordinates lie within 1e-8; null when none.
    ToglWavefrontObjectIndexBufferData* search(int32_t Avert, double Atu, double Atv);

private:
    std::vector<ToglWavefrontObjectIndexBufferData> m_items;
};

class ToglWavefront : public TObject {
    VX_CLASS(ToglWavefront)
public:
    // Asplit: "g" lines open contents as "o" lines do.
    explicit ToglWavefront(bool Asplit);
    ~ToglWavefront() override;

    // Reads the file into the contents: 0 when all was read, 11 when it cannot be opened,
    // 13 when reading broke off (what was read stays), among others at a number beyond
    // single precision (an error names the file and the line).
    int32_t loadFromASCII(const std::string& Afilename);

    const std::string& filename() const { return m_filename; }
    const std::string& specials() const { return m_specials; }
    ToglMatlib& matlib() { return *m_matlib; }
    ToglWavefrontContents& contents() { return *m_contents; }
    const TDBFloat3d& vertices() const { return *m_vertices; }
    ToglTexCoords& texcoords() { return *m_texcoords; }

    // Faces dropped since the last call because they name vertices the file lacks.
    int32_t takeDroppedFaces();

    // The mesh of a content with faces, its points through AtransformVertex; null (and a
    // warning) for a content without faces.
    std::unique_ptr<ToglObject> getObject(const ToglWavefrontContent& Acontent,
                                          ToglImportTextureGeneratorInterface* Atexturegen,
                                          const ToglTransformVertexFunc& AtransformVertex,
                                          const ToglMakeMaterialFunc& AonMakeMaterial);
    // The placement of an instance content for prototypes built with the axis order only:
    // the frame's linear steps (axis order, scale, plan rotation) around the content's
    // matrix, and its translation through AtransformVertex.
    void getMatrix(const ToglWavefrontContent& Acontent, const ToglTransformVertexFunc& AtransformVertex,
                   TMatrix& matrix) const;
    // The box of every point of the contents that are no prototypes, an instance by the
    // prototypes it places; false (box unchanged) without any.
    bool getBounding(const ToglTransformVertexFunc& AtransformVertex, TBBox3d& bounding);

    // Import settings, written by "d" lines and by the importer.
    int32_t m_sequence = 0;
    TFloat3d m_importzero{};
    TFloat3d m_importpan{};
    TFloat3d m_importscale{1.0, 1.0, 1.0};
    double m_importalphaxy = 0.0;
    bool m_fullexpand = true;
    bool m_extnormals = true;
    bool m_optimize = true;
    int32_t m_dirfaces = 3;
    bool m_dirnormals = false;
    double m_sharpEdges = 30.0;

private:
    class TReader;
    ToglMaterial* getFaceMaterial(const std::string& Aname, int32_t Abfcull,
                                  ToglImportTextureGeneratorInterface* Atexgen,
                                  const ToglMakeMaterialFunc& AonMakeMaterial);
    void getCornerUV(const ToglWavefrontFaceData& Agroup, int32_t At, double& uu, double& vv) const;
    void applySpecials(const std::string& Atext);
    // Texture files named relative to the model's folder get that folder, so that textures
    // load whatever the process's working folder is.
    void anchorTextures();
    // The axis order alone, as prototypes are built.
    void orderAxes(TFloat3d& vertex) const;

    ToglWavefrontObjectIndexBuffer m_buffer;
    std::string m_filename;
    bool m_split;
    std::string m_specials;
    std::unique_ptr<ToglMatlib> m_matlib;
    std::unique_ptr<TDBFloat3d> m_vertices;
    std::unique_ptr<ToglTexCoords> m_texcoords;
    std::unique_ptr<ToglWavefrontContents> m_contents;
    int32_t m_droppedFaces = 0;
};

} // namespace vx
