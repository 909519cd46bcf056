/*
 * Converts song positions between ticks, bars, time code subframes and samples, writes and reads
 * them as text, quantizes them and steps them under the mouse. One tick is 256 position units, so
 * positions are shifted by 8 where ticks are needed, while lengths are plain ticks. BarOfPosition
 * also refreshes the shared record gGrid, from which the text, quantize and drag routines take
 * their bar, beat and division lengths. A table gives each value kind its limits and text
 * function, and descriptors made on first use route reading, writing, drawing and dragging through
 * it.
 */
#include "kestrom/shell/Positions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kestrom/platform/DrawingPort.h"
#include "kestrom/score/Signatures.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/shell/TextDrawing.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/Tempo.h"

namespace {

// Holds the lengths at the position last given to BarOfPosition. Code that needs them for another
// place has to call it again first.
GridLengths gGrid;
int gDivision = 7;
uint8_t gBarFlags = 0;
uint8_t gPositionFormat = 0;
uint8_t gTimeCodeFlags = 0;
// The grid QuantizePosition used last, in position units; 256 is one tick.
int32_t gLastGrid = 256;
uint16_t gFrontClass = 0;
// Written by each ZoneStep call and read back through LastZoneIndex by the placement drag.
int gZone = 0;

// A frame has 80 subframes, so these are 24, 25 and 30 frames per second.
constexpr int32_t kSubframesPerSecond[6] = {1920, 2000, 2400, 2400, 2400, 2400};
// The true speed over 1000 seconds. Codes 4 and 5 count 30 frames to the second above but run at
// 29.97, and only this table shows the difference.
constexpr int32_t kSubframesPer1000s[6] = {1920000, 2000000, 2400000, 2400000, 2397600, 2397600};

int32_t Ticks(int32_t position) { return (position & kPositionMask) >> 8; }

// Writes a number right-aligned in `width` characters with the fill.
char* Field(char* p, int32_t value, int width, char fill) {
  char b[16];
  // The pad character is shared state of NumToText, so it is put back right after the call.
  const uint8_t keptPad = NumPadChar();
  NumPadChar() = static_cast<uint8_t>(fill);
  char* e = NumToText(b, value, static_cast<int16_t>(width - 1));
  NumPadChar() = keptPad;
  const int n = static_cast<int>(e - b);
  // A value wider than its field keeps its last digits.
  const char* from = n > width ? e - width : b;
  std::memcpy(p, from, static_cast<size_t>(std::min(n, width)));
  return p + std::min(n, width);
}

// The setting can be changed freely through DivisionSetting, so it is clamped to the table range
// before use.
int32_t DivisionTicks() {
  const int d = std::clamp(gDivision, 0, 14);
  return kNoteLengthTicks[d];
}

}  // namespace

GridLengths& Grid() { return gGrid; }
int& DivisionSetting() { return gDivision; }
uint8_t& BarDisplayFlags() { return gBarFlags; }
uint8_t& PositionDisplayFormat() { return gPositionFormat; }
uint8_t& TimeCodeDisplayFlags() { return gTimeCodeFlags; }
int32_t& LastGridLength() { return gLastGrid; }
uint16_t& QuantizeFrontClass() { return gFrontClass; }
int& LastZoneIndex() { return gZone; }

// ---- Conversions -------------------------------------------------------------------

SignatureInfo SignatureAt(int32_t position) {
  // Used when there is no song, no list or no signature in it: four beats of 960 ticks from bar 1.
  SignatureInfo s{kBar1, 0, 3840, 960};
  position &= kPositionMask;
  uint8_t* list = CurrentSong() ? SignatureList(0) : nullptr;
  if (!list) return s;
  // Ticks per beat by note value, each half of the one before. Code 3 with numerator 6 gives 480 x
  // 6 = 2880 ticks per bar.
  static constexpr int32_t kBeatTicks[7] = {3840, 1920, 960, 480, 240, 120, 60};
  bool found = false;
  for (uint8_t* e = FirstHead(ObjectEvents(list)); e; e = NextEvent(e)) {
    if (e[0] != kStatusTimeSignature) continue;
    const int32_t at = Get32(e) & kPositionMask;
    // The first signature counts for everything before it too.
    if (found && at > position) break;
    const int code = std::clamp<int>(e[4], 0, 6);
    // At least 1, so that no stored signature gives a bar of zero ticks, by which callers divide.
    const int numerator = std::max(1, e[5] & 0x7F);
    s = SignatureInfo{at, Get16(e + 10), kBeatTicks[code] * numerator, kBeatTicks[code]};
    found = true;
  }
  return s;
}

// Gives the time of an event from its own position and the start of its sequence. Events with
// status 0x20 to 0x2F are also moved by the distance from the song start to bar 1.
int32_t EventTime(const uint8_t* cell, int32_t sequenceStart, int32_t songStart) {
  int32_t t = (Get32(cell) & kPositionMask) + sequenceStart;
  if ((cell[0] & 0xF0) == 0x20) t += kBar1 - songStart;
  return t;
}

// Gives the displayed bar number and, if asked, the ticks since that bar began. Several callers
// pass kBar1 and ignore the result, because they only want gGrid refilled.
int32_t BarOfPosition(int32_t position, int32_t* ticksInBar) {
  const SignatureInfo s = SignatureAt(position);
  gGrid.ticksPerBar = static_cast<int32_t>(std::max(1, s.ticksPerBar));
  gGrid.ticksPerBeat = static_cast<int32_t>(std::max(1, s.ticksPerBeat));
  gGrid.ticksPerDivision = DivisionTicks();
  const int32_t tpb = gGrid.ticksPerBar;
  const int32_t ticks = Ticks(position);
  int32_t bar, inBar;
  // From the signature on, bars count up from its own number: 4000 ticks after a signature with
  // bar 0 and 3840 ticks per bar is bar 2, tick offset 160.
  if (ticks >= Ticks(kBar1) && ticks >= Ticks(s.position)) {
    const int32_t since = ticks - Ticks(s.position);
    bar = since / tpb + s.bar + 1;
    inBar = since % tpb;
  } else {
    // Before bar 1: bars counted back from it (0 the bar before bar 1).
    const int64_t rel = int64_t{ticks} - Ticks(kBar1) + int64_t{1024} * tpb;
    bar = static_cast<int32_t>(rel / tpb) - 1023;
    // Adding 1024 bars keeps the division away from negative numbers, which C++ would round
    // towards zero. One tick before bar 1 gives 1023 - 1023 = 0, the last tick of bar 0.
    inBar = static_cast<int32_t>(rel % tpb);
  }
  if (ticksInBar) *ticksInBar = inBar;
  return bar;
}

