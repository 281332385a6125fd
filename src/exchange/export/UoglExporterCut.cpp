#include "exchange/export/UoglExporterCut.h"

#include <algorithm>

#include "exchange/cut/UClosedOutlines.h"
#include "exchange/cut/UModellerCutter.h"
#include "geometry/UDBOutlines.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglExporterCut, TExportCutInterface)

namespace {

// Crop: everything outside the outlines goes; slivers the cut leaves below this area too.
constexpr int32_t CUT_PRIORITY = 0;
constexpr int32_t CUT_DELETE_OUTSIDE = 2;
constexpr double CUT_TINY_TRIANGLES = 0.005;

} // namespace

ToglExporterCut::ToglExporterCut(const std::string& Afilename)
    : TExportCutInterface(Afilename), m_cutter(std::make_unique<TModellerCutter>(
                                          nullptr, CUT_PRIORITY, CUT_DELETE_OUTSIDE, CUT_TINY_TRIANGLES)) {}

ToglExporterCut::~ToglExporterCut() = default;

bool ToglExporterCut::prepareExportObject(bool AallowCut, ToglObject* Aobject, const TMatrix& Amatrix,
                                          ToglObject*& Aresult, TMatrix& AresultMatrix, bool& Anew) {
    Aresult = Aobject;
    AresultMatrix = Amatrix;
    Anew = false;
    if (!AallowCut || !outlines() || !outlines()->hasData() || !Aobject)
        return Aobject != nullptr;
    // Area outlines that do not repeat their first point would leave out their last edge
    // when placements are tested against them.
    if (!m_closedCuts)
        m_closedCuts = std::make_unique<TClosedOutlines>(*outlines());
    TDBOutlines* cuts = &m_closedCuts->list();

    const TBBox3d& box = Aobject->getBoundBox();
    TFloat2d lo{1e308, 1e308}, hi{-1e308, -1e308};
    for (int corner = 0; corner < 8; ++corner) {
        TFloat3d p;
        TMatrixHelper::multiply(Amatrix, (corner & 1) ? box.max.x : box.min.x,
                                (corner & 2) ? box.max.y : box.min.y, (corner & 4) ? box.max.z : box.min.z,
                                p);
        lo = makeFloat2d(std::min(lo.x, p.x), std::min(lo.y, p.y));
        hi = makeFloat2d(std::max(hi.x, p.x), std::max(hi.y, p.y));
    }
    const int32_t where = cuts->checkRect(lo, hi);
    if (where == RECT_APART) {
        Aresult = nullptr;
        return false;
    }
    if (where == RECT_INSIDE_OUTLINE)
        return true;

    bool changed = false;
    ToglObject* cut = nullptr;
    if (TMatrixHelper::isIdent(Amatrix)) {
        cut = m_cutter->cut(Aobject, cuts, true, changed);
    } else {
        // The cut works in plan: the copy carries the placement in its vertices.
        auto placed = std::make_unique<ToglObject>(*Aobject, Amatrix, 8);
        cut = m_cutter->cut(placed.get(), cuts, false, changed);
        if (cut)
            (void)placed.release();
        TMatrixHelper::ident(AresultMatrix);
    }
    if (cut && !changed) {
        delete cut;
        Aresult = Aobject;
        AresultMatrix = Amatrix;
        return true;
    }
    Aresult = cut;
    Anew = cut != nullptr;
    return cut != nullptr;
}

} // namespace vx
