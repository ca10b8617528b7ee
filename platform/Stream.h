// Byte streams with a size and a position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sendolin::platform {

class Stream {
public:
    virtual ~Stream() = default;

    virtual int64_t Size() = 0;
    virtual int64_t Position() = 0;
    virtual void SetPosition(int64_t position) = 0;

    // Reads up to count bytes at the position and advances it; returns how
    // many bytes were read, 0 at the end. A failing read raises
    // StreamReadError, or FileReadError for a file opened by name.
    virtual size_t Read(char* buffer, size_t count) = 0;

    // Writes all bytes at the position and advances it; StreamWriteError on failure.
    virtual void Write(const char* data, size_t count) = 0;

    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
};

// A file opened for reading (others may read and write it meanwhile) or
// created empty for writing and reading. Writes are gathered in a buffer of its own and
// handed to the system in large blocks.
class FileStream : public Stream {
public:
    enum class Mode { OpenRead, Create };

    // FileOpenError when a file to read cannot be opened, FileCreateError when a
    // file to write cannot be created.
    FileStream(std::string_view path, Mode mode);

    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    int64_t Size() override;
    int64_t Position() override;
    void SetPosition(int64_t position) override;
    size_t Read(char* buffer, size_t count) override;
    void Write(const char* data, size_t count) override;
    using Stream::Write;

    // Hands the gathered bytes to the system; StreamWriteError on failure.
    void Flush();

private:
    explicit FileStream(int fd) : fd_(fd) {}

    int fd_;
    std::string path_; // the name the file was opened by; empty for an unnamed one
    int64_t position_ = 0;
    std::string pending_; // written bytes not yet handed to the system
};

} // namespace sendolin::platform
