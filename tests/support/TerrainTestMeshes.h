#pragma once
// Seeded random terrains for the tests of triangle-edge tables and the ground-model formats:
// a grid of points with shuffled numbers, two consistently oriented triangles per cell, some
// triangles left out so that the surface has holes and pinched corners.
#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vx::test {

struct TTerrainTestMesh {
    // Positions by 0-based vertex number.
    std::vector<double> x, y, z;
    // Three 0-based vertex numbers per triangle, counter-clockwise.
    std::vector<int32_t> corners;

    int32_t vertexCount() const { return static_cast<int32_t>(x.size()); }
    int32_t triangleCount() const { return static_cast<int32_t>(corners.size() / 3); }

    // "V x y z" lines, then "T a b c" lines (0-based), for a Python judge.
    std::string text() const {
        std::ostringstream out;
        out.precision(17);
        for (size_t i = 0; i < x.size(); ++i)
            out << "V " << x[i] << ' ' << y[i] << ' ' << z[i] << '\n';
        for (size_t t = 0; t + 2 < corners.size(); t += 3)
            out << "T " << corners[t] << ' ' << corners[t + 1] << ' ' << corners[t + 2] << '\n';
        return out.str();
    }
};

// Anx by Any points; each triangle is kept with probability Akeep.
inline TTerrainTestMesh makeTerrainTestMesh(uint32_t Aseed, int32_t Anx, int32_t Any, double Akeep) {
    std::mt19937 random(Aseed);
    std::uniform_real_distribution<double> height(90.0, 110.0);
    std::bernoulli_distribution keep(Akeep);
    TTerrainTestMesh mesh;
    const int32_t count = Anx * Any;
    std::vector<int32_t> number(count);
    std::iota(number.begin(), number.end(), 0);
    std::shuffle(number.begin(), number.end(), random);
    mesh.x.resize(count);
    mesh.y.resize(count);
    mesh.z.resize(count);
    for (int32_t j = 0; j < Any; ++j)
        for (int32_t i = 0; i < Anx; ++i) {
            const int32_t n = number[j * Anx + i];
            mesh.x[n] = 3500000.0 + 10.0 * i;
            mesh.y[n] = 5700000.0 + 10.0 * j;
            mesh.z[n] = height(random);
        }
    std::vector<std::array<int32_t, 3>> triangles;
    for (int32_t j = 0; j + 1 < Any; ++j)
        for (int32_t i = 0; i + 1 < Anx; ++i) {
            const int32_t a = number[j * Anx + i], b = number[j * Anx + i + 1];
            const int32_t c = number[(j + 1) * Anx + i + 1], d = number[(j + 1) * Anx + i];
            if (keep(random))
                triangles.push_back({a, b, c});
            if (keep(random))
                triangles.push_back({a, c, d});
        }
    std::shuffle(triangles.begin(), triangles.end(), random);
    for (const auto& t : triangles) {
        // Start each triangle at a random corner: the orientation stays.
        const int r = static_cast<int>(random() % 3);
        for (int k = 0; k < 3; ++k)
            mesh.corners.push_back(t[(k + r) % 3]);
    }
    return mesh;
}

} // namespace vx::test
