// The few POSIX calls that the shared test fixtures use (setenv, unsetenv,
// mkdtemp), for the tests built for Windows; read before every test source
// of that build (tests/WindowsTests.cmake) and made in WindowsPosixShim.cpp.
#pragma once

extern "C" {
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
char* mkdtemp(char* pattern);
}
