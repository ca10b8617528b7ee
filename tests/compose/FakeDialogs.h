// Dialogs that answer as the test says and record what they were asked and
// shown, for the core's tests.
#pragma once

#include "compose/UserDialogs.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace sendolin::test {

class FakeDialogs : public UserDialogs {
public:
    bool Confirm(const std::string& question) override
    {
        questions.push_back(question);
        return answer;
    }
    ClosingChoice AskBeforeClosing(const std::string& question) override
    {
        questions.push_back(question);
        return closingChoice;
    }
    void ShowWarning(const std::string& message) override { warnings.push_back(message); }
    void ShowError(const std::string& message) override { errors.push_back(message); }
    std::vector<std::string> ChooseAttachments() override
    {
        if (chosenFiles.empty())
            return {};
        std::vector<std::string> files = chosenFiles.front();
        chosenFiles.pop_front();
        return files;
    }
    bool OfferSetup(const std::string& hint) override
    {
        setupOffers.push_back(hint);
        return acceptSetup;
    }

    bool answer = true;
    ClosingChoice closingChoice = ClosingChoice::Cancel;
    std::vector<std::string> questions;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    std::deque<std::vector<std::string>> chosenFiles;
    bool acceptSetup = false;
    std::vector<std::string> setupOffers;
};

} // namespace sendolin::test
