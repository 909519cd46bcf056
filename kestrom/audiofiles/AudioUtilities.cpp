/*
 * Gives long audio work its feedback and its background queue, followed by small text, disk, song
 * and folder helpers. QueueBackgroundJob puts a job in the list, and repeated calls of
 * RunBackgroundStep then alternate between reading a block of frames and handing it to the job's
 * process function, until the range is done and the finish function is called. The foreground
 * routines FinishJobsOf and AskAboutFirstJob drive the same steps without waiting. Cursor,
 * windows, pacing and queue live in plain variables of this unit without locks, so calls belong on
 * one thread.
 */
#include "kestrom/audiofiles/AudioUtilities.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/gdi/Edges.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/kernel/Paths.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/audio/RecordPaths.h"
#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileInfo.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/shell/Splash.h"
#include "kestrom/song/SongBlock.h"

namespace AF = AudioFileField;

// ---- Busy cursor -----------------------------------------------------------------

namespace {
// Depth of BusyBegin calls not yet matched by BusyEnd; the outermost pair alone starts and stops
// the timing.
uint8_t gBusyNesting = 0;
// Tick at which BusyCheck next acts; 0 means that no busy period runs.
uint32_t gBusyNext = 0;
// 0 while the watch cursor is up, 255 while it is not.
uint8_t gBusyCursor = 255;
}  // namespace

void BusyBegin() {
  // Tick 0 is taken as "idle", so a deadline that lands on 0 when the counter wraps is moved to 1.
  if (gBusyNesting++ == 0) gBusyNext = std::max<uint32_t>(TickCount() + kBusyDelayTicks, 1);
}

void BusyCheck() {
  // The signed difference survives a wrap of the tick counter: with a deadline of 5 and a count of
  // 0xFFFFFFFE it is -7, so the deadline still lies ahead.
  if (gBusyNext == 0 || static_cast<int32_t>(TickCount() - gBusyNext) < 0) return;
  gBusyNext = std::max<uint32_t>(TickCount() + kBusyRecheckTicks, 1);
  if (gBusyCursor != 0) {
    SetWatchCursor();
    gBusyCursor = 0;
  }
}

void BusyEnd() {
  // A surplus BusyEnd is ignored; decrementing from 0 would wrap the byte to 255 and leave the
  // nesting stuck.
  if (gBusyNesting == 0) return;
  if (--gBusyNesting == 0) {
    gBusyNext = 0;
    // The arrow is restored only if BusyCheck really put up the watch, so short work leaves the
    // cursor untouched.
    if (gBusyCursor == 0) {
      InitCursor();
      gBusyCursor = 255;
    }
  }
}

bool BusyCursorShown() { return gBusyCursor == 0; }
uint8_t BusyNesting() { return gBusyNesting; }

// ---- Progress window ------------------------------------------------------------

