#include "window/ConnectionTestDialog.h"

#include "window/QtText.h"
#include "window/WidgetNames.h"

#include <QBrush>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace sendolin {

ConnectionTestDialog::ConnectionTestDialog(QWidget* parent, Settings settings, AccessTokenSource accessToken,
                                           TestMessage message)
    : QDialog(parent),
      settings_(std::move(settings))
{
    setObjectName(QStringLiteral("connectionTestDialog"));
    setWindowTitle(QStringLiteral("Verbindung testen"));
    setAttribute(Qt::WA_DeleteOnClose);

    statusLabel_ = Named(new QLabel(QStringLiteral("Test von %1, Port %2 läuft …")
                                        .arg(ToQString(settings_.serverName))
                                        .arg(settings_.serverPort.value_or(0))),
                         "testStatusLabel");
    statusLabel_->setWordWrap(true);
    stepList_ = Named(new QListWidget, "testStepList");
    stepList_->setWordWrap(true);
    stepList_->setSelectionMode(QAbstractItemView::NoSelection);
    auto* buttons = Named(new QDialogButtonBox(QDialogButtonBox::Close), "testButtonBox");
    closeButton_ = Named(buttons->button(QDialogButtonBox::Close), "closeButton");
    closeButton_->setText(QStringLiteral("Schließen"));
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(statusLabel_);
    layout->addWidget(stepList_, 1);
    layout->addWidget(buttons);
    resize(560, 260);

    worker_ = std::thread([this, accessToken = std::move(accessToken), message] {
        const std::optional<FailureKind> failure =
            TestConnection(settings_, smtp_, accessToken, message, [this](const TestStepOutcome& outcome) {
                QMetaObject::invokeMethod(
                    this, [this, outcome] { AddStep(outcome); }, Qt::QueuedConnection);
            });
        const bool passed = !failure.has_value();
        QMetaObject::invokeMethod(
            this, [this, passed] { Finish(passed); }, Qt::QueuedConnection);
    });
}

// A test that still runs is cut short: its connection ends at once.
ConnectionTestDialog::~ConnectionTestDialog()
{
    smtp_.Connection().Abort();
    worker_.join();
}

void ConnectionTestDialog::AddStep(const TestStepOutcome& outcome)
{
    auto* item = new QListWidgetItem(ToQString(ShownTestStep(outcome)), stepList_);
    if (!outcome.passed)
        item->setForeground(QBrush(Qt::darkRed));
}

void ConnectionTestDialog::Finish(bool passed)
{
    finished_ = true;
    statusLabel_->setText(
        passed ? QStringLiteral("Alle Schritte sind in Ordnung.")
               : QStringLiteral("Der Test ist fehlgeschlagen; die Schritte danach wurden nicht ausgeführt."));
}

} // namespace sendolin
