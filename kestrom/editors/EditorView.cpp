/*
 * Runs the edit commands, switch buttons, sequence following and event audition shared by the
 * editor windows. A command picks its view with CommandView, makes that view's sequence and a
 * temporary EditorWindow current through ViewScope, then branches on the view's class word,
 * because tempo, signature, marker and environment lists are edited through other tables than a
 * sequence's events. A failed undo step stops a cut, paste or quantize before it changes events.
 * Audition, quantize and follow state are file-level variables shared by the views, so one
 * auditioned note sounds at a time. AuditionPeriodic has to be called regularly, since nothing
 * else ends that note by time.
 */
#include "kestrom/editors/EditorView.h"

#include "kestrom/editors/EventListView.h"
#include "kestrom/audiofiles/AudioWindow.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/engine/MidiInput.h"
#include "kestrom/engine/RecordSetup.h"
#include "kestrom/song/EventRows.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/LaunchProcessing.h"
#include "kestrom/song/ParamBox.h"
#include "kestrom/song/Quantize.h"
#include "kestrom/song/Selection.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongPosition.h"
#include "kestrom/song/TaskQueue.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/WindowState.h"

// The arrange window's Clear falls back to deleting the record track.
int DeleteTrackCommand(int flags);

namespace {

constexpr uint16_t kArrangeWord = 0x7049;
constexpr uint16_t kMatrixWord = 0x7042;
constexpr uint16_t kHyperWord = 0x7043;
constexpr uint16_t kTempoGraphicWord = 0x7059;
constexpr uint16_t kTextWindowWord = 0x009C;
constexpr uint16_t kSignatureListWord = 0x0022;
constexpr uint16_t kTempoListWord = 0x208B;
constexpr uint16_t kEnvironmentListWord = 0x1010;
// These two are single bits tested inside a class word, not whole words. The arrange, matrix,
// hyper and tempo graphic words carry 0x4000; 0x208B and 0x009C carry 0x80.
constexpr uint16_t kKindTimeAxisFlag = 0x4000;
constexpr uint16_t kKindListFlag = 0x80;

uint8_t* Song() { return CurrentSongIfValid(); }

bool SongPlays() {
  uint8_t* s = Song();
  return s && SongByte(s, EngineSongField::PlayFlag) != 0;
}

bool SongRecords() {
  uint8_t* s = Song();
  return s && (SongByte(s, EngineSongField::MidiRecord) != 0 || SongByte(s, EngineSongField::AudioRecording) != 0);
}

// Null for an unusable number, so callers that walk the list test it first.
uint8_t* SeqList(int32_t n) { return SeqUsable(n) ? ObjectEvents(GetSeq(n)) : nullptr; }

bool gSavedCatch = false;
bool gHold = false;
bool gSuppressed = false;
AuditionState gAudition;
PendingEditAudition gPending;
// Starts at -1 and becomes 1 when ScheduleDeferredUpdate asks for a refresh.
int gTempoPending = -1;
uint32_t gResync = 0;
int gRecordingClear = 0;
int gQuantize = 0;
bool gFollowDisabled = false;
FollowSearchState gFollow;

// The event templates by status nibble 0x7 .. 0xF; the note template's
// length cell in the slot of 0x9.
uint8_t gTemplates[16][6] = {};
// Set once, so later calls do not overwrite the values that RememberEventTemplate has stored.
bool gTemplatesMade = false;

// Fills slots 7 to 15, each indexed by its status nibble: byte 0 holds the status, byte 5 the
// first data value, byte 4 the second. Slot 11, for example, becomes status 0xB0 with 7 in byte 5
// and 127 in byte 4.
void MakeTemplates() {
  if (gTemplatesMade) return;
  gTemplatesMade = true;
  // The event lists' type buttons create these: Meta 50, note 60 at 80,
  // poly pressure on 64, controller 7 at 127, program 0, pressure 0, bend
  // centre, SysEx 4.
  const uint8_t firsts[16] = {0, 0, 0, 0, 0, 0, 0, 50, 60, 0, 64, 7, 0, 0, 0, 4};
  const uint8_t seconds[16] = {0, 0, 0, 0, 0, 0, 0, 0, 80, 0, 0, 127, 0, 0, 64, 0};
  for (int n = 7; n <= 15; ++n) {
    uint8_t* t = gTemplates[n];
    Put32(t, static_cast<uint32_t>(kBar1 | (n << 4)));
    t[4] = seconds[n];
    t[5] = firsts[n];
  }
  // The loop left status 0x80 in slot 8, but notes carry 0x90. Slot 9 is no event of its own, so
  // its first four bytes are replaced by the default length cell; both lines must follow the loop.
  gTemplates[8][0] = 0x90;
  Put32(gTemplates[9], kDefaultNoteLengthCell);
}

// The sequence the window's list shows.
int32_t ListSeq(EditorView* view) { return view ? view->sequence : -1; }

}  // namespace

// ---- The window the commands work on ------------------------------------------------------

bool IsEditorView(const EditorView* view) { return view && (view->classWord & kShowsSequence); }

// The current view wins over the front one; a view that shows no sequence is passed over, and null
// means there is nothing to work on.
EditorView* CommandView() {
  EditorView* v = CurrentView();
  if (IsEditorView(v)) return v;
  v = FrontView();
  return IsEditorView(v) ? v : nullptr;
}

// Walks the program windows on each call and gives null when none of them holds the view, so
// callers test the result before invalidating.
WindowRec* WindowOfView(const EditorView* view) {
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
    if (WindowView(w) == view) return w;
  return nullptr;
}

// A view without a sequence counts as showing the root folder here, whereas ListSeq hands on the
// raw negative number. ClearWindowSelection relies on that raw value to recognise the song-level
// Clear.
int32_t ViewSequence(const EditorView* view) {
  if (!view) return -1;
  return view->sequence >= 0 ? view->sequence : kRootFolder;
}

// Owns the temporary EditorWindow as well as the old state, because the global pointer refers to
// it for as long as the scope lives.
struct ViewScope::Saved {
  CurrentSequenceState sequence;
  EditorWindow window;
  EditorWindow* previous = nullptr;
};

