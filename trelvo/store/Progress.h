// Progress reports and abort requests of long operations. Operations poll a
// program-wide keep-running flag that the Escape-key abort check clears;
// progress goes to the main frame's status bar, from worker threads through
// posted messages.
#pragma once

#include <atomic>

#include "host/base/Types.h"

struct VPointer;

// The progress fields of a sample pointer (and of the default record).
struct ProgressRange {
  LONGLONG pr_Start;
  LONGLONG pr_End;
  LONG pr_Flag;
};

extern std::atomic<LONG> g_KeepRunning;          // operations stop when it reads 0
extern std::atomic<LONG> g_OverviewKeepRunning;  // the same for the overview calculation
extern std::atomic<LONG> g_AbortCheckArmed;
extern std::atomic<LONG> g_AbortAsking;
extern LONG g_BreakOffKind;  // 1 to 4 select a warning text
extern LONG g_NoWarning;
extern LONG g_OverviewCalculation;

// Progress tracker flags.
enum : DWORD {
  PT_NO_CANCEL = 0x1,
  PT_PUMP = 0x2,
  PT_KEEP_OFFSET = 0x4,
};

class ProgressTracker {
 public:
  void Start(LONGLONG start, LONGLONG end, UINT textId, DWORD flags);
  void Update(LONGLONG position);
  void Stop();
  void StopAndWait();
  // Called by the main frame when it handled a posted request.
  void RequestHandled();

  LONGLONG pt_Start = 0;
  LONGLONG pt_End = 0;
  LONGLONG pt_Current = 0;
  LONGLONG pt_Offset = 0;
  DWORD pt_Flags = 0;
  UINT pt_TextId = 0;
  ProgressRange pt_Range{};
  LONG pt_LargeRange = 0;
  LONG pt_Started = 0;
  DWORD pt_LastUpdate = 0;
  std::atomic<LONG> pt_Pending{0};
  LONG pt_Updated = 0;  // an update was shown since Start (pt_LastUpdate is valid)

  // The tracker's position as the status bar shows it (offset added, divided
  // by 65536 for large ranges); the start and end likewise.
  LONGLONG ShownPosition() const;
  LONGLONG ShownStart() const;
  LONGLONG ShownEnd() const;
};

BOOL IsAppForeground();
// True when the program is in front and Escape is down; then waits until the
// key is released.
BOOL CheckEscapeKey();
BOOL IsAltDown();
void AbortCheck(VPointer* pointer);
void AbortCheckPlain();
int PumpRecordAndPaintMessages();
void StartProgressFor(ProgressRange* record, LONGLONG start, LONGLONG end, UINT textId);
void StartProgress(LONGLONG start, LONGLONG end, UINT textId);
void SetProgress(LONGLONG value, int pump);
void ProgressStep(VPointer* pointer, LONGLONG blockFirst);
void StopProgress();
inline void EndProgress() { StopProgress(); }
// Whether progress is active (StartProgress ran and StopProgress did not yet).
BOOL IsProgressActive();
// The program's default progress record (StartProgress, SetProgress).
ProgressRange* DefaultProgressRecord();
// The warning text number the abort check asks after "Abort action ?" for an
// operation through this pointer (0: none, "Abort action ?" is asked again).
UINT AbortWarningText(VPointer* pointer);
