// Editor windows by class: the class table, the alerts of missing classes
// and of nothing to open, unique titles, the geometry a class remembers,
// the arrange and transport windows as drawn (headless surfaces) and a
// click that selects a sequence; the floating window, the window walks and
// the name search; frames, icons and the press helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/base/Config.h"
#include "host/base/Strings.h"
#include "host/base/tests/TestFiles.h"
#include "host/user/DisplayHook.h"
#include "host/user/Menus.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/editors/EditorView.h"
#include "kestrom/score/TimeAxis.h"
#include "kestrom/editors/MidiMixer.h"
#include "kestrom/editors/ParamBoxView.h"
#include "kestrom/editors/PositionWindow.h"
#include "kestrom/editors/TrackInstruments.h"
#include "kestrom/engine/EnginePoll.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/RecordSetup.h"
#include "kestrom/engine/RecordTrack.h"
#include "kestrom/engine/SongDispatch.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/DroppedFiles.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/platform/MenuBar.h"
#include "kestrom/platform/ObjectMenus.h"
#include "kestrom/platform/ProgramMenus.h"
#include "kestrom/platform/ProgramWindows.h"
#include "host/user/Controls.h"
#include "host/user/Input.h"
#include "kestrom/shell/AppStart.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/KeyCommands.h"
#include "kestrom/shell/SettingsWindows.h"
#include "host/user/Scripted.h"
#include "kestrom/shell/Screensets.h"
#include "kestrom/shell/FloatingWindow.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/shell/Frames.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/ObjectLists.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/SongDocuments.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/song/ListChooser.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/ParamBox.h"
#include "kestrom/song/Quantize.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/WindowState.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/PageLayout.h"
#include "kestrom/shell/PrefsDefaults.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/shell/ValueFormat.h"
#include "kestrom/shell/FieldInput.h"
#include "kestrom/engine/ClickObject.h"
#include "kestrom/editors/EventListView.h"
#include "kestrom/song/SequenceAccess.h"
#include "host/user/ColorDialogs.h"

namespace {

void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    if (m.message != WM_QUIT) DispatchMessage(&m);
  IdleTasks();
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    if (m.message != WM_QUIT) DispatchMessage(&m);
}

// The top-level window whose surface a window paints into, and where a
// client point of the window lies on that surface.
HWND SurfaceWindow(HWND hwnd, POINT* offset) {
  HWND root = hwnd;
  while ((GetWindowLongPtr(root, GWL_STYLE) & WS_CHILD) && GetParent(root)) root = GetParent(root);
  POINT p{0, 0};
  ClientToScreen(hwnd, &p);
  RECT r;
  GetWindowRect(root, &r);
  *offset = POINT{p.x - r.left, p.y - r.top};
  return root;
}

uint32_t Pixel(HWND hwnd, int x, int y) {
  POINT o;
  auto s = host::test::WindowSurface(SurfaceWindow(hwnd, &o));
  return s ? s->Pixel(x + o.x, y + o.y) & 0xFFFFFF : 0xFFFFFFFF;
}

// The pixels of a colour in the window's client area.
int CountPixels(HWND hwnd, uint32_t rgb) {
  POINT o;
  auto s = host::test::WindowSurface(SurfaceWindow(hwnd, &o));
  RECT c;
  GetClientRect(hwnd, &c);
  int n = 0;
  if (s)
    for (int y = 0; y < c.bottom && y + o.y < s->height; ++y)
      for (int x = 0; x < c.right && x + o.x < s->width; ++x) n += (s->Pixel(x + o.x, y + o.y) & 0xFFFFFF) == rgb;
  return n;
}

// The inside of an arrange object below its name line, and a point in a
// track's row at a position.
POINT ObjectFillPoint(WindowRec* a, const uint8_t* e) {
  ObjectBox b;
  if (!ArrangeObjectBox(WindowView(a), a->window, e, &b)) return POINT{-1, -1};
  return POINT{b.left + 2, b.top + b.height - 2};
}
POINT RowPoint(WindowRec* a, int track, int32_t position) {
  WindowClassRec* v = WindowView(a);
  return POINT{XFromPos(v, position) + 3, ArrangeRowTop(v, a->window, track) + ArrangeRowHeight(v) / 2};
}

class WindowClassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = host::test::MakeTempFolder("kestrom-windows");
    host::test::SetConfigHome(folder_ + "/config");
    SetTopSong(nullptr);
    SetEngineSong(nullptr);
    kestrom::test::ForgetDocuments();
    kestrom::test::SetSongWaits(false);
    alerts_.clear();
    kestrom::test::SetAlertResponder([this](const kestrom::test::AlertRecord& r) {
      alerts_.push_back(r.text);
      return r.defaultButton;
    });
    RegisterWindowClasses();
    if (TheApp().windowClassCount < 300) TheApp().windowClassCount = 300;
    AllocClassCountTable();
    frame_ = CreateFrameWindow();
    ASSERT_NE(frame_, nullptr);
    // Low on the desktop and wide enough for the widest template: windows
    // keep the places and sizes they are asked for.
    SetWindowPos(frame_, nullptr, 0, 300, 1100, 700, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(frame_, SW_SHOW);
    ASSERT_EQ(NewDocument(&doc_), 0);
    InstallDocCommands(doc_);
    Handle data = Doc(doc_)->data;
    SetHandleSize(data, kNewSongBlockSize);
    SongLoad(reinterpret_cast<uint8_t*>(data->data), kNewSongBlockSize, true, kNewSongBlockSize);
    Doc(doc_)->opened = 1;
    MakeDocumentCurrent(doc_);
    CascadeCount() = 0;
  }
  void TearDown() override {
    for (WindowRec* w = FirstProgramWindow(); w; w = FirstProgramWindow()) {
      if (!CloseProgramWindow(w)) DestroyWindow(w->window);
    }
    if (IsWindow(frame_)) DestroyWindow(frame_);
    Pump();
    SetTopSong(nullptr);
    SetEngineSong(nullptr);
    ClearCurrentSong();
    for (Handle h = DocumentList(); h; h = Doc(h)->next)
      if (Doc(h)->data) DisposeHandle(Doc(h)->data);
    kestrom::test::ForgetDocuments();
    kestrom::test::SetAlertResponder(nullptr);
  }
  std::string Title(WindowRec* w) {
    char t[256] = {0};
    GetWindowTitle(w, t);
    return t;
  }
  std::string folder_;
  HWND frame_ = nullptr;
  Handle doc_ = nullptr;
  std::vector<std::string> alerts_;
};

TEST_F(WindowClassesTest, TheClassTableHoldsTheTemplates) {
  test::RebuildWindowClasses();
  const struct {
    uint16_t word;
    int x, y, w, h;
  } cases[] = {{0x7049, 10, 44, 800, 440}, {0x000A, 5, 560, 250, 75}, {0x2021, 10, 40, 1010, 550},
               {0x2081, 20, 30, 488, 320}, {0x0023, 20, 60, 100, 100}};
  for (const auto& c : cases) {
    WindowClassRec* r = GetWindowClass(c.word);
    ASSERT_NE(r, nullptr) << c.word;
    EXPECT_EQ(r->classWord, c.word);
    EXPECT_EQ(r->object.x, c.x);
    EXPECT_EQ(r->object.y, c.y);
    EXPECT_EQ(r->object.width, c.w);
    EXPECT_EQ(r->object.height, c.h);
  }
  // The class number is the word masked with 0x13F; each lookup counts.
  const int32_t before = GetWindowClass(0x7049)->instance;
  EXPECT_EQ(GetWindowClass(0x0049)->instance, before + 1);
  EXPECT_STREQ(GetWindowClass(5)->title, "Key Commands");
  EXPECT_EQ(GetWindowClass(15), nullptr);
  EXPECT_EQ(GetWindowClass(294), nullptr);
}

TEST_F(WindowClassesTest, ClassesWithoutARecordAreNotAvailable) {
  for (uint16_t word : {uint16_t{6}, uint16_t{15}, uint16_t{18}}) {
    alerts_.clear();
    EXPECT_EQ(OpenWindowByClass(word, -1), nullptr);
    EXPECT_EQ(alerts_, (std::vector<std::string>{"[1][Sorry|Window not available][OK]"}));
  }
  EXPECT_EQ(FirstProgramWindow(), nullptr);
}

TEST_F(WindowClassesTest, EditorsOnAFolderWithNothingSelectedAlert) {
  EXPECT_EQ(OpenWindowByClass(0x7042, -1), nullptr);
  EXPECT_EQ(OpenWindowByClass(0x2081, -1), nullptr);
  ASSERT_EQ(alerts_.size(), 2u);
  EXPECT_EQ(alerts_[0], "[3][Nothing selected to open|a MATRIX-Window!|Please select or create|a sequence.][CANCEL]");
  EXPECT_EQ(alerts_[1],
            "[3][Nothing selected to open|an Event Editor Window!|Please select or create|a sequence.][CANCEL]");
  EXPECT_EQ(FirstProgramWindow(), nullptr);
}

TEST_F(WindowClassesTest, RecordingIntoAFolderTheFrontArrangeDoesNotShowIsAsked) {
  uint8_t* song = CurrentSong();
  Put16(song + SongField::RecordTrack, 1);
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  Pump();
  ASSERT_EQ(FrontView(), WindowView(a));
  const int16_t shown = static_cast<int16_t>(WindowView(a)->sequence);
  // The record folder shown in front: no question.
  Put16(song + SongField::RecordFolder, static_cast<uint16_t>(shown));
  EXPECT_EQ(ArmRecording(), 1);
  EXPECT_TRUE(alerts_.empty());
  SetSongByte(song, EngineSongField::MidiRecord, 0);
  // Another folder: "Abort" (the default) arms nothing.
  Put16(song + SongField::RecordFolder, static_cast<uint16_t>(shown + 4));
  EXPECT_EQ(ArmRecording(), 0);
  EXPECT_EQ(alerts_, std::vector<std::string>{"[2][Caution!|Top Window is NOT|the current recording folder!][Abort|Record]"});
  EXPECT_EQ(SongByte(song, EngineSongField::MidiRecord), 0);
  // "Record" records all the same.
  kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord&) { return 2; });
  EXPECT_EQ(ArmRecording(), 1);
  SetSongByte(song, EngineSongField::MidiRecord, 0);
}

TEST_F(WindowClassesTest, ArrangeWindowsOnOneSongGetNumberedTitles) {
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  WindowRec* b = OpenWindowByClass(kArrangeClassWord, -1);
  WindowRec* c = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_TRUE(a && b && c);
  const std::string first = Title(a);
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first.find("Arrange"), std::string::npos);
  EXPECT_EQ(Title(b), first + ":1");
  EXPECT_EQ(Title(c), first + ":2");
  EXPECT_EQ(WindowView(a)->classWord, kArrangeClassWord);
  EXPECT_EQ(GetWindowSeqNumber(WindowView(a)), kRootFolder);
  // FindWindowByName: the end of a title, case-sensitive.
  EXPECT_EQ(FindWindowByName(":2"), c);
  EXPECT_EQ(FindWindowByName("arrange"), nullptr);
  EXPECT_EQ(FindWindowByName((std::string("x") + first + ":1").c_str()), nullptr);
  EXPECT_EQ(FindWindowByName(first.substr(first.size() - 3).c_str()), a);
}

TEST_F(WindowClassesTest, AClosedArrangeWindowLeavesItsPlaceToTheNext) {
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  SizeProgramWindow(a, 600, 300, false);
  Pump();
  const POINT where = WindowClientOrigin(a);
  ASSERT_EQ(CloseProgramWindow(a), 1);
  WindowClassRec* r = GetWindowClass(kArrangeClassWord);
  EXPECT_EQ(r->object.width, 600);
  EXPECT_EQ(r->object.height, 300);
  WindowRec* b = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(b, nullptr);
  const POINT now = WindowClientOrigin(b);
  EXPECT_EQ(now.x, where.x);
  EXPECT_EQ(now.y, where.y);
  RECT client;
  GetClientRect(b->window, &client);
  EXPECT_EQ(client.right, 600);
}

TEST_F(WindowClassesTest, OneTransportWindowOfAnySong) {
  EXPECT_EQ(OpenOrRaiseWindow(kTransportClass, -1, 0x104), nullptr);  // opened
  WindowRec* t = OpenOrRaiseWindow(kTransportClass, -1, 0x104);       // found
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WindowView(t)->classWord, kTransportClassWord);
  int transports = 0;
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w)) transports += w->classNumber == 10;
  EXPECT_EQ(transports, 1);
  // It draws its position panels and buttons, not an empty box.
  UpdateWindow(t->window);
  Pump();
  EXPECT_GT(CountPixels(t->window, 0x102030), 1000);
  EXPECT_GT(CountPixels(t->window, 0xD4D0C8), 1000);
}

TEST_F(WindowClassesTest, TheArrangeWindowShowsSequencesAndAClickSelectsOne) {
  StructLock();
  uint8_t* seq = NewSeqSlot();
  ASSERT_NE(seq, nullptr);
  const int32_t number = FindTableEntry(kSeqTable, EntryObject(CurrentSong(), seq));
  StructUnlock();
  uint8_t* launch = CreateLaunchForSeq(kRootFolder, number, 1, kBar1 + 2 * 0xF0000, 0xF0000, false, 0);
  ASSERT_NE(launch, nullptr);
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  Pump();
  UpdateWindow(a->window);
  uint8_t* folder = GetSeq(kRootFolder);
  uint8_t* e = FindFirstLaunch(ObjectEvents(folder));
  ASSERT_NE(e, nullptr);
  // The box stands where its launch plays on track 1, in the plain box colour.
  const POINT in = ObjectFillPoint(a, e);
  EXPECT_EQ(in.x, XFromPos(WindowView(a), LaunchTime(kRootFolder, Get32(e))) + 2);
  EXPECT_EQ(Pixel(a->window, in.x, in.y), 0x5090D0u);
  EXPECT_NE(Pixel(a->window, in.x - 10, in.y), 0x5090D0u);
  // The track list shows each track's instrument icon beside its name.
  EXPECT_GT(CountPixels(a->window, 0x303030), 16 * 40);
  EXPECT_FALSE(IsSelected(e));
  ObjectBox box;
  EXPECT_EQ(ArrangeObjectAt(WindowView(a), a->window, in.x, in.y, &box), e);
  CallWindowHandler(a, kSlotMouseDown, in.x, in.y, 1);
  EXPECT_TRUE(IsSelected(e));
  Pump();
  UpdateWindow(a->window);
  // A selected box is drawn inverted.
  EXPECT_EQ(Pixel(a->window, in.x, in.y), 0xAF6F2Fu);
  // A click on an empty part of the row clears the selection.
  CallWindowHandler(a, kSlotMouseDown, in.x - 30, in.y, 1);
  EXPECT_FALSE(IsSelected(e));
}

// A new sequence launched on a track of the root folder (selected or not).
uint8_t* LaunchNewSeq(int track, int32_t position, bool selected, int32_t* number) {
  StructLock();
  uint8_t* seq = NewSeqSlot();
  if (!seq) {
    StructUnlock();
    return nullptr;
  }
  *number = FindTableEntry(kSeqTable, EntryObject(CurrentSong(), seq));
  StructUnlock();
  uint8_t* launch = CreateLaunchForSeq(kRootFolder, *number, track, position, 0xF0000, false, 0);
  if (launch && selected) launch[5] |= 0x80;
  return launch;
}

uint8_t* LaunchOn(int track) {
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e))
    if (e[0] == kStatusLaunch && -Get16(e + 14) == track) return e;
  return nullptr;
}