// Both globals are saved before the null test, so the destructor can restore them even when no
// view was given and nothing was switched.
ViewScope::ViewScope(EditorView* view) : saved_(new Saved) {
  saved_->sequence = CurrentSequence();
  saved_->previous = CurrentEditorWindow();
  if (!view) return;
  const int32_t seq = ViewSequence(view);
  CurrentSequence().number = seq;
  CurrentSequence().object = SeqUsable(seq) ? GetSeq(seq) : nullptr;
  // The temporary window is a copy of the view's zoom, tool and kind. The destructor does not
  // write it back, so a change made to it during a command is lost with the scope.
  EditorWindow& w = saved_->window;
  w.SetKind(view->classWord);
  w.SetSeq(seq);
  w.SetHZoom(view->editor.hZoom);
  w.SetVZoom(view->editor.vZoom);
  w.state[WinField::Tool] = view->editor.tool;
  w.record = WindowOfView(view);
  CurrentEditorWindow() = &w;
}

// The pointer is put back before the Saved block is deleted, otherwise the global would refer to
// freed memory. Scopes may nest, as each restores what it found.
ViewScope::~ViewScope() {
  CurrentSequence() = saved_->sequence;
  CurrentEditorWindow() = saved_->previous;
  delete saved_;
}

// ---- Switches --------------------------------------------------------------------------------

void ClearWindowFlag() {
  // Changes the bit alone; SetWindowCatch is the variant that also repaints.
  if (EditorView* v = CurrentView()) v->editor.viewFlags &= static_cast<uint8_t>(~kCatch);
}

// Returns early when the switch already stands as asked, which spares a repaint on repeated calls,
// for example during scrolling.
void SetWindowCatch(EditorView* view, bool on) {
  if (!view || ((view->editor.viewFlags & kCatch) != 0) == on) return;
  view->editor.viewFlags = static_cast<uint8_t>(on ? view->editor.viewFlags | kCatch : view->editor.viewFlags & ~kCatch);
  if (WindowRec* w = WindowOfView(view)) {
    // Only the left strip of paramWidth pixels is invalidated, at least one pixel wide; the height
    // of 32000 simply reaches past the bottom of the window.
    RECT r{0, 0, std::max<int>(view->editor.paramWidth, 1), 32000};
    InvalidateRect(w->window, &r, FALSE);
  }
}

// There is one slot, not one per view: a second save overwrites the first, and a save without a
// current view stores false.
void SaveWindowCatch() {
  EditorView* v = CurrentView();
  gSavedCatch = v && (v->editor.viewFlags & kCatch);
}

void RestoreWindowCatch() {
  if (EditorView* v = CurrentView()) SetWindowCatch(v, gSavedCatch);
}

void ClearCatchWhilePlaying(EditorView* view) {
  if (view && SongPlays()) SetWindowCatch(view, false);
}

// 0x1056 lacks the 0x4000 bit, so that window kind has to be named separately.
void UpdateWindowFlagOnPlay(EditorView* view) {
  if (view && ((view->classWord & kKindTimeAxisFlag) || view->classWord == 0x1056)) ClearCatchWhilePlaying(view);
}

void ClearCatchOnScroll(EditorView* view) {
  if (view && (view->classWord & kKindListFlag)) ClearCatchWhilePlaying(view);
}

void CatchButtonClick(EditorView* view) {
  (void)view;
  // The flag itself was already toggled by ClickWindowSwitchButtons; this only tells the rest of
  // the program.
  updates::PostSongMessage(281);
}

// A single click drops ContentLink and keeps the Link bit that the caller has just toggled. A
// double click replaces Link by ContentLink, so the two are not left set together.
void LinkButtonClick(EditorView* view, bool doubleClick) {
  if (!view) return;
  uint8_t& f = view->editor.viewFlags;
  if (!doubleClick) {
    f &= static_cast<uint8_t>(~kContentLink);
    return;
  }
  // Text windows keep the single-click result.
  const int n = view->classWord & kClassNumberMask;
  if (n == 16 || n == 28) return;
  f = static_cast<uint8_t>((f | kLink | kContentLink) & ~kLink);
}

// StepInsert has been toggled by the caller on a single click, which then only loses StepChange. A
// double click sets StepChange and removes StepInsert, making the two modes exclusive.
void InButtonClick(EditorView* view, bool doubleClick) {
  if (!view) return;
  uint8_t& f = view->editor.viewFlags;
  if (!doubleClick) {
    f &= static_cast<uint8_t>(~kStepChange);
  } else {
    f = static_cast<uint8_t>((f | kStepChange) & ~kStepInsert);
  }
  // The input ring is emptied and the held notes forgotten.
  uint8_t cell[6];
  uint8_t port = 0;
  GetInputEvent(4711, cell, &port);
}

namespace {

// The offsets count from the strip's top left corner, and mask holds the flag bits that light the
// button.
struct ButtonPlace {
  SwitchButton button;
  int dx, dy;
  uint8_t mask;
};

bool ListWithoutLinks(const EditorView* view) {
  return view->classWord == kSignatureListWord || view->classWord == kTempoListWord ||
         (view->editor.listMode & 0x01);
}

// Drawing and hit testing both take their layout from here, so a button that is not drawn cannot
// be clicked. Catch is on top, Link one step below, In and Out side by side two steps below; the
// environment list has no buttons at all.
std::vector<ButtonPlace> ButtonPlaces(const EditorView* view) {
  if (view->classWord == kEnvironmentListWord) return {};
  std::vector<ButtonPlace> places{{kCatchButton, 0, 0, kCatchMask}};
  if (!ListWithoutLinks(view)) {
    places.push_back({kLinkButton, 0, kSwitchButtonStep, kLinkMask});
    places.push_back({kInButton, 0, 2 * kSwitchButtonStep, kInMask});
    places.push_back({kOutButton, kSwitchButtonStep, 2 * kSwitchButtonStep, kOutMask});
  }
  return places;
}

const char* ButtonLabel(SwitchButton b) {
  switch (b) {
    case kCatchButton: return "C";
    case kLinkButton: return "L";
    case kInButton: return "In";
    default: return "Out";
  }
}

}  // namespace

void DrawWindowSwitchButtons(EditorView* view, int x, int y) {
  if (!view) return;
  const uint8_t f = view->editor.viewFlags;
  for (const ButtonPlace& p : ButtonPlaces(view)) {
    bool bright = (f & p.mask) != 0;
    // StepChange lights In by itself, since a double click clears StepInsert when it sets
    // StepChange.
    if (p.button == kInButton && (f & kStepChange)) bright = true;
    const COLORREF back = bright ? RGB(0xF0, 0xC0, 0x20) : RGB(0x90, 0x90, 0x98);
    const int bx = x + p.dx, by = y + p.dy;
    PaintRectInColor(bx, by, kSwitchButtonSize, kSwitchButtonSize, back);
    PushPortForeColor();
    SetForeColor(RGB(0x30, 0x30, 0x30));
    FrameRectOut(bx + 1, by + 1, kSwitchButtonSize - 2, kSwitchButtonSize - 2);
    PopPortForeColor();
    const char* label = ButtonLabel(p.button);
    const int tw = StringWidth(label);
    // Half of the space left over goes on each side, which centres the label in the button both
    // ways.
    DrawStringInColors(bx + (kSwitchButtonSize - tw) / 2, by + (kSwitchButtonSize - Port().cellHeight) / 2, label,
                       RGB(0, 0, 0), back);
    // ContentLink: a small mark in the middle of Link.
    if (p.button == kLinkButton && (f & kContentLink))
      PaintRectInColor(bx + kSwitchButtonSize / 2 - 2, by + kSwitchButtonSize - 6, 4, 3, RGB(0xC0, 0, 0));
  }
}

