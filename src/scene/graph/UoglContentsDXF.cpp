// Scenes into DXF: nodes walk their contents, contents with a mesh write it in 3-D files
// and everything else gets the contents' plan outlines; instances of animated multis are
// meshes in both kinds of file.

#include "formats/dxf/UDXFFile.h"
#include "formats/dxf/UDXFFileOutlineHelper.h"
#include "geometry/UDBOutline2d.h"
#include "geometry/UDBOutlines.h"
#include "geometry/UStyleParams.h"
#include "scene/graph/UoglAnimator.h"
#include "scene/graph/UoglContentAnimated.h"
#include "scene/graph/UoglContentInterface.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglObject.h"

namespace vx {

namespace {

// A mesh goes into 3-D files only, and only for an object its maker lets out.
bool writesMesh(const TDXFFile& Adxf, const ToglObject* Aobject) {
    // The null test stands before isExportAllowed, so callers may pass an empty m_refobj. Where a
    // caller has an outline branch, false leads there, even in a 3-D file when the object refuses
    // export.
    return Adxf.mode3d() && Aobject && Aobject->isExportAllowed();
}

} // namespace

// The default for kinds with no override; own-object contents also call it by qualified name when
// they write no mesh.
void ToglContentInterface::writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                                      const TStyleFillParams& Afill) {
    writeOutlinesToDXF(*getOutlines(), Adxf, Aborder, Afill);
}

void ToglContentInterface::writeOutlinesToDXF(const TDBOutlines& Aoutlines, TDXFFile& Adxf,
                                              const TStyleBorderParams& Aborder,
                                              const TStyleFillParams& Afill) {
    // The styles count only as a pair: with a border defined but no fill, the border is ignored
    // and the plain form is written.
    if (Aborder.m_defined && Afill.m_defined)
        Aoutlines.writeToDXF(Adxf.polyhelper(), Aborder, Afill);
    else
        Aoutlines.writeToDXF(Adxf.polyhelper(), true, -1);
}

void ToglContents::writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                              const TStyleFillParams& Afill) {
    // Indices run from 1 to maxind() inclusive, so a list of three visits 1, 2 and 3.
    for (int32_t i = 1; i <= maxind(); ++i) {
        ToglContentInterface* content = getContent(i);
        if (canWriteContent(content))
            content->writeToDXF(Adxf, Aborder, Afill);
    }
}

void ToglNode::writeToDXF(TDXFFile& Adxf) {
    // Styles left undefined: every content writes its plain outlines.
    const TStyleBorderParams border;
    const TStyleFillParams fill;
    // With neither style defined, writeOutlinesToDXF takes its plain branch for outlines written
    // through it.
    m_contents->writeToDXF(Adxf, border, fill);
}

// Writes depth first, a node before its children: a root with children A and B, where A has a
// child A1, comes out as root, A, A1, B. Without Arecursive only the root is written.
void ToglSceneNode::writeToDXF(TDXFFile& Adxf, bool Arecursive) {
    m_node->writeToDXF(Adxf);
    if (!Arecursive)
        return;
    for (int32_t i = 1; i <= getChildCount(); ++i)
        getChild(i)->writeToDXF(Adxf, true);
}

// --- contents showing one object -----------------------------------------------------------

void ToglContentIdent::writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                                  const TStyleFillParams& Afill) {
    // The null matrix writes the mesh without a placement. The fallback names the base class
    // explicitly, because an unqualified call would dispatch back into this override.
    if (writesMesh(Adxf, m_refobj))
        m_refobj->writeToDXF(Adxf, nullptr, false, "");
    else
        ToglContentRefObjInterface::writeToDXF(Adxf, Aborder, Afill);
}

void ToglContentSegmentIdent::writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                                         const TStyleFillParams& Afill) {
    if (writesMesh(Adxf, m_refobj))
        m_refobj->writeToDXF(Adxf, nullptr, false, "");
    else
        ToglContentRefObjSegmentInterface::writeToDXF(Adxf, Aborder, Afill);
}

void ToglContentSingle::writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                                   const TStyleFillParams& Afill) {
    // The placement matrix goes along with the mesh only; the outline branch passes none.
    if (writesMesh(Adxf, m_refobj))
        m_refobj->writeToDXF(Adxf, &m_placement.m_matrix, false, "");
    else
        ToglContentRefObjInterface::writeToDXF(Adxf, Aborder, Afill);
}

