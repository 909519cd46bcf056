// Alerts: modal dialogs described by one bracketed string that names an
// icon, the text lines and the buttons, such as
// "[1][This program is already running.][Exit]"; the string-table alerts,
// and the reports of result codes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/base/Types.h"

constexpr const char* kProductTitle = "Quarn Kestrom 7 DEMO";
constexpr const char* kAlertFormatError = "[3][Error in alert message parameter.][OK]";
constexpr int32_t userCanceledErr = -128;

// Shows the alert (text may be a text id) and returns the button chosen
// (1 .. 10). While an alert is up it returns the default button at once.
int16_t AlertBox(int defaultButton, const char* text);
// The texts for "^0" .. "^3" (each may be a text id or null).
void SetAlertParams(const char* p0, const char* p1, const char* p2, const char* p3);
// Loads a string-table alert and puts the parameters in at once; null when
// the string does not exist.
const char* LoadAlertString(int number, const char* p0, const char* p1, const char* p2, const char* p3);
// Shows the string LoadAlertString loaded last, when its number is given;
// otherwise returns the default button without showing anything.
int16_t StringAlert(int number, int defaultButton);
// 1 for no error (0 or -128); else shows the code with its system text, 0.
int ReportError(int32_t code);
// Like ReportError with the choice to quit; returns the code.
int32_t FatalError(int32_t code);
// ReportError for an operation on the file at `path`: the alert names the
// file, and says what the path is when it is a folder, a pipe or a device
// rather than a file, or that its folder is missing, before the code.
int ReportFileError(int32_t code, const char* path);
INT_PTR CALLBACK AlertDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// True while an alert is up.
bool AlertIsUp();

namespace kestrom {

// The groups of an alert string after its substitutions.
struct ParsedAlert {
  char icon = '3';                   // '0' none, '1' exclamation, '2' question, else stop
  std::string title;                 // the window title
  std::vector<std::string> lines;    // the text lines as forced by "|"
  std::vector<std::string> buttons;  // button labels, button 1 first
  int rightFrom = -1;                // first button of the right-aligned group, or -1
};

// The alert string with "^P" and "^0" .. "^3" put in.
std::string SubstituteAlert(const char* text);
// Splits a substituted alert string into its groups; false when malformed.
bool ParseAlert(const std::string& text, ParsedAlert* out);
// The system's message text for a result code (empty when it has none).
std::string SystemErrorText(int32_t code);

namespace test {
struct AlertRecord {
  std::string text;  // the alert string after its substitutions
  ParsedAlert parsed;
  int defaultButton = 1;
  int result = 0;
};
// Starts keeping a record of every alert (and drops the records so far).
void RecordAlerts(bool on);
std::vector<AlertRecord> TakeAlertRecords();
// Answers every alert without showing it (null: show them again). An answer
// outside the alert's buttons chooses the default button.
void SetAlertResponder(std::function<int(const AlertRecord&)> responder);
}  // namespace test

}  // namespace kestrom
