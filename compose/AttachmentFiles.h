// The files an attachment option names: one file, the files of a folder, or
// the files whose names match a pattern with "*" and "?" in its file name
// part ("C:\Rechnungen\*.pdf"), in the order of their names.
#pragma once

#include "compose/CommandLine.h"

#include <string>
#include <vector>

namespace sendolin {

// The files, without the subfolders of a folder. A file that is missing, or
// a folder or pattern without a file, raises Error of the kind InputFile
// naming what was given, unless the option is optional: then there are none.
std::vector<std::string> AttachmentFiles(const AttachmentOption& option);

} // namespace sendolin
