/*
 * Collects what a frame's pass has to draw, as a list of entries tagged with kind and layer, and
 * grows one box around them. A pass begins with init; after that each add appends an entry on the
 * current layer and then widens the box, which relies on the entry already being counted.
 */
#include "render/UoglEngineCulling.h"

#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_CLASS(ToglEngineCulling, TDBAbstract)

void ToglEngineCullingData::setObject(ToglObject* Aobject) {
    m_typ = TYP_OBJECT;
    m_object = Aobject;
}

void ToglEngineCullingData::setObject(ToglObject* Aobject, const TMatrix* Amatrix) {
    m_typ = TYP_PLACED;
    m_object = Aobject;
    // Read back only as const, through getMatrix.
    m_position = const_cast<TMatrix*>(Amatrix);
}

void ToglEngineCullingData::setObject(ToglObject* Aobject, ToglInstanzStatic* Ainstances) {
    m_typ = TYP_INSTANCES;
    m_object = Aobject;
    m_position = Ainstances;
}

// Acontent is stored as exactly this interface pointer, because getContent casts the void pointer
// back to the same type.
void ToglEngineCullingData::setObject(ToglContentBaseInterface* Acontent) {
    m_typ = TYP_CONTENT;
    m_object = Acontent;
}

ToglEngineCulling::ToglEngineCulling(int32_t Aautoinc)
    : TDBAbstract(sizeof(ToglEngineCullingData), Aautoinc) {
    m_bounding.zero();
}

void ToglEngineCulling::init(ToglEngineFrustum* Afrustum) {
    setFrustum(Afrustum);
    m_bounding.zero();
    // A layer set in the previous pass would otherwise carry over to this one's first entries.
    m_layer = 0;
    clear();
}

ToglEngineCullingData& ToglEngineCulling::append() {
    // Zeroed first, so the position stays null for the kinds that don't set one.
    ToglEngineCullingData data{};
    data.init(m_layer);
    return *static_cast<ToglEngineCullingData*>(getItem(addItem(&data)));
}

void ToglEngineCulling::include(const TBBox3d& Abox) {
    // The new entry is already in the list, so 1 means the first. It must replace the zeroed box:
    // a first box spanning 5 to 6 in x would otherwise be merged with the origin and give 0 to 6.
    if (maxind() == 1)
        m_bounding.init(Abox);
    else
        m_bounding.add(Abox);
}

void ToglEngineCulling::add(ToglObject* Arefobj) {
    append().setObject(Arefobj);
    include(Arefobj->getBoundBox());
}

void ToglEngineCulling::add(ToglObject* Arefobj, const TMatrix& Amatrix) {
    // Keeps the address of Amatrix, so a temporary must not be passed.
    append().setObject(Arefobj, &Amatrix);
    // The box of the mesh's corners as the matrix places them.
    if (maxind() == 1)
        m_bounding.init(Arefobj->getBoundBox(), Amatrix);
    else
        m_bounding.add(Amatrix, Arefobj->getBoundBox());
}

void ToglEngineCulling::add(ToglObject* Arefobj, ToglInstanzStatic* Ainstances, const TBBox3d& Abounding) {
    append().setObject(Arefobj, Ainstances);
    include(Abounding);
}

void ToglEngineCulling::add(ToglContentBaseInterface* Acontent, const TBBox3d& Abounding) {
    append().setObject(Acontent);
    include(Abounding);
}

} // namespace vx
