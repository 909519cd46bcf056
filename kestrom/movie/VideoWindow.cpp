/*
 * Keeps a movie in step with the song: the window's idle slot reads the dispatched update
 * messages, compares the movie's time with the song's and starts, stops, trims or relocates the
 * player. A menu command opens the window, the first idle pass posts a job, and that job opens the
 * movie from the path in the song's settings or from a dialog. The settings live in the song,
 * while gView holds the working copy that synchronisation reads, so an edit to them has to be
 * followed by VideoSettingsChanged. DecideMovieSync holds the timing rule on plain values and
 * touches no player.
 */
#include "kestrom/movie/VideoWindow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/user/FileDialogs.h"
#include "host/user/Menus.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/SongDispatch.h"
#include "kestrom/engine/SyncInput.h"
#include "kestrom/movie/MoviePlayer.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramMenus.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"

namespace {

// The single view behind the window slots. It outlives the window, so CloseVideoWindow and
// OpenVideoWindow reset the parts that must not carry over.
VideoView gView;
bool gMovieOpen = false;
bool gOpening = false;  // re-entry guard of OpenMovie
int32_t gLastStart = 0;
// Kept between calls, because DecideMovieSync counts its in-tolerance steps here and lets a
// trimmed rate through on every fifth.
int gRateCountdown = 5;

// The settings window's rows and its typing field.
LabelRowPlace gRows[4];
// Set by DrawVideoSettings and used by SettingsClickSlot, so clicks are tested against the rows as
// last drawn.
int gRowCount = 0;
// Static storage, because SmpteEntryDone takes no arguments and reads the typed text back from
// here.
char gEntry[32];

constexpr int32_t kPlayTolerance = 200;  // ms while the song plays
constexpr int32_t kEndPosition = 0x7F000000;
// The commands start at 1 because TrackPopupMenu with TPM_RETURNCMD gives 0 when the menu is
// dismissed; the size index is the command less 1.
constexpr UINT kSizeCommands[3] = {1, 2, 3};
const double kScales[3] = {0.5, 1.0, 2.0};

WindowRec* SettingsWindow() { return FindProgramWindowOfClass(kVideoSettingsClass); }

void RedrawSettings() {
  if (WindowRec* w = SettingsWindow()) InvalidateRect(w->window, nullptr, FALSE);
}

// Returns the whole object, whose first two bytes hold its size. An object smaller than
// kVideoSettingsSize counts as missing: it gives null without create, and is made anew and zeroed
// with it. NullObject is treated as a failure and is never written to.
uint8_t* SettingsObject(bool create) {
  uint8_t* song = CurrentSong();
  if (!song) return nullptr;
  if (seqempty(song, kAudioConfigTable, kVideoSettingsObject) == 0) {
    uint8_t* o = SeqTableEntryOrNull(kAudioConfigTable, kVideoSettingsObject);
    if (o && o != NullObject(song) && GetU16(o) >= kVideoSettingsSize) return o;
  }
  if (!create) return nullptr;
  StructLock();
  uint8_t* o = SeqObjectForWrite(kAudioConfigTable, kVideoSettingsObject, kVideoSettingsSize);
  StructUnlock();
  if (!o || o == NullObject(song)) return nullptr;
  // Zeros are meaningful defaults: an empty path brings up the dialog, a SMPTE start of 0 means
  // not set, and audio and follow tempo are off.
  std::memset(o + 2, 0, kVideoSettingsSize - 2);
  Put16(o, kVideoSettingsSize);
  return o;
}

int32_t SongPositionNow() {
  uint8_t* song = CurrentSong();
  return song ? SongWord(song, EngineSongField::Position) : 0;
}
bool SongPlays() {
  uint8_t* song = CurrentSong();
  return song && SongByte(song, EngineSongField::PlayFlag) != 0;
}
bool PositionValid(int32_t p) { return p >= 0 && p < kEndPosition; }

int32_t SmpteAt(int32_t position) { return PositionToSmpte(position, CurrentSong()); }

// The movie's time of the song position.
int32_t MovieTarget(const VideoView* view) {
  // With rate code 1, a song 12000 subframes past the start gives 12000 * 1000 / 2000 = 6000 ms.
  // Before the start the result is negative, which the player takes as a start delay.
  return SongTimeToMovieMs(SmpteAt(SongPositionNow()) - view->smpteStart, SongRateCode());
}

// ---- The video window's slots ----

int32_t VideoIdleSlot(intptr_t, intptr_t, intptr_t) { return VideoWindowIdle(&gView); }
int32_t VideoClickSlot(intptr_t x, intptr_t y, intptr_t) {
  return VideoWindowClick(&gView, static_cast<int>(x), static_cast<int>(y));
}
int32_t VideoClosedSlot(intptr_t, intptr_t, intptr_t) {
  CloseVideoWindow(&gView);
  return 0;
}
int32_t VideoDrawSlot(intptr_t, intptr_t, intptr_t) {
  // Until the movie's window covers it, the client area is black.
  WindowRec* w = CurrentWindow();
  if (!w) return 0;
  RECT client;
  GetClientRect(w->window, &client);
  PaintRectInColor(0, 0, client.right, client.bottom, RGB(0, 0, 0));
  return 0;
}

WindowRec* OpenVideoWindow() {
  if (WindowRec* open = VideoWindow()) {
    SelectProgramWindow(open);
    return open;
  }
  // Lets the first idle pass of the new window post one attempt to open the movie.
  gView.tried = false;
  gView.sizeChoice = 1;
  RECT rect{120, 120, 120 + 320, 120 + 240};
  WindowRec* w = CreateProgramWindow(kWinThinFrame | kWinNoDocument, &rect, "Video", kVideoWindowClass, 0, 0);
  if (!w) return nullptr;
  SizeProgramWindow(w, 320, 240, true);
  w->slots[kSlotIdle] = VideoIdleSlot;
  w->slots[kSlotMouseDown] = VideoClickSlot;
  w->slots[kSlotClosed] = VideoClosedSlot;
  w->slots[kSlotDraw] = VideoDrawSlot;
  InvalidateRect(w->window, nullptr, FALSE);
  return w;
}

// ---- The settings window ----

std::string SmpteStartText(const uint8_t* s) {
  char text[32] = {};
  SmpteText(text, static_cast<int32_t>(Get32(s + VideoField::SmpteStart)), 0);
  return text;
}

// Runs when the typing field of the SMPTE row is finished. The value is stored only if the parser
// returns more than 0; otherwise the redraw brings back the old text.
void SmpteEntryDone() {
  uint8_t* s = VideoSettings();
  if (!s) return;
  ParamDesc* desc = ValueKindDescriptor(kKindTimeCode);
  int32_t unused = 0, value = 0;
  if (desc && ValueKindText(desc)(1, gEntry, desc, &unused, &value) > 0) {
    Put32(s + VideoField::SmpteStart, static_cast<uint32_t>(value));
    MarkSongModified(CurrentSong());
    VideoSettingsChanged();
  }
  RedrawSettings();
}

int32_t SettingsDrawSlot(intptr_t, intptr_t, intptr_t) { return DrawVideoSettings(); }

int32_t SettingsClickSlot(intptr_t x, intptr_t y, intptr_t) {
  uint8_t* s = VideoSettings();
  WindowRec* w = CurrentWindow();
  if (!s || !w) return 0;
  // The index is the row's place in the drawing order of DrawVideoSettings, so the cases below
  // must follow that order. Rows 2 and 3 are drawn only while the video window is open, and
  // gRowCount keeps clicks from reaching them otherwise.
  for (int i = 0; i < gRowCount; ++i) {
    const LabelRowPlace& r = gRows[i];
    if (x < r.x || x >= r.x + r.width || y < r.y || y >= r.y + r.height) continue;
    switch (i) {
      case 0:
        std::snprintf(gEntry, sizeof gEntry, "%s", SmpteStartText(s).c_str());
        OpenRowEntry(r, gEntry, static_cast<int>(sizeof gEntry) - 1, SmpteEntryDone);
        // Nothing has changed yet, so this leaves before the song is marked modified;
        // SmpteEntryDone does that once a value is accepted.
        return 1;
      case 1:
        // OpenMovie reads this flag when it builds the request, so a toggle applies from the next
        // opening of a movie.
        s[VideoField::EnableAudio] = s[VideoField::EnableAudio] ? 0 : 1;
        break;
      case 2:
        s[VideoField::FollowTempo] ^= 1;
        break;
      case 3: {
        HMENU menu = CreatePopupMenu();
        AppendMenu(menu, MF_STRING, kSizeCommands[0], "Half Size");
        AppendMenu(menu, MF_STRING, kSizeCommands[1], "Normal Size");
        AppendMenu(menu, MF_STRING, kSizeCommands[2], "Double Size");
        POINT p{r.fieldX, r.y + r.height};
        ClientToScreen(w->window, &p);
        const UINT chosen = static_cast<UINT>(
            TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, p.x, p.y, 0, w->window, nullptr));
        DestroyMenu(menu);
        if (chosen >= 1 && chosen <= 3) SetMovieScale(static_cast<int>(chosen) - 1);
        break;
      }
      default:
        return 0;
    }
    MarkSongModified(CurrentSong());
    VideoSettingsChanged();
    RedrawSettings();
    return 1;
  }
  return 0;
}

