// The text window (class 28, kind word 156): the text of one marker in a
// rich text control, or the song's marker list shown by the event list.
// With it the marker names (first line of the marker's text, "##" replaced
// by the marker's number) and the marker commands of the menus.
#pragma once

#include <cstdint>
#include <string>

#include "host/base/Types.h"

struct WindowClassRec;
struct WindowRec;

constexpr int kTextWindowClass = 28;
constexpr uint16_t kTextWindowWord = 0x009C;
constexpr int16_t kMarkerListMode = 0x20;  // listOptions / byte 107 bit of the marker list
constexpr int kMarkerNameLength = 60;

int32_t TextWindowClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);

// The marker's 1-based place in the marker list (0: not there).
int MarkerNumberOf(const uint8_t* marker);
// The marker's text block (-1: none).
int32_t MarkerTextBlock(const uint8_t* marker);
// The first line of a text (leading blanks and line ends skipped, at most 60
// characters, up to the first control character) with its first "##" (or
// "###") replaced by the number right-aligned in 2 (3) places (a negative
// number: left as it is).
std::string MarkerNameOf(const std::string& text, int number);
std::string MarkerName(const uint8_t* marker);
// The n-th marker (0-based), or null.
uint8_t* MarkerAt(int index);

// The text of a rich text control stored into a block with its formats
// (stream kind 22); 1 stored, 0 failed.
int StoreEditText(HWND edit, int32_t block);
// The block's text and formats into a control.
void LoadTextIntoEdit(HWND edit, int32_t block);

// The marker commands of the menus (0x100: whether a song exists):
// 0, 1 create at the song position, 2 delete, 3 and 7 the marker list,
// 4 and 10 the text of the marker at or before the song position, 5 next,
// 6 previous, 8 the Goto Marker window, 15 rename, 11 markers at the selected objects, 12, 13 and 14 the
// locators (cycle on) to the marker at the lower locator, the next or the
// previous one, 16 the locators to the marker with the cycle on.
int MarkerMenuCommand(int number);
// The "Goto Marker" window (152 x 40 at 100, 100): a number typed into its
// "Marker #" field selects that marker and sets the locators and the song
// position to it (EnterMarkerNumber: 1 when a marker was found).
constexpr int kGotoMarkerClass = 61;
WindowRec* OpenGotoMarker();
int EnterMarkerNumber(const char* text);
// The marker's name edited in place in the arrange window (a 40-character
// field at the marker's x, 30 pixels from the top); a confirmed non-empty
// name becomes the marker's text. 1 when the field opened.
constexpr int kRenameLength = 40;
int RenameMarker(uint8_t* marker);
// Opens the text window on a block (-1: the marker list).
WindowRec* OpenTextWindow(int32_t block);

// The marker strip of a bar ruler: each marker that reaches into the strip
// with its name from its start, a line at its start and end and one along
// the bottom. Nothing without markers or below 8 pixels.
using EditorView = WindowClassRec;
void DrawMarkerStrip(const EditorView* view, int x, int y, int width, int height);
// How often the strip reported a stray event this run (at most 5).
int& StrayMarkerAlerts();
