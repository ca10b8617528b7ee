// FileLock with LockFileEx: the lock belongs to the handle, so two opens in
// one process exclude each other too, and the system releases it when the
// handle is closed or the process ends however it ends.
#include "platform/FileLock.h"

#include "platform/PlatformErrors.h"
#include "platform/WideText.h"

#include <windows.h>

namespace sendolin::platform {

FileLock::FileLock(const std::string& lockFile)
{
    // Others may open the lock file meanwhile: the lock, not the sharing
    // mode, is what excludes them.
    const HANDLE file = ::CreateFileW(Widen(lockFile).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw FileCreateError(lockFile);
    // The first byte locked exclusively, waiting as long as another holds it.
    OVERLAPPED start{};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &start)) {
        ::CloseHandle(file);
        throw FileCreateError(lockFile);
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

FileLock::~FileLock()
{
    // Closing the handle releases the lock.
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

} // namespace sendolin::platform
