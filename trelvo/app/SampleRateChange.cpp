// Change Sample Rate: a wave project resampled into a new project at
// another rate, by the resampling workers (the two fast qualities) or the
// program's windowed-sinc converter (the others).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/SampleProcessing.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/arrange/ProjectFolders.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/TimeEdits.h"
#include "trelvo/dsp/OfflineStretch.h"
#include "trelvo/dsp/RateConverter.h"
#include "trelvo/dsp/ResampleWorkers.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/store/FileDialogs.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VipLinks.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/VPointer.h"

namespace {

// The quality ids do not run in sequence (471 to 474, then 481), so the handlers find a radio
// through the tables below and not by arithmetic on its id.
enum : int {
  IDD_SAMPLE_RATE = 1563,
  IDC_RATE_EDIT = 475,
  IDC_RATE_96 = 476,
  IDC_RATE_48 = 477,
  IDC_RATE_44 = 478,
  IDC_RATE_32 = 479,
  IDC_RATE_22 = 480,
  IDC_QUALITY_1 = 471,
  IDC_QUALITY_2 = 472,
  IDC_QUALITY_3 = 473,
  IDC_QUALITY_4 = 474,
  IDC_QUALITY_5 = 481,
  IDC_RATE_HELP = 9,
};

// Parallel to kRadioRates: the same index names a button and its rate. The loops over these tables
// run to a literal 5, so a new entry needs both tables and the loops changed together.
constexpr int kRateRadios[] = {IDC_RATE_96, IDC_RATE_48, IDC_RATE_44, IDC_RATE_32, IDC_RATE_22};
constexpr LONG kRadioRates[] = {96000, 48000, 44100, 32000, 22050};
constexpr int kQualityRadios[] = {IDC_QUALITY_1, IDC_QUALITY_2, IDC_QUALITY_3, IDC_QUALITY_4, IDC_QUALITY_5};
// Indexed by quality - 1. The 0 of quality 1 selects linear interpolation for 8-bit and 16-bit
// channels in ResampleToNewProject; the 32 goes to its filtered workers, and the last three become
// tapsPerPhase of the converter.
constexpr int kTapsOfQuality[] = {0, 32, 64, 256, 1024};
// Above this up or down factor the sinc qualities would need too large a
// coefficient table.
constexpr int64_t kMaxSincFactor = 1280;

// The choices of the dialog, kept while the program runs.
struct RateChoice {
  int choice = 3;  // 1..5 the radios, -3 a typed rate
  // Holds the rate exactly as typed, even 0 for an empty field; ChangeSampleRateDialog limits only
  // the value it hands out.
  LONG newRate = 44100;
  // Set from the project before each opening of the dialog, because RateTyped weighs the new rate
  // against it.
  LONG inputRate = 44100;
  // The quality in effect. RateTyped may lower it to 2 for an awkward rate, while savedQuality
  // keeps what the user last clicked so that it can come back.
  int quality = 3;
  int savedQuality = 3;
};
// The handlers write here as the user acts, not on OK, so a cancelled dialog also leaves its last
// settings for the next opening.
RateChoice gRate;

// Builds the dialog template in code and registers it once per run; later calls do nothing. It has
// to run before DialogBoxParam asks for IDD_SAMPLE_RATE.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    const DWORD radio = BS_AUTORADIOBUTTON | tab;
    host::DialogResource d = host::MakeDialogResource(IDD_SAMPLE_RATE, "Change Sample Rate", host::kModalDialogStyle, 276, 105);
    d.items.push_back({"BUTTON", "New Sample Rate", -1, 7, 4, 100, 94, BS_GROUPBOX | WS_VISIBLE});
    d.items.push_back({"EDIT", "", IDC_RATE_EDIT, 14, 16, 60, 13, ES_NUMBER | ES_RIGHT | WS_BORDER | tab | WS_GROUP});
    // Created disabled and without WS_VISIBLE, at the same position as the 48 kHz button. Showing
    // it would need a new layout as well as the style.
    d.items.push_back({"BUTTON", "&96 kHz", IDC_RATE_96, 14, 34, 80, 10, BS_AUTORADIOBUTTON | WS_DISABLED | WS_GROUP});
    // WS_GROUP starts the set in which automatic radio buttons clear one another; the next set
    // starts at the first quality button, so a rate and a quality can be checked at once.
    d.items.push_back({"BUTTON", "4&8 kHz", IDC_RATE_48, 14, 34, 80, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "&44.1 kHz", IDC_RATE_44, 14, 48, 80, 10, radio});
    d.items.push_back({"BUTTON", "&32 kHz", IDC_RATE_32, 14, 62, 80, 10, radio});
    d.items.push_back({"BUTTON", "&22.05 kHz", IDC_RATE_22, 14, 76, 80, 10, radio});
    d.items.push_back({"BUTTON", "Quality", -1, 113, 4, 156, 72, BS_GROUPBOX | WS_VISIBLE});
    d.items.push_back({"BUTTON", "Standard (fast)", IDC_QUALITY_1, 120, 18, 140, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "High", IDC_QUALITY_2, 120, 32, 140, 10, radio});
    d.items.push_back({"BUTTON", "Very high", IDC_QUALITY_3, 120, 46, 140, 10, radio});
    // This button and the next share one position and are both disabled and invisible, which
    // leaves three qualities to click.
    d.items.push_back({"BUTTON", "Ultra high 1 (slow)", IDC_QUALITY_4, 120, 60, 140, 10, BS_AUTORADIOBUTTON | WS_DISABLED});
    d.items.push_back({"BUTTON", "Ultra high 2  (very slow - only useful for 32 bit float files)", IDC_QUALITY_5, 120, 60,
                       140, 10, BS_AUTORADIOBUTTON | WS_DISABLED});
    d.items.push_back({"BUTTON", "&OK", IDOK, 113, 84, 50, 14, BS_DEFPUSHBUTTON | tab | WS_GROUP});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 166, 84, 50, 14, BS_PUSHBUTTON | tab});
    d.items.push_back({"BUTTON", "&Help", IDC_RATE_HELP, 219, 84, 50, 14, BS_PUSHBUTTON | tab});
    host::RegisterDialog(nullptr, d);
  });
}

