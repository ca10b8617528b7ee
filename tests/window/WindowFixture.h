// An editor window of its own for a test: a program folder with an optional
// Mail.ini, the settings, and dialogs that answer as the test says.
#pragma once

#include "AppTests.h"

#include "compose/Settings.h"
#include "window/EditorWindow.h"

#include <QLineEdit>

#include <memory>
#include <string>
#include <vector>

namespace sendolin::test {

// The [Smtp] section of a Mail.ini for the fake server on the port, and a
// sender for its messages.
inline std::string ServerIni(int port)
{
    return "[Smtp]\nServerName=127.0.0.1\nServerPort=" + std::to_string(port) + "\n";
}
inline constexpr const char* kSenderIni = "[Email]\nPersonalEmail=ich@example.com\n";

struct Window {
    explicit Window(std::vector<std::string> arguments = {}, const char* mailIni = nullptr)
    {
        if (mailIni != nullptr)
            folder.Write("Mail.ini", mailIni);
        window =
            std::make_unique<EditorWindow>(Startup{folder.Path().string(), std::move(arguments)}, settings, dialogs);
    }
    template <class Widget>
    Widget* Find(const char* name) const
    {
        Widget* widget = window->findChild<Widget*>(QString::fromLatin1(name));
        if (widget == nullptr)
            qFatal("no widget named %s", name);
        return widget;
    }
    void Type(const char* name, const QString& text) { Find<QLineEdit>(name)->setText(text); }
    void ShowActive()
    {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    TempDir folder;
    Settings settings;
    FakeDialogs dialogs;
    std::unique_ptr<EditorWindow> window;
};

} // namespace sendolin::test
