#pragma once

// What "assimp info" reports of a model file, for tests that let assimp judge the models
// the program writes. Header only.

#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

namespace vx::test {

// The count assimp reports after Akey ("Meshes", "Faces", "Vertices"); -1 when absent.
inline int32_t assimpCount(const std::string& Ainfo, const std::string& Akey) {
    std::smatch match;
    return std::regex_search(Ainfo, match, std::regex(Akey + ":\\s+(\\d+)")) ? std::stoi(match[1]) : -1;
}

// The texture files the report's "Texture Refs:" section names, in its order.
inline std::vector<std::string> assimpTextureRefs(const std::string& Ainfo) {
    std::vector<std::string> textures;
    const size_t refs = Ainfo.find("Texture Refs:");
    if (refs == std::string::npos)
        return textures;
    const std::regex ref("'([^']+)'");
    for (std::sregex_iterator it(Ainfo.begin() + static_cast<std::ptrdiff_t>(refs), Ainfo.end(), ref), end;
         it != end; ++it)
        textures.push_back((*it)[1]);
    return textures;
}

} // namespace vx::test
