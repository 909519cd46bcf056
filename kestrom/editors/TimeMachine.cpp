/*
 * Calculates how tempo, length and pitch of a piece of audio depend on each other and runs the
 * window that edits them. All values live in one record, gRec: typed entries and the pad change a
 * field and pass the record to ComputeTimeMachine with the field that was edited, and that
 * function brings the others into line. Each draw computes the record again and notes where rows
 * and buttons landed, and clicks are tested against those places, so drawing has to come first.
 * Typed text returns through a shared buffer to EntryDone. The sample rate part keeps only two
 * rates here and leaves the conversion to the function behind gConvertInSampleEditor.
 */
#include "kestrom/editors/TimeMachine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/LabelRows.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/TransportFields.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/Frames.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/Tempo.h"

namespace {

// (2^(k/24) - 1) x 65536 for k = 0..24.
const int32_t kFraction[25] = {0,     1920,  3897,  5932,  8026,  10181, 12400, 14684, 17034,
                               19454, 21944, 24507, 27146, 29862, 32657, 35534, 38496, 41544,
                               44682, 47912, 51236, 54658, 58179, 61805, 65535};
// The scale of tempoChange and stretch: 250000 is 25 percent. Shown as a percentage, tempoChange
// is divided by 10000.
constexpr int64_t kMillion = 1000000;

TimeMachineRec gRec;
int gNoticeCounter = 1;
uint8_t gMode = 0;
int32_t gSourceRate = kTimeMachineRate, gDestinationRate = kTimeMachineRate;

int32_t SongTempo() {
  uint8_t* song = CurrentSong();
  const int32_t t = song ? Get32(song + SongField::BaseTempo) : kDefaultTempo;
  return t >= kMinTempo ? t : kDefaultTempo;
}

// The notice of classic mode: the first refused attempt and every third after.
void ClassicRefused() {
  // The counter starts at 1, so the first attempt shows the box. It is then set to 3, and the next
  // two attempts only count down.
  if (--gNoticeCounter > 0) return;
  gNoticeCounter = 3;
  AlertBox(1, "[1][In Classic Transpose Mode|Tempo and Length Change|is determined by Transposition][OK]");
}

// ---- The window ------------------------------------------------------------------

struct Row {
  const char* label;
  TimeMachineEdit field;  // kEditNothing: the song tempo
};
// The order is that of the screen, and the index is shared by gPlaces, RowText, gEditing and
// TimeMachineRowAt. A reordered table changes the meaning of all of them together.
const Row kRows[] = {
    {"Tempo Change [%]", kEditTempoChange},     {"Original Length [samples]", kEditOrigLength},
    {"New Length [samples]", kEditNewLength},   {"New Length [ticks]", kEditNewLengthTicks},
    {"Original Length [ticks]", kEditOrigLengthAlt}, {"New Tempo", kEditNewTempo},
    {"Transposition [cents]", kEditTranspose},  {"Song Tempo", kEditNothing},
};
constexpr int kRowCount = static_cast<int>(std::size(kRows));
constexpr int kRowsX = 6, kRowsY = 4, kRowsWidth = 300;
constexpr int kPadX = 316, kPadY = 6, kPadW = 130, kPadH = 130;
constexpr int kSideX = 456, kSideW = 166;
// Filled in by DrawTimeMachine along with the two heights below, and read when a click comes in.
LabelRowPlace gPlaces[kRowCount];
LabelRowPlace gRatePlaces[2];
int gClassicY = 0, gConvertY = 0;
int gEditing = -1;  // the row being typed into (kRowCount + n: the rates)
char gEntry[48];

std::string RowText(int row) {
  char text[48];
  const TimeMachineRec& r = gRec;
  switch (kRows[row].field) {
    case kEditTempoChange: std::snprintf(text, sizeof text, "%.4f", r.tempoChange / 10000.0); break;
    case kEditOrigLength: std::snprintf(text, sizeof text, "%d", r.origLength); break;
    case kEditNewLength: std::snprintf(text, sizeof text, "%d", r.newLength); break;
    case kEditNewLengthTicks: std::snprintf(text, sizeof text, "%d", r.newLengthTicks); break;
    case kEditOrigLengthAlt: std::snprintf(text, sizeof text, "%d", r.origLengthAlt); break;
    case kEditNewTempo: TempoText(text, r.newTempo); break;
    case kEditTranspose: std::snprintf(text, sizeof text, "%d", r.transpose); break;
    default: TempoText(text, SongTempo()); break;
  }
  // Fill characters become blanks and leading blanks go, because this text is also what the entry
  // field starts with.
  std::string s = text;
  for (char& c : s)
    if (static_cast<uint8_t>(c) == kCellFill) c = ' ';
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

void DrawPad() {
  int dx = 0, dy = 0;
  PadOffsets(gRec, kPadW, kPadH, &dx, &dy);
  PaintRectInColor(kPadX, kPadY, kPadW, kPadH, RGB(0x20, 0x30, 0x48));
  PaintRectInColor(kPadX + kPadW / 2, kPadY, 1, kPadH, RGB(0x50, 0x68, 0x88));
  PaintRectInColor(kPadX, kPadY + kPadH / 2, kPadW, 1, RGB(0x50, 0x68, 0x88));
  FrameSunken(kPadX, kPadY, kPadW, kPadH);
  const int cx = kPadX + kPadW / 2 + dx, cy = kPadY + kPadH / 2 + dy;
  RECT puck{cx - 6, cy - 6, cx + 7, cy + 7};
  SetForeColor(RGB(0xFF, 0xDE, 0x32));
  FillEllipse(&puck);
  NormalForeColor();
}

void DrawTimeMachine(WindowRec* window) {
  KeepPortFont keep;
  // Nothing was edited, so this only brings the derived values up to date, for example after the
  // classic switch, and cannot raise the classic notice.
  ComputeTimeMachine(gRec, kEditNothing, SongTempo());
  RECT client;
  GetClientRect(window->window, &client);
  TextFont(1);
  const COLORREF face = RGB(0xC8, 0xC8, 0xC8);
  PaintRectInColor(0, 0, client.right, client.bottom, face);
  // The background grid.
  for (int x = 0; x < client.right; x += 16) PaintRectInColor(x, 0, 1, client.bottom, RGB(0xBC, 0xBC, 0xBC));
  for (int y = 0; y < client.bottom; y += 16) PaintRectInColor(0, y, client.right, 1, RGB(0xBC, 0xBC, 0xBC));
  int y = kRowsY;
  for (int row = 0; row < kRowCount; ++row)
    y = DrawLabelRow(kRows[row].label, kRowsWidth, RowText(row), -13, kRowsX, y, &gPlaces[row]);
  DrawPad();
  // The mode list, the classic switch, the sample rate conversion part.
  int sy = 6;
  DrawShape(" Sample Rate Convert ", kSideX, sy, 150, 16, 2);
  sy += 20;
  gClassicY = sy;
  DrawShape((gRec.classic & 1) ? "Classic" : "Free", kSideX, sy, 150, 16, 2);
  sy += 22;
  static const char* const kLines[4] = {"Converts the sample rate", "of the front audio window", "from the source rate", "to the destination rate."};
  for (const char* line : kLines) {
    DrawStringInColors(kSideX, sy, line, RGB(0x20, 0x20, 0x20), face);
    sy += 13;
  }
  sy += 2;
  const int32_t rates[2] = {gSourceRate, gDestinationRate};
  const char* rateLabels[2] = {"Source [Hz]", "Destination [Hz]"};
  for (int i = 0; i < 2; ++i) sy = DrawLabelRow(rateLabels[i], kSideW, std::to_string(rates[i]), -7, kSideX, sy, &gRatePlaces[i]);
  gConvertY = sy;
  DrawShape("Convert", kSideX, sy, 120, 18, 2);
}

void EntryDone() {
  // Taken and reset first, so the finished entry leaves no row marked as being edited.
  const int row = gEditing;
  gEditing = -1;
  if (row >= 0 && row < kRowCount) {
    if (kRows[row].field == kEditNothing)
      EnterSongTempo(gEntry);
    else
      EnterTimeMachineValue(kRows[row].field, gEntry);
  } else if (row >= kRowCount) {
    const int32_t v = static_cast<int32_t>(std::strtol(gEntry, nullptr, 10));
    // Rates outside 1000 to 200000 are dropped and the old one stays. Row kRowCount is the source
    // and the next one the destination.
    if (v >= 1000 && v <= 200000) (row == kRowCount ? gSourceRate : gDestinationRate) = v;
  }
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
    if (WindowClassRec* v = WindowView(w); v && v->classWord == 0x000E) InvalidateRect(w->window, nullptr, FALSE);
}

void OpenEntry(int row, const LabelRowPlace& place, const std::string& text) {
  std::snprintf(gEntry, sizeof gEntry, "%s", text.c_str());
  // The row is noted only when the field really opened; EntryDone depends on it to know where the
  // text belongs.
  if (OpenRowEntry(place, gEntry, static_cast<int>(sizeof gEntry) - 1, EntryDone)) gEditing = row;
}

void Redraw(WindowRec* window) {
  InvalidateRect(window->window, nullptr, FALSE);
  // Paints at once. During a drag on the pad the loop does not go back for messages, so the puck
  // would otherwise lag behind the mouse.
  UpdateWindow(window->window);
}

int32_t ConvertInAudioWindow(WindowClassRec* view) {
  return gConvertInSampleEditor ? gConvertInSampleEditor(view) : 0;
}

int32_t ClickTimeMachine(WindowRec* window, int x, int y) {
  for (int row = 0; row < kRowCount; ++row)
    if (InLabelRowField(gPlaces[row], x, y)) {
      OpenEntry(row, gPlaces[row], RowText(row));
      return 1;
    }
  for (int i = 0; i < 2; ++i)
    if (InLabelRowField(gRatePlaces[i], x, y)) {
      OpenEntry(kRowCount + i, gRatePlaces[i], std::to_string(i == 0 ? gSourceRate : gDestinationRate));
      return 1;
    }
  if (x >= kPadX && x < kPadX + kPadW && y >= kPadY && y < kPadY + kPadH) {
    CaptureMouse(window->window);
    // The first pass uses the click's own point and runs even if the button is already up, so a
    // short click also moves the puck.
    for (bool first = true; first || StillDown(); first = false) {
      const int px = first ? x : Mouse().point.x, py = first ? y : Mouse().point.y;
      PadDragTo(gRec, px - kPadX, py - kPadY, kPadW, kPadH, (ModifierFlags() & 0x1C) != 0);
      // Passed as an edit of the transposition: in free mode the tempo change just set by the pad
      // is kept, and in classic mode it is replaced without the notice.
      ComputeTimeMachine(gRec, kEditTranspose, SongTempo());
      Redraw(window);
      RunPeriodicStep();
    }
    ReleaseMouse(nullptr);
    return 1;
  }
  if (x >= kSideX && x < kSideX + 150 && y >= gClassicY && y < gClassicY + 16) {
    gRec.classic ^= 1;
    Redraw(window);
    return 1;
  }
  if (x >= kSideX && x < kSideX + 120 && y >= gConvertY && y < gConvertY + 18) {
    gMode = 0;
    // This window stands in front of the audio window it converts: the
    // front window below it is the one asked.
    WindowClassRec* below = nullptr;
    // Floating windows are passed over, and so are windows without a view, since below then stays
    // null and the loop goes on.
    for (WindowRec* w = FirstProgramWindow(); w && !below; w = NextProgramWindow(w))
      if (w != window && !(w->flags & kWinFloating)) below = WindowView(w);
    if (!below || below->classWord != 0x1056)
      AlertBox(1, "[1][Wrong type of topped window!][Cancel]");
    else
      ConvertInAudioWindow(below);
    return 1;
  }
  return 0;
}

}  // namespace

TimeMachineRec& TimeMachine() { return gRec; }
int32_t& TimeMachineSourceRate() { return gSourceRate; }
int32_t& TimeMachineDestinationRate() { return gDestinationRate; }
// Null until a converter is assigned; ConvertInAudioWindow then returns 0.
int32_t (*gConvertInSampleEditor)(WindowClassRec* view) = nullptr;
int& ClassicNoticeCounter() { return gNoticeCounter; }

// Computes a * b / c in 64 bits, clamped to 32. Half of c is added by way of b, as c / (2 * a) in
// whole numbers: 1 * 7 / 4 becomes 1 * (7 + 2) / 4 = 2. Once a exceeds half of c that term is 0
// and the result is cut, so 3 * 5 / 4 gives 3.
int32_t RoundMulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return 0;
  int64_t aa = a;
  if (aa == 0) {
    // Only the rounding term is left.
    if (b == 0) return 0;
    aa = c / (2 * int64_t{b});
  }
  const int64_t r = aa * (int64_t{b} + (aa ? int64_t{c} / (2 * aa) : 0)) / c;
  return static_cast<int32_t>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

// Scales a value by a pitch interval. Whole octaves are shifts, and the rest is interpolated
// linearly between table entries 50 cents apart, in 1/65536. For 1250 cents that is (1920 + 65536)
// * 2 = 134912, a factor of about 2.0586. A negative interval divides by the ratio of the positive
// one.
int32_t PitchRatio(int32_t cents, int32_t value) {
  int32_t rest = std::abs(cents);
  const int octaves = rest / 1200;
  rest %= 1200;
  // The rest is below 1200, so i is at most 23 and i + 1 stays inside the table of 25.
  const int i = rest / 50, r = rest % 50;
  int64_t ratio = (int64_t{kFraction[i]} * (50 - r) + 25 + int64_t{kFraction[i + 1]} * r) / 50 + 65536;
  ratio <<= std::min(octaves, 14);
  ratio = std::min<int64_t>(ratio, INT32_MAX);
  return cents >= 0 ? RoundMulDiv(value, static_cast<int32_t>(ratio), 65536)
                    : RoundMulDiv(value, 65536, static_cast<int32_t>(ratio));
}

// The factor 16 is 960 / 60, and fractions are cut. One second of samples at 120 BPM (1200000)
// gives 1200000 * 16 / 10000 = 1920 ticks.
int32_t SamplesToTicks(int32_t samples, int32_t tempo) {
  // ticks = seconds x BPM / 60 x 960; the tempo is in 1/10000 BPM.
  return static_cast<int32_t>(int64_t{samples} * tempo * 16 / (int64_t{kTimeMachineRate} * 10000));
}

// Works in a fixed order: the source tempo, then tempoChange from the edited field, then lengths,
// tempo and stretch from tempoChange and transpose. A record that is not valid only gets a usable
// length and source tempo.
void ComputeTimeMachine(TimeMachineRec& r, TimeMachineEdit edited, int32_t songTempo) {
  if (r.origLength < 1) r.origLength = 1;
  if (r.origTempo <= 0) r.origTempo = songTempo > 0 ? songTempo : kDefaultTempo;
  if (!r.valid) return;
  if (edited == kEditOrigLengthAlt && r.origLengthAlt > 0) {
    // SamplesToTicks solved for the tempo: a typed tick length changes the source tempo, not the
    // sample length. The tick length is then computed back from that tempo and may differ slightly
    // from what was typed.
    const int64_t tempo = int64_t{r.origLengthAlt} * kTimeMachineRate * 10000 / (int64_t{r.origLength} * 16);
    r.origTempo = static_cast<int32_t>(std::clamp<int64_t>(tempo, kMinTempo, 99990000));
  }
  r.origLengthAlt = SamplesToTicks(r.origLength, r.origTempo);
  r.newRate = PitchRatio(r.transpose, kTimeMachineRate);
  const bool classic = r.classic & 1;
  if (classic) {
    if (edited == kEditTempoChange || edited == kEditNewLength || edited == kEditNewTempo || edited == kEditNewLengthTicks)
      ClassicRefused();
    // In classic mode pitch and speed move together. An octave up doubles the rate and gives
    // 1000000, which the limit further down turns into 990000.
    r.tempoChange = static_cast<int32_t>((int64_t{r.newRate} - kTimeMachineRate) * kMillion / kTimeMachineRate);
  } else if (edited == kEditNewTempo && r.origTempo > 0) {
    r.tempoChange = static_cast<int32_t>(
        std::clamp<int64_t>((int64_t{r.newTempo} - r.origTempo) * kMillion / r.origTempo, INT32_MIN, INT32_MAX));
  } else if (edited == kEditNewLength && r.newLength > 0) {
    // A source of 100000 samples and a wanted length of 80000 give 1250000 - 1000000 = 250000,
    // which is 25 percent faster.
    r.tempoChange = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{r.origLength} * kMillion / r.newLength - kMillion, INT32_MIN, INT32_MAX));
  } else if (edited == kEditNewLengthTicks) {
    // The sample length whose tick length is the one wanted, found in steps
    // of 5 samples.
    const int32_t wanted = r.newLengthTicks;
    // The search starts from the present length and covers at most 2000 steps, or 10000 samples.
    int32_t samples = std::max(1, r.newLength);
    int direction = 0;
    for (int round = 0; round < 2000; ++round) {
      const int32_t ticks = SamplesToTicks(samples, r.origTempo);
      if (ticks == wanted) break;
      const int step = ticks < wanted ? 5 : -5;
      // A change of direction means that the wanted tick length lies between two steps, and going
      // on would only swing back and forth.
      if (direction && step != direction) break;
      direction = step;
      if (samples + step < 1) break;
      samples += step;
    }
    r.tempoChange = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{r.origLength} * kMillion / samples - kMillion, INT32_MIN, INT32_MAX));
  }
  // Besides limiting the range to -40 and +99 percent, this keeps the divisor in the next line at
  // 600000 or more.
  r.tempoChange = std::clamp(r.tempoChange, -400000, 990000);
  r.newLength = static_cast<int32_t>(int64_t{r.origLength} * kMillion / (r.tempoChange + kMillion));
  int64_t tempo = r.origTempo + int64_t{r.tempoChange} * r.origTempo / kMillion;
  const int64_t nearest = (tempo + 50) / 100 * 100;
  // Hides rounding leftovers: a tempo within 2 units of a multiple of 100 is set to it, so 1200002
  // becomes 1200000 while 1200003 stays.
  if (std::llabs(tempo - nearest) <= 2) tempo = nearest;
  r.newTempo = static_cast<int32_t>(tempo);
  if (classic) {
    r.renderLength = r.newLength;
    r.stretch = 0;
  } else {
    // Free mode keeps pitch and length apart: the rendered length is the new length scaled by the
    // pitch ratio, and stretch is how much shorter than the source that is. A source of 100000, a
    // new length of 80000 and no transposition give a stretch of 200000.
    r.renderLength = static_cast<int32_t>(int64_t{r.newRate} * r.newLength / kTimeMachineRate);
    const int64_t s = -(int64_t{r.renderLength} - r.origLength) * kMillion / r.origLength;
    r.stretch = static_cast<int32_t>(std::clamp<int64_t>(s, -990000, 990000));
  }
  // Both tick lengths are measured at the source tempo, so they stand in the same proportion as
  // the sample lengths.
  r.newLengthTicks = SamplesToTicks(r.newLength, r.origTempo);
  r.origLengthTicks = SamplesToTicks(r.origLength, r.origTempo);
  const int32_t a = std::abs(r.stretch);
  // The last two entries depend only on the amount of stretch, not its sign: 200000 selects 600
  // and 6000, and 120000 selects 900 and 5000.
  r.stretchWindows[3] = 400;
  r.stretchWindows[4] = a >= 200000 ? 600 : 900;
  r.stretchWindows[5] = a >= 150000 ? 6000 : a >= 100000 ? 5000 : 4000;
}

