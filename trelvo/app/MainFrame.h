// The main frame's services that the data model and the engine use from any
// thread: the status text and the hand-over of message boxes from worker
// threads. Worker threads never show windows; they post to the main frame.
#pragma once

#include <mutex>
#include <string>

#include "host/base/Types.h"

struct ProgressRange;
struct VPointer;

// The progress pane of the status bar as the frame keeps it.
struct StatusProgressState {
  bool active = false;
  std::string text;        // the operation's text, or the idle text once closed
  LONGLONG rangeStart = 0;  // the range of the record that moved the bar last
  LONGLONG rangeEnd = 0;
  LONGLONG position = 0;    // within [rangeStart, rangeEnd]
  DWORD startTime = 0;      // tick count when the pane was opened
  LONG updates = 0;         // bar moves since the pane was opened
};

// The frame's timer that follows playback.
constexpr UINT_PTR kFrameTimerId = 1;
constexpr UINT kFrameTimerPeriod = 30;

// Commands of the main frame.
enum : UINT {
  ID_STOP_PLAYBACK = 32958,
  ID_PRELOAD_PLAY = 33014,
  ID_DITHER_OPTIONS = 33261,
};

// Messages posted to the main frame.
enum : UINT {
  WM_FRAME_STATUSTEXT = 1144,   // lParam: a text that stays valid; wParam: pane and kind
  WM_FRAME_MESSAGEBOX = 1145,   // wParam: box type; the text is the handed-over text
  WM_FRAME_PROGRESS = 1148,     // progress start, stop and step
};

class CMainFrame {
 public:
  CMainFrame() = default;
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // Copies the text into the frame's status buffer and posts 1144.
  void PostStatusText(const char* text);

  // Status-bar progress (main thread). Start opens the pane with the text of
  // the number; Set moves the bar to a value within a record's range (null:
  // the program's default record); Step moves it to a block's first sample
  // within the pointer's range while progress is active and the pointer's
  // progress flag is set; End closes the pane, leaving the idle text.
  void StartStatusProgress(UINT textId);
  void SetStatusProgress(LONGLONG value, const ProgressRange* record);
  void StepStatusProgress(VPointer* pointer, LONGLONG blockFirst);
  void EndStatusProgress();
  StatusProgressState GetStatusProgress() const;

  // Message handlers.
  LRESULT OnStatusText(WPARAM wParam, LPARAM lParam);
  LRESULT OnShowMessageBox(WPARAM wParam, LPARAM lParam);
  // 1148 from a progress tracker (lParam): code 1 start, 2 end, 3 position.
  LRESULT OnProgressMessage(WPARAM wParam, LPARAM lParam);
  // 957: a finished wave-out buffer (device handle, wave header) that the
  // playback thread does not serve; it is refilled here.
  LRESULT OnWomDone(WPARAM wParam, LPARAM lParam);
  // Commands: 32958 "Stop playback", 33261 the dithering options.
  LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
  // Timer 1 (30 ms): closes the play units once they are stopped and drained.
  void OnTimer(UINT_PTR id);

  // The text shown in a status pane (0-2).
  std::string GetStatusPaneText(int pane) const;

  HWND m_hWnd = nullptr;

 private:
  mutable std::mutex mutex_;
  char statusBuffer_[512] = {};
  std::string panes_[3];
  StatusProgressState progress_;

  void MoveBar(LONGLONG value, LONGLONG start, LONGLONG end);
};

// Set at start-up: the main thread's id and the main frame (null before the
// frame exists and after it is gone).
extern DWORD g_MainThreadId;
extern CMainFrame* g_MainFrame;

// Creates the main frame's window on the calling thread, which becomes the
// main thread, and routes the frame's messages to it. Returns the frame.
CMainFrame* CreateMainFrameWindow();
void DestroyMainFrameWindow();
// The main frame's window, null while there is none (any thread).
HWND GetMainFrameWindow();

// The project of the active document window, or null.
struct ProjektInfo;
ProjektInfo* GetActiveProject();
void SetActiveProject(ProjektInfo* project);

// Nonzero while a mouse button is held in a project view (playback scrubs).
int IsViewMouseTracking();
void SetViewMouseTracking(int tracking);
