// The editor window's status bar: the program's name and the last status
// text; while a send runs, in place of the name, a progress bar that names
// the phase and counts the bytes, and a button that cancels the send.
#pragma once

#include "compose/SendMail.h"

#include <QStatusBar>

class QLabel;
class QProgressBar;
class QPushButton;

namespace sendolin {

class SendStatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit SendStatusBar(QWidget* parent = nullptr);

    // The text leads with the outcome; details are the tooltip.
    void ShowStatus(const QString& text, const QString& details);
    void ShowSending(bool sending);
    void ShowPhase(SendPhase phase);
    void ShowBytesSent(qint64 sent, qint64 total);

signals:
    void cancelClicked();

private:
    QLabel* versionLabel_;
    QLabel* statusLabel_;
    QProgressBar* sendProgress_;
    QPushButton* cancelSendButton_;
};

} // namespace sendolin