namespace {
constexpr const char* kProgressClass = "KestromProgress";
HWND gProgress = nullptr;
// Filled width of the bar in pixels, 0 to 280.
int gBarFill = 0;
// What the window shows, so that a repaint draws it again.
struct ProgressContent {
  std::string top, line1, line2;
  bool bar = false;
} gShown;

// Centres by the measured width; the text's top edge lies 13 pixels above `y`, so y = 34 draws
// from 21 downwards.
void CentredLine(HDC dc, int y, const std::string& text) {
  SIZE size{};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  TextOut(dc, (kProgressWidth - size.cx) / 2, y - 13, text.c_str(), static_cast<int>(text.size()));
}

// Paints the whole client area from gShown, so the direct drawing in Redraw and a later WM_PAINT
// give the same picture.
void DrawProgress(HDC dc) {
  RECT all{0, 0, kProgressWidth, kProgressHeight};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  if (!gShown.top.empty()) TextOut(dc, 4, 4, gShown.top.c_str(), static_cast<int>(gShown.top.size()));
  if (!gShown.line2.empty()) CentredLine(dc, 26 + 8, gShown.line2);
  if (!gShown.line1.empty()) CentredLine(dc, 42 + 12, gShown.line1);
  if (!gShown.bar) return;
  RECT bar{10, 72, 290, 82};
  FrameRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT filled{10, 72, 10 + gBarFill, 82};
  FillRect(dc, &filled, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// Draws at once instead of waiting for WM_PAINT, because the caller is usually in a long loop. The
// message loop is filtered to the progress window, which keeps it painted while input posted to
// other windows stays queued.
void Redraw() {
  HDC dc = GetDC(gProgress);
  DrawProgress(dc);
  ReleaseDC(gProgress, dc);
  MSG m;
  while (PeekMessage(&m, gProgress, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The window can also go without CloseProgressWindow, for instance together with its owner, so
  // the handle is cleared here.
  if (message == WM_DESTROY && hwnd == gProgress) gProgress = nullptr;
  // Reports the background as erased; DrawProgress fills it anyway, and erasing first would
  // flicker.
  if (message == WM_ERASEBKGND) return 1;
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    DrawProgress(dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}
}  // namespace

// An open window is kept and just reset to an empty picture, so a second call neither adds a
// window nor moves the first.
void OpenProgressWindow() {
  if (!gProgress) {
    WNDCLASS wc{};
    // The window class outlives the window, so it is registered only when the query does not find
    // it.
    if (!GetClassInfo(TheApp().instance, kProgressClass, &wc)) {
      wc = WNDCLASS{};
      wc.lpfnWndProc = ProgressProc;
      wc.hInstance = TheApp().instance;
      wc.lpszClassName = kProgressClass;
      wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      RegisterClass(&wc);
    }
    RECT frame{0, 0, 1024, 768};
    // Centred over the frame window, or over the work area while there is none.
    if (HWND f = FrameWindow()) GetWindowRect(f, &frame);
    else SystemParametersInfo(SPI_GETWORKAREA, 0, &frame, 0);
    const int x = frame.left + (frame.right - frame.left - kProgressWidth) / 2;
    const int y = frame.top + (frame.bottom - frame.top - kProgressHeight) / 2;
    gProgress = CreateWindowEx(WS_EX_TOPMOST, kProgressClass, kProductTitle, WS_POPUP | WS_BORDER | WS_VISIBLE, x, y,
                               kProgressWidth, kProgressHeight, FrameWindow(), nullptr, TheApp().instance, nullptr);
  }
  gBarFill = 0;
  gShown = ProgressContent{};
  if (gProgress) Redraw();
}

// A null `text1` empties its line, while a null `text2` leaves the earlier text standing. Does
// nothing without a progress window.
void SetProgressValues(int32_t value, int32_t total, const char* text1, const char* text2, bool quote) {
  if (!gProgress) return;
  std::string one = text1 ? text1 : "";
  if (quote) one = "\"" + one + "\"";
  gShown.line1 = one;
  if (text2) gShown.line2 = text2;
  // Value 50 of 200 fills 70 of the 280 pixels. The product needs 64 bits, as value * 280 leaves
  // the 32-bit range above 7669584; a total of 0 or less gives an empty bar.
  const int64_t fill = total > 0 ? static_cast<int64_t>(value) * 280 / total : 0;
  gBarFill = static_cast<int>(std::clamp<int64_t>(fill, 0, 280));
  gShown.bar = true;
  Redraw();
}

// While the splash screen shows, the text goes there and the progress window keeps its own;
// otherwise it becomes the top line, and null clears that.
void SetProgressText(const char* text) {
  if (SplashState().showing) {
    ShowProgress(text);
    return;
  }
  if (!gProgress) return;
  gShown.top = text ? text : "";
  Redraw();
}

// DestroyWindow already makes ProgressProc clear the handle. ClearProgress runs even when no
// window was open, since SetProgressText may have written to the splash screen.
void CloseProgressWindow(int32_t) {
  if (gProgress) DestroyWindow(gProgress);
  gProgress = nullptr;
  ClearProgress();
}

HWND ProgressWindow() { return gProgress; }
int ProgressBarFill() { return gBarFill; }

// ---- Background processes ------------------------------------------------------

namespace {

// One queued pass over the frames from `first` up to but not including `last`. `current` is the
// first frame not yet processed, and `buffered` counts frames read from there but not yet
// processed, so dropping the buffer loses nothing.
struct Job {
  int32_t value = 0;
  int32_t flags = 0;
  std::vector<uint8_t> buffer;
  int32_t buffered = 0;
  int32_t first = 0, last = 0, current = 0;
  // Lower limit of a block in frames, which wins over the measured pace.
  int32_t minimumBlock = 10000;
  // Ticks: `started` is 0 until the first step that reaches the record, and `nextRun` is the
  // earliest time of the next background step.
  uint32_t started = 0, nextRun = 0, lastDuration = 0;
  const uint8_t* record = nullptr;  // until the job has an id
  // -1 marks a job without a file number; JobRecord finds no record for it.
  int32_t id = -1;
  uint8_t* song = nullptr;
  std::string message, name;
  JobProcessFn process = nullptr;
  JobFinishFn finish = nullptr;
  // The job's own copy of the caller's data. The process function gets it writable, so it can
  // carry state from block to block.
  std::vector<uint8_t> data;
};

std::vector<Job>& Jobs() {
  static std::vector<Job> jobs;
  return jobs;
}
int gJobWidth = 16;
// The block size in frames follows the measured reading speed, up to 262144.
int32_t gPaceBlock = 10000, gPaceMaximum = 0x40000;
// Ticks (60 a second) that one read should take, and the pause after a read.
uint32_t gPaceTarget = 40, gPausePacing = 2;

// `song` may point to freed memory, so it is merely compared with the data of the listed documents
// and not read.
bool SongStillOpen(const uint8_t* song) {
  if (!song) return false;
  for (Handle h = DocumentList(); h; h = Doc(h)->next) {
    Handle data = Doc(h)->data;
    if (data && kestrom::IsValidHandle(data) && reinterpret_cast<const uint8_t*>(data->data) == song) return true;
  }
  return false;
}

// GetAudioFile takes no song, so the number is looked up only while the job's own song is the
// current one; otherwise it could name a file of another song.
uint8_t* JobRecord(const Job& j) {
  if (j.id < 0) return nullptr;
  uint8_t* saved = CurrentSong();
  if (j.song != saved) return nullptr;
  return GetAudioFile(j.id);
}

// The job leaves the queue before its finish function runs, so that function may queue new jobs
// without touching a dead element. It gets code 1 after a full run, the process function's result
// (0 or less) when that stopped the job, and 0 with an error after a failed read; an abort or
// replacement gives 0 for both. The record is null when it can't be reached.
void RemoveJob(size_t index, int32_t error, int32_t code) {
  Job job = std::move(Jobs()[index]);
  Jobs().erase(Jobs().begin() + static_cast<std::ptrdiff_t>(index));
  uint8_t* r = JobRecord(job);
  if (r) r[AF::Flags] &= static_cast<uint8_t>(~0x04);
  if (job.finish) job.finish(job.data.data(), r, error, code);
}

// One step of the first job; false when the job ended.
bool StepFirstJob() {
  // A step does one half of the work: it processes the waiting block if there is one, else it
  // reads the next. Splitting the two keeps the time spent in one call short.
  if (Jobs().empty()) return false;
  Job& j = Jobs().front();
  uint8_t* r = JobRecord(j);
  if (!r) {
    // A job whose record went, or whose song was closed, ends without a
    // word (nothing is left to finish); one of another open song waits
    // behind the others, so that it holds none of them up.
    if (j.song == CurrentSong() || !SongStillOpen(j.song)) {
      Jobs().erase(Jobs().begin());
      return false;
    }
    if (Jobs().size() > 1) std::rotate(Jobs().begin(), Jobs().begin() + 1, Jobs().end());
    return true;
  }
  const uint32_t now = TickCount();
  if (j.started == 0) j.started = now;
  if (j.buffered > 0) {
    // Such a job shares the first three words of its data with this loop: the frames offered,
    // whether this block reaches the end, and the job's value.
    if (j.flags & kJobCountsFrames) {
      auto* words = reinterpret_cast<int32_t*>(j.data.data());
      if (j.data.size() >= 12) {
        words[0] = j.buffered;
        words[1] = j.current + j.buffered >= j.last;
        words[2] = j.value;
      }
    }
    const uint32_t t0 = TickCount();
    int32_t result = j.process(j.buffer.data(), j.buffered, j.data.data(), gJobWidth);
    j.lastDuration = TickCount() - t0;
    if (result <= 0) {
      RemoveJob(0, 0, result);
      return false;
    }
    int32_t consumed = j.buffered;
    // The process function may take less than it was offered: if it leaves 8000 of 10000 in the
    // first word, `current` moves on by 8000 and the other 2000 are read again with the next
    // block.
    if ((j.flags & kJobCountsFrames) && j.data.size() >= 4)
      consumed = std::clamp(*reinterpret_cast<int32_t*>(j.data.data()), 0, j.buffered);
    j.current += consumed;
    j.buffered = 0;
    j.buffer.clear();
    return true;
  }
  const int32_t left = j.last - j.current;
  if (left <= 0) {
    RemoveJob(0, 0, 1);
    return false;
  }
  // An odd pace is rounded down, the job's minimum applies next, and the rest of the range caps
  // both: a pace of 25001 gives 25000 frames, or 3000 if just 3000 are left.
  int32_t block = std::min(std::max(gPaceBlock & ~1, j.minimumBlock), left);
  // A file that was already open stays open; the step closes only what it opened itself.
  const bool opened = Get16(r + AF::FileRef) == 0;
  if (opened && OpenAudioFileForRead(r) != 0) {
    RemoveJob(0, fnfErr, 0);
    return false;
  }
  const int channels = AF16(r, AF::Channels);
  // On request, a stereo file is delivered interleaved at its own sample width; in the other cases
  // ReadFrames delivers one channel's worth of samples at the job width.
  const bool asStored = (j.flags & kJobAsStored) && channels == 2;
  const int width = asStored ? AF16(r, AF::Bits) : gJobWidth;
  j.buffer.assign(static_cast<size_t>(block) * BytesPerSample(width) * (asStored ? 2 : 1), 0);
  const uint32_t t0 = TickCount();
  int32_t e;
  if (asStored) {
    e = SampleReadAt(r, j.buffer.data(),
                     AF32(r, AF::DataOffset) + j.current * BytesPerSample(width) * 2,
                     static_cast<int32_t>(j.buffer.size()));
    // This path takes raw bytes from the file, so it has to bring them into the program's byte
    // order itself.
    if (e == 0 && FileFormDiffers(r)) SwapSampleBytes(j.buffer.data(), static_cast<int32_t>(j.buffer.size()), width);
  } else {
    e = ReadFrames(r, j.buffer.data(), j.current, block, width, j.value);
  }
  // A read within one tick counts as one, which keeps the division below from dividing by 0.
  const uint32_t took = std::max<uint32_t>(TickCount() - t0, 1);
  // Scales the block so that the next read takes about the target time: 10000 frames in 20 ticks
  // with a target of 40 give 20000. The result stays between 10000 and gPaceMaximum.
  gPaceBlock = std::clamp<int32_t>(static_cast<int32_t>(static_cast<int64_t>(block) * gPaceTarget / took), 10000,
                                   gPaceMaximum);
  if (opened) CloseAudioFile(r);
  if (e != 0) {
    RemoveJob(0, e, 0);
    return false;
  }
  j.buffered = block;
  // The pause follows a read; a processing step leaves `nextRun` alone, so the next read may come
  // with the very next call.
  j.nextRun = TickCount() + gPausePacing;
  return true;
}

// ---- The background window: the first job's name and file, its bar and
// the time it still needs; a double click asks about the job.
constexpr const char* kBackgroundClass = "KestromBackground";
constexpr const char* kBackgroundTitle = "Background Process";
HWND gBackground = nullptr;
POINT gBackgroundAt{20, 40};
// A snapshot for painting, so WM_PAINT needs no access to the queue.
BackgroundView gBackgroundView;

std::string JobFileNameOf(const Job& j);

void UpdateBackgroundView() {
  BackgroundView v;
  if (!Jobs().empty()) {
    const Job& j = Jobs().front();
    v.title = j.name + " \"" + JobFileNameOf(j) + "\"";
    // Frames that are read but not yet processed count as done here.
    const int64_t span = int64_t{j.last} - j.first;
    const int64_t done = int64_t{j.current} + j.buffered - j.first;
    v.barFill = span > 0 ? static_cast<int>(std::clamp<int64_t>(done * kBackgroundBarWidth / span, 0, kBackgroundBarWidth)) : 0;
    if (j.started != 0 && done > 0) {
      const int64_t elapsed = static_cast<int64_t>(TickCount() - j.started);
      // Extrapolates from the pace so far: 10000 of 40000 frames in 120 ticks make 480 in total,
      // so 360 remain, shown as 360 / 60 + 1 = 7 seconds. The added second keeps the text from
      // showing 0 while the job still runs.
      const int64_t seconds = (elapsed * span / done - elapsed) / 60 + 1;
      v.remaining = std::to_string(seconds) + " sec.";
    }
  }
  gBackgroundView = v;
}

void DrawBackground(HDC dc) {
  RECT all{0, 0, kBackgroundWidth, kBackgroundHeight};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  DrawEdge(dc, &all, EDGE_SUNKEN, BF_RECT);
  SetBkMode(dc, TRANSPARENT);
  const BackgroundView& v = gBackgroundView;
  SIZE size{};
  GetTextExtentPoint32(dc, v.title.c_str(), static_cast<int>(v.title.size()), &size);
  // A title wider than the window starts 2 pixels from the left, so its beginning stays readable.
  TextOut(dc, std::max(2, static_cast<int>((kBackgroundWidth - size.cx) / 2)), 3, v.title.c_str(),
          static_cast<int>(v.title.size()));
  RECT bar{10, 19, 10 + kBackgroundBarWidth, 29};
  FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FrameRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT filled{10, 19, 10 + v.barFill, 29};
  FillRect(dc, &filled, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (!v.remaining.empty()) {
    GetTextExtentPoint32(dc, v.remaining.c_str(), static_cast<int>(v.remaining.size()), &size);
    TextOut(dc, (kBackgroundWidth - size.cx) / 2, 31, v.remaining.c_str(), static_cast<int>(v.remaining.size()));
  }
}

LRESULT CALLBACK BackgroundProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      if (hwnd == gBackground) gBackground = nullptr;
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      DrawBackground(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOVE: {
      // Where the user put it is where it opens next.
      RECT r{};
      // The outer rectangle is stored, since CreateWindowEx takes the position of the outer frame;
      // the client position in lParam would shift the window by its caption on each reopening.
      GetWindowRect(hwnd, &r);
      gBackgroundAt = POINT{r.left, r.top};
      break;
    }
    case WM_LBUTTONDBLCLK:
      AskAboutFirstJob();
      return 0;
    default:
      break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void OpenBackgroundWindow() {
  if (gBackground) return;
  WNDCLASS wc{};
  if (!GetClassInfo(TheApp().instance, kBackgroundClass, &wc)) {
    wc = WNDCLASS{};
    // Windows sends WM_LBUTTONDBLCLK only to classes with this style; without it the question
    // about the job could not be reached by double click.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = BackgroundProc;
    wc.hInstance = TheApp().instance;
    wc.lpszClassName = kBackgroundClass;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    RegisterClass(&wc);
  }
  const DWORD style = WS_POPUP | WS_CAPTION | WS_VISIBLE, exStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  RECT r{0, 0, kBackgroundWidth, kBackgroundHeight};
  // The constants give the client size; caption and border are added around it.
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  const POINT at = gBackgroundAt;
  gBackground = CreateWindowEx(exStyle, kBackgroundClass, kBackgroundTitle, style, at.x, at.y, r.right - r.left, r.bottom - r.top,
                               FrameWindow(), nullptr, TheApp().instance, nullptr);
}

// After the queue changed: the window shows the first job, or goes when
// none is left.
void SyncBackgroundWindow() {
  if (Jobs().empty()) {
    if (gBackground) DestroyWindow(gBackground);
    gBackground = nullptr;
    gBackgroundView = BackgroundView{};
    return;
  }
  UpdateBackgroundView();
  // No erasing, because DrawBackground fills the whole area.
  if (gBackground) InvalidateRect(gBackground, nullptr, FALSE);
}

}  // namespace

// Returned by reference, so callers can set the bits per sample. Change it only while no block is
// buffered: the process function is told the width of the moment, not the one the block was read
// with.
int& BackgroundJobWidth() { return gJobWidth; }
int BackgroundJobCount() { return static_cast<int>(Jobs().size()); }
HWND BackgroundWindow() { return gBackground; }
const BackgroundView& BackgroundWindowView() { return gBackgroundView; }

// Returns 1 when the job is queued, 0 when it is refused: an empty range, no kJobAllowed flag, no
// current song, or a null record, process function or data pointer. `data` must be given even for
// a job of 0 bytes.
int QueueBackgroundJob(uint8_t* record, int32_t first, int32_t last, JobProcessFn process, const void* data,
                       int32_t bytes, const char* message, JobFinishFn finish, int32_t flags, int32_t value,
                       const char* name, int32_t minimumBlock) {
  if (first >= last || !(flags & kJobAllowed) || !record || !process || !data || !CurrentSong()) return 0;
  Job job;
  job.value = value;
  job.flags = flags;
  job.first = job.current = first;
  job.last = last;
  job.minimumBlock = std::clamp(minimumBlock, 10000, 100000);
  job.record = record;
  // If this gives -1, the record is not listed yet and the job depends on BindBackgroundJobs.
  job.id = FindAudioFileNumber(record);
  job.song = CurrentSong();
  job.message = message ? std::string(message).substr(0, 63) : "";
  job.name = name ? std::string(name).substr(0, 63) : "Background Process";
  job.process = process;
  job.finish = finish;
  job.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + std::max(bytes, 0));
  job.nextRun = TickCount() + 5;
  // The first job gives way to a new one of the same kind, start and end. A later end also matches
  // if it reaches the end of the file: in a file of 60000 frames, a job for 0 to 50000 is replaced
  // by one for 0 to 60000. The old job's finish function is called with code 0.
  if ((flags & kJobReplace) && !Jobs().empty()) {
    const Job& f = Jobs().front();
    const uint8_t* r = GetAudioFile(job.id);
    const bool atEnd = r && last >= AF32(r, AF::Frames);
    if (f.id != -1 && f.id == job.id && f.song == job.song && f.process == process && f.finish == finish &&
        f.flags == flags && f.value == value && f.first == first && (f.last == last || atEnd))
      RemoveJob(0, 0, 0);
  }
  if ((flags & kJobFirst) && !Jobs().empty()) {
    // The old first job reads its unprocessed block again later.
    Jobs().front().buffered = 0;
    Jobs().front().buffer.clear();
    Jobs().insert(Jobs().begin(), std::move(job));
  } else {
    Jobs().push_back(std::move(job));
  }
  // Set after a possible replacement, because RemoveJob clears this flag on the same file.
  record[AF::Flags] |= 0x04;
  return 1;
}

// Gives waiting jobs the number their record got in the list. It has to come before the job's
// first step, as StepFirstJob drops an unnumbered job of the current song without calling its
// finish function.
void BindBackgroundJobs(const uint8_t* record, int32_t id) {
  bool bound = false;
  for (Job& j : Jobs())
    if (j.id == -1 && j.record == record && j.song == CurrentSong()) {
      j.id = id;
      bound = true;
    }
  if (bound)
    if (uint8_t* r = GetAudioFile(id)) r[AF::Flags] |= 0x04;
}

// Leaves the jobs in the queue but takes their number and record, so they can't be bound again;
// StepFirstJob discards each when its turn comes, without a call of its finish function.
void DropBackgroundJobs(int32_t id) {
  for (Job& j : Jobs())
    if (j.id == id && j.song == CurrentSong()) {
      j.id = -1;
      j.record = nullptr;
    }
  if (uint8_t* r = GetAudioFile(id)) r[AF::Flags] &= static_cast<uint8_t>(~0x04);
}

// Does at most one step per call and has to be called again and again. Only the first job's time
// counts, compared by signed difference so that a wrap of the tick counter does no harm.
void RunBackgroundStep() {
  if (Jobs().empty()) return;
  if (static_cast<int32_t>(TickCount() - Jobs().front().nextRun) < 0) return;
  OpenBackgroundWindow();
  StepFirstJob();
  SyncBackgroundWindow();
}

namespace {
// Runs the first job to its end in the foreground (at most 10000 steps).
void FinishFirstJob() {
  const int32_t block = gPaceBlock;
  const uint32_t target = gPaceTarget, pause = gPausePacing;
  // With this target the blocks soon grow to the maximum. The old pace is put back afterwards, or
  // the next background read would hold up the program for as long.
  gPaceTarget = 2000;
  gPausePacing = 0;
  const Job* first = Jobs().empty() ? nullptr : &Jobs().front();
  // Reading and processing alternate, so the 10000 steps cover about 5000 blocks.
  for (int i = 0; i < 10000 && first && !Jobs().empty() && &Jobs().front() == first; ++i)
    if (!StepFirstJob()) break;
  gPaceBlock = block;
  gPaceTarget = target;
  gPausePacing = pause;
}

std::string JobFileNameOf(const Job& j);
std::string JobFileName(const Job& j) { return JobFileNameOf(j); }
std::string JobFileNameOf(const Job& j) {
  uint8_t* r = JobRecord(j);
  if (!r) return "";
  char name[kAudioFileNameChars + 1];
  // A name may fill its field without a closing zero, so it is copied and ended here.
  std::memcpy(name, r + AF::Name, kAudioFileNameChars);
  name[kAudioFileNameChars] = 0;
  return name;
}
}  // namespace

// Asks about each matching job of the current song while the record is marked as in use. Abort
// removes the job, and `i` stays because the next one moves into its place.
void FinishJobsOf(uint8_t* record, int32_t id) {
  for (size_t i = 0; i < Jobs().size();) {
    if (Jobs()[i].id != id || Jobs()[i].song != CurrentSong() || !(record[AF::Flags] & 0x04)) {
      ++i;
      continue;
    }
    std::string name = JobFileName(Jobs()[i]);
    if (AlertFormat(2, "[2][\"@\"|is still in process.][Abort|Finish]", {name.c_str()}) == 1) {
      RemoveJob(i, 0, 0);
      continue;
    }
    // StepFirstJob works on the front of the queue alone, so the job to finish is moved there
    // first.
    Job job = std::move(Jobs()[i]);
    Jobs().erase(Jobs().begin() + static_cast<std::ptrdiff_t>(i));
    Jobs().insert(Jobs().begin(), std::move(job));
    FinishFirstJob();
    // The order has changed, so the search starts again; the record is fetched anew because a
    // finish function may have moved or removed it.
    i = 0;
    record = GetAudioFile(id);
    if (!record) break;
  }
  SyncBackgroundWindow();
}

void AskAboutFirstJob() {
  if (Jobs().empty()) return;
  std::string name = JobFileName(Jobs().front());
  int answer = AlertFormat(2, "[2][\"@\"|is still in process.][Abort|Continue|Finish]", {name.c_str()});
  if (answer == 1) RemoveJob(0, 0, 0);
  // Finish runs the rest of the queue too, not just the job asked about. The limit of 100 rounds
  // ends the loop when a job waits for another open song and so can't get done.
  if (answer == 3)
    for (int n = 0; n < 100 && !Jobs().empty(); ++n) FinishFirstJob();
  SyncBackgroundWindow();
}

// ---- Utilities -------------------------------------------------------------------

void RecordFolderSpec(FileSpec* spec) {
  // Cleared first, so the caller gets an empty spec when there is no record path.
  std::memset(spec, 0, sizeof *spec);
  const uint8_t* path = GetGlobalRecordPath();
  if (!path) return;
  spec->drive = Get16(path + RecordPathField::Drive);
  const std::string folder = RecordPathFolder(path);
  std::snprintf(spec->folder, sizeof spec->folder, "%s", folder.c_str());
}

namespace {
// Stands in for leading blanks in TimeTextHMS and trailing ones in FreqText; callers change it
// through NumberFillChar.
char gFill = ' ';
}

char& NumberFillChar() { return gFill; }

int32_t ClearMem(void* buffer, int32_t length) {
  if (length > 0) std::memset(buffer, 0, static_cast<size_t>(length));
  return 0;
}

// Cuts off rather than rounds: 1029120 bytes give "1.005 K", where the point separates thousands,
// and 1536000 give "1,4 MB", where the comma is the decimal mark. `width` pads on the left and
// never shortens, so `out` must hold the longer of the two and a closing zero.
void SizeText(char* out, int64_t bytes, int width) {
  const bool negative = bytes < 0;
  const int64_t b = negative ? -bytes : bytes;
  char text[40];
  if (b < 1048576) {
    const int64_t k = b / 1024;
    if (k >= 1000) std::snprintf(text, sizeof text, "%s%lld.%03lld K", negative ? "-" : "", static_cast<long long>(k / 1000), static_cast<long long>(k % 1000));
    else std::snprintf(text, sizeof text, "%s%lld K", negative ? "-" : "", static_cast<long long>(k));
  } else {
    std::snprintf(text, sizeof text, "%s%lld,%lld MB", negative ? "-" : "", static_cast<long long>(b / 1048576),
                  static_cast<long long>(b % 1048576 * 10 / 1048576));
  }
  const int n = static_cast<int>(std::strlen(text));
  if (width > n) std::sprintf(out, "%*s", width, text);
  else std::strcpy(out, text);
}

// At a rate of 44100, 161472150 frames are 3661500 ms and give " 1:01:01:500" with a blank as fill
// character. A rate of 0 or less gives zero time.
void TimeTextHMS(char* out, int64_t frames, int32_t rate) {
  const bool negative = frames < 0;
  const int64_t f = negative ? -frames : frames;
  const int64_t ms = rate > 0 ? f * 1000 / rate : 0;
  const int64_t h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, t = ms % 1000;
  char hours[24];
  std::snprintf(hours, sizeof hours, "%2lld", static_cast<long long>(h));
  // Ends at the first digit, which is there even for 0 hours.
  for (char* p = hours; *p == ' '; ++p) *p = gFill;
  std::sprintf(out, "%s%s:%02lld:%02lld:%03lld", negative ? "-" : "", hours, static_cast<long long>(m),
               static_cast<long long>(s), static_cast<long long>(t));
}

// Twelve steps make an octave from 20 Hz up, evenly spaced in Hz within it: 69 is octave 5 (640
// Hz) and step 9, so 640 + 480 = 1120. The highest value, 127, gives 32426, so five digits suffice
// and a fixed text fits in 6 bytes.
int FreqText(char* out, int value, bool fixed) {
  value = std::clamp(value, 0, 127);
  const int32_t f = 20 << (value / 12);
  const int32_t hz = f + (value % 12) * f / 12;
  if (fixed) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", hz);
    int n = std::snprintf(out, 6, "%-5s", digits);
    for (int i = static_cast<int>(std::strlen(digits)); i < 5; ++i) out[i] = gFill;
    out[5] = 0;
    return std::max(n, 5);
  }
  return std::sprintf(out, "%d", hz);
}

// Maps 0 to 126 onto 0.0 to 3.0 seconds, cut to tenths: 100 gives 2380 ms and "2.3". The returned
// length of 3 relies on a value that isn't negative.
int SecondsText(char* out, int value) {
  const int32_t ms = value * 3000 / 126;
  std::snprintf(out, 8, "%d.%d", ms / 1000 % 10, ms % 1000 / 100);
  return 3;
}

// Counts in ten-thousandths, with 64 as zero: 0 gives "-12.0", 64 gives "0.0" and 127 gives
// "+11.8". `fixed` pads on the left to five characters.
int GainText(char* out, int value, bool fixed) {
  const int32_t v = value * 1875 - 120000;
  const int32_t a = v < 0 ? -v : v;
  char text[16];
  std::snprintf(text, sizeof text, "%s%d.%d", value < 64 ? "-" : value > 64 ? "+" : "", a / 10000, a % 10000 / 1000);
  if (fixed) return std::sprintf(out, "%5s", text);
  return std::sprintf(out, "%s", text);
}

bool CheckFreeDiskSpace(int64_t needed, const FileSpec* spec) {
  ULARGE_INTEGER free{}, total{}, totalFree{};
  char folder[kFileSpecField];
  std::snprintf(folder, sizeof folder, "%s", spec->folder);
  int64_t available = 0;
  // If the query fails, 0 bytes count as available, so any positive need raises the alert.
  if (GetDiskFreeSpaceEx(folder, &free, &total, &totalFree)) available = static_cast<int64_t>(free.QuadPart);
  if (available >= needed) return true;
  char a[40], b[40];
  SizeText(a, needed, 0);
  SizeText(b, available, 0);
  std::string text = std::string(a) + " needed|" + b + " available.";
  AlertDiskFull(spec->drive, text.c_str());
  return false;
}

// Makes each open song current in turn, adds up the results and restores the previous document.
// `function` must not close the document it is called for, since the next one is read from it
// afterwards.
int ForEachOpenSong(int (*function)(void* data), void* data) {
  Handle previous = CurrentDocument();
  int sum = 0;
  bool any = false;
  for (Handle d = DocumentList(); d; d = Doc(d)->next) {
    any = true;
    SetCurrentSong(d);
    int r = function(data);
    sum += r;
    // Bit 15 ends the round, and small negative codes have it too: -47 ends in 0xFFD1. That result
    // is already in the sum.
    if (r & 0x8000) break;
  }
  // With no document listed, a current song that exists is asked directly, without switching.
  if (any) SetCurrentSong(previous);
  else if (CurrentSong()) sum = function(data);
  return sum;
}

// Writes into the start of each block the address of the next, and null into the last. Returns the
// last block, not the first, which is `buffer` itself: 100 bytes in blocks of 32 make 3 blocks,
// the result is buffer + 64, and 4 bytes stay unused.
void* ChainBlocks(void* buffer, int32_t total, int32_t blockSize) {
  if (!buffer || blockSize < static_cast<int32_t>(sizeof(void*)) || total < blockSize) return nullptr;
  auto* p = static_cast<uint8_t*>(buffer);
  const int32_t count = total / blockSize;
  for (int32_t i = 0; i < count; ++i) {
    void* next = i + 1 < count ? p + (i + 1) * blockSize : nullptr;
    std::memcpy(p + i * blockSize, &next, sizeof next);
  }
  return p + (count - 1) * blockSize;
}

int32_t CountChain(const void* first) {
  int32_t n = 0;
  // The chain must end in null; for the three blocks above the count from `buffer` is 3, and a
  // null start gives 0.
  for (const void* p = first; p && n < 0x7FFFFFFF; ++n) std::memcpy(&p, p, sizeof p);
  return n;
}

// ---- Folders ---------------------------------------------------------------------

int32_t OpenOrCreateFolder(FileSpec* spec) {
  // A shortcut with the folder's name plus ".lnk" takes precedence, and its target then replaces
  // `spec`. On success `spec` holds the full folder path with a closing backslash and an empty
  // name, ready for a file name.
  FileSpec link = *spec;
  if (std::strlen(link.name) + 4 < kFileSpecField) std::strcat(link.name, ".lnk");
  WIN32_FIND_DATA find{};
  char path[2 * kFileSpecField];
  if (ResolveShortcutSpec(&link, &find, true)) {
    *spec = link;
  }
  FSpGetPath(spec, path);
  size_t n = std::strlen(path);
  while (n > 1 && (path[n - 1] == '\\' || path[n - 1] == '/')) path[--n] = 0;
  DWORD attributes = GetFileAttributes(path);
  // A plain file of that name blocks the folder and gives -1; a failed creation gives the Windows
  // error code instead. CreateDirectory makes the last level only, so the parent has to exist.
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
  if (attributes == INVALID_FILE_ATTRIBUTES && !CreateDirectory(path, nullptr))
    return static_cast<int32_t>(GetLastError());
  char full[MAX_PATH];
  if (GetFullPathName(path, sizeof full, full, nullptr) == 0) std::snprintf(full, sizeof full, "%s", path);
  // Leaves room for the backslash and the closing zero.
  const size_t length = strnlen(full, kFileSpecField - 2);
  std::memcpy(spec->folder, full, length);
  spec->folder[length] = '\\';
  spec->folder[length + 1] = 0;
  spec->name[0] = 0;
  return 0;
}

namespace {
void Walk(const std::string& folder, int level, int depth, FolderVisitFn function, void* data, bool* stop) {
  WIN32_FIND_DATA d;
  HANDLE find = FindFirstFile((folder + "\\*.*").c_str(), &d);
  if (find == INVALID_HANDLE_VALUE) return;
  const std::string listed = folder + "\\";
  do {
    // Following these two entries would lead back into the same folder or its parent.
    if (std::strcmp(d.cFileName, ".") == 0 || std::strcmp(d.cFileName, "..") == 0) continue;
    function(&d, listed.c_str(), stop, data);
    // Leaves the loop rather than the function, so the search handle is still closed.
    if (*stop) break;
    // A folder whose name starts with "(" is reported but not entered. Depth 1 stays in the
    // starting folder.
    if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && d.cFileName[0] != '(' && level + 1 < depth)
      Walk(listed + d.cFileName, level + 1, depth, function, data, stop);
    if (*stop) break;
  } while (FindNextFile(find, &d));
  FindClose(find);
}

// Carries the search through the `data` pointer, as the visiting function is a plain function
// pointer and can't capture.
struct Collect {
  std::string extension;
  FileSpec* list;
  int32_t capacity, found;
};
}  // namespace

void WalkFolderTree(const FileSpec* spec, int depth, FolderVisitFn function, void* data) {
  // 0, negative and larger values all mean the limit of 100 levels.
  if (depth <= 0 || depth > 100) depth = 100;
  FileSpec copy = *spec;
  char path[2 * kFileSpecField];
  FSpGetPath(&copy, path);
  size_t n = std::strlen(path);
  while (n > 1 && (path[n - 1] == '\\' || path[n - 1] == '/')) path[--n] = 0;
  bool stop = false;
  Walk(path, 0, depth, function, data, &stop);
}

// `count` brings the capacity of `list` and returns the number found. The folder is `name` inside
// `folder`, and a missing one is created by the search. "*.wav" and ".wav" mean the same; the dot
// is needed, because the comparison starts at the file name's last dot and ignores case, so
// "Take.1.WAV" matches.
int32_t FindFilesByExtension(const char* name, const char* extension, FileSpec* list, int32_t* count,
                             const char* folder) {
  FileSpec spec{};
  std::snprintf(spec.folder, kFileSpecField, "%s", folder ? folder : "");
  std::snprintf(spec.name, kFileSpecField, "%s", name ? name : "");
  OpenOrCreateFolder(&spec);
  Collect c{extension && extension[0] == '*' ? extension + 1 : (extension ? extension : ""), list, *count, 0};
  WalkFolderTree(&spec, 100,
                 [](const WIN32_FIND_DATA* d, const char* listed, bool* stop, void* data) {
                   auto* c = static_cast<Collect*>(data);
                   if (d->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return;
                   const char* dot = std::strrchr(d->cFileName, '.');
                   if (!dot || strcasecmp(dot, c->extension.c_str()) != 0) return;
                   // A match beyond the capacity ends the whole walk; the entries found so far
                   // stay valid.
                   if (c->found >= c->capacity) {
                     *stop = true;
                     return;
                   }
                   FileSpec& s = c->list[c->found++];
                   std::memset(&s, 0, sizeof s);
                   std::snprintf(s.folder, kFileSpecField, "%s", listed);
                   std::snprintf(s.name, kFileSpecField, "%s", d->cFileName);
                 },
                 &c);
  *count = c.found;
  return 0;
}