TEST_F(WindowClassesTest, ThePencilLaunchesANewSequenceWhereItClicks) {
  ASSERT_GE(GetTrackCount(kRootFolder), 3);
  int32_t first = 0;
  uint8_t* old = LaunchNewSeq(1, kBar1, true, &first);
  ASSERT_NE(old, nullptr);
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  Pump();
  WindowClassRec* v = WindowView(a);
  const POINT lane = RowPoint(a, 2, kBar1 + 2 * 0xF0000);
  // With the pointer a click on an empty row inserts nothing.
  CallWindowHandler(a, kSlotMouseDown, lane.x, lane.y, 1);
  EXPECT_EQ(LaunchOn(2), nullptr);
  // The Pencil is the second tool of the tool box; chosen there it is the
  // left button's tool, and its cell is lit.
  EXPECT_EQ(ArrangeToolAtIndex(1), kToolPencil);
  const ArrangeGeometry g = ArrangeLayout(v, a->window);
  const int cellX = 4 + 17 + 8, cellY = g.toolsY + 8;
  CallWindowHandler(a, kSlotMouseDown, cellX, cellY, 1);
  EXPECT_EQ(v->editor.leftTool, kToolPencil);
  UpdateWindow(a->window);
  EXPECT_EQ(Pixel(a->window, 4 + 17 + 1, g.toolsY + 1), 0x000000u);
  // A click in bar 3 of track 2: a sequence launched at the bar's start,
  // selected alone, named as created, with its undo step.
  CallWindowHandler(a, kSlotMouseDown, lane.x, lane.y, 1);
  uint8_t* made = LaunchOn(2);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(LaunchTime(kRootFolder, Get32(made)), kBar1 + 2 * 0xF0000);
  EXPECT_EQ(XFromPos(v, LaunchTime(kRootFolder, Get32(made))), XFromPos(v, kBar1 + 2 * 0xF0000));
  const int32_t madeSeq = Get16(made + 12);
  EXPECT_NE(madeSeq, first);
  EXPECT_TRUE(IsSelected(made));
  EXPECT_FALSE(IsSelected(LaunchOn(1)));
  const char* name = reinterpret_cast<const char*>(GetSeq(Get16(made + 12)) + SeqField::Name);
  // Named as the track list names the track's instrument.
  std::string shown = InstrumentNameText(GetU16(GetTrackEntry(kRootFolder, 2) + 6), 200);
  shown.erase(0, shown.find_first_not_of(' '));
  shown.erase(shown.find_last_not_of(' ') + 1);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(std::string(name, strnlen(name, kSeqNameLength)), shown + "*created");
  EXPECT_STREQ(UndoLabel(), "Insert");
  // Below the last track nothing is inserted.
  const int launches = [] {
    int n = 0;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e)) n += e[0] == kStatusLaunch;
    return n;
  }();
  const int last = GetTrackCount(kRootFolder);
  const POINT below = RowPoint(a, last + 1, kBar1 + 2 * 0xF0000);
  CallWindowHandler(a, kSlotMouseDown, below.x, below.y, 1);
  int after = 0;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e)) after += e[0] == kStatusLaunch;
  EXPECT_EQ(after, launches);
  // The pointer again: a click on an empty row selects nothing, never inserts.
  CallWindowHandler(a, kSlotMouseDown, 4 + 8, cellY, 1);
  EXPECT_EQ(v->editor.leftTool, kToolPointer);
  CallWindowHandler(a, kSlotMouseDown, lane.x + 100, lane.y, 1);
  int pointed = 0;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e)) pointed += e[0] == kStatusLaunch;
  EXPECT_EQ(pointed, launches);
}

TEST(ListChooserLayoutTest, TwoColumnsForMoreThanFourItems) {
  const struct {
    int count, columns, rows;
  } cases[] = {{1, 1, 1}, {4, 1, 4}, {5, 2, 3}, {9, 2, 5}, {35, 2, 18}};
  for (const auto& c : cases) {
    const ListChooserLayout l = ChooserLayout(std::vector<std::string>(c.count, "+12"));
    EXPECT_EQ(l.columns, c.columns) << c.count;
    EXPECT_EQ(l.rows, c.rows) << c.count;
    // Items run down the first column, then the second.
    EXPECT_EQ(ChooserItemAt(l, c.count, 1, 1), 0);
    EXPECT_EQ(ChooserItemAt(l, c.count, 1, (c.rows - 1) * kChooserRowHeight + 15), c.rows - 1);
    EXPECT_EQ(ChooserItemAt(l, c.count, l.columns * l.columnWidth + 1, 1), -1);
    EXPECT_EQ(ChooserItemAt(l, c.count, 1, c.rows * kChooserRowHeight), -1);
    if (c.columns == 2) {
      EXPECT_EQ(ChooserItemAt(l, c.count, l.columnWidth + 1, 1), c.rows);
      // An odd count leaves the last place of the second column empty.
      EXPECT_EQ(ChooserItemAt(l, c.count, l.columnWidth + 1, (c.rows - 1) * kChooserRowHeight + 2),
                2 * c.rows - 1 < c.count ? 2 * c.rows - 1 : -1);
    }
  }
}

TEST_F(WindowClassesTest, TheArrangeParamBoxChangesTheSelectedSequences) {
  int32_t number = 0;
  ASSERT_NE(LaunchNewSeq(1, kBar1, true, &number), nullptr);
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  Pump();
  UpdateWindow(a->window);
  // The box is drawn in the parameter column, its header band above the rows.
  WindowClassRec* v = WindowView(a);
  const ArrangeGeometry g = ArrangeLayout(v, a->window);
  const int width = g.paramRight - 1;
  EXPECT_EQ(Pixel(a->window, width - 4, g.boxY + 4), 0x606880u);
  EXPECT_GT(CountPixels(a->window, 0xD8D8E0), (width - 1) * 150);
  auto rowY = [&](int row) { return static_cast<int>(ParamBoxValueRect(0, g.boxY, width, row).top) + 4; };
  const int valueX = ParamBoxValueRect(0, g.boxY, width, 0).left + 4;
  // Loop toggles.
  CallWindowHandler(a, kSlotMouseDown, valueX, rowY(1), 1);
  EXPECT_TRUE(CollectLaunchParams(kRootFolder, nullptr)->Loop());
  // A label is not a value: nothing changes.
  CallWindowHandler(a, kSlotMouseDown, 6, rowY(1), 1);
  EXPECT_TRUE(CollectLaunchParams(kRootFolder, nullptr)->Loop());
  CallWindowHandler(a, kSlotMouseDown, valueX, rowY(1), 1);
  EXPECT_FALSE(CollectLaunchParams(kRootFolder, nullptr)->Loop());
  // Transpose opens the chooser of octave steps in two columns; its fourth
  // item is +12.
  EXPECT_EQ(OpenChooserWindow(), nullptr);
  CallWindowHandler(a, kSlotMouseDown, valueX, rowY(2), 1);  // the value itself is typed, not chosen
  EXPECT_EQ(OpenChooserWindow(), nullptr);
  const int buttonX = ParamBoxButtonRect(0, g.boxY, width, 2).left + 4;
  CallWindowHandler(a, kSlotMouseDown, buttonX, rowY(2), 1);
  WindowRec* chooser = OpenChooserWindow();
  ASSERT_NE(chooser, nullptr);
  RECT r;
  GetClientRect(chooser->window, &r);
  EXPECT_EQ(r.bottom, 5 * kChooserRowHeight);
  UpdateWindow(chooser->window);
  EXPECT_GT(CountPixels(chooser->window, 0x305090), 10 * kChooserRowHeight);  // the current item (0) marked
  CallWindowHandler(chooser, kSlotMouseDown, 5, 3 * kChooserRowHeight + 4, 1);
  EXPECT_EQ(OpenChooserWindow(), nullptr);
  EXPECT_EQ(CollectLaunchParams(kRootFolder, nullptr)->Transpose(), 12);
  EXPECT_STREQ(UndoLabel(), "Parameter Change");
  // Qua chooses among the quantize values.
  CallWindowHandler(a, kSlotMouseDown, buttonX, rowY(0), 1);
  ASSERT_NE(OpenChooserWindow(), nullptr);
  const std::vector<int32_t> values = QuantizePopupValues();
  ASSERT_GT(values.size(), 3u);
  EXPECT_TRUE(ChooseListItem(3));
  EXPECT_EQ(CollectLaunchParams(kRootFolder, nullptr)->quantize, values[3]);
  EXPECT_FALSE(ChooseListItem(0));  // closed with the choice
}

TEST_F(WindowClassesTest, TypedBoxValuesMoveWithTheKeys) {
  int32_t number = 0;
  ASSERT_NE(LaunchNewSeq(1, kBar1, true, &number), nullptr);
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  Pump();
  WindowClassRec* v = WindowView(a);
  const ArrangeGeometry g = ArrangeLayout(v, a->window);
  const int width = g.paramRight - 1;
  auto rowY = [&](int row) { return static_cast<int>(ParamBoxValueRect(0, g.boxY, width, row).top) + 4; };
  const int valueX = ParamBoxValueRect(0, g.boxY, width, 0).left + 2;
  auto box = [] { return *CollectLaunchParams(kRootFolder, nullptr); };
  auto type = [](const char* text, int caret) {
    SetWindowText(InlineEdit().edit, text);
    const int at = caret < 0 ? static_cast<int>(std::strlen(text)) : caret;
    SendMessage(InlineEdit().edit, EM_SETSEL, static_cast<WPARAM>(at), static_cast<LPARAM>(at));
  };
  auto key = [](int vk) { SendMessage(InlineEdit().edit, WM_KEYDOWN, static_cast<WPARAM>(vk), 0); };
  auto shownText = [] {
    char t[32] = {};
    GetWindowText(InlineEdit().edit, t, sizeof t);
    return std::string(t);
  };
  // A double click on the Transpose value opens its entry with the value.
  ClickCount() = 2;
  CallWindowHandler(a, kSlotMouseDown, valueX, rowY(2), 2);
  ClickCount() = 1;
  ASSERT_NE(InlineEdit().edit, nullptr);
  EXPECT_EQ(shownText(), "0");
  // "-7" in a row with negative values is a value; Down enters it and types
  // the row below.
  type("-7", -1);
  key(VK_DOWN);
  EXPECT_EQ(box().Transpose(), -7);
  ASSERT_NE(InlineEdit().edit, nullptr);
  EXPECT_EQ(shownText(), "0");  // Velocity's
  // Right with the caret inside the text stays in the edit; at its end it
  // enters the text and moves on.
  type("+10", 1);
  HWND edit = InlineEdit().edit;
  key(VK_RIGHT);
  EXPECT_EQ(InlineEdit().edit, edit);
  EXPECT_EQ(box().Velocity(), 0);
  type("+10", -1);
  key(VK_RIGHT);
  EXPECT_EQ(box().Velocity(), 10);
  EXPECT_EQ(shownText(), "0");  // Dynamics'
  // "-" subtracts in a row without negative values; Left at the start goes
  // back up, Up too, and Tab down.
  type("8", -1);
  key(VK_TAB);  // Dynamics 8, on to Gate Time
  EXPECT_EQ(box().Dynamics(), 8);
  key(VK_UP);  // back to Dynamics
  EXPECT_EQ(InlineEditKey('3'), 1);  // other keys go to the edit
  type("-3", 0);
  SendMessage(InlineEdit().edit, EM_SETSEL, 0, 2);
  EXPECT_EQ(InlineEditKey(VK_LEFT), 1);  // a selection from the start stays
  EXPECT_EQ(box().Dynamics(), 8);
  SendMessage(InlineEdit().edit, EM_SETSEL, 0, 0);
  EXPECT_EQ(InlineEditKey(VK_LEFT), 0);
  EXPECT_EQ(box().Dynamics(), 5);
  EXPECT_EQ(shownText(), "+10");  // Velocity's again
  // "!" keeps the value; Return only enters, closing the edit.
  type("!5", -1);
  key(VK_RETURN);
  EXPECT_EQ(InlineEdit().edit, nullptr);
  EXPECT_EQ(box().Velocity(), 10);
  // The first row goes no higher; Escape enters and closes.
  ClickCount() = 2;
  CallWindowHandler(a, kSlotMouseDown, valueX, rowY(1), 2);
  ClickCount() = 1;
  type("on", -1);
  key(VK_UP);
  EXPECT_TRUE(box().Loop());
  ASSERT_NE(InlineEdit().edit, nullptr);  // Qua
  key(VK_UP);
  EXPECT_EQ(InlineEdit().edit, nullptr);
  ClickCount() = 2;
  CallWindowHandler(a, kSlotMouseDown, valueX, rowY(6), 2);
  ClickCount() = 1;
  type("3", -1);
  key(VK_ESCAPE);
  EXPECT_EQ(InlineEdit().edit, nullptr);
  EXPECT_EQ(ParamRowValue(box(), 6), 30);  // the delay kept in tenths
}

TEST_F(WindowClassesTest, AnEntryStartsAtACellAsADoubleClickThere) {
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  Pump();
  static POINT clicked;
  static int16_t count;
  a->slots[kSlotMouseDown] = [](intptr_t x, intptr_t y, intptr_t) -> int32_t {
    clicked = POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
    count = ClickCount();
    return 1;
  };
  ClickCount() = 1;
  CallWindowFunction(a, [](intptr_t, intptr_t) -> int32_t { return OpenEntryAtCell(33, 4, 10); }, 0, 0);
  EXPECT_EQ(clicked.x, 10 + 4 * std::max(1, static_cast<int>(Port().cellWidth)));
  EXPECT_EQ(clicked.y, 33);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ClickCount(), 1);
}

TEST_F(WindowClassesTest, ClassRulesOfTheSampleEditorPlugInTextAndWavePlayerWindows) {
  // The sample editor needs a valid audio region.
  EXPECT_EQ(OpenWindowByClass(0x1056, -1), nullptr);
  SampleRegionValid() = [] { return true; };
  EXPECT_NE(OpenWindowByClass(0x1056, -1), nullptr);
  SampleRegionValid() = [] { return false; };
  // The plug-in window opens docked with byte 118 set.
  const uint8_t docked = 1;
  ASSERT_EQ(SetWindowClassBytes(13, 118, &docked, 1), 1);
  WindowRec* plugin = OpenWindowByClass(0x000D, -1);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->flags, 0x20070000u);
  SetWindowClassBytes(13, 118, nullptr, 1);
  plugin = OpenWindowByClass(0x000D, -1);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->flags, 0xA0170800u);
  // The text window clears bit 0 of byte 118.
  const uint8_t both = 3;
  SetWindowClassBytes(28, 118, &both, 1);
  ASSERT_NE(OpenWindowByClass(0x009C, -1), nullptr);
  EXPECT_EQ(GetWindowClass(0x009C)->byte118, 2);
  // The wave player's key map: only of a wave player object, titled with
  // its name.
  int32_t player = -1, other = -1;
  for (int32_t n = 0; n < 4000 && (player < 0 || other < 0); ++n) {
    uint8_t* o = GetEnvObject(n);
    if (!o) continue;
    if (o[EnvField::Type] == 21 && player < 0) player = n;
    if (o[EnvField::Type] == 0 && other < 0) other = n;
  }
  ASSERT_GE(player, 0);
  ASSERT_GE(other, 0);
  EXPECT_EQ(OpenWindowByClass(0x001E, other), nullptr);
  WindowRec* keys = OpenWindowByClass(0x001E, player);
  ASSERT_NE(keys, nullptr);
  std::string name = GetObjectName(GetEnvObject(player));
  name.erase(0, name.find_first_not_of(' '));
  name.erase(name.find_last_not_of(' ') + 1);
  EXPECT_EQ(Title(keys), name);
  EXPECT_STREQ(GetWindowClass(0x001E)->title, "WAVEPLAYER");  // the class keeps its own title
}

