#include "platform/Files.h"

#include "platform/PlatformErrors.h"
#include "platform/Random.h"
#include "platform/WideText.h"

#include <windows.h>

#include <cstdint>
#include <limits>
#include <utility>

namespace sendolin::platform {

namespace {

// Closes a file handle when it leaves scope.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle()
    {
        if (Valid())
            ::CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

private:
    HANDLE handle_;
};

HANDLE Open(std::string_view path, DWORD access, DWORD disposition)
{
    return ::CreateFileW(Widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteAll(HANDLE file, const char* data, size_t size)
{
    while (size > 0) {
        DWORD written = 0;
        const DWORD part = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        if (!::WriteFile(file, data, part, &written, nullptr))
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// The errno-style number of InOutError for the last Win32 error.
int LastErrorNumber()
{
    return static_cast<int>(::GetLastError());
}

std::string FolderOf(const std::string& path)
{
    const size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos)
        return ".";
    return path.substr(0, separator == 0 ? 1 : separator);
}

std::string BaseNameOf(const std::string& path)
{
    const size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

} // namespace

bool FileExists(std::string_view path)
{
    const DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsWriteProtected(std::string_view path)
{
    const DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) != 0;
}

std::string ReadWholeFile(std::string_view path)
{
    return ReadFileStart(path, std::numeric_limits<size_t>::max());
}

std::string ReadFileStart(std::string_view path, size_t maxBytes)
{
    FileHandle file(Open(path, GENERIC_READ, OPEN_EXISTING));
    LARGE_INTEGER size{};
    if (!file.Valid() || !::GetFileSizeEx(file.get(), &size))
        throw FileOpenError(std::string(path));
    // Sized by the file once, and a byte more so that the end is seen
    // without growing; a file that grows meanwhile doubles the storage, never
    // beyond maxBytes.
    const auto reported = static_cast<uint64_t>(size.QuadPart);
    std::string content(reported < maxBytes ? static_cast<size_t>(reported) + 1 : maxBytes, '\0');
    size_t length = 0;
    while (length < maxBytes) {
        if (length == content.size())
            content.resize(content.size() > maxBytes / 2 ? maxBytes : content.size() * 2);
        DWORD count = 0;
        const size_t room = content.size() - length;
        if (!::ReadFile(file.get(), content.data() + length, room > 0x40000000 ? 0x40000000 : static_cast<DWORD>(room),
                        &count, nullptr))
            throw FileReadError(std::string(path));
        if (count == 0)
            break;
        length += count;
    }
    content.resize(length);
    return content;
}

void CreateEmptyFile(std::string_view path)
{
    FileHandle file(Open(path, GENERIC_WRITE, CREATE_ALWAYS));
    if (!file.Valid())
        throw InOutError(LastErrorNumber());
}

void AppendToFile(std::string_view path, std::string_view bytes)
{
    FileHandle file(Open(path, FILE_APPEND_DATA, OPEN_EXISTING));
    if (!file.Valid() || !WriteAll(file.get(), bytes.data(), bytes.size()))
        throw InOutError(LastErrorNumber());
    if (!::CloseHandle(file.release()))
        throw InOutError(LastErrorNumber());
}

bool ReplaceFileContent(const std::string& path, std::string_view content, unsigned /*mode*/)
{
    // The new file takes the folder's permissions, as every new file does on
    // Windows; the mode of a POSIX system has no counterpart.
    std::string temporary;
    try {
        temporary = CreateUniqueFile(FolderOf(path), "." + BaseNameOf(path) + ".");
    } catch (const FileCreateError&) {
        return false;
    }
    bool ok = false;
    {
        FileHandle file(Open(temporary, GENERIC_WRITE, TRUNCATE_EXISTING));
        ok = file.Valid() && WriteAll(file.get(), content.data(), content.size()) && ::FlushFileBuffers(file.get());
        if (file.Valid())
            ok = ::CloseHandle(file.release()) && ok;
    }
    ok = ok && ::MoveFileExW(Widen(temporary).c_str(), Widen(path).c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        ::DeleteFileW(Widen(temporary).c_str());
    return ok;
}

unsigned NewFileMode()
{
    return 0666;
}

unsigned FileMode(std::string_view /*path*/)
{
    return NewFileMode();
}

void RemoveFile(std::string_view path)
{
    ::DeleteFileW(Widen(path).c_str());
}

const std::string& TempFolder()
{
    static const std::string folder = [] {
        wchar_t path[MAX_PATH + 2] = {};
        const DWORD length = ::GetTempPathW(MAX_PATH + 1, path);
        std::string text = Narrow(std::wstring_view(path, length));
        while (text.size() > 3 && (text.back() == '\\' || text.back() == '/'))
            text.pop_back();
        return text;
    }();
    return folder;
}

std::string CreateUniqueFile(std::string_view folder, std::string_view prefix)
{
    const std::string start = std::string(folder) + "\\" + std::string(prefix);
    // CREATE_NEW fails when the name is taken, so a name is never shared.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = start + RandomToken(6);
        FileHandle file(Open(name, GENERIC_WRITE, CREATE_NEW));
        if (file.Valid())
            return name;
        if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    throw FileCreateError(start);
}

} // namespace sendolin::platform
