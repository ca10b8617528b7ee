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

Answer DesktopDialogs::Ask(const std::string& question)
{
    switch (QMessageBox::question(ActiveWindow(), QStringLiteral("Sendolin"), ToQString(question),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel)) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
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

std::optional<std::string> DesktopDialogs::ChooseAttachment()
{
    const QString allFiles = QStringLiteral("alle Dateien (*)");
    QString selectedFilter = allFiles;
    const QString file =
        QFileDialog::getOpenFileName(ActiveWindow(), QStringLiteral("Anhang einfügen"), lastFolder_,
                                     QStringLiteral("Textdateien (*.txt);;csv-Dateien (*.csv);;") + allFiles,
                                     &selectedFilter);
    if (file.isEmpty())
        return std::nullopt;
    lastFolder_ = QFileInfo(file).absolutePath();
    return FromQString(file);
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
