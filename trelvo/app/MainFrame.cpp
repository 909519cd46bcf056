/*
 * Runs the main window: it builds the bars, bitmaps and palette, routes commands and messages,
 * shows status texts and progress, and stores the layout on closing. Commands pass OnCmdMsg, which
 * blocks a fixed set during a recording, then offers them to view and document, and last to the
 * frame's own modes. A timer drives the play display, the space key, time code loss and status
 * text expiry. The pane texts, progress state and posted texts are shared between threads under
 * mutex_, which is released before the status bar is drawn. The free functions reach the frame
 * through g_MainFrame and do nothing while it is null.
 */
#include "trelvo/app/MainFrame.h"

#include "trelvo/settings/Workspaces.h"
#include "trelvo/skin/OsciWindows.h"
#include "trelvo/skin/Visualisation.h"
#include "trelvo/skin/SplashWindow.h"
#include "trelvo/skin/MixerFx.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/skin/TransportConsole.h"
#include "trelvo/settings/SettingsFile.h"
#include "trelvo/app/TimeDisplay.h"
#include "trelvo/app/MarkerSprite.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/arrange/ObjectEditor.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/Tracks.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/skin/SkinFiles.h"
#include "trelvo/skin/TrackSettings.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/FrameCommands.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/NewProject.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "Vexio35/Vexio35.h"
#include "host/base/Strings.h"
#include "host/gdi/Palettes.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/mm/Timer.h"
#include "host/user/Images.h"
#include "host/user/DropFiles.h"
#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "host/user/MessageQueue.h"
#include "host/user/Timers.h"
#include "host/user/Window.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/ShellResources.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/app/RemoteKeys.h"
#include "trelvo/arrange/ScrollZoom.h"
#include "trelvo/dsp/DitherNoise.h"
#include "trelvo/engine/CacheDialog.h"
#include "trelvo/engine/EffectPreview.h"
#include "trelvo/engine/InputMonitoring.h"
#include "trelvo/engine/MixCommands.h"
#include "trelvo/engine/PlayPosition.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/RecordBuffers.h"
#include "trelvo/engine/RecordDialogs.h"
#include "trelvo/engine/SequencerLink.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/MenuConfig.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/settings/WindowPlacement.h"
#include "trelvo/store/FileType.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/VectorKernels.h"
#include "trelvo/arrange/NewVip.h"
#include "trelvo/arrange/UndoDialogs.h"

// Zero until the frame is created; both ways of creating it store the calling thread here.
DWORD g_MainThreadId = 0;
// Null while no frame exists, so users copy it to a local and test it before use.
CMainFrame* g_MainFrame = nullptr;

namespace {

constexpr UINT kProgressIdleText = 21357;
constexpr UINT kSecondWindowText = 319;
constexpr UINT kConflictText = 21400;

// Atomic, so it may be set on another thread than the one that filters commands by it.
std::atomic<bool> gRecording{false};

// Commands refused while a recording runs.
const UINT kRefusedWhileRecording[] = {
    32803, 32897, 32898, 32899, 32908, 32909, 32912, 32913, 32914, 32915, 32916, 32934, 32983, 32984,
    32985, 33004, 33058, 33070, 33183, 33203, 33236, 33279, 33367, 33377, 33378, 33504, 33509, 33510,
    33511, 33528, 33530, 33535, 33537, 33538, 33558, 33559, 33560, 33561, 33634, 33636, 33725, 33743,
    33744, 33747, 33782, 33871, 33902};

// The ramp rule of the palette: 16 steps from a towards b, each adding the
// truncated sixteenth of the difference.
void Ramp(PALETTEENTRY* e, int ar, int ag, int ab, int br, int bg, int bb) {
  // The first entry is exactly a, but b is not reached: from 128 to 200 the step is 72 / 16 = 4,
  // and the sixteenth entry holds 128 + 15 * 4 = 188.
  const int dr = (br - ar) / 16, dg = (bg - ag) / 16, db = (bb - ab) / 16;
  int r = ar, g = ag, b = ab;
  for (int i = 0; i < 16; ++i) {
    e[i] = {static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b), 0};
    r += dr;
    g += dg;
    b += db;
  }
}

// Looks in the resource module first and in the program's own module second, so a bitmap in the
// former wins. With `dib` the result is a DIB section, otherwise a bitmap fitted to the display.
// The caller owns it; null means that neither module has the id.
HBITMAP LoadFromResources(UINT id, bool dib) {
  HINSTANCE sources[] = {AfxGetResourceHandle(), AfxGetInstanceHandle()};
  for (HINSTANCE m : sources) {
    HBITMAP b = dib ? static_cast<HBITMAP>(LoadImage(m, MAKEINTRESOURCE(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))
                    : LoadBitmap(m, MAKEINTRESOURCE(id));
    if (b) return b;
  }
  return nullptr;
}

}  // namespace

TimeCodeState& GetTimeCodeState() {
  // Made at the first call and shared by all callers, who change it in place through the
  // reference.
  static TimeCodeState state{};
  return state;
}

bool IsRecordingRunning() { return gRecording.load(); }
void SetRecordingRunning(bool running) { gRecording.store(running); }

bool IsRefusedWhileRecording(UINT id) {
  // Both ends belong to the refused range.
  if (id >= 57616 && id <= 57625) return true;
  // File > Open opens what the open commands above open.
  if (id == ID_FILE_OPEN) return true;
  for (UINT r : kRefusedWhileRecording)
    if (r == id) return true;
  return false;
}

