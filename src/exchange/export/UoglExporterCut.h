#pragma once

#include <memory>
#include <string>

#include "core/UUtilsMatrix.h"
#include "exchange/export/UExportCutInterface.h"

namespace vx {

class TClosedOutlines;
class TModellerCutter;
class ToglObject;

// The base of the format writers: decides for each placement of an object whether it is
// left out, written as it is, or written as a copy cut along the cut outlines.
class ToglExporterCut : public TExportCutInterface {
    VX_CLASS(ToglExporterCut)
public:
    explicit ToglExporterCut(const std::string& Afilename);
    ~ToglExporterCut() override;

    // The object and matrix to write for one placement; false when it is dropped (outside
    // the outlines, in a hole, or cut away). With Anew the caller frees Aresult.
    bool prepareExportObject(bool AallowCut, ToglObject* Aobject, const TMatrix& Amatrix,
                             ToglObject*& Aresult, TMatrix& AresultMatrix, bool& Anew);

private:
    std::unique_ptr<TModellerCutter> m_cutter;
    // The cut outlines, closed, as the first prepared placement found them.
    std::unique_ptr<TClosedOutlines> m_closedCuts;
};

} // namespace vx
