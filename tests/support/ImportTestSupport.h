#pragma once

// Triangles and scene trees of imports in forms tests compare with what an independent
// tool read from the source file. Header only; for test programs that link the scene objects library.

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "scene/graph/UoglNode.h"
#include "scene/graph/UoglSceneNode.h"
#include "scene/objects/UoglObject.h"

namespace vx::test {

// Nine coordinates, rounded to millimetres, the corners turned so that the smallest comes
// first (the winding is kept).
using TTriangle9 = std::array<double, 9>;

inline TTriangle9 normalTriangle(TTriangle9 At) {
    for (double& c : At)
        c = std::round(c * 1000.0) / 1000.0;
    auto corner = [&At](int Ai) { return std::array<double, 3>{At[3 * Ai], At[3 * Ai + 1], At[3 * Ai + 2]}; };
    int first = 0;
    for (int i = 1; i < 3; ++i)
        if (corner(i) < corner(first))
            first = i;
    TTriangle9 out{};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
            out[static_cast<size_t>(3 * k + c)] = At[static_cast<size_t>(3 * ((first + k) % 3) + c)];
    return out;
}

// Every triangle of the object's triangle items, normalised and sorted.
inline std::vector<TTriangle9> trianglesOf(const ToglObject& Aobject) {
    std::vector<TTriangle9> out;
    for (int32_t item = 1; item <= Aobject.maxind(); ++item) {
        if (Aobject.getItemData(item)->typ != OGL_FACE_TRIANGLES)
            continue;
        const ToglObjectIndices& ind = Aobject.getItemIndices(item);
        for (int32_t i = 1; i + 2 <= ind.maxind(); i += 3) {
            TTriangle9 t{};
            for (int k = 0; k < 3; ++k) {
                const ToglVertexData& v = *Aobject.vertices().getItemData(ind.getIndex(i + k));
                t[static_cast<size_t>(3 * k)] = v.x;
                t[static_cast<size_t>(3 * k + 1)] = v.y;
                t[static_cast<size_t>(3 * k + 2)] = v.z;
            }
            out.push_back(normalTriangle(t));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Lines of nine numbers after Askip leading words, each corner through Aplace.
template <class Place>
std::vector<TTriangle9> trianglesFromText(const std::string& Atext, int Askip, const Place& Aplace) {
    std::vector<TTriangle9> out;
    std::istringstream lines(Atext);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        for (int i = 0; i < Askip; ++i)
            words >> word;
        TTriangle9 t{};
        for (double& c : t)
            words >> c;
        if (!words)
            continue;
        for (int k = 0; k < 3; ++k)
            Aplace(t[static_cast<size_t>(3 * k)], t[static_cast<size_t>(3 * k + 1)],
                   t[static_cast<size_t>(3 * k + 2)]);
        out.push_back(normalTriangle(t));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A scene tree as text: a node is its name, its content count after a colon when it has
// contents, and its children in brackets.
inline std::string describe(ToglSceneNode& Anode) {
    std::string text = Anode.name();
    if (const int32_t n = Anode.getNode()->contents()->maxind(); n > 0)
        text += ":" + std::to_string(n);
    if (Anode.getChildCount() > 0) {
        text += "[";
        for (int32_t i = 1; i <= Anode.getChildCount(); ++i)
            text += (i > 1 ? " " : "") + describe(*Anode.getSceneChild(i));
        text += "]";
    }
    return text;
}

} // namespace vx::test