void ToglContentObject::writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                                   const TStyleFillParams& Afill) {
    // An empty content writes nothing at all, whereas an ident without an object still goes to its
    // base class.
    if (!m_object)
        return;
    if (writesMesh(Adxf, m_object.get()))
        m_object->writeToDXF(Adxf, nullptr, false, "");
    else
        ToglContentInterface::writeToDXF(Adxf, Aborder, Afill);
}

void ToglContentObjectSingle::writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                                         const TStyleFillParams& Afill) {
    if (!m_object)
        return;
    if (writesMesh(Adxf, m_object.get()))
        m_object->writeToDXF(Adxf, &m_placement.m_matrix, false, "");
    else
        ToglContentInterface::writeToDXF(Adxf, Aborder, Afill);
}

// --- instanced and animated contents -------------------------------------------------------

void ToglContentMultiData::writeToDXF(const ToglObject* ArefObj, TDXFFile& Adxf) const {
    // The file mode is not tested here; the caller has to do that first. A missing object or one
    // that refuses export ends the call with no outlines in its place.
    if (!ArefObj || !ArefObj->isExportAllowed())
        return;
    for (int32_t i = 1; i <= m_instances->maxind(); ++i) {
        const ToglInstanzStaticData* instance = m_instances->getItemData(i);
        // One shared mesh is written once per visible instance, each with its own matrix: of three
        // instances with the second hidden, the first and third are written.
        if (instance->isVisible())
            ArefObj->writeToDXF(Adxf, &instance->m_matrix, false, "");
    }
}

// The mode alone decides between mesh and outlines, unlike in the single contents. Base supplies
// the plan form, so both multi kinds share this body.
template <class Base>
void ToglContentMultiOf<Base>::writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                                          const TStyleFillParams& Afill) {
    // In plan the outlines of every instance stand for the meshes.
    if (Adxf.mode3d())
        m_data.writeToDXF(this->m_refobj, Adxf);
    else
        Base::writeToDXF(Adxf, Aborder, Afill);
}

// The template body is defined in this source file, so each Base used elsewhere needs its explicit
// instantiation here to link.
template void ToglContentMultiOf<ToglContentRefObjInterface>::writeToDXF(TDXFFile&, const TStyleBorderParams&,
                                                                         const TStyleFillParams&);
template void ToglContentMultiOf<ToglContentRefObjSegmentInterface>::writeToDXF(TDXFFile&,
                                                                                const TStyleBorderParams&,
                                                                                const TStyleFillParams&);

void ToglContentAnimated::writeToDXF(TDXFFile& Adxf, const TStyleBorderParams& Aborder,
                                     const TStyleFillParams& Afill) {
    // The pose of the moment, as the view shows it. The content's own outlines are those
    // of the unplaced object, which would put the plan at the object's local origin, so
    // the plan is drawn in the pose as well.
    if (!m_animator) {
        // Without an animator there is no pose to apply, so the content's own outlines are written
        // in 3-D files too.
        ToglContentRefObjInterface::writeToDXF(Adxf, Aborder, Afill);
    } else if (writesMesh(Adxf, m_refobj)) {
        m_refobj->writeToDXF(Adxf, m_animator->getMatrix(), false, "");
    } else if (m_refobj) {
        // Reached in plan files and for objects that refuse export. The outlines are gathered in a
        // local list already placed by the animator's matrix, then written under the same style
        // rule as other contents. With an animator but no object, nothing is written.
        TDBOutlines outlines(64);
        m_refobj->addToOutlines(*m_animator->getMatrix(), outlines, TDBOutline2d::classInfo());
        writeOutlinesToDXF(outlines, Adxf, Aborder, Afill);
    }
}

void ToglContentMultiAnimated::writeToDXF(TDXFFile& Adxf, const TStyleBorderParams&,
                                          const TStyleFillParams&) {
    // Object, animators and export permission must all be present, otherwise nothing is written.
    // The styles stay unnamed because only meshes are written here.
    if (!m_refobj || !m_animators || !m_refobj->isExportAllowed())
        return;
    for (int32_t i = 1; i <= m_animators->getCount(); ++i) {
        // Visibility and matrix are read under the same 1-based index, so each mesh gets the
        // current pose of its own instance.
        if (m_animators->getVisible(i))
            m_refobj->writeToDXF(Adxf, m_animators->getMatrix(i), false, "");
    }
}

} // namespace vx
