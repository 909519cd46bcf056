// Remove Silence: the range of a wave project is scanned for long stretches
// of silence, and each is marked with a marker "S" at its start and "E" at
// its end, for the user to cut with the range and marker tools.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/SampleProcessing.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

enum : int { IDD_REMOVE_SILENCE = 209, IDC_SILENCE_BAR1 = 301, IDC_SILENCE_BAR2 = 302, IDC_SILENCE_PROMPT = 1000 };
enum : LONG { CODE_SILENCE_MARKERS = 55 };

// A 16-bit sample value; records of other resolutions compare the same
// fraction of their full scale.
constexpr double kSilenceThreshold = 1000.0;
constexpr LONGLONG kSilenceBlock = 1000;
constexpr LONGLONG kMinimumSilence = 5000;

double ThresholdOf(const SampleInfo* si) {
  if (si->si_Bits <= 8) return kSilenceThreshold * 127.0 / 32767.0;
  if (si->si_Bits <= 16) return kSilenceThreshold;
  return kSilenceThreshold / 32767.0;
}

// The two scroll bars' positions, kept between openings (they do not
// change the analysis).
int gBarPositions[2] = {0, 0};

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    host::DialogResource d = host::MakeDialogResource(IDD_REMOVE_SILENCE, "Dialog", host::kModalDialogStyle, 200, 90);
    d.items.push_back({"STATIC", "Mark every stretch of silence in the range with the markers S and E.",
                       IDC_SILENCE_PROMPT, 8, 8, 150, 26, SS_LEFT | WS_VISIBLE});
    d.items.push_back({"SCROLLBAR", "", IDC_SILENCE_BAR1, 166, 8, 10, 50, SBS_VERT | tab});
    d.items.push_back({"SCROLLBAR", "", IDC_SILENCE_BAR2, 182, 8, 10, 50, SBS_VERT | tab});
    d.items.push_back({"BUTTON", "OK", IDOK, 20, 68, 54, 14, BS_DEFPUSHBUTTON | tab | WS_GROUP});
    d.items.push_back({"BUTTON", "Cancel", IDCANCEL, 84, 68, 54, 14, BS_PUSHBUTTON | tab});
    host::RegisterDialog(nullptr, d);
  });
}

INT_PTR CALLBACK RemoveSilenceProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_VSCROLL: {
      // The bars move by the line, the page and the thumb.
      HWND bar = reinterpret_cast<HWND>(lParam);
      int pos = GetScrollPos(bar, SB_CTL);
      switch (LOWORD(wParam)) {
        case SB_LINEUP: pos -= 1; break;
        case SB_LINEDOWN: pos += 1; break;
        case SB_PAGEUP: pos -= 10; break;
        case SB_PAGEDOWN: pos += 10; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = static_cast<SHORT>(HIWORD(wParam)); break;
        default: break;
      }
      SetScrollPos(bar, SB_CTL, std::clamp(pos, 0, 100), TRUE);
      return TRUE;
    }
    case WM_INITDIALOG:
      for (int i = 0; i < 2; ++i) {
        HWND bar = GetDlgItem(dialog, IDC_SILENCE_BAR1 + i);
        SetScrollRange(bar, SB_CTL, 0, 100, FALSE);
        SetScrollPos(bar, SB_CTL, gBarPositions[i], TRUE);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        for (int i = 0; i < 2; ++i) gBarPositions[i] = GetScrollPos(GetDlgItem(dialog, IDC_SILENCE_BAR1 + i), SB_CTL);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

void AddMarker(ProjektInfo* project, LONG position, const char* name) {
  EntryDesc d{};
  d.ed_Start = d.ed_End = position;
  d.ed_Name = name;
  // Another record's marker may stand at the same place.
  d.ed_AllowDuplicate = 1;
  NewCursorEntry(project, &d);
}

// Scans values a..b of one record (interleaved values for a stereo record)
// and appends the marker pairs; positions are project frames.
void ScanRecord(ProjektInfo* project, SampleInfo* si, LONGLONG a, LONGLONG b) {
  const LONGLONG k = si->si_Channels > 1 ? si->si_Channels : 1;
  const double threshold = ThresholdOf(si);
  VPointer* r = CreatePointer(si, a, 0, __FILE__, __LINE__, 0);
  if (!r) return;
  ProgressTracker progress;
  progress.Start(a, b, 21325, 0);
  // Silence is a magnitude below the threshold: a loud negative value is not.
  bool silent = std::fabs(static_cast<double>(ReadSample(r))) < threshold;
  LONGLONG silenceStart = a;
  for (LONGLONG block = a + 1; block < b && g_KeepRunning.load(); block += kSilenceBlock) {
    const LONGLONG end = std::min(b, block + kSilenceBlock);
    double peak = 0.0;
    for (LONGLONG i = block; i < end; ++i) peak = std::max(peak, std::fabs(static_cast<double>(ReadSample(r))));
    progress.Update(end);
    if (silent && peak > threshold) {
      silent = false;
      // The stretch ends where the loud block begins: the loud block itself
      // is kept out of the marked span.
      if (block - silenceStart > kMinimumSilence) {
        AddMarker(project, static_cast<LONG>(silenceStart / k), "S");
        AddMarker(project, static_cast<LONG>(block / k), "E");
      }
    } else if (!silent && peak < threshold) {
      silent = true;
      silenceStart = end;
    }
  }
  progress.Stop();
  FreeVPointer(r, __FILE__, __LINE__);
}

}  // namespace

bool BeginRangeWork(ProjektInfo* project, LONG code, LONG* start, LONG* end) {
  const RangeInfo& range = project->pi_RangeInfo;
  *start = std::max<LONG>(0, std::min(range.ri_Left, range.ri_Right));
  *end = std::min(std::max(range.ri_Left, range.ri_Right), project->pi_Length);
  if (*end <= *start) {
    MsgNoRangeMarked();
    return false;
  }
  g_KeepRunning = 1;
  AddUndoStep(project, *start, *end, *start, *end, UNDO_REPLACE, code, 1);
  if (!g_KeepRunning.load()) {
    g_KeepRunning = 1;
    return false;
  }
  return true;
}

int MarkSilence(ProjektInfo* project) {
  if (!project || !IsValidWaveProject(project) || project->pi_Length <= 0) return 0;
  LONG start = 0, end = 0;
  if (!BeginRangeWork(project, CODE_SILENCE_MARKERS, &start, &end)) return 0;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
    const LONGLONG k = si->si_Channels > 1 ? si->si_Channels : 1;
    ScanRecord(project, si, start * k, end * k);
  }
  g_KeepRunning = 1;
  RedrawTimeRulers(project);
  ++project->pi_Changes;
  return 1;
}

int RemoveSilenceDialog(ProjektInfo* project) {
  RegisterTemplate();
  if (DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_REMOVE_SILENCE), GetMainFrameWindow(),
                     RemoveSilenceProc, 0) != IDOK)
    return 0;
  if (!project || !IsValidWaveProject(project) || project->pi_Length <= 0) return 0;
  return MarkSilence(project);
}
