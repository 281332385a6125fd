#pragma once

// What the BIM layer needs of the project: the BIM storage of a generation run, made anew
// for the target resource file, and closing it again. The project subsystem, which sits
// above the engine, implements this; a run asks the project it generates.

#include <string>

namespace vx {

class TBIMStorageManager;

class TvxPMProjectStorageInterface {
public:
    virtual ~TvxPMProjectStorageInterface() = default;

    // Closes the BIM database manager, saving every storage, and forgets the project's
    // own BIM object.
    virtual void closeBIMStorage() = 0;
    // Opens the BIM database manager, throws away the storage of an earlier run beside
    // AtargetResource ("out.res": "out_bim.db" and its inventory), creates it anew and
    // makes it the default storage. Null when it cannot be created.
    virtual TBIMStorageManager* createBIMStorage(const std::string& AtargetResource) = 0;
};

} // namespace vx
