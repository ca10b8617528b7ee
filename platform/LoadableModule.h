// Parts of the program that need large libraries (TLS, HTTPS) live in
// modules of their own, loaded on first use, so that a start that does not
// need them does not pay for loading and relocating those libraries.
#pragma once

#include <string>

namespace sendolin::platform {

class LoadableModule {
public:
    // The module file (say "libsendolin-tls.so"), looked for beside the
    // running program, then in the program's module folder of an
    // installation, then where the system's loader looks. It is loaded once
    // and stays for the life of the process. Error "Die Programmbibliothek
    // … kann nicht geladen werden: …" when it cannot be loaded.
    static LoadableModule& Get(const std::string& fileName);

    // Loads the module as Get describes; Get keeps one for each file and is
    // the way to reach a module.
    explicit LoadableModule(const std::string& fileName);
    LoadableModule(const LoadableModule&) = delete;
    LoadableModule& operator=(const LoadableModule&) = delete;

    // The address of an entry point of the module; Error when the module
    // has none of that name.
    void* Symbol(const char* name) const;

private:
    std::string fileName_;
    void* handle_;
};

} // namespace sendolin::platform