TEST_F(WindowClassesTest, AFloatingEventListComesFromItsOwnTemplate) {
  int32_t number = 0;
  ASSERT_NE(LaunchNewSeq(1, kBar1, false, &number), nullptr);
  const WindowClassRec before = *GetWindowClass(0x2081);
  FloatingWindowRequest() = true;
  WindowRec* w = OpenWindowByClass(0x2081, number);
  ASSERT_NE(w, nullptr);
  EXPECT_NE(w->flags & kWinFloating, 0u);
  EXPECT_FALSE(FloatingWindowRequest());
  // 47 cells of font 1 and 8 pixels wide, not the class's 488.
  RECT r;
  GetWindowRect(w->window, &r);
  EXPECT_LT(r.right - r.left, 488 - 47);
  EXPECT_GT(r.right - r.left, 47 * 4);
  EXPECT_EQ(WindowView(w)->byte107 & 0x04, 0x04);
  // The class template is as it was.
  const WindowClassRec* after = GetWindowClass(0x2081);
  EXPECT_EQ(after->object.width, before.object.width);
  EXPECT_EQ(after->object.height, before.object.height);
  EXPECT_EQ(after->viewFlags, before.viewFlags);
  EXPECT_EQ(after->byte107, before.byte107);
  // Closing it leaves the class's geometry alone.
  CloseProgramWindow(w);
  EXPECT_EQ(GetWindowClass(0x2081)->object.width, before.object.width);
  EXPECT_EQ(GetWindowClass(0x2081)->object.height, before.object.height);
}

TEST_F(WindowClassesTest, AViewDropsItsRulerOnRequest) {
  const int32_t flags = kViewKeepWidth | kViewKeepHeight | 8 | 0x1000;
  ASSERT_EQ(SetWindowClassBytes(kArrangeClass, 40, &flags, 4), 1);
  const int16_t width = 400, wide = 800;
  SetWindowClassBytes(kArrangeClass, 14, &width, 2);
  DropRulerRequest() = true;
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(DropRulerRequest());
  EXPECT_EQ(WindowView(a)->viewFlags & 8, 0);
  RECT r;
  GetWindowRect(a->window, &r);
  const int dropped = r.right - r.left;
  // Without the request the ruler stays.
  SetWindowClassBytes(kArrangeClass, 40, &flags, 4);
  WindowRec* b = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(WindowView(b)->viewFlags & 8, 8);
  GetWindowRect(b->window, &r);
  EXPECT_EQ(r.right - r.left - dropped, kRulerWidth);
  SetWindowClassBytes(kArrangeClass, 14, &wide, 2);
  const int32_t plain = kViewRememberGeometry | kViewKeepWidth | kViewKeepHeight;
  SetWindowClassBytes(kArrangeClass, 40, &plain, 4);
}

TEST_F(WindowClassesTest, KeysOfAnEditorWindowGoOnUnlessAnEditHasThem) {
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  // No value field takes a plain letter: it goes on to the key commands.
  EXPECT_EQ(CallWindowHandler(a, kSlotKey, 'Q', 0, 0), 1);
  static char text[8] = "12";
  CallWindowFunction(a, [](intptr_t, intptr_t) -> int32_t {
    RECT r{2, 2, 60, 18};
    return OpenInlineEdit(text, 4, &r);
  }, 0, 0);
  ASSERT_NE(InlineEdit().edit, nullptr);
  EXPECT_EQ(CallWindowHandler(a, kSlotKey, 'Q', 0, 0), 1);
  CloseInlineEdit();
}

TEST_F(WindowClassesTest, SequenceEditorsShowTheLongParamList) {
  int32_t number = 0;
  ASSERT_NE(LaunchNewSeq(1, kBar1, false, &number), nullptr);
  WindowRec* w = OpenWindowByClass(0x2081, number);  // an event list of the sequence
  ASSERT_NE(w, nullptr);
  Pump();
  UpdateWindow(w->window);
  EXPECT_EQ(Pixel(w->window, kParamBoxWidth - 4, 4), 0x606880u);
  // Thirteen rows: the last row's label is drawn in black on the box.
  const int lastRow = kParamBoxRowHeight + 4 + 12 * kParamBoxRowHeight;
  int ink = 0;
  for (int y = lastRow; y < lastRow + kParamBoxRowHeight; ++y)
    for (int x = 4; x < 60; ++x) ink += Pixel(w->window, x, y) == 0;
  EXPECT_GT(ink, 10);
  EXPECT_STREQ(LongParamRowLabel(7), "Q-Mod 1");
  // The sequence's own launch is what its rows change.
  CallWindowHandler(w, kSlotMouseDown, kParamBoxValueX + 4, kParamBoxRowHeight + 4 + kParamBoxRowHeight + 4, 1);
  uint8_t* launch = LaunchOn(1);
  ASSERT_NE(launch, nullptr);
  BoxRecord box;
  CopyLaunchParams(box, launch, 0);
  EXPECT_TRUE(box.Loop());
  // An extended row is shown only.
  CallWindowHandler(w, kSlotMouseDown, kParamBoxValueX + 4, kParamBoxRowHeight + 4 + 8 * kParamBoxRowHeight + 4, 1);
  EXPECT_EQ(OpenChooserWindow(), nullptr);
}

TEST_F(WindowClassesTest, ForAllWindowsVisitsEveryViewWithItsWindowCurrent) {
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  OpenOrRaiseWindow(kTransportClass, -1, 0x104);
  ASSERT_NE(a, nullptr);
  static std::vector<std::pair<WindowRec*, uint16_t>> seen;
  seen.clear();
  WindowRec* before = CurrentWindow();
  ForAllWindows([](WindowClassRec* v, WindowRec* w) {
    EXPECT_EQ(CurrentWindow(), w);
    EXPECT_EQ(ThePort().currentView, v);
    seen.emplace_back(w, v->classWord);
  });
  EXPECT_EQ(CurrentWindow(), before);
  ASSERT_EQ(seen.size(), 2u);
  int arrange = 0, transport = 0;
  for (auto& [w, word] : seen) {
    arrange += word == kArrangeClassWord;
    transport += word == kTransportClassWord;
  }
  EXPECT_EQ(arrange, 1);
  EXPECT_EQ(transport, 1);
}

ObjectRec gLabel{.flags = kLeafText, .x = 4, .y = 4, .width = 60, .height = 14, .text = "Tool"};
ObjectRec gToolList{.flags = kGroup, .child = &gLabel, .width = 120, .height = 40, .count = 1};
ObjectRec gOtherLabel{.flags = kLeafText, .x = 4, .y = 4, .width = 60, .height = 14, .text = "Other"};
ObjectRec gOtherList{.flags = kGroup, .child = &gOtherLabel, .width = 120, .height = 40, .count = 1};
int gClosed = 0;

TEST_F(WindowClassesTest, TheFloatingWindowTogglesAndReopensWhereItWas) {
  gClosed = 0;
  NextFloatingCloseCallback() = [](void*) { ++gClosed; };
  WindowRec* f = OpenProgramWindow("Tool", &gToolList, nullptr, 200, 150, 120, 40, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FloatingWindow(), f);
  EXPECT_EQ(ShownObjectList(f), &gToolList);
  POINT at = WindowClientOrigin(f);
  EXPECT_EQ(at.x, 200);
  EXPECT_EQ(at.y, 150);
  // Opening the same list with the toggle flag closes it (next idle step).
  EXPECT_EQ(OpenProgramWindow("Tool", &gToolList, nullptr, 10, 10, 120, 40, kFloatToggle), nullptr);
  Pump();
  EXPECT_EQ(FloatingWindow(), nullptr);
  EXPECT_EQ(gClosed, 1);
  // The same list again opens where it was, another list where it is asked.
  f = OpenProgramWindow("Tool", &gToolList, nullptr, 10, 10, 120, 40, 0);
  ASSERT_NE(f, nullptr);
  at = WindowClientOrigin(f);
  EXPECT_EQ(at.x, 200);
  EXPECT_EQ(at.y, 150);
  WindowRec* g = OpenProgramWindow("Other", &gOtherList, nullptr, 30, 40, 120, 40, 0);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(FloatingWindow(), g);  // the first was closed
  at = WindowClientOrigin(g);
  EXPECT_EQ(at.x, 30);
  EXPECT_EQ(at.y, 40);
  // With 0x8000 the remembered place is not used.
  CloseProgramWindow(g);
  g = OpenProgramWindow("Other", &gOtherList, nullptr, 50, 60, 120, 40, kFloatNewPosition);
  ASSERT_NE(g, nullptr);
  at = WindowClientOrigin(g);
  EXPECT_EQ(at.x, 50);
  // It draws its object list.
  UpdateWindow(g->window);
  Pump();
  EXPECT_LT(CountPixels(g->window, Pixel(g->window, 100, 30)), 120 * 40 - 20);
}

TEST_F(WindowClassesTest, CloseFrontWindowWithNoWindowDoesNothing) {
  CloseFrontWindow();
  Pump();
  EXPECT_EQ(FirstProgramWindow(), nullptr);
}

TEST_F(WindowClassesTest, FramesIconsAndShapes) {
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  Pump();
  HDC dc = GetDC(a->window);
  SetPortDC(dc, a->window);
  Port().clip = RECT{0, 0, 800, 440};
  SetBackColor(RGB(0xFF, 0xFF, 0xFF));
  SetForeColor(RGB(0x20, 0x20, 0x20));
  EraseRect(0, 0, 200, 100);
  DrawStyledFrame(20, 20, 30, 10, 0x2000);  // no frame of that style
  for (int x = 15; x < 60; ++x) EXPECT_EQ(Pixel(a->window, x, 19), 0xFFFFFFu);
  DrawStyledFrame(20, 20, 30, 10, kFrameRaised);
  // One pixel outside: light above and left, shadow below and right.
  EXPECT_EQ(Pixel(a->window, 25, 19), 0xFFFFFFu);
  EXPECT_EQ(Pixel(a->window, 25, 30), 0x808080u);
  EXPECT_EQ(Pixel(a->window, 50, 25), 0x808080u);
  EXPECT_EQ(Pixel(a->window, 25, 25), 0xFFFFFFu);  // inside untouched
  EraseRect(0, 0, 200, 100);
  DrawStyledFrame(20, 20, 30, 10, kFrameSunken);
  EXPECT_EQ(Pixel(a->window, 25, 19), 0x808080u);
  EXPECT_EQ(Pixel(a->window, 25, 30), 0xFFFFFFu);
  // Icon 12 is the unused number after group one: an erased box.
  PaintRect(100, 50, 25, 16);
  DrawTypeIcon(100, 50, 12, false);
  EXPECT_EQ(Pixel(a->window, 110, 58), 0xFFFFFFu);
  EXPECT_EQ(Pixel(a->window, 124, 65), 0xFFFFFFu);
  // Past 324: the small filled box.
  EraseRect(0, 0, 200, 100);
  DrawTypeIcon(100, 50, 325, false);
  EXPECT_EQ(Pixel(a->window, 110, 58), 0x202020u);
  EXPECT_EQ(Pixel(a->window, 101, 51), 0xFFFFFFu);
  EXPECT_TRUE(TypeIconStored(1));
  EXPECT_TRUE(TypeIconStored(11));
  EXPECT_FALSE(TypeIconStored(12));
  EXPECT_TRUE(TypeIconStored(13));
  EXPECT_FALSE(TypeIconStored(30));
  // Built-in icon 38 does not exist.
  EraseRect(0, 0, 200, 100);
  DrawIconNumber(10, 10, 38, 0);
  EXPECT_EQ(Pixel(a->window, 15, 15), 0xFFFFFFu);
  DrawIconNumber(10, 10, 37, 0);
  EXPECT_NE(Pixel(a->window, 15, 15), 0xFFFFFFu);
  SetPortDC(nullptr, nullptr);
  ReleaseDC(a->window, dc);
}

TEST_F(WindowClassesTest, ColourOnlyFillsFramedFieldsAndRaisedRows) {
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  Pump();
  HDC dc = GetDC(a->window);
  SetPortDC(dc, a->window);
  Port().clip = RECT{0, 0, 800, 440};
  SetBackColor(RGB(0xFF, 0xFF, 0xFF));
  SetForeColor(RGB(0x20, 0x20, 0x20));
  const bool bw = Port().blackAndWhite;
  // Fills and sunken field frames only while drawing off-screen in colour.
  struct Case {
    bool offscreen, blackAndWhite, filled;
  } cases[] = {{false, false, false}, {true, true, false}, {true, false, true}};
  auto redField = [](int x, int y, int w, int h, void*) { PaintRectInColor(x, y, w, h, RGB(0xE0, 0x20, 0x20)); };
  for (const Case& c : cases) {
    SetForeColor(RGB(0x20, 0x20, 0x20));
    Port().blackAndWhite = c.blackAndWhite;
    if (c.offscreen) {
      ASSERT_TRUE(BeginOffscreen());
    }
    EraseRect(0, 0, 300, 200);
    FillBoxIfColor(10, 10, 20, 10, 15);
    DrawFieldFramed(redField, 60, 40, 30, 12, nullptr);
    if (c.offscreen) EndOffscreen();
    EXPECT_EQ(Pixel(a->window, 15, 15), c.filled ? 0x202020u : 0xFFFFFFu) << c.offscreen << c.blackAndWhite;
    EXPECT_EQ(Pixel(a->window, 70, 45), 0xE02020u);  // the field itself always
    EXPECT_EQ(Pixel(a->window, 70, 39), c.filled ? 0x808080u : 0xFFFFFFu);  // the sunken frame's shadow edge
  }
  Port().blackAndWhite = bw;
  // The whole plane: fill style 1 is the back colour.
  SetBackColor(RGB(0x30, 0x60, 0x90));
  ASSERT_TRUE(BeginOffscreen());
  FillAllIfColor();
  EndOffscreen();
  RECT client;
  GetClientRect(a->window, &client);
  EXPECT_EQ(Pixel(a->window, 0, 2), 0x306090u);
  EXPECT_EQ(Pixel(a->window, client.right - 1, client.bottom - 1), 0x306090u);
  // Fill style 8: grey entry 8 of the third bank.
  ASSERT_TRUE(BeginOffscreen());
  FillAllIfColor8();
  EndOffscreen();
  EXPECT_EQ(Pixel(a->window, 0, 0), 0x808080u);
  EXPECT_EQ(Pixel(a->window, client.right - 1, client.bottom - 1), 0x808080u);
  SetBackColor(RGB(0xFF, 0xFF, 0xFF));
  SetForeColor(RGB(0x20, 0x20, 0x20));
  EraseRect(0, 0, 300, 200);
  // A frame with its lines two pixels above and left.
  FrameShadowTopLeft(40, 40, 20, 10);
  EXPECT_EQ(Pixel(a->window, 45, 39), 0x202020u);
  for (auto [x, y] : {std::pair{38, 38}, {45, 38}, {60, 38}, {38, 45}, {38, 50}})
    EXPECT_EQ(Pixel(a->window, x, y), 0x808080u) << x << "," << y;
  EXPECT_EQ(Pixel(a->window, 37, 38), 0xFFFFFFu);
  EXPECT_EQ(Pixel(a->window, 61, 38), 0xFFFFFFu);
  EXPECT_EQ(Pixel(a->window, 38, 51), 0xFFFFFFu);
  EXPECT_EQ(Pixel(a->window, 45, 50), 0x202020u);
  EXPECT_EQ(Pixel(a->window, 45, 45), 0xFFFFFFu);
  // A raised row: one pixel lower, light above, shadow below; the row
  // advances by the spacing + 1.
  SetBackColor(RGB(0x50, 0x50, 0x50));
  EraseRect(100, 100, 200, 100);
  BeginPage(100, 100, 200, 100, 0, 0, 60, 2, false);
  const int top = PageRowTop();
  const int lineHeight = Page().lineHeight, spacing = Page().spacing;
  const COLORREF fore = CurrentForeColor();
  PageRowRaised(redField, nullptr, 40);
  EXPECT_EQ(PageRowTop(), top + spacing + 1);
  EXPECT_EQ(CurrentForeColor(), fore);  // the value-field colours end with the row
  EXPECT_EQ(Pixel(a->window, 110, top), 0xFFFFFFu);  // the frame's light edge, at y + 1 - 1
  EXPECT_EQ(Pixel(a->window, 110, top + 1 + lineHeight), 0x808080u);
  EXPECT_EQ(Pixel(a->window, 110, top + 2), 0xE02020u);
  // A negative width counts cells.
  const int second = PageRowTop(), cells = 4 * Page().cellWidth;
  PageRowRaised(redField, nullptr, -4);
  EXPECT_EQ(Pixel(a->window, 100 + cells - 1, second + 2), 0xE02020u);
  EXPECT_NE(Pixel(a->window, 100 + cells + 1, second + 2), 0xE02020u);
  SetPortDC(nullptr, nullptr);
  ReleaseDC(a->window, dc);
}