// The right and bottom edges are exclusive, so a point exactly kSwitchButtonSize from a button's
// origin is outside it.
SwitchButton SwitchButtonAt(const EditorView* view, int x, int y, int px, int py) {
  if (!view) return kNoSwitchButton;
  for (const ButtonPlace& p : ButtonPlaces(view))
    if (px >= x + p.dx && px < x + p.dx + kSwitchButtonSize && py >= y + p.dy && py < y + p.dy + kSwitchButtonSize)
      return p.button;
  return kNoSwitchButton;
}

// Returns 1 when the click hit a button and was used up, 0 when the caller should go on with it.
// The toggle comes before the button's own handler, which corrects the flags it finds.
int ClickWindowSwitchButtons(EditorView* view, int x, int y, int px, int py, bool doubleClick) {
  const SwitchButton b = SwitchButtonAt(view, x, y, px, py);
  if (b == kNoSwitchButton) return 0;
  uint8_t& f = view->editor.viewFlags;
  // Indexed by the button's value, so the order catch, link, in, out must agree with SwitchButton.
  // For Link and In the toggle is narrowed to kLink and kStepInsert, leaving the double-click bits
  // to the handlers.
  static constexpr uint8_t kMasks[4] = {kCatchMask, kLinkMask, kInMask, kOutMask};
  // A double click's second press comes after the first's toggle: the
  // framework's toggle is done once per click.
  if (!doubleClick) f ^= kMasks[b] & (b == kLinkButton ? kLink : b == kInButton ? kStepInsert : kMasks[b]);
  switch (b) {
    case kCatchButton: CatchButtonClick(view); break;
    case kLinkButton: LinkButtonClick(view, doubleClick); break;
    case kInButton: InButtonClick(view, doubleClick); break;
    default: break;
  }
  // The whole window is invalidated because a switch can change more than its own button.
  if (WindowRec* w = WindowOfView(view)) InvalidateRect(w->window, nullptr, FALSE);
  return 1;
}

// ---- Link ------------------------------------------------------------------------------------

int32_t ResolveLinkedSequence(EditorView* view, const updates::UpdateMessage& m, int aliasOption) {
  // A message from the view itself or its window is ignored, otherwise a linked view would react
  // to its own changes.
  if (!view || !m.target || m.target == view || m.target == WindowOfView(view) || m.code == 1026 ||
      !(view->classWord & kShowsSequence))
    return kNoSequenceChange;
  const uint8_t f = view->editor.viewFlags;
  const int32_t own = view->sequence;
  // The plain Link rule: take the sequence number the message carries, unless it is zero, negative
  // or already shown.
  auto rule2 = [&]() -> int32_t {
    if (m.number == own || m.number <= 0) return kNoSequenceChange;
    return m.number;
  };
  // With Link alone the message's number decides. Everything below serves ContentLink, which looks
  // inside the selected event instead.
  if ((f & kLink) && !(f & kContentLink)) return rule2();
  if (m.code == 1034) return kNoSequenceChange;
  const uint8_t* event = static_cast<const uint8_t*>(m.object);
  uint8_t* song = Song();
  // The range test must stand before IsSelected, which reads the event: a pointer outside the used
  // part of the song is rejected without being read.
  if (!event || !song || event < song || event >= UsedEnd(song) || !IsSelected(event)) return kNoSequenceChange;
  if (!(f & kContentLink)) return kNoSequenceChange;
  // Stays -1 for events that launch nothing, which makes usable false and falls back to the
  // message's number. Region launches count only when bit 0 of aliasOption is set.
  int32_t launched = -1;
  if (event[0] == kStatusLaunch || (event[0] == kStatusRegionLaunch && (aliasOption & 1)))
    launched = GetLaunchSeq(event);
  // A matrix or hyper window shown as an arrange view takes any sequence.
  const bool arrangeKind = view->classWord == kArrangeWord && view->subViewKind == 0;
  // An arrange view can show folders only, so a launched ordinary sequence is not followed there.
  const bool usable = launched > 0 && SeqUsable(launched) && (!arrangeKind || IsFolder(launched));
  if (!usable) return rule2();
  int32_t target = launched;
  // An alias is replaced by the sequence it stands for: if launched is 12 and its alias number is
  // 8, the view goes to 8.
  const int32_t alias = GetSeqAlias(launched);
  if (alias > 0 && SeqUsable(alias)) target = alias;
  if (target != own) return target;
  // The content is already on show. Only when Link is set as well may the message's own number
  // still move the view.
  return (f & kLink) ? rule2() : kNoSequenceChange;
}

// Passes 0 as the option, so region launches are not followed through this entry.
int32_t LinkedSequenceOf(EditorView* view, const updates::UpdateMessage& message) {
  return ResolveLinkedSequence(view, message, 0);
}

// Gives -1 when not recording, while paused, or for a view without ContentLink. A null view skips
// the link test and asks about the recording alone.
int32_t RecordingSequenceFor(EditorView* view) {
  uint8_t* s = Song();
  if (!s || !SongRecords() || SongByte(s, EngineSongField::PauseFlag)) return -1;
  if (view && !(view->editor.viewFlags & kContentLink)) return -1;
  return LastRecordedSequence();
}

bool& FollowIntoNextDisabled() { return gFollowDisabled; }
FollowSearchState& FollowSearch() { return gFollow; }

// The search includes cell itself, so a caller going on after a hit must pass NextEvent of it.
// Launches store their track negated: track 5 is found as -5 at offset 14. The test accepts the
// whole 0x20 status group, not only kStatusLaunch.
uint8_t* NextLaunchOfSeq(uint8_t* cell, int n) {
  for (uint8_t* e = cell ? FirstHead(cell) : nullptr; e; e = NextEvent(e))
    if ((e[0] & 0xF0) == 0x20 && -Get16(e + 14) == n) return e;
  return nullptr;
}