int32_t SubframesPerSecond(int rateCode) { return kSubframesPerSecond[std::clamp(rateCode, 0, 5)]; }
int32_t SubframesPer1000s(int rateCode) { return kSubframesPer1000s[std::clamp(rateCode, 0, 5)]; }

int SongRateCode() {
  uint8_t* song = CurrentSong();
  // The three format bits can hold 6 and 7, which are taken as 5. Without a song the rate is code
  // 0.
  return song ? std::clamp<int>(song[SongField::TimeCodeFormat] & 7, 0, 5) : 0;
}

// Adds up one piece of time for each stretch of constant tempo. Tempo is in 1/10000 beats per
// minute: 960 ticks at 1200000 and 2000 subframes per second give 960 x 625 x 2000 / 1200000 =
// 1000, half a second.
int32_t PositionToSubframes(int32_t position) {
  const int64_t perSecond = SubframesPerSecond(SongRateCode());
  uint8_t* song = CurrentSong();
  int32_t tempo = song ? Get32(song + SongField::BaseTempo) : kDefaultTempo;
  // Also keeps a zero tempo out of the divisions below.
  if (tempo < kMinTempo) tempo = kDefaultTempo;
  position &= kPositionMask;
  // Seconds = ticks x 625 / tempo; summed over the tempo list's segments.
  int64_t scaled = 0;  // ticks x 625 x perSecond / tempo, summed
  int32_t from = 0;
  uint8_t* list = song ? SongTableEntryOrNullOf(song, kTempoTable, 0) : nullptr;
  if (list && list != NullObject(song)) {
    for (uint8_t* e = FirstHead(ObjectEvents(list)); e; e = NextEvent(e)) {
      if (e[0] != kStatusTempo) continue;
      const int32_t at = Get32(e) & kPositionMask;
      // The tempo value lies two cells after the head of its event.
      const int32_t t = static_cast<int32_t>(GetU32(e + 2 * kCellSize) & 0x7FFFFFFF);
      // The walk may stop here only because the list is in order of position.
      if (at > position) break;
      // The stretch up to this event still runs at the previous tempo, so it is added before tempo
      // changes.
      scaled += int64_t{Ticks(at) - Ticks(from)} * 625 * perSecond / tempo;
      from = at;
      // An event with too low a tempo is ignored and the previous tempo goes on.
      if (t >= kMinTempo) tempo = t;
    }
  }
  // The last stretch, from the last tempo event to the position, or the whole way when there was
  // none.
  scaled += int64_t{Ticks(position) - Ticks(from)} * 625 * perSecond / tempo;
  return static_cast<int32_t>(std::clamp<int64_t>(scaled, INT32_MIN, INT32_MAX));
}

int64_t SubframesToSamples(int32_t subframes, int32_t origin, int32_t sampleRate, int rateCode) {
  // Uses the true speed of the rate: 2400 subframes at 48000 Hz are 48000 samples at code 2 but
  // 48048 at code 4.
  return (int64_t{subframes} - origin) * sampleRate * 1000 / SubframesPer1000s(rateCode);
}

int32_t SamplesToSubframes(int64_t samples, int32_t origin, int32_t sampleRate, int rateCode) {
  // Without a valid sample rate there is nothing to divide by, so the result is the origin itself.
  if (sampleRate <= 0) return origin;
  return static_cast<int32_t>(samples * SubframesPer1000s(rateCode) / (int64_t{sampleRate} * 1000) + origin);
}

int32_t TicksToTenthMs(int32_t ticks, int32_t baseTempo) {
  if (baseTempo <= 0) return 0;
  // 960 ticks at a tempo of 1200000 give 5000 tenths of a millisecond. The product is made in 64
  // bits because it soon passes 32.
  return static_cast<int32_t>(int64_t{ticks} * 6250000 / baseTempo);
}

// ---- Text forms --------------------------------------------------------------------

char* BarPositionText(char* buffer, int32_t position, int32_t extraTicks) {
  if (position < 0) {
    std::strcpy(buffer, " Extension   ");
    return buffer;
  }
  int32_t inBar = 0;
  const int32_t bar = BarOfPosition(position, &inBar);
  // The extra ticks go into the beat and smaller fields only. The bar number is not carried on, so
  // they can show a beat beyond the end of the bar.
  inBar += extraTicks;
  const char fill = static_cast<char>(kCellFill);
  const int32_t beat = inBar / gGrid.ticksPerBeat;
  int32_t rest = inBar % gGrid.ticksPerBeat;
  // A division as long as the beat or longer would add nothing, so its column stays blank then.
  const bool division = !(gBarFlags & kBarNoDivision) && gGrid.ticksPerDivision < gGrid.ticksPerBeat;
  int32_t div = 0;
  if (division) {
    div = rest / gGrid.ticksPerDivision;
    rest %= gGrid.ticksPerDivision;
  }
  // Columns of 4, 3, 3 and 4 characters, so the buffer needs 15 bytes. An offset of 1000 ticks in
  // bar 1, with 960-tick beats and 240-tick divisions, shows as 1, 2, 1 and 41.
  char* p = Field(buffer, bar, 4, fill);
  p = Field(p, beat + 1, 3, fill);
  if (division)
    p = Field(p, div + 1, 3, fill);
  else
    for (int i = 0; i < 3; ++i) *p++ = fill;
  p = Field(p, rest + ((gBarFlags & kBarZeroTicks) ? 0 : 1), 4, fill);
  *p = 0;
  if (gBarFlags & kBarDots) {
    // The dots overwrite the first character of the following column, which is fill as long as the
    // number there is short enough.
    buffer[4] = buffer[7] = '.';
    if (division) buffer[10] = '.';
  }
  return buffer;
}

