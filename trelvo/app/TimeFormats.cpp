/*
 * Turns sample counts into text and text back into sample counts, in each time unit a project can
 * show. FormatPosition and ParsePosition take the project's unit and go through FormatIn and
 * ParseIn, two matching switches that pick the writer or reader for it. Most conversions pass
 * through milliseconds as a double and return to 32 bits through ToLong, which saturates. Writers
 * fill the caller's buffer and return its start; readers split the text into number fields from
 * the right, so that the smallest unit comes first. Where a project is given, its own rate takes
 * precedence over a rate argument, which is why the calls with an explicit rate change it for
 * their duration.
 */
#include "trelvo/app/TimeFormats.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "trelvo/app/SmpteFields.h"
#include "trelvo/store/ProjectFileState.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

constexpr LONG kDefaultRate = 44100;
constexpr LONG kDefaultNumerator = 4;
constexpr double kDefaultTempo = 120.0;
constexpr LONG kDefaultTicks = 384;

// Truncation toward zero into 32 bits, saturating, so that no text can make
// an out-of-range conversion.
LONG ToLong(double v) {
  // Only NaN is unequal to itself; it becomes 0.
  if (!(v == v)) return 0;
  // Converting a double outside the range of the integer type is undefined in C++, so both limits
  // are tested before the cast.
  if (v >= 2147483647.0) return 0x7FFFFFFF;
  if (v <= -2147483648.0) return static_cast<LONG>(0x80000000u);
  return static_cast<LONG>(v);
}
// Adds a half and truncates: 2.4 gives 2 and 2.6 gives 3.
LONG Rounded(double v) { return ToLong(v + 0.5); }

// Small writers that build the texts without a formatted print.
char* PutUnsigned(char* p, ULONGLONG v) {
  // The largest 64-bit value has 20 digits, so 24 are enough. Digits come out lowest first and are
  // copied in reverse. Like its neighbours, this writer adds no terminator and returns the place
  // where the next character goes.
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n) *p++ = digits[--n];
  return p;
}
// At least `width` digits, with leading zeros.
char* PutPadded(char* p, ULONGLONG v, int width) {
  // `width` must not exceed the 24 places of this buffer. With width 3, 7 becomes "007" and 1234
  // stays "1234".
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n < width) digits[n++] = '0';
  while (n) *p++ = digits[--n];
  return p;
}
// A signed value with at least `width` digits ("%02ld" and the like).
char* PutSigned(char* p, LONGLONG v, int width) {
  if (v < 0) {
    *p++ = '-';
    // The sign counts towards the width, as in printf: -5 with width 3 gives "-05". The
    // subtraction in unsigned arithmetic also holds for the lowest LONGLONG, which has no positive
    // counterpart.
    return PutPadded(p, 0 - static_cast<ULONGLONG>(v), width - 1 > 0 ? width - 1 : 1);
  }
  return PutPadded(p, static_cast<ULONGLONG>(v), width);
}

char* Empty(char* out) {
  out[0] = '\0';
  return out;
}

// The rate argument counts only when there is no project.
LONG RateOf(ProjektInfo* project, LONG rate) { return project ? project->pi_Rate : rate; }

LONG ProjectSmpteOffset(ProjektInfo* project) {
  // The offset is in milliseconds, as its users add it to a time in milliseconds; without a file
  // state it is 0.
  ProjectFileState* state = GetProjectFileState(project);
  return state ? state->pf_Sync.ps_SmpteOffset : 0;
}

// Digit groups of a magnitude: "1.234.567".
char* PutGroups(char* p, ULONGLONG v) {
  // Splits the value into groups of three digits. The first group that is not zero is written
  // plainly and each later one with leading zeros: 1000005 has m = 1, k = 0 and u = 5 and gives
  // "1.000.005". The top group takes whatever remains and may be longer than three digits.
  const ULONGLONG t = v / 1000000000000ULL;
  const ULONGLONG g = (v % 1000000000000ULL) / 1000000000ULL;
  const ULONGLONG m = (v % 1000000000ULL) / 1000000ULL;
  const ULONGLONG k = (v % 1000000ULL) / 1000ULL;
  const ULONGLONG u = v % 1000ULL;
  if (t) {
    p = PutUnsigned(p, t);
    *p++ = '.';
    p = PutPadded(p, g, 3);
    *p++ = '.';
    p = PutPadded(p, m, 3);
  } else if (g) {
    p = PutUnsigned(p, g);
    *p++ = '.';
    p = PutPadded(p, m, 3);
  } else if (m) {
    p = PutUnsigned(p, m);
  }
  // After a larger group the thousands are written even when they are zero, or the number would
  // lose three places.
  if (t || g || m) {
    *p++ = '.';
    p = PutPadded(p, k, 3);
  } else if (k) {
    p = PutUnsigned(p, k);
  }
  if (t || g || m || k) {
    *p++ = '.';
    return PutPadded(p, u, 3);
  }
  return PutUnsigned(p, u);
}

