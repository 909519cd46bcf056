#include "trelvo/engine/SequencerLink.h"
#include "trelvo/engine/Synchronisation.h"

#include <string>
#include <utility>
#include <vector>

#include "host/user/Clipboard.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "host/user/Scripted.h"
#include "trelvo/engine/RecordDialogResources.h"
#include "trelvo/engine/RecordDialogs.h"
#include "trelvo/engine/tests/RecordFixture.h"
#include "host/kernel/Time.h"
#include "host/user/Atoms.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

// What the stand-in sequencer windows received: (window, message, wParam, lParam).
struct Received {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Received> gReceived;
HWND gEditor = nullptr;
ProjektInfo* gActive = nullptr;

LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= 0xC000) {
    gReceived.push_back({hwnd, msg, wParam, lParam});
    return 1;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The editor's main window hands the link messages to the link.
LRESULT CALLBACK EditorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  if (HandleLinkMessage(msg, wParam, lParam, &r)) return r;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class SequencerLinkTest : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    if (HasFatalFailure()) return;
    static const bool registered = [] {
      WNDCLASS peer{};
      peer.lpfnWndProc = PeerProc;
      peer.lpszClassName = "LinkPeerWindow";
      WNDCLASS editor{};
      editor.lpfnWndProc = EditorProc;
      editor.lpszClassName = "LinkEditorWindow";
      return RegisterClass(&peer) != 0 && RegisterClass(&editor) != 0;
    }();
    ASSERT_TRUE(registered);
    ResetLink();
    gReceived.clear();
    gActive = nullptr;
    g_LinkActiveProject = [] { return gActive; };
    savedFlags_ = g_Settings.ProgramOptions;
    savedSync_ = g_Settings.SyncFlags;
    g_Settings.ProgramOptions |= kLinkOption;
    g_Settings.SyncFlags &= ~kLinkSilentSyncFlag;
    gEditor = CreateWindow("LinkEditorWindow", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                           nullptr);
    ASSERT_NE(gEditor, nullptr);
    RegisterLinkMessages(gEditor);
    open_ = RegisterWindowMessage("CmOpenMessage");
    close_ = RegisterWindowMessage("CmCloseMessage");
    sync_ = RegisterWindowMessage("CmSyncMessage");
  }
  void TearDown() override {
    for (HWND w : windows_) DestroyWindow(w);
    DestroyWindow(gEditor);
    ResetLink();
    g_LinkActiveProject = nullptr;
    g_Settings.ProgramOptions = savedFlags_;
    g_Settings.SyncFlags = savedSync_;
    RecordFixture::TearDown();
  }

  HWND Peer() {
    HWND w = CreateWindow("LinkPeerWindow", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(w, nullptr);
    windows_.push_back(w);
    return w;
  }
  // A stand-in sequencer announces itself to the editor.
  LRESULT Announce(HWND peer, WPARAM kind = kLinkKindSequencer) {
    return SendMessage(gEditor, open_, kind, reinterpret_cast<LPARAM>(peer));
  }
  std::vector<std::pair<WPARAM, LPARAM>> SyncsTo(HWND peer) const {
    std::vector<std::pair<WPARAM, LPARAM>> v;
    for (const Received& r : gReceived)
      if (r.window == peer && r.message == sync_) v.emplace_back(r.wParam, r.lParam);
    return v;
  }
  int OpensTo(HWND peer) const {
    int n = 0;
    for (const Received& r : gReceived) n += r.window == peer && r.message == open_;
    return n;
  }

  std::vector<HWND> windows_;
  UINT open_ = 0, close_ = 0, sync_ = 0;
  DWORD savedFlags_ = 0;
  LONG savedSync_ = 0;
};

TEST_F(SequencerLinkTest, TheEditorAnnouncesItselfAndAnswersSequencersOnly) {
  HWND early = Peer();
  Pump();
  // The start-up broadcast reached the window that existed then.
  ASSERT_EQ(OpensTo(early), 0);
  gReceived.clear();
  RegisterLinkMessages(gEditor);
  Pump();
  ASSERT_EQ(OpensTo(early), 1);
  EXPECT_EQ(gReceived[0].wParam, kLinkKindEditor);
  EXPECT_EQ(gReceived[0].lParam, reinterpret_cast<LPARAM>(gEditor));
  gReceived.clear();

  HWND sequencer = Peer();
  HWND otherEditor = Peer();
  EXPECT_EQ(Announce(sequencer), 1);
  EXPECT_EQ(Announce(sequencer), 1);
  EXPECT_EQ(Announce(otherEditor, kLinkKindEditor), 1);
  EXPECT_EQ(Announce(nullptr), 1);
  ASSERT_EQ(g_Link.ls_PeerCount, 1);
  EXPECT_EQ(g_Link.ls_Peers[0], sequencer);
  EXPECT_EQ(OpensTo(sequencer), 1);
  EXPECT_EQ(OpensTo(otherEditor), 0);
}