// Brings the radios in line with gRate.newRate. The choice starts at -3 and is replaced only on an
// exact match: 48000 checks the second button and gives 2, while 47999 clears all five and leaves
// -3.
void SyncRateRadios(HWND dialog) {
  gRate.choice = -3;
  for (int i = 0; i < 5; ++i) {
    const bool on = kRadioRates[i] == gRate.newRate;
    CheckDlgButton(dialog, kRateRadios[i], on ? BST_CHECKED : BST_UNCHECKED);
    if (on) gRate.choice = i + 1;
  }
}

// Checks the button of gRate.quality and clears the rest. Setting a check this way sends no click,
// so savedQuality stays untouched.
void ShowQuality(HWND dialog) {
  for (int i = 0; i < 5; ++i)
    CheckDlgButton(dialog, kQualityRadios[i], gRate.quality == i + 1 ? BST_CHECKED : BST_UNCHECKED);
}

// A typed rate: the sinc qualities only where the rational factors stay
// small enough.
void RateTyped(HWND dialog) {
  // An empty or unreadable field gives 0, and a number above 2147483647 turns negative in the
  // cast; both are stopped by the test below.
  gRate.newRate = static_cast<LONG>(GetDlgItemInt(dialog, IDC_RATE_EDIT, nullptr, FALSE));
  SyncRateRadios(dialog);
  // Without two positive rates there is no common multiple to divide, so the quality buttons keep
  // their state until the field holds a usable number.
  if (gRate.newRate <= 0 || gRate.inputRate <= 0) return;
  // The multiple divided by each rate gives the up and down factors. For 44100 to 48000 it is
  // 7056000, giving 160 and 147, well within the limit; for 44100 to 44101 the factors are 44101
  // and 44100, which is too fine.
  const int64_t lcm = trelvo::dsp::Lcm64(gRate.inputRate, gRate.newRate);
  const bool tooFine = lcm / gRate.inputRate > kMaxSincFactor || lcm / gRate.newRate > kMaxSincFactor;
  if (tooFine) {
    // Quality 1 stays, since it needs no table; anything higher falls to 2, the best of the worker
    // qualities. savedQuality is left alone on purpose of the branch below, which restores it.
    if (gRate.quality != 1) gRate.quality = 2;
    ShowQuality(dialog);
    for (int id : {IDC_QUALITY_3, IDC_QUALITY_4, IDC_QUALITY_5}) {
      CheckDlgButton(dialog, id, BST_UNCHECKED);
      EnableWindow(GetDlgItem(dialog, id), FALSE);
    }
  } else {
    // Only quality 3 was enabled by the template, so only it is enabled again; 4 and 5 stay
    // disabled and hidden.
    EnableWindow(GetDlgItem(dialog, IDC_QUALITY_3), TRUE);
    gRate.quality = gRate.savedQuality;
    ShowQuality(dialog);
  }
}