// Finds the sequence on the same track that lies under the song position, for a view that follows
// the song. Zero means stay where you are, both on failure and when the sequence found is the one
// already shown. Bit 0 of kinds admits folders, bit 1 ordinary sequences.
int32_t FindSequenceAtSongPosition(EditorView* view, int restart, int kinds) {
  uint8_t* song = Song();
  if (!song || !view || gFollowDisabled) return 0;
  const int32_t seq = view->sequence;
  if (!SeqUsable(seq)) return 0;
  const int32_t position = SongWord(song, EngineSongField::Position) & kPositionMask;
  const int32_t length = GetSeqLength(seq);
  if (!restart) {
    // Without restart the search runs only once the position has passed the sequence's end, and
    // only for sequences longer than 61440 ticks. A position before the start gives a negative
    // value, which is below length and returns too.
    const int64_t inside = int64_t{position} - GetSeqStart(seq) - kBar1;
    if (inside < length || length <= 61440) return 0;
    // Spaces out the searches for one sequence: after the countdown is set to 7, six calls return
    // here and the seventh searches again. Another sequence is searched at once.
    if (gFollow.sequence == seq && --gFollow.countdown > 0) return 0;
  }
  gFollow.countdown = 7;
  gFollow.sequence = seq;
  uint8_t* launch = FindParentLaunch(seq);
  if (!launch) return 0;
  // FoundParent takes no argument and reports on the FindParentLaunch just made, so no other
  // parent search may come between the two.
  const int32_t folder = FoundParent();
  const int track = -Get16(launch + 14);
  int32_t at = position;
  // A restart during play looks 10240 ticks ahead of the song position.
  if (restart && SongPlays()) at += 10240;
  // Positions relative to the folder.
  const int32_t folderAt = at - GetSeqStart(folder) - kBar1 + Get32(song + SongField::FolderOrigin);
  uint8_t* list = SeqList(folder);
  if (!list) return 0;
  // A restart scans the folder from its beginning; otherwise only launches after the present one
  // are considered, so the view moves forward in the list.
  uint8_t* from = restart ? list : NextEvent(launch);
  uint8_t* lastBefore = nullptr;
  uint8_t* firstOnTrack = nullptr;
  for (uint8_t* e = NextLaunchOfSeq(from, track); e; e = NextLaunchOfSeq(NextEvent(e), track)) {
    if (e[0] != kStatusLaunch) continue;
    const int32_t n = Get16(e + 12);
    // Aliases are passed over, as are launches of unusable sequences.
    if (!SeqUsable(n) || GetSeqAlias(n) > 0) continue;
    const bool folderLaunch = IsFolder(n);
    if (folderLaunch ? !(kinds & 1) : !(kinds & 2)) continue;
    if (!firstOnTrack) firstOnTrack = e;
    const int32_t start = Get32(e) & kPositionMask;
    // The end is exclusive: with two launches back to back, the position on the joint belongs to
    // the second.
    if (start <= folderAt && folderAt < start + GetSeqLength(n)) {
      lastBefore = e;
      return n != seq ? n : 0;
    }
    if (start <= folderAt) lastBefore = e;
  }
  if (!restart || !SongPlays()) return 0;
  // No launch covers the position, so a restart during play takes the last one in the list that
  // starts at or before it, else the first on the track. With launches at 1000 to 2000 and 5000 to
  // 6000, position 3000 picks the first by lastBefore and position 500 picks it by firstOnTrack.
  uint8_t* chosen = lastBefore ? lastBefore : firstOnTrack;
  if (!chosen) return 0;
  const int32_t n = Get16(chosen + 12);
  return n != seq ? n : 0;
}

// ---- Audition --------------------------------------------------------------------------------

AuditionState& Audition() { return gAudition; }
bool& AuditionHoldRequest() { return gHold; }
bool& AuditionSuppressed() { return gSuppressed; }
PendingEditAudition& PendingAudition() { return gPending; }

// Ends the note still sounding, then plays event through the instrument of its sequence. A null
// event just ends the note, which is how AuditionPeriodic uses it.
void AuditionEvent(const uint8_t* event, int32_t sequence) {
  AuditionState& a = gAudition;
  const bool hold = gHold;
  // The request holds for one call and is cleared before the early returns, so it cannot leak into
  // a later audition.
  gHold = false;
  if (a.sounding) {
    // Sent with velocity 0 to the object that got the note-on; this must precede the routing
    // below, which may replace a.object.
    if (!gSuppressed && a.object >= 0) PlayEventOnObject(a.object, 0, nullptr, a.status, a.pitch, 0, 0);
    a.sounding = false;
    a.offTime = 0;
  }
  // A negative first word marks a continuation cell rather than the head of an event, and such a
  // cell cannot be played.
  if (!event || Get32(event) < 0) return;
  EditorView* view = CurrentView();
  if (view && !(view->editor.viewFlags & kMidiOut)) return;
  if (event[0] == kStatusMeta && EventData1(event) == 49) return;
  // The instrument is looked up again only when the sequence changes, for folders, or after a call
  // with a negative sequence, which sets forceRouting for the next one.
  if (sequence != a.routedSequence || IsFolder(sequence) || a.forceRouting) {
    kestrom::WaitEngineIdle();
    a.object = EffectiveLaunchParams(sequence < 0 ? kRootFolder : sequence).instrument;
    a.routedSequence = sequence;
    ++a.routings;
  }
  a.forceRouting = sequence < 0;
  const uint8_t status = event[0];
  if ((status & 0xF0) == kStatusNote && EventData2(event) > 0) {
    const uint8_t* second = event + kCellSize;
    const uint32_t word = GetU32(second);
    // A second cell with the high bit set and 0xFE in its low byte marks a note that is not
    // sounded; the return comes before the note-on.
    const bool playable = !((word & 0x80000000u) && (word & 0xFF) == 0xFE);
    if (!playable) return;
    a.sounding = true;
    a.status = status;
    a.pitch = EventData1(event);
    if (hold) {
      // -1 means sound until the mouse buttons are up, as AuditionPeriodic reads it.
      a.offTime = -1;
    } else {
      // The length is stored negated with the ticks above the low byte: 0xFFFF1000 negated is
      // 0xF000, and shifted down by 8 gives 240 ticks. A second cell without the high bit counts
      // as length 0.
      const int32_t length = (word & 0x80000000u) ? static_cast<int32_t>(-static_cast<int32_t>(word) & ~0xFF) : 0;
      const int32_t start = Get32(event) & kPositionMask;
      (void)start;
      // The note's length in milliseconds at the song tempo, in 5 ms ticks.
      const int64_t ms = TicksToMicroseconds(length >> 8, SongWord(Song(), EngineSongField::Tempo)) / 1000;
      // 500 ms gives 100 ticks plus one; the extra tick keeps the rounded-down division from
      // cutting the note short.
      a.offTime = static_cast<int32_t>(SysTicks() + ms / 5 + 1);
    }
  }
  if (gSuppressed || a.object < 0) return;
  // Channel messages go out as status and two data bytes, while from SysEx upwards the event
  // itself is passed, since its data does not fit in them.
  if (status < kStatusSysEx)
    PlayEventOnObject(a.object, 0, nullptr, status, EventData1(event), EventData2(event), 0);
  else
    PlayEventOnObject(a.object, 0, event, 0, 0, 0, 0);
}

