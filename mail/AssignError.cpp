#include "mail/AssignError.h"

#include <string>

namespace sendolin {

AssignError::AssignError(std::string_view sourceClass, std::string_view targetClass)
    : Error(std::string(sourceClass) + " kann nicht zu " + std::string(targetClass) +
                          " zugewiesen werden.")
{
}

} // namespace sendolin
