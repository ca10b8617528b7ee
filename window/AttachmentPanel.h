// The editor window's attachments: the list of the message's files, their
// count and size, and the buttons that add and remove them, on a page of
// its own. Adding and removing change the Composer's message.
#pragma once

#include <QStringList>
#include <QTabWidget>

class QLabel;
class QPushButton;

namespace sendolin {

class AttachmentList;
class Composer;
class UserDialogs;

class AttachmentPanel : public QTabWidget {
    Q_OBJECT

public:
    AttachmentPanel(Composer& composer, UserDialogs& dialogs, QWidget* parent = nullptr);

    // Shows the message's parts as they are now.
    void Refresh();
    // The file dialog, then AttachFiles.
    void AddChosen();
    // Attaches the files, in order, each once; the panel says which it
    // passed over. While a send runs it adds nothing.
    void AttachFiles(const QStringList& files);
    // After a question, the selected attachment leaves the message.
    void RemoveSelected();
    // A send uses the message's parts: no change meanwhile.
    void SetSending(bool sending);

    // The fields in reading order.
    std::vector<QWidget*> Fields() const;

private:
    Composer& composer_;
    UserDialogs& dialogs_;
    AttachmentList* list_;
    QLabel* total_;
    QPushButton* addButton_;
    QPushButton* removeButton_;
    bool sending_ = false;
};

} // namespace sendolin
