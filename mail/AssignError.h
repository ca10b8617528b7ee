// The error of assigning an object from one of another class, as the
// platform's object model reports it.
#pragma once

#include "platform/Exception.h"

#include <string_view>

namespace sendolin {

// "TIdText kann nicht zu TIdAttachment zugewiesen werden.": the class of the
// source first, then the class of the target.
class EAssignError : public platform::Exception {
public:
    EAssignError(std::string_view sourceClass, std::string_view targetClass);
};

} // namespace sendolin
