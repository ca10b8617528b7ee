// Runs the built program as its own process and collects what it printed.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace sendolin::test {

struct ProgramResult {
    int exitStatus = -1; // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Copies the built program into the folder, as "sendolin", with the modules
// it loads beside it (as links), the way a copied program is carried;
// returns the copy's path.
std::string CopyProgram(const std::string& folder);

// Runs program with the arguments, in the environment of the test without a
// display and with the variables of environment added ("NAME=value"), and
// waits for it to end. Its standard input is the file standardInput when
// one is named.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {}, const std::string& standardInput = {});

// The program started without a display, with its output thrown away and
// the variables of environment added to the test's ("NAME=value"); killed
// and waited for when the object goes, if it still runs.
class StartedProgram {
public:
    StartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment);
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    pid_t Pid() const { return pid_; }
    // Sends the signal, waits until the process has ended and returns its
    // exit status, or −1 when the signal ended it.
    int EndWith(int signal);

private:
    pid_t pid_ = -1;
};

} // namespace sendolin::test
