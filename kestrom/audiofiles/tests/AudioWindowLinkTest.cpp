// The audio window in the program's frame: with Link it follows the regions
// selected elsewhere (a region named by 1048, a region event clicked in the
// arrange by 1075); its tool box sets the tool of the button that presses it;
// the region-drag tool drags a region row into the arrange, other tools
// leave the row alone.
#include <gtest/gtest.h>

#include "host/user/Input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/audiofiles/RegionOperations.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/editors/ArrangeEditing.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/editors/EditorDrawing.h"
#include "kestrom/editors/EventListView.h"
#include "kestrom/platform/Views.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/Selection.h"
#include "kestrom/editors/tests/ArrangeTestSupport.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/PrefsDefaults.h"
#include "kestrom/shell/SettingsWindows.h"
#include "kestrom/score/TimeAxis.h"

namespace {

namespace AF = AudioFileField;
namespace RF = RegionField;

constexpr uint8_t kAudioObjectType = 17;

class AudioWindowLinkTest : public arrange_test::ArrangeTest {
 protected:
  // A 1 s sox tone added to the song, its regions shown, with a second
  // region over its middle half (11025..33075).
  int32_t AddTone(const std::string& name) {
    const std::string path = folder_ + "/" + name;
    if (std::system(("sox -D -n -r 44100 -b 16 -c 1 " + path + " synth 1 sine 440 2>/dev/null").c_str()) != 0)
      return -1;
    FileSpec spec{};
    PathToFileSpec(path.c_str(), &spec);
    const int32_t id = AddAudioFileToSong(&spec);
    if (id < 0 || AddRegion(id, 0, false) != 1) return -1;
    SetAF32(GetRegionAt(id, 1), RF::Start, 11025);
    SetAF32(GetRegionAt(id, 1), RF::Length, 22050);
    GetAudioFile(id)[AF::Flags] |= 0x01;
    return id;
  }
  std::vector<int32_t> AddTones(int n) {
    std::vector<int32_t> ids;
    for (int i = 0; i < n; ++i) ids.push_back(AddTone("T" + std::to_string(10 + i) + ".wav"));
    return ids;
  }
  WindowRec* AudioWindow() {
    for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
      if (WindowView(w) && WindowView(w)->classWord == kAudioWindowClassWord) return w;
    return nullptr;
  }
  // The audio window at a place of the frame, 560 x 360.
  WindowRec* OpenAudio(int x = 50, int y = 60) {
    if (OpenAudioWindowCommand(0) != 1 || !AudioWindow()) return nullptr;
    SetWindowPos(AudioWindow()->window, nullptr, x, y, 560, 360, SWP_NOZORDER | SWP_NOACTIVATE);
    Step();
    return AudioWindow();
  }
  int Scroll() { return AudioWindowScrollTop(WindowView(AudioWindow())); }
  int VisibleHeight() {
    RECT client;
    GetClientRect(AudioWindow()->window, &client);
    TextFont(0);
    return client.bottom - (kAudioHeaderHeight + LineHeight() + 4);
  }
  static int LineHeight() { return Port().cellHeight > 0 ? Port().cellHeight : 13; }
  // A row of the list (from the list's top, unscrolled).
  AudioRow Row(int32_t id, int32_t region) {
    TextFont(0);
    for (const AudioRow& r : AudioWindowRows(LineHeight(), LineHeight(), 0))
      if (r.id == id && r.region == region) return r;
    return AudioRow{};
  }
  bool RowInView(int32_t id, int32_t region) {
    const AudioRow r = Row(id, region);
    return r.height > 0 && r.top >= Scroll() && r.top + r.height <= Scroll() + VisibleHeight();
  }
  void SetLink(bool on) {
    EditorView* v = WindowView(AudioWindow());
    v->editor.viewFlags = static_cast<uint8_t>(on ? v->editor.viewFlags | kLink : v->editor.viewFlags & ~kLink);
  }
  // Which of the files' regions are selected, as "file:region" texts.
  std::string SelectedRegions(const std::vector<int32_t>& ids) {
    std::string s;
    for (size_t f = 0; f < ids.size(); ++f)
      for (int32_t i = 0; i < AF32(GetAudioFile(ids[f]), AF::Count); ++i)
        if (GetRegionAt(ids[f], i)[RF::State] == 1) s += (s.empty() ? "" : " ") + std::to_string(f) + ":" + std::to_string(i);
    return s;
  }
  // Track t of the root folder plays an audio object.
  void MakeAudioTrack(int t) {
    uint8_t* env = NewEnvObject(kAudioObjectType, -1);
    ASSERT_NE(env, nullptr);
    const int32_t number = static_cast<int32_t>(env - TableStart(CurrentSong(), kEnvTable));
    GetEnvObject(number)[EnvField::Channel] = 0;
    uint8_t* entry = GetTrackEntry(kRootFolder, t);
    ASSERT_NE(entry, nullptr);
    Put16(entry + 6, static_cast<uint16_t>(number));
    ASSERT_TRUE(IsAudioTrack(kRootFolder, t));
  }
  std::vector<uint8_t*> RegionEvents() {
    std::vector<uint8_t*> events;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e && !IsEndCell(e); e = NextEvent(e))
      if (e[0] == kStatusRegionLaunch) events.push_back(e);
    return events;
  }
};

