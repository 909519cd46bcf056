/*
 * Builds titles for editor windows, zooms and scrolls them, saves them in the song's window table
 * and turns mouse positions into tracks, positions and launches. Kind, sequence, scroll and mode
 * bits live in one packed byte block, `state`, reached through the accessors. The zoom and
 * sequence-switching functions finish by dropping the cached scroll, directly or through
 * ResetWindowView. An arrange click flows from ArrangeClick through LaunchAtMouse, which finds the
 * row, the position and then the launch, to OpenLaunch on a double click. The current window, the
 * zoom history, the last hit track row and the open-window hook are shared by all windows.
 */
#include "kestrom/song/WindowState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/EventRows.h"
#include "kestrom/song/Marquee.h"
#include "kestrom/song/ParamBox.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/shell/ShellServices.h"
#include "host/user/Paint.h"
#include "host/kernel/Threads.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"

namespace {

// Ticks covered by one pixel for each horizontal zoom index. The values must stay ascending and
// nonzero: ZoomToRectangle takes the first one that fits as the closest view, and the position and
// zoom code divides by them.
constexpr int kHTicks[kHZoomCount] = {1,   2,   3,   4,   6,   8,   12,  16,  24,   32,   48,
                                      60,  80,  120, 160, 240, 320, 480, 640, 960, 1280, 1920};
// Row height in pixels for each vertical zoom index. Here a higher index means a closer view, the
// reverse of the horizontal table, so ZoomToRectangle scans this one from the top down. Heights
// are divisors too and must not be zero.
constexpr int kRowHeights[kVZoomCount] = {4,  5,  6,  7,  8,  9,  10, 11,  12,  13,  14,  15,  16,  17,  18,  19,
                                          20, 21, 27, 28, 32, 36, 42, 48, 56, 100, 130, 160, 190, 220, 255, 255};

EditorWindow* gCurrent = nullptr;
ZoomHistoryRec gHistory;
// Overwritten by each TrackAtY call and read back through LastTrackRow, so it describes only the
// latest row looked up, whichever window that was for.
TrackRowInfo gLastRow;
bool gNoSuffixes = false;

uint8_t* Song() { return CurrentSong(); }

// Sequence numbers are multiples of 4, with negative values meaning none. A slot that leads to the
// song's null object counts as empty. Callers here use this test before they dereference GetSeq,
// so it has to accept any integer.
bool SeqExists(int32_t sequence) {
  uint8_t* song = Song();
  if (!song || sequence < 0 || sequence % 4 != 0) return false;
  uint8_t* seq = GetSeq(sequence);
  return seq && seq != NullObject(song);
}

// A name of at most n characters with its trailing blanks removed.
std::string NameOf(const uint8_t* p, int n) {
  // The length is bounded because a name that fills its field may have no terminating zero.
  std::string s(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), static_cast<size_t>(n)));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string SeqName(int32_t sequence, int n) {
  if (!SeqExists(sequence)) return std::string();
  return NameOf(GetSeq(sequence) + SeqField::Name, n);
}

// The name a window shows for its sequence: a name starting with '*' stands
// for the name of the sequence's instrument.
std::string ShownSeqName(int32_t sequence) {
  std::string name = SeqName(sequence, kSeqNameLength);
  if (!name.empty() && name[0] == '*') {
    const int32_t instrument = SeqTrackInstrument(sequence);
    uint8_t* env = instrument >= 0 ? GetEnvObject(instrument) : nullptr;
    // The object's own size must reach past its 31 name bytes before they are read. A smaller
    // object, or no instrument at all, leaves the '*' name as it is.
    if (env && GetU16(env + EnvField::Size) >= EnvField::Name + 31) name = NameOf(env + EnvField::Name, 31);
  }
  return name;
}

// Without a song the constant stands in, so callers can still compare a sequence number with the
// result.
int32_t RootFolder() {
  uint8_t* song = Song();
  return song ? Get32(song + SongField::RootFolder) : kRootFolder;
}

bool IsEventList(uint16_t kind) { return kind == kEventListKindA || kind == kEventListKindB; }

// Ticks between the window's time origin and a song position.
int64_t TickOf(int32_t position) { return static_cast<int64_t>(position) >> 8; }

}  // namespace

// These accessors read and write the state block directly and keep no copy. When EntryToWindow
// replaces the block, kind, sequence and scroll therefore change together.
uint16_t EditorWindow::Kind() const { return GetU16(state + WinField::Kind); }
void EditorWindow::SetKind(uint16_t kind) { Put16(state + WinField::Kind, kind); }
uint16_t EditorWindow::SubKind() const { return GetU16(state + WinField::SubKind); }
void EditorWindow::SetSubKind(uint16_t kind) { Put16(state + WinField::SubKind, kind); }
int32_t EditorWindow::Seq() const { return Get32(state + WinField::Sequence); }
void EditorWindow::SetSeq(int32_t sequence) { Put32(state + WinField::Sequence, static_cast<uint32_t>(sequence)); }
int32_t EditorWindow::HScroll() const { return Get32(state + WinField::HScroll); }
int32_t EditorWindow::VScroll() const { return Get32(state + WinField::VScroll); }
void EditorWindow::SetHScroll(int32_t v) { Put32(state + WinField::HScroll, static_cast<uint32_t>(v)); }
void EditorWindow::SetVScroll(int32_t v) { Put32(state + WinField::VScroll, static_cast<uint32_t>(v)); }
// Only for these kinds is the Sequence field treated as a sequence to validate or to climb from.
// Other kinds join by carrying the kKindShowsSeq bit in their kind number.
bool EditorWindow::ShowsSeq() const {
  const uint16_t k = Kind();
  return k == kArrangeKind || k == kScoreKind || IsEventList(k) || (k & kKindShowsSeq) != 0;
}

EditorWindow*& CurrentEditorWindow() { return gCurrent; }

// Gives 0 when there is no current window or it shows no existing sequence. The mask drops the low
// byte, the fraction of a tick, so the result lies on a whole tick.
int32_t WindowSeqStart() {
  EditorWindow* w = gCurrent;
  if (!w || !w->ShowsSeq() || !SeqExists(w->Seq())) return 0;
  return GetSeqStart(w->Seq()) & ~0xFF;
}

