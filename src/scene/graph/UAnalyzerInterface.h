#pragma once

// Descends a scene tree (or a branch of it) to the meshes it places, skipping hidden or
// refused parts and rejecting whole boxes before any triangle is read. What an analyser does
// with boxes and objects is its own (a ray, a plane, a projection); callers can veto scene
// nodes, objects and contents on the way.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/UBBox.h"
#include "core/UUtilsMatrix.h"
#include "platform/Guid.h"
#include "scene/graph/UoglContentInterface.h"
#include "scene/objects/UoglObject.h"

namespace vx {

class ToglContents;
class ToglInstanzStatic;
class ToglNode;
class ToglSceneNodeInterface;

// Whether element Aind (0 for the element itself) of Acontent takes part.
using TAnalyzerInterfaceAllowContentEvent = std::function<bool(TObject* Acontent, int32_t Aind)>;
// The context reported with a hit on Acontent (Asubcontent inside a collapsed group).
using TAnalyzerInterfaceGetContext = std::function<TGUID(
    const TGUID& Acontext, ToglContentInterface* Acontent, ToglContentInterface* Asubcontent)>;

// The vertex positions of one placed object in double precision, in a buffer that keeps
// its memory from object to object.
class TAnalyzerTransform : public TObject {
    VX_CLASS(TAnalyzerTransform)
public:
    // Positions of all of Aobject's vertices moved by Amatrix. A buffer too short grows to
    // the vertex count or by half its length, whichever is more; it never shrinks, so
    // entries past the vertex count are left over from earlier objects.
    void transform(const ToglObject& Aobject, const TMatrix& Amatrix);
    const std::vector<TFloat3d>& buffer() const { return m_buffer; }

private:
    std::vector<TFloat3d> m_buffer;
};

class TAnalyzerInterface : public TObject {
    VX_CLASS(TAnalyzerInterface)
public:
    TAnalyzerInterface();
    ~TAnalyzerInterface() override;
    TAnalyzerInterface(const TAnalyzerInterface&) = delete;
    TAnalyzerInterface& operator=(const TAnalyzerInterface&) = delete;

    // What is being analysed while the walk runs, what was analysed last afterwards. The
    // object is null while a box stands for a content; the sub-content is the member of
    // a collapsed group whose hits count for the group.
    ToglObject* obj() const { return m_object; }
    ToglContentInterface* content() const { return m_content; }
    ToglContentInterface* subcontent() const { return m_subcontent; }
    ToglSceneNodeInterface* scene() const { return m_scene; }
    const TGUID& context() const { return m_context; }
    void setContext(const TGUID& Acontext) { m_context = Acontext; }
    // Stop the walk at the first element below which a hit was accepted.
    bool finishOnFirst() const { return m_finishOnFirst; }
    void setFinishOnFirst(bool Afinish) { m_finishOnFirst = Afinish; }

    // Lets the caller veto a node or mesh before the walk enters it.
    const ToglAllowContentFunc& onSetScene() const { return m_onSetScene; }
    void setOnSetScene(ToglAllowContentFunc Aevent) { m_onSetScene = std::move(Aevent); }
    const ToglAllowContentFunc& onSetObject() const { return m_onSetObject; }
    void setOnSetObject(ToglAllowContentFunc Aevent) { m_onSetObject = std::move(Aevent); }
    // Takes the place of the visibility test (nocheckVisibility lets hidden things in).
    const TAnalyzerInterfaceAllowContentEvent& onAllowContent() const { return m_onAllowContent; }
    void setOnAllowContent(TAnalyzerInterfaceAllowContentEvent Aevent) {
        m_onAllowContent = std::move(Aevent);
    }
    // Kept for analysers that report contexts of their own; the walk does not call it.
    const TAnalyzerInterfaceGetContext& onGetContext() const { return m_onGetContext; }
    void setOnGetContext(TAnalyzerInterfaceGetContext Aevent) { m_onGetContext = std::move(Aevent); }

    // Makes Aobject current; the answer of the set-object callback (true without one or
    // without an object).
    bool setObject(ToglObject* Aobject);
    // setObject, then, when the object may be analysed, its vertices placed by Amatrix
    // into the transform buffer; false for a refused or missing object.
    bool setObjectMatrix(ToglObject* Aobject, const TMatrix& Amatrix);

    // The allow-content callback's answer, else the visibility test.
    virtual bool allowContent(TObject* Acontent, int32_t Aind);
    // A node's data answers its visible flag, an instance list that of instance Aind;
    // anything else is visible.
    static bool checkVisibility(TObject* Acontent, int32_t Aind);
    static bool nocheckVisibility(TObject* Acontent, int32_t Aind);

