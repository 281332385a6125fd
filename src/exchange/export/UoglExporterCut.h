#pragma once

#include <memory>
#include <string>

#include "core/UUtilsMatrix.h"
#include "exchange/export/UExportCutInterface.h"

namespace vx {

class TClosedOutlines;
class TModellerCutter;
class ToglObject;

// The base of the model writers: decides for every placement of an object whether it is
// left out, written as it is, or cut along the cut outlines first. Everything outside the
// outlines is cut away, and no object is ever changed in place: a cut always gives a new
// object.
class ToglExporterCut : public TExportCutInterface {
    VX_CLASS(ToglExporterCut)
public:
    explicit ToglExporterCut(const std::string& Afilename);
    ~ToglExporterCut() override;

    // The object and matrix to write for the placement of Aobject by Amatrix; false when
    // the placement is left out (Aresult null). With Anew set the caller frees Aresult
    // after writing it; a cut result is placed by the identity (result matrix), its
    // vertices already carrying the placement.
    bool prepareExportObject(bool AallowCut, ToglObject* Aobject, const TMatrix& Amatrix,
                             ToglObject*& Aresult, TMatrix& AresultMatrix, bool& Anew);

private:
    std::unique_ptr<TModellerCutter> m_cutter;
    // The cut outlines closed, made at the first placement: outlines are added before any
    // placement is prepared.
    std::unique_ptr<TClosedOutlines> m_closedCuts;
};

} // namespace vx
