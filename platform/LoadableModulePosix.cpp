#include "platform/LoadableModule.h"

#include "platform/Error.h"

#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace sendolin::platform {

namespace {

std::string RunningProgramFolder()
{
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    path.resize(length > 0 ? static_cast<size_t>(length) : 0);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where the module may lie, in the order tried. A bare name at the end lets
// the system's loader look (LD_LIBRARY_PATH, the program's run path: the
// build folder for programs run from a build).
std::vector<std::string> Candidates(const std::string& fileName)
{
    const std::string folder = RunningProgramFolder();
    if (folder.empty())
        return {fileName};
    return {folder + fileName, folder + SENDOLIN_MODULE_FOLDER + "/" + fileName, fileName};
}

void* Open(const std::string& fileName)
{
    std::string reason;
    for (const std::string& candidate : Candidates(fileName)) {
        // Each module's symbols stay its own; it finds the program's through
        // the program (which exports them).
        if (void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
            return handle;
        reason = ::dlerror();
        // A module that is there but cannot be loaded is the one to report.
        if (candidate.find('/') != std::string::npos && ::access(candidate.c_str(), F_OK) == 0)
            break;
    }
    throw Error("Die Programmbibliothek " + fileName + " kann nicht geladen werden: " + reason);
}

} // namespace

LoadableModule::LoadableModule(const std::string& fileName) : fileName_(fileName), handle_(Open(fileName)) {}

void* LoadableModule::Symbol(const char* name) const
{
    void* address = ::dlsym(handle_, name);
    if (address == nullptr)
        throw Error("Die Programmbibliothek " + fileName_ + " hat keinen Einstiegspunkt " + name + ".");
    return address;
}

} // namespace sendolin::platform
