// The bouncing dialog's choices as the profile keeps them, and its "Save in
// new Format" form: a VIP (a wave file edited as objects, mostly) rendered
// into a new wave project of other channels or another sample width.
#include <algorithm>
#include <mutex>

#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/TransportCommands.h"
#include "trelvo/arrange/Bounce.h"
#include "trelvo/engine/ProjectRender.h"
#include "trelvo/arrange/ObjectCopy.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// Profile bits of the choices.
enum : DWORD {
  // The prefix names the settings word a bit lives in: F1 is Flags, F2 Flags2, F3 Flags3 and F4
  // Flags4. The same value in two words means different things, so a bit must be tested against
  // its own word.
  F1_WHOLE_PROJECT = 0x20,
  // The same bit as BOUNCE_FLAGS_MAX_AMPLITUDE in Bounce.h, so the two values have to change
  // together.
  F1_MAX_AMPLITUDE = 0x10,
  F2_TO_LAST_OBJECT = 0x400000,
  F2_NEW_OBJECT = 0x40,
  F2_REPLACE_OBJECTS = 0x4000,
  F2_NEW_VIP = 0x80,
  F3_ONLY_MARKED_TRACKS = 0x4000000,
  // Stereo has no bit of its own: it is the state with mono, left and right all clear.
  F3_MONO_MIX = 0x800000,
  F3_LEFT = 0x1000000,
  F3_RIGHT = 0x2000000,
  F4_8BIT = 0x01,
  F4_24BIT = 0x02,
  F4_FLOAT = 0x04,
  // Covers the three width bits (1 + 2 + 4 = 7). 16 bit is stored as none of them, so clearing the
  // mask alone selects it.
  F4_WIDTH_MASK = 0x07,
};

// An empty range, left equal to right, counts as a cursor. The edges may be in either order, so
// whoever uses them as a span has to sort them first.
bool HasMarkedRange(const ProjektInfo* p) { return p->pi_RangeInfo.ri_Left != p->pi_RangeInfo.ri_Right; }

// Walks every object of every track, whatever the track's state, and keeps the greatest end.
// Without objects the result is 0, which the caller must not take for a usable span.
LONG LastObjectEndOf(ProjektInfo* vip) {
  LONG end = 0;
  for (auto* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) end = std::max(end, o->ple_EndZeit);
  return end;
}

// --- the dialog ------------------------------------------------------------------

enum : int {
  IDD_SAVE_IN_NEW_FORMAT = 2166,
  IDC_RANGE_MARKED = 155,
  IDC_RANGE_PROJECT = 156,
  IDC_RANGE_TO_LAST_OBJECT = 157,
  IDC_MAX_AMPLITUDE = 204,
  IDC_EXCLUDE_MASTER = 271,
  IDC_ONLY_MARKED_TRACKS = 1062,
  IDC_ONLY_ACTIVE_TRACK_TEXT = 1063,
  IDC_RESULT_WAVE = 562,
  IDC_RESULT_OBJECT = 151,
  IDC_RESULT_REPLACE = 153,
  IDC_RESULT_VIP = 152,
  IDC_RESULT_GROUP = 150,
  IDC_STEREO = 107,
  IDC_LEFT_ONLY = 964,
  IDC_RIGHT_ONLY = 965,
  IDC_MONO_MIX = 108,
  IDC_8BIT = 106,
  IDC_16BIT = 105,
  IDC_24BIT = 1168,
  IDC_32BIT_FLOAT = 1169,
  IDC_FORMAT_WAVE = 658,
  IDC_FORMAT_MP3 = 680,
  IDC_FORMAT_TEXT = 663,
  IDC_FORMAT_SETTINGS = 659,
  IDC_BOUNCE_HELP = 9,
};