TEST_F(SequencerLinkTest, TheTableHoldsTenPeersAndClosingMovesTheRestDown) {
  std::vector<HWND> peers;
  for (int i = 0; i < 11; ++i) {
    peers.push_back(Peer());
    Announce(peers.back());
  }
  EXPECT_EQ(g_Link.ls_PeerCount, 10);
  EXPECT_EQ(OpensTo(peers[9]), 1);
  EXPECT_EQ(OpensTo(peers[10]), 0);
  EXPECT_EQ(SendMessage(gEditor, close_, 0, reinterpret_cast<LPARAM>(peers[3])), 1);
  ASSERT_EQ(g_Link.ls_PeerCount, 9);
  EXPECT_EQ(g_Link.ls_Peers[3], peers[4]);
  EXPECT_EQ(g_Link.ls_Peers[8], peers[9]);
  SendMessage(gEditor, close_, 0, reinterpret_cast<LPARAM>(peers[10]));
  EXPECT_EQ(g_Link.ls_PeerCount, 9);
}

TEST_F(SequencerLinkTest, TransportCodesGoToEveryPeerScaledAndNeverEchoed) {
  HWND a = Peer(), b = Peer();
  Announce(a);
  Announce(b);
  g_Link.ls_SpeedFactor = 2.0;
  SendLinkPosition(10000.0);
  SendLinkPreload(999.0);
  SendLinkStart();
  SendLinkStop();
  const std::vector<std::pair<WPARAM, LPARAM>> expected{{100, 5000}, {101, 499}, {102, 0}, {103, 0}};
  EXPECT_EQ(SyncsTo(a), expected);
  EXPECT_EQ(SyncsTo(b), expected);
  gReceived.clear();

  // While an incoming message is handled nothing goes out, however often
  // the handling sends.
  g_Link.ls_Busy = 1;
  SendLinkStop();
  SendLinkStart();
  SendLinkStop();
  EXPECT_TRUE(SyncsTo(a).empty());
  EXPECT_EQ(g_Link.ls_Busy, 1);
  g_Link.ls_Busy = 0;
  // A silent link neither sends nor handles.
  g_Settings.SyncFlags |= kLinkSilentSyncFlag;
  SendLinkStart();
  EXPECT_TRUE(SyncsTo(a).empty());
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_STOP, 0), 0);
}

TEST_F(SequencerLinkTest, IncomingPositionsMoveTheCursorOfTheActiveProject) {
  ProjektInfo* p = MakeRamProject(44100, false, [](LONG) { return 0; });
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_CURSOR, 500), 1);  // no active project
  gActive = p;
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_CURSOR, 500), 1);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, p->pi_Rate / 2);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, p->pi_Rate / 2);
  // Behind the end of a wave project the cursor stays.
  SendMessage(gEditor, sync_, LINK_CURSOR, 5000);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, p->pi_Rate / 2);
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_PRELOAD, 5000), 0);
  EXPECT_EQ(g_Link.ls_Busy, 0);
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_PRELOAD, 100), 1);

  SendMessage(gEditor, sync_, LINK_SPAN_END, 300);  // no start yet
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, p->pi_Rate / 2);
  SendMessage(gEditor, sync_, LINK_SPAN_START, 100);
  SendMessage(gEditor, sync_, LINK_SPAN_END, 300);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 100);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 300);
  EXPECT_EQ(g_Link.ls_SpanPending, 0);
  // A span to the project's end (a whole file) is shown; one beyond is not.
  const LPARAM length = static_cast<LPARAM>(p->pi_Length);
  SendMessage(gEditor, sync_, LINK_SPAN_START, 0);
  SendMessage(gEditor, sync_, LINK_SPAN_END, length);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 0);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, p->pi_Length);
  SendMessage(gEditor, sync_, LINK_SPAN_START, 10);
  SendMessage(gEditor, sync_, LINK_SPAN_END, length + 1);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 0);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, p->pi_Length);
  // A stop handled from a peer is not sent back to it.
  HWND peer = Peer();
  Announce(peer);
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_STOP, 0), 1);
  EXPECT_TRUE(SyncsTo(peer).empty());
}