void AuditionPeriodic() {
  const AuditionState& a = gAudition;
  if (!a.sounding || a.offTime == 0) return;
  // The signed difference survives a wrap of the tick counter: at tick 3 an off time of 0xFFFFFFFE
  // is 5 ticks past, where a plain comparison would keep the note on.
  if (a.offTime == -1 ? GetMouseButtons() == 0 : static_cast<int32_t>(SysTicks() - static_cast<uint32_t>(a.offTime)) >= 0)
    AuditionEvent(nullptr, 0);
}

// Keeps only the second data byte, and for notes the length cell, so the next created event takes
// its velocity or value from the last one. The first data byte stays at its default.
void RememberEventTemplate(const uint8_t* event) {
  if (!event || Get32(event) < 0) return;
  MakeTemplates();
  int n = (event[0] >> 4) & 0xF;
  if (n < 7) return;
  // Slot 9 holds the length cell, so a note with status nibble 9 uses slot 8.
  if (n == 9) n = 8;
  gTemplates[n][4] = event[4];
  if ((event[0] & 0xF0) == kStatusNote) {
    const int32_t second = Get32(event + kCellSize);
    // Only a second word with the high bit set is a length cell; anything else leaves the
    // remembered length alone.
    if (second < 0) Put32(gTemplates[9], static_cast<uint32_t>(second));
  }
}

// Does not return null: a null event gives the note template and nibbles below 7 give slot 7. The
// pointer leads into the shared table, so writing through it changes the template itself.
uint8_t* EventTemplateFor(const uint8_t* event) {
  MakeTemplates();
  int n = event ? (event[0] >> 4) & 0xF : 8;
  if (n < 7) n = 7;
  if (n == 9) n = 8;
  return gTemplates[n];
}

// The request is dropped after one call, even when a drag with the button held keeps it silent.
void AuditionPendingEdit() {
  PendingEditAudition& p = gPending;
  if (!p.event) return;
  if (!(GetMouseButtons() && p.dragging)) AuditionEvent(p.event, p.sequence);
  p = PendingEditAudition{};
}

// ---- Deferred tempo refresh --------------------------------------------------------------

int& TempoListPendingChange() { return gTempoPending; }
uint32_t& AudioResyncRequest() { return gResync; }

void ScheduleDeferredUpdate() {
  gTempoPending = 1;
  // At 5 ms a tick, 400 ticks put the resync two seconds ahead; each further tempo edit moves it
  // on again.
  gResync = SysTicks() + 400;
}

// ---- Commands ------------------------------------------------------------------------------

namespace {

bool IsSignatureList(const EditorView* v) { return v->classWord == kSignatureListWord; }
bool IsMarkerList(const EditorView* v) { return (v->byte107 & 0x20) != 0; }
bool IsTempoList(const EditorView* v) { return (v->editor.listMode & 0x01) || v->classWord == kTempoListWord; }
bool IsEnvironmentList(const EditorView* v) { return v->classWord == kEnvironmentListWord; }

// Runs a command on the command view with the view's sequence current.
template <typename F>
int OnView(int flags, F run) {
  // Flag 0x100 only asks whether the command could run, and 0x200 answers 0; neither runs it or
  // opens a scope. The scope must outlive run, because the song functions it calls can use the
  // current sequence and window.
  EditorView* v = CommandView();
  if (flags & 0x100) return v && Song() ? 1 : 0;
  if (flags & 0x200) return 0;
  if (!v || !Song()) return 0;
  ViewScope scope(v);
  return run(v);
}

}  // namespace

// Returns 1 when the undo step could not be made, and callers then give up the edit. The marker
// test comes before the tempo test, so a view matching both uses the marker table.
int MakeWindowUndo(EditorView* view, int32_t sequence) {
  if (view && IsMarkerList(view)) return MakeUndoOne(kUndoTable22, 4) != 0 ? 1 : 0;
  if (view && IsTempoList(view)) return MakeUndoOne(kUndoTempo, 0) != 0 ? 1 : 0;
  return MakeUndoOne(kUndoAudioAndLaunches, sequence) != 0 ? 1 : 0;
}

int EditUndo(int flags) {
  if (flags & 0x200) return 0;
  const bool something = Song() && UndoState().type >= kUndoSeq;
  if (flags & 0x100) return something ? 1 : 0;
  if (!something) return 0;
  PerformUndo();
  // The pending audition holds a raw event pointer, which may no longer point at the same event
  // once the undo has rewritten the song.
  gPending = PendingEditAudition{};
  // The next field edit opens an undo step of its own.
  ResetEditMemory();
  return 1;
}

int EditCut(int flags) {
  if (flags & 0x100) return CommandView() && Song() ? 1 : 0;
  if (flags & 0x200) return 0;
  EditorView* v = CommandView();
  if (!v) {
    AlertBox(1, "[1][No Window found][ABORT]");
    return 0;
  }
  // Opened by hand rather than through OnView, because a missing window raises an alert here
  // instead of returning quietly.
  ViewScope scope(v);
  const int32_t seq = ListSeq(v);
  SetUndoLabel("Cut");
  if (IsSignatureList(v)) {
    if (MakeUndoOne(kUndoGlobal, seq) != 0) return 0;
    return CutToClipboard(kClipGlobal, seq) == 0;
  }
  if (IsMarkerList(v)) {
    if (MakeUndoOne(kUndoTable22, 4) != 0) return 0;
    return CutToClipboard(kClipTable22, 4) == 0;
  }
  if (MakeWindowUndo(v, seq)) return 0;
  const int type = IsTempoList(v) ? kClipTempo : IsEnvironmentList(v) ? kClipEnvironment : kClipEvents;
  // The second argument follows the type: tempo events have no sequence and pass 0. CutToClipboard
  // returns 0 on success, which the comparison turns into 1 for the command.
  return CutToClipboard(type, IsTempoList(v) ? 0 : seq) == 0;
}