TEST_F(AudioWindowLinkTest, WithLinkARegionNamedElsewhereScrollsIntoView) {
  const std::vector<int32_t> ids = AddTones(10);
  for (int32_t id : ids) ASSERT_GE(id, 0);
  GetAudioFile(ids[6])[AF::Flags] &= ~0x01;  // its regions hidden
  ASSERT_NE(OpenAudio(), nullptr);
  const void* own = WindowView(AudioWindow());
  ASSERT_GT(Row(ids[9], 1).top, VisibleHeight());  // the list is longer than the window
  SelectOneAudio(ids[0], 0);
  struct Case {
    const char* name;
    bool link;
    int file;  // index into ids, -1 for no file
    int16_t region;
    const void* target;
    int shownFile, shownRegion;  // the row that must be in view; -1: the scroll stays
  };
  const Case cases[] = {
      {"without Link nothing scrolls", false, 9, 1, nullptr, -1, 0},
      {"the region's row", true, 9, 1, nullptr, 9, 1},
      {"back up to a region near the top", true, 1, 0, nullptr, 1, 0},
      {"a file whose regions are hidden: its row", true, 6, 1, nullptr, 6, -1},
      {"a region the file does not have: the file's row", true, 8, 7, nullptr, 8, -1},
      {"the file itself", true, 9, -1, nullptr, 9, -1},
      {"no file named", true, -1, 0, nullptr, -1, 0},
      {"the window's own message", true, 0, 0, own, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLink(c.link);
    const int before = Scroll();
    updates::PostUpdateMessage(1048, c.target, c.file < 0 ? -1 : ids[static_cast<size_t>(c.file)], c.region, nullptr,
                               nullptr, 0);
    Step();
    if (c.shownFile < 0) {
      EXPECT_EQ(Scroll(), before);
    } else {
      EXPECT_TRUE(RowInView(ids[static_cast<size_t>(c.shownFile)], c.shownRegion)) << Scroll();
      EXPECT_NE(Scroll(), before);
    }
    // 1048 moves no selection.
    EXPECT_EQ(SelectedRegions(ids), "0:0");
  }
}

TEST_F(AudioWindowLinkTest, WithLinkARegionEventSelectedInTheArrangeIsSelectedAndShown) {
  std::vector<int32_t> ids = AddTones(10);
  for (int32_t id : ids) ASSERT_GE(id, 0);
  // The last two files are a linked pair.
  SetAF32(GetAudioFile(ids[8]), AF::Partner, ids[9] + 4);
  SetAF32(GetAudioFile(ids[9]), AF::Partner, ids[8] + 4);
  GetAudioFile(ids[8])[AF::Side] = 0;
  GetAudioFile(ids[9])[AF::Side] = 1;
  ASSERT_NE(OpenAudio(), nullptr);
  // Region events: file 7 region 1 on track 1, the pair's region 1 on tracks 2 and 3.
  ASSERT_GE(NewRegionEvent(kRootFolder, ids[7], 1, 0x960000, 1), 0);
  ASSERT_GE(NewRegionEvent(kRootFolder, ids[8], 1, 0x960000 + 0x30000, 2), 0);
  ASSERT_GE(NewRegionEvent(kRootFolder, ids[9], 1, 0x960000 + 0x30000, 3), 0);
  auto eventOf = [&](int32_t file) -> uint8_t* {
    for (uint8_t* e : RegionEvents())
      if (static_cast<int16_t>(Get16(e + 12)) == file) return e;
    return nullptr;
  };
  ASSERT_NE(eventOf(ids[7]), nullptr);
  ASSERT_NE(eventOf(ids[8]), nullptr);
  uint8_t stale[32] = {};
  struct Case {
    const char* name;
    bool link, selected;
    int file;       // the event's file (index into ids); -1: a cell outside the folder
    std::string regions;  // selected afterwards
    bool scrolls;
  };
  const Case cases[] = {
      {"without Link nothing follows", false, true, 7, "0:0", false},
      {"an event not selected", true, false, 7, "0:0", false},
      {"a cell that is not one of the folder's events", true, true, -1, "0:0", false},
      {"the clicked event's region alone", true, true, 7, "7:1", true},
      {"a pair's event selects both halves' regions", true, true, 8, "8:1 9:1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectOneAudio(ids[0], 0);
    SetLink(c.link);
    uint8_t* e = c.file < 0 ? stale : eventOf(ids[static_cast<size_t>(c.file)]);
    if (c.file < 0) std::memcpy(stale, eventOf(ids[7]), 24);
    e[5] = static_cast<uint8_t>(c.selected ? e[5] | 0x80 : e[5] & 0x7F);
    const int before = Scroll();
    updates::PostUpdateMessage(1075, nullptr, kRootFolder, 0, e, nullptr, 0);
    Step();
    EXPECT_EQ(SelectedRegions(ids), c.regions);
    if (c.scrolls) {
      EXPECT_TRUE(RowInView(ids[static_cast<size_t>(c.file)], 1));
      EXPECT_NE(Scroll(), before);
    } else if (c.regions == "0:0") {
      EXPECT_EQ(Scroll(), before);
    }
  }
  // The pair's region shown last is in view too.
  EXPECT_TRUE(RowInView(ids[8], 1));
}

TEST_F(AudioWindowLinkTest, AWindowOpenedAgainStartsAtTheTopOfItsList) {
  const std::vector<int32_t> ids = AddTones(10);
  ASSERT_NE(OpenAudio(), nullptr);
  SetLink(true);
  updates::PostUpdateMessage(1048, nullptr, ids[9], 1, nullptr, nullptr, 0);
  Step();
  ASSERT_GT(Scroll(), 0);
  SetLink(false);
  ASSERT_TRUE(CloseProgramWindow(AudioWindow()));
  Step();
  // (The new window's view may lie where the closed one's did.)
  ASSERT_NE(OpenAudio(), nullptr);
  EXPECT_EQ(Scroll(), 0);
  Click(AudioWindow(), POINT{60, kAudioHeaderHeight + LineHeight() + 4 + Row(ids[0], -1).top + 5});
  EXPECT_EQ(GetAudioFile(ids[0])[AF::State], 1);
}

TEST_F(AudioWindowLinkTest, TheWheelScrollsTheListWithinItsExtent) {
  const std::vector<int32_t> ids = AddTones(10);
  ASSERT_NE(OpenAudio(), nullptr);
  WindowRec* w = AudioWindow();
  const int end = ListExtent(AudioWindowRows(LineHeight(), LineHeight(), 0)) - VisibleHeight();
  ASSERT_GT(end, 3 * LineHeight());
  CallWindowHandler(w, kSlotWheel, -120, 3, 0);  // a notch down: three lines
  Step();
  EXPECT_EQ(Scroll(), 3 * LineHeight());
  for (int i = 0; i < 40; ++i) CallWindowHandler(w, kSlotWheel, -120, 3, 0);
  Step();
  EXPECT_EQ(Scroll(), end);
  EXPECT_TRUE(RowInView(ids[9], 1));
  CallWindowHandler(w, kSlotWheel, 240, 0, 0);  // two pages up
  Step();
  EXPECT_EQ(Scroll(), 0);
  // Scrolled to the end, the list shortened: the position follows its end.
  for (int i = 0; i < 40; ++i) CallWindowHandler(w, kSlotWheel, -120, 3, 0);
  Step();
  for (int32_t id : ids) GetAudioFile(id)[AF::Flags] &= ~0x01;
  updates::PostUpdateMessage(1032, nullptr, -1, 0, nullptr, nullptr, 0x2000);
  Step();
  EXPECT_EQ(Scroll(), std::max(0, ListExtent(AudioWindowRows(LineHeight(), LineHeight(), 0)) - VisibleHeight()));
  EXPECT_TRUE(RowInView(ids[9], -1));
}

TEST_F(AudioWindowLinkTest, TheLinkButtonSwitchesTheViewsLinkFlag) {
  ASSERT_GE(AddTone("A.wav"), 0);
  ASSERT_NE(OpenAudio(), nullptr);
  RECT client;
  GetClientRect(AudioWindow()->window, &client);
  const POINT link{static_cast<int>(client.right) - 3 * 44 - 6 + 20, 12};
  EXPECT_FALSE(AnyAudioWindowLinked());
  Click(AudioWindow(), link);
  EXPECT_TRUE(AudioWindowLinked(WindowView(AudioWindow())));
  EXPECT_TRUE(AnyAudioWindowLinked());
  EXPECT_EQ(arrange_test::Pixel(AudioWindow()->window, link.x - 18, 5), 0x90C090u);  // drawn on
  Click(AudioWindow(), link);
  EXPECT_FALSE(AnyAudioWindowLinked());
}

TEST_F(AudioWindowLinkTest, TheToolBoxSetsTheToolOfTheButtonThatPressesIt) {
  ASSERT_GE(AddTone("A.wav"), 0);
  ASSERT_NE(OpenAudio(), nullptr);
  EditorView* v = WindowView(AudioWindow());
  RECT client;
  GetClientRect(AudioWindow()->window, &client);
  auto button = [&](int i) { return POINT{AudioToolBoxLeft(client.right) + i * kAudioToolStep + 10, 12}; };
  EXPECT_EQ(v->editor.leftTool, 0);
  EXPECT_EQ(v->editor.rightTool, 0);
  struct Case {
    int button, mouse;
    int left, right;
  };
  const Case cases[] = {
      {1, kMouseLeft, kRegionDragTool, 0},
      {1, kMouseRight, kRegionDragTool, kRegionDragTool},
      {0, kMouseLeft, 0, kRegionDragTool},
      {0, kMouseRight, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button * 10 + c.mouse);
    kestrom::test::ScriptMouseDrag(AudioWindow()->window, {{button(c.button), 0}}, c.mouse);
    Mouse().clickKind = 1;
    CallWindowHandler(AudioWindow(), kSlotMouseDown, button(c.button).x, button(c.button).y, 1);
    kestrom::test::ClearMouseScript();
    Step();
    EXPECT_EQ(v->editor.leftTool, c.left);
    EXPECT_EQ(v->editor.rightTool, c.right);
  }
  // The left button's tool is drawn pressed; a press between the buttons sets nothing.
  v->editor.leftTool = kRegionDragTool;
  InvalidateRect(AudioWindow()->window, nullptr, FALSE);
  Step();
  EXPECT_EQ(arrange_test::Pixel(AudioWindow()->window, button(1).x - 8, 5), 0x90C090u);
  EXPECT_NE(arrange_test::Pixel(AudioWindow()->window, button(0).x - 8, 5), 0x90C090u);
  Click(AudioWindow(), POINT{AudioToolBoxLeft(client.right) + kAudioToolWidth + 2, 12});
  EXPECT_EQ(v->editor.leftTool, kRegionDragTool);
}

TEST_F(AudioWindowLinkTest, TheRegionDragToolDragsTheRegionIntoTheArrangeAndOtherToolsDoNothing) {
  WindowRec* arrange = OpenArrange();
  ASSERT_NE(arrange, nullptr);
  MakeAudioTrack(1);
  const int32_t id = AddTone("Take.wav");
  ASSERT_GE(id, 0);
  // The audio window right of the arrange's object area start.
  ASSERT_NE(OpenAudio(620, 0), nullptr);
  WindowRec* audio = AudioWindow();
  EditorView* av = WindowView(audio);
  EditorView* arr = WindowView(arrange);
  RECT client;
  GetClientRect(audio->window, &client);
  // Region 1's row: its picture from x 161 (name pane 153 + 8), S..E at
  // its middle half; the press at the region's middle.
  const AudioRow row = Row(id, 1);
  ASSERT_GT(row.height, 0);
  const int y = kAudioHeaderHeight + LineHeight() + 4 + row.top + row.height / 2;
  // A 1 s file is drawn at 256 frames a column, shorter than the row.
  const int left = 153 + 8;
  ASSERT_GT(client.right - 153 - 16, 44100 / 256);
  const int S = 11025 / 256, E = 33075 / 256;
  // Track 1 at bar 3 in the arrange, in the audio window's coordinates.
  POINT target{XFromPos(arr, 0x960000 + 2 * arrange_test::kBar) + 2,
               ArrangeRowTop(arr, arrange->window, 1) + 6};
  ClientToScreen(arrange->window, &target);
  ASSERT_EQ(WindowFromPoint(target), arrange->window);
  ScreenToClient(audio->window, &target);
  struct Case {
    const char* name;
    uint8_t leftTool, rightTool;
    int mouse;
    int pressX;
    int events;          // region events afterwards
    int32_t startAfter;  // region 1's start afterwards
  };
  const int middle = left + (S + E) / 2;
  const Case cases[] = {
      {"a tool that is no pointer tool", 14, 0, kMouseLeft, middle, 0, 11025},
      {"the drag tool beyond 10 columns of the region", kRegionDragTool, 0, kMouseLeft, left + E + 30, 0, 11025},
      {"the drag tool inside the region", kRegionDragTool, 0, kMouseLeft, middle, 1, 11025},
      {"the drag tool 10 columns left of the region", kRegionDragTool, 0, kMouseLeft, left + S - 10, 2, 11025},
      {"the right button's drag tool", 0, kRegionDragTool, kMouseRight, middle, 3, 11025},
      // The pointer moves the region's body instead (no event placed).
      {"the pointer", 0, kRegionDragTool, kMouseLeft, middle, 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    av->editor.leftTool = c.leftTool;
    av->editor.rightTool = c.rightTool;
    std::vector<kestrom::test::MouseStep> steps = {{{c.pressX, y}, 0}, {{c.pressX - 40, y}, 0}, {target, 0}};
    kestrom::test::ScriptMouseDrag(audio->window, steps, c.mouse);
    Mouse().clickKind = 1;
    CallWindowHandler(audio, kSlotMouseDown, c.pressX, y, 1);
    kestrom::test::ClearMouseScript();
    Step();
    EXPECT_EQ(RegionEvents().size(), static_cast<size_t>(c.events));
    if (c.startAfter >= 0) EXPECT_EQ(AF32(GetRegionAt(id, 1), RF::Start), c.startAfter);
    else EXPECT_NE(AF32(GetRegionAt(id, 1), RF::Start), 11025);
  }
  // The placed events are region 1 on track 1 at bar 3.
  for (uint8_t* e : RegionEvents()) {
    EXPECT_EQ(Get16(e + 22), 1);
    EXPECT_EQ(static_cast<int16_t>(Get16(e + 12)), id);
  }
}

TEST(RegionRowGeometry, AColumnHoldsAtLeast256Frames) {
  const struct {
    int32_t frames;
    int width;
    int32_t F;
  } cases[] = {
      {44100, 391, 256},       // a short file covers 173 of the row's columns
      {100000, 391, 256},      // 255.8 frames a column
      {100100, 391, 256},      // 256.0
      {391 * 300, 391, 300},   // the file across the row
      {441000, 391, 1127},     // rounded down
      {441000, 0, 441000},     // no row: one column
      {1, 391, 256},
  };
  for (const auto& c : cases) EXPECT_EQ(RowFramesPerPixel(c.frames, c.width), c.F) << c.frames << " " << c.width;
}

namespace {
std::function<void()> gOnDragStep;
void (*gSavedStep)() = nullptr;
void LookingStep() {
  if (gSavedStep) gSavedStep();
  if (gOnDragStep) gOnDragStep();
}
}  // namespace

TEST_F(AudioWindowLinkTest, WhileABorderIsDraggedTheRowShowsBracketsAndAnAnchorDragInvertsItsColumn) {
  const int32_t id = AddTone("Take.wav");
  ASSERT_GE(id, 0);
  SetAF32(GetRegionAt(id, 1), RF::Anchor, 11025);  // A at column (11025 + 11025) / 256 = 86
  ASSERT_NE(OpenAudio(), nullptr);
  HWND hwnd = AudioWindow()->window;
  const AudioRow row = Row(id, 1);
  ASSERT_GT(row.height, 0);
  const int top = kAudioHeaderHeight + LineHeight() + 4 + row.top, left = 153 + 8;
  const int S = 11025 / 256, A = 22050 / 256;
  // The black pixels of a column in the row, and the column's pixels.
  auto black = [&](int column) {
    int n = 0;
    for (int y = top; y < top + row.height; ++y) n += arrange_test::Pixel(hwnd, left + column, y) == 0;
    return n;
  };
  auto columnPixels = [&](int column) {
    std::vector<uint32_t> v;
    for (int y = top + 1; y < top + row.height - 4; ++y) v.push_back(arrange_test::Pixel(hwnd, left + column, y));
    return v;
  };
  const std::vector<uint32_t> anchorAtRest = columnPixels(A);
  EXPECT_EQ(black(S), 0);
  // The 1 s file covers 173 columns at 256 frames a column: its wave ends
  // there, the rest of the row stays empty.
  auto wave = [&](int from, int to) {
    int n = 0;
    for (int column = from; column < to; ++column)
      for (int y = top; y < top + row.height; ++y) n += arrange_test::Pixel(hwnd, left + column, y) == 0x203060;
    return n;
  };
  EXPECT_GT(wave(S + 2, 170), 100);
  EXPECT_EQ(wave(174, 380), 0);
  struct Case {
    const char* name;
    int pressColumn, pressY;  // from the row's top
    int expectMode;
  };
  const Case cases[] = {
      {"the start handle", S + 1, row.height / 2, 1},
      {"the anchor marker", A, row.height - 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RegionBorders before{AF32(GetRegionAt(id, 1), RF::Start), AF32(GetRegionAt(id, 1), RF::Length),
                               AF32(GetRegionAt(id, 1), RF::Anchor)};
    int looks = 0, bracketed = 0, inverted = 0, modes = 0;
    gOnDragStep = [&] {
      ++looks;
      modes += RegionDragMode() == c.expectMode;
      UpdateWindow(hwnd);
      const int s = static_cast<int>(AF32(GetRegionAt(id, 1), RF::Start) / 256);
      if (black(s) >= row.height - 1) ++bracketed;
      const int a = static_cast<int>((AF32(GetRegionAt(id, 1), RF::Start) + AF32(GetRegionAt(id, 1), RF::Anchor)) / 256);
      const std::vector<uint32_t> now = columnPixels(a);
      int differ = 0;
      for (size_t i = 0; i < now.size(); ++i) differ += now[i] != anchorAtRest[i];
      if (c.expectMode == 2 && a == A && differ * 2 > static_cast<int>(now.size())) ++inverted;
    };
    gSavedStep = PeriodicStep();
    PeriodicStep() = LookingStep;
    const POINT press{left + c.pressColumn, top + c.pressY};
    // Out and back: the borders end where they began.
    kestrom::test::ScriptMouseDrag(hwnd, {{press, 0}, {press, 0}, {{press.x + 6, press.y}, 0}, {press, 0}, {press, 0}});
    Mouse().clickKind = 1;
    CallWindowHandler(AudioWindow(), kSlotMouseDown, press.x, press.y, 1);
    kestrom::test::ClearMouseScript();
    PeriodicStep() = gSavedStep;
    gOnDragStep = nullptr;
    EXPECT_GT(looks, 2);
    EXPECT_EQ(modes, looks);
    EXPECT_GT(bracketed, 2);
    EXPECT_EQ(inverted > 0, c.expectMode == 2);
    EXPECT_EQ(RegionDragMode(), 0);
    Step();
    // After the release: no brackets, the anchor's column as before.
    EXPECT_EQ(black(S), 0);
    EXPECT_EQ(columnPixels(A), anchorAtRest);
    EXPECT_EQ((RegionBorders{AF32(GetRegionAt(id, 1), RF::Start), AF32(GetRegionAt(id, 1), RF::Length),
                             AF32(GetRegionAt(id, 1), RF::Anchor)}),
              before);
  }
}

TEST_F(AudioWindowLinkTest, ARegionDraggedOutShowsItsOutlineOnTheRowUnderTheMouseAndTheInsertStatus) {
  WindowRec* arrange = OpenArrange();
  ASSERT_NE(arrange, nullptr);
  MakeAudioTrack(1);
  const int32_t id = AddTone("Take.wav");
  ASSERT_GE(id, 0);
  std::memcpy(GetRegionAt(id, 1) + RF::Name, "Middle", 7);
  ASSERT_NE(OpenAudio(620, 0), nullptr);
  WindowRec* audio = AudioWindow();
  HWND ah = arrange->window;
  EditorView* arr = WindowView(arrange);
  WindowView(audio)->editor.leftTool = kRegionDragTool;
  const AudioRow row = Row(id, 1);
  ASSERT_GT(row.height, 0);
  const POINT press{153 + 8 + (11025 / 256 + 33075 / 256) / 2, kAudioHeaderHeight + LineHeight() + 4 + row.top + row.height / 2};
  // The arrange's pixels over tracks 1..3 from bar 2 to bar 6.
  const int x1 = XFromPos(arr, 0x960000 + arrange_test::kBar), x2 = XFromPos(arr, 0x960000 + 5 * arrange_test::kBar);
  const int y1 = ArrangeRowTop(arr, ah, 1), y2 = ArrangeRowTop(arr, ah, 4);
  auto picture = [&] {
    std::vector<uint32_t> v;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) v.push_back(arrange_test::Pixel(ah, x, y));
    return v;
  };
  struct Case {
    const char* name;
    int track;
    size_t events;  // region events afterwards
  };
  const Case cases[] = {
      {"over a track that plays no audio", 2, 0},
      {"over the audio track", 1, 1},
  };
  std::vector<std::string> positions;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Step();
    const std::vector<uint32_t> before = picture();
    // At bar 3 of the track, a little into the bar and the row.
    POINT target{XFromPos(arr, 0x960000 + 2 * arrange_test::kBar) + 5, ArrangeRowTop(arr, ah, c.track) + 6};
    ClientToScreen(ah, &target);
    ASSERT_EQ(WindowFromPoint(target), ah);
    ScreenToClient(audio->window, &target);
    const int barX = XFromPos(arr, 0x960000 + 2 * arrange_test::kBar), rowTop = ArrangeRowTop(arr, ah, c.track);
    // The region's 0.5 s at 120 beats a minute: one beat.
    const int regionW = XFromPos(arr, 0x960000 + 2 * arrange_test::kBar + arrange_test::kBar / 4) - barX;
    int looks = 0, outlined = 0, framed = 0, named = 0, insert = 0, inSource = 0, elsewhere = 0;
    std::string position;
    gOnDragStep = [&] {
      const RegionDragState& d = RegionDrag();
      // Over the audio window itself the outline (the row's span of the
      // region, the row high) follows the mouse, centred on it.
      POINT mouse;
      GetCursorPos(&mouse);
      ScreenToClient(audio->window, &mouse);
      if (d.drawn && d.window == audio->window && d.outline.right - d.outline.left == 33075 / 256 - 11025 / 256 &&
          d.outline.bottom - d.outline.top == row.height && d.outline.left + (33075 / 256 - 11025 / 256) / 2 == mouse.x &&
          d.outline.top + row.height / 2 == mouse.y && arrange_test::Pixel(audio->window, d.outline.left, d.outline.top + 3) !=
                                                            arrange_test::Pixel(audio->window, d.outline.left - 1, d.outline.top + 3))
        ++inSource;
      // Away from both windows no outline is drawn.
      POINT screen;
      GetCursorPos(&screen);
      const HWND under = WindowFromPoint(screen);
      auto within = [&](HWND w) { return under == w || IsChild(w, under); };
      if (!within(ah) && !within(audio->window)) elsewhere += d.drawn ? 100 : 1;
      if (!d.drawn || d.window != ah) return;
      ++looks;
      if (d.outline.left == barX && d.outline.top == rowTop && d.outline.bottom == rowTop + ArrangeRowHeight(arr) &&
          std::abs(d.outline.right - d.outline.left - regionW) <= 1)
        ++outlined;
      const std::vector<uint32_t> now = picture();
      auto at = [&](const std::vector<uint32_t>& v, int x, int y) { return v[(y - y1) * (x2 - x1) + (x - x1)]; };
      // The frame's pixels inverted, nothing around it touched, the name
      // inside it.
      const RECT& o = d.outline;
      int inverted = 0, outside = 0, text = 0;
      auto inv = [&](int x, int y) { return at(now, x, y) == (~at(before, x, y) & 0xFFFFFF); };
      for (int x = o.left; x < o.right; ++x) inverted += inv(x, o.top) + inv(x, o.bottom - 1);
      for (int y = o.top + 1; y < o.bottom - 1; ++y) inverted += inv(o.left, y) + inv(o.right - 1, y);
      // (Above track 1 lies the ruler, outside the drawing's clip.)
      const bool above = o.top - 1 >= d.clip.top;
      for (int x = o.left - 1; x <= o.right; ++x)
        outside += (above && at(now, x, o.top - 1) != at(before, x, o.top - 1)) + (at(now, x, o.bottom) != at(before, x, o.bottom));
      for (int y = o.top; y < o.bottom; ++y)
        outside += (at(now, o.left - 1, y) != at(before, o.left - 1, y)) + (at(now, o.right, y) != at(before, o.right, y));
      for (int y = o.top + 2; y < o.bottom - 2; ++y)
        for (int x = o.left + 2; x < o.right - 2; ++x) text += at(now, x, y) != at(before, x, y);
      framed += inverted == 2 * (o.right - o.left) + 2 * (o.bottom - o.top - 2) && outside == 0;
      named += text > 20;
      insert += StatusLine().open && StatusLine().lastText == "Insert Region";
      position = StatusLine().lastEvent;
    };
    gSavedStep = PeriodicStep();
    PeriodicStep() = LookingStep;
    // The frame's corner, outside both windows.
    POINT away{2, 2};
    ScreenToClient(audio->window, &away);
    kestrom::test::ScriptMouseDrag(audio->window, {{press, 0}, {{press.x - 40, press.y}, 0}, {away, 0}, {target, 0},
                                                   {target, 0}, {target, 0}});
    Mouse().clickKind = 1;
    CallWindowHandler(audio, kSlotMouseDown, press.x, press.y, 1);
    kestrom::test::ClearMouseScript();
    PeriodicStep() = gSavedStep;
    gOnDragStep = nullptr;
    EXPECT_GE(inSource, 1);
    EXPECT_EQ(elsewhere, 1);
    EXPECT_GE(looks, 2);
    EXPECT_EQ(outlined, looks);
    EXPECT_EQ(framed, looks);
    EXPECT_EQ(named, looks);
    EXPECT_EQ(insert, looks);
    positions.push_back(position);
    // Released: the outline is gone, the status line ended.
    EXPECT_FALSE(RegionDrag().drawn);
    EXPECT_FALSE(StatusLine().open);
    if (c.events == 0) {
      EXPECT_EQ(picture(), before);
    }
    EXPECT_EQ(RegionEvents().size(), c.events);
  }
  // A region the file lacks is not dragged.
  EXPECT_EQ(PlaceRegionOnTrack(audio->window, 0, 0, 7, 20, 14, id, 5), -50);
  EXPECT_FALSE(RegionDrag().drawn);
  // Both drags showed the position of the event the drop made.
  ASSERT_EQ(RegionEvents().size(), 1u);
  char placed[32];
  BarPositionText(placed, Get32(RegionEvents()[0]) & kPositionMask, 0);
  EXPECT_EQ(positions, (std::vector<std::string>{placed, placed}));
}

TEST_F(AudioWindowLinkTest, AFileDroppedOnATrackAgainGetsARegionOfItsRecord) {
  MakeAudioTrack(1);
  MakeAudioTrack(2);
  for (const char* name : {"Take.wal", "Take.war"})
    ASSERT_EQ(std::system(("sox -D -n -r 44100 -b 16 -c 1 -t wav " + folder_ + "/" + name +
                           " synth 0.5 sine 440 2>/dev/null").c_str()), 0);
  FileSpec spec{};
  PathToFileSpec((folder_ + "/Take.war").c_str(), &spec);
  // The right half dropped: both halves come, placed from the left file on
  // track 1, the right one on track 2.
  const int32_t placed = DropAudioFileOnTrack(&spec, kRootFolder, 1, 0x960000);
  ASSERT_GE(placed, 0);
  auto files = [] {
    int n = 0;
    for (int32_t id = 0; id < AudioFileCount(); id += 4) n += GetAudioFile(id) != nullptr;
    return n;
  };
  EXPECT_EQ(files(), 2);
  std::vector<std::string> events;
  auto describe = [&] {
    events.clear();
    for (uint8_t* e : RegionEvents())
      events.push_back(std::string(reinterpret_cast<const char*>(GetAudioFile(static_cast<int16_t>(Get16(e + 12))) + AF::Name)) +
                       " " + std::to_string(Get16(e + 22)) + " track " + std::to_string(-static_cast<int16_t>(Get16(e + 14))));
    std::sort(events.begin(), events.end());
    return events;
  };
  EXPECT_EQ(describe(), (std::vector<std::string>{"Take.wal 0 track 1", "Take.war 0 track 2"}));
  // Dropped again (the left half this time): no new record, a new region
  // over the whole file in both, placed the same way.
  PathToFileSpec((folder_ + "/Take.wal").c_str(), &spec);
  ASSERT_GE(DropAudioFileOnTrack(&spec, kRootFolder, 1, 0x960000 + 4 * arrange_test::kBar), 0);
  EXPECT_EQ(files(), 2);
  EXPECT_EQ(describe(), (std::vector<std::string>{"Take.wal 0 track 1", "Take.wal 1 track 1", "Take.war 0 track 2",
                                                  "Take.war 1 track 2"}));
}

TEST_F(AudioWindowLinkTest, ASongSwitchForgetsTheLastSongsAudioStateAndAppliesTheNewRate) {
  const int32_t id = AddTone("Take.wav");
  ASSERT_GE(id, 0);
  ASSERT_GE(NewRegionEvent(kRootFolder, id, 1, 0x960000, 1), 0);
  // A second song, at 48000 Hz.
  Handle other = nullptr;
  ASSERT_EQ(NewDocument(&other), 0);
  InstallDocCommands(other);
  Handle data = Doc(other)->data;
  SetHandleSize(data, kNewSongBlockSize);
  SongLoad(reinterpret_cast<uint8_t*>(data->data), kNewSongBlockSize, true, kNewSongBlockSize);
  Doc(other)->opened = 1;
  MakeDocumentCurrent(other);
  ASSERT_TRUE(SetSongSampleRate(48000));
  MakeDocumentCurrent(doc_);
  EXPECT_EQ(AudioSampleRate(), 44100);
  // This song's audio state: a region copied, a rename to undo, a region
  // the arrange's selection left for the window.
  SelectOneAudio(id, 1);
  ASSERT_EQ(AudioCopyCommand(0), 1);
  ASSERT_EQ(RenameAudioFile(id, "Vox"), 0);
  ASSERT_TRUE(AudioUndoStateSet());
  SyncPairEvents(kRootFolder, RegionEvents().front());
  ASSERT_EQ(PendingFollowedRegion().file, id);
  ASSERT_EQ(CopiedAudioRegion().file, id);
  // Made current again, the same song keeps it all.
  MakeDocumentCurrent(doc_);
  EXPECT_TRUE(AudioUndoStateSet());
  EXPECT_EQ(CopiedAudioRegion().file, id);
  // The other song: forgotten, and its rate applied.
  MakeDocumentCurrent(other);
  EXPECT_FALSE(AudioUndoStateSet());
  EXPECT_EQ(CopiedAudioRegion().file, -1);
  EXPECT_EQ(PendingFollowedRegion().file, -1);
  EXPECT_EQ(AudioSampleRate(), 48000);
  MakeDocumentCurrent(doc_);
  EXPECT_EQ(AudioSampleRate(), 44100);
}

TEST_F(AudioWindowLinkTest, TheLengthColumnIsDrawnAgainAfterTempoAndPositionChanges) {
  const int32_t id = AddTone("A.wav");
  ASSERT_GE(id, 0);
  ASSERT_NE(OpenAudio(), nullptr);
  ASSERT_EQ(EngineSong(), CurrentSong());
  CurrentSong()[AudioWindowByte::Columns] = 10;
  CurrentSong()[AudioWindowByte::LengthFormat] = 2;  // Samples
  updates::PostUpdateMessage(1032, nullptr, -1, 0, nullptr, nullptr, 0);
  Step();
  const AudioRow row = Row(id, 1);
  const int y = kAudioHeaderHeight + LineHeight() + 4 + row.top;
  auto column = [&] {
    std::string pixels;
    for (int yy = y; yy < y + row.height; ++yy)
      for (int x = 161; x < 153 + 94; ++x) pixels += std::to_string(arrange_test::Pixel(AudioWindow()->window, x, yy)) + ",";
    return pixels;
  };
  struct Case {
    int code;
    bool playing, redrawn;
  };
  const Case cases[] = {
      {261, false, true}, {1040, false, true}, {259, false, true}, {259, true, false}, {281, false, false},
  };
  int shown = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code * 10 + c.playing);
    const std::string before = column();
    // Another format, drawn only when the message redraws the column.
    const int other = shown == 2 ? 1 : 2;
    CurrentSong()[AudioWindowByte::LengthFormat] = static_cast<uint8_t>(other);
    SetSongByte(CurrentSong(), EngineSongField::PlayFlag, c.playing ? 1 : 0);
    updates::PostSongMessage(c.code);
    Step();
    SetSongByte(CurrentSong(), EngineSongField::PlayFlag, 0);
    EXPECT_EQ(column() != before, c.redrawn);
    if (c.redrawn) shown = other;
    CurrentSong()[AudioWindowByte::LengthFormat] = static_cast<uint8_t>(shown);
  }
}

