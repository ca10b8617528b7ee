#include "window/SignatureEditor.h"

#include "window/QtText.h"
#include "window/WidgetNames.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

namespace sendolin {

SignatureEditor::SignatureEditor(Signatures signatures, const std::string& sender)
    : QGroupBox(QStringLiteral("Signatur")),
      signatures_(std::move(signatures))
{
    setObjectName(QStringLiteral("signatureGroup"));
    senderCombo_ = Named(new QComboBox, "signatureSenderCombo");
    senderCombo_->setEditable(true);
    senderCombo_->setInsertPolicy(QComboBox::NoInsert);
    senderCombo_->setToolTip(QStringLiteral("Die Absender-Adresse, zu der die Signatur gehört"));
    if (!sender.empty())
        senderCombo_->addItem(ToQString(sender));
    for (const Signatures::Entry& entry : signatures_.Entries())
        if (senderCombo_->findText(ToQString(entry.sender), Qt::MatchFixedString) < 0)
            senderCombo_->addItem(ToQString(entry.sender));
    textEdit_ = Named(new QPlainTextEdit, "signatureEdit");
    textEdit_->setTabChangesFocus(true);
    textEdit_->setPlaceholderText(QStringLiteral("Mit freundlichen Grüßen\nErika Mustermann\nBeispiel GmbH"));
    textEdit_->setFixedHeight(textEdit_->fontMetrics().lineSpacing() * 5 + 10);

    auto* grid = new QGridLayout(this);
    grid->addWidget(BuddyLabel(QStringLiteral("Absen&der"), senderCombo_, "signatureSenderLabel"), 0, 0);
    grid->addWidget(senderCombo_, 0, 1);
    grid->addWidget(textEdit_, 1, 0, 1, 2);
    auto* hint = Named(new QLabel(QStringLiteral("Steht unter dem Text jeder neuen Nachricht dieses Absenders, "
                                                 "nach einer Zeile „-- “.")),
                       "signatureHint");
    hint->setWordWrap(true);
    grid->addWidget(hint, 2, 0, 1, 2);

    Show(senderCombo_->currentText());
    connect(senderCombo_, &QComboBox::currentTextChanged, this, [this](const QString& sender) {
        KeepShown();
        Show(sender);
    });
}

void SignatureEditor::KeepShown()
{
    signatures_.Set(FromQString(shown_.trimmed()), FromQString(textEdit_->toPlainText()));
}

void SignatureEditor::Show(const QString& sender)
{
    shown_ = sender;
    textEdit_->setPlainText(ToQString(signatures_.For(FromQString(sender.trimmed()))));
}

void SignatureEditor::Store(platform::IniFile& ini)
{
    KeepShown();
    signatures_.Write(ini);
}

} // namespace sendolin
