// The window program: the editor window on the desktop. The program sendolin
// starts it when a display is available.
#include "compose/ProgramFailure.h"
#include "compose/Settings.h"
#include "window/DesktopDialogs.h"
#include "window/EditorWindow.h"
#include "window/QtGerman.h"
#include "window/QtText.h"

#include <QApplication>

#include <exception>

using namespace sendolin;

namespace {

// An error that escapes an event handler would pass through the toolkit,
// which does not allow that; it ends in the error box here instead, and the
// window stays.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            DesktopDialogs().ShowError(ProgramFailureText(std::current_exception()));
            return false;
        }
    }
};

int Run(GuardedApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Sendolin"));
    InstallQtGerman(app);
    std::vector<std::string> arguments;
    for (const QString& argument : QApplication::arguments().mid(1))
        arguments.push_back(FromQString(argument));

    DesktopDialogs dialogs;
    Settings settings;
    EditorWindow window({FromQString(QApplication::applicationDirPath()), arguments}, settings, dialogs);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    // Nothing escapes: a failure while the window is made ends in the error
    // box and exit 1.
    try {
        return Run(app);
    } catch (...) {
        DesktopDialogs().ShowError(ProgramFailureText(std::current_exception()));
        return 1;
    }
}
