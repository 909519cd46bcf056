// Digital mixdown of selected audio region objects: seamless continuations
// of one file become one region of it (merge); anything else is mixed
// offline, with each track's volume and pan, into a new 16-bit file (mono,
// interleaved stereo or a split pair), scaled down when the mix would clip.
// The selected objects are then replaced by one object playing the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kMixMaxTracks = 24;
constexpr int32_t kMixUnityGain = 518400;  // volume 90 squared times pan 64
constexpr int32_t kMixClipLimit = 32767;
constexpr int kMixSeamSlack = 100;        // samples a continuation may be off by
constexpr int32_t kMixBlockBytes = 400000;

// One object of a track: where it plays, in samples.
struct MixObject {
  int32_t start;   // song sample
  int32_t length;  // samples
  int32_t file;    // audio file id
  int32_t offset;  // first sample in the file
  int32_t region;  // the region it plays
  int32_t event;   // byte offset of its event in the sequence's list
};

struct MixTrack {
  int track = 0;     // arrange track number
  int channel = 0;   // audio channel of its object
  int kind = 0;      // device kind
  int16_t volume = 90, pan = 64;
  uint8_t stereoForm = 255;  // 1 interleaved, 2 split pair, 255 not a stereo track
  std::vector<MixObject> objects;
};

enum class MixOutput { Mono, Interleaved, Split };

// Adds a block of 16-bit samples to the sums with volume v and pan c: the
// left sum (every slot for mono; even slots when interleaved) and, for
// stereo output, the right sum (the `right` buffer of a split pair, or the
// odd slots when interleaved).
void MixTrackBlock(int32_t* left, int32_t* right, const int16_t* samples, int32_t frames, int pan, int volume,
                   MixOutput output);
// The largest magnitudes of the left and right sums.
void ScanPeaks(const int32_t* sums, int32_t count, int stride, int32_t* peak);
// Scales every sum so the peak is full scale when it is above, else limits
// it to +-32767.
void ScaleOrClip(int32_t* sums, int32_t count, int32_t peak);
// The sums as 16-bit samples, in place (the first `count` int16 slots).
void SumsToSamples(int32_t* sums, int32_t count);

// The result's name: the suffix appended, or a digit after it counted up
// (a bare suffix gets 2, at most 9).
std::string MixResultName(const std::string& name, const char* suffix);

// Whether the tracks' objects continue one file seamlessly (a merge needs no
// new audio): every next object plays the same file within kMixSeamSlack of
// both the position and the file offset; at most two tracks, starting
// together, and a pair panned 0 and 127.
bool IsSeamlessMerge(const std::vector<MixTrack>& tracks);

// The arrange's glue of a sequence's selected audio regions: 1 the sequence
// was changed, 0 nothing was done, -1 an error.
int DigitalMixdown(int32_t sequence, int objectCount, bool undoable);
// True while a mixdown runs.
bool MixdownRunning();
