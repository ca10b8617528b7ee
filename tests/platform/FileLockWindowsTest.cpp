// The lock beside Mail.ini with LockFileEx: a second handle on the lock file
// can take the lock only once the first FileLock is gone, whether it tries
// once or waits.
#include "platform/FileLock.h"

#include "platform/Paths.h"
#include "platform/PlatformErrors.h"
#include "platform/WideText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <windows.h>

namespace sendolin::platform {
namespace {

// Whether another handle of the lock file gets its lock at once (released
// again right away).
bool FreeForAnotherHandle(const std::string& lockFile)
{
    const HANDLE file = ::CreateFileW(Widen(lockFile).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    OVERLAPPED start{};
    const bool locked = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start);
    const DWORD error = ::GetLastError();
    if (locked)
        ::UnlockFileEx(file, 0, 1, 0, &start);
    else
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    ::CloseHandle(file);
    return locked;
}

TEST(FileLockWindowsTest, ASecondHandleIsRefusedUntilTheLockIsGone)
{
    test::TempDir dir;
    const std::string lockFile = FileLock::LockFileOf(dir.File("Mail.ini"));
    {
        const FileLock lock(lockFile);
        EXPECT_TRUE(std::filesystem::exists(SystemPath(lockFile)));
        EXPECT_FALSE(FreeForAnotherHandle(lockFile));
    }
    EXPECT_TRUE(FreeForAnotherHandle(lockFile));
    // The file stays for the next one.
    EXPECT_TRUE(std::filesystem::exists(SystemPath(lockFile)));
}

TEST(FileLockWindowsTest, ASecondLockWaitsForTheFirst)
{
    test::TempDir dir;
    const std::string lockFile = dir.File("Mail.ini.lock");
    std::atomic<bool> secondHeld = false;
    std::thread second;
    {
        const FileLock first(lockFile);
        second = std::thread([&] {
            const FileLock lock(lockFile);
            secondHeld = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(secondHeld) << "the second lock did not wait";
    }
    second.join();
    EXPECT_TRUE(secondHeld);
}

TEST(FileLockWindowsTest, ALockFileThatCannotBeMadeRaises)
{
    test::TempDir dir;
    EXPECT_THROW(FileLock(dir.File("missing\\Mail.ini.lock")), FileCreateError);
}

} // namespace
} // namespace sendolin::platform
