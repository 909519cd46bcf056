// What the arrange window's tests share: a program frame with a new song
// whose alerts are recorded, the update dispatch of the program, sequences
// launched on tracks, points of objects and rows, window pixels, and drags
// played through the scripted mouse.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/base/Config.h"
#include "host/base/tests/TestFiles.h"
#include "host/user/DisplayHook.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/SongDispatch.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/score/TimeAxis.h"
#include "kestrom/shell/AppStart.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/SongDocuments.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/song/UndoClipboard.h"

namespace arrange_test {

inline void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    if (m.message != WM_QUIT) DispatchMessage(&m);
  IdleTasks();
}

// The top-level window a window paints into, and a client point's place there.
inline HWND SurfaceWindow(HWND hwnd, POINT* offset) {
  HWND root = hwnd;
  while ((GetWindowLongPtr(root, GWL_STYLE) & WS_CHILD) && GetParent(root)) root = GetParent(root);
  POINT p{0, 0};
  ClientToScreen(hwnd, &p);
  RECT r;
  GetWindowRect(root, &r);
  *offset = POINT{p.x - r.left, p.y - r.top};
  return root;
}

inline uint32_t Pixel(HWND hwnd, int x, int y) {
  POINT o;
  auto s = host::test::WindowSurface(SurfaceWindow(hwnd, &o));
  return s ? s->Pixel(x + o.x, y + o.y) & 0xFFFFFF : 0xFFFFFFFF;
}

// One bar of 4/4 in positions.
constexpr int32_t kBar = 0xF0000;

// The song position the stand-in for the engine's poll reported last.
inline int32_t& ReportedPosition() {
  static int32_t position = -1;
  return position;
}

class ArrangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The drawing port as the tests after these find it.
    savedPort_ = Port();
    folder_ = host::test::MakeTempFolder("kestrom-arrange");
    host::test::SetConfigHome(folder_ + "/config");
    SetTopSong(nullptr);
    SetEngineSong(nullptr);
    kestrom::test::ForgetDocuments();
    kestrom::test::SetSongWaits(false);
    alerts_.clear();
    answer_ = 0;
    kestrom::test::SetAlertResponder([this](const kestrom::test::AlertRecord& r) {
      alerts_.push_back(r.text);
      return answer_ ? answer_ : r.defaultButton;
    });
    kestrom::test::ResetWindowClasses();
    RegisterWindowClasses();
    if (TheApp().windowClassCount < 300) TheApp().windowClassCount = 300;
    AllocClassCountTable();
    frame_ = CreateFrameWindow();
    ASSERT_NE(frame_, nullptr);
    SetWindowPos(frame_, nullptr, 0, 0, 1200, 760, SWP_NOZORDER);
    ShowWindow(frame_, SW_SHOW);
    ASSERT_EQ(NewDocument(&doc_), 0);
    InstallDocCommands(doc_);
    Handle data = Doc(doc_)->data;
    SetHandleSize(data, kNewSongBlockSize);
    SongLoad(reinterpret_cast<uint8_t*>(data->data), kNewSongBlockSize, true, kNewSongBlockSize);
    Doc(doc_)->opened = 1;
    MakeDocumentCurrent(doc_);
    CascadeCount() = 0;
    // The program's update dispatch; of the engine's poll only the message
    // that the song position moved.
    InstallUpdateDispatch();
    ReportedPosition() = -1;
    updates::EnginePoll() = [] {
      uint8_t* song = CurrentSong();
      const int32_t position = song ? Get32(song + SongField::SongPosition) : -1;
      if (position != ReportedPosition()) {
        ReportedPosition() = position;
        updates::PostSongMessage(281);
      }
    };
    NoUndoConfirmation() = true;
  }
  void TearDown() override {
    kestrom::test::ClearMouseScript();
    for (WindowRec* w = FirstProgramWindow(); w; w = FirstProgramWindow())
      if (!CloseProgramWindow(w)) DestroyWindow(w->window);
    if (IsWindow(frame_)) DestroyWindow(frame_);
    Pump();
    SetTopSong(nullptr);
    SetEngineSong(nullptr);
    ClearCurrentSong();
    for (Handle h = DocumentList(); h; h = Doc(h)->next)
      if (Doc(h)->data) DisposeHandle(Doc(h)->data);
    kestrom::test::ForgetDocuments();
    kestrom::test::SetAlertResponder(nullptr);
    updates::EnginePoll() = nullptr;
    NoUndoConfirmation() = false;
    Port() = savedPort_;
  }

  // An arrange window at a known size, on the root folder from its start.
  WindowRec* OpenArrange() {
    WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
    if (!a) return nullptr;
    SetWindowPos(a->window, nullptr, 0, 0, 1000, 560, SWP_NOZORDER | SWP_NOACTIVATE);
    EditorView* v = WindowView(a);
    v->sequence = kRootFolder;
    v->editor.vScroll = 0;
    v->editor.hScroll = 0;
    v->editor.hZoom = 12;
    v->editor.vZoom = kDefaultVZoom;
    v->editor.columnWidth = 202;
    v->editor.rulerHeight = 34;
    v->editor.paramWidth = 96;
    v->editor.positionShown = 0;
    InvalidateRect(a->window, nullptr, FALSE);
    Step();
    return a;
  }
  // The user-interface step, then the paint of what it damaged.
  void Step() {
    // The engine's poll runs on its own clock in the program; here once a step.
    if (updates::EnginePoll()) updates::EnginePoll()();
    updates::uperiodic();
    Pump();
    for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w)) UpdateWindow(w->window);
  }
  // A new sequence of a length launched on a track of a folder at a song
  // position; the launch.
  uint8_t* Launch(int track, int32_t songTime, int32_t length = kBar, int32_t folder = kRootFolder,
                  int32_t* number = nullptr) {
    StructLock();
    uint8_t* seq = NewSeqSlot();
    const int32_t n = seq ? FindTableEntry(kSeqTable, EntryObject(CurrentSong(), seq)) : -1;
    StructUnlock();
    if (n < 0) return nullptr;
    if (number) *number = n;
    uint8_t* e = CreateLaunchForSeq(folder, n, track, LaunchPosition(folder, songTime), length, false, 0);
    if (e) SetSeqLength(n, length);
    return e ? FindLaunchOfSeq(ObjectEvents(GetSeq(folder)), n) : nullptr;
  }
  void Name(int32_t seq, const char* name) {
    uint8_t* s = GetSeq(seq);
    std::memset(s + SeqField::Name, 0, kSeqNameLength);
    std::memcpy(s + SeqField::Name, name, std::strlen(name));
  }
  uint8_t* LaunchOf(int32_t seq, int32_t folder = kRootFolder) {
    return FindLaunchOfSeq(ObjectEvents(GetSeq(folder)), seq);
  }
  int Launches(int32_t folder = kRootFolder) {
    int n = 0;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(folder))); e; e = NextEvent(e)) n += (e[0] & 0xF0) == 0x20;
    return n;
  }
  // Where an object's box is, and a point inside it below its name.
  ObjectBox Box(WindowRec* a, const uint8_t* e) {
    ObjectBox b;
    EXPECT_TRUE(ArrangeObjectBox(WindowView(a), a->window, e, &b));
    return b;
  }
  POINT Inside(WindowRec* a, const uint8_t* e) {
    const ObjectBox b = Box(a, e);
    return POINT{b.left + b.width / 2, b.top + b.height - 3};
  }
  // A press at the first point, a drag through the others, the release.
  void Drag(WindowRec* a, std::vector<POINT> points, int16_t modifiers = 0, int clicks = 1) {
    std::vector<kestrom::test::MouseStep> steps;
    for (POINT p : points) steps.push_back({p, modifiers});
    kestrom::test::ScriptMouseDrag(a->window, steps);
    ClickCount() = static_cast<int16_t>(clicks);
    Mouse().clickKind = clicks;
    CallWindowHandler(a, kSlotMouseDown, points.front().x, points.front().y, clicks);
    ClickCount() = 0;
    kestrom::test::ClearMouseScript();
    Step();
  }
  void Click(WindowRec* a, POINT p, int16_t modifiers = 0, int clicks = 1) { Drag(a, {p}, modifiers, clicks); }
  // A drag whose steps carry their own modifier keys.
  void DragSteps(WindowRec* a, const std::vector<kestrom::test::MouseStep>& steps) {
    kestrom::test::ScriptMouseDrag(a->window, steps);
    ClickCount() = 1;
    Mouse().clickKind = 1;
    CallWindowHandler(a, kSlotMouseDown, steps.front().point.x, steps.front().point.y, 1);
    ClickCount() = 0;
    kestrom::test::ClearMouseScript();
    Step();
  }
  std::vector<std::string> Alerts() {
    std::vector<std::string> a = alerts_;
    alerts_.clear();
    return a;
  }

  DevicePort savedPort_;
  std::string folder_;
  HWND frame_ = nullptr;
  Handle doc_ = nullptr;
  std::vector<std::string> alerts_;
  int answer_ = 0;
};

}  // namespace arrange_test