// Writes all 256 entries, so `e` must have room for that many. Entries 0 to 19 are fixed colours,
// 20 to 83 four computed ramps, 84 to 163 five ramps between given colours, and 164 to 255 black.
// The blocks must stay 16 apart, since each ramp fills exactly 16 entries.
void BuildProgramPalette(PALETTEENTRY* e) {
  static const BYTE kSystem[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                      {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                      {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                      {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                      {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  for (int i = 0; i < 20; ++i) e[i] = {kSystem[i][0], kSystem[i][1], kSystem[i][2], 0};
  for (int i = 0; i < 16; ++i) {
    // Over the 16 steps `up` runs from 0 to 120, `down` from 255 to 15 and `mid` from 128 to 38,
    // so every value fits a byte.
    const BYTE up = static_cast<BYTE>(8 * i), down = static_cast<BYTE>(255 - 16 * i),
               mid = static_cast<BYTE>(128 - 6 * i);
    e[20 + i] = {down, up, up, 0};
    e[36 + i] = {up, up, down, 0};
    e[52 + i] = {mid, up, mid, 0};
    e[68 + i] = {up, mid, mid, 0};
  }
  Ramp(e + 84, 128, 128, 128, 200, 200, 200);
  Ramp(e + 100, 128, 128, 128, 0, 0, 0);
  Ramp(e + 116, 49, 41, 66, 173, 165, 198);
  Ramp(e + 132, 24, 33, 57, 115, 165, 239);
  Ramp(e + 148, 148, 41, 24, 247, 140, 74);
  for (int i = 164; i < 256; ++i) e[i] = {0, 0, 0, 0};
}

SharedFrameObjects& GetSharedFrameObjects() {
  // These objects outlive a single frame: FreeFrameResources leaves them alone, and OnCreate makes
  // the brushes and the palette only when they are still null.
  static SharedFrameObjects objects = {{}, nullptr, RGB(192, 192, 192), false};
  return objects;
}

// --- the client ---------------------------------------------------------------

IMPLEMENT_DYNAMIC(CVexStatusBar, CStatusBar)
IMPLEMENT_DYNAMIC(CMDIClientWnd, CWnd)

BOOL CMDIClientWnd::OnEraseBkgnd(CDC* pDC) {
  // The tile is borrowed from the frame. Without one, before it is loaded or after the frame freed
  // its bitmaps, the default background is drawn.
  if (!m_hTile || !pDC) return static_cast<BOOL>(Default());
  BITMAP bm{};
  GetObject(m_hTile, sizeof bm, &bm);
  // A zero width or height would keep the loops below from ever advancing.
  if (bm.bmWidth <= 0 || bm.bmHeight <= 0) return static_cast<BOOL>(Default());
  CRect r;
  GetClientRect(&r);
  HDC mem = CreateCompatibleDC(pDC->m_hDC);
  HGDIOBJ old = SelectObject(mem, m_hTile);
  // Tiling starts at the client's top left corner; tiles that reach past the right or bottom edge
  // are clipped by the device context.
  for (int y = 0; y < r.bottom; y += bm.bmHeight)
    for (int x = 0; x < r.right; x += bm.bmWidth) BitBlt(pDC->m_hDC, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
  // The tile must be out of the memory context before that is deleted, because the bitmap goes on
  // being used.
  SelectObject(mem, old);
  DeleteDC(mem);
  return TRUE;
}

BEGIN_MESSAGE_MAP(CMDIClientWnd, CWnd)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

// --- the frame ----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() {
  if (g_MainFrame == this) g_MainFrame = nullptr;
  // Copies whose message was not delivered are still in the set and have no other owner.
  for (char* t : postedTexts_) delete[] t;
  postedTexts_.clear();
}

// May be called from any thread: the text is copied, and the frame's thread shows and frees the
// copy in OnStatusText. A null text is posted as an empty one, which clears the pane.
void CMainFrame::PostStatusText(const char* text) {
  const size_t n = text ? std::strlen(text) : 0;
  char* copy = new char[n + 1];
  std::memcpy(copy, text ? text : "", n);
  copy[n] = '\0';
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Entered before the post, because the handler may run on the frame's thread before
    // PostMessage returns here. It would then not find the copy and would leave it unfreed.
    postedTexts_.insert(copy);
  }
  // With no window or a failed post no handler will run, so ownership comes back here.
  if (!m_hWnd || !::PostMessage(m_hWnd, WM_FRAME_STATUSTEXT, 0, reinterpret_cast<LPARAM>(copy))) {
    std::lock_guard<std::mutex> lock(mutex_);
    postedTexts_.erase(copy);
    delete[] copy;
  }
}

// Expects a pane from 0 to 2 and does not check it. The text is recorded under the lock even
// without a status bar, so GetStatusPaneText and GetStatusPaneUpdates work in that case too.
void CMainFrame::ShowInControl(int pane, const char* text, bool popOut) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    panes_[pane] = text;
    ++paneUpdates_[pane];
  }
  if (m_wndStatusBar.m_hWnd) {
    m_wndStatusBar.SetPaneText(pane, text);
    UINT id, style;
    int width;
    m_wndStatusBar.GetPaneInfo(pane, id, style, width);
    const UINT wanted = popOut ? (style | SBPS_POPOUT) : (style & ~static_cast<UINT>(SBPS_POPOUT));
    // The pane is changed only when its pop-out border really switches, which spares a redraw for
    // each text.
    if (wanted != style) m_wndStatusBar.SetPaneInfo(pane, id, wanted, width);
  }
}

void CMainFrame::SetStatusPaneText(const char* text, int pane, DWORD kind) {
  // Other pane numbers are dropped silently; the arrays behind have three entries.
  if (pane < 0 || pane > 2) return;
  // status_ decides whether the new text may replace the present one; when it declines, nothing on
  // screen changes.
  if (!status_.Set(pane, text, kind, StatusNow(), IsPlaying())) return;
  // Shows what status_ now holds. The top byte of `kind` is left out of the comparison.
  ShowInControl(pane, status_.Pane(pane).text, (kind & 0xFFFFFF) == SK_POPOUT);
}

void CMainFrame::ShowConflictMessage(bool show) {
  // The flag makes repeated calls harmless: the text is written once when the conflict begins and
  // cleared once when it ends, so other texts set in between are not overwritten again and again.
  if (show && !conflictShown_) {
    conflictShown_ = true;
    SetStatusPaneText(LoadResString(kConflictText, static_cast<const char*>(nullptr)), 0, SK_CONFLICT);
  } else if (!show && conflictShown_) {
    conflictShown_ = false;
    SetStatusPaneText("", 0, 0);
  }
}

LRESULT CMainFrame::OnStatusText(WPARAM wParam, LPARAM lParam) {
  char* text = reinterpret_cast<char*>(lParam);
  // The low word of wParam names the pane, and the whole of wParam serves as the kind.
  SetStatusPaneText(text ? text : "", LOWORD(wParam), static_cast<DWORD>(wParam));
  // Gets the same pointer as the pane, so it has to run before the copy is freed below.
  PlaybackStatusTextShown(text);
  // A copy made by PostStatusText has this handler as its one owner.
  bool owned = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The set is searched by address alone. A text that is not in it belongs to its sender and is
    // not freed here.
    owned = text && postedTexts_.erase(text) > 0;
  }
  if (owned) delete[] text;
  return 0;
}

LRESULT CMainFrame::OnShowMessageBox(WPARAM wParam, LPARAM) {
  std::string text;
  // The message carries just the box style; the text comes from the hand-over, and without one no
  // box appears.
  if (TakeHandedOverMessage(text)) MessageBoxText(text.c_str(), static_cast<UINT>(wParam));
  return 0;
}

namespace {

// The ruler marks of the playing project follow its play position; the
// other views' marks are taken off.
void MoveRulerMarksTick() {
  if (!g_GlobalInfo) return;
  for (ListHeader* list : {&g_GlobalInfo->gi_WaveProjects, &g_GlobalInfo->gi_Vips})
    for (ProjektInfo* p = FirstEntry<ProjektInfo>(list); p; p = NextEntry(p)) {
      CVex4View* view = GetProjectView(p);
      // A project can be in the list without a view, or with one whose window is gone.
      if (!view || !view->m_hWnd) continue;
      const LONG at = GetPlayCursorPosition(p);
      // A negative position means this project is not the one playing.
      if (at >= 0)
        MoveRulerMarks(view, at, p->pi_RangeInfo.ri_Left);
      else
        HideRulerMarks(view);
    }
}

void HideRulerMarksTick() {
  if (!g_GlobalInfo) return;
  for (ListHeader* list : {&g_GlobalInfo->gi_WaveProjects, &g_GlobalInfo->gi_Vips})
    for (ProjektInfo* p = FirstEntry<ProjektInfo>(list); p; p = NextEntry(p))
      if (CVex4View* view = GetProjectView(p); view && view->m_hWnd) HideRulerMarks(view);
}

// The VIP that the mixer shows: without a mixer window of its own, the
// active VIP stands for it.
ProjektInfo* MixerVip() {
  // Null when no project is active or when the active one is no valid VIP, for instance a wave
  // project.
  ProjektInfo* p = GetActiveProject();
  return p && IsValidVip(p) ? p : nullptr;
}

// The track (by number) that holds the object; the object is only compared,
// never read, until it is found.
LONG TrackOfObject(ProjektInfo* vip, const void* object, PlayListEntry** found) {
  LONG index = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t), ++index)
    for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o == object) {
        *found = o;
        return index;
      }
  // `found` is left as the caller set it when no track holds the object.
  return -1;
}

// Whether a track sends to a track number the VIP does not have.
bool SendsToMissingBus(ProjektInfo* vip) {
  // pi_Mode serves as the number of tracks here, so the valid targets are 0 to pi_Mode - 1.
  const LONG tracks = vip->pi_Mode;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t)) {
    const auto* table = static_cast<const BYTE*>(t->si_Effects.te_Sends);
    const LONG count = SendTableCount(table);
    for (LONG i = 0; i < count; ++i) {
      // The entries follow a four-byte head, and the target lies in bytes 4 to 7 of an entry,
      // lowest byte first. With five tracks the bytes 5, 0, 0, 0 give target 5, which is missing
      // because the last track is 4. Bytes of 255 throughout give -1, which does not count as
      // missing.
      const BYTE* e = table + 4 + i * kSendEntryBytes;
      const LONG target = static_cast<LONG>(e[4] | (e[5] << 8) | (e[6] << 16) | (static_cast<DWORD>(e[7]) << 24));
      if (target >= tracks) return true;
    }
  }
  return false;
}

}  // namespace