TEST_F(WindowClassesTest, ATabClickSetsTheTabFieldToTheTabUnderTheMouse) {
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  Pump();
  HDC dc = GetDC(a->window);
  SetPortDC(dc, a->window);
  TextFont(1);
  const std::vector<std::string> items = {"Global", "Display", "Score"};
  std::vector<int> edges;
  ASSERT_EQ(TabPositions(edges, 6, items, 7, 0, 2, 400), 3);
  ParamDesc desc;
  desc.flags = kFieldNumber;
  desc.maximum = 2;
  uint8_t page = 0;
  const TabField tabs{&desc, &page, 6, 4, 400, &items, 7, 0, 2};
  struct Case {
    int x, result;
    uint8_t page;
  } cases[] = {{edges[1] + 2, 1, 1}, {edges[3] - 1, 2, 2}, {edges[3] + 5, -1, 2}, {edges[0] + 1, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(TabClick(tabs, c.x), c.result) << c.x;
    EXPECT_EQ(page, c.page);
  }
  SetPortDC(nullptr, nullptr);
  ReleaseDC(a->window, dc);
}

TEST_F(WindowClassesTest, TypeIconsShowPicturesOfTheirOwn) {
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  Pump();
  HDC dc = GetDC(a->window);
  SetPortDC(dc, a->window);
  Port().clip = RECT{0, 0, 800, 440};
  SetBackColor(RGB(0xFF, 0xFF, 0xFF));
  SetForeColor(RGB(0x20, 0x20, 0x20));
  // The icons the program gives its objects (types, General MIDI families,
  // drums) and two it does not name, which show their numbers.
  const int icons[] = {2,   3,   13,  52,  63,  78,  108, 112, 124, 139, 142, 176, 228, 250,
                       262, 263, 264, 265, 294, 307, 311, 312, 313, 317, 322, 323, 324, 40, 41};
  std::vector<std::pair<int, std::vector<uint32_t>>> seen;
  for (int icon : icons) {
    SCOPED_TRACE(icon);
    PaintRect(100, 50, kTypeIconWidth, kTypeIconHeight);
    DrawTypeIcon(100, 50, icon, false);
    std::vector<uint32_t> pixels;
    int ink = 0;
    for (int y = 50; y < 50 + kTypeIconHeight; ++y)
      for (int x = 100; x < 100 + kTypeIconWidth; ++x) {
        pixels.push_back(Pixel(a->window, x, y));
        ink += pixels.back() == 0x202020u;
      }
    // Drawn in the fore colour on the erased box, and not a filled one.
    EXPECT_GE(ink, 12);
    EXPECT_LE(ink, kTypeIconWidth * kTypeIconHeight * 3 / 4);
    for (const auto& [other, picture] : seen) EXPECT_NE(picture, pixels) << "looks like icon " << other;
    seen.emplace_back(icon, pixels);
    // Not a placeholder's box: an outline one pixel in from the edges.
    bool box = true;
    for (int x = 1; x < kTypeIconWidth - 1; ++x)
      box = box && pixels[kTypeIconWidth + x] == 0x202020u &&
            pixels[(kTypeIconHeight - 2) * kTypeIconWidth + x] == 0x202020u;
    for (int y = 1; y < kTypeIconHeight - 1; ++y)
      box = box && pixels[y * kTypeIconWidth + 1] == 0x202020u &&
            pixels[y * kTypeIconWidth + kTypeIconWidth - 2] == 0x202020u;
    EXPECT_FALSE(box) << "the icon is a placeholder's box";
  }
  // A multi instrument's channel: bands at the top and the bottom edge, the
  // keys between them.
  EraseRect(100, 50, kTypeIconWidth, kTypeIconHeight);
  DrawTypeIcon(100, 50, 294, false);
  EXPECT_EQ(Pixel(a->window, 100, 50), 0x202020u);
  EXPECT_EQ(Pixel(a->window, 124, 65), 0x202020u);
  EXPECT_EQ(Pixel(a->window, 102, 54), 0xFFFFFFu);
  EXPECT_EQ(Pixel(a->window, 100, 54), 0x202020u);
  // With the paint flag the picture goes over what is there.
  PaintRect(100, 50, kTypeIconWidth, kTypeIconHeight);
  DrawTypeIcon(100, 50, 322, true);
  for (int y = 50; y < 50 + kTypeIconHeight; ++y)
    for (int x = 100; x < 100 + kTypeIconWidth; ++x) ASSERT_EQ(Pixel(a->window, x, y), 0x202020u);
  SetPortDC(nullptr, nullptr);
  ReleaseDC(a->window, dc);
}

TEST_F(WindowClassesTest, SliderKnobKeyAndPanelImages) {
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  Pump();
  HDC dc = GetDC(a->window);
  SetPortDC(dc, a->window);
  Port().clip = RECT{0, 0, 800, 440};
  SetBackColor(RGB(0xFF, 0xFF, 0xFF));
  EraseRect(0, 0, 400, 300);
  // The thumb stands at value x (width - 22) / maximum + 3: half of a
  // 122-pixel track is 50 + 3 in.
  const struct {
    int value, maximum, x;
  } thumbs[] = {{0, 100, 13}, {50, 100, 63}, {100, 100, 113}, {200, 100, 113}, {5, 0, 13}};
  for (const auto& t : thumbs) EXPECT_EQ(SliderThumbX(10, 122, t.value, t.maximum), t.x) << t.value;
  DrawSliderThumb(10, 20, 122, 50, 100);
  EXPECT_EQ(Pixel(a->window, 63 + 7, 25), 0x000000u);   // the thumb's groove
  EXPECT_EQ(Pixel(a->window, 30, 27), 0x808080u);       // the track before it
  EXPECT_EQ(Pixel(a->window, 100, 27), 0xFFFFFFu);      // and after it
  // The knob's pointer: 64 positions, value / 2.
  EXPECT_EQ(KnobPointerPosition(0), 0);
  EXPECT_EQ(KnobPointerPosition(127), 63);
  EXPECT_EQ(KnobPointerPosition(300), 63);
  DrawKnob(200, 20, 0, 0);
  // At 0 the pointer runs to the lower left, at the top value to the lower right.
  EXPECT_EQ(Pixel(a->window, 200 + 8, 20 + 19), 0x000000u);
  EXPECT_NE(Pixel(a->window, 200 + 16, 20 + 19), 0x000000u);
  DrawKnob(200, 20, 127, 0);
  EXPECT_EQ(Pixel(a->window, 200 + 16, 20 + 19), 0x000000u);
  EXPECT_NE(Pixel(a->window, 200 + 8, 20 + 19), 0x000000u);
  // Keys are 19 pixels high.
  EraseRect(0, 0, 400, 300);
  DrawKeyImage(10, 60, 12, 1);
  EXPECT_EQ(Pixel(a->window, 15, 60 + 18 - 1), 0x101010u);
  EXPECT_EQ(Pixel(a->window, 15, 60 + 19 + 1), 0xFFFFFFu);
  // Octave lines of the remembered keyboard, only inside the clip.
  SetKeyboardGeometry(10, 100, 4, 101);
  EXPECT_EQ(CurrentKeyboardGeometry().octaveHeight, 70);
  EXPECT_EQ(CurrentKeyboardGeometry().keyHeight, 10);
  EXPECT_EQ(DrawKeyboardLines(40, 0, 440), 3);
  EXPECT_EQ(Pixel(a->window, 20, 170), 0x000000u);
  EXPECT_EQ(DrawKeyboardLines(40, 200, 260), 1);  // only the line at 240
  SetKeyboardGeometry(0, 0, 2, 4);
  EXPECT_EQ(CurrentKeyboardGeometry().octaveHeight, 28);
  // A framed panel: four shades, the panel 2 pixels in.
  DrawPanelImageFramed(100, 200, 40, 30, RGB(0x20, 0x60, 0x20));
  EXPECT_EQ(Pixel(a->window, 110, 200), 0xF0F0F0u);
  EXPECT_EQ(Pixel(a->window, 110, 201), 0xC0C0C0u);
  EXPECT_EQ(Pixel(a->window, 110, 229), 0x404040u);
  EXPECT_EQ(Pixel(a->window, 110, 228), 0x808080u);
  EXPECT_EQ(Pixel(a->window, 102, 202), 0x206020u);
  SetPortDC(nullptr, nullptr);
  ReleaseDC(a->window, dc);
}

TEST(PressHelpersTest, TimingRulesOfClicks) {
  ClickTime() = SysTicks() - 41;
  EXPECT_TRUE(RepeatDelayElapsed());
  ClickTime() = SysTicks() + 100;  // well ahead of now
  EXPECT_FALSE(RepeatDelayElapsed());
  EXPECT_TRUE(WithinTicksOfClick(5));
  ClickTime() = SysTicks() - 10;
  EXPECT_FALSE(WithinTicksOfClick(5));
  uint32_t next = 0;
  EXPECT_FALSE(Throttle(500, &next));  // due: the next time is set 100 ticks on
  EXPECT_TRUE(Throttle(500, &next));
  EXPECT_GE(next - SysTicks(), 90u);
  // With 0 ticks the wait returns after one periodic step.
  static int steps = 0;
  steps = 0;
  auto kept = PeriodicStep();
  PeriodicStep() = [] { ++steps; };
  WaitWhileMouseDown(0);
  EXPECT_EQ(steps, 1);
  PeriodicStep() = kept;
}

TEST(PressHelpersTest, DragLimitsPerAxis) {
  MouseX() = 100;
  MouseY() = 100;
  SetDragLimits(0, 0, 5, 0x8000);  // vertical up to 5 a step, horizontal none
  MouseX() = 120;
  MouseY() = 109;
  POINT moved = ApplyDragLimits();
  EXPECT_EQ(moved.x, 0);
  EXPECT_EQ(moved.y, 5);
  EXPECT_EQ(DragPosition().y, 105);
  SetDragLimits(1, 0, 10, 3);  // vertical only upwards
  MouseX() = 90;
  MouseY() = 130;
  moved = ApplyDragLimits();
  EXPECT_EQ(moved.x, -3);
  EXPECT_EQ(moved.y, 0);
  MouseY() = 90;
  moved = ApplyDragLimits();
  EXPECT_EQ(moved.y, -10);
  EXPECT_EQ(DragPosition().y, 99);
}

}  // namespace

namespace {
ParamDesc gTyped{.flags = kFieldNumber, .minimum = 0, .maximum = 127};
uint8_t gTypedValue = 100;
HWND gFirstEdit = nullptr;

int32_t TypeIntoField(intptr_t, intptr_t) {
  ThePort().currentField = &gTyped;
  ThePort().fieldData = &gTypedValue;
  ThePort().fieldX = 20;
  ThePort().fieldY = 30;
  ThePort().objectWidth = 40;
  ThePort().objectHeight = 14;
  if (!StartFieldEntry()) return 0;
  gFirstEdit = InlineEdit().edit;
  char shown[32] = {0};
  GetWindowText(gFirstEdit, shown, sizeof shown);
  EXPECT_EQ(std::string(shown), std::to_string(gTypedValue));  // the value it has
  SetWindowText(gFirstEdit, "+12");
  return 1;
}
}  // namespace

TEST_F(WindowClassesTest, TypedEntriesGoThroughOneInlineEdit) {
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  gTypedValue = 100;
  ASSERT_EQ(CallWindowFunction(a, TypeIntoField, 0, 0), 1);
  ASSERT_NE(InlineEdit().edit, nullptr);
  EXPECT_TRUE(IsWindow(gFirstEdit));
  EXPECT_EQ(GetParent(gFirstEdit), a->window);
  // Opening another commits the first.
  ASSERT_EQ(CallWindowFunction(a, TypeIntoField, 0, 0), 1);
  EXPECT_EQ(gTypedValue, 112);
  EXPECT_NE(InlineEdit().edit, nullptr);
  EXPECT_EQ(CloseInlineEdit(), 1);
  EXPECT_EQ(gTypedValue, 124);
  EXPECT_EQ(InlineEdit().edit, nullptr);
  EXPECT_EQ(CloseInlineEdit(), 0);  // none open
}

TEST_F(WindowClassesTest, AScreensetBringsBackTheViewOfItsWindows) {
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  WindowClassRec* view = WindowView(a);
  ASSERT_NE(view, nullptr);
  view->ticksPerPixel = 48;
  view->scrollOffset = 40;
  view->scrollOrigin = 0x3C000;
  view->firstTrack = 3;
  view->zoom = 300;  // kept as 255
  const int32_t sequence = view->sequence;
  SetCurrentScreenset(3);
  StoreScreenset();
  // Another view of the window, then the screenset again.
  view->ticksPerPixel = 96;
  view->scrollOffset = 0;
  ASSERT_GT(RecallScreenset(3) & 0xFFFF, 0);
  WindowRec* back = nullptr;
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
    if (WindowClassWord(w) == kArrangeClassWord) back = w;
  ASSERT_NE(back, nullptr);
  const WindowClassRec* shown = WindowView(back);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->ticksPerPixel, 48);
  EXPECT_EQ(shown->scrollOffset, 40);
  EXPECT_EQ(shown->scrollOrigin, 0x3C000);
  EXPECT_EQ(shown->firstTrack, 3);
  EXPECT_EQ(shown->zoom, 255);
  EXPECT_EQ(shown->sequence, sequence);
}

TEST_F(WindowClassesTest, TheRecordButtonHeldOffersTheRecordingOptions) {
  uint8_t* song = CurrentSong();
  ASSERT_NE(song, nullptr);
  song[617] = 0;
  song[309] = 0x05;
  // Held: the popup, whose last item (Replace) is chosen; nothing records.
  HeldAlready() = true;
  host::test::ResetScripts();
  host::test::PushMenuAnswer(105);
  EXPECT_EQ(TransportRecord(0), 0);
  HeldAlready() = false;
  EXPECT_EQ(song[617] & 1, 1);
  EXPECT_EQ(song[309], 0x04);  // Replace switches the merges off
  EXPECT_EQ(SongByte(song, EngineSongField::MidiRecord), 0);
  const auto records = host::test::TakeMenuRecords();
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].items.size(), 6u);
  EXPECT_EQ(records[0].items[2].text, "Merge cycle passes (m)");
  // Closed without a choice: nothing changes.
  EXPECT_EQ(RecordOptionsPopup(0, 0), 0);
  EXPECT_EQ(song[617] & 1, 1);
}

TEST_F(WindowClassesTest, BackspaceInAWindowClearsTheOpenEdit) {
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  gTypedValue = 100;
  ASSERT_EQ(CallWindowFunction(a, TypeIntoField, 0, 0), 1);
  ASSERT_NE(InlineEdit().edit, nullptr);
  SendMessage(InlineEdit().edit, EM_SETSEL, 0, -1);
  ASSERT_EQ(FrontProgramWindow(false), a);
  // Backspace with a modifier is no edit command.
  EXPECT_EQ(KeyCommandLookup(VK_BACK, kModShift, false), -2);
  char shown[32] = {0};
  GetWindowText(InlineEdit().edit, shown, sizeof shown);
  EXPECT_EQ(std::string(shown), "+12");
  EXPECT_EQ(KeyCommandLookup(VK_BACK, 0, false), 0);
  GetWindowText(InlineEdit().edit, shown, sizeof shown);
  EXPECT_EQ(std::string(shown), "");
  // The empty entry changes nothing.
  EXPECT_EQ(CloseInlineEdit(), 1);
  EXPECT_EQ(gTypedValue, 100);
}