// Takes no undo step since the song stays unchanged. The marker table is addressed with 4 and
// tempo with 0, as in the other commands.
int EditCopy(int flags) {
  return OnView(flags, [](EditorView* v) {
    const int32_t seq = ListSeq(v);
    const int type = IsTempoList(v) ? kClipTempo : IsEnvironmentList(v) ? kClipEnvironment
                     : IsMarkerList(v) ? kClipTable22 : IsSignatureList(v) ? kClipGlobal : kClipEvents;
    return CopyToClipboard(type, type == kClipTempo ? 0 : type == kClipTable22 ? 4 : seq) == 0 ? 1 : 0;
  });
}

int PasteIntoWindow(EditorView* v, bool atOriginal) {
  uint8_t* song = Song();
  if (!v || !song) return 0;
  const int32_t seq = ListSeq(v);
  if (IsSignatureList(v)) {
    if (MakeUndoOne(kUndoGlobal, seq) != 0) return 0;
    return PasteFromClipboard(kClipGlobal, seq, -1, 0) >= 0;
  }
  if (IsMarkerList(v)) {
    if (MakeUndoOne(kUndoTable22, 4) != 0) return 0;
    return PasteFromClipboard(kClipTable22, 4, -1, 0) >= 0;
  }
  if (IsEnvironmentList(v)) return PasteFromClipboard(kClipEnvironment, seq, -1, 0) >= 0;
  if (MakeWindowUndo(v, seq)) return 0;
  // -1 leaves the position to the paste itself; it stays so for a paste at the original place and
  // for window kinds not named below. The song position is then not moved afterwards either.
  int32_t position = -1;
  int track = 0;
  const int32_t songPosition = SongWord(song, EngineSongField::Position);
  if (!atOriginal) {
    if (v->classWord == kMatrixWord || v->classWord == kHyperWord || v->classWord == kTempoGraphicWord) {
      position = QuantizePosition(songPosition, GetSeqStart(seq), 2051);
    } else if (v->classWord == kArrangeWord) {
      position = QuantizePosition(songPosition, GetSeqStart(seq), 2);
      // The record track receives the objects only if it lies in the folder shown; otherwise track
      // stays 0.
      if (Get16(song + SongField::RecordFolder) == seq) track = Get16(song + SongField::RecordTrack);
    }
  }
  const int type = IsTempoList(v) ? kClipTempo : kClipEvents;
  const int result = PasteFromClipboard(type, type == kClipTempo ? 0 : seq, position, track);
  if (result < 0) return 0;
  // A paste into a folder changes its launches, so they are brought up to date before the message
  // makes views read them.
  if (IsFolder(seq)) UpdateLaunches(seq);
  updates::PostUpdateMessage(1076, v, seq, 0, nullptr, nullptr, 0);
  if (EditorHooks& h = HooksOfKind(v->classWord); h.scrollToEvent)
    h.scrollToEvent(v, FindSelectedEvent(SeqList(seq), 0x8000));
  if (position >= 0 && !SongPlays() && v->classWord != kTempoGraphicWord) {
    // The song position moves on by the pasted selection's extent.
    uint8_t* list = SeqList(seq);
    int32_t end = 0;
    for (uint8_t* e = list ? FirstHead(list) : nullptr; e; e = NextEvent(e))
      if (IsSelected(e)) end = std::max(end, (Get32(e) & kPositionMask) + std::max(0, EventLengthIfAny(e)));
    if (end > 0) {
      int32_t to = end;
      if (IsFolder(seq)) to = end - Get32(song + SongField::FolderOrigin) + kBar1 + GetSeqStart(seq);
      SetSongPosition(QuantizePosition(to, 0, v->classWord == kArrangeWord ? 2 : 2051), 0);
    }
  }
  return 1;
}

int EditPaste(int flags) {
  return OnView(flags, [](EditorView* v) { return PasteIntoWindow(v, false); });
}

int EditPasteAtOriginal(int flags) {
  return OnView(flags, [](EditorView* v) { return PasteIntoWindow(v, true); });
}

// While this is above zero, a Clear in the arrange window neither deletes recorded files nor falls
// back to deleting the track.
int& RecordingClearCounter() { return gRecordingClear; }

// Chooses the table by window kind, and the special lists return before any sequence is touched.
// The result is nonzero when something was cleared.
int ClearWindowSelection(int32_t seq, uint16_t kind, int tempoFlag) {
  uint8_t* song = Song();
  if (!song) return 0;
  SetUndoLabel("Clear");
  if (kind == kTextWindowWord) {
    if (MakeUndoOne(kUndoTable22, 4) != 0) return 0;
    DeleteEvents(22, 4, 1);
    PostUpdateEx(1073, nullptr, -1, nullptr, nullptr);
    return 1;
  }
  if (kind == kSignatureListWord) {
    if (MakeUndoOne(kUndoGlobal, 0) != 0) return 0;
    DeleteEvents(kGlobalListTable, 0, 1);
    PostUpdateEx(1040, nullptr, -1, nullptr, nullptr);
    return 1;
  }
  if (kind == kEnvironmentListWord) return DeleteEvents(kEnvTable, seq, 1) > 0;
  if (tempoFlag || kind == kTempoListWord) {
    if (MakeUndoOne(kUndoTempo, 0) != 0) return 0;
    DeleteEvents(kTempoTable, 0, 1);
    // The refresh after a tempo change is put off, so a run of edits pushes it back instead of
    // repeating it.
    ScheduleDeferredUpdate();
    return 1;
  }
  if (seq < 1) {
    // The song-level Clear: the selected objects of every folder.
    if (MakeUndoOne(kUndoLaunches, kRootFolder) != 0) return 0;
    return DeleteWithLaunchedSeqs(kRootFolder, true, false, false) > 0;
  }
  if (kind == kArrangeWord) {
    // Newly recorded files among the selection may go from the disk first.
    const int32_t recorded = SongRecords() || gRecordingClear > 0 ? 0 : DeleteRecordedFiles(seq);
    // Must be asked after DeleteRecordedFiles, which may already have taken the selected objects
    // away. If it did, the Clear is finished; if nothing was selected to begin with, the record
    // track is the target.
    const bool anySelected = FindSelectedEvent(SeqList(seq), 0x8000) != nullptr;
    if (!anySelected) {
      if (recorded > 0) return 1;
      if (SongRecords() || gRecordingClear > 0) return 0;
      return DeleteTrackCommand(0);
    }
  }
  if (MakeUndoOne(kUndoAudioAndLaunches, seq) != 0) return 0;
  const int deleted = DeleteWithLaunchedSeqs(seq, true, false, false);
  // Removing objects changes the folder's launch data, so both calls follow the deletion.
  if (IsFolder(seq)) {
    CollectLaunchParams(seq, nullptr);
    UpdateLaunches(seq);
  }
  return deleted > 0;
}

