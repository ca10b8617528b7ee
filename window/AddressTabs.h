// The pages of the editor window's address fields: the sender, the
// recipients with subject, priority and read receipt, and the copies. The
// pages behind are disabled as a whole; the Alt key of one of their fields
// brings its page to the front.
#pragma once

#include <QTabWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace sendolin {

struct AddressFields {
    QLineEdit* displayName;
    QLineEdit* from;
    QLineEdit* replyTo;
    QLineEdit* to;
    QLineEdit* subject;
    QComboBox* priority;
    QCheckBox* readReceipt;
    QLineEdit* cc;
    QLineEdit* bcc;
};

class AddressTabs : public QTabWidget {
    Q_OBJECT

public:
    explicit AddressTabs(QWidget* parent = nullptr);

    const AddressFields& Fields() const { return fields_; }
    // The fields in reading order, across the pages.
    std::vector<QWidget*> ReadingOrder() const;
    // The page that holds the field, -1 for none.
    int PageOf(const QWidget* field) const;
    // Brings the field's page to the front and gives it the focus.
    void FocusField(QWidget* field, Qt::FocusReason reason);

private:
    QWidget* CreateSenderPage();
    QWidget* CreateRecipientsPage();
    QWidget* CreateCopiesPage();
    void CreatePageShortcuts();

    AddressFields fields_{};
};

} // namespace sendolin
