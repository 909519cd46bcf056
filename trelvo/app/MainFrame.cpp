#include "trelvo/app/MainFrame.h"

#include <atomic>

#include "host/base/Strings.h"
#include "host/kernel/Time.h"
#include "host/kernel/Threads.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "host/user/Timers.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/dsp/DitherNoise.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/VectorKernels.h"

DWORD g_MainThreadId = 0;
CMainFrame* g_MainFrame = nullptr;

void CMainFrame::PostStatusText(const char* text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    host::CopyBounded(statusBuffer_, sizeof statusBuffer_, text ? text : "");
  }
  if (m_hWnd) PostMessage(m_hWnd, WM_FRAME_STATUSTEXT, 0, reinterpret_cast<LPARAM>(statusBuffer_));
}

LRESULT CMainFrame::OnStatusText(WPARAM wParam, LPARAM lParam) {
  int pane = LOWORD(wParam);
  if (pane < 0 || pane > 2) pane = 0;
  std::lock_guard<std::mutex> lock(mutex_);
  const char* text = reinterpret_cast<const char*>(lParam);
  panes_[pane] = text ? text : "";
  return 0;
}

LRESULT CMainFrame::OnShowMessageBox(WPARAM wParam, LPARAM) {
  std::string text;
  if (TakeHandedOverMessage(text)) MessageBoxText(text.c_str(), static_cast<UINT>(wParam));
  return 0;
}

namespace {
constexpr UINT kProgressIdleText = 21357;
}  // namespace

void CMainFrame::StartStatusProgress(UINT textId) {
  char text[kResStringSize];
  LoadResString(textId, text, sizeof text);
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.active = true;
  progress_.text = text;
  progress_.rangeStart = progress_.rangeEnd = progress_.position = 0;
  progress_.startTime = GetTickCount();
  progress_.updates = 0;
}

void CMainFrame::MoveBar(LONGLONG value, LONGLONG start, LONGLONG end) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!progress_.active) return;
  if (end < start) end = start;
  if (value < start) value = start;
  if (value > end) value = end;
  progress_.rangeStart = start;
  progress_.rangeEnd = end;
  progress_.position = value;
  ++progress_.updates;
}

void CMainFrame::SetStatusProgress(LONGLONG value, const ProgressRange* record) {
  if (!record) record = DefaultProgressRecord();
  MoveBar(value, record->pr_Start, record->pr_End);
}

void CMainFrame::StepStatusProgress(VPointer* pointer, LONGLONG blockFirst) {
  if (!pointer || !pointer->vp_Progress.pr_Flag || !IsProgressActive()) return;
  MoveBar(blockFirst, pointer->vp_Progress.pr_Start, pointer->vp_Progress.pr_End);
}

void CMainFrame::EndStatusProgress() {
  char text[kResStringSize];
  LoadResString(kProgressIdleText, text, sizeof text);
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.active = false;
  progress_.text = text;
  progress_.rangeStart = progress_.rangeEnd = progress_.position = 0;
}

StatusProgressState CMainFrame::GetStatusProgress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return progress_;
}

LRESULT CMainFrame::OnProgressMessage(WPARAM wParam, LPARAM lParam) {
  auto* tracker = reinterpret_cast<ProgressTracker*>(lParam);
  if (!tracker) return 0;
  switch (wParam) {
    case 1: StartProgressFor(&tracker->pt_Range, tracker->ShownStart(), tracker->ShownEnd(), tracker->pt_TextId); break;
    case 2: StopProgress(); break;
    case 3: SetStatusProgress(tracker->ShownPosition(), &tracker->pt_Range); break;
    default: break;
  }
  tracker->RequestHandled();
  return 0;
}

LRESULT CMainFrame::OnWomDone(WPARAM wParam, LPARAM lParam) {
  WomDoneKernel(reinterpret_cast<HWAVEOUT>(wParam), reinterpret_cast<WAVEHDR*>(lParam));
  return 0;
}

LRESULT CMainFrame::OnCommand(WPARAM wParam, LPARAM) {
  switch (LOWORD(wParam)) {
    case ID_STOP_PLAYBACK:
      // The end of the data or Escape stopped the refill; the next space
      // press starts playback again.
      StopPlayback(1);
      return 0;
    case ID_DITHER_OPTIONS: {
      CDither dialog(m_hWnd);
      dialog.DoModal();
      return 0;
    }
    default:
      return 0;
  }
}

void CMainFrame::OnTimer(UINT_PTR id) {
  if (id != kFrameTimerId) return;
  if (!IsPlaying() && IsPlaybackIdle()) CloseAllAudioOutUnits();
}

std::string CMainFrame::GetStatusPaneText(int pane) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pane >= 0 && pane <= 2 ? panes_[pane] : std::string();
}

namespace {

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CMainFrame* frame = reinterpret_cast<CMainFrame*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (frame) {
    switch (msg) {
      case WM_FRAME_STATUSTEXT: return frame->OnStatusText(wParam, lParam);
      case WM_FRAME_MESSAGEBOX: return frame->OnShowMessageBox(wParam, lParam);
      case WM_FRAME_PROGRESS: return frame->OnProgressMessage(wParam, lParam);
      case MM_WOM_DONE: return frame->OnWomDone(wParam, lParam);
      case WM_COMMAND: return frame->OnCommand(wParam, lParam);
      case WM_TIMER:
        frame->OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
      default: break;
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

CMainFrame* CreateMainFrameWindow() {
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "TrelvoMainFrame";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  auto* frame = new CMainFrame();
  frame->m_hWnd = CreateWindowEx(0, "TrelvoMainFrame", "Quarn Trelvo", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                                 CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
  if (!frame->m_hWnd) {
    delete frame;
    return nullptr;
  }
  SetWindowLongPtr(frame->m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
  // The main thread computes with denormals flushed and exceptions masked.
  SetSimdControl();
  g_MainThreadId = GetCurrentThreadId();
  g_MainFrame = frame;
  SetTimer(frame->m_hWnd, kFrameTimerId, kFrameTimerPeriod, nullptr);
  return frame;
}

HWND GetMainFrameWindow() {
  CMainFrame* frame = g_MainFrame;
  return frame ? frame->m_hWnd : nullptr;
}

namespace {
std::atomic<int> gViewMouseTracking{0};
}  // namespace

namespace {
std::atomic<ProjektInfo*> gActiveProject{nullptr};
}  // namespace

ProjektInfo* GetActiveProject() { return gActiveProject.load(); }
void SetActiveProject(ProjektInfo* project) { gActiveProject.store(project); }

int IsViewMouseTracking() { return gViewMouseTracking.load(std::memory_order_relaxed); }
void SetViewMouseTracking(int tracking) { gViewMouseTracking.store(tracking ? 1 : 0, std::memory_order_relaxed); }

void DestroyMainFrameWindow() {
  CMainFrame* frame = g_MainFrame;
  if (!frame) return;
  g_MainFrame = nullptr;
  if (frame->m_hWnd) {
    KillTimer(frame->m_hWnd, kFrameTimerId);
    DestroyWindow(frame->m_hWnd);
  }
  delete frame;
}