TEST_F(AudioWindowLinkTest, TheObjectColourGoesToTheSelectedRegionsAndTheirRowsAreDrawnInIt) {
  const int32_t a = AddTone("A.wav"), l = AddTone("L.wav"), r = AddTone("R.wav"), hidden = AddTone("H.wav");
  ASSERT_GE(hidden, 0);
  SetAF32(GetAudioFile(l), AF::Partner, r + 4);
  SetAF32(GetAudioFile(r), AF::Partner, l + 4);
  GetAudioFile(l)[AF::Side] = 0;
  GetAudioFile(r)[AF::Side] = 1;
  GetAudioFile(hidden)[AF::Flags] &= ~0x01;
  ASSERT_NE(OpenAudio(), nullptr);
  SelectOneAudio(a, 1);
  GetRegionAt(l, 0)[RF::State] = 1;
  GetRegionAt(hidden, 1)[RF::State] = 1;
  Put16(GetRegionAt(a, 1) + RF::Colour, 0x8003);  // the other bits stay
  // Through the object colour window's path, with the audio window in front.
  EXPECT_EQ(ApplyColorToSelection(5 << 8), 1);
  EXPECT_EQ(static_cast<uint16_t>(Get16(GetRegionAt(a, 1) + RF::Colour)), 0x8503);
  EXPECT_EQ(Get16(GetRegionAt(a, 0) + RF::Colour) & 0x7F00, 0);
  EXPECT_EQ(Get16(GetRegionAt(l, 0) + RF::Colour) & 0x7F00, 0x0500);
  EXPECT_EQ(Get16(GetRegionAt(r, 0) + RF::Colour) & 0x7F00, 0x0500);  // the partner's region
  EXPECT_EQ(Get16(GetRegionAt(hidden, 1) + RF::Colour) & 0x7F00, 0);   // regions not shown
  EXPECT_FALSE(SetRegionColour(5 << 8));                                // nothing changes again
  Step();
  // Region 1's row shows its wave in the colour; region 0's in the usual one.
  auto count = [&](int32_t region, uint32_t rgb) {
    const AudioRow row = Row(a, region);
    const int y = kAudioHeaderHeight + LineHeight() + 4 + row.top;
    int n = 0;
    for (int yy = y; yy < y + row.height; ++yy)
      for (int x = 161; x < 500; ++x) n += arrange_test::Pixel(AudioWindow()->window, x, yy) == rgb;
    return n;
  };
  const COLORREF c = ColorWordRgb(5 << 8);
  const uint32_t rgb = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  EXPECT_GT(count(1, rgb), 100);
  EXPECT_EQ(count(0, rgb), 0);
}