LRESULT CMainFrame::OnShowObjectRequest(WPARAM wParam, LPARAM lParam) {
  ProjektInfo* vip = MixerVip();
  PlayListEntry* object = nullptr;
  // lParam is just an address from a message, and the object may be gone by now. It is therefore
  // looked up among the tracks of the present VIP before anything uses it.
  const LONG track = vip && lParam ? TrackOfObject(vip, reinterpret_cast<const void*>(lParam), &object) : -1;
  // A zero wParam opens nothing; the request counts as answered either way.
  if (wParam && track >= 0) OpenObjectEditor(vip, track, object);
  return 1;
}

LRESULT CMainFrame::OnReloadSkinRequest(WPARAM wParam, LPARAM) {
  ReloadSkin(static_cast<int>(wParam));
  return 1;
}

LRESULT CMainFrame::OnAddAuxBusRequest(WPARAM, LPARAM) {
  // The mixer's pending send first: it has no bus yet.
  if (CreatePendingAuxBus(nullptr)) return 1;
  ProjektInfo* vip = MixerVip();
  // One request appends one bus, and only if some send needs it.
  if (vip && SendsToMissingBus(vip)) InsertTracks(vip, IT_AUX | IT_APPEND | IT_UPDATE, 1);
  return 1;
}

// Resets the state under the lock and paints nothing; the first bar appears with the next
// position. The pass numbers from SetProgressPasses are not reset here.
void CMainFrame::StartStatusProgress(UINT textId) {
  char text[kResStringSize];
  LoadResString(textId, text, sizeof text);
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.active = true;
  progress_.text = text;
  progress_.rangeStart = progress_.rangeEnd = progress_.position = 0;
  progress_.startTime = StatusNow();
  progress_.updates = 0;
  // No real bar end, so the first DrawProgress is not skipped as unchanged.
  progress_.barEnd = -1;
  progress_.line.clear();
}

// Lets several passes share one bar: DrawProgress hands both numbers to ProgressFraction. They
// stay in force until the next call, also for later operations.
void CMainFrame::SetProgressPasses(int passes, int pass) {
  std::lock_guard<std::mutex> lock(mutex_);
  passes_ = passes;
  pass_ = pass;
}

void CMainFrame::MoveBar(LONGLONG value, LONGLONG start, LONGLONG end) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Positions that arrive after EndStatusProgress, or before a start, are ignored.
    if (!progress_.active) return;
    // An inverted range shrinks to its start, and the value is then held inside: 120 in a range of
    // 0 to 100 becomes 100.
    if (end < start) end = start;
    if (value < start) value = start;
    if (value > end) value = end;
    progress_.rangeStart = start;
    progress_.rangeEnd = end;
    progress_.position = value;
    ++progress_.updates;
  }
  // Called after the lock is released, since DrawProgress takes the same mutex and a std::mutex
  // cannot be locked twice by one thread.
  DrawProgress(value, start, end, 0, false);
}

void CMainFrame::StartProgressMeter(UINT titleId) {
  StartStatusProgress(titleId);
  if (!m_wndStatusBar.m_hWnd) return;
  RECT r;
  m_wndStatusBar.GetItemRect(0, &r);
  HDC dc = ::GetDC(m_wndStatusBar.m_hWnd);
  if (!dc) return;
  HBRUSH menu = CreateSolidBrush(GetSharedFrameObjects().menuColour);
  // The fill stays inside the pane's border, two pixels at the left, top and bottom and three at
  // the right.
  RECT inner = {r.left + 2, r.top + 2, r.right - 3, r.bottom - 2};
  FillRect(dc, &inner, menu);
  DeleteObject(menu);
  ::ReleaseDC(m_wndStatusBar.m_hWnd, dc);
}

void CMainFrame::SetProgressPosition(LONGLONG position, const ProgressRange* range, UINT titleId, bool quiet) {
  // A null range means the program's default record.
  if (!range) range = DefaultProgressRecord();
  // A quiet bar waits until the text in pane 0 is 3000 ms old, so it does not cover a fresh
  // message. With a text set at 10000, a call at 12500 draws nothing and one at 13000 does.
  if (quiet && StatusNow() - status_.Pane(0).time < 3000) return;
  DrawProgress(position, range->pr_Start, range->pr_End, titleId, quiet);
}

// Paints the bar straight onto pane 0 without changing the pane's text, so any repaint of the
// status bar removes it. Unlike MoveBar it neither checks for an active progress nor limits the
// position. The state is worked out under the lock and painted after it.
void CMainFrame::DrawProgress(LONGLONG position, LONGLONG start, LONGLONG end, UINT titleId, bool quiet) {
  // Stands in for the pane when there is no status bar, so the bar end and the line are still
  // computed and can be read through GetStatusProgress.
  ProgressGeometry g{0, 200, 0, 20};
  if (m_wndStatusBar.m_hWnd) {
    RECT r;
    m_wndStatusBar.GetItemRect(0, &r);
    g = {r.left + 1, r.right - 2, r.top + 1, r.bottom - 1};
  }
  std::string title;
  int x;
  std::string line;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    x = ProgressBarEnd(g, position, start, end);
    // Nothing is redrawn until the bar's end moves. This keeps frequent calls cheap, but the text
    // on the bar is also renewed only then.
    if (x == progress_.barEnd) return;
    progress_.barEnd = x;
    const double fraction = ProgressFraction(position, start, end, passes_, pass_);
    // A title id given by the caller takes precedence over the text of the running progress.
    title = titleId ? LoadResString(titleId, static_cast<const char*>(nullptr)) : progress_.text.c_str();
    line = ProgressLine(title.c_str(), fraction, StatusNow() - progress_.startTime);
    progress_.line = line;
  }
  if (!m_wndStatusBar.m_hWnd) return;
  HDC dc = ::GetDC(m_wndStatusBar.m_hWnd);
  if (!dc) return;
  const COLORREF menu = GetSharedFrameObjects().menuColour;
  // Quiet progress is greenish, ordinary progress reddish.
  HBRUSH done = CreateSolidBrush(quiet ? RGB(140, 180, 140) : RGB(220, 140, 140)), rest = CreateSolidBrush(menu);
  RECT left = {g.left, g.top, x, g.bottom}, right = {x, g.top, g.right, g.bottom};
  FillRect(dc, &left, done);
  FillRect(dc, &right, rest);
  // Lets both parts of the bar show behind the letters, which may cross the border between them.
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, g.left + 4, g.top + 1, line.c_str(), static_cast<int>(line.size()));
  DeleteObject(done);
  DeleteObject(rest);
  ::ReleaseDC(m_wndStatusBar.m_hWnd, dc);
}

// Differs from SetProgressPosition in passing through MoveBar: the value is limited to the range,
// and it is ignored while no progress runs.
void CMainFrame::SetStatusProgress(LONGLONG value, const ProgressRange* record) {
  if (!record) record = DefaultProgressRecord();
  MoveBar(value, record->pr_Start, record->pr_End);
}

void CMainFrame::StepStatusProgress(VPointer* pointer, LONGLONG blockFirst) {
  // Only a pointer that carries a progress range of its own, marked by pr_Flag, moves the bar. The
  // block's first position is taken as the place reached.
  if (!pointer || !pointer->vp_Progress.pr_Flag || !IsProgressActive()) return;
  MoveBar(blockFirst, pointer->vp_Progress.pr_Start, pointer->vp_Progress.pr_End);
}

