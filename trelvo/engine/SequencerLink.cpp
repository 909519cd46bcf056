#include "trelvo/engine/SequencerLink.h"

#include "host/base/Strings.h"
#include "host/kernel/Time.h"
#include "host/mm/Mmio.h"
#include "host/user/Atoms.h"
#include "host/user/Clipboard.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/engine/RecordDialogs.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/TakeFiles.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"

LinkState g_Link = {};
ProjektInfo* (*g_LinkActiveProject)() = nullptr;

namespace {

bool LinkOn() { return g_Settings.ProgramOptions & kLinkOption; }
bool Silent() { return g_Settings.SyncFlags & kLinkSilentSyncFlag; }
double Speed() { return g_Link.ls_SpeedFactor != 0.0 ? g_Link.ls_SpeedFactor : 1.0; }

// The busy flag belongs to the handler of an incoming message, which clears
// it when it returns: a sender leaves it as it is, so that a second action
// of the same handling is not echoed either.
void SendTransport(WPARAM code, LPARAM argument) {
  if (Silent()) return;
  if (!(g_Link.ls_Busy & 1))
    for (int i = 0; i < g_Link.ls_PeerCount; ++i) SendMessage(g_Link.ls_Peers[i], g_Link.ls_SyncMessage, code, argument);
}

// Makes the atom of a file name and sends it with the code to every peer.
void SendFileNameAtom(WPARAM code, const char* fileName, bool hdp) {
  if (Silent() || !fileName) return;
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, fileName);
  if (hdp) SetExtHDP(name, 1);
  if (g_Link.ls_Atom) GlobalDeleteAtom(g_Link.ls_Atom);
  g_Link.ls_Atom = name[0] ? GlobalAddAtom(name) : 0;
  if (!g_Link.ls_Atom) return;
  for (int i = 0; i < g_Link.ls_PeerCount; ++i)
    SendMessage(g_Link.ls_Peers[i], g_Link.ls_SyncMessage, code, static_cast<LPARAM>(g_Link.ls_Atom));
}

// The file name a peer's atom stands for; false for no atom or no name.
bool AtomFileName(LPARAM argument, char* name, int size) {
  if (argument <= 0 || argument > 0xFFFF) return false;
  return GlobalGetAtomName(static_cast<ATOM>(argument), name, size) > 0;
}

void CloseHook(const char* path) { NotifyPeerProjectClosed(path); }
void ClosePlainHook(const char* path) { NotifyPeerProjectClosedPlain(path); }

ProjektInfo* Active() { return g_LinkActiveProject ? g_LinkActiveProject() : nullptr; }

LONG MsToSamples(const ProjektInfo* p, LPARAM ms) {
  return static_cast<LONG>(static_cast<double>(p->pi_Rate) * static_cast<double>(ms) * 0.001);
}

bool RecordingArmedOrRunning() { return GetRecordingProject() != nullptr || IsRecordFlagSet(); }

}  // namespace

void ResetLink() {
  if (g_Link.ls_Atom) GlobalDeleteAtom(g_Link.ls_Atom);
  g_Link = {};
  g_Link.ls_SpeedFactor = 1.0;
}

void RegisterLinkMessages(HWND mainWindow) {
  if (!LinkOn()) return;
  if (g_Link.ls_SpeedFactor == 0.0) g_Link.ls_SpeedFactor = 1.0;
  g_Link.ls_OpenMessage = RegisterWindowMessage("CmOpenMessage");
  g_Link.ls_CloseMessage = RegisterWindowMessage("CmCloseMessage");
  g_Link.ls_SyncMessage = RegisterWindowMessage("CmSyncMessage");
  g_Link.ls_MainWindow = mainWindow;
  g_Link.ls_StartTick = GetTickCount();
  g_NotifyPeerProjectClosed = CloseHook;
  g_NotifyPeerProjectClosedPlain = ClosePlainHook;
  PostMessage(HWND_BROADCAST, g_Link.ls_OpenMessage, kLinkKindEditor, reinterpret_cast<LPARAM>(mainWindow));
}

void BroadcastLinkClose() {
  if (!LinkOn() || !g_Link.ls_CloseMessage) return;
  PostMessage(HWND_BROADCAST, g_Link.ls_CloseMessage, kLinkKindEditor, reinterpret_cast<LPARAM>(g_Link.ls_MainWindow));
}

