// The running program as the system sees it: its folder, its arguments and
// its console.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace sendolin::platform {

// The folder of the running program, without a trailing separator ("." when
// the system does not tell).
std::string ProgramFolder();

// The arguments after the program's name, as UTF-8. Linux hands them over
// as they are (argv); on Windows they are read as UTF-16 from the system, so
// that the code page of a batch file cannot garble them.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Writes the UTF-8 text and a line end to stdout or stderr and flushes it:
// as UTF-16 to a Windows console, as UTF-8 bytes everywhere else.
void WriteLine(std::FILE* stream, const std::string& utf8);

// The bytes of standard input up to its end, read as they are (no text
// mode on Windows); at most maxBytes + 1 of them, so that a caller can tell
// input that goes beyond its limit. FileReadError "Datei - kann nicht
// gelesen werden" when reading fails.
std::string ReadStandardInput(size_t maxBytes);

// Writes the UTF-8 text as it is, without a line end (see WriteLine).
void WriteText(std::FILE* stream, const std::string& utf8);

} // namespace sendolin::platform
