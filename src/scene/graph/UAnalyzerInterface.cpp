/*
 * Walks scene nodes, content lists and groups down to placed objects and leaves the geometric
 * decision to the virtual box and object overloads. analyzeScene recurses over children and passes
 * node data through analyze(ToglNode*) to analyzeList, which hands plain contents to
 * analyzeContent, where the kind picks the overload. The walk records the current scene, content
 * and sub-content in members for the analyser to read at the moment of a hit, and does not restore
 * them on the way up. Hits travel back as a bool that m_finishOnFirst can turn into an early stop.
 */
#include "scene/graph/UAnalyzerInterface.h"

#include <algorithm>

#include "scene/graph/UoglContentComment.h"
#include "scene/graph/UoglContentGroup.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglContentText.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_CLASS(TAnalyzerTransform, TObject)
VX_REGISTER_ABSTRACT_CLASS(TAnalyzerInterface, TObject)

void TAnalyzerTransform::transform(const ToglObject& Aobject, const TMatrix& Amatrix) {
    const ToglVertices& vertices = Aobject.vertices();
    const size_t count = static_cast<size_t>(vertices.maxind());
    // Growing by half the old length spares a reallocation for each slightly larger object: with
    // 100 entries, a count of 120 gives max(120, 150) = 150, while a count of 400 gives 400.
    if (m_buffer.size() < count)
        m_buffer.resize(std::max(count, 3 * m_buffer.size() / 2));
    const ToglVertexData* items = vertices.getItems();
    for (size_t i = 0; i < count; ++i)
        TMatrixHelper::multiply(Amatrix, static_cast<double>(items[i].x), static_cast<double>(items[i].y),
                                static_cast<double>(items[i].z), m_buffer[i]);
}

TAnalyzerInterface::TAnalyzerInterface() = default;

TAnalyzerInterface::~TAnalyzerInterface() = default;

// m_object is set before the callback runs, so obj() already names the new object there, and it
// stays set after a refusal. A null object yields true without asking the callback, which is why
// setObjectMatrix tests for null as well.
bool TAnalyzerInterface::setObject(ToglObject* Aobject) {
    m_object = Aobject;
    return !m_onSetObject || !Aobject || m_onSetObject(Aobject);
}

bool TAnalyzerInterface::setObjectMatrix(ToglObject* Aobject, const TMatrix& Amatrix) {
    if (!setObject(Aobject) || !Aobject)
        return false;
    // Created for the first accepted object and then kept, so transformed() may be called only
    // after setObjectMatrix has succeeded once.
    if (!m_transform)
        m_transform = std::make_unique<TAnalyzerTransform>();
    m_transform->transform(*Aobject, Amatrix);
    return true;
}

// answer is written only when the result is true; a caller that gets false must test the corners
// and not read it.
bool TAnalyzerInterface::isDecidedByState(const TBBox3d& Aboundbox, bool& answer) {
    if (Aboundbox.m_state != BBOX_EMPTY && Aboundbox.m_state != BBOX_INFINITE)
        return false;
    answer = Aboundbox.m_state == BBOX_INFINITE;
    return true;
}

bool TAnalyzerInterface::allowContent(TObject* Acontent, int32_t Aind) {
    return m_onAllowContent ? m_onAllowContent(Acontent, Aind) : checkVisibility(Acontent, Aind);
}

bool TAnalyzerInterface::checkVisibility(TObject* Acontent, int32_t Aind) {
    if (auto* node = dynamic_cast<ToglNode*>(Acontent))
        return node->isVisible();
    // The index is checked first so that isVisibleInd is asked only about an existing instance; an
    // index out of range counts as hidden.
    if (auto* instances = dynamic_cast<ToglInstanzStatic*>(Acontent))
        return instances->checkIndex(Aind) && instances->isVisibleInd(Aind);
    return true;
}

bool TAnalyzerInterface::nocheckVisibility(TObject*, int32_t) {
    return true;
}

bool TAnalyzerInterface::analyze(ToglSceneNodeInterface* Ascene) {
    return analyzeScene(Ascene);
}

bool TAnalyzerInterface::analyze(TObject* Aobject) {
    if (auto* object = dynamic_cast<ToglObject*>(Aobject))
        return analyze(object);
    if (auto* content = dynamic_cast<ToglContentInterface*>(Aobject))
        return analyze(content);
    if (auto* contents = dynamic_cast<ToglContents*>(Aobject))
        return analyze(contents);
    if (auto* node = dynamic_cast<ToglNode*>(Aobject))
        return analyze(node);
    if (auto* scene = dynamic_cast<ToglSceneNodeInterface*>(Aobject))
        return analyze(scene);
    return false;
}

bool TAnalyzerInterface::analyzeScene(ToglSceneNodeInterface* Ascene) {
    m_scene = Ascene;
    // A refusal here drops the whole subtree, whereas a refusal by allowContent below skips only
    // this node's own data and still visits the children.
    if ((m_onSetScene && !m_onSetScene(Ascene)) || !checkBoundBox(*Ascene->getBoundBox())) {
        m_scene = nullptr;
        return false;
    }
    bool result = false;
    // Only the node kind that carries data has any; the tree base passes on to its children.
    if (auto* node = dynamic_cast<ToglSceneNode*>(Ascene); node && allowContent(Ascene, 0)) {
        result = analyze(node->getNode());
        // Leaving at once keeps m_scene on the node that was hit; visiting the children would
        // overwrite it.
        if (result && m_finishOnFirst)
            return true;
    }
    for (int32_t i = 1; i <= Ascene->getChildCount(); ++i) {
        if (analyzeScene(Ascene->getChild(i))) {
            result = true;
            if (m_finishOnFirst)
                break;
        }
    }
    return result;
}

