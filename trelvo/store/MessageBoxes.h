// Message boxes, requesters and internal failures. Boxes may be asked for
// from any thread; off the main thread the text is handed to the main frame,
// which shows it. Internal failures are never shown: they go to the crash log.
#pragma once

#include <string>

#include "host/base/Types.h"

int MessageBoxId(UINT textId, UINT type);
int MessageBoxText(const char* text, UINT type);
void MessageBoxTextHelp(const char* text, DWORD helpContext);

// 1 when the box was handed to the main thread, 0 when the caller is the
// main thread (or there is no main frame) and must show it itself.
int PostMessageToMainThread(const char* text, UINT type);

// Writes "Internal Failure !" with the message (and the source module and
// line when a file is given) to the crash log as a new entry.
int InternalFailure(const char* message, const char* file, long line);

// Two-button requester: 1 for the first button, else 0. With a flag of value
// 1 the "Don't show this message again" box is shown; the flag becomes 0 when
// the user ticked it.
int TwoReq(const char* text, UINT firstButtonId, UINT secondButtonId, int* flag);
int TwoReqId(UINT textId, UINT firstButtonId, UINT secondButtonId, int* flag);
// Three-button requester: 1, 2 or 5 for the first, second or third button.
int ThreeReq(const char* text, UINT firstButtonId, UINT secondButtonId, UINT thirdButtonId);
int ThreeReqId(UINT textId, UINT firstButtonId, UINT secondButtonId, UINT thirdButtonId);

// Takes the text handed over from a worker thread (for the main frame's
// handler); false when there is none.
bool TakeHandedOverMessage(std::string& text);

// The status-bar text used when a box cannot be shown.
inline constexpr const char* kNoMemoryStatusText = "Katastrophe: Kein Speicher";
