// The sequencer's arrange window on the headless port with a song of 200
// tracks of 500 objects each (100 000 objects, one a bar; they launch 2000
// sequences, as the sequence table holds at most 8000). Two timings, each
// against a plain drawer in the same run and through the same port: the
// object area redrawn (ours: rows, grid and bar lines, objects with frame,
// name and selection) against a background fill and one fill and one text
// call per visible object found by the same walk through the objects; and
// 100 scroll steps of 48 pixels (ours: the pixels move, only the uncovered
// strips of the rows and the ruler are drawn) against the plain drawer
// redrawing the object area per step.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "host/base/Config.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/engine/SongDispatch.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/score/TimeAxis.h"
#include "kestrom/shell/AppStart.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/Positions.h"
#include "kestrom/shell/SongDocuments.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SongFile.h"

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kTracks = 200;
constexpr int kObjectsPerTrack = 500;
constexpr int kSequences = 2000;
constexpr int32_t kBar = 0xF0000;
constexpr int32_t kBlockBytes = 24 << 20;
constexpr int kDraws = 20;
constexpr int kScrollSteps = 100;

void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    if (m.message != WM_QUIT) DispatchMessage(&m);
}

// The song: 200 tracks, 2000 sequences of three beats, and the launches in
// position order, written into the root folder's list at once.
bool BuildSong() {
  while (GetTrackCount(kRootFolder) < kTracks)
    if (InsertTrack(kRootFolder, GetTrackCount(kRootFolder) + 1, 64) <= 0) return false;
  std::vector<int32_t> sequences;
  StructLock();
  for (int i = 0; i < kSequences; ++i) {
    uint8_t* entry = NewSeqSlot();
    if (!entry) return false;
    sequences.push_back(FindTableEntry(kSeqTable, EntryObject(CurrentSong(), entry)));
  }
  StructUnlock();
  for (int i = 0; i < kSequences; ++i) {
    const int32_t n = sequences[i];
    SetSeqLength(n, kBar * 3 / 4);
    uint8_t* s = GetSeq(n);
    char name[32];
    std::snprintf(name, sizeof name, "Part %d", i + 1);
    std::memset(s + SeqField::Name, 0, kSeqNameLength);
    std::memcpy(s + SeqField::Name, name, std::strlen(name));
    Put32(s + SeqField::Parent, static_cast<uint32_t>(kRootFolder));
  }
  const int count = kTracks * kObjectsPerTrack;
  StructLock();
  uint8_t* end = FindEventAtPos(ObjectEvents(GetSeq(kRootFolder)), kEndCell - 1);
  const int64_t at = end - CurrentSong();
  if (InsertCells(end, count * 4) != 0) {
    StructUnlock();
    return false;
  }
  uint8_t* e = CurrentSong() + at;
  for (int bar = 0; bar < kObjectsPerTrack; ++bar)
    for (int track = 1; track <= kTracks; ++track, e += 4 * kCellSize) {
      const int32_t position = LaunchPosition(kRootFolder, kBar1 + bar * kBar);
      Put32(e, static_cast<uint32_t>(position) & ~0xFFu);
      Put16(e + 4, 0);
      for (int i = 1; i < 4; ++i) {
        Put32(e + kCellSize * i, kContinuationCell);
        Put16(e + kCellSize * i + 4, 0);
      }
      uint8_t* entry = GetTrackEntry(kRootFolder, track);
      InitLaunchEvent(e, track, sequences[(bar * kTracks + track) % kSequences], entry ? GetU16(entry + 6) : 0);
    }
  StructUnlock();
  return true;
}

// The plain drawer: the background of the object area, then for every
// object of the folder whose box meets the area one fill and one text.
struct Plain {
  EditorView* view;
  HWND window;
  int drawn = 0;
};

int32_t PlainDraw(intptr_t data, intptr_t) {
  auto* p = reinterpret_cast<Plain*>(data);
  const ArrangeGeometry g = ArrangeLayout(p->view, p->window);
  const int rowH = ArrangeRowHeight(p->view);
  PaintRectInColor(g.contentLeft, g.rowsTop, g.areaRight - g.contentLeft, g.areaBottom - g.rowsTop, RGB(0xF2, 0xF2, 0xF2));
  p->drawn = 0;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e)) {
    if (e[0] != kStatusLaunch) continue;
    const int track = -static_cast<int16_t>(Get16(e + 14));
    const int x = XFromPos(p->view, LaunchTime(kRootFolder, static_cast<int32_t>(Get32(e) & kPositionMask)));
    const int y = g.rowsTop + (track - 1) * rowH - p->view->editor.vScroll;
    const int w = 36;
    if (x + w < g.contentLeft || x > g.areaRight || y + rowH < g.rowsTop || y > g.areaBottom) continue;
    PaintRectInColor(x, y + 1, w, rowH - 2, RGB(0x50, 0x90, 0xD0));
    const uint8_t* s = GetSeq(Get16(e + 12));
    char name[kSeqNameLength + 1] = {};
    std::memcpy(name, s + SeqField::Name, kSeqNameLength);
    DrawString(x + 2, y + 2, name);
    ++p->drawn;
  }
  return 0;
}