int OpenSettingsWindow() {
  if (WindowRec* open = SettingsWindow()) {
    SelectProgramWindow(open);
    InvalidateRect(open->window, nullptr, FALSE);
    return 1;
  }
  if (!VideoSettings()) return 0;
  RECT rect{140, 140, 140 + 250, 140 + 100};
  WindowRec* w =
      CreateProgramWindow(kWinThinFrame | kWinNoDocument, &rect, "Video Player Settings", kVideoSettingsClass, 0, 0);
  if (!w) return 0;
  SizeProgramWindow(w, 250, 100, true);
  w->slots[kSlotDraw] = SettingsDrawSlot;
  w->slots[kSlotMouseDown] = SettingsClickSlot;
  InvalidateRect(w->window, nullptr, FALSE);
  return 1;
}

// Tries the movie of the settings once; the window closes when it fails.
void OpenMovieJob(intptr_t, intptr_t, intptr_t) {
  WindowRec* w = VideoWindow();
  // The job runs later than it was posted, so the window may be gone or a movie already loaded by
  // now.
  if (!w || gView.player) return;
  uint8_t* s = VideoSettings();
  if (!s || !OpenMovie(&gView, s, false)) {
    // The window is looked up again because it may have been closed while the dialog or the error
    // message was up.
    if (WindowRec* still = VideoWindow()) CloseCurrentWindowLater(still);
  }
}

}  // namespace

