// Offers remembered addresses while one is typed in an address field: the
// entry at the field's end, by name or address, in a list below the field.
// Choosing one puts it in place of the entry; Entf in the list, or its
// context menu, forgets the address.
#pragma once

#include <QCompleter>

class QAbstractItemView;
class QLineEdit;
class QStringListModel;

namespace sendolin {

class AddressBook;
class UserDialogs;

class AddressCompleter : public QCompleter {
    Q_OBJECT

public:
    AddressCompleter(QLineEdit* field, AddressBook& book, UserDialogs& dialogs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Offer(const QString& text);
    void Take(const QString& chosen);
    void ForgetCurrent();
    void ShowListMenu(const QPoint& at);

    QLineEdit* field_;
    AddressBook& book_;
    UserDialogs& dialogs_;
    QStringListModel* offers_;
    QAbstractItemView* list_ = nullptr;
    // The addresses of the offers, in their order.
    QStringList addresses_;
};

} // namespace sendolin
