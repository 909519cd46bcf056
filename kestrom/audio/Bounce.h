// Bounce to disk: what an audio output plays is recorded into a WAV file
// (or a split pair of mono files) in real time while the song plays from a
// start to an end position. The small bounce window shows the range, the
// disk space needed and then the progress.
#pragma once

#include <cstdint>
#include <string>

#include "kestrom/platform/Files.h"

struct StreamFile;

constexpr int kBounceWindowClass = 0x2091;
constexpr int kBounceWindowWidth = 300;
constexpr int64_t kBounceFileLimit = 0x7FFFFFFF;  // the file layer's sizes are 32-bit

struct BounceRecord {
  char title[64] = {};
  char outputName[32] = {};
  char fileName[64] = {};  // the proposed name
  uint32_t fileType = 0;
  FileSpec specs[2] = {};
  bool created[2] = {false, false};
  StreamFile* files[2] = {nullptr, nullptr};
  int32_t headerSize = 0;
  int bits = 16;
  int stereoType = 0;  // 0 mono output, 1 two mono files, 2 one interleaved file
  int device = 0, output = 0, partner = -1;
  int32_t startPosition = 0, endPosition = 0;
  int32_t startSample = 0, length = 0;
  int32_t current = 0;
  int state = 0;  // 0 idle, 1 running, -1 failed or cancelled
  bool savedCycle = false;
  bool running = false;
};

int BounceFileCount(const BounceRecord& r);
int BounceChannelsPerFile(const BounceRecord& r);
// Header and samples of one file.
int64_t BounceFileBytes(const BounceRecord& r);
// Every file with a margin of 1 %.
int64_t BounceBytesNeeded(const BounceRecord& r);
// The output name, with the start position's numbers in brackets when the
// bounce does not start at the song start.
std::string BounceProposedName(const char* outputName, int32_t start, int32_t songStart);
// The info line before the bounce.
std::string BounceInfoText(const BounceRecord& r);
// 1 running, 0 finished, -1 failed (the end was not reached).
int BounceProgress(BounceRecord& r);
// Whether a track channel of a device reaches an output pair directly or
// through buses (at most 32 steps).
bool TrackFeedsOutput(int device, int channel, int output);
// The range from the locators (cycle on) or the regions that feed the
// output, in positions and samples.
void SetBounceRange(BounceRecord& r);
// Limits a changed position to the song end and recomputes the samples.
void SetBouncePositions(BounceRecord& r, int32_t start, int32_t end);

// 0, -128 cancelled, or an error code; no file is left on failure.
int32_t CreateBounceFiles(BounceRecord& r);
// Its disk part: the name asked for and the files made, pre-sized with
// their headers (a range too long for a WAV file is refused first).
int32_t MakeBounceFiles(BounceRecord& r);
void OpenBounceWindow(int device, int output, int partner, const char* name);
void StartBounce();
void FinishBounce(BounceRecord& r);
void CancelBounce();
void BounceWindowClosed();
// The record of the open window (null when none).
BounceRecord* CurrentBounce();
// The window's idle step: redraws the progress, finishes the bounce.
void BounceIdle();

// What the bounce asks of the system (tests replace them).
struct BounceServices {
  // The save dialog: 1 chosen (spec and name filled), 0 cancelled.
  int (*askName)(FileSpec* spec, char* name) = nullptr;
  // Frames the device has played since the bounce started; whether it runs.
  int32_t (*position)(int device) = nullptr;
  bool (*running)(int device) = nullptr;
  // Starts and stops the song's playback with audio.
  void (*play)() = nullptr;
  void (*stop)() = nullptr;
};
BounceServices& BounceHooks();

// The stereo file type the next bounce of a stereo output proposes.
int& RememberedStereoType();

// Menu handler: the bounce window of the current device's first output pair.
int BounceCommand(int flags);
