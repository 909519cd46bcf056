// Sequence access: the accessors that reach the events of a sequence, of
// the object a window shows or of any table entry and keep the program's
// current-sequence state; the length rules of events and sequences; folder
// tests; clearing and deleting events; overlapping notes.
#pragma once

#include <cstdint>

constexpr int32_t kMinSeqLength = 61440;
constexpr int32_t kMaxSeqLength = 0x7D3E0000;
constexpr int32_t kMinNoteLength = 256;
constexpr int32_t kMaxNoteLength = 0x7EF10000;

// The program's current sequence: its number (-1 none), object and track list.
struct CurrentSequenceState {
  int32_t number;
  uint8_t* object;
  uint8_t* trackList;
};
CurrentSequenceState& CurrentSequence();
// One end cell, standing for an empty list.
uint8_t* EmptyEventList();

void ClearEvent(uint8_t* event);
// Removes an event and its continuation cells; a launch whose sequence is
// given is deleted together with that sequence first. 0, or -1 when the
// block refused.
int DeleteEventCells(uint8_t* event, int32_t sequence);

bool IsFolderIn(int table, int32_t number);
bool IsFolder(int32_t number);
bool IsLaunchFolder(const uint8_t* event);
uint8_t* LaunchTarget(int table, const uint8_t* event);
uint8_t* RegionTarget(int table, const uint8_t* event);

uint8_t* SeqEvents(int table, int32_t number);
uint8_t* SongTableEvents(uint8_t* song, int table, int32_t number);
uint8_t* SeqEventsSet(int32_t number);
uint8_t* SeqFirstEvent(int32_t number);

// A window record's words that select the table it shows.
struct WindowTableView {
  int16_t classWord;  // word 92
  uint8_t flags107;
  uint8_t flags108;
  int16_t object;  // word 98: the number of the object shown
};
int GetWindowTable(const WindowTableView& window);
uint8_t* WindowEvents(const WindowTableView& window);
uint8_t* CurrentWindowEvents(const WindowTableView* frontWindow);

// The colour of a sequence, kept in header byte 12 as 0x80 | colour table
// index; 0, as every song written before it had, is no colour of its own.
// Colour words carry the index in bits 8..14; -1 stands for no colour.
constexpr int kSeqColorByte = 12;
uint8_t SeqColorByte(int32_t colorWord);
int32_t SeqColorWord(int32_t number);
// Sets or (-1) clears the sequence's colour; false without such a sequence.
bool SetSeqColorWord(int32_t number, int32_t colorWord);
// The song's default colour, that of its root folder: what a sequence
// without a colour of its own is drawn in (-1: none).
int32_t SongDefaultColorWord();

int32_t GetSeqLength(int32_t number);
void SetSeqLength(int32_t number, int32_t length);
bool IsLengthEvent(const uint8_t* event);
int32_t GetEventLength(const uint8_t* event);
int32_t EventLengthIfAny(const uint8_t* event);
int SetEventLength(uint8_t* event, int32_t length);
int32_t EventDurationSamples(const uint8_t* event);

// Splits, shortens or keeps the notes of a sequence that overlap a position.
int SplitNotesAt(int table, int32_t number, int32_t position, int flags);
// The program-wide answer of the overlapping-notes question (0: not given).
int& OverlapAnswer();

// The 256-byte handle of the score fonts, allocated on first use (null when
// memory is short, after an alert).
struct MasterRecord;
MasterRecord* ScoreFontMemory();

// Shows the alert only when the tick count passed the stored time, which
// then becomes now + 400.
int16_t ThrottledAlert(uint32_t* timeStore, const char* text);

// True when the object the front window shows is a folder.
bool IsWindowFolder(const WindowTableView* frontWindow);

// Moves the events of the source launch's sequence that lie behind the
// launch's length into the target launch's sequence (made when it has
// none), keeping their song time; with copyHeader the source's header goes
// along. 0 when something moved, 1 when there was nothing to move, -1 on
// failure.
int MoveLaunchContent(uint8_t* target, uint8_t* source, bool copyHeader);

// The version command: command 1 shows the version text in the about
// window (the window's text hook); the text shown, or null.
const char* ShowVersion(int command);
using AboutTextHook = void (*)(const char* text);
AboutTextHook& AboutWindowText();
