// The transport keys of a remote control, which the synchronisation driver
// reports to the main frame as key codes (even codes press a key, odd codes
// release it), and the record button of the transport console.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// The message of the synchronisation driver; its wParam is the key code.
constexpr UINT WM_SYNC_DRIVER_KEY = 963;

enum : LONG {
  REMOTE_REWIND = 16,
  REMOTE_FORWARD = 18,
  REMOTE_STOP = 20,
  REMOTE_PLAY = 22,
  REMOTE_RECORD = 24,
  REMOTE_MARKER = 28,
};

// Whether the main frame hands the code to the two calls below (16 to 29).
bool IsRemoteTransportCode(LONG code);
// A code of the driver's message: presses (even) and releases (odd) of the
// keys; 26 and 27 do nothing. False for codes outside 16 to 29.
bool HandleRemoteTransportCode(LONG code);
void RemoteTransportPress(LONG code);
void RemoteTransportRelease(LONG code);
// The pressed key (-1 when none) and the wind step of the last press.
LONG GetRemotePressedKey();
LONG GetRemoteWindStep();

// The transport console's record button.
void TransportRecordAction(ProjektInfo* project);