bool& MovieOpenFlag() { return gMovieOpen; }
int32_t& LastMovieStart() { return gLastStart; }
WindowRec* VideoWindow() { return FindProgramWindowOfClass(kVideoWindowClass); }
VideoView* CurrentVideoView() { return VideoWindow() ? &gView : nullptr; }

uint8_t* VideoSettings() {
  uint8_t* o = SettingsObject(true);
  // Skips the size word, so the VideoField offsets count from the body.
  return o ? o + 2 : nullptr;
}
uint8_t* VideoSettingsIfAny() {
  uint8_t* o = SettingsObject(false);
  return o ? o + 2 : nullptr;
}

int VideoPlayerCommand(int code) {
  if (code & 0x100) return CurrentSong() ? 1 : 0;
  if (!CurrentSong()) return 0;
  if (code > 2) return OpenSettingsWindow();
  uint8_t* s = VideoSettings();
  if (!s) return 0;
  if (code == 2) {
    s[VideoField::FollowTempo] |= 1;
  } else {
    // The open dialog comes again.
    s[VideoField::Path] = 0;
    if (code == 1) gView.userRequested = true;
    // An open window has already used its one attempt. Closing the player and clearing tried makes
    // the next idle pass post OpenMovieJob again, which finds the path empty and asks.
    if (gView.player && VideoWindow()) {
      gView.tried = false;
      MovieClose(&gView.player);
      gMovieOpen = false;
    }
  }
  return OpenVideoWindow() ? 1 : 0;
}