int EnterTimeMachineValue(TimeMachineEdit field, const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ') ++p;
  // Blank text and text beginning with an exclamation mark leave the record untouched.
  if (!*p || *p == '!') return 0;
  TimeMachineRec& r = gRec;
  int32_t value = 0;
  if (field == kEditTempoChange || field == kEditNewTempo) {
    // Percent and BPM with four decimals: millionths and 1/10000 BPM.
    ParamDesc* desc = ValueKindDescriptor(kKindFixed4);
    int32_t unused = 0;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s", p);
    // Works on a copy of the text and writes the result to value. With four decimals, 5.25 percent
    // arrives as 52500.
    ValueKindText(desc)(1, buffer, desc, &unused, &value);
  } else {
    const long v = std::strtol(p, nullptr, 10);
    value = static_cast<int32_t>(std::clamp<long>(v, -2000000000L, 2000000000L));
  }
  switch (field) {
    case kEditTempoChange: r.tempoChange = value; break;
    case kEditNewLength: r.newLength = value; break;
    case kEditNewLengthTicks: r.newLengthTicks = value; break;
    case kEditNewTempo: r.newTempo = value; break;
    case kEditTranspose: r.transpose = std::clamp(value, -4800, 4800); break;
    case kEditOrigLengthAlt: r.origLengthAlt = value; break;
    case kEditOrigLength:
      // A typed source length stands for a region of that length.
      r.origLength = std::max(1, value);
      // Until this is set, ComputeTimeMachine stops early and the other fields are kept as typed
      // without being worked into each other.
      r.valid = 1;
      break;
    default: return 0;
  }
  ComputeTimeMachine(r, field, SongTempo());
  return 1;
}