namespace {

// Shares the column layout of BarPositionText, but the value is a length in ticks. base is added
// to beats, divisions and ticks, never to the bars.
char* LengthForm(char* buffer, int32_t ticks, int base) {
  if (ticks < 0) {
    std::strcpy(buffer, " without len. ");
    return buffer;
  }
  // A length has no place in the song, so it is measured with the signature that counts at bar 1.
  BarOfPosition(kBar1, nullptr);
  const char fill = static_cast<char>(kCellFill);
  const int32_t bars = ticks / gGrid.ticksPerBar;
  int32_t rest = ticks % gGrid.ticksPerBar;
  const int32_t beats = rest / gGrid.ticksPerBeat;
  rest %= gGrid.ticksPerBeat;
  const bool division = !(gBarFlags & kBarNoDivision) && gGrid.ticksPerDivision < gGrid.ticksPerBeat;
  int32_t divs = 0;
  if (division) {
    divs = rest / gGrid.ticksPerDivision;
    rest %= gGrid.ticksPerDivision;
  }
  char* p = Field(buffer, bars, 4, fill);
  p = Field(p, beats + base, 3, fill);
  if (division)
    p = Field(p, divs + base, 3, fill);
  else
    for (int i = 0; i < 3; ++i) *p++ = fill;
  p = Field(p, rest + base, 4, fill);
  *p = 0;
  if (base == 0) {
    // Leading zero counts show "_".
    if (bars == 0) {
      // An underscore stands only where all higher counts are zero as well. 1000 ticks with
      // 960-tick beats and 240-tick divisions show "_", 1, 0 and 40: the zero after the beat stays
      // a digit.
      buffer[3] = '_';
      if (beats == 0) {
        buffer[6] = '_';
        if (division && divs == 0) buffer[9] = '_';
      }
    }
  }
  if (gBarFlags & kBarDots) {
    buffer[4] = buffer[7] = '.';
    if (division) buffer[10] = '.';
  }
  return buffer;
}

}  // namespace

char* LengthText(char* buffer, int32_t ticks) { return LengthForm(buffer, ticks, 0); }
char* LengthTextFromOne(char* buffer, int32_t ticks) { return LengthForm(buffer, ticks, 1); }

// Writes subframes in the form chosen by the low 7 bits of format. For 2130 subframes at 25 frames
// per second, form 0 ends in 01:01.50, form 2 in 01:01/3 and form 5 in 01.065.
char* SmpteText(char* buffer, int32_t subframes, int format) {
  const int rate = SongRateCode();
  const int32_t perSecond = SubframesPerSecond(rate);
  const int32_t fps = perSecond / 80;
  const int f = format & 0x7F;
  const char zero = '0';
  const char fill = (gTimeCodeFlags & 0x20) ? static_cast<char>(kCellFill) : zero;
  char* p = buffer;
  if (f == 3 || f == 4) {
    // A foot is 16 frames in form 3 and 40 frames in form 4, times 80 subframes; what is left
    // shows as frames and quarter frames.
    const int32_t perFoot = f == 3 ? 1280 : 3200;
    const bool negative = subframes < 0;
    const int64_t v = std::llabs(int64_t{subframes});
    const int32_t feet = static_cast<int32_t>(v / perFoot);
    const int32_t inFoot = static_cast<int32_t>(v % perFoot);
    p = Field(p, negative ? -feet : feet, 5, static_cast<char>(kCellFill));
    *p++ = '.';
    p = Field(p, inFoot / 80, 2, zero);
    *p++ = '/';
    p = Field(p, (inFoot % 80) / 20, 1, zero);
    *p = 0;
    return buffer;
  }
  // Frames round to the nearest; quarter frames round within their frame.
  int64_t v = subframes;
  // Half a frame is added away from zero before splitting, so that the carry can run on into
  // seconds and minutes.
  if (f == 1) v += v < 0 ? -40 : 40;
  const bool negative = v < 0;
  v = std::llabs(v);
  const int32_t hours = static_cast<int32_t>(v / (int64_t{perSecond} * 3600));
  v %= int64_t{perSecond} * 3600;
  const int32_t minutes = static_cast<int32_t>(v / (int64_t{perSecond} * 60));
  v %= int64_t{perSecond} * 60;
  const int32_t seconds = static_cast<int32_t>(v / perSecond);
  v %= perSecond;
  const int32_t frames = static_cast<int32_t>(v / 80);
  const int32_t sub = static_cast<int32_t>(v % 80);
  *p++ = static_cast<char>(kCellFill);
  if (negative) {
    *p++ = '-';
    // The minus sign takes the place of the first hour digit, which keeps the width of the text.
    p = Field(p, hours % 10, 1, fill);
  } else {
    p = Field(p, hours % 100, 2, fill);
  }
  *p++ = ':';
  p = Field(p, minutes, 2, fill);
  *p++ = ':';
  p = Field(p, seconds, 2, fill);
  if (f == 5) {
    *p++ = '.';
    // A subframe is 0.5 ms at 2000 per second and about 0.417 ms at 2400. One frame and 50
    // subframes at 25 frames per second give 40 + 25 = 65 ms.
    const int32_t ms = frames * 1000 / std::max(1, fps) + sub * (rate <= 1 ? 500 : 417) / 1000;
    p = Field(p, std::min(ms, 999), 3, zero);
    *p = 0;
    return buffer;
  }
  *p++ = ':';
  p = Field(p, frames, 2, zero);
  if (f == 1) {
    *p++ = static_cast<char>(kCellFill);
    *p++ = static_cast<char>(kCellFill);
  } else if (f == 2) {
    *p++ = '/';
    // Rounds to the nearest quarter, but 70 subframes and more would give 4, which belongs to the
    // next frame, so 3 is the limit.
    p = Field(p, std::min(3, (sub + 10) / 20), 1, zero);
  } else {
    *p++ = '.';
    p = Field(p, sub, 2, zero);
  }
  *p = 0;
  return buffer;
}

// ---- Grid --------------------------------------------------------------------------