int32_t ScrollBy(intptr_t data, intptr_t dx) {
  auto* p = reinterpret_cast<Plain*>(data);
  ArrangeScrollTo(p->view, p->window, p->view->editor.hScroll + static_cast<int32_t>(dx), p->view->editor.vScroll);
  return 0;
}

}  // namespace

int main() {
  // A configuration folder of its own, left empty (the program's defaults).
  std::string folder = bench::TempFolder() + "bench-sequencer-arrange.XXXXXX";
  if (!mkdtemp(folder.data())) return 1;
  setenv("HOST_CONFIG_HOME", folder.c_str(), 1);
  kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord& r) { return r.defaultButton; });
  kestrom::test::SetSongWaits(false);
  RegisterWindowClasses();
  if (TheApp().windowClassCount < 300) TheApp().windowClassCount = 300;
  AllocClassCountTable();
  HWND frame = CreateFrameWindow();
  if (!frame) return 1;
  SetWindowPos(frame, nullptr, 0, 0, 1300, 900, SWP_NOZORDER);
  ShowWindow(frame, SW_SHOW);
  Handle doc = nullptr;
  if (NewDocument(&doc) != 0) return 1;
  InstallDocCommands(doc);
  Handle data = Doc(doc)->data;
  SetHandleSize(data, kBlockBytes);
  SongLoad(reinterpret_cast<uint8_t*>(data->data), kNewSongBlockSize, true, kBlockBytes);
  Doc(doc)->opened = 1;
  MakeDocumentCurrent(doc);
  InstallUpdateDispatch();
  if (!BuildSong()) {
    std::fprintf(stderr, "bench sequencer_arrange: the song could not be built\n");
    return 1;
  }
  WindowRec* a = OpenWindowByClass(kArrangeClassWord, -1);
  if (!a) return 1;
  SetWindowPos(a->window, nullptr, 0, 0, 1200, 800, SWP_NOZORDER | SWP_NOACTIVATE);
  EditorView* view = WindowView(a);
  view->sequence = kRootFolder;
  // The middle of the song: bar 250, track 100.
  view->editor.hScroll = 250 * 48;
  view->editor.vScroll = 100 * ArrangeRowHeight(view);
  for (int i = 0; i < 3; ++i) {
    updates::uperiodic();
    Pump();
    UpdateWindow(a->window);
  }
  Plain plain{view, a->window};

  // The object area.
  const ArrangeGeometry g = ArrangeLayout(view, a->window);
  const RECT area{g.contentLeft, g.rowsTop, g.areaRight, g.areaBottom};
  double ours = 1e9, reference = 1e9;
  for (int round = 0; round < 3; ++round) {
    auto start = Clock::now();
    for (int i = 0; i < kDraws; ++i) {
      InvalidateRect(a->window, &area, FALSE);
      UpdateWindow(a->window);
    }
    ours = std::min(ours, Seconds(start) / kDraws);
    start = Clock::now();
    for (int i = 0; i < kDraws; ++i) CallWindowFunction(a, PlainDraw, reinterpret_cast<intptr_t>(&plain), 0);
    reference = std::min(reference, Seconds(start) / kDraws);
  }
  if (plain.drawn < 100) {
    std::fprintf(stderr, "bench sequencer_arrange_draw: the plain drawer drew %d objects\n", plain.drawn);
    return 1;
  }
  std::printf("bench sequencer_arrange_draw: ours %.3f ms, reference %.3f ms, ratio %.2f\n", ours * 1e3,
              reference * 1e3, reference / ours);

  // Scrolling 48 pixels a step, forward then back; the plain drawer takes
  // the same steps from the same place.
  double oursScroll = 1e9, referenceScroll = 1e9;
  for (int round = 0; round < 4; ++round) {
    const int step = (round % 2) ? -48 : 48;
    const int32_t from = view->editor.hScroll;
    auto start = Clock::now();
    for (int i = 0; i < kScrollSteps; ++i) CallWindowFunction(a, ScrollBy, reinterpret_cast<intptr_t>(&plain), step);
    oursScroll = std::min(oursScroll, Seconds(start) / kScrollSteps);
    const int32_t to = view->editor.hScroll;
    if (to != from + step * kScrollSteps) {
      std::fprintf(stderr, "bench sequencer_arrange_scroll: the window did not scroll\n");
      return 1;
    }
    view->editor.hScroll = from;
    start = Clock::now();
    for (int i = 0; i < kScrollSteps; ++i) {
      view->editor.hScroll += step;
      CallWindowFunction(a, PlainDraw, reinterpret_cast<intptr_t>(&plain), 0);
    }
    referenceScroll = std::min(referenceScroll, Seconds(start) / kScrollSteps);
    // The window shows its own drawing again for the next round.
    view->editor.hScroll = to;
    InvalidateRect(a->window, nullptr, FALSE);
    UpdateWindow(a->window);
  }
  std::printf("bench sequencer_arrange_scroll: ours %.3f ms, reference %.3f ms, ratio %.2f\n", oursScroll * 1e3,
              referenceScroll * 1e3, referenceScroll / oursScroll);
  bench::Sh("rm -rf '" + folder + "'");
  return 0;
}
