#include "platform/Stream.h"

#include "platform/Files.h"
#include "platform/PlatformErrors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sendolin::platform {

namespace {

constexpr size_t kWriteBlock = 256 * 1024;

} // namespace

FileStream::FileStream(std::string_view path, Mode mode) : path_(path)
{
    const std::string systemPath(path);
    if (mode == Mode::OpenRead) {
        fd_ = ::open(systemPath.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode))) {
            ::close(fd_);
            fd_ = -1;
        }
        if (fd_ < 0)
            throw FileOpenError(std::string(path));
    } else {
        fd_ = ::open(systemPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd_ < 0)
            throw FileCreateError(std::string(path));
    }
}

FileStream::~FileStream()
{
    if (!pending_.empty())
        ::pwrite(fd_, pending_.data(), pending_.size(), position_ - static_cast<int64_t>(pending_.size()));
    ::close(fd_);
}

void FileStream::Flush()
{
    const char* data = pending_.data();
    size_t left = pending_.size();
    int64_t at = position_ - static_cast<int64_t>(left);
    while (left > 0) {
        const ssize_t written = ::pwrite(fd_, data, left, at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw StreamWriteError();
        data += written;
        left -= static_cast<size_t>(written);
        at += written;
    }
    pending_.clear();
}

int64_t FileStream::Size()
{
    Flush();
    struct stat info {};
    if (::fstat(fd_, &info) != 0)
        return 0;
    return info.st_size;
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
    for (;;) {
        const ssize_t result = ::pread(fd_, buffer, count, position_);
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0 && path_.empty())
            throw StreamReadError();
        if (result < 0)
            throw FileReadError(path_);
        position_ += result;
        return static_cast<size_t>(result);
    }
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