int EditClear(int flags) {
  return OnView(flags, [](EditorView* v) {
    return ClearWindowSelection(ListSeq(v), v->classWord, IsTempoList(v) ? 1 : 0);
  });
}

int DeleteClickedEvent(uint8_t* event, int32_t seq) {
  EditorView* v = CommandView();
  if (!v || !event) return 0;
  SetUndoLabel("Delete");
  // Clearing works on the selection, so the clicked event joins it; other events already selected
  // are deleted along with it.
  if (!IsSelected(event)) event[5] |= 0x80;
  if (MakeWindowUndo(v, seq)) return 0;
  SetUndoLabel("Delete");
  const int done = ClearWindowSelection(seq, v->classWord, IsTempoList(v) ? 1 : 0);
  WaitMouseUpIdle();
  return done;
}

int& ProgramQuantizeValue() { return gQuantize; }

// The parameter box's quantize entry of the arrange (ArrangeFunctions).
int EditBoxParameter(int index, int mode, int32_t value);

// op 0 applies the present value again, 1 and 2 step it up or down, and 3 applies 0 once without
// storing it.
int QuantizeWindowSeq(int op) {
  EditorView* v = CommandView();
  if (!v || !Song()) return 0;
  ViewScope scope(v);
  // These two kinds keep a value in the view; the others share gQuantize.
  const bool ownValue = v->classWord == 0x2081 || v->classWord == kMatrixWord;
  int current = ownValue ? v->editor.quantizeNumber : gQuantize;
  const int before = current;
  if (op == 1) ++current;
  if (op == 2) --current;
  if (op == 3) current = 0;
  // A value from 1 up refers to sequence 4 times that number. Stepping from 3 to 4 needs sequence
  // 16, and if that is unusable the value wraps round to -6.
  if (current >= 1 && !SeqUsable(4 * current)) current = -6;
  if (op != 3) {
    if (ownValue) v->editor.quantizeNumber = static_cast<int16_t>(current);
    gQuantize = current;
  }
  const int32_t seq = ListSeq(v);
  int result = 0;
  if (v->classWord == 0x2081 || v->classWord == kMatrixWord || v->classWord == kHyperWord) {
    SetUndoLabel("Quantize");
    if (!MakeWindowUndo(v, seq)) {
      QuantizeSeq(seq, current, 0);
      updates::PostUpdateMessage(1076, v, seq, 0, nullptr, nullptr, 0);
      result = 1;
    }
  } else if (v->classWord == kArrangeWord) {
    result = EditBoxParameter(0, 0x100, current);
  }
  if (op == 3) {
    // De-quantize leaves the window's value as it was.
    if (ownValue) v->editor.quantizeNumber = static_cast<int16_t>(before);
    gQuantize = ownValue ? gQuantize : before;
  }
  return result;
}

int QuantizeAgain(int flags) {
  if (flags & 0x100) return CommandView() && Song() ? 1 : 0;
  if (flags & 0x200) return 0;
  return QuantizeWindowSeq(0);
}

int DeQuantize(int flags) {
  if (flags & 0x100) return CommandView() && Song() ? 1 : 0;
  if (flags & 0x200) return 0;
  return QuantizeWindowSeq(3);
}

// Starts at the first selected event, or at the song position when nothing is selected, and adds
// what lies from there on. Returns how many events were newly selected.
int SelectAllFollowing(EditorView* v) {
  uint8_t* song = Song();
  const int32_t seq = ListSeq(v);
  uint8_t* list = SeqList(seq);
  if (!song || !list) return 0;
  int32_t from;
  if (uint8_t* first = FindSelectedEvent(list, 0x8000)) {
    from = Get32(first) & kPositionMask;
  } else {
    from = SongWord(song, EngineSongField::Position) - GetSeqStart(seq);
    // Folder positions are shifted by the folder origin, so the song position is converted before
    // it is compared with the events.
    if (IsFolder(seq)) from += Get32(song + SongField::FolderOrigin) - kBar1;
  }
  int changed = 0, selected = 0;
  uint8_t* only = nullptr;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e)) {
    if ((Get32(e) & kPositionMask) < from || IsSelected(e)) {
      if (IsSelected(e)) ++selected;
      continue;
    }
    e[5] |= 0x80;
    ++changed;
    ++selected;
    only = e;
  }
  // The message names an event only if it is the single one selected; with several, views get null
  // and must look at the list.
  if (changed) updates::PostUpdateMessage(1075, v, seq, 0, selected == 1 ? only : nullptr, nullptr, 0);
  return changed;
}

int SelectAllFollowingCommand(int flags) {
  return OnView(flags, [](EditorView* v) { return SelectAllFollowing(v); });
}

int ScrollToSelection(EditorView* v) {
  if (!v) return 0;
  // Catch goes off first, or the running song would scroll the view away from the selection again.
  if (SongPlays()) SetWindowCatch(v, false);
  EditorHooks& h = HooksOfKind(v->classWord);
  if (!h.scrollToEvent) return 0;
  // The hook is handed null when nothing is selected.
  h.scrollToEvent(v, FindSelectedEvent(SeqList(ListSeq(v)), 0x8000));
  return 1;
}

int ScrollToSelectionCommand(int flags) {
  return OnView(flags, [](EditorView* v) { return ScrollToSelection(v); });
}

int OpenTempoWindow(int n) {
  if (n & 0x100) return Song() ? 1 : 0;
  // 25 and 11 are the low five bits of the tempo graphic word 0x7059 and the tempo list word
  // 0x208B.
  return OpenOrRaiseWindow((n & 1) ? 25 : 11, -1, 5) ? 1 : 0;
}