// A decimal number read from `p` as the C library's string-to-integer
// conversion reads it (blanks, a sign, digits), saturated to 32 bits.
LONG ReadNumber(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  LONGLONG v = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    // Holds the value at 2147483648, so a long row of digits cannot overflow 64 bits. That is one
    // more than the largest LONG, which lets a negated value reach the lowest LONG; the positive
    // case is cut to 0x7FFFFFFF below.
    if (v > 0x7FFFFFFF) v = 0x80000000LL;
  }
  if (negative) v = -v;
  if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  return static_cast<LONG>(v);
}

// The fields of a text as the parsers see it: with a separator put in
// front, scanned from the end, each separator closes the field to its
// right. fields[0] is the rightmost. Returns the number of fields (at most
// `max`).
template <typename IsSeparator>
int SplitFields(const char* text, size_t length, LONG* fields, int max, IsSeparator isSeparator) {
  // "1:02:03" gives fields 3, 2, 1 and a count of 3. An empty text still gives one field of 0, and
  // a leading separator gives an extra 0 field. Once `max` fields are filled, the text further
  // left is ignored.
  int count = 0;
  const char* end = text + length;
  // The separator put in front stands at position -1.
  for (const char* p = end; count < max;) {
    const char* q = p;
    while (q > text && !isSeparator(q[-1])) --q;
    fields[count++] = ReadNumber(q, p);
    if (q == text) break;
    // Ends the next field just before the separator that was found, so the separator belongs to
    // neither field.
    p = q - 1;
  }
  return count;
}

int SplitColonFields(const char* text, size_t length, LONG* fields, int max) {
  return SplitFields(text, length, fields, max, [](char c) { return c == ':'; });
}

// Unit 0 stands for the project's own unit; without a project it stays 0.
LONG UnitOf(ProjektInfo* project, LONG unit) { return unit == 0 && project ? project->pi_TimeFormat : unit; }

}  // namespace

// --- conversions ------------------------------------------------------------

LONG FramesPerSecond(LONG unit) {
  switch (unit) {
    case TF_SMPTE_MS: return 1000;
    case TF_SMPTE_24: return 24;
    case TF_SMPTE_25: return 25;
    case TF_SMPTE_2997_DROP:
    // Both 29.97 formats count 30 frames to the second; their difference from real time is handled
    // where they are formatted and parsed.
    case TF_SMPTE_2997:
    case TF_SMPTE_30: return 30;
    default: return GlobalSmpteFrameRate();
  }
}

LONG FramesToSamples(ProjektInfo* project, LONG frames) {
  if (!project) return 0;
  const LONG fps = FramesPerSecond(project->pi_TimeFormat);
  if (fps <= 0) return 0;
  // Computed as a double because rate times frames can exceed 32 bits. At 44100 and 25 frames per
  // second, 10 frames are 44100 * 10 / 25 = 17640 samples.
  return ToLong(static_cast<double>(project->pi_Rate) * frames / fps);
}

LONG MillisecondsToSamples(ProjektInfo* project, LONG ms) {
  return project ? ToLong(static_cast<double>(project->pi_Rate) * ms * 0.001) : 0;
}

LONG MillisecondsToSamplesExact(ProjektInfo* project, double ms) {
  // The fraction of a millisecond counts, so text units finer than a millisecond keep their
  // precision up to the final truncation.
  return project ? ToLong(static_cast<double>(project->pi_Rate) * ms * 0.001) : 0;
}

LONG MillisecondsToSamplesAtRate(LONG rate, double ms) {
  // An unknown rate gives 1 here, while the conversions to milliseconds below give 0.
  return rate == 0 ? 1 : ToLong(static_cast<double>(rate) * ms * 0.001);
}

