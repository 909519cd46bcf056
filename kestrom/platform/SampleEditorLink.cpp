/*
 * Keeps a table of peer windows and passes registered window messages between them and the frame
 * window. InitExtEditorMessages fills in the message numbers and posts the first announcement;
 * what comes back goes through LinkMessage, which hands it to OnOpen, OnClose or OnSync. These
 * three and SendToLinkPeers all work on the one shared table. While the message numbers are still
 * 0, LinkMessage, SendToLinkPeers and BroadcastSequencerClose do nothing.
 */
#include "kestrom/platform/SampleEditorLink.h"

#include "host/user/Clipboard.h"
#include "host/user/CommCtrl.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "host/user/Window.h"
#include "kestrom/platform/ProgramWindows.h"

namespace {

LinkPeerTable gLink;
LinkPeerHook gLinkedHook = nullptr;

constexpr const char* kStartText = "Initializing External Sample Editor communication";

// The start-up text in the frame's status bar while the link starts.
void StatusText(const char* text) {
  if (HWND status = StatusBarWindow()) SendMessage(status, SB_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

int Find(HWND peer) {
  for (int i = 0; i < gLink.count; ++i)
    if (gLink.peers[i] == peer) return i;
  return -1;
}

LRESULT OnOpen(HWND frame, WPARAM kind, HWND peer) {
  // A broadcast also reaches the frame itself, so an announcement that names the frame is dropped.
  // Dropping a known peer keeps the table free of duplicates and stops two programs from answering
  // each other's answers without end.
  if (!peer || peer == frame || Find(peer) >= 0) return 1;
  // With a full table the newcomer is neither recorded nor answered.
  if (gLink.count >= kMaxLinkPeers) return 1;
  gLink.peers[gLink.count++] = peer;
  // A later primary takes the place of the earlier one, which stays in the table as an ordinary
  // peer.
  if (kind == kLinkPrimaryKind) gLink.primary = peer;
  // The answer goes without waiting: a peer that does not answer its
  // messages must not hold up the sequencer.
  PostMessage(peer, gLink.openMessage, kLinkAnnounceKind, reinterpret_cast<LPARAM>(frame));
  if (kind == kLinkPrimaryKind && gLinkedHook) gLinkedHook(peer);
  return 1;
}

LRESULT OnClose(HWND peer) {
  const int i = Find(peer);
  if (i >= 0) {
    // Closing the gap keeps the peers in entries 0 to count - 1, in order of arrival: A, B, C
    // without B becomes A, C.
    for (int j = i + 1; j < gLink.count; ++j) gLink.peers[j - 1] = gLink.peers[j];
    gLink.peers[--gLink.count] = nullptr;
  }
  if (peer && peer == gLink.primary) gLink.primary = nullptr;
  return 1;
}

LRESULT OnSync(HWND frame, WPARAM code, LPARAM value) {
  if (!gLink.count) return 0;
  if (code == kLinkPlaceFrame) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(frame, &wp);
    // The value is the new top edge. With 200, and metrics of 1920, 1017 and 23, the rectangle is
    // (0, 200, 1920, 1040).
    wp.rcNormalPosition = RECT{0, static_cast<LONG>(value), GetSystemMetrics(SM_CXFULLSCREEN),
                               GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION)};
    wp.showCmd = SW_SHOWNORMAL;
    SetWindowPlacement(frame, &wp);
    ShowWindow(frame, SW_SHOWNORMAL);
    BringWindowToTop(frame);
  }
  return 1;
}

}  // namespace

LinkPeerTable& LinkPeers() { return gLink; }
LinkPeerHook& EditorLinkedHook() { return gLinkedHook; }

void InitExtEditorMessages() {
  StatusText(kStartText);
  // The system gives the same number to every program that registers the same string, so the
  // spelling is part of the protocol.
  gLink.openMessage = RegisterWindowMessage("CmOpenMessage");
  gLink.closeMessage = RegisterWindowMessage("CmCloseMessage");
  gLink.syncMessage = RegisterWindowMessage("CmSyncMessage");
  gLink.parameterMessage = RegisterWindowMessage("CmParameterMessage");
  // Posted, not sent: a hung window among all the top-level ones must not
  // hang the start.
  if (HWND frame = FrameWindow())
    PostMessage(HWND_BROADCAST, gLink.openMessage, kLinkAnnounceKind, reinterpret_cast<LPARAM>(frame));
  StatusText("");
}

void BroadcastSequencerClose() {
  HWND frame = FrameWindow();
  if (!gLink.closeMessage || !frame) return;
  PostMessage(HWND_BROADCAST, gLink.closeMessage, 0, reinterpret_cast<LPARAM>(frame));
}

void SendToLinkPeers(WPARAM code, LPARAM value) {
  if (!gLink.syncMessage) return;
  for (int i = 0; i < gLink.count; ++i) SendMessage(gLink.peers[i], gLink.syncMessage, code, value);
}

// A single peer counts whatever kind it announced; with several, the result is null if none is
// primary.
HWND PrimaryLinkPeer() { return gLink.count == 1 ? gLink.peers[0] : gLink.primary; }

bool LinkMessage(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
  if (!message || !gLink.openMessage) return false;
  HWND peer = reinterpret_cast<HWND>(lParam);
  if (message == gLink.openMessage)
    *answer = OnOpen(frame, wParam, peer);
  else if (message == gLink.closeMessage)
    *answer = OnClose(peer);
  else if (message == gLink.syncMessage)
    *answer = OnSync(frame, wParam, lParam);
  else if (message == gLink.parameterMessage)
    *answer = gLink.count ? 1 : 0;
  else
    return false;
  return true;
}
