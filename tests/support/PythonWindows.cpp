// wine hands back no exit status of a Linux process: the script runs under
// tests/support/run_python.py, which reports it over the control connection.
#include "support/Python.h"

#include "support/PeerProcessWindows.h"
#include "support/TempDir.h"

#include <stdexcept>

namespace sendolin::test {

std::string RunPython(std::string_view script, std::string_view input)
{
    TempDir dir;
    const std::string text(input);
    const bool path = IsWindowsPath(text) && text.find('\n') == std::string::npos;
    const std::string scriptPath = dir.Write("script.py", script);
    const std::string inputPath = dir.Write("input.bin", path ? LinuxPath(text) : text);
    const std::string outputPath = dir.File("output.bin");
    PeerProcess python("python script", {SENDOLIN_PYTHON, std::string(SENDOLIN_TEST_SUPPORT) + "/run_python.py",
                                         scriptPath, inputPath, outputPath});
    if (python.ReadLine() != "EXIT 0")
        throw std::runtime_error("python script failed: " + std::string(script.substr(0, 200)));
    return TempDir::Read(outputPath);
}

} // namespace sendolin::test
