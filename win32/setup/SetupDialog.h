// The Setup dialog of the Windows window: the SMTP server and login, the
// OAuth 2.0 sign-in and the signatures, read from and stored in Mail.ini and
// the Credential Manager by the same core as every other view of it.
#pragma once

#include <windows.h>

#include <string>

// Shows the dialog modally over owner (may be null) for the settings file
// iniFileName (UTF-8); true when the user pressed OK and the choices were
// stored. The caller reads the settings anew afterwards.
bool ShowSetupDialog(HWND owner, const std::string& iniFileName);