// The position in this array is the BOUNCE_ channel value itself (1 is BOUNCE_LEFT, 3 is
// BOUNCE_MONO_MIX). The dialog procedure stores the index directly, so the order is fixed by the
// enum in Bounce.h.
constexpr int kChannelButtons[] = {IDC_STEREO, IDC_LEFT_ONLY, IDC_RIGHT_ONLY, IDC_MONO_MIX};
// Runs parallel to kWidths: button i stands for kWidths[i], so index 2 is both IDC_24BIT and 24.
constexpr int kWidthButtons[] = {IDC_8BIT, IDC_16BIT, IDC_24BIT, IDC_32BIT_FLOAT};
constexpr int kWidths[] = {8, 16, 24, 32};
// What the form of the dialog does not show.
constexpr int kHiddenInNewFormat[] = {IDC_RANGE_TO_LAST_OBJECT, IDC_ONLY_MARKED_TRACKS, IDC_ONLY_ACTIVE_TRACK_TEXT,
                                      IDC_RESULT_GROUP, IDC_RESULT_WAVE, IDC_RESULT_OBJECT, IDC_RESULT_REPLACE,
                                      IDC_RESULT_VIP, IDC_32BIT_FLOAT};

// Builds the template in memory and registers it once per process, however often the dialog is
// opened. It has to run before DialogBoxParam asks for the template by its number.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Despite its name, group holds no WS_GROUP. That style is added explicitly on the first
    // control of each run of radio buttons, and an automatic radio button clears the others up to
    // the next WS_GROUP control.
    const DWORD tab = WS_TABSTOP | WS_VISIBLE, group = WS_VISIBLE;
    const DWORD radio = BS_AUTORADIOBUTTON | tab, check = BS_AUTOCHECKBOX | tab;
    host::DialogResource d =
        host::MakeDialogResource(IDD_SAVE_IN_NEW_FORMAT, "Save in new Format", host::kModalDialogStyle, 262, 176);
    d.items.push_back({"BUTTON", "Range", -1, 7, 4, 122, 46, BS_GROUPBOX | group});
    d.items.push_back({"BUTTON", "Only marked &range", IDC_RANGE_MARKED, 14, 16, 110, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "Compl&ete Project", IDC_RANGE_PROJECT, 14, 30, 110, 10, radio});
    // Occupies the same place as the button before it, so it is created without WS_VISIBLE. The
    // other controls this form leaves out are treated likewise.
    d.items.push_back({"BUTTON", "From VIP Start to last O&bject End", IDC_RANGE_TO_LAST_OBJECT, 14, 30, 110, 10,
                       BS_AUTORADIOBUTTON});
    // WS_GROUP here ends the run of range buttons, which keeps them separate from the result
    // buttons further down.
    d.items.push_back({"BUTTON", "Calculate maximum &Amplitude ", IDC_MAX_AMPLITUDE, 14, 56, 115, 10,
                       check | WS_GROUP});
    d.items.push_back({"BUTTON", "E&xclude master effects", IDC_EXCLUDE_MASTER, 14, 70, 115, 10, check});
    d.items.push_back({"BUTTON", "Only marked tracks", IDC_ONLY_MARKED_TRACKS, 14, 84, 115, 10, BS_AUTOCHECKBOX});
    d.items.push_back({"STATIC", "Only the active track", IDC_ONLY_ACTIVE_TRACK_TEXT, 14, 84, 115, 10, SS_LEFT});
    d.items.push_back({"BUTTON", "Result", IDC_RESULT_GROUP, 7, 84, 122, 10, BS_GROUPBOX});
    d.items.push_back({"BUTTON", "Only a &Wave Project", IDC_RESULT_WAVE, 14, 84, 110, 10, BS_AUTORADIOBUTTON});
    d.items.push_back({"BUTTON", "New &separate Object in current VIP", IDC_RESULT_OBJECT, 14, 84, 110, 10,
                       BS_AUTORADIOBUTTON});
    d.items.push_back({"BUTTON", "Re&place Objects in current VIP", IDC_RESULT_REPLACE, 14, 84, 110, 10,
                       BS_AUTORADIOBUTTON});
    d.items.push_back({"BUTTON", "New &VIP", IDC_RESULT_VIP, 14, 84, 110, 10, BS_AUTORADIOBUTTON});
    d.items.push_back({"BUTTON", "Format", -1, 7, 98, 122, 50, BS_GROUPBOX | group});
    d.items.push_back({"BUTTON", "Wave", IDC_FORMAT_WAVE, 14, 110, 50, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "MP3", IDC_FORMAT_MP3, 70, 110, 50, 10, BS_AUTORADIOBUTTON | WS_VISIBLE | WS_DISABLED});
    d.items.push_back({"STATIC", "uncompressed", IDC_FORMAT_TEXT, 14, 122, 110, 10, SS_LEFT | group});
    d.items.push_back({"BUTTON", "Format Settings...", IDC_FORMAT_SETTINGS, 14, 132, 80, 12,
                       BS_PUSHBUTTON | WS_VISIBLE | WS_DISABLED});
    d.items.push_back({"BUTTON", "Channels", -1, 135, 4, 120, 64, BS_GROUPBOX | group});
    d.items.push_back({"BUTTON", "Stereo", IDC_STEREO, 142, 16, 108, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "Only Left Channel", IDC_LEFT_ONLY, 142, 28, 108, 10, radio});
    d.items.push_back({"BUTTON", "Only Right Channel", IDC_RIGHT_ONLY, 142, 40, 108, 10, radio});
    d.items.push_back({"BUTTON", "Mono Mixdown", IDC_MONO_MIX, 142, 52, 108, 10, radio});
    d.items.push_back({"BUTTON", "Sample Width", -1, 135, 72, 120, 52, BS_GROUPBOX | group});
    d.items.push_back({"BUTTON", "8 Bit", IDC_8BIT, 142, 84, 108, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "16 Bit", IDC_16BIT, 142, 96, 108, 10, radio});
    d.items.push_back({"BUTTON", "24 Bit", IDC_24BIT, 142, 108, 108, 10, radio});
    d.items.push_back({"BUTTON", "32 Bit Float", IDC_32BIT_FLOAT, 142, 108, 108, 10, BS_AUTORADIOBUTTON});
    // WS_GROUP closes the run of sample width buttons.
    d.items.push_back({"BUTTON", "&OK", IDOK, 91, 156, 50, 14, BS_DEFPUSHBUTTON | tab | WS_GROUP});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 147, 156, 50, 14, BS_PUSHBUTTON | tab});
    d.items.push_back({"BUTTON", "&Help", IDC_BOUNCE_HELP, 203, 156, 50, 14, BS_PUSHBUTTON | tab});
    host::RegisterDialog(nullptr, d);
  });
}

