/*
 * Synthesizes SMPTE linear time code as a two-level audio signal and writes it into a new mono
 * 16-bit wave project. The dialog procedure edits one settings object that lives for the program
 * run; SmpteGeneratorDialog then checks it, settles the file name, creates the project and hands
 * over to WriteLtcToProject. That function pulls the signal from LtcEncoder in blocks of one
 * second, and the encoder works from samples to half bits to 80-bit frames. Writing goes on only
 * while g_KeepRunning is nonzero, so the flag must be set beforehand.
 */
#include "trelvo/app/SmpteGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ProjectFolders.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/store/FileDialogs.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/FloatBlocks.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VPointer.h"

namespace {

// One row per encoder type. A frame has 80 bits of two halves each, so halfBitRate is
// framesPerSecond * 160: 25 frames give 4000. The slow rows keep the nominal 30 frames, since Fill
// stretches their second through the sample rate.
struct TypeRow {
  int framesPerSecond;
  int halfBitRate;
  bool slow;  // 29.97: a time-code second lasts 1000/999 seconds
  bool drop;
};
// The position of a row is the type number LtcTypeOfCode returns, and the constructor clamps to
// 0..5; moving or adding a row affects both.
constexpr TypeRow kTypes[] = {
    {24, 3840, false, false}, {25, 4000, false, false}, {30, 4800, false, false},
    {30, 4800, false, true},  {30, 4800, true, false},  {30, 4800, true, true},
};

}  // namespace

// Codes 28 and 29 are 29.97 frames without and with drop, 30 and 31 the same at a true 30. An
// unknown code falls back to 25 frames, so the result is a valid index into kTypes.
int LtcTypeOfCode(int code) {
  switch (code) {
    case 24: return 0;
    case 30: return 2;
    case 31: return 3;
    case 28: return 4;
    case 29: return 5;
    default: return 1;
  }
}

// Stores the start time, rate and levels. The derived rates and the first encoded frame come from
// Fill with continueFlag 0, which therefore has to be the first call.
LtcEncoder::LtcEncoder(int type, int rate, int frames, int seconds, int minutes, int hours, uint8_t high, uint8_t low)
    : type_(std::clamp(type, 0, 5)), rate_(rate), high_(high), low_(low), frames_(frames), hours_(hours),
      seconds_(seconds), minutes_(minutes) {}

void LtcEncoder::Fill(int continueFlag, uint8_t* buffer, int count) {
  if (!continueFlag) {
    const TypeRow& t = kTypes[type_];
    // A larger count of samples per time-code second slows the code down: 44100 becomes 44144 for
    // the slow types, which turns 30 frames per second into 29.97.
    effectiveRate_ = t.slow ? static_cast<int>(std::lround(rate_ * 1.001001001001001)) : rate_;
    halfBitRate_ = t.halfBitRate;
    BuildFrame();
    level_ = high_;
    sampleCounter_ = 0;
    halfBitCounter_ = 0;
  }
  for (int i = 0; i < count; ++i) buffer[i] = NextSample();
}

// Compares the sample and half-bit positions by cross-multiplying, so nothing is lost to rounding.
// At 48000 Hz and 4000 half bits per second, the first change comes at sampleCounter_ 13, as 4000
// * 13 exceeds 1 * 48000. The restart of both counters every time-code second keeps the products
// within 32 bits: 4800 * 384384 is about 1.85 billion.
uint8_t LtcEncoder::NextSample() {
  const uint32_t next = static_cast<uint32_t>(halfBitCounter_ + 1) * static_cast<uint32_t>(effectiveRate_);
  const uint32_t now = static_cast<uint32_t>(halfBitRate_) * static_cast<uint32_t>(sampleCounter_);
  if (next < now) AdvanceHalfBit();
  ++sampleCounter_;
  return level_;
}

// Biphase mark coding: the level changes at the start of each bit, and a 1 changes it again in the
// middle. An odd n is the middle of a bit, an even n the start of the next.
void LtcEncoder::AdvanceHalfBit() {
  const int n = ++halfBitCounter_;
  auto toggle = [this] { level_ = level_ == high_ ? low_ : high_; };
  if (n % 2) {
    // The middle of bit k: a 1 changes the level once more.
    const int k = (n % 160) / 2;
    // Bits leave each byte lowest first: n = 55 gives k = 27, which is bit 3 of frame_[3].
    if (frame_[k / 8] & (1 << (k % 8))) toggle();
  } else {
    toggle();
    // 160 half bits make a frame. The next one is built right here because the following half bit
    // already reads its bit 0.
    if (n % 160 == 0) NextFrame();
  }
}