// Changes the tempo of the song, not the record. The window picks up the new value at idle time,
// and a tempo below kMinTempo is refused.
int EnterSongTempo(const char* text) {
  uint8_t* song = CurrentSong();
  if (!song || !text) return 0;
  const char* p = text;
  while (*p == ' ') ++p;
  if (!*p || *p == '!') return 0;
  ParamDesc* desc = ValueKindDescriptor(kKindTempo);
  int32_t unused = 0, tempo = 0;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%s", p);
  ValueKindText(desc)(1, buffer, desc, &unused, &tempo);
  if (tempo < kMinTempo) return 0;
  ChangeTempo(tempo, SongWord(song, EngineSongField::Position));
  return 1;
}

// Turns the record into the puck's distance from the pad's centre. The full width stands for
// 600000 of tempo change and the full height for 970 cents, with higher pitch upwards. On a pad
// 130 wide, 100000 gives 21 pixels; the limit of 50 keeps the puck off the border.
void PadOffsets(const TimeMachineRec& r, int w, int h, int* dx, int* dy) {
  const int limitX = std::max(0, w / 2 - 15), limitY = std::max(0, h / 2 - 15);
  *dx = std::clamp(static_cast<int>(int64_t{r.tempoChange} * w / 600000), -limitX, limitX);
  *dy = std::clamp(static_cast<int>(-int64_t{r.transpose} * h / 970), -limitY, limitY);
}

