// The link with the sequencer: the programs announce themselves to each
// other with registered window messages, keep a table of linked windows and
// send each other cursor positions, preloads, starts and stops.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

constexpr int kMaxLinkPeers = 10;
constexpr WPARAM kLinkKindEditor = 1;
constexpr WPARAM kLinkKindSequencer = 30;
// The program option that turns the link on, and the sync flag that keeps
// it silent.
constexpr DWORD kLinkOption = 0x80;
constexpr LONG kLinkSilentSyncFlag = 0x400;

enum : WPARAM {
  LINK_CURSOR = 100,
  LINK_PRELOAD = 101,
  LINK_START = 102,
  LINK_STOP = 103,
  LINK_PLACE = 105,
  LINK_SPAN_START = 106,
  LINK_SPAN_END = 107,
};

struct LinkState {
  HWND ls_Peers[kMaxLinkPeers];
  WORD ls_PeerCount;
  UINT ls_SyncMessage;
  WORD ls_Busy;  // bit 0 while an incoming sync message is handled
  UINT ls_OpenMessage;
  UINT ls_CloseMessage;
  HWND ls_MainWindow;
  double ls_SpeedFactor;  // positions sent are ms divided by it
  LONG ls_SpanStart;
  int ls_SpanPending;
  int ls_StartedByPeer;  // the playback running was started by a peer's code 102
};
extern LinkState g_Link;

// The project the link's incoming positions apply to (the active project);
// set by the program's frame.
extern ProjektInfo* (*g_LinkActiveProject)();

// At start-up with the main window: registers the messages and announces
// the program to every top-level window (only with the link option on).
void RegisterLinkMessages(HWND mainWindow);
// At exit: tells every top-level window that the program leaves.
void BroadcastLinkClose();
// Handlers of the three messages; each returns 1 (OnLinkSync 0 when silent
// or when a preload lies beyond the project).
LRESULT OnLinkOpen(WPARAM kind, LPARAM window);
LRESULT OnLinkClose(WPARAM kind, LPARAM window);
LRESULT OnLinkSync(WPARAM code, LPARAM argument);
// Dispatch of a message to the handler it belongs to; false for any other.
bool HandleLinkMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Senders of the transport codes (nothing while an incoming message is
// handled, so that its effects are not echoed back).
void SendLinkPosition(double ms);
void SendLinkPreload(double ms);
void SendLinkStart();
void SendLinkStop();
// Places the main window over the upper half of the screen and tells the
// peers where the free area below begins.
void ArrangeLinkedWindows();
// Forgets the peers and the registered ids.
void ResetLink();
