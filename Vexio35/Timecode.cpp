/*
 * Converts milliseconds to hour, minute, second and frame labels and back, without keeping state.
 * Labels are counted at a whole rate; the 29.97 deviation goes into scale factors and, for drop
 * frame, into skipped labels as well.
 */
#include "Vexio35/Timecode.h"

#include <algorithm>

int TimecodeFramesPerSecond(LONG format) {
  switch (format) {
    case TIMECODE_30:
    case TIMECODE_2997_DROP:
    case TIMECODE_2997:
      return 30;
    case TIMECODE_25:
      return 25;
    case TIMECODE_24:
      return 24;
    default:
      return 0;
  }
}

Timecode MsToTimecode(double ms, LONG format) {
  const int fps = TimecodeFramesPerSecond(format);
  if (format == TIMECODE_2997) ms *= 0.999;
  long hours = static_cast<long>(ms / 3600000.0);
  double r = ms - hours * 3600000.0;
  long minutes = static_cast<long>(r / 60000.0);
  r -= minutes * 60000.0;
  long seconds = static_cast<long>(r * 0.001);
  long frames = 0;
  // Without this guard the clamp to fps - 1 would turn an unknown format's frame into -1.
  if (fps > 0) {
    frames = static_cast<long>((r - seconds * 1000.0) / (1000.0 / fps) + 0.5);
    // Rounding must not reach the next second: at 25 frames, 990 ms rounds to 25 and is held at
    // 24.
    frames = std::min<long>(frames, fps - 1);
  }
  if (format == TIMECODE_2997_DROP) {
    long m10 = minutes - minutes % 10;
    long f = static_cast<long>((ms - hours * 3600000.0 - m10 * 60000.0) * 0.999 * 0.03 + 0.5);
    // Frame counts at which minutes 9 down to 1 of a ten-minute block begin, each skipping two
    // labels: count 1800 becomes 1802, which reads 1:00 frame 2.
    static const long kSteps[] = {16184, 14386, 12588, 10790, 8992, 7194, 5396, 3598, 1800};
    long dropped = 0;
    for (int i = 0; i < 9; ++i) {
      if (f >= kSteps[i]) {
        dropped = 2L * (9 - i);
        break;
      }
    }
    f += dropped;
    frames = f % 30;
    seconds = (f / 30) % 60;
    minutes = m10 + f / 1800;
    // Rounding at the end of a block can reach label 18000, so minute 59 may carry into the hour.
    if (minutes > 59) {
      minutes -= 60;
      ++hours;
    }
  }
  Timecode t;
  t.hours = static_cast<BYTE>(hours);
  t.minutes = static_cast<BYTE>(minutes);
  t.seconds = static_cast<BYTE>(seconds);
  t.frames = static_cast<WORD>(frames);
  return t;
}

double TimecodeToMs(const Timecode& code, LONG format) {
  const double h = code.hours, m = code.minutes, s = code.seconds, f = code.frames;
  if (format == TIMECODE_2997_DROP) {
    int units = code.minutes % 10;
    // Inverse of the skipping: 1:00 frame 2 is count 1798 + 2 = 1800, or 60060.06 ms.
    return (1798.0 * units + 30.0 * s + f) * (1000.0 / 30.0) * 1.001001 + (m - units) * 60000.0 + h * 3600000.0;
  }
  double frame = 0;
  switch (format) {
    case TIMECODE_30: frame = 1000.0 / 30.0; break;
    case TIMECODE_25: frame = 40.0; break;
    case TIMECODE_24: frame = 1000.0 / 24.0; break;
    case TIMECODE_2997: frame = 33.3667; break;
    default: break;
  }
  double ms = s * 1000.0 + f * frame + m * 60000.0 + h * 3600000.0;
  if (format == TIMECODE_2997) ms *= 1.001001;
  return ms;
}
