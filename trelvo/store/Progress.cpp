/*
 * Turns a press of Escape into a cleared keep-running flag and shows how far a long operation has
 * come. The abort checks ask up to two questions and store the second answer in a flag that the
 * operation polls, so nothing is interrupted by force. Progress reaches the main frame's status
 * bar directly on the main thread, while a ProgressTracker on another thread posts requests to the
 * frame. A tracker expects Start, then Update calls, then Stop; pt_Pending counts its posted
 * requests until RequestHandled takes them off.
 */
#include "trelvo/store/Progress.h"

#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

std::atomic<LONG> g_KeepRunning{1};
std::atomic<LONG> g_OverviewKeepRunning{1};
// Starts at 0, and both abort checks ignore Escape until it is set.
std::atomic<LONG> g_AbortCheckArmed{0};
std::atomic<LONG> g_AbortAsking{0};
LONG g_BreakOffKind = 0;
LONG g_NoWarning = 0;
LONG g_OverviewCalculation = 0;

namespace {

constexpr UINT kAbortActionText = 675;
constexpr UINT kContinueButton = 21247;
constexpr UINT kCancelButton = 21248;
constexpr UINT kOverviewWarning = 346;
constexpr UINT kWaveInData = 960;  // a filled wave-in buffer (MM_WIM_DATA)
constexpr DWORD kTrackerInterval = 200;
constexpr LONGLONG kLargeRangeDivisor = 65536;

// Warning texts by break-off kind: the plain one and the one for a mono
// channel of a two-channel wave project.
constexpr UINT kWarnings[5][2] = {{305, 306}, {307, 308}, {309, 318}, {339, 343}, {344, 345}};

ProgressRange gDefaultProgress{};
std::atomic<LONG> gProgressActive{0};

bool OnMainThread() { return g_MainThreadId != 0 && GetCurrentThreadId() == g_MainThreadId; }

bool EscapeDown() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

// Without this wait the same key press would still read as down at the next poll and count as a
// second request.
void WaitForEscapeRelease() {
  while (EscapeDown()) Sleep(10);
}

// Whether the channel is one mono channel of a two-channel wave project.
bool IsLeftRightChannel(const SampleInfo* si) {
  if (!si || si->si_Channels != 1 || !g_GlobalInfo) return false;
  for (ProjektInfo* pi = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); pi; pi = NextEntry(pi)) {
    if (pi->pi_Type != PROJECT_WAVE || pi->pi_Mode != 2) continue;
    for (SampleInfo* c = FirstEntry<SampleInfo>(&pi->pi_Channels); c; c = NextEntry(c))
      if (c == si) return true;
  }
  return false;
}

bool AskContinue(UINT textId) { return TwoReqId(textId, kContinueButton, kCancelButton, nullptr) == 1; }

HWND FrameWindow() { return g_MainFrame ? g_MainFrame->m_hWnd : nullptr; }

}  // namespace

// --- Foreground and keys -------------------------------------------------------

BOOL IsAppForeground() {
  HWND front = GetForegroundWindow();
  if (!front) return FALSE;
  DWORD process = 0;
  if (!GetWindowThreadProcessId(front, &process)) return FALSE;
  // Compares processes, not windows, so a dialog of the program in front counts as well.
  return process == GetCurrentProcessId() ? TRUE : FALSE;
}

BOOL CheckEscapeKey() {
  if (!IsAppForeground() || !EscapeDown()) return FALSE;
  WaitForEscapeRelease();
  return TRUE;
}

BOOL IsAltDown() { return (GetAsyncKeyState(VK_MENU) & 0x8000) != 0 ? TRUE : FALSE; }

// --- Abort requests ------------------------------------------------------------

UINT AbortWarningText(VPointer* pointer) {
  // The overview text comes first, even when g_NoWarning is 1. Otherwise a kind from 1 to 4 picks
  // its row, and row 0 needs g_NoWarning to be 0. Kind 2 with a mono channel of a two-channel
  // project gives kWarnings[2][1], which is 318.
  if (g_OverviewCalculation == 1) return kOverviewWarning;
  if (g_NoWarning == 1) return 0;
  int kind = -1;
  if (g_BreakOffKind >= 1 && g_BreakOffKind <= 4)
    kind = g_BreakOffKind;
  else if (g_NoWarning == 0)
    kind = 0;
  if (kind < 0) return 0;
  return kWarnings[kind][IsLeftRightChannel(pointer ? pointer->vp_SI : nullptr) ? 1 : 0];
}

void AbortCheck(VPointer* pointer) {
  if (!g_AbortCheckArmed.load() || g_AbortAsking.load() || g_PlaybackRunning) return;
  if (!IsAppForeground() || !EscapeDown()) return;
  const UINT warning = AbortWarningText(pointer);
  // Set before the question opens, so a check that runs meanwhile returns at once instead of
  // asking again.
  g_AbortAsking = 1;
  WaitForEscapeRelease();
  if (AskContinue(kAbortActionText)) {
    g_AbortAsking = 0;
    return;
  }
  WaitForEscapeRelease();
  // Only this second answer touches a flag; continuing at the first question leaves both as they
  // were.
  const LONG keepRunning = AskContinue(warning ? warning : kAbortActionText) ? 1 : 0;
  if (g_OverviewCalculation == 1)
    g_OverviewKeepRunning = keepRunning;
  else
    g_KeepRunning = keepRunning;
  g_AbortAsking = 0;
}

void AbortCheckPlain() {
  if (g_AbortAsking.load() || g_PlaybackRunning || !IsAppForeground()) return;
  if (g_AbortCheckArmed.load() && EscapeDown()) {
    g_AbortAsking = 1;
    WaitForEscapeRelease();
    if (!AskContinue(kAbortActionText)) {
      WaitForEscapeRelease();
      g_KeepRunning = AskContinue(kAbortActionText) ? 1 : 0;
    }
  }
  g_AbortAsking = 0;
}

