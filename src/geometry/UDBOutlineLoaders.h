#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/UResultCodes.h"
#include "geometry/UDBOutlineAbstract.h"
#include "resources/UFormatRegistry.h"

namespace vx {

class TDBOutlines;

// What the list loaders pass to every outline they hand to TDBOutlines::addCheckedOrFree.
struct TOutlineLoadOptions {
    bool xy = true; // text columns in the order x, y (false: y, x)
    bool autoOrientate = false;
    bool autoClose = false;
    bool closed = false;
    TDBOutlineClass outlineClass = nullptr;
};

// The outline readers of every format register in the format registry (kinds outline2d,
// outline3d, outlines2d, outlines3d), by extension: those of this library (text files,
// shape files) and those of the format libraries above it.

// The content check of shape files (their file code).
bool isShapeFile(std::string_view Ahead);

// One outline of a file chosen by its extension, of class AoutlineClass, handed out in
// outline whatever the result (null with 13 for an extension without a reader, or for a
// file whose content fails its format's check, which is logged). A result 0 that is open
// although Aclosed asks for a closed one gives 30 and a warning, the outline keeping what
// was read.
int32_t loadOutlineByExtension(const std::string& Afilename, int Adimensions, bool Axy,
                               TDBOutlineClass AoutlineClass, std::unique_ptr<TDBOutlineAbstract>& outline,
                               bool Aclosed);
// The same with the reader Aread, whatever the file's extension.
int32_t loadOutlineWith(const TOutlineFileReader& Aread, const std::string& Afilename, bool Axy,
                        TDBOutlineClass AoutlineClass, std::unique_ptr<TDBOutlineAbstract>& outline,
                        bool Aclosed);
// Every outline of a file chosen by its extension into outlines. False for an extension
// without a reader, and for a file that could not be read or whose content fails its
// format's check (with an error naming it).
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