void CMainFrame::EndStatusProgress() {
  char text[kResStringSize];
  LoadResString(kProgressIdleText, text, sizeof text);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // From here on MoveBar drops late positions.
    progress_.active = false;
    progress_.text = text;
    progress_.rangeStart = progress_.rangeEnd = progress_.position = 0;
  }
  // The bar was drawn over the pane: the pane shows the idle text again, so
  // no finished operation's last percentage stays on the status bar.
  SetStatusPaneText(text, 0, 0);
  if (m_wndStatusBar.m_hWnd) {
    ::InvalidateRect(m_wndStatusBar.m_hWnd, nullptr, TRUE);
    ::UpdateWindow(m_wndStatusBar.m_hWnd);
  }
}

StatusProgressState CMainFrame::GetStatusProgress() const {
  // The state is copied under the lock, so the caller gets values that belong together.
  std::lock_guard<std::mutex> lock(mutex_);
  return progress_;
}

LRESULT CMainFrame::OnProgressMessage(WPARAM wParam, LPARAM lParam) {
  auto* tracker = reinterpret_cast<ProgressTracker*>(lParam);
  if (!tracker) return 0;
  // wParam picks the request: 1 starts, 2 stops and 3 moves the progress.
  switch (wParam) {
    case 1: StartProgressFor(&tracker->pt_Range, tracker->ShownStart(), tracker->ShownEnd(), tracker->pt_TextId); break;
    case 2: StopProgress(); break;
    case 3: SetStatusProgress(tracker->ShownPosition(), &tracker->pt_Range); break;
    default: break;
  }
  // Reported for an unknown request as well, so the tracker does not keep it open. The tracker is
  // not touched after this.
  tracker->RequestHandled();
  return 0;
}

LRESULT CMainFrame::OnWomDone(WPARAM wParam, LPARAM lParam) {
  WomDoneKernel(reinterpret_cast<HWAVEOUT>(wParam), reinterpret_cast<WAVEHDR*>(lParam));
  return 0;
}

std::string ShortenWindowListName(const std::string& text) {
  // Cuts after a dot that is followed by three characters and a blank: "&1 Song.vip - 16 bit"
  // becomes "&1 Song.vip". In "a.b c.wav x" the first dot does not fit and the second gives "a.b
  // c.wav". A name that ends with its extension stays whole.
  for (size_t dot = text.find('.'); dot != std::string::npos; dot = text.find('.', dot + 1))
    if (dot + 4 < text.size() && text[dot + 4] == ' ') return text.substr(0, dot + 4);
  return text;
}

bool CMainFrame::ShortenWindowListNames() {
  HMENU windows = GetWindowMenuPopup(::GetMenu(m_hWnd));
  if (!windows) return false;
  bool changed = false;
  const int n = ::GetMenuItemCount(windows);
  for (int i = 0; i < n; ++i) {
    const UINT id = ::GetMenuItemID(windows, i);
    // Items with ids up to 65279 are left alone, and GetMenuItemID gives -1 for an item that opens
    // a submenu.
    if (id <= 65279 || id == static_cast<UINT>(-1)) continue;
    char text[256];
    ::GetMenuString(windows, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    const std::string cut = ShortenWindowListName(text);
    if (cut != text) {
      // ModifyMenu replaces the item's state, so the check mark has to be carried over.
      const UINT checked = ::GetMenuState(windows, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED;
      ::ModifyMenu(windows, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING | checked, id, cut.c_str());
      changed = true;
    }
  }
  return changed;
}

void CMainFrame::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu) {
  // Once the names are cut, the next pass changes nothing, so the menu bar is not redrawn at each
  // selection.
  if ((nFlags & MF_POPUP) && ShortenWindowListNames()) ::DrawMenuBar(m_hWnd);
  CMDIFrameWnd::OnMenuSelect(nItemID, nFlags, hSysMenu);
}

// Gives project windows a new menu and takes ownership of it through the template. The order
// matters: template and open frames get the new handle first, then the menu bar switches, and only
// then is the old menu destroyed, when nothing shows it any more. Without a project template
// nothing happens and the menu stays the caller's.
void CMainFrame::SetDocumentMenu(HMENU menu) {
  CVexMultiDocTemplate* projects = GetProjectTemplate();
  if (!projects) return;
  HMENU old = projects->m_hMenuShared;
  // New windows take it from the template, open ones from their frame.
  projects->m_hMenuShared = menu;
  for (POSITION pos = projects->GetFirstDocPosition(); pos;) {
    CDocument* doc = projects->GetNextDoc(pos);
    for (POSITION v = doc->GetFirstViewPosition(); v;)
      if (CView* view = doc->GetNextView(v))
        if (auto* child = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame())) child->m_hMenuShared = menu;
  }
  // The menu bar shows the document menu only while a project window is
  // active; without one the frame keeps its own.
  if (CMDIChildWnd* active = MDIGetActive()) {
    ::SendMessage(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu),
                  reinterpret_cast<LPARAM>(GetWindowMenuPopup(menu)));
    ReactivateProjectFrame(active);
  }
  ApplyMenuConfig(menu);
  DrawMenuBar();
  // The frame's default menu is spared, since the frame goes on using it when no project window is
  // active.
  if (old && old != menu && old != m_hMenuDefault && ::IsMenu(old)) ::DestroyMenu(old);
}

namespace {

// Whether the window is the child frame or the view of an open virtual
// project (those take drops themselves).
bool IsVirtualProjectWindow(HWND hwnd) {
  if (!g_GlobalInfo || !hwnd) return false;
  // The list ends at a node without a successor, which is no project and must not be cast to one.
  for (ListNode* n = ListFirst(&g_GlobalInfo->gi_Vips); n && n->succ; n = n->succ) {
    HWND w = static_cast<ProjektInfo*>(n)->pi_Window;
    if (w && (w == hwnd || ::IsChild(w, hwnd))) return true;
  }
  return false;
}

}  // namespace

// Decides by the file's content through CheckFile, not by its extension. A file that cannot be
// opened counts as unknown and gets the same message as a wrong format.
void CMainFrame::OpenDroppedFile(const char* path) {
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, path);
  HMMIO file = MyMmioOpen(name, MMIO_READ, 0);
  const LONG code = file ? CheckFile(&file, path, 0) : FK_UNKNOWN;
  // Closed before OpenFileByName opens the file again by its name. The handle is tested anew
  // because CheckFile received its address.
  if (file) MyMmioClose(file);
  switch (code) {
    case FK_OLD_HDP:
    case FK_OLD_RAP:
    case FK_WAV:
    case FK_OLD_VIP2:
    case FK_OLD_VIP3:
    case FK_MEDIA_READER:
    case FK_VIP:
    case FK_HDP:
    case FK_RAP:
      // A file enters the recent list only after it was really opened.
      if (OpenFileByName(path))
        if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(path);
      break;
    case FK_OBJECT: break;  // object files belong to a VIP's tracks
    default: {
      // Windows Media files have no reader here, and a file of any other
      // kind is never taken for a plug-in library to load: both are
      // refused with the file's name.
      char text[MAX_PATH + 128];
      std::snprintf(text, sizeof text, "%s\n\n%s", path, LoadResString(21270, "Wrong file format!"));
      MessageBoxText(text, MB_OK | MB_ICONEXCLAMATION);
      break;
    }
  }
}

void CMainFrame::OnDropFiles(HDROP drop) {
  POINT at{};
  // The drop point is in client coordinates, while WindowFromPoint expects screen coordinates.
  DragQueryPoint(drop, &at);
  ::ClientToScreen(m_hWnd, &at);
  if (!IsVirtualProjectWindow(::WindowFromPoint(at))) {
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      char path[MAX_PATH];
      if (DragQueryFile(drop, i, path, sizeof path)) OpenDroppedFile(path);
    }
  }
  // Frees the drop's memory, and is therefore needed on the path that opens nothing too.
  DragFinish(drop);
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Numbers from 0xC000 up are messages registered by name at run time, so they cannot stand in
  // the message map's constants and are tested here first.
  if (message >= 0xC000 && HandleLinkMessage(message, wParam, lParam, &result)) return result;
  if (message == WM_NOTIFY && lParam) {
    // The customizable bars answer their own control's notifications.
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    for (CUniToolBar* bar : {&m_wndTools, &m_wndPosition, &m_wndRange, &m_wndMouseMode})
      if (bar->m_hWnd && hdr->hwndFrom == bar->m_hWnd && bar->OnChildNotify(message, wParam, lParam, &result))
        return result;
  }
  return CMDIFrameWnd::WindowProc(message, wParam, lParam);
}