void LtcEncoder::NextFrame() {
  const TypeRow& t = kTypes[type_];
  if (++frames_ >= t.framesPerSecond) {
    frames_ = 0;
    // Each time-code second starts its counts anew, so rounding never adds up.
    sampleCounter_ = 1;
    // The sample counter restarts at 1 because the sample now being made is already the first of
    // the new second. At 25 frames and 48000 Hz, every second after the first thus gets exactly
    // 48000 samples.
    halfBitCounter_ = 0;
    if (++seconds_ >= 60) {
      seconds_ = 0;
      if (++minutes_ >= 60) {
        minutes_ = 0;
        if (++hours_ >= 24) hours_ = 0;
      }
      // Drop types leave out the numbers 0 and 1 at a new minute that is no multiple of ten:
      // 00:00:59:29 is followed by 00:01:00:02, but 00:09:59:29 by 00:10:00:00. The test needs the
      // minute after its carry.
      if (t.drop && minutes_ % 10 != 0) frames_ = 2;
    }
  }
  BuildFrame();
}

// Each time field takes two bytes, units then tens, as decimal digits in the low four bits; the
// high four bits stay 0.
void LtcEncoder::BuildFrame() {
  auto b = [](int v) { return static_cast<uint8_t>(v & 0xFF); };
  frame_[0] = b(frames_ % 10);
  frame_[1] = b((frames_ / 10) & 3);
  frame_[2] = b(seconds_ % 10);
  frame_[3] = b((seconds_ / 10) & 7);
  frame_[4] = b(minutes_ % 10);
  frame_[5] = b((minutes_ / 10) & 7);
  frame_[6] = b(hours_ % 10);
  frame_[7] = b((hours_ / 10) & 3);
  // The LTC sync word, which reads 0011 1111 1111 1101 in sending order. Its twelve ones in a row
  // cannot occur among the digits, whose high bits are 0.
  frame_[8] = 0xFC;
  frame_[9] = 0xBF;
  // Makes the number of ones even, so that a frame has an even number of level changes and each
  // frame starts at the same level. At 00:00:00:00 the sync word alone has 13 ones, so the bit is
  // set. All ten bytes must be filled first.
  if (FrameParity()) frame_[3] |= 0x08;
}

// XORs the ten bytes into one and folds that onto its lowest bit, which is 1 for an odd number of
// ones.
int LtcEncoder::FrameParity() const {
  uint8_t x = 0;
  for (uint8_t v : frame_) x ^= v;
  x ^= static_cast<uint8_t>(x >> 4);
  x ^= static_cast<uint8_t>(x >> 2);
  return (x ^ (x >> 1)) & 1;
}

// Returns true when the time was already valid, false when something was changed: with code 24,
// frame 29 becomes 23.
bool ClampSmpteStart(int code, int* hours, int* minutes, int* seconds, int* frames) {
  const TypeRow& t = kTypes[LtcTypeOfCode(code)];
  const int given[4] = {*hours, *minutes, *seconds, *frames};
  *hours = std::clamp(*hours, 0, 23);
  *minutes = std::clamp(*minutes, 0, 59);
  *seconds = std::clamp(*seconds, 0, 59);
  *frames = std::clamp(*frames, 0, t.framesPerSecond - 1);
  // Works on the clamped values, so it comes last: with a drop code, 00:01:00:00 becomes
  // 00:01:00:02.
  if (t.drop && *seconds == 0 && *minutes % 10 != 0 && *frames < 2) *frames = 2;
  return given[0] == *hours && given[1] == *minutes && given[2] == *seconds && given[3] == *frames;
}

