// Opens the Setup dialog for the settings file named by the first argument,
// for the screenshots (tests/win32/setup/screenshot).
#include "platform/Program.h"
#include "win32/setup/SetupDialog.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> arguments = sendolin::platform::ProgramArguments(argc, argv);
        if (arguments.size() != 1) {
            sendolin::platform::WriteLine(stderr, "Aufruf: setup-dialog-host Mail.ini");
            return 2;
        }
        return ShowSetupDialog(nullptr, arguments[0]) ? 0 : 1;
    } catch (const std::exception& e) {
        sendolin::platform::WriteLine(stderr, e.what());
        return 3;
    }
}
