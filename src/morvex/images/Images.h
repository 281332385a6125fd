#pragma once

// Reading an engine image by levels, for services inside the library that draw parts of large
// pictures: level 0 is the picture itself, levels 1 and up the smaller copies its file holds
// (GDAL's overviews). Pixels come as blue, green, red, alpha, rows top-down.

#include <cstdint>
#include <string>

#include "morvex/morvex.h"

namespace vx::morvex {

// Opens the picture file at the path as a new engine image; 0 when it cannot be read.
MvxRef imageOpen(const std::string& Apath);
// The number of levels of the image (1 without overviews); 0 for a reference to no image.
int32_t imageLevelCount(MvxRef Aimage);
// The size of a level; false for a level the image does not have.
bool imageLevelSize(MvxRef Aimage, int32_t Alevel, int32_t& Awidth, int32_t& Aheight);
// Whether the image's file decodes its rows only from the top down (PNG, JPEG, GIF): a window
// above the last one read starts the decoding over, so such a picture is best read in whole
// rows, top to bottom.
bool imageReadsInOrder(MvxRef Aimage);
// Copies a window of the level into Aout (Aw × Ah pixels); where the file's mask leaves a
// pixel out, its alpha is 0. False for a window outside the level or a failed read.
bool imageReadLevel(MvxRef Aimage, int32_t Alevel, int32_t Ax, int32_t Ay, int32_t Aw, int32_t Ah,
                    uint8_t* Aout);

} // namespace vx::morvex
