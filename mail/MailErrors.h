// The error classes of the mail layer. Each carries the German text the user
// reads.
#pragma once

#include "platform/Error.h"

namespace sendolin {

class TimeZoneError : public Error {
public:
    TimeZoneError();
};

class PartCreationError : public Error {
public:
    PartCreationError();
};

} // namespace sendolin
