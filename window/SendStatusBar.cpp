#include "window/SendStatusBar.h"

#include "window/AttachmentList.h"
#include "window/WidgetNames.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace sendolin {

namespace {

// The widths of the program's name and of the progress bar.
constexpr int kVersionWidth = 120;
constexpr int kProgressWidth = 240;
// The progress bar's resolution; bytes would overflow its int range.
constexpr int kProgressSteps = 1000;

} // namespace

SendStatusBar::SendStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("statusBar"));
    versionLabel_ = Named(new QLabel(QStringLiteral("Sendolin 1.0")), "versionLabel");
    versionLabel_->setFixedWidth(kVersionWidth);
    // The text leads with the outcome, so that what is cut off at the end
    // is detail; the tooltip holds the whole. It never widens the window.
    statusLabel_ = Named(new QLabel, "statusLabel");
    statusLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(versionLabel_);
    addWidget(statusLabel_, 1);

    sendProgress_ = Named(new QProgressBar, "sendProgress");
    sendProgress_->setRange(0, kProgressSteps);
    sendProgress_->setFixedWidth(kProgressWidth);
    cancelSendButton_ = Named(new QPushButton(QStringLiteral("Abbrechen")), "cancelSendButton");
    cancelSendButton_->setAutoDefault(false);
    for (QWidget* widget : std::initializer_list<QWidget*>{sendProgress_, cancelSendButton_}) {
        addPermanentWidget(widget);
        widget->hide();
    }
    connect(cancelSendButton_, &QPushButton::clicked, this, &SendStatusBar::cancelClicked);
}

void SendStatusBar::ShowStatus(const QString& text, const QString& details)
{
    statusLabel_->setText(text);
    statusLabel_->setToolTip(details);
}

void SendStatusBar::ShowSending(bool sending)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{sendProgress_, cancelSendButton_})
        widget->setVisible(sending);
    versionLabel_->setVisible(!sending);
    sendProgress_->setValue(0);
    sendProgress_->setFormat(QString());
    cancelSendButton_->setToolTip(QStringLiteral("Die Verbindung sofort trennen; der Server verwirft die Nachricht"));
}

// Once the end of the message has left, a cancel can no longer keep the
// server from delivering it; the cancel button says so.
void SendStatusBar::ShowPhase(SendPhase phase)
{
    switch (phase) {
    case SendPhase::Connecting: sendProgress_->setFormat(QStringLiteral("Verbinden …")); break;
    case SendPhase::LoggingIn: sendProgress_->setFormat(QStringLiteral("Anmelden …")); break;
    case SendPhase::Sending: sendProgress_->setFormat(QStringLiteral("Senden …")); break;
    case SendPhase::Finishing:
        sendProgress_->setFormat(QStringLiteral("Abschließen …"));
        cancelSendButton_->setToolTip(
            QStringLiteral("Die Verbindung sofort trennen; die Nachricht kann trotzdem schon zugestellt sein"));
        break;
    }
}

void SendStatusBar::ShowBytesSent(qint64 sent, qint64 total)
{
    sendProgress_->setValue(total > 0 ? static_cast<int>(sent * kProgressSteps / total) : 0);
    if (sent < total)
        sendProgress_->setFormat(QStringLiteral("Senden: %1 von %2").arg(FileSizeText(sent), FileSizeText(total)));
}

} // namespace sendolin
