/*
 * Passes 16 doubles to the engine and wraps the transformer it creates in an owning pointer.
 */
#include "engine/UMorvexTransformers.h"

#include "morvex/transformers/Transformers.h"

namespace vx {

std::unique_ptr<TMatrixD44Transformer> makeMatrixD44Transformer(const std::array<double, 16>& Amatrix) {
    return adoptRef<TMatrixD44Transformer>(mvx_MatrixD44Transformer_Create(Amatrix.data()));
}

} // namespace vx