// Without an open edit, Backspace (and Delete that no command takes) runs
// the front window's Clear, as its Edit menu would.
TEST_F(WindowClassesTest, BackspaceWithoutAnEditClearsInTheFrontWindow) {
  int32_t kept = 0, cleared = 0;
  ASSERT_NE(LaunchNewSeq(1, kBar1, false, &kept), nullptr);
  ASSERT_NE(LaunchNewSeq(2, kBar1, true, &cleared), nullptr);
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  Pump();
  ASSERT_EQ(FrontProgramWindow(false), a);
  ASSERT_EQ(InlineEdit().edit, nullptr);
  // With a modifier it is no edit command: both objects stay.
  EXPECT_EQ(KeyCommandLookup(VK_BACK, kModShift, false), -2);
  EXPECT_NE(LaunchOn(2), nullptr);
  EXPECT_EQ(KeyCommandLookup(VK_BACK, 0, false), 0);
  EXPECT_EQ(LaunchOn(2), nullptr);
  ASSERT_NE(LaunchOn(1), nullptr);
  EXPECT_EQ(std::string(UndoLabel()).substr(0, 5), "Clear");
  // Delete clears too.
  LaunchOn(1)[5] |= 0x80;
  EXPECT_EQ(KeyCommandLookup(VK_DELETE, 0, false), 0);
  EXPECT_EQ(LaunchOn(1), nullptr);
  // A window without an Edit menu: Clear is nothing, Undo the song's.
  WindowRec* mixer = OpenWindowByClass(kMixerClassWord, -1);
  ASSERT_NE(mixer, nullptr);
  Pump();
  ASSERT_EQ(FrontProgramWindow(false), mixer);
  EXPECT_EQ(RunEditCommand(4), 0);
  EXPECT_EQ(RunEditCommand(1), 0);
  std::string asked;
  kestrom::test::SetAlertResponder([&asked](const kestrom::test::AlertRecord& r) {
    asked = r.text;
    return 2;
  });
  EXPECT_EQ(RunEditCommand(0), 1);
  EXPECT_EQ(asked, "[2][ Undo Clear?][Cancel|Undo]");
  EXPECT_NE(LaunchOn(1), nullptr);
}

// The item of a window's Edit menu that each edit command runs.
TEST_F(WindowClassesTest, EachEditCommandIsTheFrontWindowsEditItem) {
  int32_t number = 0;
  ASSERT_NE(LaunchNewSeq(1, kBar1, true, &number), nullptr);  // the event list's sequence
  WindowRec* arrange = OpenWindowByClass(kArrangeClassWord, -1);
  WindowRec* list = OpenWindowByClass(0x2081, -1);
  OpenOrRaiseWindow(kAudioWindowClass, -1, 0x54);
  WindowRec* audio = FirstProgramWindow();
  while (audio && audio->classNumber != kAudioWindowClass) audio = NextProgramWindow(audio);
  WindowRec* transport = OpenWindowByClass(kTransportClassWord, -1);
  ASSERT_TRUE(arrange && list && audio && transport);
  using H = MenuItemHandler;
  struct Row {
    WindowRec* window;
    int command;
    H handler;
  };
  const Row rows[] = {
      {arrange, 0, EditUndo},       {arrange, 1, EditCut},          {arrange, 2, EditCopy},
      {arrange, 3, EditPaste},      {arrange, 4, EditClear},        {arrange, 5, SelectAllCommand},
      {list, 4, EditClear},         {list, 5, SelectAllCommand},    {audio, 0, AudioUndoCommand},
      {audio, 1, AudioCutCommand},  {audio, 3, AudioPasteCommand},  {audio, 4, AudioClearCommand},
      {audio, 5, AudioSelectCommand}, {arrange, 6, nullptr},        {arrange, -1, nullptr},
      {transport, 4, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.window->classNumber) + " command " + std::to_string(r.command));
    MenuObject* item = FindEditPopupItem(r.window->window, r.command);
    EXPECT_EQ(item ? item->handler : nullptr, r.handler);
  }
  // The audio window's Select All is its first selection item (all files).
  ASSERT_NE(FindEditPopupItem(audio->window, 5), nullptr);
  EXPECT_EQ(FindEditPopupItem(audio->window, 5)->number, 0);
}
namespace {

TEST_F(WindowClassesTest, ClassBytesWriteTheRecordFields) {
  WindowClassRec* r = GetWindowClass(31);
  ASSERT_NE(r, nullptr);
  const WindowClassRec saved = *r;
  // Width and height of the small tool windows, set before their class opens.
  const int16_t size[2] = {94, 175};
  EXPECT_EQ(SetWindowClassBytes(31, 14, size, 4), 1);
  EXPECT_EQ(r->object.width, 94);
  EXPECT_EQ(r->object.height, 175);
  EXPECT_EQ(r->object.x, saved.object.x);
  // A null source clears: the scroll state from 26 to 39; the view flags at 40 stay.
  r->scrollOrigin = 77;
  r->scrollOffset = 5;
  EXPECT_EQ(SetWindowClassBytes(31, 26, nullptr, 14), 1);
  EXPECT_EQ(r->scrollOrigin, 0);
  EXPECT_EQ(r->scrollOffset, 0);
  EXPECT_EQ(r->viewFlags, saved.viewFlags);
  // One byte of a field changes only that byte; the handler is never written.
  const uint8_t one = 0x44;
  EXPECT_EQ(SetWindowClassBytes(31, 107, &one, 1), 1);
  EXPECT_EQ(r->byte107, 0x44);
  const int16_t seq = 8;
  EXPECT_EQ(SetWindowClassBytes(31, 98, &seq, 2), 1);
  EXPECT_EQ(r->sequence, 8);
  uint8_t junk[8];
  std::memset(junk, 0xAB, sizeof junk);
  EXPECT_EQ(SetWindowClassBytes(31, 72, junk, 8), 1);
  EXPECT_EQ(r->handler, saved.handler);
  // Each number field at its offset, written as a whole little-endian value.
  const struct {
    int offset, width;
    int64_t (*read)(const WindowClassRec&);
  } fields[] = {
      {0, 2, [](const WindowClassRec& c) -> int64_t { return c.object.flags; }},
      {10, 2, [](const WindowClassRec& c) -> int64_t { return c.object.x; }},
      {12, 2, [](const WindowClassRec& c) -> int64_t { return c.object.y; }},
      {26, 4, [](const WindowClassRec& c) -> int64_t { return c.scrollOrigin; }},
      {36, 2, [](const WindowClassRec& c) -> int64_t { return c.scrollOffset; }},
      {40, 4, [](const WindowClassRec& c) -> int64_t { return c.viewFlags; }},
      {68, 2, [](const WindowClassRec& c) -> int64_t { return c.rulerLimit; }},
      {92, 2, [](const WindowClassRec& c) -> int64_t { return c.classWord; }},
      {94, 4, [](const WindowClassRec& c) -> int64_t { return c.screensetOffset; }},
      {104, 2, [](const WindowClassRec& c) -> int64_t { return c.subViewKind; }},
      {109, 1, [](const WindowClassRec& c) -> int64_t { return c.byte109; }},
      {126, 2, [](const WindowClassRec& c) -> int64_t { return c.word126; }},
      {568, 4, [](const WindowClassRec& c) -> int64_t { return c.instance; }},
  };
  for (const auto& f : fields) {
    const uint8_t value[4] = {0x12, 0x34, 0x56, 0x07};
    EXPECT_EQ(SetWindowClassBytes(31, f.offset, value, f.width), 1);
    const int64_t want = f.width == 1 ? 0x12 : f.width == 2 ? 0x3412 : 0x07563412;
    EXPECT_EQ(f.read(*r), want) << f.offset;
  }
  *r = saved;
  // No such class, or a block outside the record.
  EXPECT_EQ(SetWindowClassBytes(15, 14, size, 4), 0);
  EXPECT_EQ(SetWindowClassBytes(31, 580, size, 4), 0);
  *r = saved;
}

TEST_F(WindowClassesTest, RefreshAfterChangeOpensTheArrangeOrRedrawsAndPosts) {
  PlayListStale() = false;
  WindowRec* a = RefreshAfterChange(true, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->classNumber, kArrangeClass);
  EXPECT_TRUE(PlayListStale());
  Pump();
  PlayListStale() = false;
  int before = 0;
  updates::PostedMessages(&before);
  EXPECT_EQ(RefreshAfterChange(false, 0x21), nullptr);
  EXPECT_TRUE(PlayListStale());
  int count = 0;
  const updates::UpdateMessage* m = updates::PostedMessages(&count);
  ASSERT_EQ(count, before + 1);
  EXPECT_EQ(m[count - 1].code, 129);
  EXPECT_EQ(m[count - 1].number, kRootFolder);
  EXPECT_EQ(m[count - 1].value, 0x21);
  RECT dirty;
  EXPECT_TRUE(GetUpdateRect(a->window, &dirty, FALSE));
}

}  // namespace

namespace {

TEST_F(WindowClassesTest, AShownMixerAddsItsStepToTheEnginePoll) {
  WindowPollStep() = nullptr;
  WindowRec* m = OpenWindowByClass(kMixerClassWord, -1);
  ASSERT_NE(m, nullptr);
  Pump();
  EXPECT_EQ(WindowPollStep(), &MixerPollStep);
  ASSERT_EQ(CloseProgramWindow(m), 1);
  Pump();
  MixerPollStep();
  EXPECT_EQ(WindowPollStep(), nullptr);
}

}  // namespace

namespace {

TEST_F(WindowClassesTest, TheMixerFollowsTheFolderAnEditorSwitchesTo) {
  InstallUpdateDispatch();
  WindowRec* m = OpenWindowByClass(kMixerClassWord, -1);
  ASSERT_NE(m, nullptr);
  Pump();
  StructLock();
  uint8_t* slot = NewSeqSlot();
  ASSERT_NE(slot, nullptr);
  const int32_t folder = FindTableEntry(kSeqTable, EntryObject(CurrentSong(), slot));
  StructUnlock();
  GetSeq(folder)[SeqField::FolderFlags] |= kFolderBit;
  Put32(GetSeq(folder) + SeqField::Parent, kRootFolder);
  updates::PostUpdateMessage(1034, nullptr, folder, 0, nullptr, nullptr, 0);
  updates::uperiodic();
  EXPECT_EQ(WindowView(m)->sequence, folder);
  // The trash is never followed.
  updates::PostUpdateMessage(1034, nullptr, 0, 0, nullptr, nullptr, 0);
  updates::uperiodic();
  EXPECT_EQ(WindowView(m)->sequence, folder);
  updates::WindowDispatchPass() = nullptr;
}

}  // namespace

namespace {

// Runs a function with a window current.
int32_t InWindow(WindowRec* w, int32_t (*function)(intptr_t, intptr_t)) {
  return CallWindowHandler(w, kNoSlot, reinterpret_cast<intptr_t>(function), 0, 0);
}

TEST_F(WindowClassesTest, TheCurrentWindowIsRedrawnResizedAndClicked) {
  WindowRec* f = OpenProgramWindow("Tool", &gToolList, nullptr, 200, 150, 120, 40, 0);
  ASSERT_NE(f, nullptr);
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  Pump();
  // The entry request names the floating window open now; it lives until
  // that window is redrawn.
  static int data = 0;
  SetEntryFieldRequest(&gLabel, &data, 1);
  EXPECT_EQ(EntryFieldRequestWindow(), f);
  EXPECT_TRUE(InlineEdit().closeWindowAfter);
  EXPECT_EQ(InWindow(a, [](intptr_t, intptr_t) -> int32_t { return RedrawCurrentWindow(); }), 1);
  EXPECT_EQ(EntryFieldRequestWindow(), f);
  EXPECT_EQ(InWindow(f, [](intptr_t, intptr_t) -> int32_t { return RedrawCurrentWindow(); }), 1);
  EXPECT_EQ(EntryFieldRequestWindow(), nullptr);
  InlineEdit().closeWindowAfter = false;
  // Resized to a client size and painted at once.
  EXPECT_EQ(InWindow(a, [](intptr_t, intptr_t) -> int32_t { return SizeAndRedrawWindow(500, 260); }), 1);
  RECT client;
  GetClientRect(a->window, &client);
  EXPECT_EQ(client.right, 500);
  EXPECT_EQ(client.bottom, 260);
  RECT dirty;
  EXPECT_FALSE(GetUpdateRect(a->window, &dirty, FALSE));
  // A click while the song's structure is still changing is refused.
  StructLock();
  EXPECT_EQ(InWindow(a, [](intptr_t, intptr_t) -> int32_t {
              const int r = ClickCurrentWindow();
              StructUnlock();
              return r;
            }),
            0);
  EXPECT_EQ(alerts_.back(), "[1][Internal Job-Conflict|Please restart program][EXIT]");
  // Without a built song nothing is drawn.
  const uint32_t magic = GetU32(CurrentSong());
  Put32(CurrentSong(), 0);
  EXPECT_EQ(InWindow(a, [](intptr_t, intptr_t) -> int32_t { return RedrawCurrentWindow(); }), 0);
  Put32(CurrentSong(), magic);
}

}  // namespace

namespace {

TEST_F(WindowClassesTest, OpenOrRaiseFiltersBySubKindBitsAndByte107) {
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  WindowRec* b = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_TRUE(a && b);
  WindowView(a)->byte109 = 0x01;
  WindowView(b)->byte109 = 0x04;
  WindowView(b)->word126 = 77;
  // Flag 2: only views with bit 0x02 or 0x04 of byte 109; flag 0x200: 0x01.
  EXPECT_EQ(OpenOrRaiseWindow(kArrangeClass, -1, 2), b);
  EXPECT_EQ(OpenOrRaiseWindow(kArrangeClass, -1, 0x200), a);
  WindowView(b)->byte109 = 0;
  EXPECT_EQ(OpenOrRaiseWindow(kArrangeClass, -1, 2), nullptr);
  // A window named by its value at 126 passes without the bits.
  EXPECT_EQ(OpenOrRaiseWindow(kArrangeClass, 77, 0x402), b);
  // The one-call filter on byte 107.
  WindowView(a)->byte107 = 0x20;
  SetOpenViewFilter(0x20, 0x20);
  EXPECT_EQ(OpenOrRaiseWindow(kArrangeClass, -1, 0), a);
  SetOpenViewFilter(0x20, 0x00);
  EXPECT_EQ(OpenOrRaiseWindow(kArrangeClass, -1, 0), b);
  // It holds for one call only.
  SetOpenViewFilter(0x40, 0x40);
  EXPECT_EQ(OpenOrRaiseWindow(kArrangeClass, -1, 0), nullptr);
  EXPECT_NE(OpenOrRaiseWindow(kArrangeClass, -1, 0), nullptr);
}

}  // namespace

namespace {

TEST_F(WindowClassesTest, AWindowOffTheScreenIsMovedOntoIt) {
  RECT work{};
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  const LONG W = work.right, H = work.bottom;
  const struct {
    RECT in, out;
  } cases[] = {
      {{10, 10, 110, 60}, {10, 10, 110, 60}},                      // inside: left as it is
      {{W - 50, 10, W + 50, 60}, {W - 100, 10, W, 60}},            // past the right edge
      {{10, H - 20, 110, H + 30}, {10, H - 50, 110, H}},           // past the bottom
      {{-30, -20, 70, 30}, {0, 0, 100, 50}},                       // above and left
      {{-10, 10, W + 10, 60}, {work.left, 10, W, 60}},             // wider than the area: shortened
  };
  for (const auto& c : cases) {
    RECT r = c.in;
    MoveRectOntoScreen(&r);
    EXPECT_EQ(r.left, c.out.left) << c.in.left << "," << c.in.top;
    EXPECT_EQ(r.top, c.out.top) << c.in.left << "," << c.in.top;
    EXPECT_EQ(r.right, c.out.right) << c.in.left << "," << c.in.top;
    EXPECT_EQ(r.bottom, c.out.bottom) << c.in.left << "," << c.in.top;
  }
}

}  // namespace

