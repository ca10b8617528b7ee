// The temporary folder of this test process is a folder of its own, made
// before any test runs, so that a test can tell exactly which temporary
// files the writer left behind: no other test process writes there.
#pragma once

#include <string>
#include <vector>

namespace sendolin::test {

// The names of the files in platform::TempFolder() that begin with
// "Sendolin", sorted.
std::vector<std::string> SendolinTempFiles();

// Whether platform::TempFolder() is the folder of this process.
bool TempFolderIsPrivate();

} // namespace sendolin::test
