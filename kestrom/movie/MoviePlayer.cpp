/*
 * Plays movies through a media graph, one MoviePlayer per open file, behind plain functions that
 * return 0 or an error code. Calls that drive an open player take gLock and give back its stored
 * error, leaving the graph alone, when opening failed. A start position below 0 ms is a delay: Run
 * hands the player to a worker thread, which starts the graph when the time is up. Opening a
 * player starts the worker if none is there, and MovieShutdown joins it at program exit.
 */
#include "kestrom/movie/MoviePlayer.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "host/base/Debug.h"
#include "host/media/MediaGraph.h"
#include "host/mm/Timer.h"
#include "host/user/Input.h"
#include "host/user/MessageBox.h"
#include "host/user/Window.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/KeyUtilities.h"

namespace {

// Indexed by error code, so the order is fixed. MovieErrorText and MovieError both test against
// 14, the last index, and must change with the table.
const char* const kTexts[15] = {
    "NoError",
    "NoError",
    "Invalid Pointer Argument",
    "NoError",
    "NoError",
    "File not found",
    "Could not open Audio track. Either use a DirectSound driver in both Verso and Windows, or disable PC AV in the "
    "Audio Preferences.",
    "Format not supported or other error.",
    "Function not supported",
    "Not enough memory",
    "IGraphBuilder not supported",
    "IVideoWindow not supported",
    "IMediaControl not supported",
    "IMediaSeeking not supported",
    "IMediaPosition not supported",
};

constexpr double kOpenRate = 1.0043;
constexpr LONG kVideoStyle = 0x46000000;  // child, clip siblings, clip children

// Process-wide: the players opened, the worker thread and the event that
// wakes it (auto-reset), and the player whose start it delays.
std::recursive_mutex gLock;
// The _any kind, because std::condition_variable cannot wait on a recursive mutex.
std::condition_variable_any gWake;
// Stays set until the worker takes it, so a signal sent while the worker is not waiting is not
// lost.
bool gSignalled = false;
bool gQuit = false;
std::thread gWorker;
// Not owned. The player's destructor clears it, so the worker cannot run a deleted player.
MoviePlayer* gDelayed = nullptr;
int gOpened = 0;
DWORD gLastClose = 0;

void Signal() {
  gSignalled = true;
  gWake.notify_all();
}

// Waits for the event, for |requested position| ms while the delayed
// player asks for a delay; when the time runs out the movie runs from 0.
void WorkerLoop() {
  std::unique_lock<std::recursive_mutex> lock(gLock);
  for (;;) {
    // A requested position of -1500 gives a wait of 1500 ms; -1 here means no time limit.
    const int32_t wait = gDelayed && gDelayed->requestedMs < 0 ? -gDelayed->requestedMs : -1;
    bool woken;
    if (wait < 0) {
      gWake.wait(lock, [] { return gSignalled; });
      woken = true;
    } else {
      woken = gWake.wait_for(lock, std::chrono::milliseconds(wait), [] { return gSignalled; });
    }
    gSignalled = false;
    if (gQuit) return;
    // A signal only means that the delay may have changed: go back and work out the wait afresh.
    if (woken) continue;
    if (!gDelayed || !gDelayed->graph) continue;
    // Must be 0 before Run, which would otherwise see a negative position and ask for the same
    // delay again.
    gDelayed->requestedMs = 0;
    gDelayed->Run();
  }
}

void StartWorker() {
  // Joinable until MovieShutdown has joined it, so a player opened after a shutdown gets a new
  // worker.
  if (gWorker.joinable()) return;
  // The thread ends before the program's statics go.
  static const bool atExit = std::atexit(MovieShutdown) == 0;
  (void)atExit;
  // A shutdown leaves this true, and a new worker would then end at its first wake.
  gQuit = false;
  gSignalled = false;
  gWorker = std::thread(WorkerLoop);
}

// The part after the last separator.
std::string FileNamePart(const char* path) {
  const char* name = path;
  // "C:\clips\a.avi" gives "a.avi"; a path that ends in a separator gives an empty string, which
  // MovieOpen checks for.
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

}  // namespace

const char* MovieErrorText(int32_t code) { return code >= 0 && code <= 14 ? kTexts[code] : nullptr; }

// Reports failure through the error field, so whoever creates a player must read it afterwards.
MoviePlayer::MoviePlayer(const char* path, bool keepAudio) {
  std::lock_guard<std::recursive_mutex> lock(gLock);
  if (gOpened++ == 0 || !gWorker.joinable()) StartWorker();
  graph = new (std::nothrow) media::MediaGraph;
  if (!graph) {
    error = kMovieNoGraph;
    return;
  }
  const HRESULT r = graph->RenderFile(path);
  if (r == media::kNotFound) {
    error = kMovieNotFound;
    return;
  }
  // A partial render is an error only when the audio is wanted; otherwise opening goes on and the
  // audio is removed below.
  if (r == media::kPartialRender) {
    if (keepAudio) {
      error = kMovieNoAudio;
      return;
    }
  } else if (r != S_OK) {
    error = kMovieFormat;
    return;
  }
  int64_t duration = 0;
  graph->GetDuration(&duration);
  // The graph counts 10000 units to the millisecond: 25000000 becomes 2500 ms. The cap keeps a
  // huge length within 32 bits.
  durationMs = static_cast<int32_t>(std::min<int64_t>(duration / 10000, INT32_MAX));
  graph->SetVisible(false);
  graph->SetWindowStyle(kVideoStyle);
  // Cleared before Run and Pause below, which return at once while an error is set.
  error = kMovieNoError;
  if (FAILED(graph->GetNativeVideoSize(&width, &height))) {
    error = kMovieNotSupported;
    return;
  }
  zoom = 1.0;
  title = FileNamePart(path);
  // Without the keep-audio flag the sequencer plays its own audio only.
  if (!keepAudio) graph->RemoveAudio();
  Run();
  Pause();
  requestedMs = 0;
  graph->SetPosition(0);
  graph->SetRate(kOpenRate);
}

MoviePlayer::~MoviePlayer() {
  std::lock_guard<std::recursive_mutex> lock(gLock);
  // Done under the lock, before the graph goes, because the worker may be waiting to start this
  // very player.
  if (gDelayed == this) gDelayed = nullptr;
  if (graph) {
    Stop();
    if (owner) {
      graph->SetVisible(false);
      graph->SetOwner(nullptr);
    }
    delete graph;
  }
}

int32_t MoviePlayer::Run() {
  if (error) return error;
  // Kept apart from requestedMs, which the worker sets to 0 when a delay ends; MovieGetPosition
  // counts from this value.
  positionAtRun = requestedMs;
  state = MovieState::Running;
  // The delay and the extrapolation of MovieGetPosition both count from now.
  const DWORD before = timeGetTime();
  // During a delay the state is already Running although the graph has not started; the worker
  // calls Run again with position 0 to start it.
  if (requestedMs < 0) {
    lastRunTime = before;
    gDelayed = this;
    Signal();
    return 0;
  }
  graph->Run();
  const DWORD after = timeGetTime();
  char line[48];
  std::snprintf(line, sizeof line, "Delay: %ld\n", static_cast<long>(after - before));
  OutputDebugString(line);
  // The time before the graph's Run, so that the time the call itself takes counts as played.
  lastRunTime = before;
  return 0;
}

int32_t MoviePlayer::Pause() {
  if (error) return error;
  lastRunTime = 0;
  graph->Pause();
  state = MovieState::Paused;
  return 0;
}

void MoviePlayer::Stop() {
  // Does not look at the error, since the destructor also stops players that failed to open.
  if (state != MovieState::Stopped && graph) graph->Stop();
  state = MovieState::Stopped;
}

// The path must be a writable buffer of kMoviePathSize characters, as a second try writes to it.
// After some errors *out still holds the failed player, which the caller has to release with
// MovieClose.
int32_t MovieOpen(MovieRequest* request, MoviePlayer** out) {
  if (!request || !out || !request->path) return kMovieBadPointer;
  std::lock_guard<std::recursive_mutex> lock(gLock);
  *out = new (std::nothrow) MoviePlayer(request->path, request->keepAudio != 0);
  if (!*out) return kMovieNoMemory;
  const int32_t first = (*out)->error;
  if (first != kMovieNotFound) return first;
  delete *out;
  *out = nullptr;
  // Not found where it was: the same name in the song's folder.
  FileSpec song{};
  const std::string name = FileNamePart(request->path);
  if (!GetSongFileSpec(&song) || song.folder[0] == 0 || name.empty()) return kMovieNotFound;
  std::string beside = song.folder;
  if (beside.back() != '\\' && beside.back() != '/') beside += '\\';
  beside += name;
  // Equal is already too long, because the terminating zero needs a place too.
  if (beside.size() >= static_cast<size_t>(kMoviePathSize)) return kMovieNotFound;
  // The caller's path is put back if the second try fails; if it succeeds, the request keeps the
  // path that worked.
  char earlier[kMoviePathSize];
  std::snprintf(earlier, sizeof earlier, "%s", request->path);
  std::snprintf(request->path, kMoviePathSize, "%s", beside.c_str());
  *out = new (std::nothrow) MoviePlayer(request->path, request->keepAudio != 0);
  if (!*out) {
    std::snprintf(request->path, kMoviePathSize, "%s", earlier);
    return kMovieNoMemory;
  }
  const int32_t second = (*out)->error;
  if (second != 0) std::snprintf(request->path, kMoviePathSize, "%s", earlier);
  return second;
}

void MovieClose(MoviePlayer** player) {
  if (!player) return;
  std::lock_guard<std::recursive_mutex> lock(gLock);
  // Deleting a null player does nothing, so closing twice through the same pointer is harmless.
  delete *player;
  *player = nullptr;
  gLastClose = timeGetTime();
}

int32_t MovieStart(MoviePlayer* player) {
  if (!player) return kMovieBadPointer;
  std::lock_guard<std::recursive_mutex> lock(gLock);
  return player->Run();
}

int32_t MovieStop(MoviePlayer* player) {
  if (!player) return kMovieBadPointer;
  std::lock_guard<std::recursive_mutex> lock(gLock);
  return player->Pause();
}

int32_t MovieSetPosition(MoviePlayer* player, int32_t ms) {
  if (!player) return kMovieBadPointer;
  std::lock_guard<std::recursive_mutex> lock(gLock);
  if (player->error) return player->error;
  // Only the upper end is limited here; a negative value is kept as the delay for the next Run.
  ms = std::min(ms, player->durationMs);
  player->requestedMs = ms;
  if (ms < 0) {
    // A running player is restarted so that Run takes its delay branch and wakes the worker. With
    // -2000 the graph goes to 0 and starts 2000 ms later.
    if (player->state == MovieState::Running) {
      player->Pause();
      player->Run();
    }
    ms = 0;
  }
  return FAILED(player->graph->SetPosition(int64_t{ms} * 10000)) ? kMovieNotSupported : 0;
}

int32_t MovieGetPosition(MoviePlayer* player, int32_t* ms) {
  if (!player || !ms) return kMovieBadPointer;
  std::lock_guard<std::recursive_mutex> lock(gLock);
  if (player->error) return player->error;
  // Not running: the last requested position is the answer, so a delay reads back as the negative
  // value that was set.
  if (player->state != MovieState::Running) {
    *ms = player->requestedMs;
    return 0;
  }
  int64_t at = 0;
  player->graph->GetCurrentPosition(&at);
  const int32_t graphMs = static_cast<int32_t>(at / 10000);
  const bool paused = player->graph->State() != media::GraphState::Running;
  // Started at -1000 and asked 400 ms later, this gives 400 - 1000 = -600. Run from 0 with a
  // length of 5000, it gives 5200 after 5200 ms.
  if (graphMs <= 0 || graphMs >= player->durationMs || paused) {
    // Still in the start delay, or past the end: the time since the run.
    *ms = static_cast<int32_t>(timeGetTime() - player->lastRunTime) + player->positionAtRun;
  } else {
    *ms = graphMs;
  }
  return 0;
}

int32_t MovieSetZoom(MoviePlayer* player, double zoom) {
  if (!player) return kMovieBadPointer;
  std::lock_guard<std::recursive_mutex> lock(gLock);
  if (player->error) return player->error;
  // A 320 by 240 movie at zoom 1.5 becomes 480 by 360.
  const LONG w = static_cast<LONG>(std::lround(player->width * zoom)), h = static_cast<LONG>(std::lround(player->height * zoom));
  if (player->owner && IsWindow(player->owner)) {
    // The owner's client area takes the video: its frame is added around it.
    RECT outer, inner;
    GetWindowRect(player->owner, &outer);
    GetClientRect(player->owner, &inner);
    // An outer width of 336 around a client width of 320 makes a frame of 16, so a 480 wide video
    // asks for a 496 wide window.
    const LONG fw = (outer.right - outer.left) - (inner.right - inner.left);
    const LONG fh = (outer.bottom - outer.top) - (inner.bottom - inner.top);
    SetWindowPos(player->owner, nullptr, 0, 0, w + fw, h + fh,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    // Read again because the window may not get the size asked for; the video fills what is really
    // there.
    GetClientRect(player->owner, &inner);
    if (FAILED(player->graph->SetWindowPosition(0, 0, inner.right - inner.left, inner.bottom - inner.top)))
      return kMovieNotSupported;
  } else if (FAILED(player->graph->SetWindowPosition(0, 0, w, h))) {
    return kMovieNotSupported;
  }
  // Stored only on success, so MovieSetOwner applies the last zoom that worked.
  player->zoom = zoom;
  return 0;
}

int32_t MovieSetRate(MoviePlayer* player, double rate) {
  if (!player) return kMovieBadPointer;
  std::lock_guard<std::recursive_mutex> lock(gLock);
  if (player->error) return player->error;
  return FAILED(player->graph->SetRate(rate)) ? kMovieNotSupported : 0;
}

int32_t MovieGetRate(MoviePlayer* player, double* rate) {
  if (!player || !rate) return kMovieBadPointer;
  std::lock_guard<std::recursive_mutex> lock(gLock);
  if (player->error) return player->error;
  return FAILED(player->graph->GetRate(rate)) ? kMovieNotSupported : 0;
}

int32_t MovieSetOwner(MoviePlayer* player, HWND window) {
  if (!player) return kMovieBadPointer;
  std::lock_guard<std::recursive_mutex> lock(gLock);
  if (player->error) return player->error;
  player->owner = window;
  if (!window) {
    player->Pause();
    player->graph->SetVisible(false);
  }
  player->graph->SetOwner(window);
  player->graph->SetVisible(true);
  if (window) {
    // Fits the new window to the video. This call and MovieGetPosition below take gLock again,
    // which works because the mutex is recursive.
    MovieSetZoom(player, player->zoom);
    ShowWindow(window, SW_SHOW);
    SetWindowText(window, player->title.c_str());
  } else {
    player->graph->SetVisible(false);
  }
  int32_t at = 0;
  MovieGetPosition(player, &at);
  // The position may be negative during a delay or beyond the end, so it is clamped: -600 becomes
  // 0.
  player->graph->SetPosition(int64_t{std::clamp(at, 0, player->durationMs)} * 10000);
  return 0;
}

int32_t MovieIsRunning(MoviePlayer* player, int32_t* running) {
  if (!player || !running) return kMovieBadPointer;
  std::lock_guard<std::recursive_mutex> lock(gLock);
  *running = player->state == MovieState::Running ? 1 : 0;
  // The running flag is written even when the player has an error.
  return player->error;
}

// Returns 0 for codes up to 14, of which 0 and 1 show no box; a higher code goes back to the
// caller unchanged.
int32_t MovieError(int32_t code) {
  if (code > 14) return code;
  // Owned by the active window, so that it shows in front of it.
  if (code >= 2) MessageBox(GetActiveWindow(), kTexts[code], kMovieErrorCaption, MB_OK);
  return 0;
}

void MovieShutdown() {
  std::unique_lock<std::recursive_mutex> lock(gLock);
  gQuit = true;
  Signal();
  gDelayed = nullptr;
  // The worker needs the lock to wake and see gQuit, so joining with it held would never end.
  lock.unlock();
  if (gWorker.joinable()) gWorker.join();
}

DWORD MovieLastCloseTime() { return gLastClose; }
// A count of openings that never goes down. Failed ones count too, so a MovieOpen that tries the
// song's folder as well adds two.
int MoviePlayersOpened() { return gOpened; }