namespace {

int32_t NewSeqNumber() {
  StructLock();
  uint8_t* slot = NewSeqSlot();
  const int32_t n = slot ? FindTableEntry(kSeqTable, EntryObject(CurrentSong(), slot)) : -1;
  StructUnlock();
  return n;
}

TEST_F(WindowClassesTest, AnEditorOpensOnTheFrontWindowsSelection) {
  const int32_t plain = NewSeqNumber();
  const int32_t folder = NewSeqNumber();
  ASSERT_TRUE(plain > 0 && folder > 0);
  GetSeq(folder)[SeqField::FolderFlags] |= kFolderBit;
  Put32(GetSeq(folder) + SeqField::Parent, kRootFolder);
  uint8_t* l1 = CreateLaunchForSeq(kRootFolder, plain, 1, kBar1, 0xF0000, false, 0);
  ASSERT_NE(l1, nullptr);
  l1[5] |= 0x80;
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  Pump();
  // A selected plain sequence: the mixer stays on the folder shown.
  EXPECT_EQ(EditorSequenceForClass(kMixerClassWord), kRootFolder);
  // Other editors take the selected launch's sequence.
  EXPECT_EQ(EditorSequenceForClass(0x2081), plain);
  EXPECT_EQ(EditorSequenceForClass(kTransportClassWord), -1);
  // A selected folder: the mixer opens on it.
  l1 = FindFirstLaunch(ObjectEvents(GetSeq(kRootFolder)));
  l1[5] &= 0x7F;
  uint8_t* l2 = CreateLaunchForSeq(kRootFolder, folder, 2, kBar1, 0xF0000, false, 0);
  ASSERT_NE(l2, nullptr);
  l2[5] |= 0x80;
  WindowRec* m = OpenEditorOnSelection(kMixerClass);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WindowView(m)->sequence, folder);
}

// The song's windows carry the modified mark while it holds changes not
// written: a change puts it on every window of the song, saving takes it
// off; another song's window is left alone.
TEST_F(WindowClassesTest, TheSongsWindowTitlesShowWhetherItHoldsChangesNotWritten) {
  uint8_t* song = reinterpret_cast<uint8_t*>(Doc(doc_)->data->data);
  WindowRec* arrange = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(arrange, nullptr);
  char text[256] = {};
  GetWindowTitle(arrange, text);
  const std::string title = text;
  ASSERT_FALSE(title.empty());
  WindowRec* other = OpenProgramWindow("Tool", &gToolList, nullptr, 200, 150, 120, 40, 0);
  ASSERT_NE(other, nullptr);
  other->document = nullptr;
  auto titleOf = [](WindowRec* w) {
    char t[256] = {};
    GetWindowTitle(w, t);
    return std::string(t);
  };
  song[SongField::Modified] = 0;
  updates::UpdateMessage m;
  m.code = 129;
  m.song = song;
  SongDispatchPass(&m, 1);
  EXPECT_EQ(titleOf(arrange), title + " *");
  EXPECT_EQ(titleOf(other), "Tool");
  SongDispatchPass(&m, 1);  // marked once
  EXPECT_EQ(titleOf(arrange), title + " *");
  ClearSongModified(song);
  EXPECT_EQ(titleOf(arrange), title);
}

// A played meta event asks for the record window: value 2 opens the song's
// recording settings after the dispatch; other values are dropped, and a
// request waiting keeps out a second one.
TEST_F(WindowClassesTest, ARecordWindowRequestOfThePlayedSongOpensTheRecordingSettings) {
  auto settingsOpen = [] {
    for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w)) {
      char t[256] = {};
      GetWindowTitle(w, t);
      if (std::string(t) == "Song Settings") return true;
    }
    return false;
  };
  RequestRecordWindow(3);
  RequestRecordWindow(2);  // ignored: one is waiting
  EXPECT_EQ(PendingRecordWindowRequest(), 3);
  AfterDispatchStep();
  EXPECT_EQ(PendingRecordWindowRequest(), 0);
  EXPECT_FALSE(settingsOpen());
  RequestRecordWindow(2);
  AfterDispatchStep();
  EXPECT_EQ(PendingRecordWindowRequest(), 0);
  EXPECT_TRUE(settingsOpen());
}

// The Transport menu shows the keys that the key-command table assigns: a
// learned key, a key with modifiers, none; a reset brings back the
// defaults' marks.
TEST_F(WindowClassesTest, TheTransportMenuShowsTheKeysTheTableAssigns) {
  HMENU menu = MenuBar().transportMenu;
  ASSERT_NE(menu, nullptr);
  auto itemText = [menu](const std::string& name) {
    char text[128];
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
      GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      const std::string t = text;
      if (t.substr(0, t.find('\t')) == name) return t;
    }
    return std::string("(none)");
  };
  auto assign = [](int number, uint8_t key, uint8_t modifiers, uint8_t flags) {
    uint8_t* e = KeyAssignment(number);
    e[KeyByte::Key] = key;
    e[KeyByte::Modifiers] = modifiers;
    e[KeyByte::Flags] = flags;
  };
  assign(4, 'p', 0, 0);                                         // Play
  assign(10, VK_F5, kModControl | kModShift, kKeyFlagVirtual);  // Stop
  assign(2, 0, 0, 0);                                           // Record
  RebuildMenuKeyMarks();
  EXPECT_EQ(itemText("Play"), "Play\tP");
  EXPECT_EQ(itemText("Stop"), "Stop\tCtrl+Shift+F5");
  EXPECT_EQ(itemText("Record"), "Record");
  ResetSettings(1);
  EXPECT_NE(AssignedKeyText(4), "P");
  EXPECT_EQ(itemText("Play"), AssignedKeyText(4).empty() ? "Play" : "Play\t" + AssignedKeyText(4));
  EXPECT_EQ(itemText("Stop"), "Stop\t" + AssignedKeyText(10));
  EXPECT_FALSE(AssignedKeyText(10).empty());
}

// The view and window commands from the key table: a key assigned to the
// floating event list opens it with the opening reason 2 (and again closes
// it), the transport's row opens the transport window, and the view mode's
// row switches the front arrange window's display mode.
TEST_F(WindowClassesTest, TheViewAndWindowCommandsRunFromTheKeyTable) {
  auto assign = [](int number, uint8_t key) {
    uint8_t* e = KeyAssignment(number);
    e[KeyByte::Key] = key;
    e[KeyByte::Modifiers] = kModControl;
    e[KeyByte::Flags] = 0;
  };
  auto open = [](int classNumber) -> WindowRec* {
    for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
      if (w->classNumber == classNumber) return w;
    return nullptr;
  };
  assign(963, 'E');
  assign(970, 'T');
  assign(975, 'M');
  for (const int number : {963, 970, 975}) {
    int category = -1;
    ASSERT_NE(FindKeyCommand(number, &category), nullptr) << number;
    EXPECT_EQ(category, number == 975 ? 2 : 0);
  }
  // The event list opens on the selected sequence.
  int32_t sequence = 0;
  ASSERT_NE(LaunchNewSeq(1, kBar1, true, &sequence), nullptr);
  ASSERT_EQ(open(1), nullptr);
  EXPECT_EQ(KeyCommandLookup('E', kModControl, false), 0);
  Pump();
  WindowRec* list = open(1);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(WindowView(list), nullptr);
  EXPECT_EQ(WindowView(list)->openingReason, 2);
  // The reason is given to that one opening only.
  EXPECT_EQ(KeyCommandLookup('T', kModControl, false), 0);
  Pump();
  ASSERT_NE(open(kTransportClass), nullptr);
  EXPECT_EQ(WindowView(open(kTransportClass))->openingReason, 0);
  OpenOrRaiseWindow(kArrangeClass, -1, 5);
  Pump();
  WindowRec* arrange = open(kArrangeClass);
  ASSERT_NE(arrange, nullptr);
  SelectProgramWindow(arrange);
  Pump();
  // The key reaches the commands from the window it was typed into.
  EXPECT_EQ(CallWindowFunction(arrange, [](intptr_t, intptr_t) -> int32_t {
    return KeyCommandLookup('M', kModControl, false);
  }, 0, 0), 0);
  EXPECT_EQ(WindowView(arrange)->viewMode, 0x60);
}

// The record button of a track row arms the track (filled red) and makes
// it the record track; a second click disarms it. The record track's
// button unarmed is drawn in red on the row's grey.
TEST_F(WindowClassesTest, TheRecordButtonArmsItsTrack) {
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  Pump();
  WindowClassRec* v = WindowView(a);
  const int bx = ArrangeRecordButtonX(v);
  ASSERT_GE(bx, 0);
  // The button of the second track row shown (the list may stand
  // scrolled to the record track).
  const int rowH = ArrangeRowHeight(v);
  const int track = v->editor.vScroll / rowH + 2;
  const int top = ArrangeRowTop(v, a->window, track);
  const int x = bx + 7, y = top + 9;
  const int fillX = bx + 2, fillY = top + 5;  // inside, left of the label
  ASSERT_FALSE(IsTrackArmed(kRootFolder, track));
  CallWindowHandler(a, kSlotMouseDown, x, y, 1);
  EXPECT_TRUE(IsTrackArmed(kRootFolder, track));
  EXPECT_FALSE(IsTrackArmed(kRootFolder, track - 1));
  EXPECT_EQ(Get16(CurrentSong() + SongField::RecordTrack), track);
  UpdateWindow(a->window);
  Pump();
  EXPECT_EQ(Pixel(a->window, fillX, fillY), 0xD03030u);
  CallWindowHandler(a, kSlotMouseDown, x, y, 1);
  EXPECT_FALSE(IsTrackArmed(kRootFolder, track));
  EXPECT_EQ(Get16(CurrentSong() + SongField::RecordTrack), track);
  UpdateWindow(a->window);
  Pump();
  EXPECT_NE(Pixel(a->window, fillX, fillY), 0xD03030u);
  // Its frame is drawn in the record colour.
  EXPECT_EQ(Pixel(a->window, bx, fillY + 4), 0xD03030u);
}

}  // namespace

// ---- Colours of sequences ------------------------------------------------------------

// An arrange window at a known size whatever geometry the class remembers
// from the tests before.
WindowRec* SizedArrange() {
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  if (!a) return nullptr;
  SetWindowPos(a->window, nullptr, 0, 0, 820, 480, SWP_NOZORDER | SWP_NOACTIVATE);
  // The root folder from its first track, rows and list as they start.
  WindowClassRec* v = WindowView(a);
  v->sequence = kRootFolder;
  v->editor.vScroll = 0;
  v->editor.hScroll = 0;
  v->editor.vZoom = kDefaultVZoom;
  v->editor.columnWidth = 202;
  v->editor.positionShown = 0;
  InvalidateRect(a->window, nullptr, FALSE);
  Pump();
  UpdateWindow(a->window);
  return a;
}