int OpenMovie(VideoView* view, uint8_t* settings, bool forceDialog) {
  // The modal dialog below keeps messages flowing, so a second call can arrive while the first
  // waits; it gets 0 and changes nothing.
  if (gOpening || !view || !settings) return 0;
  gOpening = true;
  // A cancelled dialog leaves this value standing: with forceDialog and a movie already loaded,
  // the old movie stays and the result is 1.
  int loaded = view->player ? 1 : 0;
  if (forceDialog || !view->player) {
    char* path = reinterpret_cast<char*>(settings + VideoField::Path);
    bool chosen = true;
    if (forceDialog || path[0] == 0) {
      char file[kMoviePathSize] = {};
      OPENFILENAME ofn{};
      ofn.lStructSize = sizeof ofn;
      ofn.hwndOwner = FrameWindow();
      // The filter list must end in two nulls: the written one after the last pattern and the
      // literal's own terminator.
      ofn.lpstrFilter = "Movies\0*.avi;*.mov;*.mpg;*.mpeg;*.mp4;*.mkv;*.wmv\0All Files\0*.*\0";
      ofn.lpstrFile = file;
      ofn.nMaxFile = sizeof file;
      ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
      chosen = GetOpenFileName(&ofn) != FALSE;
      if (chosen) std::snprintf(path, kMoviePathSize, "%s", file);
    }
    if (chosen) {
      if (view->player) MovieClose(&view->player);
      MovieRequest request;
      // The request points into the song's settings, so a path that MovieOpen rewrites to the
      // song's folder is kept there.
      request.path = path;
      request.keepAudio = settings[VideoField::EnableAudio] ? 1 : 0;
      const int32_t error = MovieOpen(&request, &view->player);
      if (error != 0) {
        // Forgetting the path makes the next attempt ask for a file instead of failing on the same
        // one. The player is closed too, since MovieOpen can hand one out together with an error
        // code.
        path[0] = 0;
        MovieClose(&view->player);
        MovieError(error);
        loaded = 0;
      } else {
        // An unset start becomes the SMPTE time of bar 1, so the movie's time 0 falls on that bar.
        if (Get32(settings + VideoField::SmpteStart) == 0)
          Put32(settings + VideoField::SmpteStart, static_cast<uint32_t>(SmpteAt(kBar1)));
        view->smpteStart = static_cast<int32_t>(Get32(settings + VideoField::SmpteStart));
        view->followTempo = settings[VideoField::FollowTempo];
        if (WindowRec* w = VideoWindow()) MovieSetOwner(view->player, w->window);
        gMovieOpen = true;
        loaded = 1;
      }
    }
  }
  if (WindowRec* w = VideoWindow()) ActivateProgramWindow(w, 1);
  gOpening = false;
  return loaded;
}

// The table holds subframes per second at 80 a frame: 24, 25, 30 and 30 frames for codes 0 to 3.
// Other codes use 2397.6 a second (29.97 frames), so 23976 subframes give 10000 ms. The product
// needs 64 bits: times 1000, it passes the 32-bit range beyond 2147483 subframes, about 18 minutes
// at 25 frames. Division cuts toward zero, so 2397 gives 999.
int32_t SongTimeToMovieMs(int32_t subframes, int rateCode) {
  static const int64_t kRates[4] = {1920, 2000, 2400, 2400};
  if (rateCode >= 0 && rateCode <= 3) return static_cast<int32_t>(int64_t{subframes} * 1000 / kRates[rateCode]);
  return static_cast<int32_t>(int64_t{subframes} * 10000 / 23976);
}

