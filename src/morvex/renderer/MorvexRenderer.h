#pragma once

/* Records the renderer's exports take by address. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A 4x4 matrix of singles, column-major: row r, column c at m[r + 4c]. */
typedef struct MvxMatrix4f {
    float m[16];
} MvxMatrix4f;
/* A 3x3 matrix of doubles, column-major: row r, column c at m[r + 3c]. */
typedef struct MvxMatrix33 {
    double m[9];
} MvxMatrix33;
/* Red, green, blue, alpha in 0 to 1. */
typedef struct MvxColor4f {
    float r, g, b, a;
} MvxColor4f;
/* Where a window display hands each finished frame: present(context, pixels, width,
   height) with RGBA pixels, rows top first, valid for the call only. The window's owner
   keeps the record alive while the display lives. */
typedef struct MvxPresentTarget {
    void* context;
    void (*present)(void* Acontext, const uint8_t* Apixels, int32_t Awidth, int32_t Aheight);
} MvxPresentTarget;

#ifdef __cplusplus
}
#endif
