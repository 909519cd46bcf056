// The SMPTE generator: a new one-channel hard-disk wave project carrying
// linear time code (80-bit frames with the sync word, biphase-mark coded)
// from a chosen start time at 24, 25, 29.97 or 30 frames per second, the
// last two also with drop-frame counting.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

struct ProjektInfo;

// The biphase-mark encoder of one render. Types: 0 24 fps, 1 25 fps, 2 30
// fps, 3 30 fps drop-frame, 4 29.97 fps, 5 29.97 fps drop-frame.
class LtcEncoder {
 public:
  LtcEncoder(int type, int rate, int frames, int seconds, int minutes, int hours, uint8_t high, uint8_t low);
  // Writes `count` levels; a continue flag of 0 resets the encoder first.
  void Fill(int continueFlag, uint8_t* buffer, int count);
  uint8_t NextSample();
  void AdvanceHalfBit();
  void NextFrame();
  void BuildFrame();
  int FrameParity() const;

  int Frames() const { return frames_; }
  int Seconds() const { return seconds_; }
  int Minutes() const { return minutes_; }
  int Hours() const { return hours_; }
  const uint8_t* Frame() const { return frame_; }

 private:
  int type_;
  int rate_;
  uint8_t high_;
  uint8_t low_;
  int frames_, hours_, seconds_, minutes_;
  uint8_t frame_[10] = {};
  int sampleCounter_ = 0;
  int halfBitCounter_ = 0;
  int halfBitRate_ = 4000;
  int effectiveRate_ = 0;
  uint8_t level_ = 0;
};

// The encoder type of a frame-rate code (24, 25, 28 29.97, 29 29.97 drop,
// 30, 31 30 drop; any other code counts as 25).
int LtcTypeOfCode(int code);

// Brings a start time into the range of the frame-rate code: hours 0..23,
// minutes and seconds 0..59, frames below the frames of a second, and, for
// the drop-frame codes, never a dropped frame (0 or 1 at the start of a
// minute that is not a tenth). True when it was already in range.
bool ClampSmpteStart(int code, int* hours, int* minutes, int* seconds, int* frames);

// Renders `total` samples of time code into the first channel of the
// project (levels of half 16-bit full scale), from the start time brought
// into range. 1, or 0 when stopped by Escape or when the channel cannot be
// written.
int WriteLtcToProject(ProjektInfo* project, LONG total, int code, LONG rate, int frames, int seconds, int minutes,
                      int hours);

// The generator's dialog, then the new project in a window. 1 when made.
int SmpteGeneratorDialog(ProjektInfo* project);
