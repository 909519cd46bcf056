// Transport commands: play, stop, pause, wind, locate, cycle and the reset
// of controllers, with the handlers that the Transport menu, the transport
// window's buttons and the key commands share. User-interface thread; the
// engine picks the changes up at its next pass.
#pragma once

#include <cstdint>

// A handler takes one flags word: 0x200 asks for its state (lit button,
// check mark) without acting, 0x100 whether it is enabled; the low bits
// carry an argument.
constexpr int kCommandState = 0x200;
constexpr int kCommandEnabled = 0x100;
typedef int (*TransportHandler)(int flags);

int TransportPlay(int flags);
int TransportStopCommand(int flags);
void TransportStop(int argument);
int TransportPause(int flags);
int TransportRewind(int flags);
int TransportForward(int flags);
int TransportFastWind(int flags);  // argument 0 backward, 1 forward
int TransportFastRewind(int flags);
int TransportFastForward(int flags);
int GotoAndPlay(int flags);
int ToggleCycle(int flags);
int SendResetControllers(int flags);
int SelectSyncSource(int flags);
int PlayOrStop(int flags);
// Plays the front window's selection from its start; without a selection
// from the last locate position.
int PlaySelection(int flags);
// Solo: plays only what is selected in the sequence the front window shows
// (a double click locks it, 3).
int ToggleSolo(int flags);
constexpr int kSoloStateField = 236;
constexpr int kSoloSettingField = 618;
// The handler of the items whose commands are not there yet: disabled, no
// state, does nothing.
int TransportCommandUnavailable(int flags);
// The goto-position item runs the position window of the editors, which
// they hand in when they start; without it the item stays grey.
TransportHandler& GotoPositionHandler();
int TransportGotoPosition(int flags);

// Moves the song position (and the engine) to a position.
void Locate(int32_t position);
// Locates to the left locator with cycle on, else to the song start.
void GotoStart();
// Starts playback at the song position; nothing while playing.
void SongStartPlayback();
// Winds by a distance, quantized to the bar grid.
void Wind(int32_t distance);
// Winds the pause position of a paused recording by a distance on the grid;
// the take resumes there.
void WindPaused(int32_t distance);
// Until the button is released: the position moves by the distance times
// the horizontal mouse offset from the press point, in steps of
// 50 - min(|offset|, 40) ticks.
void ScrubWind(int32_t distance);
// True while a scrub runs (Play ends it).
bool& ScrubRunning();
// 1: starts again from the last start position (the record start while
// recording); 2: stops and goes there; 3: stops, goes to the left locator,
// then there.
void RestartFromStart(int argument);
// "Auto Sync In": toggles bit 1 of the sync flags (checked while clear).
int ToggleAutoSync(int flags);
// Bar 1 of the song (the root folder's start offset + bar 1).
int32_t SongStart();
// The positions the transport returns to.
int32_t& LastStartPosition();
int32_t& LastLocatePosition();
// The fast-forward distance preference: fast forward winds by it x 2048
// positions (480: one bar of 4/4).
int32_t& FastWindDistance();

// The Transport menu: handler, flags word (0x200: the item shows a state),
// command number and text. Each handler is called with the menu's flags
// alone (0, or 0x200 / 0x100 for the queries), so it can stand as a menu
// command routine as it is.
struct TransportMenuItem {
  TransportHandler handler;
  uint16_t flags;
  uint16_t command;
  const char* text;
};
const TransportMenuItem* TransportMenu(int* count);
// Runs the menu item of a command number; false when there is none.
bool RunTransportCommand(int command);
