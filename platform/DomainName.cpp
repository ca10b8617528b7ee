#include "platform/DomainName.h"

#include "platform/Text.h"

namespace sendolin::platform {

bool IsInDomain(std::string_view name, std::string_view domain)
{
    if (name.size() < domain.size() || !SameText(name.substr(name.size() - domain.size()), domain))
        return false;
    return name.size() == domain.size() || name[name.size() - domain.size() - 1] == '.';
}

} // namespace sendolin::platform
