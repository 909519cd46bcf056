// The transport window (class 10): the song position in bars and time code,
// the transport buttons with their states, the cycle, drop, replace, solo,
// sync and click switches, tempo, signature, song end and the last MIDI
// input and output. Its sections, its text size and its two large display
// variants are options of the window; the buttons run the transport
// commands, and the window follows the song position while playing.
#pragma once

#include <cstdint>

struct WindowClassRec;
struct WindowRec;

struct TransportViewState {
  int16_t showFlags = 0x03;   // 1, 2 rows of the wide layout; 8, 0x10 sections; 0x20 SMPTE only; 0x40 bars only
  int16_t showFlags2 = 0;     // compact sections: 1 buttons, 2 locators, 4 more buttons, 8 positions
  int16_t sizeIndex = 0;      // 0..2, 17..23
  bool laidOut = false;       // placed once at the bottom of the frame
};
TransportViewState& TransportView();

// A size index one step smaller or larger (3..16 are skipped).
int TransportSizeStep(int index, bool larger);
// Runs an option code on the state (a code with 0x200 only asks whether it
// is on); the answer to a question, else 0.
int TransportViewOption(TransportViewState& state, int code);
// The window's size for a font cell (w x h pixels): the layout's width and
// height plus the frame (8, 6).
struct TransportSize {
  int width, height;
  bool compact;
};
TransportSize LayoutTransport(const TransportViewState& state, int cellWidth, int cellHeight);
// The same for the font of the state's size index.
TransportSize LayoutTransportForFont(const TransportViewState& state);
// Sets the size index (a query with 0x200: whether it is the current one)
// and lays the open window out again.
int SetTransportSize(int index);

// The compact display's field list, placed once at engine start: the four
// position rows (bar position, SMPTE position, left and right locator) 8
// cells wide, then the same rows 7 cells wide, each a font line high; the
// bar and SMPTE fields take the first two places.
struct TransportFieldPlace {
  int x = 0, y = 0, width = 0, height = 0;
};
constexpr int kCompactFields = 8;
const TransportFieldPlace* CompactTransportFields();
void InitTransportLayout();
bool TransportLayoutReady();

// The window's idle slot: with the engine's song current, a window that
// still shows another song is drawn anew for it (unless the follow setting
// is off); pending fields are redrawn. True when it asked for a redraw.
bool TransportIdle(WindowRec* window);
// The transport window follows the song the engine plays (on by default).
bool& TransportFollowsSong();
// The sync time-out setting (off by default): while it is on and the song
// syncs to time code (source 8), the Sync switch blinks until time code runs.
bool& SyncTimeOutSetting();
// Whether the Sync switch shows lit now.
bool SyncSwitchLit();

int32_t TransportClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);
int TransportWindowCommand(int flags);

// Where the transport buttons are in the window (for the handler and the
// tests): the button of a point, -1 none. Buttons 0..5: rewind, forward,
// stop, play, pause, record; 6..11: cycle, drop, replace, solo, sync, click.
int TransportButtonAt(int x, int y);
// The switches of buttons 7..10: Drop toggles the skip (drop) mode, Replace
// the replace mode, Solo runs the solo command, Sync switches between
// internal sync and the source used before (SMPTE when none). 1 when done.
int TransportSwitch(int button);
constexpr int kReplaceModeField = 235;
constexpr int kReplaceSettingField = 617;
constexpr int kSoloCommand = 474;
constexpr uint8_t kSmpteSyncSource = 8;
