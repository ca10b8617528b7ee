// The exit status of a run without a window: what became of the send, by
// the kind of its failure, so that a script can tell whether to try again,
// to call an administrator or to fix its data. The numbers follow
// sysexits.h where one fits; every failure is at least 1, so that
// "if errorlevel 1" and "$? -ne 0" keep working.
#pragma once

#include "platform/Error.h"

#include <exception>
#include <string>
#include <string_view>

namespace sendolin {

constexpr int kExitSuccess = 0;
// Nothing was sent: no recipient, or no "/sofort" without a display.
constexpr int kExitNothingSent = 2;

// The exit status of a failure of the kind.
int ExitCodeOf(FailureKind kind);

// The kind of a failure: an Error's own, Other for anything else.
FailureKind KindOfFailure(const std::exception& failure);

// The kind's name in the send record ("temporary", "address-refused", ...).
std::string_view FailureKindName(FailureKind kind);

// Whether a send that failed so may succeed when tried again later: a
// temporary failure, or a server that could not be reached.
bool IsWorthRetrying(FailureKind kind);

// The table of exit statuses for "/?", in German, one line each.
std::string ExitCodeTable();

} // namespace sendolin