INT_PTR CALLBACK RateProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      ShowWindow(GetDlgItem(dialog, IDC_RATE_96), SW_HIDE);
      ShowWindow(GetDlgItem(dialog, IDC_QUALITY_4), SW_HIDE);
      ShowWindow(GetDlgItem(dialog, IDC_QUALITY_5), SW_HIDE);
      SetDlgItemInt(dialog, IDC_RATE_EDIT, static_cast<UINT>(gRate.newRate), FALSE);
      // Brings the rate radios and the quality buttons in line with the remembered settings and
      // the input rate of this project, which may differ from that of the last opening.
      RateTyped(dialog);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      for (int i = 0; i < 5; ++i)
        if (id == kRateRadios[i] && HIWORD(wParam) == BN_CLICKED) {
          gRate.choice = i + 1;
          gRate.newRate = kRadioRates[i];
          // A Win32 edit control reports this change of text with EN_CHANGE, which leads to
          // RateTyped and so judges the qualities anew for the clicked rate.
          SetDlgItemInt(dialog, IDC_RATE_EDIT, static_cast<UINT>(gRate.newRate), FALSE);
          SyncRateRadios(dialog);
          return TRUE;
        }
      for (int i = 0; i < 5; ++i)
        if (id == kQualityRadios[i] && HIWORD(wParam) == BN_CLICKED) {
          // A click is the only thing that changes savedQuality; a quality lowered by RateTyped
          // never gets into it.
          gRate.quality = gRate.savedQuality = i + 1;
          return TRUE;
        }
      if (id == IDC_RATE_EDIT && HIWORD(wParam) == EN_CHANGE) {
        RateTyped(dialog);
        return TRUE;
      }
      if (id == IDC_RATE_HELP) {
        // Posted rather than sent, so this handler returns before the main window deals with the
        // command.
        PostMessage(GetMainFrameWindow(), WM_COMMAND, 57670, 0);
        return TRUE;
      }
      if (id == IDOK || id == IDCANCEL) {
        if (id == IDCANCEL) trelvo::dsp::CloseRateConverter();
        EndDialog(dialog, id);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// The interleaved channel count of one entry, at least 1, so it can be used as a divisor.
// si_Length counts the values of all interleaved channels: 2000 values with two channels are 1000
// frames.
LONG K(const SampleInfo* si) { return si->si_Channels > 1 ? si->si_Channels : 1; }

// Judged by the first channel entry alone; a project without channels counts as not in RAM.
bool IsRamProject(ProjektInfo* p) {
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels);
  return first && !(first->si_Flags & SI_FILE);
}

// The same path, both seen with the hard-disk project's extension.
bool SamePath(const std::string& a, const char* b) {
  // A dot counts as the start of an extension only after the last slash: "take.WAV" becomes
  // "take.HDP", while "a.b/take" keeps its folder and becomes "a.b/take.HDP".
  auto hdp = [](std::string s) {
    const size_t dot = s.find_last_of('.');
    const size_t slash = s.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) s.resize(dot);
    return s + ".HDP";
  };
  return host::EqualNoCase(hdp(a).c_str(), hdp(b).c_str());
}

}  // namespace

