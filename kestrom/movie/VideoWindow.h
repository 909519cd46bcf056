// The video window and the video player settings: the song's video
// settings (object 80 of song table 14), the window that shows the movie in
// step with the song (the movie's time is the song's time since a SMPTE
// start; it runs while the song plays, is located when the song is located
// and its rate is trimmed so that it stays with the song), and the "Video
// Player Settings" window.
#pragma once

#include <cstdint>

struct MoviePlayer;
struct WindowRec;

constexpr int kVideoWindowClass = 35;
constexpr int kVideoSettingsClass = 36;
constexpr int32_t kVideoSettingsObject = 80;
constexpr int32_t kVideoSettingsSize = 308;

// Offsets in the settings body.
namespace VideoField {
enum : int {
  Path = 0,           // 260 bytes, empty: none chosen
  SmpteStart = 260,   // int32, subframes (80 a frame); 0 = not set
  SizeChoice = 302,   // bit 0: size choice marker
  FollowTempo = 303,  // bit 0
  EnableAudio = 304,
};
}

// What the video window keeps.
struct VideoView {
  MoviePlayer* player = nullptr;
  int32_t smpteStart = 0;
  uint8_t followTempo = 0;
  int sizeChoice = 1;  // 0 half, 1 normal, 2 double
  bool tried = false;
  bool userRequested = false;
  int32_t lastMovieTime = 0;
};

// The settings body (the object is made when missing; null without a song),
// and the body only when it exists.
uint8_t* VideoSettings();
uint8_t* VideoSettingsIfAny();

// Code with 0x100: whether it can run (a song exists). Above 2: the
// settings window; 2: follow tempo on and the video window; 0 and 1: the
// path forgotten (the open dialog comes again) and the video window.
int VideoPlayerCommand(int code);

// 1 when a movie is loaded into the view.
int OpenMovie(VideoView* view, uint8_t* settings, bool forceDialog);

// Milliseconds of a SMPTE time in subframes by the frame-rate code.
int32_t SongTimeToMovieMs(int32_t subframes, int rateCode);

// What one synchronisation step does to the movie.
struct MovieSyncAction {
  bool locate = false;
  int32_t locateTo = 0;
  bool setRate = false;
  double rate = 1.0;
};
// The rule of SyncMoviePosition on its readings: the song plays, its
// position is valid, the movie runs at time t, the target d, the movie time
// at its last start; `countdown` counts the rate steps (5).
MovieSyncAction DecideMovieSync(int mode, bool playing, bool positionValid, bool running, int32_t t, int32_t d,
                                int32_t lastStart, int* countdown);

void SyncMovieRunState(VideoView* view);
void SyncMoviePosition(VideoView* view, int mode);

// The window's handlers and the settings window's.
int32_t VideoWindowIdle(VideoView* view);
int32_t VideoWindowClick(VideoView* view, int x, int y);
void CloseVideoWindow(VideoView* view);
void SetMovieScale(int item);
int32_t DrawVideoSettings();
void VideoSettingsChanged();

// The open video window and its view (null when closed).
WindowRec* VideoWindow();
VideoView* CurrentVideoView();
// Program-wide: a movie is open; the last movie start time.
bool& MovieOpenFlag();
int32_t& LastMovieStart();

// Installs the video player's menu commands.
void InstallVideoPlayer();