LONG SamplesToMillisecondsAtRate(LONG rate, LONG samples) {
  // Truncates: at 44100, 22050 samples are 500 ms, but 44 samples are 0.99 ms and give 0.
  return rate == 0 ? 0 : ToLong(static_cast<double>(samples) * 1000.0 / rate);
}

LONG SamplesToMilliseconds(ProjektInfo* project, LONG samples) {
  return project ? SamplesToMillisecondsAtRate(project->pi_Rate, samples) : 0;
}

LONG SamplesToMillisecondsExact(ProjektInfo* project, double samples) {
  return project && project->pi_Rate ? ToLong(samples * 1000.0 / project->pi_Rate) : 0;
}

double SamplesToMillisecondsReal(ProjektInfo* project, LONG samples) {
  return project && project->pi_Rate ? static_cast<double>(samples) * 1000.0 / project->pi_Rate : 0.0;
}

double FeetFrameCount(LONG rate, LONG samples) {
  // Counts 0.015 frames to the millisecond, so one second is 15 frames. ParseFeetFrames uses the
  // inverse, 66.67 ms to the frame; the two factors must be changed together.
  return rate == 0 ? 0.0 : static_cast<double>(samples) * 1000.0 / rate * 0.015;
}

// --- sample counts, byte sizes, milliseconds ----------------------------------

char* FormatSampleCount(LONG value, char* out) {
  char* p = out;
  ULONGLONG v = static_cast<ULONGLONG>(value < 0 ? -static_cast<LONGLONG>(value) : value);
  if (value < 0) *p++ = '-';
  *PutGroups(p, v) = '\0';
  return out;
}

char* FormatByteSize(LONGLONG bytes, char* out) {
  const char* sign = bytes < 0 ? "-" : "";
  const ULONGLONG b = bytes < 0 ? 0 - static_cast<ULONGLONG>(bytes) : static_cast<ULONGLONG>(bytes);
  const char* unit;
  double shown;
  // Each unit is kept until two of the next are reached: 1572864 bytes are shown as "1536 KB",
  // 3145728 as "3.0 MB".
  if (b < 2097152ULL) {
    unit = "KB";
    shown = static_cast<double>(b) / 1024.0;
  } else if (b < 2147483648ULL) {
    unit = "MB";
    // The integer division drops the incomplete kilobyte before the result is scaled to megabytes.
    shown = static_cast<double>(b / 1024) / 1024.0;
  } else {
    unit = "GB";
    shown = static_cast<double>(b / 1048576) / 1024.0;
  }
  // One decimal below 10, none from 10 on. `out` must have room for 64 characters.
  std::snprintf(out, 64, shown < 10 ? "%s%.1f %s" : "%s%.0f %s", sign, shown, unit);
  return out;
}

LONG ParseDigits(const char* text) {
  ULONGLONG v = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    // Skipping whatever is not a digit lets grouped texts be read back: "1.234.567" gives 1234567
    // and "12 ms" gives 12. A minus is skipped as well, so the sign is up to the caller.
    if (*p < '0' || *p > '9') continue;
    v = v * 10 + static_cast<ULONGLONG>(*p - '0');
    // Capping after each digit keeps the next multiplication far from overflowing.
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  }
  return static_cast<LONG>(v);
}

char* FormatMillisecondsAtRate(LONG rate, LONG samples, char* out, int withUnit) {
  // Without a rate there is no time to show, so the text is empty.
  if (rate == 0) return Empty(out);
  char* p = out;
  double s = samples;
  if (samples < 0) {
    *p++ = '-';
    s = -s;
  }
  // Rounds the magnitude, after the sign has been split off, so that a value and its negative show
  // the same digits. At 44100, 66 samples (1.497 ms) give 1 and 67 samples (1.519 ms) give 2.
  const double ms = std::trunc(s * 1000.0 / rate + 0.5);
  p = PutGroups(p, static_cast<ULONGLONG>(ms));
  if (withUnit) {
    // Copies only the three visible characters; the terminator follows below in either case.
    std::memcpy(p, " ms", 3);
    p += 3;
  }
  *p = '\0';
  return out;
}

char* FormatMilliseconds(ProjektInfo* project, LONG samples, char* out, int withUnit) {
  return FormatMillisecondsAtRate(project ? project->pi_Rate : 0, samples, out, withUnit);
}

LONG ParseMillisecondsAtRate(LONG rate, const char* text) {
  return ToLong(static_cast<double>(ParseDigits(text)) * rate * 0.001);
}