namespace {

// A new wave project beside `source` for `newLength` frames at `newRate`:
// the source's channels, sample format and kind, the given name and folder.
ProjektInfo* CreateRateCopy(ProjektInfo* source, LONG newRate, LONGLONG newLength, const char* name,
                            const char* folder) {
  SampleInfo* first = FirstEntry<SampleInfo>(&source->pi_Channels);
  // The upper limit, 2013265920 frames, keeps the length within a LONG for the cast below. A
  // result shorter than one frame is refused too.
  if (!first || newLength < 1 || newLength > 0x78000000) return nullptr;
  const bool ram = IsRamProject(source);
  ProjectParams p{};
  p.pp_Kind = PROJECT_WAVE;
  p.pp_Channels = 0;
  // Counts the channel entries of the list, so the copy can be walked in step with the source; an
  // interleaved pair in one entry counts once.
  for (SampleInfo* si = first; si; si = NextEntry(si)) ++p.pp_Channels;
  p.pp_Rate = newRate;
  p.pp_Tempo = source->pi_Tempo;
  p.pp_Resolution = source->pi_Resolution;
  p.pp_Sample.sp_Length = static_cast<LONG>(newLength);
  p.pp_Sample.sp_Bits = first->si_Bits;
  // The format flags of the first channel carry over, but not where its samples are stored or that
  // they already exist: the copy gets fresh storage of the same kind, RAM or a wave file.
  p.pp_Sample.sp_CreationFlags = (first->si_Flags & ~static_cast<DWORD>(SI_STORAGE_MASK | SI_CREATE_EXISTING)) |
                                 (ram ? DWORD{SI_RAM} : DWORD{SI_FILE | SI_WAV_FILE});
  host::CopyBounded(p.pp_Name, sizeof p.pp_Name, name);
  if (!ram && folder) host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, folder);
  return CreateProjekt(&p);
}

// The result's overview, ranges, markers and positions from the source, at
// the new rate.
void FinishRateCopy(ProjektInfo* source, ProjektInfo* made, LONG newRate, double ratio) {
  // Both converters call this last, with the samples written and made->pi_Length already set,
  // because the overview is built from them over that length.
  made->pi_DrawMode = source->pi_DrawMode;
  BuildProjectSubSamples(made, 0, made->pi_Length);
  // Ranges and markers are copied at the source's frame positions first and only then scaled
  // below. At 44100 to 48000 a marker on frame 22050 ends up at 24000; scaling before copying
  // would leave it at 22050.
  CopyRanges(source, made, 0, source->pi_Length);
  CopyMarkers(source, made, 0, source->pi_Length);
  AdjustPositionsForEdit(made, source->pi_Length, 0, made->pi_Length, EDIT_SCALED, ratio, 1, 1);
  SetProjectSampleRate(made, newRate);
  UpdateProjectStatusText(made);
  SnapshotStretchSettings();
  ++made->pi_Changes;
}

}  // namespace

// Creates the target, then walks the channel lists of both projects in step and gives each pair to
// the worker that suits its sample size. The caller gets the finished project, without a window
// and unsaved.
ProjektInfo* ResampleToNewProject(ProjektInfo* source, double factor, const char* name, const char* folder, int taps) {
  if (!source || !IsValidWaveProject(source) || source->pi_Rate <= 0 || factor <= 0.0) return nullptr;
  // Rounded, because the rate times a quotient of rates can land a hair beside the whole number.
  // The length is cut off instead: 1000 frames at 48000/44100 give 1088.4, so 1088.
  const LONG newRate = static_cast<LONG>(std::lround(source->pi_Rate * factor));
  const LONGLONG newLength = static_cast<LONGLONG>(static_cast<double>(source->pi_Length) * factor);
  ProjektInfo* made = CreateRateCopy(source, newRate, newLength, name, folder);
  if (!made) {
    MsgCannotOpenNewProject();
    return nullptr;
  }
  g_Settings.ResaFaktor = factor;
  LONG count = 0;
  // Counted beforehand, since every worker is told which channel of how many it handles.
  for (SampleInfo* si = FirstEntry<SampleInfo>(&source->pi_Channels); si; si = NextEntry(si)) ++count;
  LONG index = 0;
  // The stop flag is looked at before each channel, so after a stop no further channel is started.
  for (SampleInfo *from = FirstEntry<SampleInfo>(&source->pi_Channels), *to = FirstEntry<SampleInfo>(&made->pi_Channels);
       from && to && g_KeepRunning.load(); from = NextEntry(from), to = NextEntry(to), ++index) {
    const int64_t frames = from->si_Length / K(from);
    // Picks the worker by direction; a factor of exactly 1 goes to the downward one.
    auto filtered = [&](int t) {
      if (factor > 1.0)
        trelvo::dsp::FilteredResampleUp(from, to, 0, frames, 0, index, count, factor, t);
      else
        trelvo::dsp::FilteredResampleDown(from, to, 0, frames, 0, index, count, factor, t);
    };
    switch (from->si_BytesPerSample) {
      case 1:
        if (taps == 0)
          trelvo::dsp::LinearResampleChannel8(from, to, index, count, factor);
        else
          filtered(taps);
        break;
      case 2:
        if (taps == 0)
          trelvo::dsp::LinearResampleRange16(from, to, 0, frames, 0, index, count, factor);
        else
          filtered(taps);
        break;
      // There is no linear worker for four-byte samples here, so taps 0 is raised to 1 and the
      // filtered one is used.
      case 4: filtered(taps == 0 ? 1 : taps); break;
      default: break;  // no such channels: they stay silent
    }
  }
  // The flag is set back to 1 so that the next long operation does not stop at once, and the
  // partly filled project is deleted.
  if (!g_KeepRunning.load()) {
    g_KeepRunning = 1;
    CloseAndDeleteProject(made);
    return nullptr;
  }
  made->pi_Length = static_cast<LONG>(newLength);
  FinishRateCopy(source, made, newRate, factor);
  return made;
}