namespace {

// The inverse of PositionToSubframes by bisection over positions (the
// conversion is monotonic).
int32_t SubframesToPosition(int32_t subframes) {
  int64_t lo = 0, hi = kHighestQuantized;
  // The bounds close in until they are at most one tick apart; mid is kept on a whole tick.
  while (hi - lo > 256) {
    const int64_t mid = ((lo + hi) / 2) & kPositionMask;
    if (PositionToSubframes(static_cast<int32_t>(mid)) < subframes)
      lo = mid;
    else
      hi = mid;
  }
  // The upper bound is the first tick whose time is not before the target. A target past the end
  // gives kHighestQuantized.
  return static_cast<int32_t>(hi);
}

}  // namespace

// The low 7 bits of flags choose the grid. 0x200 rounds down, 0x800 rounds up, and neither rounds
// to the nearest line; 0x100 measures the grid from the song start, and 0x400 lets the front class
// change the grid.
int32_t QuantizePosition(int32_t position, int32_t songStart, int flags) {
  // Clearing the low byte leaves whole ticks, so even grid code 0 does not return the position
  // quite as it came.
  position = std::max(position, kLowestQuantized) & ~0xFF;
  int code = flags & 0x7F;
  if (code == 0) return position;
  if (flags & 0x400) {
    if (gFrontClass == 20 || gFrontClass == 52) return position;
    // Front classes with bit 0x10 swap the grid: time code frames with flag 0x80, otherwise code 4
    // in place of 3 and code 3 in place of any other.
    if (gFrontClass & 0x10) code = (flags & 0x80) ? 20 : (code == 3 ? 4 : 3);
  }
  // The position is moved into song positions for the bar lookup and moved back at the end by the
  // same amount.
  const int32_t shift = (flags & 0x100) ? kBar1 - songStart : 0;
  position += shift;
  int32_t inBar = 0;
  BarOfPosition(position, &inBar);
  // Grid lines count from the start of the bar, so after a bar of odd length they begin anew on
  // the next bar line.
  const int32_t barStart = (position & kPositionMask) - (inBar << 8);
  int32_t grid;
  switch (code) {
    case 1: grid = gGrid.ticksPerBar << 8; break;
    case 2: grid = gGrid.ticksPerBeat << 8; break;
    case 3: grid = DivisionTicks() << 8; break;
    // 40 ticks, and 960 ticks for code 5, both in position units and independent of the signature.
    case 4: grid = 10240; break;
    case 5: grid = 0x3C000; break;
    case 20: {
      const int32_t t = PositionToSubframes(position);
      // Cuts to the start of the frame. The extra subframe makes the search return a tick inside
      // this frame, so that converting it back does not give the frame before.
      const int32_t frame = (t / 80) * 80 + 1;
      position = SubframesToPosition(frame) & kPositionMask;
      // The frame search has already placed the position, so a one-tick grid makes the rounding
      // below pass it by; the direction flags have no effect on frames.
      grid = 256;
      break;
    }
    default: grid = 256; break;
  }
  gLastGrid = grid;
  if (grid > 256) {
    int64_t rel = int64_t{position} - barStart;
    // Adding one tick less than the grid rounds up but leaves a position on a line where it is.
    // With a 960-tick grid, offset 1 goes to 960 and offset 0 stays; to the nearest, 500 goes to
    // 960 and 400 to 0.
    if (flags & 0x800)
      rel += grid - 256;
    else if (!(flags & 0x200))
      rel += grid / 2;
    rel -= rel % grid;
    position = static_cast<int32_t>(std::clamp<int64_t>(barStart + rel, 0, kHighestQuantized));
  }
  position -= shift;
  return std::min(position, kHighestQuantized);
}

// ---- Drag zones --------------------------------------------------------------------

int32_t ZoneStep(int x, const uint8_t* zones, const int32_t* steps, int cellWidth) {
  gZone = 0;
  // Without both tables the step is 1 and the zone 0.
  if (!zones || !steps) return 1;
  int i = 0;
  for (; zones[i] != 0 && zones[i] != 0xFF; ++i) {
    // Zone values below 210 are pixels and larger ones are character cells above 210. With 8-pixel
    // cells 214 means 4 cells, 32 pixels.
    const int distance = zones[i] < 210 ? zones[i] : (zones[i] - 210) * cellWidth;
    if (x < distance) break;
  }
  if (i == 0 && (zones[0] == 0 || zones[0] == 0xFF)) return 1;
  gZone = i;
  // Past the last zone i equals the number of zones, so steps needs one entry more than zones has.
  return steps[i];
}

// ---- Value kinds -------------------------------------------------------------------