LONG ParseMilliseconds(ProjektInfo* project, const char* text) {
  return ParseMillisecondsAtRate(project ? project->pi_Rate : 0, text);
}

// --- bars, beats and ticks -------------------------------------------------------

namespace {
// The values that bars and beats depend on. The tempo is in beats per minute, as a beat lasts
// 60000 / tempo milliseconds, and `ticks` is the number of ticks in a beat.
struct Metre {
  LONG numerator;
  double tempo;
  LONG ticks;
  LONG rate;
};
Metre MetreOf(ProjektInfo* project, LONG rate) {
  // Without a project the default metre applies together with the caller's rate; with one, the
  // rate argument is ignored.
  if (!project) return {kDefaultNumerator, kDefaultTempo, kDefaultTicks, rate};
  return {project->pi_Beats, project->pi_Tempo, project->pi_Resolution, project->pi_Rate};
}
}  // namespace

char* FormatBarsBeatsTicks(ProjektInfo* project, LONG samples, char* out, int fromZero, LONG rate) {
  const Metre m = MetreOf(project, rate);
  // All four values serve as divisors here or in the reverse direction; the negated tempo test
  // also catches NaN.
  if (m.rate == 0 || m.numerator <= 0 || !(m.tempo > 0) || m.ticks <= 0) return Empty(out);
  char* p = out;
  double s = samples;
  if (samples < 0) {
    *p++ = '-';
    s = -s;
  }
  const double ms = s * 1000.0 / m.rate;
  // At 44100, tempo 120, 4 beats and 384 ticks, 110250 samples are 2500 ms. That is 1.25 bars, so
  // bar 1 with 500 ms left, which are 384 ticks, so beat 1 and tick 0. Counted from one the text
  // is "002:02:000".
  LONGLONG bar = static_cast<LONGLONG>(ms * m.tempo / m.numerator / 60000.0);
  const double intoBar = ms - static_cast<double>(bar) * m.numerator * 60000.0 / m.tempo;
  const LONGLONG t = static_cast<LONGLONG>(intoBar * m.ticks * m.tempo / 60000.0 + 0.5);
  LONGLONG beat = t / m.ticks;
  const LONGLONG tick = t % m.ticks;
  // Rounding to a tick can reach the end of the bar. In that metre 1999.9 ms round to 1536 ticks,
  // which would be beat 4 of 0 to 3; the carry makes it the first beat of the next bar.
  if (beat >= m.numerator) {
    beat -= m.numerator;
    ++bar;
  }
  // Positions count bars and beats from one and durations from zero; ticks count from zero in
  // both.
  if (!fromZero) {
    ++bar;
    ++beat;
  }
  p = PutSigned(p, bar, 3);
  *p++ = ':';
  p = PutSigned(p, beat, 2);
  *p++ = ':';
  p = PutSigned(p, tick, 3);
  *p = '\0';
  return out;
}

LONG ParseBarsBeatsTicks(ProjektInfo* project, const char* text, int fromZero, LONG rate) {
  const Metre m = MetreOf(project, rate);
  if (m.ticks <= 0 || !(m.tempo > 0)) return 0;
  const char* t = text ? text : "";
  LONG fields[3];
  const int n = SplitColonFields(t, std::strlen(t), fields, 3);
  const double tempo = static_cast<float>(m.tempo);
  const LONG one = fromZero ? 0 : 1;
  // Fields come from the right, so ticks are first, and each is cut to 16 bits. A field that is
  // not in the text adds nothing: "2:000" is beat 2 without a bar, 500 ms at tempo 120.
  double ms = static_cast<SHORT>(fields[0]) * 60000.0 / m.ticks / tempo;
  if (n > 1) ms += (static_cast<SHORT>(fields[1]) - one) * 60000.0 / tempo;
  // Reading "002:02:000" back at tempo 120 with 4 beats adds 2000 ms for the bar to 500 ms for the
  // beat, which is 110250 samples at 44100 again.
  if (n > 2) ms += (static_cast<SHORT>(fields[2]) - one) * static_cast<double>(m.numerator) * 60000.0 / tempo;
  const double v = m.rate * ms * 0.001;
  // Counted from one, a bar or beat of 0 lies before the start; such a result is raised to 0.
  return v < 0 ? 0 : Rounded(v);
}

// --- SMPTE ----------------------------------------------------------------------