// op 1 selects the last event, 2 the previous and 3 the next; 4 and 5 extend the selection
// backwards and forwards. Only events passing the view's type filter take part.
int SelectNeighbourEvent(EditorView* v, int op) {
  uint8_t* list = SeqList(ListSeq(v));
  if (!v || !list) return 0;
  ViewScope scope(v);
  auto visible = [&](uint8_t* e) { return e && (v->editor.typeFilter <= 0 || (e[0] >> 4) == v->editor.typeFilter); };
  std::vector<uint8_t*> events;
  for (uint8_t* e = FirstHead(list); e; e = NextEvent(e))
    if (visible(e)) events.push_back(e);
  if (events.empty()) return 0;
  int first = -1, last = -1;
  for (int i = 0; i < static_cast<int>(events.size()); ++i)
    if (IsSelected(events[static_cast<size_t>(i)])) {
      if (first < 0) first = i;
      last = i;
    }
  // Remembers across calls which end of the selection is moving; ops 1 to 3 reset it, and the next
  // 4 or 5 sets it.
  static int direction = 0;
  uint8_t* result = nullptr;
  if (op >= 1 && op <= 3) {
    direction = 0;
    // Stepping past an end leaves nothing selected. The next op 2 then begins at the last event
    // and op 3 at the first, so stepping goes round.
    int target;
    if (op == 1) target = static_cast<int>(events.size()) - 1;
    else if (first < 0) target = op == 2 ? static_cast<int>(events.size()) - 1 : 0;
    else target = op == 2 ? first - 1 : first + 1;
    DeselectEvents(list);
    if (target >= 0 && target < static_cast<int>(events.size())) {
      result = events[static_cast<size_t>(target)];
      result[5] |= 0x80;
    }
    updates::PostUpdateMessage(1075, v, ListSeq(v), 0, result, nullptr, 0);
  } else if (op == 4 || op == 5) {
    if (first < 0) return 0;
    if (direction == 0) direction = op;
    if (op == direction) {
      const int target = op == 4 ? first - 1 : last + 1;
      if (target < 0 || target >= static_cast<int>(events.size())) return 0;
      result = events[static_cast<size_t>(target)];
      result[5] |= 0x80;
    } else if (first != last) {
      // Going against the remembered direction shrinks the moving end. With events 3 to 5 selected
      // backwards, op 5 deselects 3; a single remaining event is kept.
      result = events[static_cast<size_t>(direction == 4 ? first : last)];
      result[5] &= 0x7F;
    }
    updates::PostUpdateMessage(1075, v, ListSeq(v), 0, result, nullptr, 0);
  }
  SetWindowCatch(v, false);
  if (result) AuditionEvent(result, ListSeq(v));
  return result != nullptr;
}

// ---- Helpers ---------------------------------------------------------------------------------

uint8_t* FindChannelSource(uint8_t* multi, int flags) {
  // The low four flag bits give the first channel. 0x10 limits the search to it, otherwise it runs
  // up to 15: 0x13 looks at channel 3 only, 0x03 at 3 to 15.
  if (!multi || multi[EnvField::Type] != 18 || !multi[EnvField::Port]) return nullptr;
  const int channel = flags & 0xF;
  const int last = (flags & 0x10) ? channel : 15;
  // With 0x20 the answer is a bit mask in the Channel field, built up from zero, and the returned
  // pointer stays null. A source on channel 3 sets 0x0008.
  if (flags & 0x20) Put16(multi + EnvField::Channel, 0);
  uint8_t* found = nullptr;
  const int32_t size = TableSize(kEnvTable);
  for (int c = channel; c <= last; ++c) {
    for (int32_t n = 0; n < size; n += 4) {
      uint8_t* o = GetEnvObject(n);
      if (!o || o == multi || o[EnvField::Kind] != 0xBB || o[EnvField::Type] != 0) continue;
      if ((o[EnvField::MidiChannel] & 0xF) != c) continue;
      if (GetEnvObject(FollowCable(n, 0)) != multi) continue;
      if (flags & 0x20) {
        Put16(multi + EnvField::Channel, static_cast<uint16_t>(GetU16(multi + EnvField::Channel) | (1u << c)));
        // One source is enough for a channel's bit, so this leaves the table loop and goes on with
        // the next channel.
        break;
      }
      return o;
    }
  }
  return found;
}

int MixerViewOption(EditorView* view, int bit, int flags) {
  if (!view || bit < 0 || bit >= 48) return 0;
  // The 48 options are spread over three 16-bit fields: bits 0 to 15 in listOptions, 16 to 31 in
  // typeFilter, 32 to 47 in hyperSetNumber. Bit 20 is thus mask 0x0010 in typeFilter.
  uint16_t words[3];
  std::memcpy(words, &view->editor.listOptions, 2);
  words[1] = static_cast<uint16_t>(view->editor.typeFilter);
  words[2] = static_cast<uint16_t>(view->editor.hyperSetNumber);
  const uint16_t mask = static_cast<uint16_t>(1u << (bit & 15));
  uint16_t& w = words[bit >> 4];
  // Only asks, and changes nothing; the answer is 1 while the bit is clear, so a set bit means the
  // option is off.
  if (flags & 0x200) return (w & mask) == 0;
  w ^= mask;
  std::memcpy(&view->editor.listOptions, &words[0], 2);
  view->editor.typeFilter = static_cast<int16_t>(words[1]);
  view->editor.hyperSetNumber = static_cast<int16_t>(words[2]);
  if (bit != 9 && bit != 15)
    if (WindowRec* win = WindowOfView(view)) InvalidateRect(win->window, nullptr, FALSE);
  return 1;
}

int MixerLegendToggle(EditorView* view) {
  if (!view) return 0;
  // The width doubles as the switch: 0 hides the legend, and a nonzero width goes to 0.
  view->editor.columnWidth = static_cast<int16_t>(view->editor.columnWidth ? 0 : 100);
  if (WindowRec* win = WindowOfView(view)) InvalidateRect(win->window, nullptr, FALSE);
  return 1;
}

void AlertObjectIntoItself() { AlertBox(1, "[3][An Object cannot be put|into itself!][Abort]"); }

int MergeSeqInto(int32_t src, int32_t dst) {
  if (src == dst) return 0;
  // A sequence may not be merged into one it contains, as it would then contain itself.
  if (checkseqmember(kSeqTable, src, dst)) {
    AlertObjectIntoItself();
    return 0;
  }
  // Source events are deleted only after the copy succeeded, so a failed copy leaves them in
  // place.
  if (CopyEvents(nullptr, kSeqTable, src, kSeqTable, dst, 0, 1) < 0) return 0;
  DeleteEvents(kSeqTable, src, 1);
  return 1;
}

// The first request for a kind creates an empty entry, so callers test a hook before calling it.
// References into the map stay valid as other kinds are added, and the local static is ready even
// for calls made during start-up.
EditorHooks& HooksOfKind(uint16_t kind) {
  static std::map<uint16_t, EditorHooks> hooks;
  return hooks[kind];
}
