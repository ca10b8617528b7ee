#include "platform/OwnerOnlyFile.h"

#include "platform/Files.h"
#include "platform/PlatformErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sendolin::platform {

void MakeOwnerOnly(const std::string& fileName)
{
    const std::string systemPath(fileName);
    const int file = ::open(systemPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (file >= 0) {
        ::close(file);
        return;
    }
    struct stat info {};
    if (errno != EEXIST || ::stat(systemPath.c_str(), &info) != 0 ||
        ::chmod(systemPath.c_str(), info.st_mode & S_IRWXU) != 0)
        throw IniFileError(fileName);
}

} // namespace sendolin::platform
