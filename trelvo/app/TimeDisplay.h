// The large time display: a modeless tool window of up to five rows of
// large characters, each row a field of the time display layout 3 (range
// start, length, end, ...) with its short label. Rows are drawn cell by cell
// from a character cache, so that only changed characters are redrawn. A
// double click opens a time entry control over a row; a right click offers
// the display's menu.
#pragma once

#include <string>

#include "host/afx/Afx.h"

struct ProjektInfo;

constexpr int kTimeDisplayCells = 16;
constexpr int kTimeDisplayMaxRows = 5;
constexpr UINT IDD_TIME_DISPLAY = 182;
constexpr UINT IDC_TIME_DISPLAY_OBJECT_CAPTION = 571;
constexpr UINT IDC_TIME_DISPLAY_EDITOR = 256;

// The short label of a field kind ("St.", "Len", ...; "" beyond 10) and its
// long name ("Pos", "Len", ...).
const char* TimeFieldLabel(LONG kind);
const char* TimeFieldName(LONG kind);
// What a field of a kind shows in the time edit windows' short form: the
// start (the play position while playing), the length as a duration, the
// end; empty for a cursor's length and end and for the other kinds.
void TimeFieldText(ProjektInfo* project, LONG kind, char* out, size_t size);

// Opens the display when it is closed ("00:00:00:00" in its start row).
void ShowTimeDisplay();
// Closes it, keeping its placement in the settings.
void CloseTimeDisplay();
// Whether it is open; with `save` its placement goes into the settings.
bool UpdateTimeDisplayWindow(bool save);
CWnd* GetTimeDisplayWindow();
// "Font for Time Display...": opens the display when closed, then the font
// dialog on its font; a confirmed face becomes the display's font.
void OpenTimeDisplayFontDialog();
// The description of the display's font (zeros while closed).
LOGFONT TimeDisplayFont();
void SetTimeDisplayCaption(bool object);

// The writers: only while the display is open and for the current project.
void SetTimeDisplayPosition(ProjektInfo* project, LONG samples, LONG kind);
void SetTimeDisplayText(ProjektInfo* project, const char* text, LONG kind);
void RefreshTimeDisplayDigits(ProjektInfo* project, DWORD flags);
// The cell-wise writer behind them: the text right-aligned in the 16 cells
// of the first row of that kind.
void DrawTimeDisplayField(const char* text, LONG kind, bool forced);

// Colours of the display (the main frame's colour commands set them).
extern COLORREF g_TimeDisplayTextColor;  // 0xD2D2D2
extern COLORREF g_TimeDisplayBackColor;  // black

// For the tests: the characters cached (shown) in a row, a blank for an
// empty cell, and the number of cells drawn since the display opened.
std::string TimeDisplayRowCells(int row);
long TimeDisplayCellDraws();
int TimeDisplayRowCount();
