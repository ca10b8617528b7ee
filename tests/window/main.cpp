// Runs the test classes of the window and the dialogs under Qt Test, without
// a display. The first argument names the one class to run; the arguments
// after it go to Qt Test.
#include "AppTests.h"

#include "support/TempDir.h"

#include <QApplication>
#include <QTest>

#include <cstring>
#include <memory>

sendolin::test::AppTestClassList& sendolin::test::AppTestClasses()
{
    static AppTestClassList classes;
    return classes;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No test reaches the user's keyring: without a session bus the
    // secrets stay in the test's Mail.ini, unless a test starts a keyring
    // of its own.
    const sendolin::test::TempDir runtime;
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", runtime.Path().c_str());
    QApplication app(argc, argv);

    const char* only = argc > 1 ? argv[1] : nullptr;
    std::vector<char*> qtArguments{argv[0]};
    for (int i = 2; i < argc; ++i)
        qtArguments.push_back(argv[i]);

    int failures = 0;
    for (const auto& [name, make] : sendolin::test::AppTestClasses()) {
        if (only != nullptr && std::strcmp(only, name) != 0)
            continue;
        const std::unique_ptr<QObject> test = make();
        failures += QTest::qExec(test.get(), static_cast<int>(qtArguments.size()), qtArguments.data());
    }
    return failures == 0 ? 0 : 1;
}
