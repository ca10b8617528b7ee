// Where the settings file Mail.ini and the send log Email.log lie.
//
// A program run from a build folder or a copied folder keeps both beside
// itself, and so does an installed one that finds a Mail.ini there. Any other
// installed program keeps them in the user's folders, which the XDG
// variables of freedesktop.org's base directory rules name. Paths are the
// file system's bytes, passed on unchanged like every path the program handles.
#pragma once

#include <string>

namespace sendolin {

struct FileLocations {
    std::string settingsFile; // Mail.ini
    std::string logFile;      // Email.log
};

// The layout of an installation, relative to its prefix: the folder of the
// programs, and the desktop entry whose presence marks the prefix as one the
// program was installed to.
extern const char* const kInstalledProgramFolder;
extern const char* const kInstalledDesktopEntry;

// The locations for the program in programFolder (canonical, without a
// trailing slash). Reads the environment and the file system, changes nothing.
FileLocations LocateFiles(const std::string& programFolder);

// A file of the program's state (the draft, the remembered addresses): in
// the folder of the send log.
std::string StateFile(const FileLocations& files, const std::string& name);

// Creates the missing folders of both files, readable by their owner only;
// an Error "Ordner %s kann nicht erstellt werden" when that fails.
void CreateFolders(const FileLocations& files);

} // namespace sendolin
