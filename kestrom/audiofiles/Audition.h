// The region audition: a region (or a range of a file) played through the
// audio hardware outside the song's playback, on the audition channel of the
// audition device; started by the audio window's play button, key and
// press-and-hold in a region row, and by the sample editor's audition
// button, key and overview strip; stopped by the same, at release, or when a
// region that does not loop has played to its end.
#pragma once

#include <cstdint>

// The audition channel (0-based track channel) and device kind.
// True while the engine's song (or the current one) records audio.
bool AudioRecordingRuns();
int& AuditionChannel();
int& AuditionDevice();

// Song byte 379: bit 1 loop, bit 2 running (the play buttons' state).
constexpr int kAuditionByte = 379;
constexpr uint8_t kAuditionLoops = 0x02;
constexpr uint8_t kAuditionRuns = 0x04;
constexpr int kAuditionMono = 4117;
constexpr int kAuditionStereo = 4182;

// Plays frames start..end of the file `record` (id `id`, region `region` or
// -1) from device frame `offset`; `stereo` plays a linked pair's two files
// on the channel and the next one. 1 when it plays, 0 after the alert that
// says why not.
int StartAudition(uint8_t* record, int delay, int32_t start, int32_t end, int32_t offset, int32_t id,
                  int32_t region, bool loop, bool notify, bool stereo);
// Stops a running audition (nothing when none runs); the transport stops too.
void StopAudition(const void* window);
void StopAuditionAndTransport();
// True while an audition runs.
bool IsAuditionActive();
// The audio window's play button and key: auditions the first selected
// region (or region 0 of the first selected file), or stops. `modifier`: a
// modifier key held (a linked pair plays mono).
int PlayStopRegion(bool modifier);

// The range of the sample editor's audition by type (0 selection, 1 whole
// file, 2 region, 3 region start to anchor, 4 anchor to region end).
struct AuditionRange {
  int32_t start, end;
  bool region;  // the range is the region's: its index is passed
  bool operator==(const AuditionRange&) const = default;
};
AuditionRange AuditionRangeOf(int type, int32_t selStart, int32_t selEnd, int32_t frames, int32_t regionStart,
                              int32_t regionLength, int32_t regionAnchor, bool hasRegion);
// The first frame a press at `clickColumn` of a picture `width` columns wide
// showing frames start .. start + length plays from, and the end (cut to the
// file's frames).
struct ClickedRange {
  int32_t start, end;
  bool operator==(const ClickedRange&) const = default;
};
ClickedRange AuditionClickRange(int32_t start, int32_t length, int width, int clickColumn, int32_t frames);

// The press-and-hold of a region row or the overview strip. `leave` (may be
// null) answers whether the mouse left the row; the press then turns into
// `dragOut` (the region placed in the arrange). Without a held mouse
// `shortClick` (may be null) gets the clicked frame. 1 when it played.
struct HoldActions {
  bool (*leave)(void* context) = nullptr;
  void (*dragOut)(void* context) = nullptr;
  void (*shortClick)(void* context, int32_t frame) = nullptr;
  void (*whilePlaying)(void* context) = nullptr;
  void* context = nullptr;
};
int AuditionOrDragRegion(int width, int clickColumn, int32_t start, int32_t length, int32_t id, int32_t region,
                         const HoldActions& actions);

// The file frame the audition (or the song's playback) plays of file `id`
// now, -1 when none.
int64_t PlayingFrameOf(int32_t id);
// The periodic step's part: an audition that does not loop and has played
// to its end stops.
void ServeAuditionEnd();
