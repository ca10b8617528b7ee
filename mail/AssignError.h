// The error of assigning an object from one of another class, as the
// platform's object model reports it.
#pragma once

#include "platform/Error.h"

#include <string_view>

namespace sendolin {

// "TIdText kann nicht zu TIdAttachment zugewiesen werden.": the class of the
// source first, then the class of the target.
class AssignError : public Error {
public:
    AssignError(std::string_view sourceClass, std::string_view targetClass);
};

} // namespace sendolin
