// Overviews of audio files: a coarse picture of a file's waveform, one point
// of two signed bytes per 256 sample frames after an 8-byte header (the
// frame count, then a word written as 0). Built from the samples by a
// background pass, patched when samples change, kept beside the audio file in
// a companion file, and rendered as a one-bit filled waveform picture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kestrom/platform/Files.h"
#include "kestrom/platform/Memory.h"

constexpr int kOverviewHeader = 8;
constexpr int kFramesPerPoint = 256;

// 8 + 2 x ceil(frames / 256).
int32_t OverviewSizeFor(int32_t frames);
// A sample reduced to its high byte: negatives (v + 255) >> 8, others v >> 8.
int8_t OverviewByte(int32_t value);

// ---- Building -------------------------------------------------------------------
struct OverviewBuilder {
  bool firstPoint;
  bool stereo;
  bool clipCheck;
  int32_t perPoint;      // samples of a point: 256, or 512 interleaved
  int32_t left;          // samples still missing from the current point
  int32_t min, max;      // of the current point
  int32_t overallMin, overallMax;
  Handle out;
  uint32_t serial;       // the handle's in-memory second word while it is filled
  int32_t offset;        // write offset into the handle
  int32_t capacity;      // bytes the handle holds
  int32_t total;         // samples to describe (frames, doubled for stereo)
  int32_t done;
  int32_t file;
  int32_t run;           // the current run of full-scale samples
  int32_t clippedRuns;
  int32_t runLengths[7]; // [1..6]: runs of that length (6: six or more)
};
void InitOverviewBuilder(OverviewBuilder* b, int32_t frames, bool stereo, int32_t file, bool clipCheck,
                         Handle out);
// Folds 16-bit samples (interleaved left/right for a stereo builder) into
// the points; complete points are written to the handle.
void OverviewBlock(OverviewBuilder* b, const int16_t* samples, int32_t count);
// Writes the last, incomplete point; returns the bytes written.
int32_t FinishOverview(OverviewBuilder* b);
// The longest run class the builder saw among points that reached full
// scale: 4, 5 or 6 (six or more); 0 when none was four or longer.
int LongestClippedRun(const OverviewBuilder* b);

// Starts the background pass that builds a file's overview, replacing its
// old one; the handle is the record's overview at once and filled as the
// pass runs. Null without memory or when the pass cannot start.
Handle CreateOverview(int32_t file, bool clipCheck);
// CreateOverview for a file and its linked partner.
void RefreshOverviews(int32_t file);
// Re-computes the points of a frame range (and of the partner's) in the
// background, ahead of other jobs.
void UpdateOverviewRange(int32_t file, int32_t first, int32_t frames);

// The state of a patch of an overview from samples of a known position.
struct OverviewPatch {
  int32_t file;
  int32_t position;  // frame of the next sample
  int32_t gathered;  // samples (frames for channel 0) in the current point
  int32_t min, max;
  int depth;         // 16
  int channel;       // 0 both channels of an interleaved file, 1 left, 2 right
  bool started;
};
void InitOverviewPatch(OverviewPatch* p, int32_t file, int32_t position, int channel);
void PatchOverview(OverviewPatch* p, const int16_t* samples, int32_t count);
// True while an edit runs that rebuilds the overview afterwards (patches wait).
bool& OverviewRebuildPending();

// ---- Companion files ----------------------------------------------------------------
Handle ReadOverviewFile(const FileSpec* spec, int32_t frames);
int32_t WriteOverviewFile(const FileSpec* spec, Handle overview, int32_t frames);
// The overview of a linked pair: the left header, then per point the smaller
// first byte and the larger second byte. The left handle itself when either
// is missing or both are one record; otherwise a new handle the caller frees.
Handle CombineOverviews(const uint8_t* left, const uint8_t* right);

// Reads the record's companion or takes `supplied` or builds one in the
// background; sets the record's overview and size.
void LoadOverview(uint8_t* record, const FileSpec* spec, Handle supplied);
// Writes supplied overviews to their companions and frees every overview.
void WriteAllOverviews();

// ---- The wave player's samples ------------------------------------------------------
// The companion of a wave player sample: its path with the last four
// characters replaced by ".OVM" ("" when the name is shorter than five).
std::string WavePlayerOverviewPath(const char* path);
// The companion read whole when its first word is the sample's frames; null
// otherwise.
Handle ReadWavePlayerOverview(const char* path, int32_t frames);
// Writes the overview (only one whose first word is `frames`) into a new
// hidden companion; 0 or an error code. A companion not written whole is
// deleted.
int32_t WriteWavePlayerOverview(const char* path, Handle overview, int32_t frames);
// The overview of `frames` frames read through `read` (first frame, count
// up to 32768, 16-bit values; 0 or an error code, which `report` is given and
// which ends the computation, keeping the points made). Each 256 values make
// one point of their lowest and highest value; the first word counts the
// frames done. Null without memory.
Handle ComputeWavePlayerOverview(int32_t frames, const std::function<int(int64_t, int32_t, int16_t*)>& read,
                                 const std::function<void(int)>& report);

// ---- Rendering ----------------------------------------------------------------------
// A one-bit picture: rows of rowBytes, the most significant bit leftmost.
struct OverviewPicture {
  int rowBytes = 0;
  int rows = 0;
  int columns = 0;  // columns drawn
  uint8_t* bits = nullptr;
};
// Renders `frames` frames from `first` of an overview into a picture of
// width x height (rows height + 2): the filled waveform with a centre line.
// `pixels` is the width the whole range would cover when stretched, offset
// the pixels of it left of the picture. Returns the columns drawn (0: none).
int RenderOverview(OverviewPicture* pic, int width, int height, int pixels, int offset, bool stretch,
                   const uint8_t* overview, int32_t size, int32_t first, int32_t frames);
// RenderOverview copied into the port at (x, y) in the current colours.
int DrawOverviewBitmap(int x, int y, int width, int height, int pixels, int offset, bool stretch, Handle overview,
                       int32_t size, int32_t first, int32_t frames, bool keep);
// Frees the picture the last keeping call left (and returns it until then).
const OverviewPicture& KeptOverviewBitmap();
void ReleaseOverviewBitmap();
// A filled box with a light top-left and a dark bottom-right edge.
void DrawRaisedBox(int x, int y, int w, int h, int colour);
