// FileLock with flock(2): the lock belongs to the open file, so two opens in
// one process exclude each other too, and the system releases it when the
// process ends however it ends.
#include "platform/FileLock.h"

#include "platform/PlatformErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sendolin::platform {

FileLock::FileLock(const std::string& lockFile)
{
    const int file = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        throw FileCreateError(lockFile);
    while (::flock(file, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(file);
            throw FileCreateError(lockFile);
        }
    }
    handle_ = file;
}

FileLock::~FileLock()
{
    // Closing the file releases the lock.
    ::close(static_cast<int>(handle_));
}

} // namespace sendolin::platform
