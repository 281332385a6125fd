#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vx {

// The folder of one benchmark run's files: named after the process, so that runs side by
// side never share one, and removed when the program ends, so that no run leaves hundreds
// of megabytes behind in the temporary folder. A bench binary asks with one name.
inline const std::string& benchFolder(const std::string& Aname) {
    struct TFolder {
        std::string path;
        explicit TFolder(const std::string& Aprefix)
            : path((std::filesystem::temp_directory_path() / (Aprefix + "_" + std::to_string(::getpid())))
                       .string()) {
            std::filesystem::create_directories(path);
        }
        ~TFolder() {
            std::error_code error;
            std::filesystem::remove_all(path, error);
        }
    };
    static const TFolder folder(Aname);
    return folder.path;
}

} // namespace vx