namespace {

// One row of the kind table: the limits for dragging, the display type passed on as the format,
// and the function that writes and reads the text.
struct KindInfo {
  int32_t minimum, maximum;
  int16_t displayType;
  FieldTextFn text;
};

int32_t ReadInt(ParamDesc* d, void* data);
int KindOf(const ParamDesc* d);
void WriteInt(ParamDesc* d, void* data, int32_t value);
void DrawKind(ParamDesc* d, int x, int y, void* data);

// Numbers of a typed text, read one after the other.
int ReadNumbers(const char* text, int32_t* out, int most) {
  int n = 0;
  // The parse position is shared with ParseNextNumber, so reading a text starts by resetting it.
  ParsePosition() = 0;
  const int len = static_cast<int>(std::strlen(text));
  while (n < most && ParsePosition() < len) {
    const int before = ParsePosition();
    // Skip to the next digit.
    const char* s = text + before;
    while (*s && !(*s >= '0' && *s <= '9')) ++s;
    if (!*s) break;
    ParsePosition() = static_cast<int>(s - text);
    out[n++] = ParseNextNumber(text);
    // If the parser has not moved on, the loop ends here instead of reading the same place
    // forever.
    if (ParsePosition() <= before) break;
  }
  return n;
}

// Text functions share one pattern. Mode 0 writes the value to buffer and returns a text size;
// other modes read buffer, store the result through value and return how many numbers were found,
// with mode 2 for relative entry.
int32_t BarPositionKindText(int mode, char* buffer, ParamDesc* d, void* data, int32_t* value) {
  if (mode == 0) {
    BarPositionText(buffer, ReadInt(d, data), 0);
    // The fill character is for drawing only; a text to be edited gets ordinary spaces.
    for (char* p = buffer; *p; ++p)
      if (static_cast<uint8_t>(*p) == kCellFill) *p = ' ';
    return 16;
  }
  int32_t n[4] = {0, 0, 0, 0};
  const int count = ReadNumbers(buffer, n, 4);
  const bool division = !(gBarFlags & kBarNoDivision) && gGrid.ticksPerDivision < gGrid.ticksPerBeat;
  const int32_t tickBase = (gBarFlags & kBarZeroTicks) ? 0 : 1;
  if (mode == 2) {
    // Relative: the first number counts whole bars.
    BarOfPosition(kBar1, nullptr);
    // Relative entry counts from zero: 0 1 0 0 adds one beat, while in an absolute position the
    // beat 1 adds nothing.
    int64_t t = int64_t{n[0]} * gGrid.ticksPerBar + int64_t{n[1]} * gGrid.ticksPerBeat;
    if (division)
      t += int64_t{n[2]} * gGrid.ticksPerDivision + n[3];
    else
      t += n[2];
    *value = static_cast<int32_t>(std::clamp<int64_t>(t << 8, INT32_MIN / 2, INT32_MAX / 2));
    return count;
  }
  // Absolute: bar, beat, division (when shown) and tick as displayed.
  const int32_t bar = count > 0 ? n[0] : 1;
  // Missing or zero beats and divisions count as 1, so a bar number alone means the start of that
  // bar.
  const int32_t beat = count > 1 ? std::max(1, n[1]) : 1;
  const int32_t div = division ? (count > 2 ? std::max(1, n[2]) : 1) : 1;
  const int32_t tick = division ? (count > 3 ? n[3] : tickBase) : (count > 2 ? n[2] : tickBase);
  // The bar through the signature lookup of that bar.
  SignatureInfo s = SignatureAt(kBar1);
  // A first guess that uses the signature of bar 1 all the way. With 3840-tick bars and signature
  // bar 0, typed bar 3 lies 2 x 3840 = 7680 ticks after it.
  int64_t position = int64_t{Ticks(s.position)} + int64_t{bar - s.bar - 1} * s.ticksPerBar;
  const SignatureInfo at = SignatureAt(static_cast<int32_t>(std::clamp<int64_t>(position << 8, 0, kHighestQuantized)));
  // When another signature holds at the guessed place, the bar is counted again from there with
  // its own bar length.
  if (at.position != s.position) {
    s = at;
    position = int64_t{Ticks(s.position)} + int64_t{bar - s.bar - 1} * s.ticksPerBar;
  }
  // The typed tick starts at 0 or 1 as it does on the display, so the same base is taken off
  // before it is added.
  position += int64_t{beat - 1} * s.ticksPerBeat + (division ? int64_t{div - 1} * DivisionTicks() : 0) +
              std::max<int64_t>(0, tick - tickBase);
  *value = static_cast<int32_t>(std::clamp<int64_t>(position << 8, 0, kHighestQuantized));
  return count;
}

int32_t LengthKindText(int mode, char* buffer, ParamDesc* d, void* data, int32_t* value) {
  if (mode == 0) {
    LengthText(buffer, ReadInt(d, data));
    for (char* p = buffer; *p; ++p)
      if (static_cast<uint8_t>(*p) == kCellFill || *p == '_') *p = ' ';
    return 16;
  }
  BarOfPosition(kBar1, nullptr);
  int32_t n[4] = {0, 0, 0, 0};
  const int count = ReadNumbers(buffer, n, 4);
  const bool division = !(gBarFlags & kBarNoDivision) && gGrid.ticksPerDivision < gGrid.ticksPerBeat;
  int64_t bars = 0, beats = 0, divs = 0, ticks = 0;
  // Fewer fields are taken from the right.
  switch (count) {
    case 1: ticks = n[0]; break;
    // With divisions shown, 2 10 means two divisions and 10 ticks: 490 ticks for 240-tick
    // divisions. Without them the first number counts beats.
    case 2: (division ? divs : beats) = n[0], ticks = n[1]; break;
    case 3:
      if (division)
        beats = n[0], divs = n[1], ticks = n[2];
      else
        bars = n[0], beats = n[1], ticks = n[2];
      break;
    case 4: bars = n[0], beats = n[1], divs = n[2], ticks = n[3]; break;
    default: break;
  }
  const int64_t t = bars * gGrid.ticksPerBar + beats * gGrid.ticksPerBeat + divs * gGrid.ticksPerDivision + ticks;
  *value = static_cast<int32_t>(std::clamp<int64_t>(t, 0, 8284672));
  return count;
}

int32_t TimeCodeKindText(int mode, char* buffer, ParamDesc* d, void* data, int32_t* value) {
  const int format = PositionDisplayFormat() & 0x7F;
  if (mode == 0) {
    SmpteText(buffer, ReadInt(d, data), format);
    for (char* p = buffer; *p; ++p)
      if (static_cast<uint8_t>(*p) == kCellFill) *p = ' ';
    return 16;
  }
  const int32_t perSecond = SubframesPerSecond(SongRateCode());
  int32_t n[5] = {0, 0, 0, 0, 0};
  const int count = ReadNumbers(buffer, n, 5);
  // Numbers are taken from the left, unlike lengths: 1 30 is one hour and 30 minutes. The limit
  // used below is 24 hours at 2400 subframes per second.
  const int32_t steps[5] = {perSecond * 3600, perSecond * 60, perSecond, 80, 1};
  int64_t t = 0;
  for (int i = 0; i < count; ++i) t += int64_t{n[i]} * steps[i];
  *value = static_cast<int32_t>(std::clamp<int64_t>(t, mode == 2 ? -207360000 : 0, 207360000));
  return count;
}

int32_t NumberKindText(int mode, char* buffer, ParamDesc* d, void* data, int32_t* value) {
  if (mode == 0) {
    char* e = NumToText(buffer, ReadInt(d, data), 0);
    *e = 0;
    return 5;
  }
  *value = ParseNumber(buffer, 20, false);
  return 1;
}

int32_t NoteKindText(int mode, char* buffer, ParamDesc* d, void* data, int32_t* value) {
  if (mode == 0) {
    std::strcpy(buffer, NoteName(ReadInt(d, data)).c_str());
    return 5;
  }
  *value = ParseNumber(buffer, 20, false);
  return 1;
}

int32_t FixedKindText(int mode, char* buffer, ParamDesc* d, void* data, int32_t* value) {
  if (mode == 0) {
    FixedPointText(buffer, ReadInt(d, data), 4);
    return 11;
  }
  // Integer and fraction (four decimals).
  const char* s = buffer;
  while (*s == ' ') ++s;
  // The sign is kept apart until the end, because in -0.5 the whole part is 0 and could not carry
  // it.
  const bool negative = *s == '-';
  if (negative) ++s;
  int64_t whole = 0, frac = 0, scale = 10000;
  for (; *s >= '0' && *s <= '9'; ++s) whole = std::min<int64_t>(whole * 10 + (*s - '0'), 1000000);
  if (*s == '.' || *s == ',')
    for (++s; *s >= '0' && *s <= '9' && scale > 1; ++s) {
      scale /= 10;
      frac += (*s - '0') * scale;
    }
  const int64_t v = whole * 10000 + frac;
  *value = static_cast<int32_t>(negative ? -v : v);
  return 1;
}

int32_t TempoKindText(int mode, char* buffer, ParamDesc* d, void* data, int32_t* value) {
  if (mode == 0) {
    TempoText(buffer, ReadInt(d, data));
    return 10;
  }
  // Typed tempo has the same four decimals, so 120 is stored as 1200000.
  FixedKindText(1, buffer, d, data, value);
  return 1;
}

// ---- Event data kinds --------------------------------------------------------------

// Data 1 is the low 7 bits of the cell's byte 5 (its high bit the selection),
// data 2 is byte 4.
uint8_t* EventOf(void* data) { return static_cast<uint8_t*>(data); }
bool IsNoteEvent(const uint8_t* e) { return e[0] >= 0x80 && e[0] <= 0xAF; }
bool IsSysEx(const uint8_t* e) { return e[0] == 0xF0; }
// Meta-like events (0x70 .. 0x7F) with data 1 of 0x2F carry an 8-bit value.
bool WideValue(const uint8_t* e) { return (e[0] & 0xF0) == 0x70 && (e[5] & 0x7F) == 0x2F; }

// Byte 5 comes first and goes to the low byte of the value, byte 4 to the next one. ReadInt and
// WriteInt use the same packing.
int32_t NotePairKindText(int mode, char* buffer, ParamDesc*, void* data, int32_t* value) {
  uint8_t* e = EventOf(data);
  if (mode == 0) {
    const std::string a = NoteName(e[5] & 0x7F), b = NoteName(e[4] & 0x7F);
    std::snprintf(buffer, 16, "%-4.4s%s", a.c_str(), b.c_str());
    for (char* p = buffer; *p; ++p)
      if (static_cast<uint8_t>(*p) == kCellFill) *p = ' ';
    return 9;
  }
  // Two notes (names or numbers), each for its own byte.
  ParsePosition() = 0;
  const int32_t first = ParseNextNumber(buffer);
  const bool more = buffer[ParsePosition()] != 0;
  // With only one note typed the second byte keeps its present value.
  const int32_t second = more ? ParseNextNumber(buffer) : (e[4] & 0x7F);
  *value = std::clamp(first, 0, 127) | (std::clamp(second, 0, 127) << 8);
  return more ? 2 : 1;
}

int32_t TwoBytesKindText(int mode, char* buffer, ParamDesc* d, void* data, int32_t* value) {
  uint8_t* e = EventOf(data);
  const bool fourteen = KindOf(d) == kKindFourteenBit;
  if (mode == 0) {
    // The 14-bit kind shows byte 5 and then both bytes as one number: 3 and 10 give 3 and 3 x 256
    // + 10 = 778. Typing 778 back leaves 10 as its low byte.
    const int first = e[5] & 0x7F, second = fourteen ? (e[5] & 0x7F) * 256 + e[4] : e[4];
    std::snprintf(buffer, 16, "%3d %d", first, second);
    return 9;
  }
  ParsePosition() = 0;
  const int32_t first = ParseNextNumber(buffer);
  const bool more = buffer[ParsePosition()] != 0;
  int32_t second = more ? ParseNextNumber(buffer) : e[4];
  if (fourteen && more) second &= 0xFF;  // typed as the combined value: its low byte
  *value = std::clamp(first, 0, 127) | (std::clamp(second, 0, 127) << 8);
  return more ? 2 : 1;
}

int32_t VelocityKindText(int mode, char* buffer, ParamDesc*, void* data, int32_t* value) {
  uint8_t* e = EventOf(data);
  if (mode == 0) {
    // A note-on with velocity 0 acts as a note-off, so it is shown as such and not as a 0.
    if (IsNoteEvent(e) && (e[0] & 0xF0) == 0x90 && e[4] == 0) {
      std::strcpy(buffer, " OFF");
    } else if (IsSysEx(e) && HexDisplay()) {
      *HexByteText(buffer, e[4], 0) = 0;
    } else {
      std::snprintf(buffer, 16, "%3d", WideValue(e) ? e[4] : e[4] & 0x7F);
    }
    return 4;
  }
  *value = ParseNumber(buffer, 20, false);
  return 1;
}

int32_t DivisionTicksKindText(int mode, char* buffer, ParamDesc* d, void* data, int32_t* value) {
  BarOfPosition(kBar1, nullptr);
  // At least 1, since both the division and the remainder below need it. 500 ticks with 240-tick
  // divisions show as 2 and 20.
  const int32_t perDivision = std::max(1, gGrid.ticksPerDivision);
  if (mode == 0) {
    const int32_t v = ReadInt(d, data);
    std::snprintf(buffer, 16, "%3d %3d", static_cast<int>(v / perDivision), static_cast<int>(v % perDivision));
    return 8;
  }
  int32_t n[2] = {0, 0};
  const int count = ReadNumbers(buffer, n, 2);
  // One number is ticks; two are divisions and ticks.
  const int64_t t = count >= 2 ? int64_t{n[0]} * perDivision + n[1] : n[0];
  *value = static_cast<int32_t>(std::clamp<int64_t>(t, mode == 2 ? -999999 : 0, 999999));
  return count;
}

// Indexed by the ValueKind number, so the rows must stay in the order of that enumeration.
const KindInfo kKinds[kValueKindCount] = {
    {0, 207360000, 64, TimeCodeKindText},     {0, 207360000, 64, TimeCodeKindText},
    {500, 99990000, 212, TempoKindText},      {-90000, 990000, 222, FixedKindText},
    {-400000, 990000, 229, FixedKindText},    {-1000000, 1000000, 230, FixedKindText},
    {-10000, 10000, 229, FixedKindText},      {-99, 99, 10, NumberKindText},
    {0, 127, 11, NoteKindText},               {0, 0x7F000000, 0, BarPositionKindText},
    {-0x7F000000, 0x7F000000, 0, BarPositionKindText}, {1, 8284672, 0, LengthKindText},
    {-999999, 999999, 0, LengthKindText},
    // The pair kinds keep both bytes (0 .. 127 each) in one value.
    {0, 0x7F7F, 11, NotePairKindText},        {0, 0x7F7F, 11, TwoBytesKindText},
    {0, 0x7F7F, 11, TwoBytesKindText},        {0, 127, 232, VelocityKindText},
    {0, 999999, 2, DivisionTicksKindText},
};

// A kind is known by the place of its descriptor in this array. A copy of a descriptor is no
// longer recognised by KindOf.
ParamDesc gKindDescs[kValueKindCount];
bool gKindsMade = false;

// Gives the kind number, or -1 for a foreign descriptor and before MakeKinds has run.
int KindOf(const ParamDesc* d) {
  if (!gKindsMade || d < gKindDescs || d >= gKindDescs + kValueKindCount) return -1;
  return static_cast<int>(d - gKindDescs);
}

// Kinds whose value holds two bytes of an event, which need their own way of reading, writing and
// dragging.
bool PairKind(int k) { return k == kKindNotePair || k == kKindTwoBytes || k == kKindFourteenBit; }

// Reads the value in the form its kind is stored in: one byte, two event bytes packed together, or
// a 32-bit number. Event kinds expect data to point at the start of the event cell.
int32_t ReadInt(ParamDesc* d, void* data) {
  if (!data) return 0;
  const int k = KindOf(d);
  if (k == kKindNote) return *static_cast<uint8_t*>(data) & 0x7F;
  if (PairKind(k)) return (EventOf(data)[5] & 0x7F) | ((EventOf(data)[4] & 0x7F) << 8);
  if (k == kKindVelocityOff) return WideValue(EventOf(data)) ? EventOf(data)[4] : EventOf(data)[4] & 0x7F;
  int32_t v;
  // Copied byte by byte because the field in the record need not be aligned for a 32-bit read.
  std::memcpy(&v, data, 4);
  return v;
}

void WriteInt(ParamDesc* d, void* data, int32_t value) {
  if (!data) return;
  const int k = KindOf(d);
  if (PairKind(k)) {
    uint8_t* e = EventOf(data);
    // The high bit of byte 5 is the selection mark and must survive a change of the value.
    e[5] = static_cast<uint8_t>((e[5] & 0x80) | (value & 0x7F));
    e[4] = static_cast<uint8_t>((value >> 8) & 0x7F);
    return;
  }
  if (k == kKindVelocityOff) {
    // Only wide events use all 8 bits; for the others the top bit is cleared.
    EventOf(data)[4] = static_cast<uint8_t>(value & (WideValue(EventOf(data)) ? 0xFF : 0x7F));
    return;
  }
  if (KindOf(d) == kKindNote) {
    *static_cast<uint8_t*>(data) = static_cast<uint8_t>(value & 0x7F);
    return;
  }
  std::memcpy(data, &value, 4);
}

void DrawKind(ParamDesc* d, int x, int y, void* data) {
  const int k = KindOf(d);
  if (k < 0) return;
  char text[32] = {0};
  int32_t unused = 0;
  // Draws the same text that editing starts from, using mode 0 of the kind's text function.
  kKinds[k].text(0, text, d, data, &unused);
  if (EraseBeforeDraw()) EraseChars(x, y, 14);
  // Time code in colour 2, bar positions in colour 11 on the fields' back.
  const bool colour = ColorDisplay() != 0;
  if (colour) {
    PushPortForeColor();
    // The comparison works because the time code kinds come first in the enumeration.
    ForeColorIndex(k <= kKindTimeCodeLength ? 2 : 11);
  }
  if (k == kKindFourteenBit && (EventOf(data)[5] & 0x7F) * 256 + EventOf(data)[4] >= 1000) {
    // The combined value of four or five digits in the small font.
    text[3] = 0;
    // The cut after three characters draws data 1 alone; the combined value follows four cells
    // further on, so it keeps its column despite the smaller font.
    DrawStringCells(x, y, text);
    SetSmallFont();
    DrawStringCells(x + 4 * std::max<int>(1, FontCellWidth()), y, text + 4);
    RestoreTextFont();
  } else {
    DrawStringCells(x, y, text);
  }
  // Popped under the same stored condition as the push, so the colour stack stays balanced.
  if (colour) PopPortForeColor();
}

// Fills the descriptors once from the table. All kinds share the same getter, setter and draw
// function, which find their kind again through KindOf.
void MakeKinds() {
  if (gKindsMade) return;
  for (int k = 0; k < kValueKindCount; ++k) {
    ParamDesc& d = gKindDescs[k];
    d.flags = kFieldPair;
    d.minimum = kKinds[k].minimum;
    d.maximum = kKinds[k].maximum;
    d.format = kKinds[k].displayType;
    d.getter = ReadInt;
    d.setter = WriteInt;
    d.draw = DrawKind;
  }
  // Set last, because KindOf answers -1 until then.
  gKindsMade = true;
}

}  // namespace