LRESULT CMainFrame::OnWimData(WPARAM wParam, LPARAM lParam) {
  // The leading colons matter: without them the name would find this method itself, not the global
  // function.
  return ::OnWimData(reinterpret_cast<HWAVEIN>(wParam), reinterpret_cast<WAVEHDR*>(lParam));
}

void CMainFrame::OnStopPlayback() {
  // The end of the data or Escape stopped the refill; the next space press
  // starts playback again.
  StopPlayback(1);
}

void CMainFrame::OnLoadSession() { LoadSession(); }
void CMainFrame::OnSaveSession() { SaveSession(); }

// The new-project command builds what GlobalNewProjekt describes; a second
// window onto an open project is never made.
void CMainFrame::OnNewProjectCommand() { OnFileNewProject(); }
void CMainFrame::OnNewVirtualProject() { NewVirtualProject(); }

// The open and import commands without a project window: no target.
void CMainFrame::OnMediaCommand(UINT id) { RunMediaCommand(id, nullptr, true); }

void CMainFrame::OnMixResolution(UINT id) { OnMixResolutionCommand(id); }

void CMainFrame::OnUpdateMixResolution(CCmdUI* ui) { ui->SetCheck(IsMixResolutionCommandChecked(ui->m_nID)); }

void CMainFrame::OnDitherOptions() {
  CDither dialog(m_hWnd);
  dialog.DoModal();
}

// The record window without a project window to take the command.
void CMainFrame::OnRecordWindow() {
  if (!IsInModalState()) OpenRecordWindow(GetActiveProject());
}

// The cache settings dialog: opened, or closed when it is open.
void CMainFrame::OnCacheSettings() { ToggleCacheDialog(); }

// Serves the bare window made by CreateMainFrameWindow, which has no command routing of its own.
// It applies the same recording rule as OnCmdMsg. Just the low word holds the command; the high
// word tells where it came from.
LRESULT CMainFrame::OnFrameCommand(WPARAM wParam, LPARAM) {
  const UINT id = LOWORD(wParam);
  if (IsRecordingRunning() && IsRefusedWhileRecording(id)) return 0;
  switch (id) {
    case ID_STOP_PLAYBACK: OnStopPlayback(); return 0;
    case ID_DITHER_OPTIONS: OnDitherOptions(); return 0;
    case ID_RECORD: OnRecordWindow(); return 0;
    case ID_CACHE_SETTINGS: OnCacheSettings(); return 0;
    default: return 0;
  }
}

void CMainFrame::OnTileWindows() { TileProjectWindows(this); }

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // TRUE ends the routing, so neither view nor document can run a refused command. Its menu items
  // and buttons are greyed in the same step.
  if (IsRecordingRunning() && IsRefusedWhileRecording(nID)) {
    if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI) && pExtra) static_cast<CCmdUI*>(pExtra)->Enable(FALSE);
    return TRUE;
  }
  // The view and its document come first; the frame's own modes follow.
  if (CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (IsFrameCommand(nID)) {
    if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
      UpdateFrameCommand(static_cast<CCmdUI*>(pExtra));
      return TRUE;
    }
    if (nCode == CN_COMMAND) {
      // With pHandlerInfo the framework only asks whether a handler exists, so the command must
      // not run; TRUE is the answer.
      if (!pHandlerInfo) RunFrameCommand(nID);
      return TRUE;
    }
  }
  return FALSE;
}

// The steps share `playing`, read once near the start, and wasPlaying_, which holds the state of
// the previous tick. Everything that compares the two must come before wasPlaying_ is updated.
void CMainFrame::OnTimer(UINT_PTR id) {
  if (id != kFrameTimerId) return;
  const DWORD now = StatusNow();
  // Play units that have played out are closed.
  const bool playing = IsPlaying();
  if (!playing && IsPlaybackIdle()) CloseAllAudioOutUnits();
  // The space key stops playback; the press that started it does not.
  if (playing && !wasPlaying_) spaceArmed_ = false;
  // The transport console follows the play state and the play position.
  if (playing != wasPlaying_) NotifyPlayState(GetActiveProject(), playing ? 5 : 6);
  if (playing && IsTransportOpen())
    if (ProjektInfo* active = GetActiveProject()) UpdateTransportPosition(active, GetPlayPosition(active), 0);
  wasPlaying_ = playing;
  // This bit of Flags switches the polling of the space key off.
  if (playing && !(g_Settings.Flags & 0x20000000)) {
    // Asks for the key's state at this moment. A press that starts playback leaves spaceArmed_
    // false while it is held; the release arms it, and the next press stops. Clearing it again
    // makes one long press stop only once.
    if (GetAsyncKeyState(VK_SPACE) & 0x8000) {
      if (spaceArmed_) {
        spaceArmed_ = false;
        StopPlayback(1);
      }
    } else {
      spaceArmed_ = true;
    }
  }
  // A press held beside a scroll bar's thumb repeats its scroll step.
  if (g_ScrollRepeat.kind) ScrollRepeatTick(GetActiveProject(), GetTickCount());
  // A drag beyond a display's end scrolls it.
  ViewAutoScrollTick();
  // The cursor follows the audible position; failed input monitoring is retried.
  // The ruler marks come off while the play line is drawn, which may copy
  // the ruler, and go on again after it.
  HideRulerMarksTick();
  UpdatePlayPositionTick();
  MoveRulerMarksTick();
  // The visualisation windows follow what plays.
  if (playing) FeedPlaybackOsci(nullptr, nullptr);
  RetryInputMonitoring(GetActiveProject(), timeGetTime());
  // Time code that stopped arriving for more than 500 ms.
  TimeCodeState& tc = GetTimeCodeState();
  // Either of the bits 0x10 and 0x04 makes the age of the last frame count.
  if ((tc.bits & 0x14) && now - tc.lastFrameTime > 500) {
    // With 0x10 set, stopping is left to DLLStopSMPTERecord. Otherwise the bits are cleared here,
    // but not during playback or recording; then they stay set and the test repeats at the next
    // tick.
    if (tc.bits & 0x10) {
      DLLStopSMPTERecord();
    } else if (!playing && !IsRecordingRunning()) {
      tc.bits &= ~0x14u;
      tc.chaseCounter = 0;
    }
  }
  // Blinking and expiry of the status texts.
  status_.Tick(now, IsMonoJoinPending(), LoadResString(kSecondWindowText, static_cast<const char*>(nullptr)),
               [this](int pane, const char* text) { ShowInControl(pane, text, false); });
}

std::string CMainFrame::GetStatusPaneText(int pane) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A pane outside 0 to 2 gives an empty text. The string is copied under the lock.
  return pane >= 0 && pane <= 2 ? panes_[pane] : std::string();
}

int CMainFrame::GetStatusPaneUpdates(int pane) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pane >= 0 && pane <= 2 ? paneUpdates_[pane] : 0;
}

