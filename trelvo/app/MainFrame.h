// The main frame: the MDI main window with its toolbars, status bar,
// palette and 30 ms timer, and the services that the data model and the
// engine use from any thread: status texts, progress and the hand-over of
// message boxes from worker threads. Worker threads never show windows;
// they post to the main frame.
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "host/afx/Afx.h"
#include "host/base/Types.h"
#include "trelvo/app/StatusTexts.h"
#include "trelvo/settings/Toolbars.h"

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
  int barEnd = -1;          // x of the last drawn bar end (-1 after a start)
  std::string line;         // the meter's last line
};

// The frame's timer.
constexpr UINT_PTR kFrameTimerId = 1;
constexpr UINT kFrameTimerPeriod = 30;

// Commands of the main frame.
enum : UINT {
  ID_STOP_PLAYBACK = 32958,
  ID_RECORD = 32903,
  ID_PRELOAD_PLAY = 33014,
  ID_DITHER_OPTIONS = 33261,
  ID_CACHE_SETTINGS = 33598,
  ID_OPEN_WAVE_FILE = 32983,
};

// Messages posted to the main frame.
enum : UINT {
  WM_FRAME_SHOWOBJECT = 1141,
  WM_FRAME_RELOADSKIN = 1143,
  WM_FRAME_STATUSTEXT = 1144,   // lParam: the text; wParam: kind (low word: pane)
  WM_FRAME_MESSAGEBOX = 1145,   // wParam: box type; the text is the handed-over text
  WM_FRAME_ADDAUXBUS = 1147,
  WM_FRAME_PROGRESS = 1148,     // progress start, stop and step
};

// Toolbar and status bar ids.
enum : UINT {
  ID_BAR_TOOLS = 59392,
  ID_BAR_STATUS = 59393,
  ID_BAR_POSITION = 19394,
  ID_BAR_RANGE = 19398,
  ID_BAR_MOUSEMODE = 19399,
  ID_BAR_WORKSPACE = 19400,
  ID_BAR_TEXT = 19401,
  ID_INDICATOR_WIDTH = 21357,
};

// The status bar: three panes, pane 0 stretching.
class CVexStatusBar : public CStatusBar {
  DECLARE_DYNAMIC(CVexStatusBar)
 public:
  CVexStatusBar() = default;
};

// The client area of the main frame: tiled with bitmap 254.
class CMDIClientWnd : public CWnd {
  DECLARE_DYNAMIC(CMDIClientWnd)
 public:
  CMDIClientWnd() = default;
  HBITMAP m_hTile = nullptr;
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()
};