TEST_F(WindowClassesTest, TheColourWindowColoursTheSelectedSequencesOrTheSong) {
  BuildColorTable(PrefsBlock());
  int32_t chosen = 0, other = 0;
  ASSERT_NE(LaunchNewSeq(1, kBar1 + 2 * 0xF0000, true, &chosen), nullptr);
  ASSERT_NE(LaunchNewSeq(2, kBar1 + 2 * 0xF0000, false, &other), nullptr);
  WindowRec* arrange = SizedArrange();
  ASSERT_NE(arrange, nullptr);
  WindowRec* colours = OpenColorWindow();
  ASSERT_NE(colours, nullptr);
  // Out of the way of the boxes looked at.
  SetWindowPos(colours->window, nullptr, 300, 500, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  // The lowest rows of the two boxes (below their names).
  const int x = ObjectFillPoint(arrange, LaunchOn(1)).x;
  const int y1 = ObjectFillPoint(arrange, LaunchOn(1)).y, y2 = ObjectFillPoint(arrange, LaunchOn(2)).y;
  ASSERT_GT(y1, 0);
  ASSERT_GT(y2, y1);
  // The colour boxes are 18 x 13, 23 apart: box n at 5 + 23 n.
  auto clickBox = [&](int n, int clicks) {
    ClickCount() = static_cast<int16_t>(clicks);
    CallWindowHandler(colours, kSlotMouseDown, 5 + 23 * n + 4, 5 + 4, clicks);
    ClickCount() = 1;
    Pump();
    UpdateWindow(arrange->window);
  };
  UpdateWindow(arrange->window);
  CurrentSong()[SongField::Modified] = 0;
  // Entry 1 (red) on the selected sequence: its box shows it inverted
  // while selected, the other box keeps the plain colour. A
  // single click asks no dialog (the one waiting here stays unused).
  host::test::PushDialogScript(IDD_CHOOSE_COLOR, [](HWND d) {
    host::test::ClickButton(d, IDC_COLOR_BASIC + 28);
    host::test::ClickButton(d, IDOK);
  });
  clickBox(1, 1);
  host::test::ResetScripts();
  EXPECT_EQ(ColorWordRgb(0x100), RGB(255, 0, 0));
  EXPECT_EQ(SeqColorWord(chosen), 0x100);
  EXPECT_EQ(SeqColorWord(other), -1);
  EXPECT_EQ(SongDefaultColorWord(), -1);
  EXPECT_NE(CurrentSong()[SongField::Modified] & 1, 0);
  EXPECT_EQ(Pixel(arrange->window, x, y1), 0x00FFFFu);
  EXPECT_EQ(Pixel(arrange->window, x, y2), 0x5090D0u);
  // Nothing selected: entry 9 becomes the song's colour, which the sequence
  // without a colour of its own takes; the red one stays red.
  CallWindowHandler(arrange, kSlotMouseDown, x - 30, y1, 1);
  clickBox(9, 1);
  EXPECT_EQ(SongDefaultColorWord(), 0x900);
  EXPECT_EQ(SeqColorWord(chosen), 0x100);
  const COLORREF nine = ColorWordRgb(0x900);
  EXPECT_EQ(Pixel(arrange->window, x, y2),
            (uint32_t{GetRValue(nine)} << 16) | (uint32_t{GetGValue(nine)} << 8) | GetBValue(nine));
  EXPECT_EQ(Pixel(arrange->window, x, y1), 0xFF0000u);
  // Between the boxes nothing happens.
  const int32_t before = SongDefaultColorWord();
  ClickCount() = 1;
  CallWindowHandler(colours, kSlotMouseDown, 5 + 18 + 2, 5 + 4, 1);
  EXPECT_EQ(SongDefaultColorWord(), before);
  // A double click asks the system colour dialog first: its colour takes
  // the table entry's place; cancelled, nothing changes.
  host::test::PushDialogScript(IDD_CHOOSE_COLOR, [](HWND d) {
    host::test::ClickButton(d, IDC_COLOR_BASIC + 28);
    host::test::ClickButton(d, IDOK);
  });
  clickBox(3, 2);
  EXPECT_EQ(ColorWordRgb(0x300), RGB(0, 0, 255));
  EXPECT_EQ(SongDefaultColorWord(), 0x300);
  EXPECT_EQ(Pixel(arrange->window, x, y2), 0x0000FFu);
  host::test::PushDialogScript(IDD_CHOOSE_COLOR, [](HWND d) {
    host::test::ClickButton(d, IDC_COLOR_BASIC + 2);
    host::test::ClickButton(d, IDCANCEL);
  });
  clickBox(4, 2);
  EXPECT_EQ(SongDefaultColorWord(), 0x300);
  host::test::ResetScripts();
  // A box ends after 18 pixels: its last column takes the click, the gap
  // after it none.
  ClickCount() = 1;
  CallWindowHandler(colours, kSlotMouseDown, 5 + 23 * 5 + 18, 5 + 4, 1);
  EXPECT_EQ(SongDefaultColorWord(), 0x300);
  CallWindowHandler(colours, kSlotMouseDown, 5 + 23 * 5 + 17, 5 + 12, 1);
  EXPECT_EQ(SongDefaultColorWord(), 0x500);
  CallWindowHandler(colours, kSlotMouseDown, 5 + 23 * 6 + 4, 5 + 13, 1);  // below the first row
  EXPECT_EQ(SongDefaultColorWord(), 0x500);
  // The first box is a colour too; left of it and below the last nothing.
  clickBox(0, 1);
  EXPECT_EQ(SongDefaultColorWord(), 0);
  ClickCount() = 1;
  CallWindowHandler(colours, kSlotMouseDown, 3, 9, 1);
  CallWindowHandler(colours, kSlotMouseDown, 5 + 23 * 22 + 4, 5 + 18 * 3 + 4, 1);  // box 97 does not exist
  EXPECT_EQ(SongDefaultColorWord(), 0);
  CallWindowHandler(colours, kSlotMouseDown, 5 + 23 * 21 + 4, 5 + 18 * 3 + 4, 1);  // box 96, the last
  EXPECT_EQ(SongDefaultColorWord(), 0x6000);
}

TEST_F(WindowClassesTest, ASequencesColourIsKeptInTheSongFile) {
  int32_t coloured = 0, plain = 0;
  ASSERT_NE(LaunchNewSeq(1, kBar1, false, &coloured), nullptr);
  ASSERT_NE(LaunchNewSeq(2, kBar1, false, &plain), nullptr);
  ASSERT_TRUE(SetSeqColorWord(coloured, 0x2A00));
  EXPECT_FALSE(SetSeqColorWord(4000, 0x100));
  uint8_t* song = CurrentSong();
  const std::string bytes(reinterpret_cast<char*>(song), static_cast<size_t>(GetTrueSongSize(song)));
  // Read back into a block of its own; a song written before the field
  // existed (the byte 0) reads as no colour.
  Handle h = NewHandleClear(kNewSongBlockSize);
  uint8_t* block = reinterpret_cast<uint8_t*>(h->data);
  std::memcpy(block, bytes.data(), bytes.size());
  SongLoad(block, static_cast<int32_t>(bytes.size()), false, kNewSongBlockSize);
  ASSERT_EQ(CurrentSong(), block);
  EXPECT_EQ(SeqColorWord(coloured), 0x2A00);
  EXPECT_EQ(SeqColorWord(plain), -1);
  EXPECT_EQ(GetSeq(plain)[kSeqColorByte], 0);
  // Cleared, the byte is 0 again; entry 0 is a colour like the others.
  ASSERT_TRUE(SetSeqColorWord(coloured, -1));
  EXPECT_EQ(SeqColorWord(coloured), -1);
  EXPECT_EQ(GetSeq(coloured)[kSeqColorByte], 0);
  ASSERT_TRUE(SetSeqColorWord(plain, 0));
  EXPECT_EQ(SeqColorWord(plain), 0);
  ClearCurrentSong();
  DisposeHandle(h);
  MakeDocumentCurrent(doc_);
}

// ---- Display modes, content clicks, drawing contexts --------------------------------

// The platform's mouse state (its header's modifier names clash with the
// key commands' ones).
void UpdateMouseState(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool force);

TEST_F(WindowClassesTest, TheModeSwitchStepsTheFrontWindowsDisplayMode) {
  EXPECT_EQ(CycleWindowMode(1), 0);  // no front editor window
  WindowRec* a = SizedArrange();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(CycleWindowMode(1), 0);  // a window kind without modes
  SetWindowModeNames(kArrangeClassWord, {"Lanes", "Names", "Notes"});
  WindowClassRec* v = WindowView(a);
  v->viewMode = 0;
  // Next and previous wrap; 3 + m selects m, and m again the mode before.
  const struct {
    int code, mode;
  } steps[] = {{1, 1}, {1, 2}, {1, 0}, {2, 2}, {3 + 0, 0}, {3 + 0, 2}, {3 + 1, 1}, {3 + 7, 1}};
  for (const auto& s : steps) {
    EXPECT_EQ(CycleWindowMode(s.code), 1) << s.code;
    EXPECT_EQ(v->viewMode, s.mode) << s.code;
  }
  // A click on a mode switch (a view whose text starts with "-") steps the
  // mode and goes no further.
  static ObjectRec modeSwitch;
  modeSwitch.text = "-Mode";
  static int ownClicks;
  ownClicks = 0;
  WindowOwnClick() = [] { ++ownClicks; };
  CallWindowFunction(a, [](intptr_t, intptr_t) -> int32_t {
    ThePort().currentView = &modeSwitch;
    ContentClick();
    ThePort().currentView = nullptr;
    return 0;
  }, 0, 0);
  EXPECT_EQ(v->viewMode, 2);
  EXPECT_EQ(ownClicks, 0);
  WindowOwnClick() = nullptr;
  SetWindowModeNames(kArrangeClassWord, {});
}

TEST_F(WindowClassesTest, AClickThatAsksToCloseItsWindowClosesItOnce) {
  WindowRec* w = SizedArrange();
  ASSERT_NE(w, nullptr);
  static int ownClicks;
  ownClicks = 0;
  WindowOwnClick() = [] { ++ownClicks; };
  auto click = [&](int16_t request) {
    ContentCloseRequest() = request;
    CallWindowFunction(w, [](intptr_t, intptr_t) -> int32_t {
      ContentClick();
      return 0;
    }, 0, 0);
  };
  // A plain click runs the window's own handler.
  click(0);
  EXPECT_EQ(ownClicks, 1);
  EXPECT_EQ(PendingJobs(), 0);
  // A field asked to close: one close job, the request done.
  click(1);
  EXPECT_EQ(ownClicks, 1);
  EXPECT_EQ(PendingJobs(), 1);
  EXPECT_EQ(ContentCloseRequest(), -1);
  // Asked again while that job waits: no second job.
  click(1);
  EXPECT_EQ(PendingJobs(), 1);
  WindowOwnClick() = nullptr;
  ContentCloseRequest() = 0;
  Pump();
  EXPECT_EQ(FindProgramWindowOfClass(kArrangeClass), nullptr);
}

TEST_F(WindowClassesTest, ADrawingContextBringsBackTheWindowTheCaptureAndTheFieldFlags) {
  WindowRec* a = SizedArrange();
  WindowRec* t = OpenWindowByClass(kTransportClassWord, -1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(t, nullptr);
  static WindowRec* other;
  static struct {
    WindowRec *during, *after;
    HWND portDuring, portAfter, captureDuring, captureAfter;
    RECT boundsBefore, boundsAfter;
    bool onBarAfter;
  } seen;
  other = t;
  seen = {};
  // The left button held over the arrange window, which holds the capture.
  UpdateMouseState(a->window, WM_LBUTTONDOWN, MK_LBUTTON, 0, true);
  SetCapture(a->window);
  CallWindowFunction(a, [](intptr_t, intptr_t) -> int32_t {
    OnBarFlag() = true;
    seen.boundsBefore = ScreenBounds();
    DrawingContext saved;
    SaveDrawingContext(&saved);
    MakeWindowCurrent(other);
    seen.during = CurrentWindow();
    seen.portDuring = Port().window;
    seen.captureDuring = GetCapture();
    OnBarFlag() = false;
    RestoreDrawingContext(&saved);
    seen.after = CurrentWindow();
    seen.portAfter = Port().window;
    seen.captureAfter = GetCapture();
    seen.boundsAfter = ScreenBounds();
    seen.onBarAfter = OnBarFlag();
    return 0;
  }, 0, 0);
  UpdateMouseState(a->window, WM_LBUTTONUP, 0, 0, true);
  ReleaseCapture();
  EXPECT_EQ(seen.during, t);
  EXPECT_EQ(seen.portDuring, t->window);
  EXPECT_EQ(seen.captureDuring, t->window);
  EXPECT_EQ(seen.after, a);
  EXPECT_EQ(seen.portAfter, a->window);
  EXPECT_EQ(seen.captureAfter, a->window);
  EXPECT_EQ(std::memcmp(&seen.boundsAfter, &seen.boundsBefore, sizeof(RECT)), 0);
  EXPECT_TRUE(seen.onBarAfter);
  OnBarFlag() = false;
}

TEST_F(WindowClassesTest, TheMappedInstrumentWindowIsTitledByItsInstrument) {
  WindowRec* none = OpenWindowByClass(0x0007, -1);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(Title(none), " Mapped Instrument");
  int32_t mapped = -1, plain = -1;
  for (int32_t n = 0; n < 4000 && (mapped < 0 || plain < 0); ++n) {
    uint8_t* o = GetEnvObject(n);
    if (!o) continue;
    if ((o[EnvField::Type] == 5 || o[EnvField::Type] == 20 || o[EnvField::Type] == 21) && mapped < 0) mapped = n;
    if (o[EnvField::Type] == 0 && plain < 0) plain = n;
  }
  ASSERT_GE(mapped, 0);
  ASSERT_GE(plain, 0);
  EXPECT_EQ(OpenWindowByClass(0x0007, plain), nullptr);
  WindowRec* w = OpenWindowByClass(0x0007, mapped);
  ASSERT_NE(w, nullptr);
  std::string name = GetObjectName(GetEnvObject(mapped));
  name.erase(name.find_last_not_of(' ') + 1);
  EXPECT_EQ(Title(w), name);
}

TEST_F(WindowClassesTest, KeysThatRepeatOnlyDispatchAFullQueue) {
  // The repeat flag: a key at most 150 ticks after the one before.
  const struct {
    uint32_t at;
    bool repeating;
  } keys[] = {{1000, false}, {1100, true}, {1250, true}, {1401, false}, {1450, true}};
  for (const auto& k : keys) {
    NoteKeyTime(k.at);
    EXPECT_EQ(KeysRepeating(k.at), k.repeating) << k.at;
  }
  EXPECT_FALSE(KeysRepeating(1450 + 151));
  WindowRec* a = SizedArrange();
  ASSERT_NE(a, nullptr);
  static int periodic;
  periodic = 0;
  auto saved = PeriodicStep();
  PeriodicStep() = [] { ++periodic; };
  // Keys repeating: no periodic step; the editor in front is noted.
  NoteKeyTime(SysTicks());
  NoteKeyTime(SysTicks());
  CallWindowHandler(a, kSlotKey, 'Q', 0, 0);
  EXPECT_EQ(periodic, 0);
  EXPECT_TRUE(EditorWasInFront());
  // Once the keys stopped, the periodic step runs again.
  NoteKeyTime(SysTicks() - 400);
  NoteKeyTime(SysTicks() - 200);
  CallWindowHandler(a, kSlotKey, 'Q', 0, 0);
  EXPECT_EQ(periodic, 1);
  PeriodicStep() = saved;
}

// ---- Packed images ------------------------------------------------------------------

uint32_t Rgb(COLORREF c) { return (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c); }

TEST_F(WindowClassesTest, PackedImagesDrawTheirFramesMarginsClipsAndMasks) {
  WindowRec* a = SizedArrange();
  ASSERT_NE(a, nullptr);
  Pump();
  HDC dc = GetDC(a->window);
  SetPortDC(dc, a->window);
  Port().clip = RECT{0, 0, 800, 440};
  SetBackColor(RGB(0xFF, 0xFF, 0xFF));
  EraseRect(0, 0, 600, 400);
  // A strip of five colours A..E, two frames stacked (the second darker).
  const COLORREF kA = RGB(200, 0, 0), kB = RGB(0, 200, 0), kC = RGB(0, 0, 200), kD = RGB(200, 200, 0),
                 kE = RGB(0, 200, 200), kDark = RGB(40, 40, 40);
  LoadedImage strip;
  strip.width = 5;
  strip.height = 2;
  strip.pixels = {kA, kB, kC, kD, kE, kDark, kDark, kDark, kDark, kDark};
  const int32_t image = LoadImagePixels(strip);
  uint8_t d[kPackedImageSize];
  // Own size (-1), frame 0, then frame 1 one height down in the image.
  MakePackedImage(d, kImageStacked, 5, 1, image);
  DrawPackedImage(10, 10, -1, -1, nullptr, d, 0);
  EXPECT_EQ(Pixel(a->window, 10, 10), Rgb(kA));
  EXPECT_EQ(Pixel(a->window, 14, 10), Rgb(kE));
  EXPECT_EQ(Pixel(a->window, 15, 10), 0xFFFFFFu);
  DrawPackedImage(10, 12, -1, -1, nullptr, d, 1);
  EXPECT_EQ(Pixel(a->window, 12, 12), Rgb(kDark));
  DrawPackedImage(10, 14, -1, -1, nullptr, d, 2);  // no third frame
  EXPECT_EQ(Pixel(a->window, 12, 14), 0xFFFFFFu);
  // Stretched across 11 pixels with margins of 1: A once, the middle B C D
  // repeated, E last.
  MakePackedImage(d, kImageStacked | kImageStretchH, 5, 1, image, 0, 1, 1);
  DrawPackedImage(20, 20, 11, 1, nullptr, d, 0);
  const COLORREF want[11] = {kA, kB, kC, kD, kB, kC, kD, kB, kC, kD, kE};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(Pixel(a->window, 20 + i, 20), Rgb(want[i])) << i;
  // The same margin on both sides (bit 0x01) and the clip rectangle.
  MakePackedImage(d, kImageStretchH | kImageSameMarginH, 5, 1, image, 0, 2, 0);
  // Eight pixels from 28: A B, the middle C four times, D E; the clip
  // takes 30 .. 34.
  const RECT clip{30, 0, 35, 100};
  DrawPackedImage(28, 24, 8, 1, &clip, d, 0);
  EXPECT_EQ(Pixel(a->window, 29, 24), 0xFFFFFFu);  // left of the clip
  EXPECT_EQ(Pixel(a->window, 30, 24), Rgb(kC));
  EXPECT_EQ(Pixel(a->window, 33, 24), Rgb(kC));
  EXPECT_EQ(Pixel(a->window, 34, 24), Rgb(kD));    // the right margin begins
  EXPECT_EQ(Pixel(a->window, 35, 24), 0xFFFFFFu);  // right of the clip
  // A mask: black pixels of the mask leave the background.
  LoadedImage mask;
  mask.width = 5;
  mask.height = 1;
  mask.pixels = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255)};
  MakePackedImage(d, kImageMasked, 5, 1, image, LoadImagePixels(mask));
  DrawPackedImage(40, 26, -1, -1, nullptr, d, 0);
  EXPECT_EQ(Pixel(a->window, 40, 26), Rgb(kA));
  EXPECT_EQ(Pixel(a->window, 41, 26), 0xFFFFFFu);
  EXPECT_EQ(Pixel(a->window, 42, 26), Rgb(kC));
  EXPECT_EQ(Pixel(a->window, 43, 26), 0xFFFFFFu);
  // Vertical stretching with margins of 2: the middle rows repeat.
  LoadedImage column;
  column.width = 1;
  column.height = 6;
  column.pixels = {kA, kA, kB, kC, kE, kE};
  MakePackedImage(d, kImageStretchV, 1, 6, LoadImagePixels(column), 0, 0, 0, 2, 2);
  DrawPackedImage(50, 30, 1, 10, nullptr, d, 0);
  const COLORREF down[10] = {kA, kA, kB, kC, kB, kC, kB, kC, kE, kE};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Pixel(a->window, 50, 30 + i), Rgb(down[i])) << i;
  SetPortDC(nullptr, nullptr);
  ReleaseDC(a->window, dc);
}