// Bit 0x40 marks the cached horizontal scroll as set and bit 0x80 the vertical one. Only marked
// values are zeroed, then both marks are removed while the lower six bits survive. ResetWindowView
// sets both marks first to force a full reset.
void ResetCachedScroll(EditorWindow& window) {
  uint8_t& flags = window.state[WinField::CacheFlags];
  if (flags & 0x40) Put32(window.state + WinField::CachedH, 0);
  if (flags & 0x80) Put32(window.state + WinField::CachedV, 0);
  flags &= 0x3F;
}

// ---- Titles -------------------------------------------------------------------------

void ClearMemory(int n, char* buffer) {
  // A negative count would turn into a huge size in the cast, so it is treated as nothing to do.
  if (n > 0) std::memset(buffer, 0, static_cast<size_t>(n));
}

// Blanks are overwritten with zeros in place. Text that fills all n bytes without a trailing blank
// gets no terminator, so readers must keep bounding their length by n.
void TrimTrailingBlanks(int n, char* text) {
  int len = static_cast<int>(strnlen(text, static_cast<size_t>(std::max(n, 0))));
  while (len > 0 && text[len - 1] == ' ') text[--len] = '\0';
}

bool& NoNameSuffixes() { return gNoSuffixes; }

// The result holds at most 32 characters plus the terminator, so the buffer needs 33 bytes. The
// name gives way to the suffix: a 30-character name with "*created" keeps its first 24 characters.
// A name that already ends in the suffix is left alone, so repeated calls do not pile up.
void AppendSuffixOnce(char* name, const char* text) {
  if (gNoSuffixes) return;
  const size_t suffix = strnlen(text, 20);
  const size_t len = strnlen(name, 32);
  if (len >= suffix && std::memcmp(name + len - suffix, text, suffix) == 0) return;
  const size_t keep = std::min(len, 32 - suffix);
  std::memcpy(name + keep, text, suffix);
  name[keep + suffix] = '\0';
}

// The tail replaces everything from the first '*', or is appended when there is none: "Bass*1"
// with the tail "*2" becomes "Bass*2". At most n characters of the tail are taken, and the whole
// stays within limit characters, with the terminator written after them.
void SetTextTail(int limit, int n, char* text, const char* tail) {
  const int len = static_cast<int>(strnlen(text, static_cast<size_t>(limit)));
  const char* star = static_cast<const char*>(std::memchr(text, '*', static_cast<size_t>(len)));
  const int at = star ? static_cast<int>(star - text) : len;
  const int count = std::min({n, static_cast<int>(std::strlen(tail)), limit - at});
  if (count > 0) std::memcpy(text + at, tail, static_cast<size_t>(count));
  text[at + std::max(count, 0)] = '\0';
}

// A head longer than n is cut and its last kept character becomes '_' to show it: "Strings" with n
// = 4 before "Pad" gives "Str_Pad". Whatever no longer fits in limit is lost from the end of the
// old text.
void PrependText(int limit, int n, char* text, const char* head) {
  const int headLen = static_cast<int>(std::strlen(head));
  const bool cut = headLen > n;
  const int count = std::min(headLen, n);
  const int len = static_cast<int>(strnlen(text, static_cast<size_t>(limit)));
  const int kept = std::max(0, std::min(len, limit - count));
  // The old text must move before the head is written over its start, and memmove is needed
  // because the two ranges overlap.
  std::memmove(text + count, text, static_cast<size_t>(kept));
  std::memcpy(text, head, static_cast<size_t>(count));
  if (cut && count > 0) text[count - 1] = '_';
  text[std::min(limit, count + kept)] = '\0';
}

// The song's name is the name of its root folder. Leading blanks are dropped here, trailing ones
// already in NameOf, so a name of blanks comes back empty.
std::string WindowSongName() {
  if (!Song()) return std::string();
  const std::string name = SeqName(RootFolder(), kSeqNameLength);
  const size_t first = name.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : name.substr(first);
}

std::string AudioWindowTitle() { return WindowSongName(); }

// Kinds with a fixed or own name are handled first; the default branch composes sequence name,
// path of parent folders and a suffix for the kind. The result is also stored in window.title, so
// calling this has an effect even when the return value is ignored.
std::string BuildWindowTitle(EditorWindow& window) {
  const uint16_t kind = window.Kind();
  const uint8_t mode = window.state[WinField::Mode];
  const bool tempoMode = IsEventList(kind) && (mode & 0x01);
  std::string t;
  switch (kind) {
    case kPlugInKind:
      t = window.name + ((mode & 0x02) ? ":Effect" : ":Plug-In");
      break;
    case kAudioKind:
      t = window.name + ":Audio";
      break;
    case kFactoryKind:
      t = "Factory";
      break;
    case kEnvObjectWindowKind: {
      uint8_t* env = GetEnvObject(Get32(window.state + WinField::Object));
      if (env && GetU16(env + EnvField::Size) >= EnvField::Name + 31) t = NameOf(env + EnvField::Name, 31);
      break;
    }
    case kDataBlockListKind:
      t = (mode & 0x04) ? "Marker List" : window.name;
      break;
    case kStyleOverviewKind:
      t = WindowSongName().substr(0, 10) + ":" + " Style Overview";
      break;
    case kAudioWindowKind:
      t = AudioWindowTitle();
      break;
    default: {
      const int32_t seq = window.Seq();
      if (kind == kScoreKind && !SeqExists(seq)) {
        t = WindowSongName() + ": (Score)";
        break;
      }
      // An event list in tempo mode says so in front when it has no sequence, giving "Tempo " and
      // the song name. With a sequence the word becomes the suffix further down instead.
      if (tempoMode && !SeqExists(seq)) t = "Tempo ";
      if (SeqExists(seq)) {
        t += ShownSeqName(seq);
        int32_t p = GetParentSeq(seq);
        // Up to three parents are shown, each cut to 12 characters, and a further one turns into
        // dots: A inside B, C, D and E reads "A<B<C<D...". The path also ends at the root folder.
        // The level limit stops the loop even if parents formed a circle.
        for (int level = 0; p >= 0 && SeqExists(p); ++level) {
          if (level == 3) {
            t += "...";
            break;
          }
          t += "<" + SeqName(p, 12);
          if (p == RootFolder()) break;
          p = GetParentSeq(p);
        }
      } else {
        t += SeqName(RootFolder(), kSeqNameLength);
      }
      const char* suffix = nullptr;
      switch (kind) {
        case kTransportKindA:
        case kTransportKindB: suffix = "Transport"; break;
        case kEnvironmentKind: suffix = "Environment"; break;
        case kTextStylesKind: suffix = "Text Styles"; break;
        case kMixerKind: suffix = "Mixer"; break;
        case kArrangeKind:
          suffix = window.SubKind() == kMatrixSubKind  ? "(Matrix)"
                   : window.SubKind() == kHyperSubKind ? "(Hyper)"
                                                       : "Arrange";
          break;
        case kScoreKind: suffix = "Score"; break;
        default:
          if (tempoMode && SeqExists(seq)) suffix = "Tempo";
          break;
      }
      if (kind == kTransformKind) t = "Transform of " + t;
      if (suffix) t += std::string(" ") + suffix;
      break;
    }
  }
  // The cut comes after the suffix is added, so a long path loses the suffix first.
  if (t.size() > static_cast<size_t>(kWindowTitleMax)) t.resize(kWindowTitleMax);
  window.title = t;
  return t;
}

