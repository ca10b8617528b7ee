// Runs a Python script with Debian's interpreter, so that tests can check the
// program's output with an independent implementation (base64, quopri, email).
#pragma once

#include <string>
#include <string_view>

namespace sendolin::test {

// Runs the script with input on its standard input and returns what it wrote
// to standard output; throws when it exits with a status other than 0. In
// the tests built for Windows an input that is a Windows path goes as the
// Linux path of the same file, since the script runs beside wine.
std::string RunPython(std::string_view script, std::string_view input = {});

} // namespace sendolin::test
