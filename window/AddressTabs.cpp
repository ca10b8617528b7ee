#include "window/AddressTabs.h"

#include "compose/Settings.h"
#include "window/WidgetNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace sendolin {

namespace {

QWidget* Page(const char* name, QLayout* layout)
{
    auto* page = Named(new QWidget, name);
    page->setLayout(layout);
    return page;
}

// The fields of an address page, close together, so that the window fits a
// small screen at a large scale.
QVBoxLayout* AddressPageLayout()
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(1);
    return layout;
}

// Each label above its field; a little room before the next label.
void AddLabelled(QVBoxLayout* layout, QLabel* label, QWidget* field)
{
    if (layout->count() > 0)
        layout->addSpacing(4);
    layout->addWidget(label);
    layout->addWidget(field);
}

} // namespace

AddressTabs::AddressTabs(QWidget* parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("addressTabs"));
    addTab(CreateSenderPage(), QStringLiteral("&Absender"));
    addTab(CreateRecipientsPage(), QStringLiteral("E&mpfänger"));
    addTab(CreateCopiesPage(), QStringLiteral("&Kopien"));
    CreatePageShortcuts();
}

std::vector<QWidget*> AddressTabs::ReadingOrder() const
{
    return {fields_.displayName, fields_.from,        fields_.replyTo, fields_.to, fields_.subject,
            fields_.priority,    fields_.readReceipt, fields_.cc,      fields_.bcc};
}

int AddressTabs::PageOf(const QWidget* field) const
{
    for (int page = 0; page < count(); ++page)
        if (widget(page)->isAncestorOf(field))
            return page;
    return -1;
}

void AddressTabs::FocusField(QWidget* field, Qt::FocusReason reason)
{
    const int page = PageOf(field);
    if (page >= 0)
        setCurrentIndex(page);
    field->setFocus(reason);
}

// Examples stand in the empty fields as grey hints, never as their text.
QWidget* AddressTabs::CreateSenderPage()
{
    fields_.displayName = Named(new QLineEdit, "displayNameEdit");
    fields_.displayName->setPlaceholderText(QStringLiteral("Erika Mustermann"));
    fields_.from = Named(new QLineEdit, "fromEdit");
    fields_.from->setPlaceholderText(QString::fromLatin1(ini::kExamplePersonalEmail));
    fields_.replyTo = Named(new QLineEdit, "replyToEdit");
    auto* sender = AddressPageLayout();
    AddLabelled(sender,
                BuddyLabel(QStringLiteral("Angezeigter &Name (realname)"), fields_.displayName, "displayNameLabel"),
                fields_.displayName);
    AddLabelled(sender, BuddyLabel(QStringLiteral("Emai&l-Adresse:"), fields_.from, "fromLabel"), fields_.from);
    AddLabelled(sender, BuddyLabel(QStringLiteral("Ant&wort-Adresse (reply-To)"), fields_.replyTo, "replyToLabel"),
                fields_.replyTo);
    sender->addStretch();
    return Page("senderPage", sender);
}

QWidget* AddressTabs::CreateRecipientsPage()
{
    fields_.to = Named(new QLineEdit, "toEdit");
    fields_.to->setPlaceholderText(QStringLiteral("name@example.com, …"));
    fields_.subject = Named(new QLineEdit, "subjectEdit");
    fields_.priority = Named(new QComboBox, "priorityCombo");
    // In the order of Priority, so the index is the priority.
    fields_.priority->addItems({QStringLiteral("Highest"), QStringLiteral("High"), QStringLiteral("Normal"),
                                QStringLiteral("Low"), QStringLiteral("Lowest")});
    fields_.readReceipt = Named(new QCheckBox(QStringLiteral("Lesebes&tätigung")), "readReceiptCheck");
    fields_.readReceipt->setLayoutDirection(Qt::RightToLeft); // the caption left of the box
    auto* priority = new QHBoxLayout;
    priority->addWidget(BuddyLabel(QStringLiteral("&Priorität"), fields_.priority, "priorityLabel"));
    priority->addWidget(fields_.priority);
    priority->addStretch();
    priority->addWidget(fields_.readReceipt);
    auto* recipients = AddressPageLayout();
    AddLabelled(recipients, BuddyLabel(QStringLiteral("Emp&fänger"), fields_.to, "toLabel"), fields_.to);
    AddLabelled(recipients, BuddyLabel(QStringLiteral("&Betreff:"), fields_.subject, "subjectLabel"), fields_.subject);
    recipients->addSpacing(4);
    recipients->addLayout(priority);
    recipients->addStretch();
    return Page("recipientsPage", recipients);
}

QWidget* AddressTabs::CreateCopiesPage()
{
    fields_.cc = Named(new QLineEdit, "ccEdit");
    fields_.bcc = Named(new QLineEdit, "bccEdit");
    auto* copies = AddressPageLayout();
    AddLabelled(copies, BuddyLabel(QStringLiteral("&CC:"), fields_.cc, "ccLabel"), fields_.cc);
    AddLabelled(copies, BuddyLabel(QStringLiteral("BCC (&verdeckt):"), fields_.bcc, "bccLabel"), fields_.bcc);
    copies->addStretch();
    return Page("copiesPage", copies);
}

// The Alt key of a field on a page that is not in front brings its page to
// the front. The pages behind are disabled, so that their labels' own keys
// stay out of the way; a key of the window stands in for each of their
// fields.
void AddressTabs::CreatePageShortcuts()
{
    for (int page = 0; page < count(); ++page) {
        QWidget* pageWidget = widget(page);
        std::vector<std::pair<QString, QWidget*>> keys;
        for (QLabel* label : pageWidget->findChildren<QLabel*>())
            if (label->buddy() != nullptr)
                keys.emplace_back(label->text(), label->buddy());
        for (QCheckBox* check : pageWidget->findChildren<QCheckBox*>())
            keys.emplace_back(check->text(), check);
        for (const auto& [caption, field] : keys) {
            auto* shortcut = new QShortcut(QKeySequence::mnemonic(caption), this);
            connect(shortcut, &QShortcut::activated, this, [this, page, field] {
                setCurrentIndex(page);
                field->setFocus(Qt::ShortcutFocusReason);
                if (auto* check = qobject_cast<QCheckBox*>(field))
                    check->click();
            });
            const auto enable = [shortcut, pageWidget, page](int current) {
                shortcut->setEnabled(current != page);
                pageWidget->setEnabled(current == page);
            };
            enable(currentIndex());
            connect(this, &QTabWidget::currentChanged, shortcut, enable);
        }
    }
}

} // namespace sendolin