void UpdateWindowTitle(EditorWindow& window) {
  const std::string t = BuildWindowTitle(window);
  // A window without a record still gets its new title stored by BuildWindowTitle; only the call
  // on the real window is left out.
  if (window.record) SetWindowTitle(window.record, t.c_str());
}

// ---- Sequence -----------------------------------------------------------------------

int ValidateWindowSeq(EditorWindow& window, bool retitle) {
  if (!window.ShowsSeq()) return 0;
  const int32_t seq = window.Seq();
  // The root folder is accepted before any other test. It is also the fallback below, so a window
  // that has fallen back once is not reset and retitled again on the next call.
  if (seq == RootFolder() || (SeqExists(seq) && !IsSeqDetached(seq))) return 0;
  window.SetSeq(RootFolder());
  ResetCachedScroll(window);
  if (retitle) UpdateWindowTitle(window);
  return 1;
}

int FollowRememberedSeq(EditorWindow& window) {
  uint8_t* song = Song();
  const uint8_t links = window.state[WinField::Links];
  if (!song || !(links & 0x06)) return 0;
  // Bit 0x04 wins when both link bits are set. The bits choose which of the song's two remembered
  // sequences this window follows.
  int32_t target = Get32(song + ((links & 0x04) ? SongField::RememberedSeq2 : SongField::RememberedSeq1));
  if (!SeqExists(target) || target == window.Seq()) return 0;
  // An alias is replaced by the sequence it refers to, one step only. If that sequence does not
  // exist, the alias itself remains the target.
  const int32_t alias = GetSeqAlias(target);
  if (alias > 0 && SeqExists(alias)) target = alias;
  const uint16_t kind = window.Kind();
  // These windows can show a folder as well as a plain sequence. Any other window stays put when
  // the target is of the other sort, for example an arrange window with sub-kind 0 showing a
  // folder while the remembered sequence is not one.
  const bool mayChange = (kind == kArrangeKind && window.SubKind() != 0) || kind == kScoreKind || IsEventList(kind);
  if (SeqExists(window.Seq()) && IsFolder(window.Seq()) != IsFolder(target) && !mayChange) return 0;
  // Must come before SetSeq, because it measures from the start of the sequence the window still
  // shows.
  KeepViewOnSwitch(window, target);
  window.SetSeq(target);
  ResetCachedScroll(window);
  UpdateWindowTitle(window);
  return 1;
}

void KeepViewOnSwitch(EditorWindow& window, int32_t sequence) {
  if (window.Kind() != kArrangeKind || !SeqExists(window.Seq()) || !SeqExists(sequence)) return;
  // The scroll is shifted by the distance between the two starts, converted to pixels. Going from
  // a sequence at tick 0 to one at tick 960 with 4 ticks per pixel lowers the scroll by 240, so
  // 300 becomes 60.
  const int64_t delta = TickOf(GetSeqStart(sequence)) - TickOf(GetSeqStart(window.Seq()));
  window.SetHScroll(static_cast<int32_t>(window.HScroll() - delta / TicksPerPixel(window.HZoom())));
}

// ---- Zoom ---------------------------------------------------------------------------

int TicksPerPixel(int index) { return kHTicks[std::clamp(index, 0, kHZoomCount - 1)]; }

// Hyper windows add two pixels to each row. Row arithmetic should go through here and not through
// the table, or drawing and hit testing would drift apart by two pixels per row.
int RowHeight(const EditorWindow& window, int index) {
  const int h = kRowHeights[std::clamp(index, 0, kVZoomCount - 1)];
  return window.Kind() == kArrangeKind && window.SubKind() == kHyperSubKind ? h + 2 : h;
}

int MaxHZoom(const EditorWindow& window) { return window.Kind() == kMixerKind ? 3 : kHZoomCount - 1; }

// Together with MaxVZoom this holds a matrix window to indexes 5 to 12, which are rows of 9 to 16
// pixels.
int MinVZoom(const EditorWindow& window) {
  return window.Kind() == kArrangeKind && window.SubKind() == kMatrixSubKind ? 5 : 0;
}

int MaxVZoom(const EditorWindow& window) {
  const uint16_t kind = window.Kind();
  if (kind == kArrangeKind && window.SubKind() == kMatrixSubKind) return 12;
  switch (kind) {
    case 5: case 7: case kStyleOverviewKind: case kTextStylesKind: case 4115: return 2;
    case 30: case kDataBlockListKind: case kEventListKindA: case kEventListKindB: return 9;
    case kAudioWindowKind: return kVZoomCount - 1;  // the audio window keeps its own finer zoom
    case kMixerKind: return 3;
    case kScoreKind: return 10;
    default: return 30;
  }
}

