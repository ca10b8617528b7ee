// An exclusive lock between processes on a lock file of its own, for a
// read-modify-write of a file that is replaced as a whole (a lock on the file
// itself would go with the old file). The lock holds from construction to
// destruction; it also holds between two locks of the same process, so that
// threads exclude each other as processes do. The lock file stays: removing
// it would let a waiting process lock a file that is no longer there.
#pragma once

#include <cstdint>
#include <string>

namespace sendolin::platform {

class FileLock {
public:
    // Waits until no one else holds the lock of lockFile, creating the file
    // when it is missing. Raises FileCreateError when it cannot be opened.
    explicit FileLock(const std::string& lockFile);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // The lock file that guards changes to fileName: "<fileName>.lock".
    static std::string LockFileOf(const std::string& fileName) { return fileName + ".lock"; }

private:
    // The open lock file: a descriptor here, a handle where handles are.
    std::intptr_t handle_;
};

} // namespace sendolin::platform
