#include "platform/Stream.h"

#include "platform/PlatformErrors.h"
#include "platform/WideText.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace sendolin::platform {

namespace {

constexpr size_t kWriteBlock = 256 * 1024;

HANDLE SystemHandle(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

OVERLAPPED At(int64_t position)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    return at;
}

// Writes at the position, as POSIX pwrite does; false on failure.
bool WriteAt(int fd, const char* data, size_t count, int64_t position)
{
    while (count > 0) {
        OVERLAPPED at = At(position);
        DWORD written = 0;
        const DWORD part = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
        if (!::WriteFile(SystemHandle(fd), data, part, &written, &at) || written == 0)
            return false;
        data += written;
        count -= written;
        position += written;
    }
    return true;
}

} // namespace

FileStream::FileStream(std::string_view path, Mode mode) : path_(path)
{
    const std::wstring systemPath = Widen(path);
    if (mode == Mode::OpenRead) {
        fd_ = ::_wopen(systemPath.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
        struct _stat64 info {};
        if (fd_ >= 0 && (::_fstat64(fd_, &info) != 0 || (info.st_mode & _S_IFDIR) != 0)) {
            ::_close(fd_);
            fd_ = -1;
        }
        if (fd_ < 0)
            throw FileOpenError(std::string(path));
    } else {
        fd_ = ::_wopen(systemPath.c_str(), _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                       _S_IREAD | _S_IWRITE);
        if (fd_ < 0)
            throw FileCreateError(std::string(path));
    }
}

FileStream::~FileStream()
{
    if (!pending_.empty())
        WriteAt(fd_, pending_.data(), pending_.size(), position_ - static_cast<int64_t>(pending_.size()));
    ::_close(fd_);
}

void FileStream::Flush()
{
    if (!WriteAt(fd_, pending_.data(), pending_.size(), position_ - static_cast<int64_t>(pending_.size())))
        throw StreamWriteError();
    pending_.clear();
}

int64_t FileStream::Size()
{
    Flush();
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(SystemHandle(fd_), &size))
        return 0;
    return size.QuadPart;
}

int64_t FileStream::Position()
{
    return position_;
}

void FileStream::SetPosition(int64_t position)
{
    Flush();
    position_ = position;
}

size_t FileStream::Read(char* buffer, size_t count)
{
    Flush();
    OVERLAPPED at = At(position_);
    DWORD read = 0;
    const DWORD part = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
    if (!::ReadFile(SystemHandle(fd_), buffer, part, &read, &at) && ::GetLastError() != ERROR_HANDLE_EOF) {
        if (path_.empty())
            throw StreamReadError();
        throw FileReadError(path_);
    }
    position_ += read;
    return read;
}

void FileStream::Write(const char* data, size_t count)
{
    if (pending_.capacity() < kWriteBlock)
        pending_.reserve(kWriteBlock);
    pending_.append(data, count);
    position_ += static_cast<int64_t>(count);
    if (pending_.size() >= kWriteBlock)
        Flush();
}

} // namespace sendolin::platform