// Checks the button at index on and unchecks the rest. An index of count or more would leave the
// whole set unchecked, so callers limit it beforehand.
void CheckOne(HWND dialog, const int* ids, size_t count, size_t on) {
  for (size_t i = 0; i < count; ++i) CheckDlgButton(dialog, ids[i], i == on ? BST_CHECKED : BST_UNCHECKED);
}

// Works on the caller's BounceOptions through the pointer passed as lParam. The struct fills the
// controls at the start and is written back on OK alone, so Cancel leaves it as it was.
INT_PTR CALLBACK NewFormatProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      // Only WM_INITDIALOG receives the pointer, so it is kept in the dialog's user slot for the
      // later WM_COMMAND.
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      const auto* o = reinterpret_cast<BounceOptions*>(lParam);
      for (int id : kHiddenInNewFormat) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
      // Any range other than the marked one shows as the complete project, since the third button
      // is hidden here.
      CheckDlgButton(dialog, o->range == BOUNCE_RANGE_MARKED ? IDC_RANGE_MARKED : IDC_RANGE_PROJECT, BST_CHECKED);
      CheckDlgButton(dialog, IDC_MAX_AMPLITUDE, o->maxAmplitude ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, IDC_EXCLUDE_MASTER, o->excludeMaster ? BST_CHECKED : BST_UNCHECKED);
      CheckOne(dialog, kChannelButtons, 4, static_cast<size_t>(std::clamp(o->channels, 0, 3)));
      // A width not in the table gives index 4, and the next line then falls back to index 1, 16
      // Bit. A width of 24 gives index 2.
      const size_t width = static_cast<size_t>(std::find(kWidths, kWidths + 4, o->width) - kWidths);
      CheckOne(dialog, kWidthButtons, 4, width < 4 ? width : 1);
      CheckDlgButton(dialog, IDC_FORMAT_WAVE, BST_CHECKED);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK) {
        auto* o = reinterpret_cast<BounceOptions*>(GetWindowLongPtr(dialog, DWLP_USER));
        o->range = IsDlgButtonChecked(dialog, IDC_RANGE_MARKED) == BST_CHECKED ? BOUNCE_RANGE_MARKED
                                                                                : BOUNCE_RANGE_PROJECT;
        o->maxAmplitude = IsDlgButtonChecked(dialog, IDC_MAX_AMPLITUDE) == BST_CHECKED;
        o->excludeMaster = IsDlgButtonChecked(dialog, IDC_EXCLUDE_MASTER) == BST_CHECKED;
        // Both button arrays have four entries, so one loop reads both. If no button of a set is
        // checked, the field keeps the value it came in with.
        for (int i = 0; i < 4; ++i) {
          if (IsDlgButtonChecked(dialog, kChannelButtons[i]) == BST_CHECKED) o->channels = i;
          if (IsDlgButtonChecked(dialog, kWidthButtons[i]) == BST_CHECKED) o->width = kWidths[i];
        }
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      if (id == IDC_BOUNCE_HELP) {
        // Posted rather than sent, so the main window handles the command from the message queue
        // while this dialog stays open.
        PostMessage(GetMainFrameWindow(), WM_COMMAND, 57670, 0);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

BounceOptions InitialBounceOptions(const ProjektInfo* vip, int saveInNewFormat) {
  const ProgramSettings& s = g_Settings;
  BounceOptions o;
  // The whole project bit wins over the last object bit; with neither set the stored choice is the
  // marked range.
  o.range = (s.Flags & F1_WHOLE_PROJECT)     ? BOUNCE_RANGE_PROJECT
            : (s.Flags2 & F2_TO_LAST_OBJECT) ? BOUNCE_RANGE_TO_LAST_OBJECT
                                             : BOUNCE_RANGE_MARKED;
  // The actual selection overrides the profile. With a marked range a stored whole project choice
  // becomes the marked range; with only a cursor, or no VIP, a stored marked range becomes the
  // span to the last object.
  if (vip && HasMarkedRange(vip))
    o.range = BOUNCE_RANGE_MARKED;
  else if (o.range == BOUNCE_RANGE_MARKED)
    o.range = BOUNCE_RANGE_TO_LAST_OBJECT;
  // Must follow the step above, which can produce the value replaced here: no stored bits and no
  // marked range go from marked to last object and then to whole project.
  if (saveInNewFormat && o.range == BOUNCE_RANGE_TO_LAST_OBJECT) o.range = BOUNCE_RANGE_PROJECT;
  o.maxAmplitude = (s.Flags & F1_MAX_AMPLITUDE) != 0;
  // Outside the new format form, master effects start excluded when the stored result puts an
  // object back into the VIP, as a new one or as a replacement.
  o.excludeMaster = !saveInNewFormat && (s.Flags2 & (F2_NEW_OBJECT | F2_REPLACE_OBJECTS));
  o.onlyMarkedTracks = !saveInNewFormat && (s.Flags3 & F3_ONLY_MARKED_TRACKS);
  o.result = BOUNCE_RESULT_WAVE;
  if (!saveInNewFormat) {
    // Later tests win if several bits are set: new VIP over replace over new object.
    // StoreBounceFormatOptions writes at most one of them.
    if (s.Flags2 & F2_NEW_OBJECT) o.result = BOUNCE_RESULT_NEW_OBJECT;
    if (s.Flags2 & F2_REPLACE_OBJECTS) o.result = BOUNCE_RESULT_REPLACE;
    if (s.Flags2 & F2_NEW_VIP) o.result = BOUNCE_RESULT_NEW_VIP;
  }
  o.channels = BOUNCE_STEREO;
  // The same rule for channels: right over left over mono, and stereo when no bit is set.
  if (s.Flags3 & F3_MONO_MIX) o.channels = BOUNCE_MONO_MIX;
  if (s.Flags3 & F3_LEFT) o.channels = BOUNCE_LEFT;
  if (s.Flags3 & F3_RIGHT) o.channels = BOUNCE_RIGHT;
  // 8 bit is tested first. 24 bit is taken over just for the new format form, and everything else
  // opens as 16.
  o.width = (s.Flags4 & F4_8BIT) ? 8 : (saveInNewFormat && (s.Flags4 & F4_24BIT)) ? 24 : 16;
  return o;
}

// Each word is masked before the new bits go in, so unrelated settings sharing the word survive. A
// marked range leaves both range bits clear; a whole project with the amplitude choice puts 0x20 |
// 0x10 = 0x30 into Flags.
void StoreBounceRangeOptions(const BounceOptions& o) {
  ProgramSettings& s = g_Settings;
  s.Flags2 = (s.Flags2 & ~static_cast<DWORD>(F2_TO_LAST_OBJECT)) |
             (o.range == BOUNCE_RANGE_TO_LAST_OBJECT ? DWORD{F2_TO_LAST_OBJECT} : 0);
  s.Flags = (s.Flags & ~static_cast<DWORD>(F1_WHOLE_PROJECT | F1_MAX_AMPLITUDE)) |
            (o.range == BOUNCE_RANGE_PROJECT ? DWORD{F1_WHOLE_PROJECT} : 0) |
            (o.maxAmplitude ? DWORD{F1_MAX_AMPLITUDE} : 0);
  s.Flags3 = (s.Flags3 & ~static_cast<DWORD>(F3_ONLY_MARKED_TRACKS)) |
             (o.onlyMarkedTracks ? DWORD{F3_ONLY_MARKED_TRACKS} : 0);
}

void StoreBounceFormatOptions(const BounceOptions& o) {
  ProgramSettings& s = g_Settings;
  // Indexed by the BOUNCE_RESULT_ value, so the order must follow that enum. Index 0, a wave
  // project, has no bit, and the clamp keeps an odd value inside the table.
  constexpr DWORD results[] = {0, F2_NEW_OBJECT, F2_REPLACE_OBJECTS, F2_NEW_VIP};
  s.Flags2 = (s.Flags2 & ~static_cast<DWORD>(F2_NEW_OBJECT | F2_REPLACE_OBJECTS | F2_NEW_VIP)) |
             results[std::clamp(o.result, 0, 3)];
  // Indexed by the BOUNCE_ channel value: left, right and mono mix are 1, 2 and 3, an order that
  // differs from that of the bit values.
  constexpr DWORD channels[] = {0, F3_LEFT, F3_RIGHT, F3_MONO_MIX};
  s.Flags3 = (s.Flags3 & ~static_cast<DWORD>(F3_MONO_MIX | F3_LEFT | F3_RIGHT)) | channels[std::clamp(o.channels, 0, 3)];
  // A width other than 8, 24 or 32 is stored as no bit, which reads back as 16.
  const DWORD width = o.width == 8 ? DWORD{F4_8BIT} : o.width == 24 ? DWORD{F4_24BIT} : o.width == 32 ? DWORD{F4_FLOAT} : DWORD{0};
  s.Flags4 = (s.Flags4 & ~static_cast<DWORD>(F4_WIDTH_MASK)) | width;
}

ProjektInfo* RunSaveInNewFormat(ProjektInfo* vip, const BounceOptions& options) {
  if (!vip || vip->pi_Type != PROJECT_VIP) return nullptr;
  // 1.-2.
  StoreBounceRangeOptions(options);
  // The range options are already stored at this point, so they persist even when this message
  // ends the bounce; the format options do not.
  if (options.range == BOUNCE_RANGE_MARKED && !HasMarkedRange(vip)) {
    MessageBoxText(LoadResString(21266, "No range marked!"), MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  // 3., 5. The choices are kept for the next time; a plain WAV needs no
  // exporter.
  StoreBounceFormatOptions(options);
  // The whole project is the default span, which the marked range and last object cases then
  // narrow.
  LONG from = 0, to = vip->pi_Length;
  if (options.range == BOUNCE_RANGE_MARKED) {
    // The range can be marked backwards: edges 500 and 200 give the span 200 to 500.
    from = std::min(vip->pi_RangeInfo.ri_Left, vip->pi_RangeInfo.ri_Right);
    to = std::max(vip->pi_RangeInfo.ri_Left, vip->pi_RangeInfo.ri_Right);
  } else if (options.range == BOUNCE_RANGE_TO_LAST_OBJECT) {
    to = LastObjectEndOf(vip);
    // Without an object end above 0 the span would be empty and the render would fail, so the
    // project length is used.
    if (to <= 0) to = vip->pi_Length;
  }
  // 6. Live input would play into the render: its mode goes off, also when
  // only the monitoring switch of the other bounces is on.
  if (g_Settings.Flags & (DWORD{FLAGS_PUNCH_IN} | DWORD{FLAGS_LIVE_INPUT})) SetLiveInputMode(vip, false);
  BounceFormat format;
  // Any width other than 8, 16 or 24 becomes 32, which means float samples in BounceFormat.
  format.bits = options.width == 8 ? 8 : options.width == 16 ? 16 : options.width == 24 ? 24 : 32;
  format.channels = std::clamp(options.channels, 0, 3);
  // The amplitude choice does two jobs: a mix above full scale is scaled down to it, and the peak
  // written is shown after the render.
  format.limitPeak = options.maxAmplitude;
  // The dialog asks what to exclude while the format says what takes part, hence the inversion.
  format.masterStages = !options.excludeMaster;
  char name[64];
  host::CopyBounded(name, sizeof name, vip->pi_Name);
  double peak = 0.0;
  ProjektInfo* w = RenderVipSpanAs(vip, from, to, format, name, &peak);
  if (!w) return nullptr;
  CreateProjectWindow(w);
  if (options.maxAmplitude) ShowPeakMessage(peak);
  return w;
}

ProjektInfo* BounceProject(ProjektInfo* vip, int saveInNewFormat) {
  if (!vip || vip->pi_Type != PROJECT_VIP) return nullptr;
  // Comes before either dialog, because a render returns null while playback runs.
  StopPlayback(1);
  // A track bounce changes the VIP itself, so the VIP is the result as soon as one track was
  // bounced; zero tracks count as nothing done.
  if (!saveInNewFormat) return TrackBouncingDialog(vip) > 0 ? vip : nullptr;
  RegisterTemplate();
  BounceOptions options = InitialBounceOptions(vip, 1);
  // The call returns only once the dialog has closed, so the address of the local options stays
  // valid throughout. A dialog that could not be created also returns something other than IDOK
  // and ends here like Cancel, with nothing stored.
  if (DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_SAVE_IN_NEW_FORMAT), GetMainFrameWindow(),
                     NewFormatProc, reinterpret_cast<LPARAM>(&options)) != IDOK)
    return nullptr;
  return RunSaveInNewFormat(vip, options);
}
