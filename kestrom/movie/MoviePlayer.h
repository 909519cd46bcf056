// The movie player: one movie file in a media graph with its video window,
// run, paused and located in milliseconds, behind a small plain-function
// interface with integer error codes and English error texts. A delayed
// start (a negative position) is served by one worker thread.
#pragma once

#include <cstdint>
#include <string>

#include "host/base/Types.h"

namespace media {
class MediaGraph;
}

// Error codes (0 usable).
enum MovieErrorCode : int32_t {
  kMovieNoError = 0,
  kMovieBadPointer = 2,
  kMovieNotFound = 5,
  kMovieNoAudio = 6,
  kMovieFormat = 7,
  kMovieNotSupported = 8,
  kMovieNoMemory = 9,
  kMovieNoGraph = 10,
  kMovieNoVideoWindow = 11,
  kMovieNoControl = 12,
  kMovieNoSeeking = 13,
  kMovieNoPosition = 14,
};
constexpr const char* kMovieErrorCaption = "Video - Error !";
// The text of a code 0 .. 14 (null above).
const char* MovieErrorText(int32_t code);

constexpr int kMoviePathSize = 260;
// What MovieOpen is asked to open; the path buffer (kMoviePathSize bytes)
// may be rewritten with the path found beside the song.
struct MovieRequest {
  char* path = nullptr;
  int32_t keepAudio = 0;
};

enum class MovieState { Stopped = 0, Paused = 1, Running = 2 };

struct MoviePlayer {
  MoviePlayer(const char* path, bool keepAudio);
  ~MoviePlayer();
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;

  int32_t Run();
  int32_t Pause();
  void Stop();

  media::MediaGraph* graph = nullptr;  // null when it could not be made
  HWND owner = nullptr;
  int32_t durationMs = 0;
  int32_t requestedMs = 0;   // negative: a start delay
  int32_t positionAtRun = 0;
  DWORD lastRunTime = 0;     // multimedia-timer ms; 0 = not running
  MovieState state = MovieState::Stopped;
  int32_t error = kMovieNoError;
  LONG width = 0, height = 0;
  double zoom = 1.0;
  std::string title;
};

int32_t MovieOpen(MovieRequest* request, MoviePlayer** out);
void MovieClose(MoviePlayer** player);
int32_t MovieStart(MoviePlayer* player);
int32_t MovieStop(MoviePlayer* player);
int32_t MovieSetPosition(MoviePlayer* player, int32_t ms);
int32_t MovieGetPosition(MoviePlayer* player, int32_t* ms);
int32_t MovieSetZoom(MoviePlayer* player, double zoom);
int32_t MovieSetRate(MoviePlayer* player, double rate);
int32_t MovieGetRate(MoviePlayer* player, double* rate);
int32_t MovieSetOwner(MoviePlayer* player, HWND window);
int32_t MovieIsRunning(MoviePlayer* player, int32_t* running);
// Shows the text of codes 2 .. 14; 0 for every code up to 14, else the code.
int32_t MovieError(int32_t code);
// Ends the worker thread.
void MovieShutdown();

// The time the last player was closed (multimedia-timer ms), and the count
// of players opened in this process.
DWORD MovieLastCloseTime();
int MoviePlayersOpened();
