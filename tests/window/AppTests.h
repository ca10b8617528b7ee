// The Qt Test classes of tests/window and what they share: dialogs that
// answer as the test says, and a program folder of their own.
#pragma once

#include "compose/UserDialogs.h"
#include "support/TempDir.h"
#include "window/QtText.h"

#include <QObject>
#include <QStringList>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Readable failure messages for the byte strings the program works with.
namespace QTest {
template <>
inline char* toString(const std::string& text)
{
    return qstrdup(text.c_str());
}
} // namespace QTest

namespace sendolin::test {

// Every test class registers itself here with its name.
using AppTestClassList = std::vector<std::pair<const char*, std::function<std::unique_ptr<QObject>()>>>;
AppTestClassList& AppTestClasses();

template <class Test>
struct RegisterAppTest {
    explicit RegisterAppTest(const char* name)
    {
        AppTestClasses().emplace_back(name, [] { return std::make_unique<Test>(); });
    }
};

// Records every question and error and answers as told.
class FakeDialogs : public UserDialogs {
public:
    bool Confirm(const std::string& question) override
    {
        questions << ToQString(question);
        return answer;
    }
    ClosingChoice AskBeforeClosing(const std::string& question) override
    {
        questions << ToQString(question);
        return closingChoice;
    }
    void ShowWarning(const std::string& message) override { warnings << ToQString(message); }
    void ShowError(const std::string& message) override { errors << ToQString(message); }
    // The next choice of the file dialog.
    std::vector<std::string> ChooseAttachments() override
    {
        if (chosenFiles.empty())
            return {};
        std::vector<std::string> files;
        for (const QString& file : chosenFiles.front())
            files.push_back(FromQString(file));
        chosenFiles.pop_front();
        return files;
    }
    bool OfferSetup(const std::string& hint) override
    {
        setupOffers << ToQString(hint);
        return acceptSetup;
    }

    bool answer = true;
    ClosingChoice closingChoice = ClosingChoice::Cancel;
    QStringList questions;
    QStringList warnings;
    QStringList errors;
    std::deque<QStringList> chosenFiles;
    bool acceptSetup = false;
    QStringList setupOffers;
};

} // namespace sendolin::test
