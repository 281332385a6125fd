#include "platform/UFileLock.h"

#include <gtest/gtest.h>

#include "FaultInjection.h"
#include "TestSupport.h"

namespace vx {
namespace {

// What a lock without waiting finds, said as text so that a child can report it.
std::string tryLock(const std::string& Apath) {
    const TFileLock lock(Apath, false);
    return lock.locked() ? "locked" : lock.busy() ? "busy" : "refused";
}

TEST(FileLock, WithoutWaitingAHeldLockIsBusyAndAFreedOneIsTaken) {
    test::TTempDir dir;
    const std::string path = dir.file("APP_LOCK");
    EXPECT_EQ(tryLock(path), "locked"); // made where missing
    {
        test::TSecondProcess holder([path] {
            static TFileLock held(path);
            return std::string(held.locked() ? "held" : "not held");
        });
        ASSERT_EQ(holder.ready(), "held");
        EXPECT_EQ(tryLock(path), "busy");
        // A holder that ends gives the lock back, however it ends.
        holder.release();
        EXPECT_EQ(tryLock(path), "locked");
    }
    // A file the user may not open is no lock, and no other process holds it.
    test::setMode(dir.path(), 0755);
    const test::TChildResult child = test::runAsNobody([path] { return tryLock(path); });
    if (child.output == test::NOBODY_REFUSED)
        GTEST_SKIP() << "the unprivileged user is not available";
    EXPECT_EQ(child.output, "refused");
}

} // namespace
} // namespace vx
