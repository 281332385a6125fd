/*
 * Keeps the one registered loader behind a mutex, both created at first use, and hands out copies,
 * so that a caller runs its loader without holding the lock.
 */
#include "scene/graph/UoglSceneFileLoader.h"

#include <mutex>

#include "scene/graph/UoglSceneNode.h"

namespace vx {

namespace {

std::mutex& loaderLock() {
    static std::mutex lock;
    return lock;
}

ToglSceneFileLoader& loader() {
    static ToglSceneFileLoader registered;
    return registered;
}

} // namespace

void registerSceneFileLoader(ToglSceneFileLoader Aloader) {
    std::lock_guard guard(loaderLock());
    loader() = std::move(Aloader);
}

ToglSceneFileLoader sceneFileLoader() {
    std::lock_guard guard(loaderLock());
    return loader();
}

} // namespace vx