namespace {

// Writes two to four fields, taken from the left. The names fit hours first, but FormatCdTime
// passes minutes, seconds and frames with a count of three.
char* PutSmpte(char* p, LONGLONG hours, LONGLONG minutes, LONGLONG seconds, LONGLONG frames, int fields,
               int frameDigits) {
  p = PutSigned(p, hours, 2);
  *p++ = ':';
  p = PutSigned(p, minutes, 2);
  if (fields >= 3) {
    *p++ = ':';
    p = PutSigned(p, seconds, 2);
  }
  if (fields >= 4) {
    *p++ = ':';
    p = PutSigned(p, frames, frameDigits);
  }
  *p = '\0';
  return p;
}

}  // namespace

char* FormatSmpteCore(ProjektInfo* project, double samples, char* out, DWORD flags, LONG unit, LONG rate) {
  unit = UnitOf(project, unit);
  rate = RateOf(project, rate);
  const LONG fps = FramesPerSecond(unit);
  // Returns a full zero time when the rate is unknown, whatever the unit or flags ask for.
  if (rate == 0) {
    std::memcpy(out, "00:00:00:00", 12);
    return out;
  }
  double ms = samples * 1000.0 / rate;
  // A position is shown relative to the project's SMPTE offset, a duration is not. The offset is
  // added before the sign is taken, so it decides whether a minus appears.
  if (!(flags & TFF_DURATION) && project) ms += ProjectSmpteOffset(project);
  char* p = out;
  if (ms < 0) {
    *p++ = '-';
    ms = -ms;
  }
  // Shortens the time by a thousandth, so that counting 30 frames to the second matches the slower
  // 29.97 clock. ParseTimeText multiplies by the inverse.
  if (unit == TF_SMPTE_2997) ms = ms * 0.999 + 0.1;
  LONGLONG hours, minutes, seconds, frames;
  if (unit == TF_SMPTE_2997_DROP) {
    // Drop-frame time leaves out certain frame numbers, so its fields cannot be had by plain
    // division.
    const SmpteFields f = MsToSmpteFields(ms, 3);
    hours = f.hours;
    minutes = f.minutes;
    seconds = f.seconds;
    frames = f.frames;
  } else {
    const double s = ms / 1000.0;
    const LONGLONG secs = static_cast<LONGLONG>(s);
    // The small addend makes up for binary fractions: 3.4 s at 25 frames leaves 0.4 * 25 as
    // 9.999999999999998, which would truncate to frame 9 instead of 10.
    frames = fps > 0 ? static_cast<LONGLONG>((s - static_cast<double>(secs)) * fps + 0.000001) : 0;
    // The addend can lift a time just short of the next second to a full count, which is no valid
    // frame number.
    if (fps > 0 && frames > fps - 1) frames = fps - 1;
    hours = secs / 3600;
    minutes = (secs / 60) % 60;
    seconds = secs % 60;
  }
  int fields = 4;
  if ((flags & TFF_NO_FRAMES) || unit == TF_HMS) fields = 3;
  // Comes after the test for three fields, so hours and minutes stay at two fields even with
  // TFF_NO_FRAMES.
  if (unit == TF_HM) fields = 2;
  // Frames that are milliseconds go up to 999 and need three digits.
  PutSmpte(p, hours, minutes, seconds, frames, fields, fps == 1000 ? 3 : 2);
  return out;
}

char* FormatSmpte(ProjektInfo* project, LONG samples, char* out, DWORD flags, LONG unit) {
  return FormatSmpteCore(project, samples, out, flags, unit, 0);
}

