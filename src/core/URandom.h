#pragma once

#include <functional>

namespace vx {

// Where the program draws random numbers whose sequence does not matter to the user (the
// start angles of turning objects, say). The default is seeded from the system; tests put
// a fixed sequence in its place.
using TRandomFunc = std::function<double()>;

// A uniform value in [0, 1) from the current source.
double randomUniform();
// Makes Asource the current source; an empty function restores the default.
void setRandomSource(TRandomFunc Asource);

// Puts a source in place for the lifetime of the guard.
class TRandomSourceGuard {
public:
    explicit TRandomSourceGuard(TRandomFunc Asource) { setRandomSource(std::move(Asource)); }
    ~TRandomSourceGuard() { setRandomSource({}); }
    TRandomSourceGuard(const TRandomSourceGuard&) = delete;
    TRandomSourceGuard& operator=(const TRandomSourceGuard&) = delete;
};

} // namespace vx