// Unlike ResampleToNewProject, this shows no message when the project cannot be created. It
// handles channels in pairs where it can and treats a failed conversion like a stopped one.
ProjektInfo* ConvertProjectSampleRate(ProjektInfo* source, LONG newRate, int taps, const char* name, const char* folder) {
  if (!source || !IsValidWaveProject(source) || source->pi_Rate <= 0 || newRate <= 0) return nullptr;
  // The same rate makes no new project.
  if (newRate == source->pi_Rate) return nullptr;
  const double ratio = static_cast<double>(newRate) / source->pi_Rate;
  const LONGLONG frames = source->pi_Length;
  const LONGLONG newLength = static_cast<LONGLONG>(static_cast<double>(frames) * ratio);
  ProjektInfo* made = CreateRateCopy(source, newRate, newLength, name, folder);
  if (!made) return nullptr;
  // The converter is one global object. Its rates and taps are set once here for all channels of
  // this run, and it is closed after the loop, whether or not the run succeeded.
  trelvo::dsp::ResamplerState& conv = trelvo::dsp::GlobalResampler();
  conv.inputRate = source->pi_Rate;
  conv.outputRate = newRate;
  conv.tapsPerPhase = taps;
  bool ok = true;
  // An interleaved pair or one channel at a time, two separate channels
  // as one pair.
  SampleInfo* from = FirstEntry<SampleInfo>(&source->pi_Channels);
  SampleInfo* to = FirstEntry<SampleInfo>(&made->pi_Channels);
  // Single-channel entries are taken two at a time: three of them make one pair and one channel
  // alone. An entry that already holds interleaved channels goes by itself.
  while (ok && from && to) {
    SampleInfo* fromRight = K(from) == 1 ? NextEntry(from) : nullptr;
    SampleInfo* toRight = fromRight ? NextEntry(to) : nullptr;
    // When the target has no partner entry, the source's second channel is dropped from the pair
    // and gets its own turn in the next pass.
    if (!toRight) fromRight = nullptr;
    ok = trelvo::dsp::ResampleRange(from, fromRight, to, toRight, 0, frames, 0, newLength, fromRight ? 2 : 1, ratio);
    // Moves on from the last entry used, so a pair advances both lists by two.
    from = NextEntry(fromRight ? fromRight : from);
    to = NextEntry(toRight ? toRight : to);
  }
  trelvo::dsp::CloseRateConverter();
  if (!ok || !g_KeepRunning.load()) {
    g_KeepRunning = 1;
    CloseAndDeleteProject(made);
    return nullptr;
  }
  made->pi_Length = static_cast<LONG>(newLength);
  FinishRateCopy(source, made, newRate, ratio);
  return made;
}

namespace {

// The two fast qualities by the resampling workers, the others by the
// windowed-sinc converter.
ProjektInfo* ConvertAtQuality(ProjektInfo* source, LONG newRate, int quality, const char* name, const char* folder) {
  // The clamp keeps the index inside the table for any quality. Quality 2, for example, gives 32
  // taps for the workers, and quality 3 gives 64 for the converter.
  const int taps = kTapsOfQuality[std::clamp(quality, 1, 5) - 1];
  if (quality <= 2) {
    // ResampleToNewProject does not turn away an unchanged rate itself, as
    // ConvertProjectSampleRate does, so the test is made here.
    if (newRate == source->pi_Rate) return nullptr;
    return ResampleToNewProject(source, static_cast<double>(newRate) / source->pi_Rate, name, folder, taps);
  }
  return ConvertProjectSampleRate(source, newRate, taps, name, folder);
}

}  // namespace