MovieSyncAction DecideMovieSync(int mode, bool playing, bool positionValid, bool running, int32_t t, int32_t d,
                                int32_t lastStart, int* countdown) {
  MovieSyncAction a;
  const int32_t b = playing ? kPlayTolerance : 0;
  // These cases go straight to the target without touching the rate. In mode 1 a running movie is
  // spared while it is within b of its last start: with t 9850 and d 10000, a start at 9000
  // locates to 10000, but one at 9800 falls through to trimming.
  if ((mode == 1 && running && t > lastStart + b) || !positionValid || (mode == 1 && !running)) {
    if (t != d) {
      a.locate = true;
      a.locateTo = d;
    }
    return a;
  }
  const int32_t diff = t - d;
  const int32_t size = diff < 0 ? -diff : diff;
  // While playing, up to 400 ms is corrected by speed alone. At 150 ms behind, the rate is 4150 /
  // 4000 = 1.0375, which makes up the gap in about four seconds; within 100 ms it is 1.0. When
  // stopped, b is 0 and only an exact match stays here.
  if (running && size <= 2 * b) {
    a.rate = size > b / 2 ? (4000.0 - diff) / 4000.0 : 1.0;
    if (--*countdown <= 0) {
      *countdown = 5;
      a.setRate = true;
    }
    return a;
  }
  // Too far off to trim, or not running. The rate returns to 1.0 to drop an earlier trim, and the
  // locate passes the target by half the gap: 9500 against 10000 goes to 10250, 10600 goes to
  // 9700.
  a.setRate = true;
  a.rate = 1.0;
  a.locate = true;
  a.locateTo = d - diff / 2;
  return a;
}

void SyncMovieRunState(VideoView* view) {
  if (!view || !view->player) return;
  int32_t running = 0;
  if (MovieIsRunning(view->player, &running) != 0) return;
  if (SongPlays() && !running && PositionValid(SongPositionNow())) {
    MovieStart(view->player);
    // Read right after the start, as this time is what mode 1 measures a fresh start against.
    MovieGetPosition(view->player, &gLastStart);
  } else if (!SongPlays() && running) {
    MovieStop(view->player);
  }
}

void SyncMoviePosition(VideoView* view, int mode) {
  if (!view || !view->player) return;
  const int32_t d = MovieTarget(view);
  int32_t t = 0, running = 0;
  // If either reading fails, the movie is left as it is.
  if (MovieGetPosition(view->player, &t) != 0 || MovieIsRunning(view->player, &running) != 0) return;
  view->lastMovieTime = t;
  const MovieSyncAction a =
      DecideMovieSync(mode, SongPlays(), PositionValid(SongPositionNow()), running != 0, t, d, gLastStart,
                      &gRateCountdown);
  if (a.setRate) MovieSetRate(view->player, a.rate);
  if (a.locate) MovieSetPosition(view->player, a.locateTo);
}

int32_t VideoWindowIdle(VideoView* view) {
  WindowRec* w = VideoWindow();
  if (!view || !w) return 0;
  if (!view->player) {
    // One attempt for each opening of the window; without this, every idle pass before the job ran
    // would post another.
    if (view->tried) return 0;
    view->tried = true;
    // The open dialog and the player's message are modal: they run from
    // the idle jobs, outside the update dispatch.
    PostJob(OpenMovieJob, 0, 0, 0);
    return 0;
  }
  int count = 0;
  const updates::UpdateMessage* messages = updates::DispatchedMessages(&count);
  for (int i = 0; i < count && messages; ++i) {
    // The continuous flag is masked off, so both forms of a message reach the same case.
    switch (messages[i].code & ~updates::kContinuous) {
      case 260:
        // The run state comes first: it may start the movie and renew gLastStart, both of which
        // the mode 1 decision depends on.
        SyncMovieRunState(view);
        SyncMoviePosition(view, 1);
        break;
      case 262:
        SyncMoviePosition(view, 0);
        break;
      case 281:
        SyncMovieRunState(view);
        // A message that carries the position locates the movie.
        if (messages[i].number >= 0) SyncMoviePosition(view, 1);
        break;
      default:
        break;
    }
  }
  return 0;
}

