#pragma once

// The numbers of benchmark data: a 64-bit linear congruential generator in [0, 1), so that
// the Python scripts beside the benchmarks (scripts/bench-*.py) build exactly the same data
// for the tool they compare with. Header only, for benchmark programs.

#include <cstdint>

namespace vx::test {

class TSequence {
public:
    double next() {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(m_state >> 11) * 0x1.0p-53;
    }

private:
    uint64_t m_state = 42;
};

} // namespace vx::test