int gBeforeScroll = 0;
void CountBeforeScroll() { ++gBeforeScroll; }

TEST_F(AudioWindowLinkTest, AnArrangeScrollsOneStepForAMouseAtOrPastTheEdgesOfItsObjectArea) {
  WindowRec* arrange = OpenArrange();
  ASSERT_NE(arrange, nullptr);
  HWND ah = arrange->window;
  // Lower than its tracks: they scroll too.
  SetWindowPos(ah, nullptr, 0, 0, 1000, 240, SWP_NOZORDER | SWP_NOACTIVATE);
  Step();
  EditorView* arr = WindowView(arrange);
  View* v = ArrangePlatformView(arr, ah);
  const RECT c = GetContentRect(v, 0);
  const int viewRight = v->left + v->width, midX = (c.left + c.right) / 2, midY = (c.top + c.bottom) / 2;
  const int rowH = ArrangeRowHeight(arr);
  ASSERT_GT(viewRight + 31 - c.right + 1, 19);
  struct Case {
    const char* name;
    POINT at;              // client coordinates of the arrange
    int32_t hStart, vStart;
    int dh, dv;            // the step: 0 for none
  };
  const Case cases[] = {
      {"inside, 10 pixels from the right edge", {c.right - 10, midY}, 0, 0, 0, 0},
      {"on the first column past the right edge", {c.right, midY}, 0, 0, 1, 0},
      {"4 columns past it", {c.right + 3, midY}, 0, 0, 1, 0},
      {"8 columns past it", {c.right + 7, midY}, 0, 0, 5, 0},
      {"20 columns past it", {c.right + 19, midY}, 0, 0, 31, 0},
      // Past 19 columns the step is the distance and 11 more.
      {"31 pixels beyond the window", {viewRight + 31, midY}, 0, 0, std::min(150, viewRight + 31 - c.right + 1 + 11), 0},
      {"32 pixels beyond the window", {viewRight + 32, midY}, 0, 0, 0, 0},
      {"left of the area, not scrolled", {c.left - 3, midY}, 0, 0, 0, 0},
      {"left of the area, scrolled", {c.left - 3, midY}, 200, 0, -1, 0},
      {"20 columns left of it, scrolled", {c.left - 20, midY}, 200, 0, -31, 0},
      {"over the ruler, not scrolled", {midX, c.top - 2}, 0, 0, 0, 0},
      {"over the ruler, scrolled down", {midX, c.top - 2}, 0, 2 * rowH, 0, -1},
      {"below the rows, scrolled to their end", {midX, c.bottom + 2}, 0, 0x7FFFFFF, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ArrangeScrollTo(arr, ah, k.hStart, k.vStart);
    Step();
    const int32_t h0 = arr->editor.hScroll, v0 = arr->editor.vScroll;
    ASSERT_EQ(h0, k.hStart);
    if (k.vStart != 0x7FFFFFF) {
      ASSERT_EQ(v0, k.vStart);
    }
    // The ruler's line of pixels before the step.
    const int rulerY = c.top - 6;
    std::vector<uint32_t> ruler;
    for (int x = c.left; x < c.right; ++x) ruler.push_back(arrange_test::Pixel(ah, x, rulerY));
    ResetAutoScroll();
    gBeforeScroll = 0;
    POINT screen = k.at;
    ClientToScreen(ah, &screen);
    const bool scrolled = ArrangeEdgeScroll(ah, screen, CountBeforeScroll);
    EXPECT_EQ(scrolled, k.dh != 0 || k.dv != 0);
    EXPECT_EQ(arr->editor.hScroll - h0, k.dh);
    EXPECT_EQ(arr->editor.vScroll - v0, k.dv);
    EXPECT_EQ(gBeforeScroll, scrolled ? 1 : 0);
    if (k.dh > 0) {
      // The contents moved left by the step: the ruler's pixels with them.
      int same = 0;
      for (int x = c.left; x < c.right - k.dh; ++x)
        same += arrange_test::Pixel(ah, x, rulerY) == ruler[static_cast<size_t>(x - c.left + k.dh)];
      EXPECT_EQ(same, c.right - k.dh - c.left);
      // The next step waits for its time (480 ms for a column's distance).
      if (k.dh == 1) {
        EXPECT_FALSE(ArrangeEdgeScroll(ah, screen, CountBeforeScroll));
      }
    }
  }
  // With the song position line shown: erased before the contents move and
  // drawn again at the position's new place (a repaint changes nothing).
  ArrangeScrollTo(arr, ah, 0, 0);
  Put32(CurrentSong() + SongField::SongPosition, static_cast<uint32_t>(0x960000 + 4 * arrange_test::kBar));
  ShowPositionLine(arr, ah, false);
  Step();
  ASSERT_EQ(arr->editor.positionShown, 1);
  const int lineX = arr->editor.positionX;
  // (From a whole picture.)
  InvalidateRect(ah, nullptr, FALSE);
  Step();
  ResetAutoScroll();
  POINT past{c.right + 19, midY};
  ClientToScreen(ah, &past);
  ASSERT_TRUE(ArrangeEdgeScroll(ah, past, nullptr));
  EXPECT_EQ(arr->editor.positionShown, 1);
  EXPECT_EQ(arr->editor.positionX, lineX - 31);
  std::vector<uint32_t> shown, repainted;
  for (int y = c.top; y < c.bottom; y += 7)
    for (int x = c.left; x < c.right; ++x) shown.push_back(arrange_test::Pixel(ah, x, y));
  InvalidateRect(ah, nullptr, FALSE);
  Step();
  for (int y = c.top; y < c.bottom; y += 7)
    for (int x = c.left; x < c.right; ++x) repainted.push_back(arrange_test::Pixel(ah, x, y));
  int differ = 0;
  for (size_t i = 0; i < shown.size(); ++i) differ += shown[i] != repainted[i];
  EXPECT_EQ(differ, 0);
  // A window that is no arrange does not scroll.
  POINT screen{midX, midY};
  ClientToScreen(ah, &screen);
  EXPECT_FALSE(ArrangeEdgeScroll(frame_, screen, CountBeforeScroll));
}

TEST_F(AudioWindowLinkTest, ARegionDraggedPastTheArrangesRightEdgeScrollsItAndLandsUnderTheMouse) {
  WindowRec* arrange = OpenArrange();
  ASSERT_NE(arrange, nullptr);
  HWND ah = arrange->window;
  // The arrange at the left, the audio window right of it with a gap.
  SetWindowPos(ah, nullptr, 0, 0, 600, 560, SWP_NOZORDER | SWP_NOACTIVATE);
  Step();
  EditorView* arr = WindowView(arrange);
  MakeAudioTrack(1);
  const int32_t id = AddTone("Take.wav");
  ASSERT_GE(id, 0);
  ASSERT_NE(OpenAudio(680, 0), nullptr);
  WindowRec* audio = AudioWindow();
  WindowView(audio)->editor.leftTool = kRegionDragTool;
  const AudioRow row = Row(id, 1);
  ASSERT_GT(row.height, 0);
  const POINT press{153 + 8 + (11025 / 256 + 33075 / 256) / 2, kAudioHeaderHeight + LineHeight() + 4 + row.top + row.height / 2};
  const RECT c = GetContentRect(ArrangePlatformView(arr, ah), 0);
  const int rowY = ArrangeRowTop(arr, ah, 1) + 6;
  auto inAudio = [&](int x, int y) {
    POINT p{x, y};
    ClientToScreen(ah, &p);
    ScreenToClient(audio->window, &p);
    return kestrom::test::MouseStep{p, 0};
  };
  struct Case {
    const char* name;
    int beyond;         // columns past the right edge the mouse rests at
    int scrolled;       // at least (-1: exactly 0)
    bool thenOverSource;  // after one look there, resting over the audio window
  };
  const Case cases[] = {{"resting 20 columns past the edge", 19, 31, false},
                        {"resting inside", -60, -1, false},
                        {"once past the edge, then over the audio window", 19, 31, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ArrangeScrollTo(arr, ah, 0, 0);
    DeselectSeq(kRootFolder, false);
    for (uint8_t* e : RegionEvents()) e[0] = 0;
    CompactEvents(kSeqTable, kRootFolder, false);
    Step();
    ASSERT_EQ(RegionEvents().size(), 0u);
    // In through the row at bar 3, out past the edge (held there), back to
    // 100 columns inside the edge, released.
    std::vector<kestrom::test::MouseStep> steps{{press, 0}, {{press.x - 40, press.y}, 0},
                                                inAudio(XFromPos(arr, 0x960000 + 2 * arrange_test::kBar) + 5, rowY)};
    std::vector<kestrom::test::MouseStep> rest;
    for (int i = 0; i < (k.thenOverSource ? 1 : 400); ++i) rest.push_back(inAudio(c.right + k.beyond, rowY));
    // Over the audio window the arrange stops scrolling.
    for (int i = 0; k.thenOverSource && i < 300; ++i) rest.push_back({{press.x, press.y + 40}, 0});
    steps.insert(steps.end(), rest.begin(), rest.end());
    for (int i = 0; i < 3; ++i) steps.push_back(inAudio(c.right - 100, rowY));
    std::string status;
    gOnDragStep = [&] { status = StatusLine().lastEvent; };
    gSavedStep = PeriodicStep();
    PeriodicStep() = LookingStep;
    kestrom::test::ScriptMouseDrag(audio->window, steps);
    Mouse().clickKind = 1;
    CallWindowHandler(audio, kSlotMouseDown, press.x, press.y, 1);
    kestrom::test::ClearMouseScript();
    PeriodicStep() = gSavedStep;
    gOnDragStep = nullptr;
    Step();
    if (k.thenOverSource) {
      EXPECT_EQ(arr->editor.hScroll, k.scrolled);
    } else if (k.scrolled > 0) {
      EXPECT_GE(arr->editor.hScroll, k.scrolled);
    } else {
      EXPECT_EQ(arr->editor.hScroll, 0);
    }
    // The region at the grid position under the release in the scrolled view.
    ASSERT_EQ(RegionEvents().size(), 1u);
    const int32_t expected = LaunchPosition(kRootFolder, SnapPosition(XToPos(arr, c.right - 100), 0, 1 | 0x200));
    EXPECT_EQ(static_cast<int32_t>(Get32(RegionEvents()[0]) & kPositionMask), expected & ~0xFF);
    EXPECT_EQ(-Get16(RegionEvents()[0] + 14), 1);
    // The status line named the event the drop made.
    char placed[32];
    BarPositionText(placed, Get32(RegionEvents()[0]) & kPositionMask, 0);
    EXPECT_EQ(status, placed);
    // No outline left behind, the ruler's strips drawn where they belong: a
    // repaint changes no pixel of the ruler and the first rows.
    std::vector<uint32_t> shown, repainted;
    const int y1 = c.top - arr->editor.rulerHeight, y2 = c.top + 3 * ArrangeRowHeight(arr);
    for (int y = y1; y < y2; ++y)
      for (int x = c.left; x < c.right; ++x) shown.push_back(arrange_test::Pixel(ah, x, y));
    InvalidateRect(ah, nullptr, FALSE);
    Step();
    for (int y = y1; y < y2; ++y)
      for (int x = c.left; x < c.right; ++x) repainted.push_back(arrange_test::Pixel(ah, x, y));
    int differ = 0;
    for (size_t i = 0; i < shown.size(); ++i) differ += shown[i] != repainted[i];
    EXPECT_EQ(differ, 0);
  }
}

TEST_F(AudioWindowLinkTest, ARegionDroppedOnAFoldersEventListGoesToTheSongPositionOnTheFoldersTrack) {
  MakeAudioTrack(2);
  const int32_t id = AddTone("Take.wav");
  ASSERT_GE(id, 0);
  uint8_t* song = CurrentSong();
  // The folder's track: the song's selected track when the folder holds it.
  struct TrackCase {
    int32_t recordFolder;
    int recordTrack;
    int track;
  };
  const TrackCase tracks[] = {{kRootFolder, 2, 2}, {kRootFolder, 0, 1}, {kRootFolder + 1, 2, 1}};
  for (const TrackCase& t : tracks) {
    Put16(song + SongField::RecordFolder, static_cast<uint16_t>(t.recordFolder));
    Put16(song + SongField::RecordTrack, static_cast<uint16_t>(t.recordTrack));
    EXPECT_EQ(FolderListDropTrack(kRootFolder), t.track) << t.recordFolder << " " << t.recordTrack;
  }
  // The list of a sequence, shown one level up: the root folder's list.
  int32_t seq = -1;
  ASSERT_NE(Launch(2, 0x960000, arrange_test::kBar, kRootFolder, &seq), nullptr);
  WindowRec* list = OpenWindowByClass(0x2081, seq);
  ASSERT_NE(list, nullptr);
  SetWindowPos(list->window, nullptr, 0, 0, 560, 400, SWP_NOZORDER | SWP_NOACTIVATE);
  WindowView(list)->sequence = kRootFolder;
  Step();
  ASSERT_NE(OpenAudio(600, 0), nullptr);
  WindowRec* audio = AudioWindow();
  WindowView(audio)->editor.leftTool = kRegionDragTool;
  const AudioRow row = Row(id, 1);
  ASSERT_GT(row.height, 0);
  const POINT press{153 + 8 + (11025 / 256 + 33075 / 256) / 2, kAudioHeaderHeight + LineHeight() + 4 + row.top + row.height / 2};
  POINT target{300, 200};
  ClientToScreen(list->window, &target);
  {
    HWND w = nullptr;
    int32_t folder = -1;
    ASSERT_TRUE(FolderListAt(target, &w, &folder));
    EXPECT_EQ(w, list->window);
    EXPECT_EQ(folder, kRootFolder);
  }
  ScreenToClient(audio->window, &target);
  const int32_t bar5 = 0x960000 + 4 * arrange_test::kBar;
  struct Case {
    const char* name;
    int selectedTrack;
    int32_t songPosition;
    size_t events;  // region events afterwards
    size_t alerts;
  };
  const Case cases[] = {
      {"the selected track plays audio", 2, bar5 + 0x3C000, 1, 0},
      {"the selected track plays no audio", 3, bar5, 1, 1},
  };
  std::string status;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Put16(song + SongField::RecordFolder, static_cast<uint16_t>(kRootFolder));
    Put16(song + SongField::RecordTrack, static_cast<uint16_t>(k.selectedTrack));
    Put32(song + EngineSongField::Position, static_cast<uint32_t>(k.songPosition));
    LaunchOf(seq)[5] |= 0x80;
    alerts_.clear();
    int shown = 0;
    gOnDragStep = [&] {
      const RegionDragState& d = RegionDrag();
      POINT screen;
      GetCursorPos(&screen);
      HWND w = nullptr;
      if (FolderListAt(screen, &w, nullptr)) {
        // Over the list: no outline there, the event in the status line.
        EXPECT_FALSE(d.drawn && d.window == list->window);
        shown += StatusLine().open && StatusLine().lastText == "Insert Region";
        status = StatusLine().lastEvent;
      }
    };
    gSavedStep = PeriodicStep();
    PeriodicStep() = LookingStep;
    kestrom::test::ScriptMouseDrag(audio->window, {{press, 0}, {{press.x - 40, press.y}, 0}, {target, 0}, {target, 0}, {target, 0}});
    Mouse().clickKind = 1;
    CallWindowHandler(audio, kSlotMouseDown, press.x, press.y, 1);
    kestrom::test::ClearMouseScript();
    PeriodicStep() = gSavedStep;
    gOnDragStep = nullptr;
    Step();
    EXPECT_GE(shown, 1);
    EXPECT_EQ(RegionEvents().size(), k.events);
    EXPECT_EQ(alerts_.size(), k.alerts);
    if (k.alerts) {
      EXPECT_NE(alerts_[0].find("The current selected track is not an audio track."), std::string::npos);
    }
    if (k.alerts == 0) {
      ASSERT_EQ(RegionEvents().size(), 1u);
      const uint8_t* e = RegionEvents()[0];
      EXPECT_EQ(static_cast<int32_t>(Get32(e) & kPositionMask), LaunchPosition(kRootFolder, k.songPosition) & ~0xFF);
      EXPECT_EQ(-Get16(e + 14), 2);
      EXPECT_EQ(Get16(e + 22), 1);
      EXPECT_TRUE(IsSelected(e));
      // The folder's other events deselected.
      EXPECT_FALSE(IsSelected(LaunchOf(seq)));
      char placed[32];
      BarPositionText(placed, Get32(e) & kPositionMask, 0);
      EXPECT_EQ(status, placed);
    }
  }
  // The list of a sequence that is no folder takes nothing.
  WindowView(list)->sequence = seq;
  Step();
  POINT over{300, 200};
  ClientToScreen(list->window, &over);
  EXPECT_FALSE(FolderListAt(over, nullptr, nullptr));
  // Nor a place away from any list.
  POINT away{2, 2};
  EXPECT_FALSE(FolderListAt(away, nullptr, nullptr));
}

}  // namespace