TEST_F(SequencerLinkTest, APeerStartsAndStopsPlaybackAndPlacesTheWindows) {
  ProjektInfo* p = MakeRamProject(200000, true, [](LONG) { return 0; });
  ASSERT_NE(p, nullptr);
  HWND peer = Peer();
  Announce(peer);
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_START, 0), 1);  // no active project
  EXPECT_FALSE(IsPlaying());
  gActive = p;
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_START, 0), 1);
  EXPECT_TRUE(IsPlaying());
  EXPECT_EQ(g_Link.ls_StartedByPeer, 1);
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_STOP, 0), 1);
  EXPECT_TRUE(PumpUntil([] { return !IsPlaying(); }, 3000));
  EXPECT_TRUE(SyncsTo(peer).empty());

  const int caption = GetSystemMetrics(SM_CYCAPTION);
  const int height = GetSystemMetrics(SM_CYFULLSCREEN) + caption;
  ArrangeLinkedWindows();
  RECT r;
  GetWindowRect(gEditor, &r);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, height / 2);
  EXPECT_EQ(SyncsTo(peer), (std::vector<std::pair<WPARAM, LPARAM>>{{LINK_PLACE, height / 2}}));
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_PLACE, 300), 1);
  GetWindowRect(gEditor, &r);
  EXPECT_EQ(r.top, 300);
  EXPECT_EQ(r.bottom, height);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXFULLSCREEN));
}

TEST_F(SequencerLinkTest, FileNamesGoToThePeersAsAtomsHeldUntilTheNext) {
  HWND peer = Peer();
  // Without peers the atom is made and held, and nothing is sent.
  NotifyPeerProjectClosedPlain("C:\\rec\\alone.RAP");
  ASSERT_NE(g_Link.ls_Atom, 0);
  Announce(peer);
  // The atom must still name the file when the peer reads it.
  std::vector<std::string> names;
  char name[MAX_PATH];
  auto nameOf = [&](LPARAM atom) { return GlobalGetAtomName(static_cast<ATOM>(atom), name, sizeof name) ? std::string(name) : std::string(); };

  struct Case {
    void (*notify)(const char*);
    const char* file;
    WPARAM code;
    const char* sent;
  } cases[] = {
      {NotifyPeerProjectClosed, "C:\\rec\\song.wav", LINK_CLOSED, "C:\\rec\\song.HDP"},
      {NotifyPeerProjectSaved, "C:\\rec\\take.hdp", LINK_SAVED, "C:\\rec\\take.HDP"},
      {NotifyPeerProjectClosedPlain, "C:\\rec\\ram.RAP", LINK_CLOSED_PLAIN, "C:\\rec\\ram.RAP"},
  };
  ATOM previous = g_Link.ls_Atom;
  for (const Case& c : cases) {
    gReceived.clear();
    c.notify(c.file);
    const auto sent = SyncsTo(peer);
    ASSERT_EQ(sent.size(), 1u) << c.file;
    EXPECT_EQ(sent[0].first, c.code);
    EXPECT_EQ(nameOf(sent[0].second), c.sent);
    EXPECT_EQ(static_cast<ATOM>(sent[0].second), g_Link.ls_Atom);
    // The one held before is gone.
    if (previous != g_Link.ls_Atom) {
      EXPECT_EQ(nameOf(previous), "") << c.file;
    }
    previous = g_Link.ls_Atom;
  }
  // Opening a project drops it, but not while a peer's request is handled.
  g_Link.ls_Busy = 1;
  DropLinkAtom();
  EXPECT_EQ(nameOf(previous), "C:\\rec\\ram.RAP");
  g_Link.ls_Busy = 0;
  DropLinkAtom();
  EXPECT_EQ(g_Link.ls_Atom, 0);
  EXPECT_EQ(nameOf(previous), "");

  // A silent link makes no atom and sends nothing.
  gReceived.clear();
  g_Settings.SyncFlags |= kLinkSilentSyncFlag;
  NotifyPeerProjectClosed("C:\\rec\\quiet.wav");
  EXPECT_EQ(g_Link.ls_Atom, 0);
  EXPECT_TRUE(SyncsTo(peer).empty());
}

