// Commands of the main frame that keep program-wide modes: the mouse
// modes of virtual and wave projects (a toggled mode comes back to the mode
// it replaced), the object modes, the grid line style, the video height,
// the time display and its fields, the toolbar style, and a few option bits.
// The framework offers a command to the active view and its document
// first, so a document handler for the same id wins while a project is
// active.
#pragma once

#include "host/afx/Afx.h"

struct ProjektInfo;

bool IsFrameCommand(UINT id);
void RunFrameCommand(UINT id);
// "Half Height": the main window over the full screen width and the upper
// half of the work area (its caption counted); linked sequencers are told.
void PlaceHalfHeight();
void UpdateFrameCommand(CCmdUI* ui);

// The mouse mode a toggled mode comes back to.
extern LONG g_PreviousMouseMode;
// The mouse handling of the program's version 4.
extern bool g_OldMouseMode;
// The time display and row that the field commands act on (3 is the large
// display; 0 to 2 the displays of the project views).
extern LONG g_CurrentTimeDisplay;
extern LONG g_CurrentTimeField;

// Objects in sight of the active display: on the visible tracks, starting
// before the end of the visible span and ending after its start.
LONG CountObjectsInSight(ProjektInfo* project);

// Bit of "Flags2": the flat toolbar style (taken at the next start).
constexpr DWORD kFlags2FlatToolbars = 0x8;
// Bit of "Flags2": no tool tips in virtual projects.
constexpr DWORD kFlags2NoToolTips = 0x400;

// Tile remembers where every project window stood and tiles them; Untile
// (33021), only after a tile, puts them back there.
void TileProjectWindows(CMDIFrameWnd* frame);
void UntileProjectWindows();
bool ProjectWindowsTiled();

// When the default object colours changed from these (-1: in any case),
// every object of every open VIP with the old foreground takes the new
// default foreground, and likewise for the background.
void ApplyObjectColours(COLORREF oldFore, COLORREF oldBack);
