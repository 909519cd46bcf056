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
  LINK_OPEN_FILE = 202,      // open the file named by the atom
  LINK_OPEN_FILE_FRONT = 300,  // 300 and 301: open it and come to the front
  LINK_OPEN_FILE_FRONT2 = 301,
  LINK_CLOSED = 302,        // a hard-disk project closed (its ".HDP" name)
  LINK_CLOSED_PLAIN = 303,  // a RAM project closed (its name)
  LINK_SAVED = 304,         // a hard-disk project saved (its ".HDP" name)
};

// A file-open request of a peer is followed only this long after start-up.
constexpr DWORD kLinkOpenFileDelay = 5000;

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
  int ls_EndedByItself;  // and it stopped by reaching its end
  ATOM ls_Atom;          // the file-name atom last sent, held until the next
  DWORD ls_StartTick;    // when the link was set up (program start)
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
// The project's cursor (the start of its range) in ms.
void SendLinkCursor(ProjektInfo* project);
void SendLinkPreload(double ms);
void SendLinkStart();
// Nothing is sent when the playback that stops was started by a peer and
// ended by itself (the peer stops on its own then).
void SendLinkStop();
// Playback reached the end of what it plays (told by the render).
void NoteLinkPlaybackEnded();
// Places the main window over the upper half of the screen and tells the
// peers where the free area below begins.
void ArrangeLinkedWindows();
// Shows a window normally at a rectangle (screen coordinates), from any
// state: the rectangle becomes its normal place.
void PlaceShownNormally(HWND window, const RECT& r);
// A project file closed or saved: its name as a global atom to every peer
// (the atom is held until the next one or until a project is opened).
// Closed and Saved send the name with the extension ".HDP".
void NotifyPeerProjectClosed(const char* fileName);
void NotifyPeerProjectClosedPlain(const char* fileName);
void NotifyPeerProjectSaved(const char* fileName);
// A project is being opened: the held atom is deleted (not while a peer's
// request is being handled).
void DropLinkAtom();

// Forgets the peers and the registered ids.
void ResetLink();