// --- creation -------------------------------------------------------------------

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // Set before anything else, so code that runs during creation already reaches the frame. Each
  // return of -1 below makes the creation of the window fail.
  g_MainFrame = this;
  ShowSplash(m_hWnd);
  if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  EnsureShellResources();
  // Possible only after the base class's OnCreate, which makes the client window.
  if (m_hWndMDIClient) m_wndClient.SubclassWindow(m_hWndMDIClient);
  SharedFrameObjects& shared = GetSharedFrameObjects();
  if (!shared.brushes[0]) {
    shared.brushes[0] = CreateSolidBrush(RGB(192, 192, 192));
    shared.brushes[1] = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    shared.brushes[2] = CreateSolidBrush(RGB(0x7C, 0x7C, 0x7C));
    shared.brushes[3] = CreateSolidBrush(RGB(1, 1, 1));
  }
  static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_WIDTH, ID_INDICATOR_WIDTH};
  const bool flat = (g_Settings.Flags2 & 0x8) != 0;
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, ID_BAR_STATUS) ||
      !m_wndStatusBar.SetIndicators(indicators, 3))
    return -1;
  for (int i = 0; i < 3; ++i) m_wndStatusBar.SetPaneText(i, "");
  if (flat) {
    UINT paneId, style;
    int width;
    m_wndStatusBar.GetPaneInfo(1, paneId, style, width);
    m_wndStatusBar.SetPaneInfo(1, paneId, style, width + 20);
  }
  shared.flatToolbars = flat;
  const DWORD flatStyle = 0x50402834;
  // The position in this table is also the index into m_hToolbarBitmaps.
  struct BarPlan {
    CUniToolBar* bar;
    UINT id, resource, editor, title;
    DWORD classicStyle;
  } plans[] = {{&m_wndTools, ID_BAR_TOOLS, IDR_TOOLS, 33512, 608, 0x50002834},
               {&m_wndPosition, ID_BAR_POSITION, IDR_POSITION, 33513, 609, 0x50008234},
               {&m_wndRange, ID_BAR_RANGE, IDR_RANGE, 33516, 610, 0x50008234},
               {&m_wndMouseMode, ID_BAR_MOUSEMODE, IDR_MOUSEMODE, 33515, 612, 0x50002834}};
  // The frame must accept docking before the DockControlBar calls below, since this creates the
  // dock bars at its edges.
  EnableDocking(CBRS_ALIGN_ANY);
  for (int i = 0; i < 4; ++i) {
    BarPlan& p = plans[i];
    if (!p.bar->CreateBar(this, p.id, p.resource, flat ? flatStyle : p.classicStyle, p.editor)) return -1;
    m_hToolbarBitmaps[i] = LoadBitmap(AfxGetInstanceHandle(), MAKEINTRESOURCE(p.resource));
    p.bar->SetWindowText(LoadResString(p.title, static_cast<const char*>(nullptr)));
    p.bar->EnableDocking(CBRS_ALIGN_ANY);
  }
  if (!m_wndWorkspace.CreateBar(this, ID_BAR_WORKSPACE) || !m_wndTextBar.CreateBar(this, ID_BAR_TEXT)) return -1;
  m_wndWorkspace.SetWindowText(LoadResString(59394, "Workspace"));
  m_wndTextBar.SetWindowText(LoadResString(59395, "Buttonbar"));
  m_wndWorkspace.EnableDocking(CBRS_ALIGN_ANY);
  m_wndTextBar.EnableDocking(CBRS_ALIGN_ANY);
  // These calls give the standard arrangement; a stored layout loaded further down replaces it.
  DockControlBar(&m_wndTools, AFX_IDW_DOCKBAR_TOP);
  DockControlBar(&m_wndMouseMode, AFX_IDW_DOCKBAR_TOP);
  DockControlBar(&m_wndWorkspace, AFX_IDW_DOCKBAR_BOTTOM);
  DockControlBar(&m_wndTextBar, AFX_IDW_DOCKBAR_BOTTOM);
  DockControlBar(&m_wndPosition, AFX_IDW_DOCKBAR_BOTTOM);
  DockControlBar(&m_wndRange, AFX_IDW_DOCKBAR_BOTTOM);
  if (flat) ShowControlBar(&m_wndRange, FALSE, FALSE);
  {
    // The bar layout of the current workspace.
    ToolbarProfileScope scope;
    // Must follow the creation of all bars, because LoadToolbarState drops records whose bar it
    // cannot find.
    LoadToolbarState("W0");
  }
  // The main thread computes with denormals flushed and exceptions masked.
  SetSimdControl();
  m_hPen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
  // The bitmaps here and in the next two loops are required, and a single missing one fails the
  // creation. The optional ones loaded later may stay null.
  for (int i = 0; i < 3; ++i)
    if (!(m_hSharedBitmaps[i] = LoadFromResources(kSharedFrameBitmaps[i], false))) return -1;
  for (int i = 0; i < 20; ++i)
    if (!(m_hDibs[i] = LoadFromResources(kRequiredFrameDibs[i], true))) return -1;
  for (int i = 3; i < 5; ++i)
    if (!(m_hSharedBitmaps[i] = LoadFromResources(kSharedFrameBitmaps[i], false))) return -1;
  // Borrowed from the shared bitmaps, so FreeFrameResources has to clear it along with them.
  m_wndClient.m_hTile = m_hSharedBitmaps[4];
  m_hIcons[0] = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDI_MAIN));
  m_hIcons[1] = ::LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDI_SECOND));
  for (int i = 0; i < 5; ++i) m_hOptionalDibs[i] = LoadFromResources(kOptionalFrameDibs[i], true);
  if (!shared.palette) {
    // LOGPALETTE already contains one entry, so this holds one more than the 256 needed.
    std::vector<BYTE> bytes(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(bytes.data());
    // The version number that CreatePalette expects.
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    BuildProgramPalette(lp->palPalEntry);
    shared.palette = CreatePalette(lp);
  }
  g_MainThreadId = GetCurrentThreadId();
  // Started near the end, so the first tick finds bars, bitmaps and palette in place.
  SetTimer(kFrameTimerId, kFrameTimerPeriod, nullptr);
  HideSplash(SPLASH_FRAME_CREATED);
  return 0;
}

// Each handle is set to null after its release, so a second call does no harm. The icons need no
// release, as LoadIcon hands out shared ones.
void CMainFrame::FreeFrameResources() {
  auto release = [](HBITMAP& b) {
    if (b) DeleteObject(b);
    b = nullptr;
  };
  for (HBITMAP& b : m_hToolbarBitmaps) release(b);
  for (HBITMAP& b : m_hSharedBitmaps) release(b);
  for (HBITMAP& b : m_hDibs) release(b);
  for (HBITMAP& b : m_hOptionalDibs) release(b);
  if (m_hPen) DeleteObject(m_hPen);
  m_hPen = nullptr;
  m_wndClient.m_hTile = nullptr;
}

// Stores everything before the base class's OnClose, which may destroy the window and the bars
// whose state is read here. If closing is then cancelled, the settings have been written all the
// same.
void CMainFrame::OnClose() {
  {
    ToolbarProfileScope scope;
    SaveToolbarState("W0");
  }
  // The buttons of the flat bars, for the active workspace.
  if (GetSharedFrameObjects().flatToolbars) {
    const LONG workspace = GetActiveWorkspaceId();
    m_wndTools.SaveBarLayout(ID_BAR_TOOLS, IDR_TOOLS, workspace);
    m_wndPosition.SaveBarLayout(ID_BAR_POSITION, IDR_POSITION, workspace);
    m_wndRange.SaveBarLayout(ID_BAR_RANGE, IDR_RANGE, workspace);
    m_wndMouseMode.SaveBarLayout(ID_BAR_MOUSEMODE, IDR_MOUSEMODE, workspace);
  }
  SaveWindowPlacement(m_hWnd, "Main");
  // The visualisation windows, with which of them are open, while they are.
  SaveOsciSettings();
  // The windows the next start opens again, while they still stand.
  SettingsWindowState windows;
  windows.timeDisplayOpen = GetTimeDisplayWindow() != nullptr;
  // A console not opened in this run keeps the bit it had (a first start
  // opens none, and its default is kept unwritten).
  windows.transportOpen = SaveTransportPlacement() != 0 ||
                          (!TransportOpenedThisRun() && (g_Settings.Flags & kFlagTransportConsoleOpen) != 0);
  windows.playbackVisualisationOpen = HasActiveOsciWindow();
  SetSettingsWindowState(windows);
  CMDIFrameWnd::OnClose();
}

void CMainFrame::EditToolbarButtons(UINT command) {
  // A command that belongs to none of the bars does nothing.
  for (CUniToolBar* bar : {&m_wndTools, &m_wndPosition, &m_wndRange, &m_wndMouseMode})
    if (bar->m_editorCommand == command) bar->Customize();
}