TEST_F(WindowClassesTest, ControlImagesOfTheProgram) {
  WindowRec* a = SizedArrange();
  ASSERT_NE(a, nullptr);
  Pump();
  HDC dc = GetDC(a->window);
  SetPortDC(dc, a->window);
  Port().clip = RECT{0, 0, 800, 440};
  SetBackColor(RGB(0xFF, 0xFF, 0xFF));
  EraseRect(0, 0, 600, 400);
  // The background tiles from the plane's origin, inside the clip only.
  DrawImageClipped(0, 0, 100, 40, RECT{20, 5, 60, 30});
  EXPECT_EQ(Pixel(a->window, 24, 8), Rgb(BackgroundImagePixel(0, 0)));
  EXPECT_EQ(Pixel(a->window, 25, 9), Rgb(BackgroundImagePixel(1, 1)));
  EXPECT_NE(BackgroundImagePixel(0, 0), BackgroundImagePixel(1, 1));
  EXPECT_EQ(Pixel(a->window, 19, 8), 0xFFFFFFu);
  EXPECT_EQ(Pixel(a->window, 30, 30), 0xFFFFFFu);
  // The second table: four pieces; past it nothing.
  EXPECT_TRUE(DrawImageByIndex(100, 10, 60, 1));
  EXPECT_NE(Pixel(a->window, 130, 15), 0xFFFFFFu);
  EXPECT_EQ(Pixel(a->window, 161, 15), 0xFFFFFFu);  // 60 wide
  EXPECT_FALSE(DrawImageByIndex(100, 30, 60, kSecondImageCount));
  EXPECT_EQ(Pixel(a->window, 130, 35), 0xFFFFFFu);
  // Fader caps by value.
  const struct {
    int value, kind;
  } caps[] = {{0, 0}, {19, 0}, {20, 1}, {37, 1}, {38, 2}, {56, 2}, {57, 3}, {127, 3}};
  for (const auto& c : caps) EXPECT_EQ(FaderCapKind(c.value), c.kind) << c.value;
  std::vector<uint32_t> faces;
  for (int v : {0, 30, 50, 100}) {
    DrawFaderCap(200, 10, -1, v, 0);
    faces.push_back(Pixel(a->window, 205, 13));
  }
  for (size_t i = 1; i < faces.size(); ++i) EXPECT_GT(faces[i] & 0xFF, faces[i - 1] & 0xFF) << i;  // lighter
  // The two-part image: its 19-pixel foot under the stretched body; the
  // pressed frame darker than the plain one.
  DrawTwoPartImage(300, 10, 24, 60, 0, false);
  const uint32_t body = Pixel(a->window, 310, 30), foot = Pixel(a->window, 310, 10 + 60 - 10);
  EXPECT_NE(body, foot);
  EXPECT_EQ(Pixel(a->window, 310, 10 + 60), 0xFFFFFFu);
  DrawTwoPartImage(340, 10, 24, 60, 1, false);
  EXPECT_LT(Pixel(a->window, 350, 30) & 0xFF, body & 0xFF);
  // Rows: only the clipped rows of the 14-pixel strip.
  DrawImageRows(400, 10, 64, 8, 8, 0);
  EXPECT_EQ(Pixel(a->window, 405, 10 + 7), 0xFFFFFFu);
  EXPECT_NE(Pixel(a->window, 405, 10 + 8), 0xFFFFFFu);
  EXPECT_NE(Pixel(a->window, 413, 10 + 15), 0xFFFFFFu);
  EXPECT_EQ(Pixel(a->window, 414, 10 + 12), 0xFFFFFFu);  // 14 wide
  EXPECT_EQ(Pixel(a->window, 405, 10 + 16), 0xFFFFFFu);
  // Sliders along the 141-pixel track: the grip at value x room / maximum.
  EXPECT_EQ(SliderImageOffset(0, 100, 12), 0);
  EXPECT_EQ(SliderImageOffset(100, 100, 12), 141 - 12);
  EXPECT_EQ(SliderImageOffset(50, 100, 5), 68);
  EXPECT_EQ(SliderImageOffset(50, 0, 5), 0);
  EraseRect(0, 100, 600, 200);
  DrawSliderImage(10, 100, 100, 100, 0, false);  // 12 x 18, at the right end
  EXPECT_EQ(Pixel(a->window, 10 + 129 + 5, 108), 0xE0E0D8u);
  EXPECT_EQ(Pixel(a->window, 10 + 128, 108), 0xFFFFFFu);
  DrawSliderImage(200, 100, 50, 100, 3, true);  // 2 x 5 down the track
  EXPECT_EQ(Pixel(a->window, 201, 100 + 68 + 2), 0x404040u);  // its dark right edge
  EXPECT_EQ(Pixel(a->window, 201, 100 + 67), 0xFFFFFFu);
  // The plain panel: a frame in one colour of the second bank, the
  // background image 2 pixels in.
  EraseRect(0, 0, 600, 400);
  DrawPanelImage(100, 200, 40, 30, 4);
  PushPortForeColor();
  ForeColorIndex2(4 << 8);
  const COLORREF bank4 = CurrentForeColor();
  PopPortForeColor();
  EXPECT_EQ(Pixel(a->window, 110, 200), Rgb(bank4));
  EXPECT_EQ(Pixel(a->window, 111, 201), Rgb(bank4));
  EXPECT_EQ(Pixel(a->window, 104, 204), Rgb(BackgroundImagePixel(104, 204)));
  // The knob's frame flags: a style drawn around it, the pressed face (on
  // a black ground, where the frame's light edge shows).
  SetBackColor(RGB(0, 0, 0));
  EraseRect(0, 0, 600, 400);
  DrawKnob(300, 300, 64, kFrameRaised);
  EXPECT_EQ(Pixel(a->window, 299 + 5, 299), 0xFFFFFFu);
  EXPECT_EQ(Pixel(a->window, 300 + 5, 300 + kKnobSize), 0x808080u);
  EXPECT_EQ(Pixel(a->window, 300 + 6, 300 + 6), 0xA0A0A0u);
  EraseRect(0, 0, 600, 400);
  DrawKnob(300, 300, 64, kKnobPressed);
  EXPECT_EQ(Pixel(a->window, 300 + 6, 300 + 6), 0x606060u);
  EXPECT_EQ(Pixel(a->window, 299 + 5, 299), 0x000000u);  // no frame
  SetBackColor(RGB(0xFF, 0xFF, 0xFF));
  SetPortDC(nullptr, nullptr);
  ReleaseDC(a->window, dc);
}

// ---- Help, page previews -------------------------------------------------------------

TEST_F(WindowClassesTest, TheHelpMenuListsTheHelpFilesAndTheWindowShowsTheirText) {
  const std::string help = folder_ + "/help/";
  std::filesystem::create_directories(help);
  host::test::WriteWholeFile(help + "kestrom 7 English.HLP", "Getting started\r\n\tPress Play.\nLast line");
  host::test::WriteWholeFile(help + "Score English.HLP", "Notes");
  ResetHelpFiles(help);
  std::vector<HelpMenuLine> lines = DrawHelpList();
  ASSERT_EQ(lines.size(), 2u);
  std::vector<std::string> texts;
  for (const HelpMenuLine& l : lines) texts.push_back(l.text);
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"Score Help", "kestrom 7 Help"}));
  // The item's number names its file; the window shows that file's lines.
  int main = -1;
  for (const HelpMenuLine& l : lines)
    if (l.text == "kestrom 7 Help") main = l.index;
  ASSERT_GE(main, 0);
  // A Goto Position window already open is not taken for the help window.
  WindowRec* position = OpenPositionWindow(kGotoPosition);
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(HelpMenuCommand(0x100 | main), 1);
  EXPECT_EQ(HelpMenuCommand(0x100 | 7), 0);
  EXPECT_EQ(HelpMenuCommand(main), 1);
  WindowRec* w = FindProgramWindowOfClass(kHelpClass);
  ASSERT_NE(w, nullptr);
  EXPECT_NE(w, position);
  EXPECT_EQ(Title(w), "kestrom 7 Help");
  EXPECT_EQ(Title(position), "Goto Position...");
  EXPECT_EQ(HelpWindowLines(), (std::vector<std::string>{"Getting started", "    Press Play.", "Last line"}));
  Pump();
  UpdateWindow(w->window);
  // The text is drawn (smoothed: dark pixels in the lines' rows).
  POINT o;
  auto surface = host::test::WindowSurface(SurfaceWindow(w->window, &o));
  ASSERT_TRUE(surface);
  int dark = 0;
  for (int yy = 0; yy < 3 * 14 + 4; ++yy)
    for (int xx = 0; xx < 200; ++xx) dark += (surface->Pixel(xx + o.x, yy + o.y) & 0xFF) < 0x60;
  EXPECT_GT(dark, 50);
  // A file gone meanwhile: an alert, no window.
  std::filesystem::remove(help + "Score English.HLP");
  const int score = lines[0].index == main ? lines[1].index : lines[0].index;
  alerts_.clear();
  EXPECT_EQ(OpenHelpWindow(score), nullptr);
  EXPECT_EQ(alerts_.size(), 1u);
  ResetHelpFiles();
}

int32_t gPreviewFieldCalls = 0;
void RedField(int x, int y, int w, int h, void*) {
  ++gPreviewFieldCalls;
  PaintRectInColor(x, y, w, h, RGB(0xE0, 0x20, 0x20));
}
void RedPage(void*) {
  BeginPage(0, 0, 300, 200, 10, 10, 80, 2, true);
  PageRow("Tempo", 60, RedField, nullptr);
  PageRow("Length", 60, RedField, nullptr);
}

TEST_F(WindowClassesTest, APagePreviewDrawsItsFieldsInBlackAndWhite) {
  WindowRec* a = SizedArrange();
  ASSERT_NE(a, nullptr);
  Pump();
  HDC dc = GetDC(a->window);
  SetPortDC(dc, a->window);
  Port().clip = RECT{0, 0, 800, 440};
  SetBackColor(RGB(0xFF, 0xFF, 0xFF));
  const bool offscreen = Port().offscreenOption;
  // Drawn as it is: the fields are red.
  gPreviewFieldCalls = 0;
  RedPage(nullptr);
  EXPECT_EQ(gPreviewFieldCalls, 2);
  EXPECT_EQ(Pixel(a->window, 10 + 80 + 5, 10 + 4), 0xE02020u);
  // As a preview the fields' own draws do not run: each is a white box in
  // a black frame; afterwards everything is as before.
  EraseRect(0, 0, 400, 300);
  gPreviewFieldCalls = 0;
  DrawPagePreview(RedPage, nullptr);
  EXPECT_EQ(gPreviewFieldCalls, 0);
  EXPECT_EQ(Pixel(a->window, 10 + 80 + 5, 10 + 4), 0xFFFFFFu);
  EXPECT_EQ(Pixel(a->window, 10 + 80 - 1, 10 + 4), 0x000000u);
  EXPECT_EQ(CountPixels(a->window, 0xE02020), 0);
  EXPECT_FALSE(SubstituteDrawing());
  EXPECT_EQ(Port().offscreenOption, offscreen);
  gPreviewFieldCalls = 0;
  RedPage(nullptr);
  EXPECT_EQ(gPreviewFieldCalls, 2);
  SetPortDC(nullptr, nullptr);
  ReleaseDC(a->window, dc);
}


namespace {

std::string MenuItemString(HMENU menu, int position) {
  char text[160] = {};
  GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

// The bar's titles as shown.
std::vector<std::string> BarTitles(HMENU bar) {
  std::vector<std::string> titles;
  for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i) titles.push_back(MenuItemString(bar, i));
  return titles;
}

bool HasTitle(HMENU bar, const std::string& title) {
  const std::vector<std::string> t = BarTitles(bar);
  return std::find(t.begin(), t.end(), title) != t.end();
}

// The id of the item shown as `name` (without its key) in a menu or its submenus.
UINT ItemId(HMENU menu, const std::string& name) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    if (HMENU sub = GetSubMenu(menu, i))
      if (UINT id = ItemId(sub, name)) return id;
    const std::string t = MenuItemString(menu, i);
    if (t.substr(0, t.find('\t')) == name) return GetMenuItemID(menu, i);
  }
  return 0;
}

}  // namespace

// The arrange window in front brings its menus; its Edit items act on the
// folder it shows and Undo takes back an insert; the score window in front
// brings Text Font, which only it enables.
TEST_F(WindowClassesTest, TheFrontWindowBringsItsMenusAndTheirCommandsActOnIt) {
  int32_t first = 0, second = 0;
  ASSERT_NE(LaunchNewSeq(1, kBar1, false, &first), nullptr);
  ASSERT_NE(LaunchNewSeq(2, kBar1, false, &second), nullptr);
  HMENU bar = GetMenu(frame_);
  EXPECT_FALSE(HasTitle(bar, "F&unctions"));
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(a, nullptr);
  Pump();
  EXPECT_TRUE(HasTitle(bar, "F&unctions"));
  EXPECT_TRUE(HasTitle(bar, "&View"));
  EXPECT_EQ(TextFontCommand(kAskEnabled), 0);

  // Select All and Toggle Selection of the arrange window's Edit menu.
  const UINT all = ItemId(bar, "Select &All"), toggle = ItemId(bar, "Toggle Selection");
  ASSERT_GE(all, kWindowMenuIds);
  ASSERT_GE(toggle, kWindowMenuIds);
  SendMessage(frame_, WM_COMMAND, all, 0);
  EXPECT_TRUE(IsSelected(LaunchOn(1)));
  EXPECT_TRUE(IsSelected(LaunchOn(2)));
  SendMessage(frame_, WM_COMMAND, toggle, 0);
  EXPECT_FALSE(IsSelected(LaunchOn(1)));
  EXPECT_FALSE(IsSelected(LaunchOn(2)));

  // Undo: nothing to take back at first; an insert then is taken back.
  MakeUndo(kUndoInvalid, 0, 0);
  EXPECT_EQ(UndoCommand(kAskEnabled), 0);
  ASSERT_NE(InsertLaunchByClick(kRootFolder, 3, kBar1), nullptr);
  ASSERT_NE(LaunchOn(3), nullptr);
  EXPECT_EQ(UndoCommand(kAskEnabled), 1);
  NoUndoConfirmation() = true;
  SendMessage(frame_, WM_COMMAND, ItemId(bar, "Undo"), 0);
  NoUndoConfirmation() = false;
  EXPECT_EQ(LaunchOn(3), nullptr);
  EXPECT_NE(LaunchOn(1), nullptr);

  // The score window on the selected sequence: its Options items join the
  // global Options menu; the arrange window's menus go.
  LaunchOn(1)[5] |= 0x80;
  WindowRec* score = OpenEditorOnSelection(8);
  ASSERT_NE(score, nullptr);
  Pump();
  EXPECT_FALSE(HasTitle(bar, "F&unctions"));
  EXPECT_NE(ItemId(bar, "Text &Font..."), 0u);
  EXPECT_EQ(TextFontCommand(kAskEnabled), 1);
  // Back to the arrange window: its menus again, Text Font gone.
  SelectProgramWindow(a);
  Pump();
  EXPECT_TRUE(HasTitle(bar, "F&unctions"));
  EXPECT_EQ(ItemId(bar, "Text &Font..."), 0u);
}

// The audio window is titled with the song's name, which its header shows
// too, and follows the song when it is saved under another name.
TEST_F(WindowClassesTest, TheAudioWindowIsTitledWithTheSongsName) {
  host::CopyBounded(Doc(doc_)->fileSpec.name, sizeof Doc(doc_)->fileSpec.name, "Demo Song.MSP");
  NameRootFromDocument();
  OpenOrRaiseWindow(kAudioWindowClass, -1, 0x54);
  WindowRec* w = FirstProgramWindow();
  while (w && w->classNumber != kAudioWindowClass) w = NextProgramWindow(w);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Title(w), "Demo Song");
  WindowRec* arrange = OpenWindowByClass(kArrangeClassWord, -1);
  ASSERT_NE(arrange, nullptr);
  const std::string arrangeTitle = Title(arrange);
  SetWindowTitle(w, "Demo Song *");
  host::CopyBounded(Doc(doc_)->fileSpec.name, sizeof Doc(doc_)->fileSpec.name, "Second Take.MSP");
  NameRootFromDocument();
  EXPECT_EQ(Title(w), "Second Take *");
  EXPECT_EQ(Title(arrange), arrangeTitle);
}
