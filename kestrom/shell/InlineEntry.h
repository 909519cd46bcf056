// Typed entry into value fields: the one inline edit control laid over a
// field, the number parser behind every typed value (decimal, "$" hex,
// + - * /, quoted characters and note names), and the completion that
// turns the typed text into the field's value, absolute or relative.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

struct ParamDesc;

// ---- Parser --------------------------------------------------------------------------

// Reads at most `maximum` characters of `text` (upper-cased) as a number;
// with `stopAfterNumber` the first non-digit after a number ends the parse
// and ParsePosition() is left after it.
int32_t ParseNumber(const char* text, int maximum, bool stopAfterNumber);
// The next number of a text from ParsePosition() on (stopping after it).
int32_t ParseNextNumber(const char* text);
int& ParsePosition();
// The fraction scale of the parse: divided by the base at every digit (the
// caller sets it, e.g. 10000, and reads what is left).
int32_t& ParseFractionScale();
// At most this many digits per number (0: no limit).
int& ParseDigitLimit();
// The position after the next blank-separated word (blanks and 0xA0 skipped).
const char* SkipWord(const char* text);

// ---- Completion ------------------------------------------------------------------------

// The text of a field's value for typing (0xA0 as blanks): the length to
// edit, 0 when the field cannot be typed into.
int FieldEntryText(ParamDesc* desc, void* data, char* buffer);
// Parses a typed entry and applies it to the field; an empty entry, one of
// only blanks, or one beginning with "!" changes nothing. 1 when the value
// was stored.
int ApplyFieldEntry(const char* entry, ParamDesc* desc, void* data);

// ---- The inline edit -------------------------------------------------------------------

typedef void (*EntryCompletion)();
// Where a move key takes the entry: the view whose field is typed into
// installs a handler on the open edit; it runs after the edit is committed.
enum EntryMove : int {
  kEntryMoveFirst = 0,      // the first field of the selected line
  kEntryMoveNext = 1,       // Tab, or Right with the caret at the end
  kEntryMovePrevious = 2,   // Left with the caret at the start
  kEntryMoveUp = 3,         // the same field one line up
  kEntryMoveDown = 4,       // the same field one line down
  kEntryMoveDuplicate = 5,  // Escape: the line duplicated, its first field
};
typedef void (*EntryMoveHandler)(int code);
struct InlineEditState {
  HWND edit = nullptr;
  char* buffer = nullptr;
  int maximum = 0;
  RECT rect{};
  EntryCompletion completion = nullptr;
  int reentry = 0;
  int selectWord = 0;
  bool lastWord = false;
  bool closeWindowAfter = false;
  EntryMoveHandler moves = nullptr;  // set by the view after the edit opened
  // The field being edited.
  ParamDesc* field = nullptr;
  void* fieldData = nullptr;
};
InlineEditState& InlineEdit();
// The shared entry text of field entries.
char* EntryText();

// Opens the edit over a rectangle of the current window (null: the port's
// current field), with the buffer's text; any open edit is committed first.
int OpenInlineEdit(char* buffer, int maximum, const RECT* rect);
// Commits the open edit: copies its text into the buffer, runs the
// completion once and destroys it; 1 when an edit was open.
int CloseInlineEdit();
// Starts typing into the port's current field (FieldEntryDone completes);
// 1 when an edit was opened.
int StartFieldEntry();
void FieldEntryDone();
// Makes a field (with its data) of the current window's list current and
// starts typing into it; 0 when the field is not found there.
int StartFieldEntryAt(void* field, void* data);
// A key pressed in the open edit: Return commits it; with a move handler
// Tab, Escape, Up and Down, and Right (Left) with the caret at the end
// (start) of the text and nothing selected, commit and move the entry.
// 0 when the key was taken, 1 when it goes to the edit.
int InlineEditKey(int virtualKey);
// Commits the open edit (keeping its move handler) and hands the move to
// it; 1 when a handler took it.
int FieldEntryMove(int code);
// A click at a column of a line of the current window (x = the pixel offset
// + the column's cells, y = the line), as a double click that starts the
// entry of the field there; 1 when the window took it.
int OpenEntryAtCell(int y, int column, int pixelOffset);
// The small button beside value fields with its arrow centred.
void DrawEntryButton(int x, int y, int width, int height);
// Edit commands on the open edit: 0 undo, 1 cut, 2 copy, 3 paste, 4 clear,
// 5 select all; with 0x100 in the flags only whether it can run.
int InlineEditCommand(int command, int flags);