// Writes the two results only on OK; on Cancel the caller's values stay as they were. The rate is
// forced into range on the way out: a typed 500 becomes 1000, and 400000 becomes 192000.
int ChangeSampleRateDialog(ProjektInfo* project, int* quality, LONG* newRate) {
  RegisterTemplate();
  // Must be set before the dialog opens, because its initialisation already compares the rates.
  gRate.inputRate = project ? project->pi_Rate : 44100;
  if (DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_SAMPLE_RATE), GetMainFrameWindow(), RateProc, 0) !=
      IDOK)
    return 0;
  *quality = std::clamp(gRate.quality, 1, 5);
  *newRate = std::clamp<LONG>(gRate.newRate, 1000, 192000);
  return 1;
}

namespace {

// A VIP that stands for a wave file: its wave project is converted into a
// numbered temporary file of the VIP, which then plays the result instead.
int ChangeVipSampleRate(ProjektInfo* vip) {
  ProjektInfo* wave = GetVipWaveProject(vip);
  if (!wave || vip->pi_Length <= 0) return 0;
  int quality = 3;
  LONG newRate = 44100;
  if (!ChangeSampleRateDialog(vip, &quality, &newRate)) return 0;
  // The whole VIP, as one wave project to convert.
  vip->pi_RangeInfo.ri_Left = 0;
  vip->pi_RangeInfo.ri_Right = vip->pi_Length;
  ProjektInfo* source = nullptr;
  if (!PrepareVipRangeForEdit(vip, 0x6, &source, nullptr, nullptr, nullptr, 0, vip->pi_Length) || !source) return 0;
  // The first temporary file of the VIP that no open project and no file
  // has yet.
  char path[MAX_PATH] = "";
  // A name that is taken empties path again, so the loop ends at the first free number: with 0 and
  // 1 taken it stops holding number 2. When all ten are taken, path stays empty and the command
  // gives up.
  for (LONG n = 0; n < 10 && !path[0]; ++n) {
    MakeVipTempFileName(vip, path, n);
    char name[MAX_PATH];
    GetFileNamePart(path, name);
    if (FindProject(name, FIND_WAVE, 0, nullptr) || GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) path[0] = '\0';
  }
  if (!path[0]) return 0;
  char base[MAX_PATH];
  GetFileNamePart(path, base);
  char folder[MAX_PATH];
  // The folder is the path without its file name, separator included; it is created before the
  // conversion, which puts its file there.
  host::CopyBounded(folder, sizeof folder, std::string(path, std::strlen(path) - std::strlen(base)).c_str());
  CreateDirectoryPath(folder);
  source->pi_RangeInfo.ri_Left = 0;
  source->pi_RangeInfo.ri_Right = source->pi_Length;
  // A stop left over from an earlier operation would otherwise end this conversion before its
  // first channel and delete the result.
  g_KeepRunning = 1;
  ProjektInfo* made = ConvertAtQuality(source, newRate, quality, base, folder);
  if (!made) return 0;
  // A RAM result needs no file. Saving comes before the VIP's objects are removed, so a failed
  // save returns with that step not yet taken.
  if (!IsRamProject(made) && !SaveProject(made, 0, 0, 0, 0)) {
    CloseAndDeleteProject(made);
    return 0;
  }
  ClearWaveProjectModified(made);
  // The VIP plays the result from its start at the result's rate.
  SetProjectSampleRate(vip, made->pi_Rate);
  SampleInfo* first = FirstEntry<SampleInfo>(&vip->pi_Channels);
  // The old content goes first, then the VIP takes the new length, and only then is the result
  // inserted at frame 0.
  DeleteTimeFromTrack(vip, first, 0, vip->pi_Length, 0);
  vip->pi_Length = made->pi_Length;
  // InsertWaveObjects has no parameter for the wave project: the result is named here as the
  // current one, with its range set to its whole length. The range is emptied again after the
  // call.
  if (g_GlobalInfo) g_GlobalInfo->gi_CurrentWaveProject = made;
  made->pi_SelectedRange = nullptr;
  made->pi_RangeInfo.ri_Left = 0;
  made->pi_RangeInfo.ri_Right = made->pi_Length;
  PlayListEntry* o =
      InsertWaveObjects(vip, 0, 0, kDefaultObjectColour1, kDefaultObjectColour2, 0, nullptr, 0, nullptr, 1);
  made->pi_RangeInfo.ri_Left = made->pi_RangeInfo.ri_Right = 0;
  vip->pi_RangeInfo.ri_Left = 0;
  vip->pi_RangeInfo.ri_Right = vip->pi_Length;
  ++vip->pi_Changes;
  UpdateProjectStatusText(vip);
  SaveUndoSnapshot(vip, 592, 0, 0);
  UpdateProjectViews(vip, 0);
  return o ? 1 : 0;
}

}  // namespace