// The total counts samples. A result of 0 after a stop leaves a partly written project, which the
// caller has to remove.
int WriteLtcToProject(ProjektInfo* project, LONG total, int code, LONG rate, int frames, int seconds, int minutes,
                      int hours) {
  SampleInfo* si = project ? FirstEntry<SampleInfo>(&project->pi_Channels) : nullptr;
  if (!si || rate <= 0 || total < 0) return 0;
  // A time code the counter could never reach is not written.
  ClampSmpteStart(code, &hours, &minutes, &seconds, &frames);
  LtcEncoder encoder(LtcTypeOfCode(code), rate, frames, seconds, minutes, hours, 0xC0, 0x40);
  std::vector<uint8_t> levels(static_cast<size_t>(rate));
  std::vector<float> block(static_cast<size_t>(rate));
  ProgressTracker progress;
  progress.Start(0, std::max<LONG>(0, total / rate - 1), 17, 0);
  LONG written = 0;
  for (LONG i = 0; written < total && g_KeepRunning.load(); ++i) {
    // The last block may be short: 100000 samples at 44100 Hz go out as 44100, 44100 and 11800.
    const LONG n = std::min(total - written, rate);
    encoder.Fill(i == 0 ? 0 : 1, levels.data(), n);
    // 0xC0 and 0x40 as signed bytes times 256: -16384 and +16384.
    LONG converted = 0;
    for (; converted < n && g_KeepRunning.load(); ++converted)
      block[static_cast<size_t>(converted)] = static_cast<float>(static_cast<int8_t>(levels[static_cast<size_t>(converted)]) * 256);
    FloatBlockWrite w;
    w.first = si;
    w.writeEnd = total;
    // A stop during the conversion leaves converted below n, and only the finished samples are
    // passed on.
    w.endFrame = converted;
    w.start = written;
    w.mono = 1;
    w.dither = 0;  // the two levels exactly, clipped
    WriteBlockFromFloat(block.data(), w);
    written += n;
    progress.Update(i);
  }
  progress.Stop();
  return g_KeepRunning.load() ? 1 : 0;
}

namespace {

enum : int {
  IDD_SMPTE_GENERATOR = 364,
  IDC_SMPTE_HOURS = 531,
  IDC_SMPTE_MINUTES = 532,
  IDC_SMPTE_SECONDS = 533,
  IDC_SMPTE_FRAMES = 535,
  IDC_SMPTE_SAMPLES = 523,
  IDC_SMPTE_MILLIS = 524,
  IDC_SMPTE_LENGTH = 525,
  IDC_SMPTE_RATE = 519,
  IDC_SMPTE_44 = 520,
  IDC_SMPTE_48 = 521,
  IDC_SMPTE_96 = 522,
  IDC_SMPTE_HELP = 57670,
};
// Position i ties a button to its code in kFrameCodes and its label in RegisterTemplate, so the
// three lists must keep the same order.
constexpr int kFrameRadios[] = {526, 527, 534, 530, 529, 528};
constexpr int kFrameCodes[] = {24, 25, 28, 29, 30, 31};

// The settings of the program run.
struct SmpteSettings {
  bool set = false;
  float length = 0.0f;  // samples
  int code = 25;
  LONG rate = 44100;
  int hours = 0, minutes = 0, seconds = 0, frames = 0;
};
// The dialog procedure writes straight into this object, so entries made before a Cancel stay as
// well.
SmpteSettings gSmpte;
int gShownFps = 25;  // the frame rate of the SMPTE length text while the dialog is open

// Has to run before DialogBoxParam asks for the template; later calls do nothing. The order of the
// items is also the tab order.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD tab = WS_TABSTOP | WS_VISIBLE;
    const DWORD edit = ES_RIGHT | WS_BORDER | ES_AUTOHSCROLL | tab;
    const DWORD radio = BS_AUTORADIOBUTTON | tab;
    const DWORD label = SS_LEFT | WS_VISIBLE;
    host::DialogResource d = host::MakeDialogResource(IDD_SMPTE_GENERATOR, "Dialog", host::kModalDialogStyle, 292, 156);
    d.items.push_back({"BUTTON", "SMPTE Frames", -1, 7, 4, 130, 92, BS_GROUPBOX | WS_VISIBLE});
    const char* names[] = {"24 Frames/s", "25 Frames/s", "29.97 Frames/s ", "29.97 Frames/s drop", "30 Frames/s ",
                           "30 Frames/s drop"};
    // WS_GROUP on the first button opens the radio group and the next item with that style, the
    // hours field, ends it. This keeps the frame buttons apart from the sample rate buttons.
    for (int i = 0; i < 6; ++i)
      d.items.push_back({"BUTTON", names[i], kFrameRadios[i], 14, static_cast<short>(16 + 13 * i), 116, 10,
                         static_cast<DWORD>(radio | (i == 0 ? WS_GROUP : 0))});
    d.items.push_back({"BUTTON", "SMPTE Start", -1, 143, 4, 142, 46, BS_GROUPBOX | WS_VISIBLE});
    const char* starts[] = {"Hours:", "Minutes:", "Seconds:", "Frames:"};
    const int startIds[] = {IDC_SMPTE_HOURS, IDC_SMPTE_MINUTES, IDC_SMPTE_SECONDS, IDC_SMPTE_FRAMES};
    for (int i = 0; i < 4; ++i) {
      d.items.push_back({"STATIC", starts[i], -1, static_cast<short>(150 + 34 * i), 16, 32, 8, label});
      d.items.push_back({"EDIT", "", startIds[i], static_cast<short>(150 + 34 * i), 28, 28, 13,
                         static_cast<DWORD>(edit | (i == 0 ? WS_GROUP : 0))});
    }
    d.items.push_back({"BUTTON", "Lenght ", -1, 143, 52, 142, 62, BS_GROUPBOX | WS_VISIBLE});
    const char* lengths[] = {"Samples:", "Millisec.:", "SMPTE:"};
    const int lengthIds[] = {IDC_SMPTE_SAMPLES, IDC_SMPTE_MILLIS, IDC_SMPTE_LENGTH};
    for (int i = 0; i < 3; ++i) {
      d.items.push_back({"STATIC", lengths[i], -1, 150, static_cast<short>(64 + 16 * i), 40, 8, label});
      d.items.push_back({"EDIT", "", lengthIds[i], 196, static_cast<short>(62 + 16 * i), 82, 13,
                         static_cast<DWORD>(edit | (i == 2 ? ES_READONLY : 0) | (i == 0 ? WS_GROUP : 0))});
    }
    d.items.push_back({"BUTTON", "Sample Rate", -1, 7, 98, 130, 52, BS_GROUPBOX | WS_VISIBLE});
    d.items.push_back({"EDIT", "", IDC_SMPTE_RATE, 14, 110, 50, 13, edit | ES_NUMBER | WS_GROUP});
    d.items.push_back({"BUTTON", "&44.1 kHz", IDC_SMPTE_44, 72, 110, 60, 10, radio | WS_GROUP});
    d.items.push_back({"BUTTON", "4&8 kHz", IDC_SMPTE_48, 72, 123, 60, 10, radio});
    d.items.push_back({"BUTTON", "&96 kHz", IDC_SMPTE_96, 72, 136, 60, 10, radio});
    d.items.push_back({"BUTTON", "&OK", IDOK, 143, 134, 44, 14, BS_DEFPUSHBUTTON | tab | WS_GROUP});
    d.items.push_back({"BUTTON", "&Cancel", IDCANCEL, 191, 134, 44, 14, BS_PUSHBUTTON | tab});
    d.items.push_back({"BUTTON", "&Help...", IDC_SMPTE_HELP, 239, 134, 46, 14, BS_PUSHBUTTON | tab});
    host::RegisterDialog(nullptr, d);
  });
}