LRESULT OnLinkOpen(WPARAM kind, LPARAM window) {
  HWND peer = reinterpret_cast<HWND>(window);
  // Another audio editor is no peer.
  if (!peer || peer == g_Link.ls_MainWindow || kind == kLinkKindEditor) return 1;
  for (int i = 0; i < g_Link.ls_PeerCount; ++i)
    if (g_Link.ls_Peers[i] == peer) return 1;
  if (g_Link.ls_PeerCount >= kMaxLinkPeers) return 1;
  g_Link.ls_Peers[g_Link.ls_PeerCount++] = peer;
  g_Link.ls_SyncMessage = RegisterWindowMessage("CmSyncMessage");
  SendMessage(peer, g_Link.ls_OpenMessage, kLinkKindEditor, reinterpret_cast<LPARAM>(g_Link.ls_MainWindow));
  return 1;
}

LRESULT OnLinkClose(WPARAM, LPARAM window) {
  HWND peer = reinterpret_cast<HWND>(window);
  for (int i = 0; i < g_Link.ls_PeerCount; ++i) {
    if (g_Link.ls_Peers[i] != peer) continue;
    for (int j = i + 1; j < g_Link.ls_PeerCount; ++j) g_Link.ls_Peers[j - 1] = g_Link.ls_Peers[j];
    --g_Link.ls_PeerCount;
    break;
  }
  return 1;
}

LRESULT OnLinkSync(WPARAM code, LPARAM argument) {
  if (Silent()) return 0;
  // A message that arrives while another one is handled (a peer's answer
  // inside our send) gives the flag back as it found it.
  const WORD wasBusy = g_Link.ls_Busy;
  g_Link.ls_Busy |= 1;
  LRESULT result = 1;
  ProjektInfo* p = Active();
  switch (code) {
    case LINK_CURSOR:
      if (p) {
        const LONG at = MsToSamples(p, argument);
        if (p->pi_Type == PROJECT_VIP || at < p->pi_Length) {
          p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = at;
          p->pi_SelectedRange = nullptr;
        }
      }
      break;
    case LINK_PRELOAD:
      if (p && !RecordingArmedOrRunning()) {
        g_Sync.ss_StartTime = static_cast<double>(argument);
        const LONG at = static_cast<LONG>(MsToSamples(p, argument) * Speed());
        if (at > p->pi_Length) {
          g_Sync.ss_ChaseTarget = 0;
          result = 0;
        } else {
          // The peer's start (102) starts the prepared playback.
          PrepareSyncStart(at);
          SetPlaying(0);
        }
      }
      break;
    case LINK_START:
      // Playback that the peer started; a recording is left to the editor.
      if (!p || RecordingArmedOrRunning()) {
        PostStatusText("CM_START but not PPI");
      } else if (p->pi_Length > 0) {
        g_Link.ls_StartedByPeer = 1;
        g_Link.ls_EndedByItself = 0;
        if (IsPlaying() || PreLoadPlay(p)) StartPlayback(p);
      }
      break;
    case LINK_STOP:
      StopPlayback(2);
      // A running take stops recording; its end (and the keep question) is
      // left to the editor.
      if (IsRecordFlagSet()) StopUnits(GetRecordingProject());
      // A take of the record window that waits for (or was started by) the
      // synchronisation ends here, kept without the question: the
      // sequencer stopped it.
      if (IsRecordWindowWaitingForSync()) {
        SetAskBeforeKeeping(0);
        RecordWindowStop();
      }
      // A chased start or a running chase ends with the peer's stop.
      SetSyncFlags(GetSyncFlags() & ~static_cast<DWORD>(SYNCF_TIMECODE_RUNNING | SYNCF_TIMECODE_WAIT));
      g_Sync.ss_ChasePosition = 0;
      g_Sync.ss_ChaseTarget = 0;
      break;
    case LINK_PLACE:
      if (HWND w = g_Link.ls_MainWindow) {
        const int bottom = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
        const int top = static_cast<int>(argument);
        PlaceShownNormally(w, RECT{0, top, GetSystemMetrics(SM_CXFULLSCREEN), bottom});
        SetActiveWindow(w);
      }
      break;
    case LINK_SPAN_START:
      if (p) {
        g_Link.ls_SpanStart = static_cast<LONG>(argument);
        g_Link.ls_SpanPending = 1;
      }
      break;
    case LINK_SPAN_END:
      if (g_Link.ls_SpanPending && p) {
        const LONG end = static_cast<LONG>(argument);
        // The end is exclusive: a span to the project's end (a region of
        // the whole file) is shown too.
        if (p->pi_Type == PROJECT_VIP || end <= p->pi_Length) {
          p->pi_RangeInfo.ri_Left = g_Link.ls_SpanStart;
          p->pi_RangeInfo.ri_Right = end;
          // Shown at once: the window may already show the project.
          RedrawProject(p);
        }
      }
      g_Link.ls_SpanPending = 0;
      break;
    case LINK_OPEN_FILE: {
      // Requests left over from before the start are not followed.
      char name[MAX_PATH];
      if (GetTickCount() - g_Link.ls_StartTick > kLinkOpenFileDelay && AtomFileName(argument, name, sizeof name))
        if (mmioOpen(name, nullptr, MMIO_EXIST))
          // The span the sequencer sends next (106, 107) is this file's:
          // the project its window shows (the virtual project that stands
          // for a wave project) is the active one from here.
          if (ProjektInfo* opened = OpenMediaFile(name, 1, 1, nullptr, nullptr, 0)) {
            ProjektInfo* shown = FindVipOfWaveProject(opened);
            SetActiveProject(shown ? shown : opened);
          }
      break;
    }
    case LINK_OPEN_FILE_FRONT:
    case LINK_OPEN_FILE_FRONT2: {
      char name[MAX_PATH];
      if (AtomFileName(argument, name, sizeof name)) {
        if (ProjektInfo* opened = OpenMediaFile(name, 1, 1, nullptr, nullptr, 0)) opened->pi_Options |= PO_FOR_SEQUENCER;
        if (g_Link.ls_MainWindow) SetForegroundWindow(g_Link.ls_MainWindow);
      }
      break;
    }
    default:
      break;
  }
  g_Link.ls_Busy = wasBusy & ~1;
  return result;
}