    // Whether anything inside Aboundbox can count; walks test every box before going in.
    virtual bool checkBoundBox(const TBBox3d& Aboundbox) = 0;
    // An object placed by Amatrix, an object in its own coordinates, a box standing for a
    // content. All analyse operations answer whether a hit was accepted below them.
    virtual bool analyze(ToglObject* Aobject, const TMatrix& Amatrix) = 0;
    virtual bool analyze(ToglObject* Aobject) = 0;
    virtual bool analyze(const TBBox3d& Aboundbox) = 0;
    virtual bool analyze(ToglSceneNodeInterface* Ascene);

    // Any element of a scene: an object, a content, a content list, a node's data or a
    // scene node; false for anything else.
    bool analyze(TObject* Aobject);
    // One content; a collapsed group is analysed member by member on its own behalf.
    bool analyze(ToglContentInterface* Acontent);
    // A content list: groups are walked into whether collapsed or not.
    bool analyze(ToglContents* Acontents);
    // The same, only contents whose tag shares a bit with Avisuals.
    bool analyze(ToglContents* Acontents, int32_t Avisuals);
    // A node's data, unless it is hidden or moves with the eye point.
    bool analyze(ToglNode* Anode);
    // The scene node's data, then its children in order.
    bool analyzeScene(ToglSceneNodeInterface* Ascene);

protected:
    // Positions of the object last placed by setObjectMatrix.
    const std::vector<TFloat3d>& transformed() const { return m_transform->buffer(); }

    // Makes Aobject current and hands every complete index triple of its triangle items,
    // placed by Amatrix when one is given, to Atriangle(A, B, C), which answers whether the
    // triangle was a hit. Triples pointing past the vertices (a damaged mesh) are passed
    // over; with AstopItemOnHit the rest of an item is skipped after its first hit. False
    // for a refused or missing object, else whether any triangle was a hit.
    template <class Triangle>
    bool analyzeTriangles(ToglObject* Aobject, const TMatrix* Amatrix, bool AstopItemOnHit,
                          const Triangle& Atriangle);

    // The answer a box's state gives by itself to a box test (an empty box holds nothing,
    // an infinite one everything); false when only its corners can tell.
    static bool isDecidedByState(const TBBox3d& Aboundbox, bool& answer);

    ToglObject* m_object = nullptr;
    ToglContentInterface* m_content = nullptr;
    ToglContentInterface* m_subcontent = nullptr;
    ToglSceneNodeInterface* m_scene = nullptr;
    TGUID m_context{};
    bool m_finishOnFirst = false;

private:
    bool analyzeList(ToglContents* Acontents, const int32_t* Avisuals);
    // The members of a collapsed group, each as the sub-content of the current content.
    bool analyzeMembers(ToglContents* Amembers);
    // One content that is no group, by its kind.
    bool analyzeContent(ToglContentInterface* Acontent);
    bool analyzeInstances(ToglObject* Aobject, ToglInstanzStatic& Ainstances);

    std::unique_ptr<TAnalyzerTransform> m_transform;
    ToglAllowContentFunc m_onSetScene;
    ToglAllowContentFunc m_onSetObject;
    TAnalyzerInterfaceAllowContentEvent m_onAllowContent;
    TAnalyzerInterfaceGetContext m_onGetContext;
};

template <class Triangle>
bool TAnalyzerInterface::analyzeTriangles(ToglObject* Aobject, const TMatrix* Amatrix, bool AstopItemOnHit,
                                          const Triangle& Atriangle) {
    if (Amatrix ? !setObjectMatrix(Aobject, *Amatrix) : (!setObject(Aobject) || !Aobject))
        return false;
    const std::vector<TFloat3d>* placed = Amatrix ? &transformed() : nullptr;
    const ToglVertexData* vertices = Aobject->vertices().getItems();
    const auto position = [&](int32_t Aind) {
        return placed ? (*placed)[static_cast<size_t>(Aind)] : vertices[Aind].getVertex3d();
    };
    const int64_t vertexCount = Aobject->vertices().maxind();
    bool result = false;
    for (int32_t item = 1; item <= Aobject->maxind(); ++item) {
        const ToglObjectData* data = Aobject->getItemData(item);
        if (data->typ != OGL_FACE_TRIANGLES)
            continue;
        const int32_t* indices = data->indices->getItems();
        const int32_t count = data->indices->maxind() / 3 * 3;
        for (int32_t i = 0; i < count; i += 3) {
            const int32_t a = indices[i];
            const int32_t b = indices[i + 1];
            const int32_t c = indices[i + 2];
            if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount)
                continue;
            if (Atriangle(position(a), position(b), position(c))) {
                result = true;
                if (AstopItemOnHit)
                    break;
            }
        }
    }
    return result;
}

} // namespace vx
