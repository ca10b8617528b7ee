// Files that hold secrets are for their owner's eyes only.
#pragma once

#include <string>

namespace sendolin::platform {

// Makes sure that only the file's owner may read it: creates it empty with
// mode 0600 when it is missing, and otherwise takes every permission of the
// group and of others away (the owner's own stay). Called before a secret is
// written, so that the secret is never readable by others, not even for a
// moment: the settings file keeps its mode when it is replaced. Raises
// IniFileError when that fails.
void MakeOwnerOnly(const std::string& fileName);

} // namespace sendolin::platform