// Reads at most ten characters and cuts off a fraction. An empty field gives 0, and "12x" gives
// 12.
LONG ReadNumber(HWND dialog, int id) {
  char text[11] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  return static_cast<LONG>(std::strtod(text, nullptr));
}

// The field named by except is left as typed; 0 rewrites them all. The SMPTE text is derived only,
// hence always refreshed.
void ShowLengths(HWND dialog, int except) {
  const double samples = gSmpte.length;
  const double ms = gSmpte.rate > 0 ? samples * 1000.0 / gSmpte.rate : 0.0;
  char text[64];
  if (except != IDC_SMPTE_SAMPLES) {
    std::snprintf(text, sizeof text, "%.0f", samples);
    SetDlgItemText(dialog, IDC_SMPTE_SAMPLES, text);
  }
  if (except != IDC_SMPTE_MILLIS) {
    std::snprintf(text, sizeof text, "%.0f", ms);
    SetDlgItemText(dialog, IDC_SMPTE_MILLIS, text);
  }
  const long total = static_cast<long>(ms);
  // Scales the milliseconds left over to frames, rounding down: 1500 ms at 25 frames show as
  // 00:00:01:12.
  const long frames = static_cast<long>((total % 1000) * gShownFps / 1000);
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld:%02ld", total / 3600000, total / 60000 % 60, total / 1000 % 60,
                frames);
  SetDlgItemText(dialog, IDC_SMPTE_LENGTH, text);
}

// The start time fields, two digits each.
void ShowStart(HWND dialog) {
  const int values[] = {gSmpte.hours, gSmpte.minutes, gSmpte.seconds, gSmpte.frames};
  const int ids[] = {IDC_SMPTE_HOURS, IDC_SMPTE_MINUTES, IDC_SMPTE_SECONDS, IDC_SMPTE_FRAMES};
  char text[32];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(text, sizeof text, "%02ld", static_cast<long>(values[i]));
    SetDlgItemText(dialog, ids[i], text);
  }
}

