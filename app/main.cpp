// The program: one editor window, or, started with "/sofort" and without a
// display, one message sent at once with no window at all. Headless runs
// report through their exit status: 0 delivered, 1 failed, 2 nothing sent
// because the To field is empty.
#include "app/CommandLine.h"
#include "app/DesktopDialogs.h"
#include "app/MessageEditor.h"
#include "app/MsgEditor.h"
#include "app/QtText.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <string_view>

using namespace sendolin;

namespace {

// Headless when no display is available, or when Qt is told to draw off screen.
bool IsHeadless()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return platform.startsWith("offscreen") || platform.startsWith("minimal");
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void Print(std::FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

std::vector<std::string> Arguments()
{
    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments().mid(1))
        arguments.push_back(FromQString(argument));
    return arguments;
}

int ExitStatus(TSendOutcome outcome)
{
    switch (outcome) {
    case TSendOutcome::Delivered: return 0;
    case TSendOutcome::NoRecipients:
        Print(stderr, QStringLiteral("Es ist kein Empfänger angegeben; es wurde nichts gesendet."));
        return 2;
    default: return 1;
    }
}

int RunHeadless(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::vector<std::string> arguments = Arguments();
    const TCommandLine options = ParseCommandLine(arguments);
    if (options.ShowHelp) {
        std::printf("%s", ToQString(CommandLineHelp()).toLocal8Bit().constData());
        return 0;
    }
    if (!options.SendImmediately) {
        Print(stderr, QStringLiteral("Ohne Anzeige (DISPLAY) arbeitet Sendolin nur mit der Option /sofort."));
        return 2;
    }
    TConsoleDialogs dialogs;
    TMessageEditor editor({FromQString(QCoreApplication::applicationDirPath()), arguments}, dialogs);
    editor.OnStatus = [](const QString& text) { Print(stdout, text); };
    editor.FormCreate();
    RunGuarded(dialogs, nullptr, [&editor] { editor.SendOnStart(); });
    return ExitStatus(editor.LastSendOutcome());
}

int RunWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sendolin"));
    const std::vector<std::string> arguments = Arguments();
    if (ParseCommandLine(arguments).ShowHelp) {
        std::printf("%s", ToQString(CommandLineHelp()).toLocal8Bit().constData());
        return 0;
    }
    TDesktopDialogs dialogs;
    TfrmMessageEditor window({FromQString(QApplication::applicationDirPath()), arguments}, dialogs);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    return IsHeadless() ? RunHeadless(argc, argv) : RunWindow(argc, argv);
}
