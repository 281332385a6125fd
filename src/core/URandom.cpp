#include "core/URandom.h"

#include <random>

namespace vx {

namespace {

TRandomFunc& currentSource() {
    static TRandomFunc source;
    return source;
}

double systemUniform() {
    static std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

} // namespace

double randomUniform() {
    const TRandomFunc& source = currentSource();
    const double value = source ? source() : systemUniform();
    // A source that strays out of range would break callers that scale into a half-open
    // interval.
    return (value >= 0.0 && value < 1.0) ? value : 0.0;
}

void setRandomSource(TRandomFunc Asource) {
    currentSource() = std::move(Asource);
}

} // namespace vx
