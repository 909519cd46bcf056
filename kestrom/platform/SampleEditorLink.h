// The link with the audio editor used as the external sample editor: four
// registered window messages by which the two programs announce themselves
// to each other, say goodbye, and exchange synchronisation codes.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

constexpr int kMaxLinkPeers = 11;
constexpr WPARAM kLinkAnnounceKind = 30;  // what the sequencer announces itself as
constexpr WPARAM kLinkPrimaryKind = 1;    // a peer that becomes the primary one
constexpr WPARAM kLinkPlaceFrame = 105;   // sync code: place the frame below a top

struct LinkPeerTable {
  HWND peers[kMaxLinkPeers] = {};
  int count = 0;
  HWND primary = nullptr;
  UINT openMessage = 0, closeMessage = 0, syncMessage = 0, parameterMessage = 0;
};
LinkPeerTable& LinkPeers();

// Registers the four messages and announces the frame to every top-level
// window of the user's programs.
void InitExtEditorMessages();
// Tells every top-level window that the sequencer goes away.
void BroadcastSequencerClose();
// Sends a sync code and value to every peer.
void SendToLinkPeers(WPARAM code, LPARAM value);
// Called when an audio editor announces itself and becomes a peer.
using LinkPeerHook = void (*)(HWND peer);
LinkPeerHook& EditorLinkedHook();
// The only peer, or the primary one.
HWND PrimaryLinkPeer();
// A link message of the frame window: true with its answer when `message`
// is one of the four.
bool LinkMessage(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer);
