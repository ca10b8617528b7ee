// Small helpers around the controls of a dialog: their texts as UTF-8 and
// the choices of a drop-down list.
#pragma once

#include <windows.h>

#include <string>

namespace sendolin::win32 {

std::string TextOf(HWND control);
void SetText(HWND control, const std::string& utf8);

// The grey hint an empty edit shows.
void SetCueBanner(HWND edit, const std::string& utf8);

// Appends a line to a multi-line edit.
void AppendLine(HWND edit, const std::string& utf8);

// A choice of a drop-down list that carries a number.
void AddChoice(HWND combo, const std::string& utf8, int number);
// Shows the choice that carries the number.
void Choose(HWND combo, int number);
// The number of the choice shown; fallback when none is.
int Chosen(HWND combo, int fallback);

// The text of the choice at index.
std::string ChoiceText(HWND combo, int index);

// The error box: the message, caption "Sendolin", an error icon and OK.
void ShowErrorBox(HWND owner, const std::string& message);

} // namespace sendolin::win32
