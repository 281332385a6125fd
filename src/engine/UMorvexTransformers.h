#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/binding/transformers.h"

namespace vx {

// A matrix transformer over the 16 doubles of Amatrix, column by column with the
// translation in elements 12 to 14, as engine results carry them.
std::unique_ptr<TMatrixD44Transformer> makeMatrixD44Transformer(const std::array<double, 16>& Amatrix);

} // namespace vx
