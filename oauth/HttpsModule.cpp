#include "oauth/HttpsModule.h"

#include "platform/LoadableModule.h"

namespace sendolin::oauth {

const HttpsFunctions& Https()
{
    using Entry = const HttpsFunctions* (*)();
    // Looked up once; a module that cannot be loaded is tried again next time.
    static const HttpsFunctions& functions =
        *reinterpret_cast<Entry>(platform::LoadableModule::Get(kHttpsModule).Symbol("SendolinHttpsFunctions"))();
    return functions;
}

} // namespace sendolin::oauth