void ShowAll(HWND dialog) {
  for (int i = 0; i < 6; ++i)
    CheckDlgButton(dialog, kFrameRadios[i], kFrameCodes[i] == gSmpte.code ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_SMPTE_44, gSmpte.rate == 44100 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_SMPTE_48, gSmpte.rate == 48000 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_SMPTE_96, gSmpte.rate == 96000 ? BST_CHECKED : BST_UNCHECKED);
  char text[32];
  // With "%.d" a rate of 0 prints as an empty text, which ReadNumber turns back into 0.
  std::snprintf(text, sizeof text, "%.d", static_cast<int>(gSmpte.rate));
  SetDlgItemText(dialog, IDC_SMPTE_RATE, text);
  ShowStart(dialog);
  ShowLengths(dialog, 0);
}

INT_PTR CALLBACK SmpteProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      ShowAll(dialog);
      // The length is what is set most often.
      SetFocus(GetDlgItem(dialog, IDC_SMPTE_SAMPLES));
      SendDlgItemMessage(dialog, IDC_SMPTE_SAMPLES, EM_SETSEL, 0, -1);
      // FALSE keeps the dialog manager from moving the focus set above.
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      for (int i = 0; i < 6; ++i)
        if (id == kFrameRadios[i] && code == BN_CLICKED) {
          gSmpte.code = kFrameCodes[i];
          // Frames the new rate does not count are brought into it.
          if (!ClampSmpteStart(gSmpte.code, &gSmpte.hours, &gSmpte.minutes, &gSmpte.seconds, &gSmpte.frames))
            ShowStart(dialog);
          return TRUE;
        }
      if (code == BN_CLICKED && (id == IDC_SMPTE_44 || id == IDC_SMPTE_48 || id == IDC_SMPTE_96)) {
        gSmpte.rate = id == IDC_SMPTE_44 ? 44100 : id == IDC_SMPTE_48 ? 48000 : 96000;
        char text[32];
        std::snprintf(text, sizeof text, "%.d", static_cast<int>(gSmpte.rate));
        SetDlgItemText(dialog, IDC_SMPTE_RATE, text);
        // The length in samples stays and the time changes: 26460000 samples are 600000 ms at
        // 44100 Hz but 551250 ms at 48000 Hz.
        ShowLengths(dialog, 0);
        return TRUE;
      }
      if (id == IDC_SMPTE_RATE && code == EN_CHANGE) {
        // Runs at every keystroke, so the rate can be a half-typed number or 0 here; its range is
        // checked after OK.
        gSmpte.rate = ReadNumber(dialog, IDC_SMPTE_RATE);
        return TRUE;
      }
      if (code == EN_KILLFOCUS) {
        int* field = id == IDC_SMPTE_HOURS     ? &gSmpte.hours
                     : id == IDC_SMPTE_MINUTES ? &gSmpte.minutes
                     : id == IDC_SMPTE_SECONDS ? &gSmpte.seconds
                     : id == IDC_SMPTE_FRAMES  ? &gSmpte.frames
                                               : nullptr;
        if (field) {
          *field = static_cast<int>(ReadNumber(dialog, id));
          // Out of range, the start is brought into it and shown as it will be written.
          ClampSmpteStart(gSmpte.code, &gSmpte.hours, &gSmpte.minutes, &gSmpte.seconds, &gSmpte.frames);
          ShowStart(dialog);
          return TRUE;
        }
        if (id == IDC_SMPTE_SAMPLES) {
          gSmpte.length = static_cast<float>(std::max<LONG>(0, ReadNumber(dialog, id)));
          ShowLengths(dialog, id);
          return TRUE;
        }
        if (id == IDC_SMPTE_MILLIS) {
          gSmpte.length = static_cast<float>(std::max<LONG>(0, ReadNumber(dialog, id))) * static_cast<float>(gSmpte.rate) / 1000.0f;
          ShowLengths(dialog, id);
          return TRUE;
        }
        // Must return before the OK test below: with the focus on the OK button, the message sent
        // there carries IDOK itself and would otherwise repeat without end.
        return FALSE;
      }
      if (id == IDC_SMPTE_HELP) {
        PostMessage(GetMainFrameWindow(), WM_COMMAND, IDC_SMPTE_HELP, 0);
        return TRUE;
      }
      if (id == IDOK || id == IDCANCEL) {
        // The fields a user typed into last are taken as they stand.
        if (id == IDOK) SendMessage(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(GetFocus()), EN_KILLFOCUS), 0);
        EndDialog(dialog, id);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace

