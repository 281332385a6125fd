#pragma once

// Export files that grow under a private folder beside their target and take the target's
// name only when complete: a failed or abandoned export never leaves a partial file under
// the target's name, and the target keeps what it held before.

#include <string>
#include <vector>

namespace vx::morvex {

class TPartFiles {
public:
    TPartFiles() = default;
    // Removes whatever was not moved into place.
    ~TPartFiles();
    TPartFiles(const TPartFiles&) = delete;
    TPartFiles& operator=(const TPartFiles&) = delete;

    // Makes the private folder beside Atarget; false when the target's folder cannot take it
    // (missing, not writable) or Atarget names a folder.
    bool open(const std::string& Atarget);
    // Where the file that becomes Atarget + Aending is written.
    std::string partPath(const std::string& Aending) const;
    // Writes each part out to the disk and moves it onto Atarget + its ending. False when a
    // part is missing or cannot be synced or moved; the parts left are removed then. The
    // files of a set are moved one by one, so a failure between two moves (which only a
    // vanished folder gives) leaves the earlier ones moved.
    bool commit(const std::vector<std::string>& Aendings);

private:
    std::string m_target;
    std::string m_folder;
};

} // namespace vx::morvex