void CMainFrame::ResetToolbarButtons(UINT command) {
  // 33520 resets all four bars; each of the other commands resets one.
  const bool all = command == 33520;
  if (all || command == 33522) m_wndTools.ResetBar(IDR_TOOLS);
  if (all || command == 33523) m_wndPosition.ResetBar(IDR_POSITION);
  if (all || command == 33525) m_wndMouseMode.ResetBar(IDR_MOUSEMODE);
  if (all || command == 33526) m_wndRange.ResetBar(IDR_RANGE);
}

void CMainFrame::OnDestroy() {
  // Stopped first, so no tick runs on bitmaps that are already freed.
  KillTimer(kFrameTimerId);
  FreeFrameResources();
  CMDIFrameWnd::OnDestroy();
}

// --- toolbar state --------------------------------------------------------------

void CMainFrame::SaveToolbarState(LPCSTR name) {
  CDockState state;
  GetDockState(state);
  char section[96];
  int written = 0;
  for (INT_PTR i = 0; i < state.m_arrBarInfo.GetSize(); ++i) {
    auto* info = static_cast<CControlBarInfo*>(state.m_arrBarInfo[i]);
    // A visible dock bar at its standard place that holds no bars carries no information and is
    // skipped.
    if (info->m_bDockBar && info->m_bVisible && !info->m_bFloating && info->m_pointPos.x == -1 &&
        info->m_pointPos.y == -1 && info->m_arrBarID.GetSize() <= 1)
      continue;
    // Numbered by the records written, not by i, because LoadToolbarState reads from 0 without
    // gaps. If the second of three is skipped, W0-Bar0 and W0-Bar1 are written and the summary
    // says 2.
    std::snprintf(section, sizeof section, "%s-Bar%d", name, written);
    // Values equal to the reader's defaults are left out below, so keys from an earlier save must
    // not remain in the section.
    WriteIniStringTo(section, nullptr, nullptr, nullptr);
    WriteIniInt(section, "BarID", static_cast<LONG>(info->m_nBarID));
    if (!info->m_bVisible) WriteIniInt(section, "Visible", 0);
    if (info->m_bFloating) {
      WriteIniInt(section, "Horz", info->m_bHorz);
      WriteIniInt(section, "Floating", 1);
    }
    if (info->m_pointPos.x != -1) WriteIniInt(section, "XPos", info->m_pointPos.x);
    if (info->m_pointPos.y != -1) WriteIniInt(section, "YPos", info->m_pointPos.y);
    if (info->m_nMRUWidth != 32767) WriteIniInt(section, "MRUWidth", info->m_nMRUWidth);
    if (info->m_bDocking) {
      WriteIniInt(section, "Docking", 1);
      WriteIniInt(section, "MRUDockID", static_cast<LONG>(info->m_uMRUDockID));
      WriteIniInt(section, "MRUDockLeftPos", info->m_rectMRUDockPos.left);
      WriteIniInt(section, "MRUDockTopPos", info->m_rectMRUDockPos.top);
      WriteIniInt(section, "MRUDockRightPos", info->m_rectMRUDockPos.right);
      WriteIniInt(section, "MRUDockBottomPos", info->m_rectMRUDockPos.bottom);
      WriteIniInt(section, "MRUFloatStyle", static_cast<LONG>(info->m_dwMRUFloatStyle));
      WriteIniInt(section, "MRUFloatXPos", info->m_ptMRUFloatPos.x);
      WriteIniInt(section, "MRUFloatYPos", info->m_ptMRUFloatPos.y);
    }
    if (info->m_bDockBar && info->m_arrBarID.GetSize() > 1) {
      WriteIniInt(section, "Bars", static_cast<LONG>(info->m_arrBarID.GetSize()));
      for (INT_PTR j = 0; j < info->m_arrBarID.GetSize(); ++j) {
        char key[32];
        std::snprintf(key, sizeof key, "Bar#%d", static_cast<int>(j));
        // The array holds bar ids in the form of pointers; they are written as plain numbers.
        WriteIniInt(section, key, static_cast<LONG>(reinterpret_cast<UINT_PTR>(info->m_arrBarID[j])));
      }
    }
    ++written;
  }
  std::snprintf(section, sizeof section, "%s-Summary", name);
  // Written after the loop, when the number of records is known; the reader relies on this count.
  WriteIniInt(section, "Bars", written);
  WriteIniInt(section, "ScreenCX", GetSystemMetrics(SM_CXSCREEN));
  WriteIniInt(section, "ScreenCY", GetSystemMetrics(SM_CYSCREEN));
}

void CMainFrame::LoadToolbarState(LPCSTR name) {
  char section[96];
  std::snprintf(section, sizeof section, "%s-Summary", name);
  LONG bars = static_cast<LONG>(GetIniInt(section, "Bars", 0));
  // Nothing was stored, so the arrangement made in OnCreate stays.
  if (bars <= 0) return;
  // The count comes from a settings file, so it is bounded before it drives the loop.
  if (bars > 256) bars = 256;
  CDockState state;
  state.m_sizeScreen = CSize(static_cast<int>(GetIniInt(section, "ScreenCX", 0)),
                             static_cast<int>(GetIniInt(section, "ScreenCY", 0)));
  for (LONG i = 0; i < bars; ++i) {
    std::snprintf(section, sizeof section, "%s-Bar%d", name, static_cast<int>(i));
    // Reads `section` by reference, so it works on the bar whose name was formatted last.
    auto get = [&](const char* key, int def) { return static_cast<int>(GetIniInt(section, key, def)); };
    auto* info = new CControlBarInfo;
    info->m_nBarID = static_cast<UINT>(get("BarID", 0));
    info->m_bVisible = get("Visible", 1);
    info->m_bHorz = get("Horz", 1);
    info->m_bFloating = get("Floating", 0);
    info->m_pointPos = CPoint(get("XPos", -1), get("YPos", -1));
    info->m_nMRUWidth = get("MRUWidth", 32767);
    info->m_bDocking = get("Docking", 0);
    info->m_uMRUDockID = static_cast<UINT>(get("MRUDockID", 0));
    info->m_rectMRUDockPos = CRect(get("MRUDockLeftPos", 0), get("MRUDockTopPos", 0), get("MRUDockRightPos", 0),
                                   get("MRUDockBottomPos", 0));
    info->m_dwMRUFloatStyle = static_cast<DWORD>(get("MRUFloatStyle", 0));
    info->m_ptMRUFloatPos = CPoint(get("MRUFloatXPos", 0), get("MRUFloatYPos", 0));
    // Bounded like the number of bars; zero or a negative value adds no ids.
    const int ids = std::min(get("Bars", 0), 256);
    for (int j = 0; j < ids; ++j) {
      char key[32];
      std::snprintf(key, sizeof key, "Bar#%d", j);
      info->m_arrBarID.Add(reinterpret_cast<void*>(static_cast<UINT_PTR>(get(key, 0))));
    }
    // Not stored, but derived: a record with ids in it, or one whose own id lies among the four
    // dock bars, is a dock bar.
    info->m_bDockBar = ids > 0 || (info->m_nBarID >= AFX_IDW_DOCKBAR_TOP && info->m_nBarID <= AFX_IDW_DOCKBAR_BOTTOM);
    // Records of bars that no longer exist are dropped.
    if (GetControlBar(info->m_nBarID)) {
      // The state now owns the record and deletes it with itself; a dropped record has to be
      // deleted here.
      state.m_arrBarInfo.Add(info);
    } else {
      delete info;
    }
  }
  SetDockState(state);
}

LRESULT CMainFrame::OnSyncDriverKey(WPARAM code, LPARAM parameter) { return OnSyncEvent(code, parameter); }
LRESULT CMainFrame::OnSyncTimecode(WPARAM format, LPARAM record) { return OnTimecode(format, record); }
LRESULT CMainFrame::OnSyncTimecodeLost(WPARAM w, LPARAM l) { return OnTimecodeLost(w, l); }
LRESULT CMainFrame::OnSyncFreeBlock(WPARAM w, LPARAM l) { return OnFreeSyncBlock(w, l); }

