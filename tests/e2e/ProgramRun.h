// Runs the built program as its own process and collects what it printed.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace sendolin::test {

// What the program printed, with the system's line end as "\n".
struct ProgramResult {
    int exitStatus = -1; // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Copies the built program into the folder, as "sendolin" ("sendolin.exe"
// on Windows), with the modules it loads beside it (as links), the way a
// copied program is carried; returns the copy's path.
std::string CopyProgram(const std::string& folder);

// Runs program with the arguments, in the environment of the test without a
// display and with the variables of environment added ("NAME=value"), and
// waits for it to end. Its standard input is the file standardInput when
// one is named.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {}, const std::string& standardInput = {});

// How a test ends a started program: killed, or asked to stop by the
// signal of that name. The tests built for Windows only kill (a console's
// control events need a console, which wine run without a terminal gives
// no process).
enum class Ending { Kill, Terminate, Interrupt, HangUp };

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

    // Ends the process so, waits until it has ended and returns its exit
    // status, or −1 when it was killed or a signal ended it.
    int EndWith(Ending ending);

private:
    struct Running; // the process, as the system knows it
    std::unique_ptr<Running> running_;
};

} // namespace sendolin::test
