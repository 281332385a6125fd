// How scene nodes, their data, content lists and the object contents write themselves into
// the export structure that the model exporters read.

#include "engine/bim/UMorvexBIM.h"
#include "engine/bimelements/UBIMDatabaseManager.h"
#include "geometry/UDBParameters.h"
#include "scene/graph/UoglContentAnimated.h"
#include "scene/graph/UoglContentMulti.h"
#include "scene/graph/UoglContents.h"
#include "scene/graph/UoglExportStructure.h"
#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglPlacedContents.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglInstanzStatic.h"
#include "scene/objects/UoglObject.h"

namespace vx {

namespace {

// Asks the bound check about a copy, so that a check that changes its argument cannot move
// the bounds a content or list keeps.
bool boundAccepted(const ToglContentInterfaceCheckBoundingFunc& AcheckBounding, const TBBox3d& Abox,
                   bool Ainstance, bool AallowCut) {
    if (!AcheckBounding)
        return true;
    TBBox3d box = Abox;
    return AcheckBounding(box, Ainstance, AallowCut);
}

// The GUID of the BIM object kept for the element with id Aid; null while the program
// keeps no BIM objects or the element has none.
TGUID findBIMId(const TGUID& Aid) {
    TBIMDatabaseManager* manager = TBIMDatabaseManager::get();
    if (!manager)
        return GUID_NULL;
    const std::unique_ptr<TBIMObject> object = manager->TryGetBIMObject(Aid);
    return object ? object->GetID() : GUID_NULL;
}

// The checks every object content passes before it adds a record: an object that may be
// exported, the content check, and the bound check on the content's box.
bool mayExport(ToglContentInterface& Acontent, const ToglObject* Aobject, ToglExportStructure& Astructure,
               int64_t Aparent, const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
               const ToglContentInterfaceValidatorFunc& AcheckContent) {
    if (!Aobject || !Aobject->isExportAllowed())
        return false;
    if (AcheckContent && !AcheckContent(&Acontent))
        return false;
    const bool allowCut = Astructure.getAllowCut(Aparent, true);
    return boundAccepted(AcheckBounding, *Acontent.getBoundBox(), false, allowCut);
}

// One record of a content that shows one object, placed by Amatrix when given. The
// object stays with its registry or content.
void writePlaced(ToglContentInterface& Acontent, ToglObject* Aobject, const TMatrix* Amatrix,
                 ToglExportStructure& Astructure, int64_t Aparent,
                 const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                 const ToglContentInterfaceValidatorFunc& AcheckContent) {
    if (!mayExport(Acontent, Aobject, Astructure, Aparent, AcheckBounding, AcheckContent))
        return;
    ToglExportStructureContent* records = Astructure.getContent(Aparent);
    if (!records)
        return;
    const TGUID bimId = TBIMDatabaseManager::get() ? Acontent.getBIMId(false) : GUID_NULL;
    if (Amatrix)
        records->add(Aobject, Acontent.getId(), bimId, *Amatrix, false);
    else
        records->add(Aobject, Acontent.getId(), bimId, false);
}

// One record of Aobject under Aid with the visible placements of Acount instances whose
// placed boxes the bound check accepts; the record stays even when none does.
// AvisibleMatrix(i) gives the matrix of instance i, or null when it is hidden.
template <class TVisibleMatrix>
void writeInstances(const TGUID& Aid, ToglObject* Aobject, ToglExportStructure& Astructure, int64_t Aparent,
                    const ToglContentInterfaceCheckBoundingFunc& AcheckBounding, int32_t Acount,
                    TVisibleMatrix AvisibleMatrix) {
    ToglExportStructureContent* records = Astructure.getContent(Aparent);
    if (!records)
        return;
    const bool allowCut = Astructure.getAllowCut(Aparent, true);
    const int32_t index = records->add(Aobject, Aid, findBIMId(Aid), false);
    ToglExportStructureContentData* record = records->getItemData(index);
    const TBBox3d& objectBox = Aobject->getBoundBox();
    for (int32_t i = 1; i <= Acount; ++i) {
        const TMatrix* matrix = AvisibleMatrix(i);
        if (!matrix)
            continue;
        if (AcheckBounding) {
            TBBox3d placed;
            placed.init(objectBox, *matrix);
            if (!AcheckBounding(placed, true, allowCut))
                continue;
        }
        record->addInstance(*matrix);
    }
}

} // namespace

// --- base, lists, node data, scene nodes ---------------------------------------------------

void ToglContentInterface::writeToFile(ToglExportStructure&, int64_t,
                                       const ToglContentInterfaceCheckBoundingFunc&,
                                       const ToglContentInterfaceValidatorFunc&) {}

void ToglContents::writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                               const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                               const ToglContentInterfaceValidatorFunc& AcheckContent) {
    if (AcheckBounding) {
        // A stale box would let the check judge where the contents no longer are.
        validateBound();
        if (!boundAccepted(AcheckBounding, m_boundbox, false, Astructure.getAllowCut(Aparent, true)))
            return;
    }
    for (int32_t i = 1; i <= getContentCount(); ++i) {
        ToglContentInterface* content = getContent(i);
        if (canWriteContent(content))
            content->writeToFile(Astructure, Aparent, AcheckBounding, AcheckContent);
    }
}

void ToglNode::writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                           const ToglContentInterfaceCheckBoundingFunc& AcheckBounding) {
    m_contents->writeToFile(Astructure, Aparent, AcheckBounding, nullptr);
}

