#include "window/AddressCompleter.h"

#include "compose/AddressBook.h"
#include "compose/UserDialogs.h"
#include "window/QtText.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStringListModel>

namespace sendolin {

AddressCompleter::AddressCompleter(QLineEdit* field, AddressBook& book, UserDialogs& dialogs)
    : QCompleter(field),
      field_(field),
      book_(book),
      dialogs_(dialogs),
      offers_(new QStringListModel(this))
{
    setObjectName(field->objectName() + QStringLiteral("Completer"));
    setModel(offers_);
    setWidget(field);
    // The offers are chosen here, by name or address; the list shows them all.
    setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    setCaseSensitivity(Qt::CaseInsensitive);
    // Made here, once: the toolkit makes it on the first call, and its
    // events pass this filter meanwhile.
    list_ = popup();
    list_->installEventFilter(this);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, &AddressCompleter::ShowListMenu);
    connect(field, &QLineEdit::textEdited, this, &AddressCompleter::Offer);
    connect(this, qOverload<const QString&>(&QCompleter::activated), this, &AddressCompleter::Take);
}

void AddressCompleter::Offer(const QString& text)
{
    // Only while the entry at the end is typed.
    if (field_->cursorPosition() != text.size()) {
        popup()->hide();
        return;
    }
    QStringList offers;
    addresses_.clear();
    for (const KnownAddress& known : book_.Matches(LastEntry(FromQString(text)).entry)) {
        offers << ToQString(known.Text());
        addresses_ << ToQString(known.address);
    }
    offers_->setStringList(offers);
    if (offers.isEmpty()) {
        popup()->hide();
        return;
    }
    complete();
}

void AddressCompleter::Take(const QString& chosen)
{
    field_->setText(ToQString(LastEntry(FromQString(field_->text())).before) + chosen);
}

void AddressCompleter::ForgetCurrent()
{
    const int row = popup()->currentIndex().row();
    if (row < 0 || row >= addresses_.size())
        return;
    RunGuarded(dialogs_, [this, row] { book_.Remove(FromQString(addresses_[row])); });
    addresses_.removeAt(row);
    offers_->removeRow(row);
    if (addresses_.isEmpty())
        popup()->hide();
}

void AddressCompleter::ShowListMenu(const QPoint& at)
{
    if (!popup()->indexAt(at).isValid())
        return;
    popup()->setCurrentIndex(popup()->indexAt(at));
    QMenu menu;
    menu.addAction(QStringLiteral("Aus der Liste entfernen"), this, &AddressCompleter::ForgetCurrent);
    menu.exec(popup()->viewport()->mapToGlobal(at));
}

bool AddressCompleter::eventFilter(QObject* watched, QEvent* event)
{
    if (list_ != nullptr && watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && list_->currentIndex().isValid()) {
        ForgetCurrent();
        return true;
    }
    return QCompleter::eventFilter(watched, event);
}

} // namespace sendolin
