#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "geometry/UDBOutline3dAbstract.h"
#include "geometry/UDBOutlineLoaders.h"

namespace vx {

class TDBDGM;
class TDBDGMMesh;

// What the format units of this library share when they register their readers in the
// format registry (each unit registers its own, at its end).

// Warns, in the process log when there is one, that Asource holds more than one line and
// the first was taken.
void logFirstOutlineTaken(const std::string& Asource);

// The points of a ground model's boundary Amesh, appended to Aoutline (3-D points for a 3-D
// outline, else plan points); ids without a vertex are skipped.
void addBoundaryPoints(const TDBDGM& Adgm, const TDBDGMMesh& Amesh, TDBOutlineAbstract& Aoutline);
// The first boundary of a ground model that holds points into Aoutline (3-D points for a
// 3-D outline, else plan points); ids without a vertex are skipped. A further boundary is
// reported as a warning naming the model. Always 0.
int32_t importOutlineDGM(const TDBDGM& Adgm, TDBOutlineAbstract& Aoutline);

// A single 3-D outline reader as a reader of the caller's outline: 13 when the caller's
// class is a plan one.
template <class Import>
TOutlineFileReader single3d(Import Aimport) {
    return [Aimport](const std::string& Afilename, bool Axy, TDBOutlineAbstract& outline) -> int32_t {
        auto* outline3d = dynamic_cast<TDBOutline3dAbstract*>(&outline);
        return outline3d ? Aimport(Afilename, Axy, *outline3d) : RESULT_BAD_FORM;
    };
}

// The list reader of a format whose files hold one outline: the outline read by Aread,
// checked as a closed one (an open one is warned about), goes to the list. The reader's
// error, else 0 when the outline was added and 30 when it was not.
TOutlinesFileReader singleAsList(TOutlineFileReader Aread);

// The content check of XML files: after an optional byte-order mark and white space, a "<".
bool isXMLFile(std::string_view Ahead);

} // namespace vx