// The variant without a project: frame rate, frame format and offset come from the program-wide
// settings.
char* FormatSmpteTime(LONG rate, LONG samples, char* out, DWORD flags) {
  char* p = out;
  double s = samples;
  if (samples < 0) {
    *p++ = '-';
    s = -s;
  }
  if (rate == 0) {
    std::memcpy(p, "00:00:00:00", 12);
    return out;
  }
  const LONG fps = GlobalSmpteFrameRate();
  const LONG format = GlobalFrameFormat();
  // The half sample moves the time into the middle of its sample, so that a frame boundary hit
  // exactly does not truncate to the frame before.
  double ms = (s + 0.5) * 1000.0 / rate;
  if (!(flags & TFF_DURATION)) ms += GlobalSmpteOffset();
  // A negative offset can take the time below zero; it is held at zero, as the minus in the text
  // comes from `samples` alone.
  if (ms < 0) ms = 0;
  // Formats 6 and 3 are treated here as TF_SMPTE_2997 and TF_SMPTE_2997_DROP are in
  // FormatSmpteCore.
  if (format == 6) ms = ms * 0.999 + 0.1;
  LONGLONG hours, minutes, seconds, frames;
  if (format == 3) {
    const SmpteFields f = MsToSmpteFields(ms, 3);
    hours = f.hours;
    minutes = f.minutes;
    seconds = f.seconds;
    frames = f.frames;
  } else {
    const double sec = ms / 1000.0;
    const LONGLONG secs = static_cast<LONGLONG>(sec);
    frames = static_cast<LONGLONG>((sec - static_cast<double>(secs)) * fps);
    hours = secs / 3600;
    minutes = (secs / 60) % 60;
    seconds = secs % 60;
  }
  PutSmpte(p, hours, minutes, seconds, frames, (flags & TFF_NO_FRAMES) ? 3 : 4, fps == 1000 ? 3 : 2);
  return out;
}

namespace {

struct TimeFields {
  // Wider than the other fields because a frame number in milliseconds goes up to 999; values
  // beyond a field's width keep only their low bits.
  WORD frames = 0;
  BYTE seconds = 0, minutes = 0, hours = 0;
};

// Fields from the right: frames (or seconds, or minutes), then each larger
// one; one trailing colon is skipped.
TimeFields ReadTimeFields(const char* text, int firstKind) {
  size_t length = std::strlen(text);
  if (length && text[length - 1] == ':') --length;
  LONG values[4];
  // `firstKind` names the rightmost field: 0 frames, 1 seconds, 2 minutes. "01:30" is 1 second and
  // 30 frames with 0, but 1 minute and 30 seconds with 1. The limit keeps the largest kind at 3,
  // the hours.
  const int n = SplitColonFields(text, length, values, 4 - firstKind);
  TimeFields f;
  for (int i = 0; i < n; ++i) {
    switch (firstKind + i) {
      case 0: f.frames = static_cast<WORD>(values[i]); break;
      case 1: f.seconds = static_cast<BYTE>(values[i]); break;
      case 2: f.minutes = static_cast<BYTE>(values[i]); break;
      default: f.hours = static_cast<BYTE>(values[i]); break;
    }
  }
  return f;
}

double FieldsToMs(const TimeFields& f, LONG fps) {
  // With no frame rate the frames are left out instead of dividing by zero.
  return (fps > 0 ? f.frames * 1000.0 / fps : 0.0) + f.seconds * 1000.0 + f.minutes * 60000.0 + f.hours * 3600000.0;
}

}  // namespace

LONG ParseTimeText(ProjektInfo* project, const char* text, DWORD flags, LONG unit, LONG rate) {
  const char* t = text ? text : "";
  bool negative = false;
  if (*t == '-') {
    negative = true;
    ++t;
  }
  // Unit and rate are settled as in FormatSmpteCore, so a text is read with the same rules that
  // wrote it. At 25 frames, "00:00:03:10" is 10 * 40 + 3000 = 3400 ms, or 149940 samples at 44100.
  unit = UnitOf(project, unit);
  rate = RateOf(project, rate);
  const LONG fps = FramesPerSecond(unit);
  int first = 0;
  if ((flags & TFF_NO_FRAMES) || unit == TF_HMS) first = 1;
  if (unit == TF_HM) first = 2;
  const TimeFields f = ReadTimeFields(t, first);
  double ms = FieldsToMs(f, fps);
  if (unit == TF_SMPTE_2997) ms *= 1.001001001001001;
  // Replaces the plain sum, which does not know about the frame numbers that drop-frame time
  // leaves out.
  if (unit == TF_SMPTE_2997_DROP) ms = SmpteFieldsToMs(f.hours, f.minutes, f.seconds, f.frames, 3);
  if (!(flags & TFF_DURATION) && project) ms -= ProjectSmpteOffset(project);
  const LONG v = Rounded(rate * ms * 0.001);
  return negative ? -v : v;
}

