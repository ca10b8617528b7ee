#include "window/DesktopDialogs.h"

#include "window/QtText.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace sendolin {

namespace {

QWidget* ActiveWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

} // namespace

bool DesktopDialogs::Confirm(const std::string& question)
{
    return QMessageBox::question(ActiveWindow(), QStringLiteral("Sendolin"), ToQString(question),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// Keeping the draft is the choice that loses nothing; Escape calls the
// closing off.
ClosingChoice DesktopDialogs::AskBeforeClosing(const std::string& question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Sendolin"), ToQString(question), QMessageBox::NoButton,
                    ActiveWindow());
    const QPushButton* send = box.addButton(QStringLiteral("&Senden"), QMessageBox::YesRole);
    QPushButton* keep = box.addButton(QStringLiteral("Als &Entwurf behalten"), QMessageBox::AcceptRole);
    const QPushButton* discard = box.addButton(QStringLiteral("&Verwerfen"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == send)
        return ClosingChoice::Send;
    if (box.clickedButton() == keep)
        return ClosingChoice::KeepDraft;
    if (box.clickedButton() == discard)
        return ClosingChoice::Discard;
    return ClosingChoice::Cancel;
}

void DesktopDialogs::ShowWarning(const std::string& message)
{
    QMessageBox::warning(ActiveWindow(), QStringLiteral("Sendolin"), ToQString(message), QMessageBox::Ok);
}

void DesktopDialogs::ShowError(const std::string& message)
{
    QMessageBox::critical(ActiveWindow(), QStringLiteral("Sendolin"), ToQString(ErrorBoxText(message)),
                          QMessageBox::Ok);
}

std::vector<std::string> DesktopDialogs::ChooseAttachments()
{
    const QString allFiles = QStringLiteral("alle Dateien (*)");
    QString selectedFilter = allFiles;
    const QStringList files =
        QFileDialog::getOpenFileNames(ActiveWindow(), QStringLiteral("Anhang einfügen"), lastFolder_,
                                      QStringLiteral("Textdateien (*.txt);;csv-Dateien (*.csv);;") + allFiles,
                                      &selectedFilter);
    std::vector<std::string> chosen;
    for (const QString& file : files)
        chosen.push_back(FromQString(file));
    if (!files.isEmpty())
        lastFolder_ = QFileInfo(files.front()).absolutePath();
    return chosen;
}

bool DesktopDialogs::OfferSetup(const std::string& hint)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Sendolin"), ToQString(hint), QMessageBox::NoButton,
                    ActiveWindow());
    QPushButton* setup = box.addButton(QStringLiteral("Einrichten…"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Später"), QMessageBox::RejectRole);
    box.setDefaultButton(setup);
    box.exec();
    return box.clickedButton() == setup;
}

} // namespace sendolin