TEST_F(SequencerLinkTest, ThePeerOpensFilesThroughAtoms) {
  const std::string wav = MakeWav("asked.wav", "-b 16 -r 44100 -c 1");
  const ATOM atom = GlobalAddAtom(wav.c_str());
  ASSERT_NE(atom, 0);
  const LONG before = g_GlobalInfo->gi_WaveProjectCount;
  // Right after the start a request to open is not followed.
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_OPEN_FILE, atom), 1);
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, before);
  // Neither is an atom that names nothing.
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_OPEN_FILE_FRONT, 0xBFFF0), 1);
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_OPEN_FILE_FRONT, 0xFFF0), 1);
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, before);

  // Opened for the peer: its closing will be reported.
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_OPEN_FILE_FRONT2, atom), 1);
  ASSERT_EQ(g_GlobalInfo->gi_WaveProjectCount, before + 1);
  ProjektInfo* opened = nullptr;
  for (ProjektInfo* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w)) opened = w;
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(opened->pi_Options & PO_FOR_SEQUENCER);
  EXPECT_EQ(g_Link.ls_Busy, 0);

  HWND peer = Peer();
  Announce(peer);
  gReceived.clear();
  char name[MAX_PATH];
  // Closing saves the hard-disk project first (told as saved), then tells
  // that it closed.
  CloseProject(opened);
  const auto sent = SyncsTo(peer);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].first, LINK_SAVED);
  EXPECT_EQ(sent[1].first, LINK_CLOSED);
  ASSERT_GT(GlobalGetAtomName(static_cast<ATOM>(sent[1].second), name, sizeof name), 0u);
  EXPECT_EQ(std::string(name), wav.substr(0, wav.size() - 4) + ".HDP");

  // Later, the plain open request is followed for a file that exists.
  g_Link.ls_StartTick = GetTickCount() - kLinkOpenFileDelay - 1;
  const ATOM missing = GlobalAddAtom((wav + ".gone.wav").c_str());
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_OPEN_FILE, missing), 1);
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, before);
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_OPEN_FILE, atom), 1);
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, before + 1);
  // The span the peer sends next belongs to the file just opened.
  ProjektInfo* last = nullptr;
  for (ProjektInfo* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w)) last = w;
  ProjektInfo* shown = FindVipOfWaveProject(last);
  EXPECT_EQ(GetActiveProject(), shown ? shown : last);
  GlobalDeleteAtom(atom);
  GlobalDeleteAtom(missing);
}

TEST_F(SequencerLinkTest, APeersPlaybackThatEndsByItselfIsNotStoppedBack) {
  HWND peer = Peer();
  Announce(peer);
  // No project to start: the status line says so.
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_START, 0), 1);
  EXPECT_TRUE(PumpUntil([] { return g_MainFrame->GetStatusPaneText(0) == "CM_START but not PPI"; }, 2000))
      << g_MainFrame->GetStatusPaneText(0);

  ProjektInfo* p = MakeRamProject(200000, true, [](LONG) { return 0; });
  ASSERT_NE(p, nullptr);
  gActive = p;
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_START, 0), 1);
  EXPECT_EQ(g_Link.ls_StartedByPeer, 1);
  // The end reached by itself: the peer stops on its own.
  NoteLinkPlaybackEnded();
  StopPlayback(0);
  EXPECT_TRUE(PumpUntil([] { return !IsPlaying(); }, 3000));
  EXPECT_TRUE(SyncsTo(peer).empty());
  EXPECT_EQ(g_Link.ls_StartedByPeer, 0);
  EXPECT_EQ(g_Link.ls_EndedByItself, 0);
  // Any other stop is sent; so are our own preload and start.
  SendLinkStop();
  EXPECT_EQ(SyncsTo(peer), (std::vector<std::pair<WPARAM, LPARAM>>{{LINK_STOP, 0}}));
  gReceived.clear();
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = p->pi_Rate;  // at 1000 ms
  ASSERT_TRUE(PreLoadPlay(p));
  StartPlayback(p);
  StopPlayback(0);
  EXPECT_TRUE(PumpUntil([] { return !IsPlaying(); }, 3000));
  EXPECT_EQ(SyncsTo(peer), (std::vector<std::pair<WPARAM, LPARAM>>{{LINK_PRELOAD, 1000}, {LINK_START, 0}, {LINK_STOP, 0}}));
  // A playback of our own that ends is stopped at the peer too.
  gReceived.clear();
  NoteLinkPlaybackEnded();
  SendLinkStop();
  EXPECT_EQ(SyncsTo(peer).size(), 1u);

  // The cursor goes out in ms, divided by the speed factor.
  gReceived.clear();
  p->pi_RangeInfo.ri_Left = p->pi_Rate * 10;
  g_Link.ls_SpeedFactor = 2.0;
  SendLinkCursor(p);
  EXPECT_EQ(SyncsTo(peer), (std::vector<std::pair<WPARAM, LPARAM>>{{LINK_CURSOR, 5000}}));
}


