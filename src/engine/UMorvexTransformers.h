#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/binding/transformers.h"

namespace vx {

// The program's look-up of the code of a plan system with a central meridian (0 for none),
// which TGeoSystem::GetFromVireo asks; the coordinate library installs it.
using TPlanSystemCodeLookup = int32_t (*)(const char* Aplansystem, double Ameridian);
void setPlanSystemCodeLookup(TPlanSystemCodeLookup Alookup);

// A matrix transformer over the 16 doubles of Amatrix, column by column with the
// translation in elements 12 to 14, as engine results carry them.
std::unique_ptr<TMatrixD44Transformer> makeMatrixD44Transformer(const std::array<double, 16>& Amatrix);

} // namespace vx
