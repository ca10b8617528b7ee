// The result of "Verbindung testen": the steps of the connection test in a
// list as they end. The test runs in a thread of its own, so that the
// dialogs go on drawing themselves; closing the dialog ends a test that
// still runs.
#pragma once

#include "compose/ConnectionTest.h"
#include "compose/Settings.h"
#include "smtp/SmtpClient.h"

#include <QDialog>

#include <thread>

class QLabel;
class QListWidget;
class QPushButton;

namespace sendolin {

class ConnectionTestDialog : public QDialog {
    Q_OBJECT

public:
    // Starts the test with the settings (a copy: the test does not wait for
    // them to be saved).
    ConnectionTestDialog(QWidget* parent, Settings settings, AccessTokenSource accessToken, TestMessage message);
    ~ConnectionTestDialog() override;
    ConnectionTestDialog(const ConnectionTestDialog&) = delete;
    ConnectionTestDialog& operator=(const ConnectionTestDialog&) = delete;

    // Whether the test has ended.
    bool Finished() const { return finished_; }

private:
    void AddStep(const TestStepOutcome& outcome);
    void Finish(bool passed);

    const Settings settings_;
    SmtpClient smtp_;
    QListWidget* stepList_;
    QLabel* statusLabel_;
    QPushButton* closeButton_;
    bool finished_ = false;
    std::thread worker_;
};

} // namespace sendolin