LONG ParseSmpteTime(LONG rate, const char* text, DWORD flags) {
  const TimeFields f = ReadTimeFields(text ? text : "", (flags & TFF_NO_FRAMES) ? 1 : 0);
  const LONG format = GlobalFrameFormat();
  double ms = FieldsToMs(f, GlobalSmpteFrameRate());
  if (format == 6) ms *= 1.001001001001001;
  if (format == 3) ms = SmpteFieldsToMs(f.hours, f.minutes, f.seconds, f.frames, 3);
  // Takes off the offset that FormatSmpteTime adds; durations carry none.
  if (!(flags & TFF_DURATION)) ms -= GlobalSmpteOffset();
  return Rounded(rate * ms * 0.001);
}

// --- CD time and feet -------------------------------------------------------------

char* FormatCdTime(LONG rate, LONG samples, char* out) {
  if (rate == 0) return Empty(out);
  char* p = out;
  double s = samples;
  if (samples < 0) {
    *p++ = '-';
    s = -s;
  }
  const LONGLONG ms = static_cast<LONGLONG>(s * 1000.0 / rate + 0.5);
  const LONGLONG secs = ms / 1000;
  // There are 75 frames to a second: 66150 samples at 44100 are 1.5 s, or 112 whole frames, and
  // 112 % 75 = 37, so the text is "00:01:37". Minutes are not carried into hours and can pass 59.
  const LONGLONG frames = static_cast<LONGLONG>(s * 75.0 / rate) % 75;
  PutSmpte(p, secs / 60, secs % 60, frames, 0, 3, 2);
  return out;
}

char* FormatCdTimeOf(ProjektInfo* project, LONG samples, char* out) {
  return FormatCdTime(project ? project->pi_Rate : 0, samples, out);
}

LONG ParseCdTime(ProjektInfo* project, const char* text, LONG rate) {
  rate = RateOf(project, rate);
  const char* t = text ? text : "";
  // Set to zero because the split fills only the fields it finds. A fourth field is taken as
  // hours, although FormatCdTime writes just three.
  LONG f[4] = {0, 0, 0, 0};
  SplitColonFields(t, std::strlen(t), f, 4);
  const double ms = f[0] * 1000.0 / 75.0 + f[1] * 1000.0 + f[2] * 60000.0 + f[3] * 3600000.0;
  return Rounded(rate * ms * 0.001);
}

char* FormatFeetFrames(ProjektInfo* project, LONG samples, char* out, int is35mm, LONG rate) {
  rate = RateOf(project, rate);
  if (rate == 0) return Empty(out);
  char* p = out;
  if (samples < 0) *p++ = '-';
  const LONGLONG n = static_cast<LONGLONG>(std::fabs(FeetFrameCount(rate, samples)) + 0.5);
  // Ten seconds are 150 frames: at 16 to the foot "9+06", at 40 to the foot "3+30".
  const LONGLONG perFoot = is35mm ? 16 : 40;
  const LONGLONG feet = n / perFoot, frames = n % perFoot;
  if (feet < 1000) {
    p = PutUnsigned(p, static_cast<ULONGLONG>(feet));
  } else {
    p = PutUnsigned(p, static_cast<ULONGLONG>(feet / 1000));
    *p++ = '.';
    p = PutPadded(p, static_cast<ULONGLONG>(feet % 1000), 3);
  }
  *p++ = '+';
  p = PutPadded(p, static_cast<ULONGLONG>(frames), 2);
  *p = '\0';
  return out;
}

LONG ParseFeetFrames(ProjektInfo* project, const char* text, int is35mm, LONG rate) {
  const char* t = text ? text : "";
  LONG f[3] = {0, 0, 0};
  // Each character that is not a digit separates, so the plus and the thousands dot both do:
  // "1.234+05" gives 5, 234 and 1, which is 1234 feet and 5 frames.
  SplitFields(t, std::strlen(t), f, 3, [](char c) { return c < '0' || c > '9'; });
  const double feet = f[1] + f[2] * 1000.0;
  const double n = f[0] + feet * (is35mm ? 16 : 40);
  const double ms = n * 66.66666666666667;
  return project ? MillisecondsToSamplesExact(project, ms) : MillisecondsToSamplesAtRate(rate, ms);
}

// --- dispatch ---------------------------------------------------------------------

