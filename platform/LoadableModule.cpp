#include "platform/LoadableModule.h"

#include <map>
#include <mutex>

namespace sendolin::platform {

LoadableModule& LoadableModule::Get(const std::string& fileName)
{
    // The modules stay loaded: code of theirs (a transport, a store) may be
    // in use until the process ends.
    static std::mutex lock;
    static std::map<std::string, LoadableModule> loaded;
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = loaded.find(fileName);
    if (found != loaded.end())
        return found->second;
    return loaded.try_emplace(fileName, fileName).first->second;
}

} // namespace sendolin::platform
