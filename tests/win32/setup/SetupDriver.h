// The Setup dialog as its user meets it: opened modally on the test's
// thread, and driven from a second thread through its window messages, as
// clicks and typing would.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace sendolin::test {

class SetupDriver {
public:
    // The dialog of the settings file, shown on the calling thread while
    // script drives it from a second one; true when it was closed with OK.
    // A script that leaves the dialog open has it cancelled.
    static bool Run(const std::string& iniFile, const std::function<void(SetupDriver&)>& script);

    // A control of the dialog, on whichever page it lies.
    HWND Control(int id) const;

    // Typing replaces the field's text, as a user's edit does.
    void Type(int id, const std::string& utf8) const;
    std::string Text(int id) const;
    // Chooses an entry of a drop-down list.
    void Choose(int id, int index) const;
    std::string ChosenText(int id) const;
    bool IsEnabled(int id) const;
    // Clicks a button without waiting for what follows (an error box).
    void Press(int id) const;
    // Clicks OK or Abbrechen, expecting the dialog to close.
    void Close(int button) const;

    // The text of the error box that the dialog shows now; closes the box.
    std::string TakeErrorBox() const;

    bool IsOpen() const;

private:
    explicit SetupDriver(DWORD thread);

    DWORD thread_;
    HWND dialog_;
};

} // namespace sendolin::test