int32_t VideoWindowClick(VideoView* view, int x, int y) {
  WindowRec* w = VideoWindow();
  if (!view || !w) return 0;
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING | (view->sizeChoice == 0 ? MF_CHECKED : 0), kSizeCommands[0], "Half Size");
  AppendMenu(menu, MF_STRING | (view->sizeChoice == 1 ? MF_CHECKED : 0), kSizeCommands[1], "Normal Size");
  AppendMenu(menu, MF_STRING | (view->sizeChoice == 2 ? MF_CHECKED : 0), kSizeCommands[2], "Double Size");
  POINT p{x, y};
  ClientToScreen(w->window, &p);
  const UINT chosen =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, p.x, p.y, 0, w->window, nullptr));
  DestroyMenu(menu);
  if (chosen >= 1 && chosen <= 3) SetMovieScale(static_cast<int>(chosen) - 1);
  return 1;
}

void CloseVideoWindow(VideoView* view) {
  if (!view) return;
  MovieClose(&view->player);
  view->tried = false;
  gMovieOpen = false;
}

void SetMovieScale(int item) {
  if (item < 0 || item > 2) return;
  gView.sizeChoice = item;
  // The stored byte tells only normal (1) from the other two sizes (0); the exact choice is in
  // gView.sizeChoice. Settings are not created just for this.
  if (uint8_t* s = VideoSettingsIfAny()) s[VideoField::SizeChoice] = static_cast<uint8_t>(item == 1 ? 1 : 0);
  if (gView.player && VideoWindow()) MovieSetZoom(gView.player, kScales[item]);
  RedrawSettings();
}

int32_t DrawVideoSettings() {
  KeepPortFont keep;
  WindowRec* w = CurrentWindow();
  uint8_t* s = VideoSettingsIfAny();
  if (!w) return 0;
  RECT client;
  GetClientRect(w->window, &client);
  TextFont(1);
  PaintRectInColor(0, 0, client.right, client.bottom, RGB(0xC8, 0xC8, 0xC8));
  // Cleared before the check for settings, so that a window without any has no rows to click.
  gRowCount = 0;
  if (!s) return 0;
  int y = 4;
  const int width = client.right - 12;
  y = DrawLabelRow("SMPTE Start", width, SmpteStartText(s), 110, 6, y, &gRows[gRowCount++]);
  y = DrawLabelRow("Enable Audio of Video", width, s[VideoField::EnableAudio] ? "On" : "Off", 40, 6, y,
                   &gRows[gRowCount++]);
  // These rows come last so that the first two keep their indices whether or not the video window
  // is open.
  if (VideoWindow()) {
    y = DrawLabelRow("  Follow Tempo", width, (s[VideoField::FollowTempo] & 1) ? "On" : "Off", 40, 6, y,
                     &gRows[gRowCount++]);
    static const char* const kSizes[3] = {"Half", "Normal", "Double"};
    DrawLabelRow("Size", width, kSizes[gView.sizeChoice], 60, 6, y, &gRows[gRowCount++]);
  }
  return 0;
}

// Copies the edited values into the view, because MovieTarget works from the view's start, then
// moves the movie at once by the mode 0 rule. Without an open window nothing is needed, as
// OpenMovie reads the settings itself.
void VideoSettingsChanged() {
  uint8_t* s = VideoSettingsIfAny();
  if (!s || !VideoWindow()) return;
  gView.smpteStart = static_cast<int32_t>(Get32(s + VideoField::SmpteStart));
  gView.followTempo = s[VideoField::FollowTempo];
  SyncMoviePosition(&gView, 0);
}

void InstallVideoPlayer() { gVideoPlayerCommand = VideoPlayerCommand; }