bool HandleLinkMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!message) return false;
  LRESULT r;
  if (message == g_Link.ls_OpenMessage)
    r = OnLinkOpen(wParam, lParam);
  else if (message == g_Link.ls_CloseMessage)
    r = OnLinkClose(wParam, lParam);
  else if (message == g_Link.ls_SyncMessage)
    r = OnLinkSync(wParam, lParam);
  else
    return false;
  if (result) *result = r;
  return true;
}

void PlaceShownNormally(HWND w, const RECT& r) {
  // Shown normally first, with that place as its normal one: a maximized or
  // minimized window restored after the move would go back to its old place.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(w, &placement);
  placement.showCmd = SW_SHOWNORMAL;
  placement.rcNormalPosition = r;
  SetWindowPlacement(w, &placement);
  MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void ArrangeLinkedWindows() {
  HWND w = g_Link.ls_MainWindow;
  if (!w) return;
  const int bottom = (GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION)) / 2;
  PlaceShownNormally(w, RECT{0, 0, GetSystemMetrics(SM_CXFULLSCREEN), bottom});
  if (Silent()) return;
  for (int i = 0; i < g_Link.ls_PeerCount; ++i) SendMessage(g_Link.ls_Peers[i], g_Link.ls_SyncMessage, LINK_PLACE, bottom);
}

void SendLinkCursor(ProjektInfo* project) {
  if (!project || project->pi_Rate <= 0) return;
  SendLinkPosition(static_cast<double>(project->pi_RangeInfo.ri_Left) * 1000.0 / project->pi_Rate);
}

void SendLinkPosition(double ms) { SendTransport(LINK_CURSOR, static_cast<LPARAM>(static_cast<int>(ms / Speed()))); }
void SendLinkPreload(double ms) { SendTransport(LINK_PRELOAD, static_cast<LPARAM>(static_cast<int>(ms / Speed()))); }
void SendLinkStart() {
  // A start of our own: the playback is no peer's any more.
  if (!(g_Link.ls_Busy & 1)) g_Link.ls_StartedByPeer = g_Link.ls_EndedByItself = 0;
  SendTransport(LINK_START, 0);
}

void SendLinkStop() {
  const bool peersOwn = g_Link.ls_StartedByPeer && __atomic_load_n(&g_Link.ls_EndedByItself, __ATOMIC_ACQUIRE);
  if (peersOwn || !(g_Link.ls_Busy & 1)) {
    g_Link.ls_StartedByPeer = 0;
    __atomic_store_n(&g_Link.ls_EndedByItself, 0, __ATOMIC_RELEASE);
  }
  if (peersOwn) return;
  SendTransport(LINK_STOP, 0);
}

// Called by the refill on the playback thread, while the main thread only
// reads the marker: the started marker was set before playback began.
void NoteLinkPlaybackEnded() {
  if (__atomic_load_n(&g_Link.ls_StartedByPeer, __ATOMIC_ACQUIRE))
    __atomic_store_n(&g_Link.ls_EndedByItself, 1, __ATOMIC_RELEASE);
}

void NotifyPeerProjectClosed(const char* fileName) { SendFileNameAtom(LINK_CLOSED, fileName, true); }
void NotifyPeerProjectClosedPlain(const char* fileName) { SendFileNameAtom(LINK_CLOSED_PLAIN, fileName, false); }
void NotifyPeerProjectSaved(const char* fileName) { SendFileNameAtom(LINK_SAVED, fileName, true); }

void DropLinkAtom() {
  if (g_Link.ls_Busy & 1) return;
  if (g_Link.ls_Atom) GlobalDeleteAtom(g_Link.ls_Atom);
  g_Link.ls_Atom = 0;
}
