#include "trelvo/app/SmpteFields.h"

#include <cmath>

#include "trelvo/settings/ProgramSettings.h"

namespace {

// Frames per second at which a frame-format code numbers its frames.
LONG CountingRate(LONG frameFormat) {
  switch (frameFormat) {
    case 4: return 25;
    case 5: return 24;
    default: return 30;
  }
}

// The number of frames that the drop-frame numbering leaves out before a
// time of `totalMinutes` minutes: two at every minute that is not a
// multiple of ten.
LONGLONG DroppedBefore(LONGLONG totalMinutes) { return 2 * (totalMinutes - totalMinutes / 10); }

}  // namespace

SmpteFields MsToSmpteFields(double ms, LONG frameFormat) {
  if (!(ms > 0)) ms = 0;
  if (frameFormat == 6) ms *= 0.999;
  const LONG rate = CountingRate(frameFormat);
  SmpteFields f{};
  if (frameFormat == 3) {
    // Real frames at 29.97 per second, then renumbered with the numbers
    // that drop-frame counting skips.
    LONGLONG n = static_cast<LONGLONG>(ms * 0.03 / 1.001001 + 0.000001);
    const LONGLONG tens = n / 17982, rest = n % 17982;
    n += 18 * tens + (rest >= 2 ? 2 * ((rest - 2) / 1798) : 0);
    const LONGLONG secs = n / 30;
    f.frames = static_cast<WORD>(n % 30);
    f.seconds = static_cast<BYTE>(secs % 60);
    f.minutes = static_cast<BYTE>((secs / 60) % 60);
    f.hours = static_cast<BYTE>(secs / 3600);
    return f;
  }
  const double s = ms / 1000.0;
  const LONGLONG secs = static_cast<LONGLONG>(s);
  f.frames = static_cast<WORD>(static_cast<LONG>((s - static_cast<double>(secs)) * rate + 0.000001));
  if (f.frames >= rate) f.frames = static_cast<WORD>(rate - 1);
  f.seconds = static_cast<BYTE>(secs % 60);
  f.minutes = static_cast<BYTE>((secs / 60) % 60);
  f.hours = static_cast<BYTE>(secs / 3600);
  return f;
}

double SmpteFieldsToMs(LONG hours, LONG minutes, LONG seconds, LONG frames, LONG frameFormat) {
  const double whole = hours * 3600000.0 + minutes * 60000.0 + seconds * 1000.0;
  switch (frameFormat) {
    case 3: {
      const LONGLONG totalMinutes = static_cast<LONGLONG>(hours) * 60 + minutes;
      const LONGLONG n = ((static_cast<LONGLONG>(hours) * 3600 + minutes * 60LL + seconds) * 30 + frames) -
                         DroppedBefore(totalMinutes);
      return static_cast<double>(n) * (1000.0 / 30.0) * 1.001001;
    }
    case 4: return whole + frames * 40.0;
    case 5: return whole + frames * (1000.0 / 24.0);
    case 6: return (whole + frames * 33.3667) * 1.001001;
    default: return whole + frames * (1000.0 / 30.0);
  }
}

LONG& GlobalSmpteFrameRate() { return g_Settings.SmpteFramesPerSecond; }
LONG& GlobalFrameFormat() { return g_Settings.SyncSMPTEType; }
LONG& GlobalSmpteOffset() {
  static LONG offset = 0;
  return offset;
}
