#include "platform/Files.h"

#include "platform/PlatformErrors.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace sendolin::platform {

namespace {

// Closes a descriptor when it leaves scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool FileExists(std::string_view path)
{
    struct stat info {};
    return ::stat(std::string(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsWriteProtected(std::string_view path)
{
    struct stat info {};
    return ::stat(std::string(path).c_str(), &info) == 0 && (!S_ISREG(info.st_mode) || (info.st_mode & S_IWUSR) == 0);
}

std::string ReadWholeFile(std::string_view path)
{
    return ReadFileStart(path, std::numeric_limits<size_t>::max());
}

std::string ReadFileStart(std::string_view path, size_t maxBytes)
{
    FileDescriptor file(::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || S_ISDIR(info.st_mode))
        throw FileOpenError(std::string(path));
    // The text is read straight into its storage, sized by the file once
    // (and a byte more, so that the end is seen without growing it): a body
    // of megabytes is neither copied nor moved while it grows. A file that
    // reports no size (those of /proc) starts with a block and doubles, in
    // whole blocks, since some of them (/proc/self/pagemap) refuse reads of
    // odd sizes; no storage goes beyond maxBytes by more than a block.
    constexpr size_t kBlock = 65536;
    const size_t largest =
        maxBytes > std::numeric_limits<size_t>::max() - kBlock ? maxBytes : (maxBytes + kBlock - 1) / kBlock * kBlock;
    const size_t reported = static_cast<size_t>(info.st_size);
    const size_t first = info.st_size <= 0 ? std::min(kBlock, largest) : reported < maxBytes ? reported + 1 : maxBytes;
    std::string content(first, '\0');
    size_t length = 0;
    while (length < maxBytes) {
        if (length == content.size())
            content.resize(content.size() > largest / 2 ? largest : content.size() * 2);
        const ssize_t count = ::read(file.get(), content.data() + length, content.size() - length);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw FileReadError(std::string(path));
        }
        if (count == 0)
            break;
        length += static_cast<size_t>(count);
    }
    content.resize(std::min(length, maxBytes));
    return content;
}

void CreateEmptyFile(std::string_view path)
{
    FileDescriptor file(::open(std::string(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0)
        throw InOutError(errno);
}

void AppendToFile(std::string_view path, std::string_view bytes)
{
    FileDescriptor file(::open(std::string(path).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (file.get() < 0)
        throw InOutError(errno);
    if (!WriteAll(file.get(), bytes.data(), bytes.size()))
        throw InOutError(errno);
    if (::close(file.release()) != 0)
        throw InOutError(errno);
}

bool ReplaceFileContent(const std::string& path, std::string_view content, unsigned mode)
{
    std::string temporary;
    try {
        temporary = CreateUniqueFile(FolderOf(path), "." + BaseNameOf(path) + ".");
    } catch (const FileCreateError&) {
        return false;
    }
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    bool ok = file.get() >= 0 && WriteAll(file.get(), content.data(), content.size()) &&
              ::fchmod(file.get(), static_cast<mode_t>(mode)) == 0 && ::fsync(file.get()) == 0;
    if (file.get() >= 0)
        ok = ::close(file.release()) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

unsigned NewFileMode()
{
    // Linux shows the umask in the process's status; asking umask() itself
    // means setting it for a moment, which another thread could see.
    unsigned mask = 0;
    std::ifstream status("/proc/self/status");
    std::string line;
    bool found = false;
    while (!found && std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            found = std::sscanf(line.c_str() + 6, "%o", &mask) == 1;
    }
    if (!found) {
        const mode_t current = ::umask(077);
        ::umask(current);
        mask = current;
    }
    return 0666 & ~mask;
}

unsigned FileMode(std::string_view path)
{
    struct stat info {};
    if (::stat(std::string(path).c_str(), &info) != 0)
        return NewFileMode();
    return info.st_mode & 07777;
}

void RemoveFile(std::string_view path)
{
    ::unlink(std::string(path).c_str());
}

const std::string& TempFolder()
{
    static const std::string folder = [] {
        const char* value = std::getenv("TMPDIR");
        std::string path = value != nullptr && *value != '\0' ? std::string(value) : "/tmp";
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    }();
    return folder;
}

std::string CreateUniqueFile(std::string_view folder, std::string_view prefix)
{
    const std::string start = std::string(folder) + "/" + std::string(prefix);
    std::string pattern = start + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    FileDescriptor file(::mkstemp(name.data()));
    if (file.get() < 0)
        throw FileCreateError(start);
    return std::string(name.data(), name.size() - 1);
}

} // namespace sendolin::platform