// Returns 0 and leaves the scroll alone when the limit for the window kind is already reached. A
// negative anchorX asks for an anchor to be chosen here; otherwise the time under that pixel stays
// where it is.
int ZoomHorizontal(EditorWindow& window, int step, int anchorX) {
  const int old = window.HZoom();
  const int now = std::clamp(old + step, 0, MaxHZoom(window));
  if (now == old) return 0;
  if (anchorX < 0) {
    // The first selected event, else the song position, when it is visible.
    anchorX = 0;
    uint8_t* song = Song();
    int32_t position = -1;
    if (song && SeqExists(window.Seq())) {
      // Event positions count from the start of their sequence, so the start is added and the
      // folder origin taken off before the value is compared with the scroll.
      if (uint8_t* e = FindSelectedEvent(ObjectEvents(GetSeq(window.Seq())), 0x8000))
        position = (Get32(e) & ~0xFF) + GetSeqStart(window.Seq()) - Get32(song + SongField::FolderOrigin);
    }
    if (position < 0 && song) position = Get32(song + SongField::SongPosition);
    if (position >= 0) {
      // An anchor outside the visible width is ignored and the left edge is used, so zooming does
      // not jump to a distant selection.
      const int64_t x = TickOf(position) / TicksPerPixel(old) - window.HScroll();
      if (x >= 0 && x < window.viewWidth) anchorX = static_cast<int>(x);
    }
  }
  // The tick under the anchor has to be taken with the old zoom before the new one is set. Scroll
  // 100 and anchor 50 at 4 ticks per pixel give tick 600; at 6 ticks per pixel that is pixel 100,
  // so the scroll becomes 50.
  const int64_t tick = (static_cast<int64_t>(window.HScroll()) + anchorX) * TicksPerPixel(old);
  window.SetHZoom(now);
  window.SetHScroll(static_cast<int32_t>(std::max<int64_t>(0, tick / TicksPerPixel(now) - anchorX)));
  ResetCachedScroll(window);
  return 1;
}

int ZoomVertical(EditorWindow& window, int step, int anchorY, int rows) {
  const int old = window.VZoom();
  const int now = std::clamp(old + step, MinVZoom(window), MaxVZoom(window));
  if (now == old) return 0;
  if (anchorY < 0) anchorY = 0;
  const int hOld = RowHeight(window, old), hNew = RowHeight(window, now);
  // The row under the anchor and the relative place inside it are kept. Scroll 95 and anchor 10
  // with rows of 10 give row 10, offset 5; with rows of 11 that is 110 + 5 - 10, a scroll of 105.
  const int64_t content = static_cast<int64_t>(window.VScroll()) + anchorY;
  const int64_t row = content / hOld, within = content % hOld;
  int64_t scroll = row * hNew + within * hNew / hOld - anchorY;
  // The scroll may go no further than the point where the last row touches the bottom of the view,
  // and is 0 when all rows fit.
  const int64_t limit = std::max<int64_t>(0, static_cast<int64_t>(rows) * hNew - window.viewHeight);
  window.SetVZoom(now);
  window.SetVScroll(static_cast<int32_t>(std::clamp<int64_t>(scroll, 0, limit)));
  ResetCachedScroll(window);
  return 1;
}

// Bit 0 of `which` selects the horizontal zoom, bit 1 the vertical. Both indexes move by the same
// step, so a positive step means more ticks per pixel and also taller rows. Negative anchors let
// each function pick its own.
void ZoomBoth(EditorWindow& window, int step, int which, int rows) {
  if (which & 1) ZoomHorizontal(window, step, -1);
  if (which & 2) ZoomVertical(window, step, -1, rows);
}

// The first step is made before the button is tested, so even a very short click zooms once. The
// return value counts the steps that changed something, and the button is drawn released on every
// way out of the loop.
int ZoomButtonTrack(EditorWindow& window, int step, int which, int rows, const std::function<bool()>& held,
                    const std::function<void(bool)>& drawButton) {
  const auto down = held ? held : [] { return StillDown() != 0; };
  if (drawButton) drawButton(true);
  int steps = 0;
  do {
    const int h = window.HZoom(), v = window.VZoom();
    ZoomBoth(window, step, which, rows);
    if (window.HZoom() == h && window.VZoom() == v) break;  // at the end of the range
    ++steps;
    // Only the built-in mouse test is paced here; a caller that passes its own `held` sets the
    // pace itself.
    if (!held) Sleep(100);  // the repeat rate of a held button
  } while (down());
  if (drawButton) drawButton(false);
  return steps;
}

ZoomHistoryRec& ZoomHistory() { return gHistory; }

namespace {
ZoomStep StepOf(const EditorWindow& w) {
  ZoomStep s;
  s.hScroll = w.HScroll();
  s.vScroll = w.VScroll();
  s.hZoom = static_cast<uint8_t>(w.HZoom());
  s.vZoom = static_cast<uint8_t>(w.VZoom());
  return s;
}
void Restore(EditorWindow& w, const ZoomStep& s) {
  w.SetHScroll(s.hScroll);
  w.SetVScroll(s.vScroll);
  w.SetHZoom(s.hZoom);
  w.SetVZoom(s.vZoom);
  ResetCachedScroll(w);
}
}  // namespace

// Entries below the cursor are the views to step back to. One history serves all windows and
// remembers only the window kind, so a push from a window of another kind starts it afresh.
void ZoomHistoryPush(const EditorWindow& window) {
  ZoomHistoryRec& h = gHistory;
  if (h.kind != window.Kind()) {
    h.kind = window.Kind();
    h.count = 0;
    h.cursor = 0;
  }
  h.count = h.cursor;  // a push forgets the steps ahead
  // When the history is full the oldest view is shifted out to make room.
  if (h.count == kZoomHistorySize) {
    std::memmove(&h.entries[0], &h.entries[1], sizeof(ZoomStep) * (kZoomHistorySize - 1));
    --h.count;
  }
  h.entries[h.count++] = StepOf(window);
  h.cursor = h.count;
}

// Takes back the newest entry; the cursor is pulled down if it would otherwise point past the end.
void ZoomHistoryDrop() {
  ZoomHistoryRec& h = gHistory;
  if (h.count > 0) --h.count;
  h.cursor = std::min(h.cursor, h.count);
}

