#include "exchange/export/UoglExporterCut.h"

#include <algorithm>

#include "core/UBBox.h"
#include "exchange/cut/UClosedOutlines.h"
#include "exchange/cut/UModellerCutter.h"
#include "geometry/UDBOutlineAbstract.h"
#include "geometry/UDBOutlines.h"
#include "scene/objects/UoglObject.h"

namespace vx {

VX_REGISTER_ABSTRACT_CLASS(ToglExporterCut, TExportCutInterface)

namespace {

constexpr int32_t CUT_PRIORITY = 0;
constexpr int32_t CUT_DELETE_OUTSIDE = 2;
constexpr double CUT_TINY_TRIANGLES = 0.005;
constexpr int32_t COPY_AUTOINC = 8;

// The plan rectangle around the eight corners of Abox placed by Amatrix.
void placedPlanRect(const TBBox3d& Abox, const TMatrix& Amatrix, TFloat2d& rmin, TFloat2d& rmax) {
    for (int corner = 0; corner < 8; ++corner) {
        TFloat3d p{};
        TMatrixHelper::multiply(Amatrix, (corner & 1) ? Abox.max.x : Abox.min.x,
                                (corner & 2) ? Abox.max.y : Abox.min.y,
                                (corner & 4) ? Abox.max.z : Abox.min.z, p);
        if (corner == 0) {
            rmin = makeFloat2d(p.x, p.y);
            rmax = rmin;
            continue;
        }
        rmin.x = std::min(rmin.x, p.x);
        rmin.y = std::min(rmin.y, p.y);
        rmax.x = std::max(rmax.x, p.x);
        rmax.y = std::max(rmax.y, p.y);
    }
}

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
    // Outlines that do not repeat their first point are classified and cut as closed areas.
    if (!m_closedCuts)
        m_closedCuts = std::make_unique<TClosedOutlines>(*outlines());
    // The cutter takes the list as it is; it is never changed through it.
    auto* cuts = const_cast<TDBOutlines*>(&m_closedCuts->list());

    TFloat2d rmin{}, rmax{};
    placedPlanRect(Aobject->getBoundBox(), Amatrix, rmin, rmax);
    switch (cuts->checkRect(rmin, rmax)) {
    case RECT_APART:
        Aresult = nullptr;
        return false;
    case RECT_INSIDE_OUTLINE:
        return true;
    default:
        break;
    }

    bool changed = false;
    std::unique_ptr<ToglObject> cut;
    if (TMatrixHelper::isIdent(Amatrix)) {
        cut.reset(m_cutter->cut(Aobject, cuts, true, changed));
    } else {
        // The placement is baked into a copy, which is then cut in place.
        auto copy = std::make_unique<ToglObject>(*Aobject, Amatrix, COPY_AUTOINC);
        if (m_cutter->cut(copy.get(), cuts, false, changed))
            cut = std::move(copy);
    }
    if (cut && !changed)
        return true; // written as it stands, with its own matrix
    // An object whose every triangle and line was cut away is left out like one outside.
    if (!cut || !cut->hasData()) {
        Aresult = nullptr;
        return false;
    }
    Aresult = cut.release();
    TMatrixHelper::ident(AresultMatrix);
    Anew = true;
    return true;
}

} // namespace vx