bool TAnalyzerInterface::analyze(ToglNode* Anode) {
    if (!allowContent(Anode, 0) || Anode->contents()->hasAPTranslateContent())
        return false;
    return analyze(Anode->contents());
}

bool TAnalyzerInterface::analyze(ToglContents* Acontents) {
    return analyzeList(Acontents, nullptr);
}

bool TAnalyzerInterface::analyze(ToglContents* Acontents, int32_t Avisuals) {
    return analyzeList(Acontents, &Avisuals);
}

bool TAnalyzerInterface::analyzeList(ToglContents* Acontents, const int32_t* Avisuals) {
    if (!checkBoundBox(*Acontents->getBoundBox()) || !allowContent(Acontents, 0))
        return false;
    bool result = false;
    for (int32_t i = 1; i <= Acontents->getContentCount(); ++i) {
        ToglContentInterface* content = Acontents->getContent(i);
        // A group is tested by its own tag before its members are, so a mismatch drops them all.
        // With a mask of 3, tag 6 gives 2 and passes, while tag 4 gives 0 and is skipped.
        if (Avisuals && (content->tag() & *Avisuals) <= 0)
            continue;
        m_content = content;
        m_subcontent = nullptr;
        auto* group = dynamic_cast<ToglContentGroup*>(content);
        if (group ? analyzeList(group->group(), Avisuals) : analyzeContent(content)) {
            result = true;
            if (m_finishOnFirst)
                break;
        }
    }
    return result;
}

bool TAnalyzerInterface::analyze(ToglContentInterface* Acontent) {
    m_content = Acontent;
    m_subcontent = nullptr;
    auto* group = dynamic_cast<ToglContentGroup*>(Acontent);
    if (!group)
        return analyzeContent(Acontent);
    if (!allowContent(group, 0))
        return false;
    // An expanded group goes through analyzeList, which makes each member the current content. A
    // collapsed one keeps the group in m_content and changes only m_subcontent.
    return group->expand() ? analyze(group->group()) : analyzeMembers(group->group());
}

// Nested groups are flattened whatever their expand state, so m_subcontent names the innermost
// plain member while m_content stays on the outer group.
bool TAnalyzerInterface::analyzeMembers(ToglContents* Amembers) {
    bool result = false;
    for (int32_t i = 1; i <= Amembers->getContentCount(); ++i) {
        ToglContentInterface* member = Amembers->getContent(i);
        bool hit = false;
        if (auto* group = dynamic_cast<ToglContentGroup*>(member)) {
            hit = allowContent(group, 0) && analyzeMembers(group->group());
        } else {
            m_subcontent = member;
            hit = analyzeContent(member);
        }
        if (hit) {
            result = true;
            if (m_finishOnFirst)
                break;
        }
    }
    return result;
}

bool TAnalyzerInterface::analyzeContent(ToglContentInterface* Acontent) {
    if (!checkBoundBox(*Acontent->getBoundBox()) || !allowContent(Acontent, 0))
        return false;
    // Handled before the object lookup, so a text is judged by its box alone, whether or not it
    // has an object.
    if (Acontent->isClass(ToglContentText::classInfo()))
        return analyze(*Acontent->getBoundBox());
    ToglObject* object = ToglContents::getContentObject(Acontent);
    if (!object)
        return false;
    if (PoglContentMultiData multi = getContentMultiData(Acontent))
        return analyzeInstances(object, *multi->m_instances);
    // The placed kinds first: an own object placed by a matrix is an own-object content too.
    if (Acontent->isClass(ToglContentSingle::classInfo()) ||
        Acontent->isClass(ToglContentObjectSingle::classInfo()) ||
        Acontent->isClass(ToglContentComment::classInfo()))
        return analyze(object, *Acontent->getMatrix());
    if (Acontent->isClass(ToglContentIdent::classInfo()) ||
        Acontent->isClass(ToglContentSegmentIdent::classInfo()) ||
        Acontent->isClass(ToglContentObject::classInfo()))
        return analyze(object);
    return false;
}

// m_finishOnFirst is not consulted here: a hit on instance 2 does not keep instance 3 from being
// tested, and the list above stops once this content returns true. An analyser can thus compare
// hits among instances.
bool TAnalyzerInterface::analyzeInstances(ToglObject* Aobject, ToglInstanzStatic& Ainstances) {
    bool result = false;
    for (int32_t i = 1; i <= Ainstances.maxind(); ++i) {
        if (!allowContent(&Ainstances, i))
            continue;
        const TMatrix& matrix = Ainstances.getItemData(i)->m_matrix;
        TBBox3d box;
        // The object's box is placed by the instance's matrix first, so a missed instance costs
        // one box test and no vertex transformation.
        box.init(Aobject->getBoundBox(), matrix);
        if (checkBoundBox(box) && analyze(Aobject, matrix))
            result = true;
    }
    return result;
}

} // namespace vx