void PadDragTo(TimeMachineRec& r, int x, int y, int w, int h, bool modifier) {
  if (modifier || w <= 0 || h <= 0) {
    r.tempoChange = 0;
    r.transpose = 0;
    return;
  }
  // The reverse of PadOffsets, cut to steps of 0.1 percent: 21 pixels right of the centre on a
  // width of 130 give 96923 and so 96000. The next line does the same in steps of 5 cents, where
  // 10 pixels up on a height of 130 give 74 and so 70.
  r.tempoChange = (x - w / 2) * 600000 / w / 1000 * 1000;
  r.transpose = (h / 2 - y) * 970 / h / 5 * 5;
}

void OpenTimeMachine(int n) {
  // Each opening takes the song's present tempo as the source tempo, replacing one derived from a
  // typed tick length.
  gRec.origTempo = SongTempo();
  OpenOrRaiseWindow(kTimeMachineClass, -1, 0x105);
  (void)n;
}

int TimeMachineCommand(int flags) {
  if (flags & 0x300) return CurrentSong() ? 1 : 0;
  if (!CurrentSong()) return 0;
  OpenTimeMachine(0);
  return 1;
}

int TimeMachineRowAt(int x, int y) {
  for (int row = 0; row < kRowCount; ++row)
    if (InLabelRowField(gPlaces[row], x, y)) return row;
  return -1;
}

int32_t TimeMachineClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument) {
  if (!view || !window) return 0;
  switch (reason) {
    case kReasonDraw: DrawTimeMachine(window); return 0;
    case kReasonClick:
      return ClickTimeMachine(window, static_cast<int16_t>(argument & 0xFFFF), static_cast<int16_t>((argument >> 16) & 0xFFFF));
    case kReasonIdle: {
      // The song tempo shown follows the song.
      const int32_t tempo = SongTempo();
      // shownPosition serves here as the tempo last shown, so the window is redrawn only when the
      // song's tempo has changed.
      if (view->shownPosition != tempo) {
        view->shownPosition = tempo;
        InvalidateRect(window->window, nullptr, FALSE);
      }
      return 0;
    }
    default: return 0;
  }
}
