#include "support/Python.h"

#include "support/TempDir.h"

#include <cstdlib>
#include <stdexcept>

namespace sendolin::test {

std::string RunPython(std::string_view script, std::string_view input)
{
    TempDir dir;
    const std::string scriptPath = dir.Write("script.py", script);
    const std::string inputPath = dir.Write("input.bin", input);
    const std::string outputPath = dir.File("output.bin");
    const std::string command =
        std::string(SENDOLIN_PYTHON) + " " + scriptPath + " < " + inputPath + " > " + outputPath;
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("python script failed: " + std::string(script.substr(0, 200)));
    return TempDir::Read(outputPath);
}

} // namespace sendolin::test