// Dispatches just these two message kinds, so keyboard and mouse input stays queued during the
// operation. Recording buffers are served again after painting because more may have filled
// meanwhile.
int PumpRecordAndPaintMessages() {
  MSG m;
  auto dispatch = [&m](UINT message) {
    while (PeekMessage(&m, nullptr, message, message, PM_REMOVE)) DispatchMessage(&m);
  };
  dispatch(kWaveInData);
  dispatch(WM_PAINT);
  dispatch(kWaveInData);
  return 0;
}

// --- Status-bar progress -------------------------------------------------------

ProgressRange* DefaultProgressRecord() { return &gDefaultProgress; }

void StartProgressFor(ProgressRange* record, LONGLONG start, LONGLONG end, UINT textId) {
  if (!record) record = &gDefaultProgress;
  gProgressActive = 1;
  record->pr_Start = start;
  record->pr_End = end;
  record->pr_Flag = 1;
  if (g_MainFrame) g_MainFrame->StartStatusProgress(textId);
}

void StartProgress(LONGLONG start, LONGLONG end, UINT textId) { StartProgressFor(&gDefaultProgress, start, end, textId); }

void SetProgress(LONGLONG value, int pump) {
  if (pump) PumpRecordAndPaintMessages();
  if (g_MainFrame) g_MainFrame->SetStatusProgress(value, nullptr);
}

void ProgressStep(VPointer* pointer, LONGLONG blockFirst) {
  PumpRecordAndPaintMessages();
  if (pointer && pointer->vp_Progress.pr_Flag && g_MainFrame) g_MainFrame->StepStatusProgress(pointer, blockFirst);
}

void StopProgress() {
  // A plain flag, not a count: one stop ends the active state however many starts came before.
  gProgressActive = 0;
  if (g_MainFrame) g_MainFrame->EndStatusProgress();
}

BOOL IsProgressActive() { return gProgressActive.load() ? TRUE : FALSE; }

// --- Progress tracker ----------------------------------------------------------

LONGLONG ProgressTracker::ShownStart() const { return pt_LargeRange ? pt_Start / kLargeRangeDivisor : pt_Start; }
LONGLONG ProgressTracker::ShownEnd() const { return pt_LargeRange ? pt_End / kLargeRangeDivisor : pt_End; }
// The offset is added before dividing: 0x200000000 in a large range shows as 131072.
LONGLONG ProgressTracker::ShownPosition() const {
  LONGLONG value = pt_Current + pt_Offset;
  return pt_LargeRange ? value / kLargeRangeDivisor : value;
}

namespace {
// Posts a request to the main frame and counts it; nothing without a frame.
void PostRequest(ProgressTracker* tracker, WPARAM code) {
  HWND frame = FrameWindow();
  if (!frame) return;
  // Counted before posting, since the main thread may handle the message before PostMessage
  // returns; a failed post is taken back. The message carries the tracker's address, so the
  // tracker must outlive its pending requests.
  ++tracker->pt_Pending;
  if (!PostMessage(frame, WM_FRAME_PROGRESS, code, reinterpret_cast<LPARAM>(tracker))) --tracker->pt_Pending;
}
}  // namespace

void ProgressTracker::Start(LONGLONG start, LONGLONG end, UINT textId, DWORD flags) {
  pt_Start = start;
  pt_End = end;
  pt_Current = start;
  pt_TextId = textId;
  pt_Flags = flags;
  if (!(flags & PT_KEEP_OFFSET)) pt_Offset = 0;
  pt_LargeRange = end > 0xFFFFFFFFLL ? 1 : 0;
  // Lets the first Update after a start through without waiting for the interval.
  pt_Updated = 0;
  if (OnMainThread())
    StartProgressFor(&pt_Range, ShownStart(), ShownEnd(), textId);
  else
    PostRequest(this, 1);
  pt_Started = 1;
}

void ProgressTracker::Update(LONGLONG position) {
  if (!pt_Started) return;
  const DWORD now = GetTickCount();
  // The unsigned difference survives the tick counter's wrap: from 0xFFFFFFF0 to 0x40 is 80 ms,
  // still under 200. A skipped call does not store its position either.
  if (pt_Updated && now - pt_LastUpdate < kTrackerInterval) return;
  pt_Current = position;
  if (OnMainThread()) {
    // PeekMessage reads the calling thread's own queue, so pumping belongs to this branch.
    if (pt_Flags & PT_PUMP) PumpRecordAndPaintMessages();
    if (g_MainFrame) g_MainFrame->SetStatusProgress(ShownPosition(), &pt_Range);
  } else {
    PostRequest(this, 3);
  }
  pt_LastUpdate = now;
  pt_Updated = 1;
}

void ProgressTracker::Stop() {
  if (!pt_Started) return;
  if (OnMainThread())
    StopProgress();
  else
    PostRequest(this, 2);
  pt_Started = 0;
}

void ProgressTracker::StopAndWait() {
  Stop();
  // Waits at most four intervals, about 800 ms, and then returns even if requests are still
  // pending.
  for (int i = 0; i < 4 && pt_Pending.load() > 0; ++i) Sleep(kTrackerInterval);
}

void ProgressTracker::RequestHandled() {
  LONG pending = pt_Pending.load();
  // A failed exchange reloads pending, so the loop retries with the current count and never takes
  // it below 0.
  while (pending > 0 && !pt_Pending.compare_exchange_weak(pending, pending - 1)) {
  }
}
