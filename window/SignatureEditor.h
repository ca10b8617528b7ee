// The Setup dialog's signatures: one per sender address, chosen in a list
// that can also take a new address, and edited below it.
#pragma once

#include "compose/Signatures.h"

#include <QGroupBox>

class QComboBox;
class QPlainTextEdit;

namespace sendolin {

namespace platform {
class IniFile;
}

class SignatureEditor : public QGroupBox {
    Q_OBJECT

public:
    // Shows the signature of the sender first.
    SignatureEditor(Signatures signatures, const std::string& sender);

    // Writes every signature as edited.
    void Store(platform::IniFile& ini);

private:
    void KeepShown();
    void Show(const QString& sender);

    Signatures signatures_;
    QComboBox* senderCombo_;
    QPlainTextEdit* textEdit_;
    // The sender whose signature the edit shows.
    QString shown_;
};

} // namespace sendolin