TEST_F(SequencerLinkTest, PlaybackThatReachesItsEndStopsThePeerOnlyWhenItWasOurs) {
  UseFileDevice();
  HWND peer = Peer();
  Announce(peer);
  ProjektInfo* p = MakeRamProject(8820, true, [](LONG i) { return i % 200; });
  ASSERT_NE(p, nullptr);
  gActive = p;
  // Started by the peer and played to its end: the peer stops by itself.
  gReceived.clear();
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_START, 0), 1);
  EXPECT_TRUE(IsPlaying());
  ASSERT_TRUE(PumpUntil(PlaybackFinished));
  EXPECT_TRUE(SyncsTo(peer).empty());
  EXPECT_EQ(g_Link.ls_EndedByItself, 0);
  // Our own playback that ends tells the peer.
  ASSERT_TRUE(PreLoadPlay(p));
  StartPlayback(p);
  ASSERT_TRUE(PumpUntil(PlaybackFinished));
  EXPECT_EQ(SyncsTo(peer),
            (std::vector<std::pair<WPARAM, LPARAM>>{{LINK_PRELOAD, 0}, {LINK_START, 0}, {LINK_STOP, 0}}));
  // A peer's playback stopped before its end is stopped at the peer.
  gReceived.clear();
  ProjektInfo* longer = MakeRamProject(441000, true, [](LONG) { return 0; });
  ASSERT_NE(longer, nullptr);
  gActive = longer;
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_START, 0), 1);
  ASSERT_TRUE(IsPlaying());
  StopPlayback(0);
  ASSERT_TRUE(PumpUntil(PlaybackFinished));
  EXPECT_EQ(SyncsTo(peer), (std::vector<std::pair<WPARAM, LPARAM>>{{LINK_STOP, 0}}));
  Drop(longer);
  Drop(p);
}


TEST_F(SequencerLinkTest, APeersStopStopsTheRecordUnitsAndEndsAWaitingTakeKeptWithoutAQuestion) {
  UseFileInput(MakeWav("in.wav", "-r 44100 -c 2 -b 16", "synth 3 sine 440"));
  HWND peer = Peer();
  Announce(peer);
  ProjektInfo* v = Vip(1);
  ASSERT_NE(v, nullptr);
  Track(v, 0)->si_TrackFlags |= TF_ARMED;
  gActive = v;
  ASSERT_TRUE(StartRecording(v, 44100, 1, 1));
  AudioInUnit* lead = GetLeadingUnit(v);
  ASSERT_NE(lead, nullptr);
  ASSERT_TRUE(PumpRecord([&] { return lead->ru_Frames >= 4410; }));
  gReceived.clear();
  EXPECT_EQ(SendMessage(gEditor, sync_, LINK_STOP, 0), 1);
  // The device stops; ending the take is left to the editor.
  EXPECT_EQ(lead->ru_State, 1024u);
  EXPECT_TRUE(IsRecordFlagSet());
  EXPECT_TRUE(SyncsTo(peer).empty());
  EXPECT_EQ(StopRecording(v), 1);
  EXPECT_EQ(Track(v, 0)->si_ObjectCount, 1);

  // The record window's take that waits for the synchronisation start ends
  // with the peer's stop, and is kept without the question.
  SetSyncFlags(SYNCF_CLOCK_IN);
  SetAskBeforeKeeping(1);
  bool waited = false, ended = false;
  host::test::PushDialogScript(IDD_RECORD_WINDOW, [&](HWND d) {
    host::test::ClickButton(d, IDC_REC_RECORD);
    waited = IsRecordWindowWaitingForSync();
    EXPECT_EQ(SendMessage(gEditor, sync_, LINK_STOP, 0), 1);
    ended = !IsRecordWindowWaitingForSync();
    host::test::ClickButton(d, IDOK);
  });
  OpenRecordWindow(nullptr);
  SetSyncFlags(0);
  EXPECT_TRUE(waited);
  EXPECT_TRUE(ended);
  EXPECT_EQ(GetAskBeforeKeeping(), 0);
  EXPECT_FALSE(IsRecordFlagSet());
}

}  // namespace
