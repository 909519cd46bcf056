// The position and locator entry window: "Goto Position..." locates the
// song to a typed bar position or SMPTE time, "Set Locator" sets the left
// or right locator. The field that takes the typing is open when the
// window opens; Return enters it, and entering the position already shown
// still locates.
#pragma once

#include <cstdint>

struct WindowRec;

constexpr int kPositionWindowClass = 49;
enum PositionWindowKind { kGotoPosition = 0, kLeftLocator = 1, kRightLocator = 2 };

// Opens (or brings to the front) the window of a kind; null without a song.
WindowRec* OpenPositionWindow(int kind);
// The Transport menu's goto-position item (0x100 / 0x200: queries).
int GotoPositionCommand(int flags);
// The Window menu's locator item: the left locator's window.
int SetLocatorCommand(int flags);

// Which row of the window takes the typing: 0 the position (or left
// locator), 1 the SMPTE time (or right locator).
int PositionEntryRow(int kind, bool smptePreferred);
// Enters a typed text into a row of a kind: locates, or sets a locator.
// 1 when the text was taken.
int EnterPositionText(int kind, int row, const char* text);
// The texts the rows show.
void PositionRowTexts(int kind, char* first, char* second);
// Whether SMPTE entry is preferred for the goto window.
bool& SmpteEntryPreferred();
