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
    Answer Ask(const std::string& question) override
    {
        questions.push_back(question);
        return threeWayAnswer;
    }
    void ShowWarning(const std::string& message) override { warnings.push_back(message); }
    void ShowError(const std::string& message) override { errors.push_back(message); }
    std::optional<std::string> ChooseAttachment() override
    {
        if (chosenFiles.empty())
            return std::nullopt;
        std::string file = chosenFiles.front();
        chosenFiles.pop_front();
        return file;
    }
    bool OfferSetup(const std::string& hint) override
    {
        setupOffers.push_back(hint);
        return acceptSetup;
    }

    bool answer = true;
    Answer threeWayAnswer = Answer::Cancel;
    std::vector<std::string> questions;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    std::deque<std::string> chosenFiles;
    bool acceptSetup = false;
    std::vector<std::string> setupOffers;
};

} // namespace sendolin::test