int SmpteGeneratorDialog(ProjektInfo* project) {
  RegisterTemplate();
  if (!gSmpte.set) {
    gSmpte = SmpteSettings{};
    gSmpte.set = true;
    gSmpte.length = 600.0f * static_cast<float>(gSmpte.rate);
  }
  // A VIP project's rate replaces the remembered one at each opening.
  if (project && project->pi_Type == PROJECT_VIP && project->pi_Rate > 0) gSmpte.rate = project->pi_Rate;
  gShownFps = gSmpte.code == 24 ? 24 : gSmpte.code == 25 ? 25 : 30;
  if (DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_SMPTE_GENERATOR), GetMainFrameWindow(), SmpteProc,
                     0) != IDOK)
    return 0;
  const LONG total = static_cast<LONG>(gSmpte.length);
  if (gSmpte.rate < 1000 || gSmpte.rate > 384000 || total < 1) {
    MessageBoxText("The length or the sample rate is out of range.", MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  // The name of the new hard-disk project, in the folder of the calling
  // project's hard-disk projects (the audio folder when none is set).
  char folder[MAX_PATH];
  const char* hd = GetProjectFolder(24, project, nullptr);
  host::CopyBounded(folder, sizeof folder, hd && hd[0] ? hd : GetAudioFolder());
  char name[MAX_PATH] = "SMPTEGENERATOR";
  MakeUniqueProjectName(nullptr, name, folder, ".WAV");
  std::string own;
  // Repeats until the name is free or the user agrees to replace the old project; cancelling the
  // file dialog leaves with nothing created.
  for (;;) {
    if (!FileOpenDialog(311, folder, name, 21265)) return 0;
    char full[MAX_PATH];
    MakePath(folder, name, full);
    std::string path = full;
    own = path.substr(0, path.size() - std::strlen(FindExtension(path.c_str()))) + ".HDP";
    if (GetFileAttributes(own.c_str()) == INVALID_FILE_ATTRIBUTES) break;
    char text[MAX_PATH + 64];
    std::snprintf(text, sizeof text, LoadResString(607, "The project\n%s\nalready exist!"), own.c_str());
    if (TwoReq(text, 333, 21368, nullptr)) {
      DeleteFile(own.c_str());
      DeleteFile((own.substr(0, own.size() - 4) + ".WAV").c_str());
      break;
    }
  }
  char base[MAX_PATH];
  GetFileNamePart(own.c_str(), base);
  ProjectParams p{};
  p.pp_Kind = PROJECT_WAVE;
  p.pp_Channels = 1;
  p.pp_Rate = gSmpte.rate;
  p.pp_Tempo = 120.0;
  p.pp_Resolution = 384;
  p.pp_Sample.sp_Length = total;
  p.pp_Sample.sp_Bits = 16;
  p.pp_Sample.sp_CreationFlags = SI_FILE | SI_WAV_FILE | SI_ONE_CHANNEL;
  host::CopyBounded(p.pp_Name, sizeof p.pp_Name, base);
  // The folder is what stands before the file name, so base has to be the exact tail of own.
  host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, own.substr(0, own.size() - std::strlen(base)).c_str());
  ProjektInfo* made = CreateProjekt(&p);
  if (!made) {
    MessageBoxText("Could not open new project", MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  made->pi_Rate = gSmpte.rate;
  // A 0 left from an earlier stop would end the writing loop before its first block.
  g_KeepRunning = 1;
  if (!WriteLtcToProject(made, total, gSmpte.code, gSmpte.rate, gSmpte.frames, gSmpte.seconds, gSmpte.minutes,
                         gSmpte.hours)) {
    // After a stop the flag is still 0, and it is set again so that the stop does not outlast this
    // run.
    g_KeepRunning = 1;
    CloseAndDeleteProject(made);
    return 0;
  }
  // The length is entered only after the signal is complete, and before the overview data is built
  // and the project saved.
  made->pi_Length = total;
  ++made->pi_Changes;
  BuildProjectSubSamples(made, 0, total);
  if (!SaveProject(made, 0, 0, 0, 0)) {
    CloseAndDeleteProject(made);
    return 0;
  }
  // The window comes last, so the failure paths above have only the project to remove.
  CreateProjectWindow(made);
  return 1;
}