int ZoomHistoryStep(EditorWindow& window, bool back) {
  ZoomHistoryRec& h = gHistory;
  if (h.kind != window.Kind()) return 0;
  if (back) {
    if (h.cursor == 0) return 0;
    // The current view goes into the slot after the last entry without raising the count, so the
    // array needs one slot beyond kZoomHistorySize. With A and B pushed and C on screen, stepping
    // back shows B, then A; stepping forward shows B, then C out of that extra slot.
    if (h.cursor == h.count) h.entries[h.count] = StepOf(window);  // the view a step forward returns to
    Restore(window, h.entries[--h.cursor]);
    return 1;
  }
  if (h.cursor >= h.count) return 0;
  Restore(window, h.entries[++h.cursor]);
  return 1;
}

int ZoomToRectangle(EditorWindow& window, const ZoomRect& r, int rows) {
  const int width = std::abs(r.right - r.left), height = std::abs(r.bottom - r.top);
  // A drag under 16 pixels in both directions counts as a click and returns to the previous view.
  // It must not reach the push below, which would discard the steps ahead.
  if (width < 16 && height < 16) return ZoomHistoryStep(window, true);
  ZoomHistoryPush(window);
  const int left = std::min(r.left, r.right), top = std::min(r.top, r.bottom);
  // Start and span are taken in ticks while the old zoom is still set, as the pixels of the
  // rectangle mean nothing after the change.
  const int64_t startTick = (static_cast<int64_t>(window.HScroll()) + left) * TicksPerPixel(window.HZoom());
  const int64_t spanTicks = static_cast<int64_t>(std::max(width, 1)) * TicksPerPixel(window.HZoom());
  int h = MaxHZoom(window);
  // The first index that fits is the closest view, and the coarsest one remains if none fits. A
  // span of 2400 ticks in a view of 800 pixels fails at 2 ticks per pixel (1200 pixels) and fits
  // at 3 (800).
  for (int i = 0; i <= MaxHZoom(window); ++i) {
    if (spanTicks / TicksPerPixel(i) <= window.viewWidth) {
      h = i;
      break;
    }
  }
  const int oldRow = RowHeight(window, window.VZoom());
  const int64_t topContent = static_cast<int64_t>(window.VScroll()) + top;
  const int64_t firstRow = topContent / oldRow;
  // Whole rows are counted, at least one. A rectangle 60 pixels high over rows of 20 covers three
  // rows, and the loop below takes the tallest row size that lets three of them fit the view.
  const int shownRows = std::max(1, height / oldRow);
  int v = MinVZoom(window);
  for (int i = MaxVZoom(window); i >= MinVZoom(window); --i) {
    if (static_cast<int64_t>(RowHeight(window, i)) * shownRows <= window.viewHeight) {
      v = i;
      break;
    }
  }
  window.SetHZoom(h);
  window.SetVZoom(v);
  window.SetHScroll(static_cast<int32_t>(startTick / TicksPerPixel(h)));
  const int64_t limit = std::max<int64_t>(0, static_cast<int64_t>(rows) * RowHeight(window, v) - window.viewHeight);
  window.SetVScroll(static_cast<int32_t>(std::clamp<int64_t>(firstRow * RowHeight(window, v), 0, limit)));
  ResetCachedScroll(window);
  return 1;
}

// ---- Window entries -------------------------------------------------------------------

namespace {
namespace EntryField {
// Byte offsets inside a window entry of the song. The fields adjoin: the rectangle's four shorts
// end at 18, the five scroll values at 38, the two insets at 42. The state block is copied whole
// and has to end before ColumnWidth at 102.
enum : int {
  Value = 8,
  Rect = 10,
  Scroll = 18,
  Insets = 38,
  State = 42,
  ColumnWidth = 102,
  Word104 = 104,
  Word108 = 108,
  Word112 = 112,
  Word122 = 122,
  Short126 = 126,
};
}

// Accepts any number and gives null for negative or misaligned entries, empty slots and objects
// shorter than kWindowEntrySize. Callers can then use every EntryField offset without a further
// check.
uint8_t* EntryObjectOf(uint8_t* song, int32_t entry) {
  if (!song || entry < 0 || entry % 4 != 0) return nullptr;
  uint8_t* slot = TableEntryAddress(song, kWindowTable, entry);
  if (!slot) return nullptr;
  uint8_t* o = EntryObject(song, slot);
  if (!o || o == NullObject(song) || GetU16(o) < kWindowEntrySize) return nullptr;
  return o;
}
}  // namespace

// Writes the window to the given entry, or to a new one when that entry is unusable, so -1 asks
// for a new entry. Callers must keep the returned number, as it can differ from the one passed in.
// It is -1 on failure.
int32_t WindowToEntry(const EditorWindow* window, int32_t entry, int16_t value) {
  uint8_t* song = Song();
  if (!window) {
    AlertBox(1, "[3][No Window!][CANCEL]");
    return -1;
  }
  if (!song) return -1;
  uint8_t* o = EntryObjectOf(song, entry);
  if (!o) {
    StructLock();
    uint8_t* slot = NewWindowRecordSlot();
    StructUnlock();
    if (!slot) return -1;
    // The song pointer is fetched again after a slot was taken, and the slot is turned into an
    // entry number, which does not depend on where the song lies in memory.
    song = Song();
    entry = FindTableEntryOf(song, kWindowTable, EntryObject(song, slot));
    o = EntryObjectOf(song, entry);
    if (!o) return -1;
  }
  Put16(o + EntryField::Value, static_cast<uint16_t>(value));
  for (int i = 0; i < 4; ++i) Put16(o + EntryField::Rect + 2 * i, static_cast<uint16_t>(window->rect[i]));
  for (int i = 0; i < 5; ++i) Put32(o + EntryField::Scroll + 4 * i, static_cast<uint32_t>(window->scroll[i]));
  for (int i = 0; i < 2; ++i) Put16(o + EntryField::Insets + 2 * i, static_cast<uint16_t>(window->insets[i]));
  std::memcpy(o + EntryField::State, window->state, kWindowStateSize);
  // Limiting the width to 255 matters for reading back: EntryToWindow takes 256 and more as the
  // old unit, so a stored 300 would return as 1.
  Put16(o + EntryField::ColumnWidth, static_cast<uint16_t>(std::clamp(window->columnWidth, 0, 255)));
  Put32(o + EntryField::Word104, static_cast<uint32_t>(window->word104));
  Put32(o + EntryField::Word108, static_cast<uint32_t>(window->word108));
  Put32(o + EntryField::Word112, static_cast<uint32_t>(window->word112));
  Put32(o + EntryField::Word122, static_cast<uint32_t>(window->word122));
  Put16(o + EntryField::Short126, static_cast<uint16_t>(window->short126));
  return entry;
}

