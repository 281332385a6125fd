#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "geometry/UDBOutlineAbstract.h"

namespace vx {

class TDBOutlines;

// Result codes of the outline loaders besides 0 and the stream's error codes.
inline constexpr int32_t OUTLINE_LOAD_SHAPE_NOT_OPENED = 10;
inline constexpr int32_t OUTLINE_LOAD_UNKNOWN = 13;
// The outline read is open although a closed one was asked for (a warning is logged).
inline constexpr int32_t OUTLINE_LOAD_NOT_CLOSED = 30;

// What the list loaders pass to every outline they hand to TDBOutlines::addCheckedOrFree.
struct TOutlineLoadOptions {
    bool xy = true; // text columns in the order x, y (false: y, x)
    bool autoOrientate = false;
    bool autoClose = false;
    bool closed = false;
    TDBOutlineClass outlineClass = nullptr;
};

// Fills Aoutline (of the caller's class, 2-D or 3-D) with the one outline of the file; 0
// or an error code.
using TOutlineFileReader =
    std::function<int32_t(const std::string& Afilename, bool Axy, TDBOutlineAbstract& outline)>;
// Hands every outline of the file to outlines.addCheckedOrFree; 0 or an error code.
using TOutlinesFileReader = std::function<int32_t(
    const std::string& Afilename, const TOutlineLoadOptions& Aoptions, TDBOutlines& outlines)>;

// Formats whose readers live above the geometry (ground models, DXF, POL, HLG, NOI, single
// outlines of text and shape files) plug in here, by extension (".DXF"; either case) and by the
// kind of outline they fill (Adimensions 2 for plan outlines, 3 for 3-D ones). A second
// registration replaces the first; an empty reader removes it.
void registerOutlineFileReader(std::string_view Aextension, int Adimensions, TOutlineFileReader Areader);
void registerOutlinesFileReader(std::string_view Aextension, int Adimensions, TOutlinesFileReader Areader);

// One outline of a file chosen by its extension, of class AoutlineClass, handed out in
// outline whatever the result (null with 13 for an extension without a reader). A result
// 0 that is open although Aclosed asks for a closed one gives 30 and a warning, the
// outline keeping what was read.
int32_t loadOutlineByExtension(const std::string& Afilename, int Adimensions, bool Axy,
                               TDBOutlineClass AoutlineClass, std::unique_ptr<TDBOutlineAbstract>& outline,
                               bool Aclosed);
// Every outline of a file chosen by its extension into outlines. False for an extension
// without a reader, and for a file that could not be read (with an error naming it).
bool loadOutlinesByExtension(const std::string& Afilename, int Adimensions,
                             const TOutlineLoadOptions& Aoptions, TDBOutlines& outlines);

// The list readers of outline text files. TXT: one point per row, x and y (and z) in the
// first columns; an empty row ends an outline. C4DTXT: a header row, then rows of a point
// number and three coordinates, the second being the height.
int32_t loadOutlinesTXT(const std::string& Afilename, int Adimensions, const TOutlineLoadOptions& Aoptions,
                        TDBOutlines& outlines);
int32_t loadOutlinesC4DTXT(const std::string& Afilename, int Adimensions, const TOutlineLoadOptions& Aoptions,
                           TDBOutlines& outlines);
// Every polyline and polygon of every record of a shape file, read through the engine;
// 10 when the file cannot be opened.
int32_t loadOutlinesSHP(const std::string& Afilename, int Adimensions, const TOutlineLoadOptions& Aoptions,
                        TDBOutlines& outlines);

} // namespace vx
