// The failure of a socket operation: it carries its NetError, and its
// message is the German text of that error with the number.
#pragma once

#include "net/NetError.h"
#include "platform/Error.h"

namespace sendolin {

class NetworkError : public Error {
public:
    explicit NetworkError(NetError error) : Error(NetErrorText(error), KindOf(error)), error_(error) {}

    NetError Code() const noexcept { return error_; }

private:
    NetError error_;
};

} // namespace sendolin