// Sends a VIP that stands for a wave file to its own routine. For a wave project it asks for rate,
// quality and file name in turn, and nothing is converted until all are settled.
int ChangeSampleRate(ProjektInfo* project) {
  if (project && IsValidVip(project) && (project->pi_Status & PS_STANDS_FOR_WAVE)) return ChangeVipSampleRate(project);
  if (!project || !IsValidWaveProject(project) || project->pi_Length <= 0) return 0;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (first && first->si_Bits <= 8) {
    MessageBoxText(LoadResString(21417, "This function is only available with 16-bit-projects! Convert the project first "
                                        "to 16 Bit!\n(Menu Special / Change Bit Resolution...)"),
                   MB_OK);
    return 0;
  }
  int quality = 3;
  LONG newRate = 44100;
  if (!ChangeSampleRateDialog(project, &quality, &newRate)) return 0;
  const bool ram = IsRamProject(project);
  char stem[MAX_PATH];
  GetFileNamePart(project->pi_Name, stem);
  *const_cast<char*>(FindExtension(stem)) = '\0';
  char name[MAX_PATH];
  // The rate is cut to whole kilohertz: "take" at 44100 suggests "take_44KHz", and at 22050
  // "take_22KHz".
  host::CopyBounded(name, sizeof name, (std::string(stem) + "_" + std::to_string(newRate / 1000) + "KHz").c_str());
  char folder[MAX_PATH];
  host::CopyBounded(folder, sizeof folder, project->pi_Folder);
  std::string path;
  // Left only by cancelling the file dialog or by an accepted name; after a refusal the dialog
  // opens again with the folder and name chosen last.
  for (;;) {
    if (!FileOpenDialog(311, folder, name, GetProjectFileFilter(project))) return 0;
    char full[MAX_PATH];
    MakePath(folder, name, full);
    path = full;
    // Compared without regard to extension, since the project and its samples share a stem:
    // choosing "take.wav" for the project "take.HDP" would hit the source itself.
    if (SamePath(path, (std::string(project->pi_Folder) + project->pi_Name).c_str())) {
      MessageBoxText(LoadResString(1564, "Cannot import a wave file as HD-project with the same path and file name! "
                                         "Open the wave file with the menu File->Open..->Wave, or choose another "
                                         "file name."),
                     MB_OK);
      continue;
    }
    // The project's own file and its samples beside it.
    std::string stemPath = path.substr(0, path.size() - std::strlen(FindExtension(path.c_str())));
    // Whatever extension was chosen is replaced by the one for the project's storage, so
    // "take_48KHz.wav" becomes "take_48KHz.HDP" for a hard-disk project.
    const std::string own = stemPath + (ram ? ".RAP" : ".HDP");
    if (GetFileAttributes(own.c_str()) != INVALID_FILE_ATTRIBUTES) {
      char text[MAX_PATH + 64];
      std::snprintf(text, sizeof text, LoadResString(607, "The project\n%s\nalready exist!"), own.c_str());
      if (!TwoReq(text, 333, 21368, nullptr)) continue;
      // Only after the user agrees are the old project file and the wave file of the same stem
      // removed; declining leads back to the file dialog.
      DeleteFile(own.c_str());
      DeleteFile((stemPath + ".WAV").c_str());
    }
    path = own;
    break;
  }
  char base[MAX_PATH];
  GetFileNamePart(path.c_str(), base);
  char chosenFolder[MAX_PATH];
  host::CopyBounded(chosenFolder, sizeof chosenFolder, path.substr(0, path.size() - std::strlen(base)).c_str());
  g_KeepRunning = 1;
  ProjektInfo* made = ConvertAtQuality(project, newRate, quality, base, chosenFolder);
  if (!made) return 0;
  // A hard-disk result is saved before it gets a window, and deleted when that fails; a RAM result
  // stays unsaved.
  if (!ram && !SaveProject(made, 0, 0, 0, 0)) {
    CloseAndDeleteProject(made);
    return 0;
  }
  CreateProjectWindow(made);
  return 1;
}
