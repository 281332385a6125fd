#pragma once
// Files for the targets whose readers take a file name: one private folder per fuzzing
// process, files in it rewritten for every input.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/UFileUtils.h"
#include "core/UXMLFile.h"

namespace vx::fuzz {

// Nothing else holds the files of a fuzzing process, so a file that cannot be opened, moved
// or removed stays so: the pause between tries, which waits for another program to let go
// of a user's file, would only stall every input naming a missing file for seconds.
inline const TFileRetryPause noFileRetryPause = setFileRetryPause([](int) {});

// A private folder, under the root the caller of the fuzzing process names in VX_FUZZ_FOLDER,
// else in shared memory where the machine has it (a file rewritten on disk for every input is
// flushed on close and slows every input down), else in /tmp. It goes with the process when
// that ends normally, as libFuzzer ends a run of limited time or inputs; a crash ends the
// process without it, which is why scripts/fuzz names a root of its own and removes it.
class TInputFolder {
public:
    TInputFolder() {
        const char* const roots[] = {std::getenv("VX_FUZZ_FOLDER"), "/dev/shm", "/tmp"};
        for (const char* root : roots) {
            std::string pattern = std::string(root ? root : "") + "/fuzz_input_XXXXXX";
            if (root && mkdtemp(pattern.data())) {
                m_path = std::move(pattern);
                m_made = true;
                return;
            }
        }
    }
    ~TInputFolder() {
        std::error_code ignored;
        if (m_made)
            std::filesystem::remove_all(m_path, ignored);
    }
    TInputFolder(const TInputFolder&) = delete;
    TInputFolder& operator=(const TInputFolder&) = delete;

    const std::string& path() const { return m_path; }

private:
    // /tmp itself where no private folder could be made.
    std::string m_path = "/tmp";
    bool m_made = false;
};

// The process's folder, made at the first call.
inline const std::string& inputFolder() {
    static const TInputFolder folder;
    return folder.path();
}

// Writes the bytes to Aname in the folder and gives its path.
inline std::string writeInput(const std::string& Aname, const void* Adata, size_t Asize) {
    const std::string path = inputFolder() + "/" + Aname;
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(Adata, 1, Asize, file);
        std::fclose(file);
    }
    return path;
}

// The bytes of a file the target wrote, as text (empty when it cannot be read).
inline std::string readOutput(const std::string& Apath) {
    std::vector<uint8_t> bytes;
    fileLoad(Apath, bytes);
    return std::string(bytes.begin(), bytes.end());
}

inline void check(bool Acondition) {
    if (!Acondition)
        std::abort();
}

// Reads the bytes as an XML document; when they parse, the text Around trip writes from its
// root must parse again and be written again unchanged.
template <class RoundTrip>
void checkXmlRoundTrip(const uint8_t* Adata, size_t Asize, RoundTrip AroundTrip) {
    TXMLFile in;
    if (!in.loadFromString(std::string(reinterpret_cast<const char*>(Adata), Asize)) || !in.getRoot())
        return;
    const std::string first = AroundTrip(*in.getRoot());
    TXMLFile again;
    check(again.loadFromString(first) && again.getRoot());
    check(AroundTrip(*again.getRoot()) == first);
}

// A model of a triangle-list reader: at most one mesh, three vertices of its own per triangle.
template <class Model>
void checkOwnCorners(const Model& Adgm) {
    const int32_t entries = Adgm.getMeshCount() > 0 ? Adgm.getMesh(1)->maxind() : 0;
    check(Adgm.getMeshCount() <= 1 && entries == Adgm.vertices().maxind() && entries % 3 == 0);
}

} // namespace vx::fuzz