// OnMediaCommand needs to know which command called it, and ON_COMMAND passes no id. Its single
// commands are therefore mapped as ranges of one.
BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_TIMER()
  ON_WM_MENUSELECT()
  ON_WM_DROPFILES()
  ON_COMMAND(ID_STOP_PLAYBACK, OnStopPlayback)
  ON_COMMAND(ID_WINDOW_NEW, OnNewProjectCommand)
  ON_COMMAND(ID_WINDOW_TILE_HORZ, OnTileWindows)
  ON_COMMAND(ID_NEW_VIRTUAL_PROJECT, OnNewVirtualProject)
  ON_MESSAGE(WM_SYNC_DRIVER_KEY, OnSyncDriverKey)
  ON_MESSAGE(kTimecodeMessage, OnSyncTimecode)
  ON_MESSAGE(kTimecodeLostMessage, OnSyncTimecodeLost)
  ON_MESSAGE(kFreeSyncBlockMessage, OnSyncFreeBlock)
  ON_COMMAND(ID_LOAD_SESSION, OnLoadSession)
  ON_COMMAND(ID_SAVE_SESSION, OnSaveSession)
  ON_COMMAND_RANGE(ID_IMPORT_AUDIO, ID_IMPORT_AUDIO, OnMediaCommand)
  ON_COMMAND_RANGE(ID_IMPORT_AUDIO_2, ID_IMPORT_AUDIO_2, OnMediaCommand)
  ON_COMMAND_RANGE(ID_LOAD_RAM_PROJECT, ID_LOAD_VIRTUAL_PROJECT, OnMediaCommand)
  ON_COMMAND_RANGE(ID_OPEN_WAVE_FILE, ID_OPEN_WAVE_FILE, OnMediaCommand)
  ON_COMMAND(ID_DITHER_OPTIONS, OnDitherOptions)
  ON_COMMAND(ID_RECORD, OnRecordWindow)
  ON_COMMAND(ID_CACHE_SETTINGS, OnCacheSettings)
  ON_COMMAND_RANGE(ID_MIX_RESOLUTION_16BIT, ID_MIX_RESOLUTION_FLOAT, OnMixResolution)
  ON_UPDATE_COMMAND_UI_RANGE(ID_MIX_RESOLUTION_16BIT, ID_MIX_RESOLUTION_FLOAT, OnUpdateMixResolution)
  ON_MESSAGE(WM_FRAME_STATUSTEXT, OnStatusText)
  ON_MESSAGE(WM_FRAME_MESSAGEBOX, OnShowMessageBox)
  ON_MESSAGE(WM_FRAME_PROGRESS, OnProgressMessage)
  ON_MESSAGE(WM_FRAME_SHOWOBJECT, OnShowObjectRequest)
  ON_MESSAGE(WM_FRAME_RELOADSKIN, OnReloadSkinRequest)
  ON_MESSAGE(WM_FRAME_ADDAUXBUS, OnAddAuxBusRequest)
  ON_MESSAGE(MM_WOM_DONE, OnWomDone)
  ON_MESSAGE(MM_WIM_DATA, OnWimData)
END_MESSAGE_MAP()

// --- program-wide services ----------------------------------------------------------

HBITMAP GetFrameOptionalDib(UINT id) {
  CMainFrame* frame = g_MainFrame;
  if (!frame) return nullptr;
  for (int i = 0; i < 5; ++i)
    if (kOptionalFrameDibs[i] == id) return frame->m_hOptionalDibs[i];
  return nullptr;
}

BOOL PostToMainFrame(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND frame = GetMainFrameWindow();
  // Zero tells the caller that nothing was queued, so memory meant for the receiver still belongs
  // to the caller.
  return frame ? ::PostMessage(frame, message, wParam, lParam) : 0;
}

void SetStatusPaneText(const char* text, int pane, DWORD kind) {
  if (CMainFrame* frame = g_MainFrame) frame->SetStatusPaneText(text, pane, kind);
}

void PostStatusText(const char* text) {
  if (CMainFrame* frame = g_MainFrame) frame->PostStatusText(text);
}

namespace {

// The bare frame of the tests: a plain window whose messages go to the
// frame object's handlers.
LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until CreateMainFrameWindow has stored the object, so messages sent during creation get
  // the default treatment.
  CMainFrame* frame = reinterpret_cast<CMainFrame*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (frame) {
    switch (msg) {
      case WM_FRAME_STATUSTEXT: return frame->OnStatusText(wParam, lParam);
      case WM_FRAME_MESSAGEBOX: return frame->OnShowMessageBox(wParam, lParam);
      case WM_FRAME_PROGRESS: return frame->OnProgressMessage(wParam, lParam);
      case MM_WOM_DONE: return frame->OnWomDone(wParam, lParam);
      case MM_WIM_DATA: return frame->OnWimData(wParam, lParam);
      case kSyncEventMessage: return frame->OnSyncDriverKey(wParam, lParam);
      case kTimecodeMessage: return frame->OnSyncTimecode(wParam, lParam);
      case kTimecodeLostMessage: return frame->OnSyncTimecodeLost(wParam, lParam);
      case kFreeSyncBlockMessage: return frame->OnSyncFreeBlock(wParam, lParam);
      case WM_COMMAND: return frame->OnFrameCommand(wParam, lParam);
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
  // The initialiser of the static runs once, so further frames do not register the class again.
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "TrelvoMainFrame";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  auto* frame = new CMainFrame();
  // Made directly, without the framework's creation: OnCreate does not run, and the frame has no
  // bars, bitmaps or palette. The methods used here therefore test for a status bar before
  // drawing.
  HWND hwnd = CreateWindowEx(0, "TrelvoMainFrame", "Quarn Trelvo", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                             CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) {
    delete frame;
    return nullptr;
  }
  frame->m_hWnd = hwnd;
  // Comes before the timer, whose messages need the object.
  SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
  // The main thread computes with denormals flushed and exceptions masked.
  SetSimdControl();
  g_MainThreadId = GetCurrentThreadId();
  g_MainFrame = frame;
  ::SetTimer(hwnd, kFrameTimerId, kFrameTimerPeriod, nullptr);
  return frame;
}

HWND GetMainFrameWindow() {
  CMainFrame* frame = g_MainFrame;
  return frame ? frame->m_hWnd : nullptr;
}

void DestroyMainFrameWindow() {
  CMainFrame* frame = g_MainFrame;
  if (!frame) return;
  // Cleared first, so no new text or message is sent to a frame that is going away.
  g_MainFrame = nullptr;
  HWND hwnd = frame->m_hWnd;
  // Taken from the object before the window is destroyed, so its destructor finds no window to
  // deal with.
  frame->m_hWnd = nullptr;
  if (hwnd) {
    ::KillTimer(hwnd, kFrameTimerId);
    ::DestroyWindow(hwnd);
  }
  // Deleted last: the window still points to the object, and messages sent during its destruction
  // reach the handlers. Posted texts that were not delivered are freed by the destructor.
  delete frame;
}

namespace {
std::atomic<int> gViewMouseTracking{0};
// Borrowed, with null for no active project; it does not keep the project alive.
std::atomic<ProjektInfo*> gActiveProject{nullptr};
}  // namespace

ProjektInfo* GetActiveProject() { return gActiveProject.load(); }
void SetActiveProject(ProjektInfo* project) { gActiveProject.store(project); }

// Relaxed order is enough, as the flag stands alone and no other data is handed over with it.
int IsViewMouseTracking() { return gViewMouseTracking.load(std::memory_order_relaxed); }
// Any nonzero argument is stored as 1.
void SetViewMouseTracking(int tracking) { gViewMouseTracking.store(tracking ? 1 : 0, std::memory_order_relaxed); }
