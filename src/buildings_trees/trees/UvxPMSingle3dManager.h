#pragma once

#include <string>

#include "core/UDBObject.h"

namespace vx {

class TDBKdSingle3d;

// The point sets read from point files, shared by every user of the same file and freed
// with their last user. The start-up makes the one instance and frees it at the end.
class TvxPMSingle3dManager : public TDBObjectBase {
    VX_CLASS(TvxPMSingle3dManager)
public:
    // Sets read for the manager grow by this many points, so that large files rarely move.
    static constexpr int32_t SET_AUTOINC = 20971520;

    TvxPMSingle3dManager() : TDBObjectBase(4) {}

    // The set of exactly this file name with one more use, read (or taken from its cache)
    // on first use.
    TDBKdSingle3d* use(const std::string& Afilename);
    // One use less; the set is freed with its last use. db becomes null in every case.
    void unuse(TDBKdSingle3d*& db);

    // The process's instance; null before createInstance and after freeInstance.
    static TvxPMSingle3dManager* instance();
    static void createInstance();
    static void freeInstance();
};

} // namespace vx
