// The view memories of a project window: four "position and zoom level"
// memories (each display's section and vertical view with every track's
// mute, solo and minimized state) and four "zoom level" memories (each
// display's vertical view and span), with their buttons in the header strip
// and their menu commands. Slots 4 and 5 of the view memories are the
// snapshots of the mute and solo indicator buttons (track states only).
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// Commands: store view 1-4, store zoom 1-4, get view 1-4, get zoom 1-4.
constexpr UINT kStoreViewMemory1 = 33611;
constexpr UINT kStoreZoomMemory1 = 33615;
constexpr UINT kGetViewMemory1 = 33619;
constexpr UINT kGetZoomMemory1 = 33623;

// Memory button state bits.
constexpr DWORD kMemoryLit = 0x1;
constexpr DWORD kMemoryStored = 0x2;

// recall part flags: only the mute (2) or solo (4) states of the slot.
constexpr LONG kRecallMutes = 2;
constexpr LONG kRecallSolos = 4;

// Every slot of both sets to the whole project in one display; buttons dark.
void ResetViewMemories(ProjektInfo* project);

void StoreViewMemory(ProjektInfo* project, LONG slot);
void RecallViewMemory(ProjektInfo* project, LONG slot, LONG partFlags);
void StoreZoomMemory(ProjektInfo* project, LONG slot);
void RecallZoomMemory(ProjektInfo* project, LONG slot, bool redraw);

// The menu commands: a get of a never-stored memory does nothing.
void ViewMemoryCommand(ProjektInfo* project, LONG slot, bool store);
void ZoomMemoryCommand(ProjektInfo* project, LONG slot, bool store);
// The command 33611 .. 33626 for a project; false for another id.
bool RunMemoryCommand(ProjektInfo* project, UINT id);

// A click on memory button `slot` of the view (zoom = false) or zoom set:
// with MK_LBUTTON it recalls, or stores when the memory is empty or Shift
// is held; without it (right release) the memory is cleared.
void MemoryButtonClick(ProjektInfo* project, bool zoom, LONG slot, UINT flags);
