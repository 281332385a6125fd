#pragma once

// What the library offers beside the catalogue's exports for its transformers: matrix
// transformers made from a matrix.

#include <cstdint>

#include "morvex/morvex.h"

#ifdef __cplusplus
extern "C" {
#endif

// A new matrix transformer applying the 16 doubles of Amatrix16 (column by column, the
// translation in elements 12 to 14).
MvxRef mvx_MatrixD44Transformer_Create(const double* Amatrix16);

#ifdef __cplusplus
}
#endif

namespace vx::morvex {

// Moves AnumPoints x, y, z triples at Axyz in place through the transformer behind
// Atransformer; false (nothing moved) when it is no transformer.
bool transformPoints(MvxRef Atransformer, int32_t AnumPoints, double* Axyz);
// The local origin of a geo system (0, 0, 0 for none): where its local coordinates are zero
// in the world.
MvxPoint3 originOf(MvxRef Asystem);

} // namespace vx::morvex