// An unusable entry leaves the window untouched. The Value field is not copied back;
// FindWindowEntry is what reads it.
void EntryToWindow(int32_t entry, EditorWindow& window) {
  uint8_t* o = EntryObjectOf(Song(), entry);
  if (!o) return;
  for (int i = 0; i < 4; ++i) window.rect[i] = Get16(o + EntryField::Rect + 2 * i);
  for (int i = 0; i < 5; ++i) window.scroll[i] = Get32(o + EntryField::Scroll + 4 * i);
  for (int i = 0; i < 2; ++i) window.insets[i] = Get16(o + EntryField::Insets + 2 * i);
  std::memcpy(window.state, o + EntryField::State, kWindowStateSize);
  // Old songs kept the column width in units of 1/256.
  const int16_t width = Get16(o + EntryField::ColumnWidth);
  if (width < 0) {
    window.columnWidth = 0;
    window.defaultInset = 50;
  } else if (width >= 256) {
    // A stored 5120 becomes a width of 20 and sets the default inset to 40. From 10240 upward, a
    // width of 40 or more, the default inset keeps its earlier value.
    window.columnWidth = width / 256;
    if (width < 10240) window.defaultInset = 40;
  } else {
    window.columnWidth = width;
  }
  window.word104 = Get32(o + EntryField::Word104);
  window.word108 = Get32(o + EntryField::Word108);
  window.word112 = Get32(o + EntryField::Word112);
  window.word122 = Get32(o + EntryField::Word122);
  window.short126 = Get16(o + EntryField::Short126);
}

int32_t FindWindowEntry(uint8_t* song, int kind, int32_t sequence, int x, int y, int value) {
  if (!song) return -1;
  const int32_t size = TableSizeOf(song, kWindowTable);
  for (int32_t n = 0; n < size; n += 4) {
    uint8_t* o = EntryObjectOf(song, n);
    if (!o) continue;
    const uint16_t k = GetU16(o + EntryField::State + WinField::Kind);
    // Bit 0x8000 in `kind` matches windows of every kind, as -1 does for the sequence. The
    // position has no such wildcard and must match exactly.
    if (!(kind & 0x8000) && k != kind) continue;
    if (sequence != -1 && Get32(o + EntryField::State + WinField::Sequence) != sequence) continue;
    if (Get16(o + EntryField::Rect) != x || Get16(o + EntryField::Rect + 2) != y) continue;
    const int16_t v = Get16(o + EntryField::Value);
    // A wanted value of -1 accepts any entry, -2 accepts entries with a negative value, and others
    // must be equal. The lowest matching entry is returned.
    if (value == -1 || (value == -2 && v < 0) || v == value) return n;
  }
  return -1;
}

// ---- Track rows and launches --------------------------------------------------------

int TrackAtY(const EditorWindow& window, int y) {
  const int h = RowHeight(window, window.VZoom());
  const int top = window.contentTop - window.VScroll();
  const int count = SeqExists(window.Seq()) ? std::max(1, GetTrackCount(window.Seq())) : 1;
  // Tracks count from 1. With the first row at y = 40 and rows of 20, y = 85 is track 3. A y above
  // the rows gives track 1 and one below gives the last track, so a caller that needs a real hit
  // must compare y with the row stored in gLastRow.
  int track = y < top ? 1 : (y - top) / h + 1;
  track = std::min(track, count);
  gLastRow.top = top + (track - 1) * h;
  gLastRow.height = h;
  gLastRow.minHeight = RowHeight(window, MinVZoom(window));
  return track;
}

const TrackRowInfo& LastTrackRow() { return gLastRow; }

int TrackRowY(const EditorWindow& window, int track) {
  return window.contentTop - window.VScroll() + (track - 1) * RowHeight(window, window.VZoom());
}

// `y` must already be the top of row `track`; later rows are placed by adding the row height. Rows
// are visited until one would start at or below the bottom of the view, so a partly visible last
// row is included. The count is returned even without a callback.
int ForEachTrackRow(const EditorWindow& window, int y, int32_t folder, const TrackRowCallback& callback, int track) {
  if (!SeqExists(folder)) return 0;
  const int count = GetTrackCount(folder);
  const int h = RowHeight(window, window.VZoom());
  const int bottom = window.contentTop + window.viewHeight;
  int visited = 0;
  for (int t = std::max(track, 1); t <= count && y < bottom; ++t, y += h) {
    if (callback) callback(t, y, h);
    ++visited;
  }
  return visited;
}

namespace {
// A launch stores its track negated, so -3 at byte 14 means track 3.
bool OnTrack(const uint8_t* e, int track) { return IsLaunchEvent(e) && -Get16(e + 14) == track; }
}  // namespace

// Covers launches whose loop flag, bit 0x02 of byte 5, is set and that still sound at the position
// through looping. Of several candidates the one starting last wins.
uint8_t* FindLaunchAtPos(uint8_t* list, int32_t position, int track) {
  uint8_t* found = nullptr;
  for (uint8_t* e = FirstHead(list); e && Get32(e) < kEndCell; e = NextEvent(e)) {
    const int32_t start = Get32(e) & ~0xFF;
    // The early exit relies on the list being sorted by position.
    if (start >= position) break;
    if (!OnTrack(e, track) || !(e[5] & 0x02)) continue;
    const int32_t loop = Get32(e + 6);  // minus the distance to the loop's end
    // The loop field is a negative distance, so subtracting it moves forward: start 0x1000 with
    // loop -0x800 ends at 0x1800. A launch with no loop end reaches any position, and 64 bits keep
    // the sum from overflowing.
    const int64_t end = loop == static_cast<int32_t>(kNoLoopEnd) ? INT64_MAX : static_cast<int64_t>(start) - loop;
    if (end > position) found = e;
  }
  return found;
}

