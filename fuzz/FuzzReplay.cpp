// Replays the kept inputs of the fuzz targets in the sanitizer test build. Every target is
// compiled into this one program with its entry points renamed after it (vxFuzz_<target>,
// vxFuzzInit_<target>); the build lists them in FuzzTargets.inc.
//   vx_fuzz_replay <target> <file or folder>...
// Each file, and every file under each folder in name order, goes to the target once, in a
// buffer of exactly its size, as libFuzzer hands it over. A fault ends the program through the
// sanitizers or the target's own checks, after the line naming the file it was on.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FuzzInputFiles.h"

#define VX_FUZZ_TARGET(Aname) extern "C" int vxFuzz_##Aname(const uint8_t*, size_t);
#define VX_FUZZ_TARGET_INIT(Aname)                                                                           \
    VX_FUZZ_TARGET(Aname)                                                                                    \
    extern "C" int vxFuzzInit_##Aname(int*, char***);
#include "FuzzTargets.inc"
#undef VX_FUZZ_TARGET
#undef VX_FUZZ_TARGET_INIT

namespace {

struct TFuzzTarget {
    const char* name;
    int (*testOneInput)(const uint8_t*, size_t);
    int (*initialize)(int*, char***);
};

#define VX_FUZZ_TARGET(Aname) {#Aname, vxFuzz_##Aname, nullptr},
#define VX_FUZZ_TARGET_INIT(Aname) {#Aname, vxFuzz_##Aname, vxFuzzInit_##Aname},
const TFuzzTarget TARGETS[] = {
#include "FuzzTargets.inc"
};
#undef VX_FUZZ_TARGET
#undef VX_FUZZ_TARGET_INIT

const TFuzzTarget* findTarget(const std::string& Aname) {
    for (const TFuzzTarget& target : TARGETS)
        if (Aname == target.name)
            return &target;
    return nullptr;
}

// The files a path names: itself, or the files under it in name order. False when it does
// not exist, so that a misspelt folder fails rather than replays nothing.
bool collectInputs(const std::filesystem::path& Apath, std::vector<std::filesystem::path>& Ainputs) {
    std::error_code error;
    if (std::filesystem::is_regular_file(Apath, error)) {
        Ainputs.push_back(Apath);
        return true;
    }
    if (!std::filesystem::is_directory(Apath, error))
        return false;
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Apath, error))
        if (entry.is_regular_file())
            found.push_back(entry.path());
    if (error)
        return false;
    std::sort(found.begin(), found.end());
    Ainputs.insert(Ainputs.end(), found.begin(), found.end());
    return true;
}

bool replay(const TFuzzTarget& Atarget, const std::filesystem::path& Ainput) {
    std::ifstream file(Ainput, std::ios::binary);
    if (!file)
        return false;
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A copy of exactly the input's size: the sanitizers see a read past its end.
    const std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
    std::memcpy(data.get(), bytes.data(), bytes.size());
    std::fprintf(stderr, "Running: %s\n", Ainput.c_str());
    Atarget.testOneInput(data.get(), bytes.size());
    return true;
}

// The root under which the target makes its folder, the replay's own: a target must leave
// nothing behind once its folder went with the process's other static objects, as at the end
// of a libFuzzer run; anything left fails the replay.
class TReplayRoot {
public:
    TReplayRoot() { setenv("VX_FUZZ_FOLDER", m_folder.path().c_str(), 1); }
    ~TReplayRoot() {
        std::error_code error;
        if (m_folder.path() == "/tmp" || std::filesystem::is_empty(m_folder.path(), error))
            return;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.path(), error))
            std::fprintf(stderr, "left behind: %s\n", entry.path().c_str());
        std::filesystem::remove_all(m_folder.path(), error);
        _exit(1);
    }
    TReplayRoot(const TReplayRoot&) = delete;
    TReplayRoot& operator=(const TReplayRoot&) = delete;

private:
    vx::fuzz::TInputFolder m_folder;
};

} // namespace

int main(int argc, char** argv) {
    // Made before the target's folder, so that it goes after it.
    static const TReplayRoot root;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <target> <file or folder>...\n", argv[0]);
        return 2;
    }
    const TFuzzTarget* target = findTarget(argv[1]);
    if (!target) {
        std::fprintf(stderr, "no fuzz target %s\n", argv[1]);
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 2; i < argc; i++)
        if (!collectInputs(argv[i], inputs)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 2;
        }
    if (target->initialize)
        target->initialize(&argc, &argv);
    for (const std::filesystem::path& input : inputs)
        if (!replay(*target, input)) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 2;
        }
    std::fprintf(stderr, "%s: %zu inputs replayed\n", target->name, inputs.size());
    return 0;
}
