#include "platform/MediaTypes.h"

namespace sendolin::platform {

const MediaTypes& MediaTypes::System()
{
    static const MediaTypes system("/etc/mime.types");
    return system;
}

} // namespace sendolin::platform