int64_t ToglSceneNode::writeToFile(ToglExportStructure& Astructure, int64_t Aparent, bool Arecursive,
                                   const ToglContentInterfaceCheckBoundingFunc& AcheckBounding, bool Aplain) {
    const bool allowCut = Astructure.getAllowCut(Aparent, true);
    if (AcheckBounding) {
        validateBound();
        if (!boundAccepted(AcheckBounding, *getBoundBox(), false, allowCut))
            return 0;
    }
    int64_t target = Aparent;
    if (!Aplain)
        target = Astructure.beginStructure(m_name, id(), getBIMId(true), Aparent, allowCut, nullptr, nullptr);
    m_node->writeToFile(Astructure, target, AcheckBounding);
    if (!Aplain) {
        // A node that stands for one content of a known id is exported as that object.
        const ToglContents& contents = *m_node->contents();
        const bool simple = contents.getContentCount() == 1 && contents.getContent(1)->persistentId();
        Astructure.getStructure(target)->setSimple(simple);
    }
    if (Arecursive)
        for (int32_t i = 1; i <= getChildCount(); ++i)
            getChild(i)->writeToFile(Astructure, target, Arecursive, AcheckBounding, Aplain);
    if (!Aplain)
        Astructure.endStructure();
    return Aparent;
}

// --- contents that show one object ---------------------------------------------------------

void ToglContentIdent::writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                                   const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                                   const ToglContentInterfaceValidatorFunc& AcheckContent) {
    writePlaced(*this, m_refobj, nullptr, Astructure, Aparent, AcheckBounding, AcheckContent);
}

void ToglContentSegmentIdent::writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                                          const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                                          const ToglContentInterfaceValidatorFunc& AcheckContent) {
    writePlaced(*this, m_refobj, nullptr, Astructure, Aparent, AcheckBounding, AcheckContent);
}

void ToglContentSingle::writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                                    const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                                    const ToglContentInterfaceValidatorFunc& AcheckContent) {
    writePlaced(*this, m_refobj, &m_placement.m_matrix, Astructure, Aparent, AcheckBounding, AcheckContent);
}

void ToglContentObject::writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                                    const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                                    const ToglContentInterfaceValidatorFunc& AcheckContent) {
    writePlaced(*this, m_object.get(), nullptr, Astructure, Aparent, AcheckBounding, AcheckContent);
}

void ToglContentObjectSingle::writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                                          const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                                          const ToglContentInterfaceValidatorFunc& AcheckContent) {
    writePlaced(*this, m_object.get(), &m_placement.m_matrix, Astructure, Aparent, AcheckBounding,
                AcheckContent);
}

// --- instanced contents --------------------------------------------------------------------

void ToglContentMultiData::writeToFile(const TGUID& Aid, ToglObject* ArefObj, ToglExportStructure& Astructure,
                                       int64_t Aparent,
                                       const ToglContentInterfaceCheckBoundingFunc& AcheckBounding) const {
    if (!ArefObj || !ArefObj->isExportAllowed())
        return;
    // The stored box: the content asked for it a moment ago, so it is current.
    if (!boundAccepted(AcheckBounding, m_boundbox, false, Astructure.getAllowCut(Aparent, true)))
        return;
    const ToglInstanzStaticData* items = m_instances->items();
    writeInstances(Aid, ArefObj, Astructure, Aparent, AcheckBounding, m_instances->maxind(),
                   [items](int32_t Aind) -> const TMatrix* {
                       const ToglInstanzStaticData& item = items[Aind - 1];
                       return item.isVisible() ? &item.m_matrix : nullptr;
                   });
}

template <class Base>
void ToglContentMultiOf<Base>::writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                                           const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                                           const ToglContentInterfaceValidatorFunc& AcheckContent) {
    if (mayExport(*this, this->m_refobj, Astructure, Aparent, AcheckBounding, AcheckContent))
        m_data.writeToFile(this->m_id, this->m_refobj, Astructure, Aparent, AcheckBounding);
}

template void
ToglContentMultiOf<ToglContentRefObjInterface>::writeToFile(ToglExportStructure&, int64_t,
                                                            const ToglContentInterfaceCheckBoundingFunc&,
                                                            const ToglContentInterfaceValidatorFunc&);
template void ToglContentMultiOf<ToglContentRefObjSegmentInterface>::writeToFile(
    ToglExportStructure&, int64_t, const ToglContentInterfaceCheckBoundingFunc&,
    const ToglContentInterfaceValidatorFunc&);

// --- animated contents ---------------------------------------------------------------------

void ToglContentAnimated::writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                                      const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                                      const ToglContentInterfaceValidatorFunc& AcheckContent) {
    if (m_animator)
        writePlaced(*this, m_refobj, m_animator->getMatrix(), Astructure, Aparent, AcheckBounding,
                    AcheckContent);
}

void ToglContentMultiAnimated::writeToFile(ToglExportStructure& Astructure, int64_t Aparent,
                                           const ToglContentInterfaceCheckBoundingFunc& AcheckBounding,
                                           const ToglContentInterfaceValidatorFunc& AcheckContent) {
    if (!m_animators || !mayExport(*this, m_refobj, Astructure, Aparent, AcheckBounding, AcheckContent))
        return;
    ToglInstanzAnimatedInterface& animators = *m_animators;
    writeInstances(m_id, m_refobj, Astructure, Aparent, AcheckBounding, animators.getCount(),
                   [&animators](int32_t Aind) -> const TMatrix* {
                       return animators.getVisible(Aind) ? animators.getMatrix(Aind) : nullptr;
                   });
}

} // namespace vx
