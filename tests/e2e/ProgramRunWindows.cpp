// The program run by the tests built for Windows: CreateProcessW with a
// UTF-16 command line, its output read from two pipes on threads of their
// own, so that neither fills while the other is waited on.
#include "ProgramRun.h"

#include "platform/WideText.h"
#include "support/PeerProcessWindows.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include <windows.h>

namespace sendolin::test {

namespace {

// A run that goes on longer than this hangs: it is killed, and the test
// fails on its exit status (-1). A guard, not a timing.
constexpr DWORD kTimeLimitMilliseconds = 120'000;

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle()
    {
        if (handle_ != nullptr)
            ::CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return handle_; }
    HANDLE* Out() { return &handle_; }
    void Close()
    {
        if (handle_ != nullptr)
            ::CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_;
};

std::string Failure(const std::string& what)
{
    return what + ": " + platform::SystemMessage(::GetLastError());
}

// A pipe whose writing end the program inherits and whose reading end stays
// the test's.
void MakePipe(Handle& reading, Handle& writing)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!::CreatePipe(reading.Out(), writing.Out(), &inheritable, 0) ||
        !::SetHandleInformation(reading.Get(), HANDLE_FLAG_INHERIT, 0))
        throw std::runtime_error(Failure("CreatePipe"));
}

// The name of an environment entry ("NAME=value"); an entry of the system's
// own starts with "=" ("=C:=C:\\...").
std::wstring NameOf(const std::wstring& entry)
{
    return entry.substr(0, entry.find(L'=', 1));
}

bool SameName(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The test's environment with the variables added, each replacing the
// test's own of that name, as the block CreateProcessW takes: sorted by
// name without regard to case, each entry ended by a null, the block by
// another.
std::wstring EnvironmentBlock(const std::vector<std::string>& added)
{
    std::vector<std::wstring> entries;
    for (const std::string& entry : added)
        entries.push_back(platform::Widen(entry));
    wchar_t* const current = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = current; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        const std::wstring name = NameOf(entry);
        if (std::none_of(entries.begin(), entries.end(),
                         [&](const std::wstring& other) { return SameName(NameOf(other), name); }))
            entries.emplace_back(entry);
    }
    ::FreeEnvironmentStringsW(current);
    std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        const std::wstring nameA = NameOf(a);
        const std::wstring nameB = NameOf(b);
        return ::CompareStringOrdinal(nameA.c_str(), static_cast<int>(nameA.size()), nameB.c_str(),
                                      static_cast<int>(nameB.size()), TRUE) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const std::wstring& entry : entries)
        block += entry + L'\0';
    return block + L'\0';
}

// A file handle the program inherits: the file named, or NUL.
HANDLE Inheritable(const std::string& file, DWORD access)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE handle =
        ::CreateFileW(file.empty() ? L"NUL" : platform::Widen(file).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw std::runtime_error(Failure("cannot open " + (file.empty() ? "NUL" : file)));
    return handle;
}

// Starts the program with the standard handles given; returns its process.
HANDLE Start(const std::string& program, const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment, HANDLE input, HANDLE output, HANDLE error)
{
    std::wstring commandLine = QuotedArgument(program);
    for (const std::string& argument : arguments)
        commandLine += L" " + QuotedArgument(argument);
    std::wstring block = EnvironmentBlock(environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(platform::Widen(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(), nullptr, &startup, &started))
        throw std::runtime_error(Failure("cannot start " + program));
    ::CloseHandle(started.hThread);
    return started.hProcess;
}

// Reads the pipe to its end; each CR LF becomes LF.
void ReadAll(HANDLE pipe, std::string& sink)
{
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0)
        sink.append(buffer, read);
    for (size_t at = sink.find("\r\n"); at != std::string::npos; at = sink.find("\r\n", at))
        sink.erase(at, 1);
}

} // namespace

std::string CopyProgram(const std::string& folder)
{
    const std::filesystem::path copy = std::filesystem::path(platform::Widen(folder)) / L"sendolin.exe";
    std::filesystem::copy_file(SENDOLIN_PROGRAM, copy);
    return platform::Narrow(copy.wstring());
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const std::string& standardInput)
{
    Handle outReading, outWriting, errReading, errWriting;
    MakePipe(outReading, outWriting);
    MakePipe(errReading, errWriting);
    const Handle input(Inheritable(standardInput, GENERIC_READ));
    const Handle process(Start(program, arguments, environment, input.Get(), outWriting.Get(), errWriting.Get()));
    // Only the program holds the writing ends now: its end is the pipes' end.
    outWriting.Close();
    errWriting.Close();

    ProgramResult result;
    std::thread outReader(ReadAll, outReading.Get(), std::ref(result.out));
    std::thread errReader(ReadAll, errReading.Get(), std::ref(result.err));
    const bool ended = ::WaitForSingleObject(process.Get(), kTimeLimitMilliseconds) == WAIT_OBJECT_0;
    if (!ended) {
        ::TerminateProcess(process.Get(), 1);
        ::WaitForSingleObject(process.Get(), INFINITE);
    }
    outReader.join();
    errReader.join();
    DWORD exitCode = 0;
    if (ended && ::GetExitCodeProcess(process.Get(), &exitCode))
        result.exitStatus = static_cast<int>(exitCode);
    return result;
}

struct StartedProgram::Running {
    Handle process;
};

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment)
    : running_(std::make_unique<Running>())
{
    const Handle input(Inheritable({}, GENERIC_READ));
    const Handle output(Inheritable({}, GENERIC_WRITE));
    *running_->process.Out() = Start(program, arguments, environment, input.Get(), output.Get(), output.Get());
}

StartedProgram::~StartedProgram()
{
    if (running_->process.Get() != nullptr)
        EndWith(Ending::Kill);
}

int StartedProgram::EndWith(Ending ending)
{
    if (ending != Ending::Kill)
        throw std::invalid_argument("a test built for Windows can only kill the program");
    ::TerminateProcess(running_->process.Get(), 1);
    ::WaitForSingleObject(running_->process.Get(), INFINITE);
    running_->process.Close();
    return -1;
}

} // namespace sendolin::test