namespace {

// Each unit needs its case here and in ParseIn. A unit without one gives an empty text here and 0
// there.
char* FormatIn(LONG unit, ProjektInfo* project, LONG samples, char* out, DWORD flags, int withUnit, LONG rate) {
  switch (unit) {
    case TF_SAMPLES: return FormatSampleCount(samples, out);
    case TF_MILLISECONDS: return FormatMillisecondsAtRate(RateOf(project, rate), samples, out, withUnit);
    // The duration flag doubles as `fromZero`, so lengths start at bar 0 and beat 0.
    case TF_BARS_BEATS: return FormatBarsBeatsTicks(project, samples, out, flags & TFF_DURATION, rate);
    case TF_CD_MSF: return FormatCdTime(RateOf(project, rate), samples, out);
    case TF_SMPTE_MS:
    case TF_SMPTE_24:
    case TF_SMPTE_25:
    case TF_SMPTE_2997_DROP:
    case TF_SMPTE_2997:
    case TF_SMPTE_30:
    case TF_HMS:
    case TF_HM: return FormatSmpteCore(project, samples, out, flags, unit, rate);
    case TF_FEET_16MM: return FormatFeetFrames(project, samples, out, 0, rate);
    case TF_FEET_35MM: return FormatFeetFrames(project, samples, out, 1, rate);
    default: return Empty(out);
  }
}

LONG ParseIn(LONG unit, ProjektInfo* project, const char* text, DWORD flags, LONG rate) {
  switch (unit) {
    case TF_SAMPLES: return ParseDigits(text);
    case TF_MILLISECONDS: return ParseMillisecondsAtRate(RateOf(project, rate), text);
    case TF_BARS_BEATS: return ParseBarsBeatsTicks(project, text, flags & TFF_DURATION, rate);
    case TF_CD_MSF: return ParseCdTime(project, text, rate);
    case TF_SMPTE_MS:
    case TF_SMPTE_24:
    case TF_SMPTE_25:
    case TF_SMPTE_2997_DROP:
    case TF_SMPTE_2997:
    case TF_SMPTE_30:
    case TF_HMS:
    case TF_HM: return ParseTimeText(project, text, flags, unit, rate);
    case TF_FEET_16MM: return ParseFeetFrames(project, text, 0, rate);
    case TF_FEET_35MM: return ParseFeetFrames(project, text, 1, rate);
    default: return 0;
  }
}

// Writes an override rate into the project for the duration of a call.
class RateOverride {
 public:
  // Needed because the writers and readers prefer the project's rate to their argument. A rate of
  // 0 leaves the project's rate as it is, and a null project is allowed. Until the object goes,
  // anything else that reads pi_Rate sees the override.
  RateOverride(ProjektInfo* project, LONG rate) : project_(project) {
    if (project_) {
      saved_ = project_->pi_Rate;
      if (rate) project_->pi_Rate = rate;
    }
  }
  ~RateOverride() {
    if (project_) project_->pi_Rate = saved_;
  }
  // A copy would write the saved rate back a second time, possibly over a newer one.
  RateOverride(const RateOverride&) = delete;
  RateOverride& operator=(const RateOverride&) = delete;

 private:
  ProjektInfo* project_;
  LONG saved_ = 0;
};

}  // namespace

char* FormatPosition(ProjektInfo* project, LONG samples, char* out, DWORD flags, int withUnit) {
  if (!project) return Empty(out);
  return FormatIn(project->pi_TimeFormat, project, samples, out, flags, withUnit, 0);
}

char* FormatPositionAs(LONG unit, ProjektInfo* project, LONG samples, char* out, DWORD flags, int withUnit,
                       LONG rate) {
  RateOverride override(project, rate);
  // The default rate matters only without a project; with one, the project's rate is used,
  // overridden or not.
  return FormatIn(unit, project, samples, out, flags, withUnit, rate ? rate : kDefaultRate);
}

LONG ParsePosition(ProjektInfo* project, const char* text, DWORD flags) {
  if (!project) return 0;
  return ParseIn(project->pi_TimeFormat, project, text, flags, 0);
}

LONG ParsePositionSigned(ProjektInfo* project, const char* text, DWORD flags) {
  // The minus is taken off here because several of the readers skip or ignore a sign.
  if (text && *text == '-') return -ParsePosition(project, text + 1, flags);
  return ParsePosition(project, text, flags);
}

LONG ParsePositionAs(LONG unit, ProjektInfo* project, const char* text, DWORD flags, LONG rate) {
  RateOverride override(project, rate);
  // The result is computed before `override` is destroyed, so the whole reading uses the
  // overriding rate.
  if (text && *text == '-') return -ParseIn(unit, project, text + 1, flags, rate ? rate : kDefaultRate);
  return ParseIn(unit, project, text, flags, rate ? rate : kDefaultRate);
}
