// Runs the built program as its own process and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace sendolin::test {

struct ProgramResult {
    int exitStatus = -1;  // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs program with the arguments, in the environment of the test without a
// display, and waits for it to end.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments);

} // namespace sendolin::test
