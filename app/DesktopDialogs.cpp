#include "app/DesktopDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace sendolin {

bool TDesktopDialogs::Confirm(QWidget* parent, const QString& question)
{
    return QMessageBox::question(parent, QStringLiteral("Sendolin"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void TDesktopDialogs::ShowError(QWidget* parent, const QString& message)
{
    QMessageBox::critical(parent, QStringLiteral("Sendolin"), ErrorBoxText(message), QMessageBox::Ok);
}

std::optional<QString> TDesktopDialogs::ChooseAttachment(QWidget* parent)
{
    const QString allFiles = QStringLiteral("alle Dateien (*)");
    QString selectedFilter = allFiles;
    const QString file = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Anhang einfügen"), lastFolder_,
        QStringLiteral("Textdateien (*.txt);;csv-Dateien (*.csv);;") + allFiles, &selectedFilter);
    if (file.isEmpty())
        return std::nullopt;
    lastFolder_ = QFileInfo(file).absolutePath();
    return file;
}

} // namespace sendolin