// A launch whose own length covers the position takes precedence; looped repeats are searched only
// if there is none. The start belongs to the launch and the end does not, so where two launches
// touch, the later one is found.
uint8_t* LaunchAtPos(uint8_t* list, int32_t position, int track) {
  uint8_t* found = nullptr;
  for (uint8_t* e = FirstHead(list); e && Get32(e) < kEndCell; e = NextEvent(e)) {
    const int32_t start = Get32(e) & ~0xFF;
    if (start > position) break;
    if (OnTrack(e, track) && static_cast<int64_t>(start) + GetEventLength(e) > position) found = e;
  }
  return found ? found : FindLaunchAtPos(list, position, track);
}

// ---- Views and clicks ----------------------------------------------------------------

namespace {
std::function<void(uint16_t, int32_t)> gOpenWindow;
uint16_t gPreferredKind = kEventListKindA;
constexpr int kResizeZone = 3;  // pixels at the bottom of a track row that resize it
}  // namespace

std::function<void(uint16_t, int32_t)>& OpenEditorWindowHook() { return gOpenWindow; }
uint16_t& PreferredEditorKind() { return gPreferredKind; }

// A pixel becomes a tick through scroll and zoom, then a position by a shift of 8 bits. Scroll
// 100, x 20 and 4 ticks per pixel give tick 480, position 122880, before the shift between
// sequence start and folder origin. Results below 0 become 0.
int32_t PositionAtX(const EditorWindow& window, int x) {
  uint8_t* song = Song();
  const int64_t tick = (static_cast<int64_t>(window.HScroll()) + x) * TicksPerPixel(window.HZoom());
  int64_t position = tick << 8;
  if (song && SeqExists(window.Seq()))
    position += Get32(song + SongField::FolderOrigin) - static_cast<int64_t>(GetSeqStart(window.Seq()));
  return static_cast<int32_t>(std::clamp<int64_t>(position, 0, 0x7EF10000));
}

// The reverse of PositionAtX, rounded to a pixel. The result may lie left or right of the view,
// and callers have to allow for that.
int XOfPosition(const EditorWindow& window, int32_t position) {
  uint8_t* song = Song();
  int64_t p = position;
  if (song && SeqExists(window.Seq()))
    p += static_cast<int64_t>(GetSeqStart(window.Seq())) - Get32(song + SongField::FolderOrigin);
  return static_cast<int>((p >> 8) / TicksPerPixel(window.HZoom()) - window.HScroll());
}

// A negative mode resets the internal state without touching title or screen. Mode 0 also redraws
// the parameter box of an arrange window and repaints without erasing; a positive mode repaints
// with the background erased.
void ResetWindowView(EditorWindow& window, int mode) {
  if (mode >= 0) UpdateWindowTitle(window);
  if (window.ShowsSeq() && SeqExists(window.Seq())) CollectLaunchParams(window.Seq(), nullptr);
  window.state[WinField::CacheFlags] |= 0xC0;
  ResetCachedScroll(window);
  SelectionMemory() = {nullptr, nullptr};
  if (mode < 0) return;
  if (mode == 0 && window.Kind() == kArrangeKind) RedrawParamBox(0);
  if (window.record && window.record->window) InvalidateRect(window.record->window, nullptr, mode > 0);
}

int WindowGoUp(EditorWindow& window) {
  const uint16_t kind = window.Kind();
  int changed = 0;
  if (kind == kDataBlockListKind) {
    // In the data-block list this bit switches between the marker list and a single block.
    // OpenLaunch clears it to show a block.
    window.state[WinField::Mode] ^= 0x04;
    changed = 1;
  } else if (window.ShowsSeq() && SeqExists(window.Seq())) {
    const int32_t parent = GetParentSeq(window.Seq());
    if (parent >= 0 && SeqExists(parent)) {
      // The view is adjusted while the window still holds the old sequence, whose start is needed
      // for the shift.
      KeepViewOnSwitch(window, parent);
      window.SetSeq(parent);
      ResetWindowView(window, 0);
      changed = 1;
    }
  }
  if (changed) UpdateWindowTitle(window);
  PostUpdateEx(1034, nullptr, window.Seq(), nullptr, nullptr);
  return changed;
}

// Gives -1 for a null event, an event that is no launch, a missing sequence and an alias, the last
// with an alert. OpenLaunch depends on this to stop before it switches a window.
int32_t SeqOfLaunchChecked(const uint8_t* e) {
  if (!e || e[0] != kStatusLaunch) return -1;
  const int32_t seq = Get16(e + 12);
  if (!SeqExists(seq)) return -1;
  if (GetSeqAlias(seq) != 0) {
    AlertBox(1, "[1][This version doesn't support Aliases!][Cancel]");
    return -1;
  }
  return seq;
}

int OpenLaunch(EditorWindow& window, const uint8_t* event, bool newWindow, bool newArrange) {
  if (window.Kind() == kDataBlockListKind && event && event[0] == kStatusDataBlock) {
    // The data-block list shows the referenced block.
    Put32(window.state + WinField::Object, static_cast<uint32_t>(Get16(event + 12)));
    window.state[WinField::Mode] &= static_cast<uint8_t>(~0x04);
    UpdateWindowTitle(window);
    return 1;
  }
  const int32_t seq = SeqOfLaunchChecked(event);
  if (seq < 0) return 0;
  const bool folder = IsFolder(seq);
  const uint16_t kind = window.Kind();
  // The new-arrange request counts only for folders. For a plain sequence it is passed over, and
  // `newWindow` decides what happens.
  if (newArrange && folder) {
    if (gOpenWindow) gOpenWindow(kArrangeKind, seq);
  } else if (newWindow) {
    const uint16_t k = IsEventList(kind) && folder ? static_cast<uint16_t>(kEventListKindA) : gPreferredKind;
    if (gOpenWindow) gOpenWindow(k, seq);
  } else {
    // An arrange window with sub-kind 0 switches in place only to a folder. A plain sequence
    // opened from it goes to the preferred editor through the hook, while event lists and other
    // arrange sub-kinds take either.
    const bool mayChange = (kind == kArrangeKind && window.SubKind() != 0) || IsEventList(kind) ||
                           (kind == kArrangeKind && folder);
    if ((kind == kArrangeKind || IsEventList(kind)) && mayChange) {
      KeepViewOnSwitch(window, seq);
      window.SetSeq(seq);
      ResetWindowView(window, 1);
    } else if (gOpenWindow) {
      gOpenWindow(gPreferredKind, seq);
    }
  }
  PostUpdateEx(1034, nullptr, seq, nullptr, nullptr);
  return 1;
}

