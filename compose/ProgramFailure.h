// The last stop of an error: what a program tells the user about a failure
// that reached its entry, in German, whatever was raised.
#pragma once

#include <exception>
#include <string>

namespace sendolin {

// The message of an Error as it stands; for anything else a German text.
std::string ProgramFailureText(std::exception_ptr failure);

} // namespace sendolin
