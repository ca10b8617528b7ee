// The window program: the editor window on the desktop. The program sendolin
// starts it when a display is available.
#include "app/DesktopDialogs.h"
#include "app/EditorWindow.h"
#include "app/QtGerman.h"
#include "app/QtText.h"
#include "app/Settings.h"

#include <QApplication>

using namespace sendolin;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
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