uint8_t* LaunchAtMouse(EditorWindow& window, int32_t folder, const ArrangeMouse& m) {
  if (!SeqExists(folder) || m.buttonHeld) return nullptr;
  const int track = TrackAtY(window, m.y);
  const TrackRowInfo& row = LastTrackRow();
  // TrackAtY returns the nearest track even for a y outside the rows, so the row is checked here.
  // The bottom three pixels are left for resizing: a row from 40 with height 20 accepts y from 40
  // to 56.
  if (m.y < row.top || m.y >= row.top + row.height - kResizeZone) return nullptr;
  uint8_t* launch = LaunchAtPos(ObjectEvents(GetSeq(folder)), PositionAtX(window, m.x), track);
  if (!launch) return nullptr;
  uint8_t* song = Song();
  // The launch is held as an offset across SelectEvent and rebuilt from the current song address,
  // so the pointer stays right if the song block moves.
  const ptrdiff_t at = launch - song;
  SelectEvent(kSeqTable, folder, launch, m.modifiers, false);
  launch = Song() + at;
  if (m.clickCount > 1) OpenLaunch(window, launch, false, false);
  return launch;
}

uint8_t* InsertLaunchByClick(int32_t folder, int track, int32_t position) {
  if (!Song() || !SeqExists(folder)) return nullptr;
  SetUndoLabel("Insert");
  // Undo data is taken before anything is changed; if that fails, the song is left as it was and
  // nothing is inserted.
  if (MakeUndoOne(kUndoAudioAndLaunches, folder) != 0) return nullptr;
  DeselectEvents(ObjectEvents(GetSeq(folder)));
  uint8_t* launch = InsertNewLaunch(folder, position, -1, track, true);
  if (!launch) return nullptr;
  const int32_t seq = Get16(launch + 12);
  // The new sequence is named after the track's instrument.
  char name[kSeqNameLength + 1] = {};
  if (uint8_t* t = GetTrackEntry(folder, -Get16(launch + 14))) {
    uint8_t* env = GetEnvObject(GetU16(t + 6));
    if (env && GetU16(env + EnvField::Size) >= EnvField::Name + 31)
      std::memcpy(name, env + EnvField::Name, strnlen(reinterpret_cast<char*>(env + EnvField::Name), 31));
  }
  TrimTrailingBlanks(kSeqNameLength, name);
  // With no instrument name to start from, the name is just "*created". Its leading '*' makes
  // ShownSeqName look for an instrument name again.
  AppendSuffixOnce(name, "*created");
  uint8_t* s = GetSeq(seq);
  // The whole field is cleared first so that no bytes of an earlier, longer name remain behind the
  // new one.
  std::memset(s + SeqField::Name, 0, kSeqNameLength);
  std::memcpy(s + SeqField::Name, name, strnlen(name, kSeqNameLength));
  launch[5] |= 0x80;
  return launch;
}

// The order of the tests decides what a click means: song position line, tool with its own
// handler, insert tool, launch under the mouse, double click on no launch, and last the marquee.
int ArrangeClick(EditorWindow& window, const ArrangeMouse& m, MarqueeDescription* marquee) {
  uint8_t* song = Song();
  const int32_t folder = window.Seq();
  if (!song || !SeqExists(folder)) return kClickNothing;
  const int tool = window.state[WinField::Tool];
  // Only tool 0 can grab the song position line, within two pixels either side. This comes before
  // the launch search, so the line can be dragged even where it crosses a launch.
  if (tool == 0 && std::abs(m.x - XOfPosition(window, Get32(song + SongField::SongPosition))) <= 2)
    return kClickPositionDrag;
  if (tool == kToolOwnHandler) return kClickToolHandler;
  if (tool == kInsertTool) {
    if (m.modifiers & kMarqueeModifier) {
      // The modifier that turned the insert click into a marquee is removed before it is passed
      // on. The marquee call at the end hands over the modifiers unchanged.
      if (marquee) MarqueeSelect(*marquee, nullptr, m.modifiers & ~kMarqueeModifier);
      return kClickMarquee;
    }
    const int track = TrackAtY(window, m.y);
    const int32_t position = QuantizeToGrid(PositionAtX(window, m.x), 0);
    return InsertLaunchByClick(folder, track, position) ? kClickInserted : kClickNothing;
  }
  // Zooming skips the launch search, so a rectangle can begin on top of a launch without selecting
  // it.
  const bool zoom = (m.modifiers & kMarqueeModifier) || tool == kZoomTool;
  uint8_t* hit = zoom ? nullptr : LaunchAtMouse(window, folder, m);
  if (hit) return kClickSelected;
  if (m.clickCount > 1) return WindowGoUp(window) ? kClickWentUp : kClickNothing;
  // The marquee result is returned even when no description was given and nothing was run.
  if (marquee) MarqueeSelect(*marquee, nullptr, m.modifiers);
  return kClickMarquee;
}

namespace {
std::string gGraphicsVersion = "Graphics engine 1.0";
std::string gEffectsVersion = "Effects library 1.0";
}  // namespace

// A reference is returned so that the text shown in the about alert can be replaced from outside.
std::string& GraphicsVersionText() { return gGraphicsVersion; }
std::string& EffectsVersionText() { return gEffectsVersion; }

int16_t ShowAboutAlert() {
  char text[256];
  std::snprintf(text, sizeof text, "[0][^P|by Quarn|Sequencer build %d, Score build %d, Audio build %d|^0|^1][OK]",
                kSequencerBuild, kScoreBuild, kAudioBuild);
  // The parameters fill the ^0 and ^1 places in the text and must be set before the alert runs.
  // They are cleared afterwards so that a later alert does not pick them up.
  SetAlertParams(gGraphicsVersion.c_str(), gEffectsVersion.c_str(), nullptr, nullptr);
  const int16_t answer = AlertBox(1, text);
  SetAlertParams(nullptr, nullptr, nullptr, nullptr);
  return answer;
}