class CMainFrame : public CMDIFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
 public:
  CMainFrame();
  ~CMainFrame() override;
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // The sequencer link's registered messages come before the message map.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Copies the text and posts 1144 (pane 0, kind 0); the frame owns the
  // copy and frees it when the message has been handled.
  void PostStatusText(const char* text);
  // Shows a text in pane 0-2 under the kind rules (main thread).
  void SetStatusPaneText(const char* text, int pane, DWORD kind);
  // The stereo/mono conflict message in pane 0 (shown once).
  void ShowConflictMessage(bool show);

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
  // The meter itself: the empty meter with the title's text; a position of
  // a range (null: the program's default record) with the title (0: the
  // start's text). A quiet update is drawn in green and skipped while pane
  // 0's text is younger than 3000 ms.
  void StartProgressMeter(UINT titleId);
  void SetProgressPosition(LONGLONG position, const ProgressRange* range, UINT titleId, bool quiet);
  // Passes of a multi-pass operation (both 1 by default).
  void SetProgressPasses(int passes, int pass);

  // Message handlers.
  LRESULT OnStatusText(WPARAM wParam, LPARAM lParam);
  LRESULT OnShowMessageBox(WPARAM wParam, LPARAM lParam);
  // 1148 from a progress tracker (lParam): code 1 start, 2 end, 3 position.
  LRESULT OnProgressMessage(WPARAM wParam, LPARAM lParam);
  // 957: a finished wave-out buffer (device handle, wave header) that the
  // playback thread does not serve; it is refilled here.
  LRESULT OnWomDone(WPARAM wParam, LPARAM lParam);
  // 960: a filled wave-in buffer (device handle, wave header) for its take.
  LRESULT OnWimData(WPARAM wParam, LPARAM lParam);
  LRESULT OnShowObjectRequest(WPARAM wParam, LPARAM lParam);
  LRESULT OnReloadSkinRequest(WPARAM wParam, LPARAM lParam);
  LRESULT OnAddAuxBusRequest(WPARAM wParam, LPARAM lParam);
  // Commands: 32958 "Stop playback", 33261 the dithering options.
  LRESULT OnFrameCommand(WPARAM wParam, LPARAM lParam);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
  // Cuts the names of the window list after the file name's extension
  // (ShortenWindowListName); true when one changed. The caller redraws the
  // menu bar.
  bool ShortenWindowListNames();
  // Makes `menu` the shared menu of every open project window, shows it on
  // the menu bar through the active project's frame with the menu
  // configuration applied, and destroys the menu it replaces.
  void SetDocumentMenu(HMENU menu);
  afx_msg void OnDropFiles(HDROP hDropInfo);
  // One dropped file, by its detected type (also the road of the tests).
  void OpenDroppedFile(const char* path);
  afx_msg void OnStopPlayback();
  // The synchronisation events of the driver library (963), with the
  // remote transport keys among them.
  afx_msg LRESULT OnSyncDriverKey(WPARAM code, LPARAM parameter);
  // The synchronisation messages of the driver library.
  afx_msg LRESULT OnSyncTimecode(WPARAM format, LPARAM record);
  afx_msg LRESULT OnSyncTimecodeLost(WPARAM, LPARAM);
  afx_msg LRESULT OnSyncFreeBlock(WPARAM, LPARAM block);
  afx_msg void OnLoadSession();
  afx_msg void OnSaveSession();
  // 57648: the new-project command.
  afx_msg void OnNewProjectCommand();
  afx_msg void OnTileWindows();
  afx_msg void OnNewVirtualProject();
  afx_msg void OnMediaCommand(UINT id);
  afx_msg void OnDitherOptions();
  afx_msg void OnRecordWindow();
  afx_msg void OnCacheSettings();
  afx_msg void OnMixResolution(UINT id);
  afx_msg void OnUpdateMixResolution(CCmdUI* ui);

  // The text shown in a status pane (0-2), and how often the control got a
  // new text for it.
  std::string GetStatusPaneText(int pane) const;
  int GetStatusPaneUpdates(int pane) const;
  const StatusPanes& GetStatusPanes() const { return status_; }

  // Bar layout in the toolbar file under a profile name ("W%d").
  virtual void SaveToolbarState(LPCSTR profileName);
  virtual void LoadToolbarState(LPCSTR profileName);
  // The reset commands of the flat bars (33520 all of them, 33522 "Tools",
  // 33523 "Position", 33525 "Mouse mode", 33526 "Range"): the bar's
  // resource buttons again.
  void ResetToolbarButtons(UINT command);
  void EditToolbarButtons(UINT command);

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  CWnd* GetMessageBar() override { return nullptr; }

  CVexStatusBar m_wndStatusBar;
  CUniToolBar m_wndTools, m_wndPosition, m_wndRange, m_wndMouseMode;
  CWorkSpaceToolBar m_wndWorkspace;
  CTextToolBar m_wndTextBar;
  CMDIClientWnd m_wndClient;
  HBITMAP m_hToolbarBitmaps[4] = {};
  HBITMAP m_hSharedBitmaps[5] = {};
  HBITMAP m_hDibs[20] = {};
  HBITMAP m_hOptionalDibs[5] = {};
  HICON m_hIcons[2] = {};
  HPEN m_hPen = nullptr;
  int m_barStateSection = -1;

 private:
  void ShowInControl(int pane, const char* text, bool popOut);
  void DrawProgress(LONGLONG position, LONGLONG start, LONGLONG end, UINT titleId, bool quiet);
  void FreeFrameResources();

  mutable std::mutex mutex_;
  std::set<char*> postedTexts_;  // copies made by PostStatusText, not yet handled
  std::string panes_[3];
  int paneUpdates_[3] = {};

  StatusPanes status_;
  bool conflictShown_ = false;
  StatusProgressState progress_;
  int passes_ = 1, pass_ = 1;
  bool spaceArmed_ = false;
  bool wasPlaying_ = false;

  void MoveBar(LONGLONG value, LONGLONG start, LONGLONG end);

  DECLARE_MESSAGE_MAP()
};

// Set at start-up: the main thread's id and the main frame (null before the
// frame exists and after it is gone).
extern DWORD g_MainThreadId;
extern CMainFrame* g_MainFrame;

// Four brushes shared by the dialogs, the palette, the menu colour and the
// flat-toolbar flag.
struct SharedFrameObjects {
  HBRUSH brushes[4];  // 0xC0C0C0, the window colour at start, 0x7C7C7C, 0x010101
  HPALETTE palette;
  COLORREF menuColour;
  bool flatToolbars;
};
SharedFrameObjects& GetSharedFrameObjects();
// One of the frame's optional bitmaps (478, 485, 486, 571, 648), or null.
HBITMAP GetFrameOptionalDib(UINT id);

// The 256 entries of the program palette.
void BuildProgramPalette(PALETTEENTRY* entries);

// A window-list entry cut at the space four characters after a "." (the
// file name with its extension, without the title suffix); unchanged
// without such a space.
std::string ShortenWindowListName(const std::string& text);

// Posts to the main frame when it exists; 0 otherwise.
BOOL PostToMainFrame(UINT message, WPARAM wParam, LPARAM lParam);
// Shows a status text in a pane (main thread; does nothing without a frame
// or for a pane above 2), and posts a text from any thread.
void SetStatusPaneText(const char* text, int pane, DWORD kind);
void PostStatusText(const char* text);

// Creates a bare main frame window on the calling thread, which becomes the
// main thread, and routes the frame's messages to it: the test frame of the
// data model and the engine. Returns the frame.
CMainFrame* CreateMainFrameWindow();
void DestroyMainFrameWindow();
// The main frame's window, null while there is none (any thread).
HWND GetMainFrameWindow();

// The time-code state the frame's timer watches: bit 0x10 a chased
// operation follows incoming time code, bit 0x4 time code arrives; the time
// of the last frame and the chase counter.
struct TimeCodeState {
  DWORD bits;
  DWORD lastFrameTime;
  LONG chaseCounter;
};
TimeCodeState& GetTimeCodeState();

// Whether a recording runs: the frame refuses the listed commands then.
bool IsRecordingRunning();
void SetRecordingRunning(bool running);
// The commands refused while recording.
bool IsRefusedWhileRecording(UINT id);

// The project of the active document window, or null.
struct ProjektInfo;
ProjektInfo* GetActiveProject();
void SetActiveProject(ProjektInfo* project);

// Nonzero while a mouse button is held in a project view (playback scrubs).
int IsViewMouseTracking();
void SetViewMouseTracking(int tracking);