// Returns a shared static descriptor, or null for a number outside the table. The caller must not
// free it.
ParamDesc* ValueKindDescriptor(ValueKind kind) {
  MakeKinds();
  return kind >= 0 && kind < kValueKindCount ? &gKindDescs[kind] : nullptr;
}

FieldTextFn ValueKindText(const ParamDesc* desc) {
  const int k = KindOf(desc);
  return k < 0 ? nullptr : kKinds[k].text;
}

// Mode 0 sets the value to amount, mode 2 moves it by amount times the step of the zone under the
// mouse, and other modes move it without zones. Returns 1 only when a different value was written.
int DragValueKind(ParamDesc* desc, void* data, int mode, int32_t amount, int mouseX) {
  const int k = KindOf(desc);
  if (k < 0) return 0;
  const int32_t old = ReadInt(desc, data);
  int64_t v = old;
  int32_t step = 1;
  // Ends of the bar, beat and division columns at 4, 7 and 10 cells, matching the text layout; the
  // ticks are everything to the right.
  static const uint8_t kBarZones[] = {214, 217, 220, 0};
  static const uint8_t kTimeZones[] = {212, 215, 218, 221, 224, 0};
  if (mode == 2) {
    const int cell = std::max<int>(1, FontCellWidth());
    if (k == kKindBarPosition || k == kKindPlacement || k == kKindLength || k == kKindSignedLength) {
      // Fills gGrid for the steps: at the value's own place for a position, at bar 1 for kinds
      // that are distances.
      BarOfPosition(k == kKindBarPosition ? old : kBar1, nullptr);
      const int32_t steps[4] = {gGrid.ticksPerBar, gGrid.ticksPerBeat, gGrid.ticksPerDivision, 1};
      step = ZoneStep(mouseX, kBarZones, steps, cell);
      // Positions count 256 units to the tick, lengths plain ticks, so only the former are
      // shifted.
      if (k == kKindBarPosition || k == kKindPlacement) step <<= 8;
    } else if (k <= kKindTimeCodeLength) {
      const int32_t s = SubframesPerSecond(SongRateCode());
      // The fourth zone steps one frame of 80 subframes, or a tenth of a second when milliseconds
      // are shown.
      const int32_t steps[6] = {s * 3600, s * 60, s, (PositionDisplayFormat() & 0x7F) == 5 ? s / 10 : 80, 1, 1};
      step = ZoneStep(mouseX, kTimeZones, steps, cell);
    }
  }
  if (PairKind(k)) {
    // The byte under the mouse: the first four cells the first byte.
    const int cell = std::max<int>(1, FontCellWidth());
    // Only a drag can reach the second byte; other steps move the first one. Each byte stops at 0
    // and 127 and never carries into its neighbour.
    const bool second = mode == 2 && mouseX >= 4 * cell;
    int first = old & 0x7F, other = (old >> 8) & 0x7F;
    if (mode == 0) {
      first = amount & 0x7F, other = (amount >> 8) & 0x7F;
    } else if (second) {
      other = std::clamp(other + amount, 0, 127);
    } else {
      first = std::clamp(first + amount, 0, 127);
    }
    const int32_t now = first | (other << 8);
    if (now == old) return 0;
    WriteInt(desc, data, now);
    return 1;
  }
  if (k == kKindTempo && mode != 0) {
    const int pref = TempoDisplayPreference();
    if (mode == 2) {
      // Tempo zones: one cell, four cells, then 5, 6 and 7 cells and a ".".
      const int cell = std::max<int>(1, FontCellWidth());
      const int dot = std::max(1, StringWidth("."));
      // Pixel ends are capped at 209 because larger values would be read as cells by ZoneStep.
      const uint8_t zones[] = {211, 214, static_cast<uint8_t>(std::min(209, 5 * cell + dot)),
                               static_cast<uint8_t>(std::min(209, 6 * cell + dot)),
                               static_cast<uint8_t>(std::min(209, 7 * cell + dot)), 0};
      static const int32_t kTempoSteps[] = {100000, 10000, 1000, 100, 10, 1};
      step = ZoneStep(mouseX, zones, kTempoSteps, cell);
    }
    if (pref == 2 || pref == 3) {
      // The step moves the frames per click (eighths while dragging).
      int64_t fpc = TempoToFramesPerClick(old) + int64_t{amount} * step;
      // Rounds a drag to multiples of 1250, so small leftovers do not build up.
      if (mode == 2) fpc = (fpc + 625) / 1250 * 1250;
      // Tempo and frames per click are inverse: 120000 gives 144000000000 / 120000 = 1200000. Zero
      // or less has no tempo and goes to the maximum.
      v = fpc > 0 ? 1440000000LL * 100 / fpc : kKinds[k].maximum;
    } else {
      v += int64_t{amount} * step;
      // Rounds to whole beats per minute: 1204999 becomes 1200000 and 1205000 becomes 1210000.
      if (pref == 1) v = (v + 5000) / 10000 * 10000;
    }
  } else if (k == kKindPlacement && mode != 0 && amount != 0) {
    // To the next or previous line of the grid under the mouse (bar, beat,
    // division), at least one tick.
    const int zone = mode == 2 ? LastZoneIndex() : 2;
    const int code = zone <= 0 ? 1 : zone == 1 ? 2 : zone == 2 ? 3 : 0;
    if (code == 0) {
      v += amount > 0 ? 256 : -256;
    } else {
      // Starting one tick further on keeps a value already on a line from staying there. With a
      // 240-tick grid, 240 goes up from 241 to 480 and down from 239 to 0. Only the sign of amount
      // matters.
      const int32_t from = static_cast<int32_t>(std::clamp<int64_t>(old + (amount > 0 ? 256 : -256), 0, 0x7F000000));
      v = QuantizePosition(from, 0, code | (amount > 0 ? 0x800 : 0x200));
    }
  } else if (k == kKindVelocityOff && mode != 0) {
    // A sounding note-on keeps at least 1.
    const uint8_t* e = EventOf(data);
    v += int64_t{amount} * step;
    // Stepping down must not turn the note-on into a note-off, which velocity 0 would do. Setting
    // the value directly in mode 0 can still give 0.
    const bool sounding = (e[0] & 0xF0) == 0x90 && old > 0;
    v = std::clamp<int64_t>(v, sounding ? 1 : 0, WideValue(e) ? 255 : 127);
  } else if (mode == 0) {
    v = amount;
  } else {
    v += int64_t{amount} * step;
  }
  int64_t lo = kKinds[k].minimum, hi = kKinds[k].maximum;
  if (k == kKindVelocityOff && WideValue(EventOf(data))) hi = 255;
  if (k == kKindBarPosition) lo = 0, hi = int64_t{0x7F0000} << 8;
  // The limits come last, after every way of stepping, and the sum was kept in 64 bits until here
  // so that a large amount cannot wrap.
  v = std::clamp<int64_t>(v, lo, hi);
  if (v == old) return 0;
  WriteInt(desc, data, static_cast<int32_t>(v));
  return 1;
}
