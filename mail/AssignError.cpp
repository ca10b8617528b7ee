#include "mail/AssignError.h"

#include <string>

namespace sendolin {

EAssignError::EAssignError(std::string_view sourceClass, std::string_view targetClass)
    : platform::Exception(std::string(sourceClass) + " kann nicht zu " + std::string(targetClass) +
                          " zugewiesen werden.")
{
}

} // namespace sendolin
