/*
 * Converts the samples of wave projects between integer resolutions of 1 to 16 bits and 32-bit
 * float, and shows the dialogs for the bit resolution and for importing raw files. ConvertProject
 * chooses the way: an unchanged container size is rewritten in place, another size goes into a
 * newly created project. Both ways run each channel through ConvertChannel, which walks the
 * channel and its chain of overviews with one ConvertPass per level, block by block down to
 * ConvertRun. The operations share g_KeepRunning, which must be 1 at the start and ends the loops
 * when it becomes 0. Level values are rescaled after the samples.
 */
#include "trelvo/store/BitConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Modules.h"
#include "host/user/MessageBox.h"
#include "host/user/Dialog.h"
#include "host/user/Resources.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VPointer.h"

namespace {

enum : UINT { kTextConverting = 21305, kTextSaveAs = 21293, kTextWaveFilter = 21265 };

// The last raw-import answer: the preselection of the next dialog.
LONG g_LastImportFormat = 0;

// Arms the Escape query for the life of a long operation.
struct ArmedAbortCheck {
  // The exchange keeps the previous value, so an operation nested in another one gives back an
  // armed state instead of clearing it.
  ArmedAbortCheck() : old(g_AbortCheckArmed.exchange(1)) {}
  ~ArmedAbortCheck() { g_AbortCheckArmed = old; }
  LONG old;
};

// Bytes per sample, used by ConvertRun as the container type: 1 and 2 are integers, 4 is float.
LONG TypeOf(LONG bits) { return BytesForBitResolution(bits); }

// Bits counted for level values: float as 24.
LONG EffectiveBits(LONG bits) { return bits >= 32 ? 24 : bits; }

// Changes the resolution of integer samples by the difference in bits: 100 at 8 bits becomes 100 *
// 256 = 25600 at 16 bits. Source and target may be the same memory when S and T have the same
// size, because each sample is read before its place is written.
template <typename S, typename T>
void ShiftRun(const BYTE* from, BYTE* to, LONG n, int shift) {
  const S* s = reinterpret_cast<const S*>(from);
  T* t = reinterpret_cast<T*>(to);
  for (LONG i = 0; i < n; ++i) {
    const LONG v = s[i];
    // Multiplying avoids a left shift of a negative number. The right shift rounds down, not
    // towards zero: -1 >> 8 stays -1, and 1000 from 16 to 12 bits gives 1000 >> 4 = 62.
    t[i] = static_cast<T>(shift >= 0 ? v * (1L << shift) : v >> -shift);
  }
}

// The factor is 1/128 or 1/32768, so full scale maps to -1.0 up to just below 1.0: 64 in a byte
// and 16384 in a 16-bit sample both give 0.5.
template <typename S>
void ToFloatRun(const BYTE* from, BYTE* to, LONG n, float factor) {
  const S* s = reinterpret_cast<const S*>(from);
  float* t = reinterpret_cast<float*>(to);
  for (LONG i = 0; i < n; ++i) t[i] = static_cast<float>(s[i]) * factor;
}

template <typename T>
void FromFloatRun(const BYTE* from, BYTE* to, LONG n, float scale, float low, float high) {
  const float* s = reinterpret_cast<const float*>(from);
  T* t = reinterpret_cast<T*>(to);
  for (LONG i = 0; i < n; ++i) {
    float v = s[i] * scale;
    // Only NaN differs from itself. It becomes silence, since the limits below would let it
    // through and its cast to an integer is undefined.
    if (v != v) v = 0.0f;
    v = std::trunc(v);
    // The limits come before the cast, because casting a float outside the range of T is
    // undefined.
    t[i] = static_cast<T>(v > high ? high : v < low ? low : v);
  }
}

// Converts n samples of one container pair.
void ConvertRun(const BYTE* from, BYTE* to, LONG n, LONG sourceType, LONG targetType, LONG sourceBits,
                LONG targetBits) {
  // Positive when the resolution grows, negative when it shrinks. It only matters between integer
  // containers; the float cases use fixed factors.
  const int shift = static_cast<int>(targetBits - sourceBits);
  // The type pairs exclude each other, so at most one of these lines runs. A pair not listed
  // leaves the target untouched.
  if (sourceType == 1 && targetType == 1) ShiftRun<signed char, signed char>(from, to, n, shift);
  if (sourceType == 2 && targetType == 2) ShiftRun<SHORT, SHORT>(from, to, n, shift);
  if (sourceType == 1 && targetType == 2) ShiftRun<signed char, SHORT>(from, to, n, shift);
  if (sourceType == 2 && targetType == 1) ShiftRun<SHORT, signed char>(from, to, n, shift);
  if (sourceType == 1 && targetType == 4) ToFloatRun<signed char>(from, to, n, 0.0078125f);
  if (sourceType == 2 && targetType == 4) ToFloatRun<SHORT>(from, to, n, 0.000030517578125f);
  if (sourceType == 4 && targetType == 1) FromFloatRun<signed char>(from, to, n, 128.0f, -128.0f, 127.0f);
  if (sourceType == 4 && targetType == 2) FromFloatRun<SHORT>(from, to, n, 32768.0f, -32768.0f, 32767.0f);
  // In place there is nothing to do for float, and memcpy must not be given overlapping memory.
  if (sourceType == 4 && targetType == 4 && from != to) std::memcpy(to, from, static_cast<size_t>(n) * 4);
}

// Steps a pointer into its next block when its block is used up; false at
// the end or when the block cannot be entered.
bool Refill(VPointer* p) {
  // A failed pointer stays failed; no further page is requested for it.
  if (p->vp_Failed) return false;
  if (p->vp_Current < p->vp_BlockEnd) return true;
  // The pointer is set back onto the last sample of the used-up block, so that NextPage starts
  // from a position inside the block and not from one behind it.
  p->vp_Current = p->vp_BlockEnd - p->vp_Type;
  NextPage(p);
  // The new position counts only if it lies inside the new block and no overrun was noted;
  // otherwise the caller would convert memory outside the block.
  return !p->vp_Failed && p->vp_Current < p->vp_BlockEnd && p->vp_Current >= p->vp_BlockStart &&
         p->vp_Overruns == 0;
}

// One pass over a channel pair (or one channel in place). The keep-running flag.
LONG ConvertPass(SampleInfo* source, SampleInfo* target, LONGLONG sourceStart, LONGLONG targetStart, LONGLONG count,
                 LONG sourceBits, LONG targetBits, bool progress) {
  // In place, one writable pointer serves for reading and writing. This needs equal container
  // sizes, which ConvertProject checks before it passes the same channel twice.
  const bool same = source == target;
  const LONG st = TypeOf(sourceBits), tt = TypeOf(targetBits);
  VPointer* src = CreateVPointer(source, sourceStart, same ? static_cast<DWORD>(VP_WRITE) : 0u, st, __FILE__, __LINE__, 0);
  VPointer* dst = same ? src : CreateVPointer(target, targetStart, VP_WRITE, tt, __FILE__, __LINE__, 0);
  if (!src || !dst) {
    if (src) FreeVPointer(src, __FILE__, __LINE__);
    if (dst && dst != src) FreeVPointer(dst, __FILE__, __LINE__);
    return g_KeepRunning.load();
  }
  // Progress is measured in source positions, so the target's container size plays no part in it.
  if (progress) StartProgressFor(&src->vp_Progress, sourceStart, sourceStart + count, kTextConverting);
  while (count > 0 && g_KeepRunning.load()) {
    if (src->vp_Failed || dst->vp_Failed) break;
    const LONG sourceLeft = static_cast<LONG>((src->vp_BlockEnd - src->vp_Current) / st);
    const LONG targetLeft = static_cast<LONG>((dst->vp_BlockEnd - dst->vp_Current) / tt);
    const LONGLONG targetRoom = same ? sourceLeft : targetLeft;
    // The largest run that stays inside both blocks: with 1000 samples to go, 300 left in the
    // source block and 500 in the target block, 300 are converted. Then only the source needs a
    // new block.
    const LONG n = static_cast<LONG>(std::min<LONGLONG>({count, sourceLeft, targetRoom}));
    // A block without a whole sample left would otherwise keep the loop running without progress.
    if (n <= 0) break;
    ConvertRun(src->vp_Current, dst->vp_Current, n, st, tt, sourceBits, targetBits);
    // The pointers count bytes, so they move by different amounts: 300 samples from 16 bits to
    // float are 600 bytes in the source and 1200 in the target.
    src->vp_Current += n * st;
    if (!same) dst->vp_Current += n * tt;
    count -= n;
    // Checked before Refill, so that no block behind the last wanted sample is entered.
    if (count <= 0) break;
    if (!Refill(src)) break;
    if (!same && !Refill(dst)) break;
  }
  // In place both names stand for the same pointer, which must be freed only once.
  if (!same) FreeVPointer(dst, __FILE__, __LINE__);
  FreeVPointer(src, __FILE__, __LINE__);
  return g_KeepRunning.load();
}

// Sets resolution and value range for the channel and its chain of overviews, which ConvertChannel
// converts along with it. 12 bits give -2048 to 2047; float uses the 24-bit range, matching
// EffectiveBits. The resolution must be at least 1, or the shift count would be negative.
void SetChannelBits(SampleInfo* si, LONG bits) {
  for (SampleInfo* s = si; s; s = s->si_Overview) {
    s->si_Bits = bits;
    if (bits >= 32) {
      s->si_MinValue = -8388608;
      s->si_MaxValue = 8388607;
    } else {
      s->si_MinValue = -(1L << (bits - 1));
      s->si_MaxValue = (1L << (bits - 1)) - 1;
    }
  }
}

// Level values after a change from n to m bits.
void RescaleLevels(ProjektInfo* project, LONG fromBits, LONG toBits) {
  // Float counts as 24 bits, so 16 bits to float is a shift by 8 and a level of 100 becomes 25600;
  // from 16 to 8 bits, 25600 becomes 100.
  const LONG n = EffectiveBits(fromBits), m = EffectiveBits(toBits);
  const int s = static_cast<int>(m > n ? m - n : n - m);
  if (s == 0) return;
  auto shift = [&](LONG v) { return m > n ? v * (1L << s) : v >> s; };
  const float factor = static_cast<float>(1L << s);
  project->pi_RangeInfo.ri_Top = shift(project->pi_RangeInfo.ri_Top);
  project->pi_RangeInfo.ri_Bottom = shift(project->pi_RangeInfo.ri_Bottom);
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si))
    for (DisplayInfo& d : si->si_Displays) {
      d.di_TopValue = m > n ? d.di_TopValue * factor : d.di_TopValue / factor;
      d.di_BottomValue = m > n ? d.di_BottomValue * factor : d.di_BottomValue / factor;
    }
  for (PlayListEntry* r = FirstEntry<PlayListEntry>(&project->pi_Ranges); r; r = NextEntry(r)) {
    r->ple_LowerBound = shift(r->ple_LowerBound);
    r->ple_UpperBound = shift(r->ple_UpperBound);
  }
}

}  // namespace

// Positions and level bounds are taken over unchanged. When the resolutions differ, the caller has
// to rescale the bounds afterwards, as ConvertProject does with RescaleLevels.
void CopyRangesAndMarkers(ProjektInfo* from, ProjektInfo* to) {
  for (PlayListEntry* r = FirstEntry<PlayListEntry>(&from->pi_Ranges); r; r = NextEntry(r)) {
    RangeParams params{r->ple_StartZeit, r->ple_EndZeit, r->ple_LowerBound, r->ple_UpperBound, r->ple_Name};
    // The flags are not part of RangeParams and are set on the new entry. An entry that could not
    // be created is skipped and the copying goes on.
    if (PlayListEntry* copy = NewRangeEntry(to, params)) {
      copy->ple_Flags = r->ple_Flags;
      copy->ple_Flags2 = r->ple_Flags2;
    }
  }
  for (PlayListEntry* c = FirstEntry<PlayListEntry>(&from->pi_Markers); c; c = NextEntry(c))
    if (PlayListEntry* copy = NewCursorEntry(to, c->ple_StartZeit, c->ple_Name)) {
      copy->ple_Flags = c->ple_Flags;
      copy->ple_Flags2 = c->ple_Flags2;
      copy->ple_Group = c->ple_Group;
    }
}

namespace {

// --- Dialogs ---------------------------------------------------------------------

constexpr DWORD kModal = host::kModalDialogStyle;
// Auto radio buttons clear the others of their group. A group starts at a control with WS_GROUP
// and runs to the next one that has it, so the order of the items in the templates matters.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kGroupBox = BS_GROUPBOX | WS_VISIBLE;
constexpr DWORD kOk = BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;

host::DialogResource Template(int id, const char* caption, short cx, short cy) {
  return host::MakeDialogResource(id, caption, kModal, cx, cy);
}

// The button for b bits has the ID IDC_BITS_FIRST + b - 1, which BitResolutionProc relies on in
// both directions. The float button is disabled and lacks WS_VISIBLE, but it exists so that the
// dialog can carry the state of a 32-bit project.
host::DialogResource BitResolutionTemplate() {
  host::DialogResource d = Template(IDD_BIT_RESOLUTION, "Change Bit Resolution to", 180, 150);
  static const char* const kLabels[] = {"1 Bit",  "2 Bit",  "3 Bit",  "4 Bit",  "5 Bit",  "6 Bit",
                                        "7 Bit",  "8 Bit",  "9 Bit",  "10 Bit", "11 Bit", "12 Bit",
                                        "13 Bit", "14 Bit", "15 Bit", "16 Bit"};
  for (int b = 1; b <= 16; ++b) {
    // Two columns of eight: 8 bits sits at x 10, y 94, and 9 bits starts the second column at x
    // 90, y 10.
    const short x = static_cast<short>(b <= 8 ? 10 : 90);
    const short y = static_cast<short>(10 + ((b - 1) % 8) * 12);
    const DWORD style = kRadio | (b == 1 ? static_cast<DWORD>(WS_GROUP) : 0u);
    d.items.push_back({"BUTTON", kLabels[b - 1], IDC_BITS_FIRST + b - 1, x, y, 70, 10, style});
  }
  // Float stands for 32 bits; it is not offered.
  d.items.push_back({"BUTTON", "&Float (32 Bit)", IDC_BITS_FLOAT, 10, 108, 100, 10, BS_AUTORADIOBUTTON | WS_DISABLED});
  d.items.push_back({"BUTTON", "OK", IDOK, 30, 126, 56, 14, kOk | WS_GROUP});
  d.items.push_back({"BUTTON", "Cancel", IDCANCEL, 96, 126, 56, 14, kButton});
  return d;
}

// The order of the format buttons is the number returned in the low byte of the answer, so
// reordering them changes what callers receive. The WS_GROUP styles make format, tracks and
// project type three independent choices.
host::DialogResource ImportFormatTemplate() {
  host::DialogResource d = Template(IDD_IMPORT_FORMAT, "Import Format", 260, 170);
  d.items.push_back({"STATIC",
                     "The selected file is not a wave file. You can select a format to import the file as dump", -1,
                     10, 6, 240, 20, SS_LEFT | WS_VISIBLE});
  d.items.push_back({"BUTTON", "Bit resolution", -1, 6, 28, 160, 76, kGroupBox});
  const char* formats[] = {"16 Bit  Little Endian ( PC )", "16 Bit  Big Endian ( Amiga, Mac, Atari )",
                           "8 Bit  ( 0...255 )", "8 Bit  ( -128...127 )", "IEEE Floating Point Format"};
  for (int i = 0; i < 5; ++i)
    d.items.push_back({"BUTTON", formats[i], IDC_IMPORT_FORMAT_FIRST + i, 12, static_cast<short>(40 + 12 * i), 150, 10,
                       kRadio | (i == 0 ? static_cast<DWORD>(WS_GROUP) : 0u)});
  d.items.push_back({"BUTTON", "Tracks", -1, 172, 28, 80, 36, kGroupBox});
  d.items.push_back({"BUTTON", "Mono", IDC_IMPORT_MONO, 178, 38, 60, 10, kRadio | WS_GROUP});
  d.items.push_back({"BUTTON", "Stereo", IDC_IMPORT_STEREO, 178, 50, 60, 10, kRadio});
  d.items.push_back({"BUTTON", "Project type", -1, 172, 68, 80, 36, kGroupBox});
  d.items.push_back({"BUTTON", "HD", IDC_IMPORT_HD, 178, 78, 60, 10, kRadio | WS_GROUP});
  d.items.push_back({"BUTTON", "RAM", IDC_IMPORT_RAM, 178, 90, 60, 10, kRadio});
  d.items.push_back({"BUTTON", "OK", IDOK, 70, 146, 56, 14, kOk | WS_GROUP});
  d.items.push_back({"BUTTON", "Cancel", IDCANCEL, 134, 146, 56, 14, kButton});
  return d;
}

// Receives the current resolution in lParam and ends with the chosen number of bits, or with 0 for
// Cancel or when nothing is checked.
INT_PTR CALLBACK BitResolutionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const LONG bits = static_cast<LONG>(lParam);
      // Values below 1 or between 17 and 31 have no button and fall on the nearest end of 1 to 16.
      const int id = bits >= 32 ? IDC_BITS_FLOAT : IDC_BITS_FIRST + std::clamp<LONG>(bits, 1, 16) - 1;
      CheckDlgButton(dialog, id, BST_CHECKED);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        INT_PTR chosen = 0;
        for (int b = 1; b <= 16; ++b)
          if (IsDlgButtonChecked(dialog, IDC_BITS_FIRST + b - 1) == BST_CHECKED) chosen = b;
        // For a float project confirmed without a change this returns 32, which
        // RunBitResolutionDialog recognises as the present resolution.
        if (IsDlgButtonChecked(dialog, IDC_BITS_FLOAT) == BST_CHECKED) chosen = 32;
        EndDialog(dialog, chosen);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

// The answer packs three choices: the format 0 to 4 in the low byte, 0x8000 for stereo and 0x4000
// for RAM. Signed 8 bit, stereo, RAM is 3 + 0x8000 + 0x4000 = 0xC003.
INT_PTR CALLBACK ImportFormatProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      const LONG last = g_LastImportFormat;
      // The previous answer is unpacked with the same masks that build it on OK below.
      CheckDlgButton(dialog, IDC_IMPORT_FORMAT_FIRST + std::clamp<LONG>(last & 0xFF, 0, 4), BST_CHECKED);
      CheckDlgButton(dialog, (last & 0x8000) ? IDC_IMPORT_STEREO : IDC_IMPORT_MONO, BST_CHECKED);
      CheckDlgButton(dialog, (last & 0x4000) ? IDC_IMPORT_RAM : IDC_IMPORT_HD, BST_CHECKED);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        LONG answer = 0;
        for (int i = 0; i < 5; ++i)
          if (IsDlgButtonChecked(dialog, IDC_IMPORT_FORMAT_FIRST + i) == BST_CHECKED) answer = i;
        if (IsDlgButtonChecked(dialog, IDC_IMPORT_STEREO) == BST_CHECKED) answer |= 0x8000;
        if (IsDlgButtonChecked(dialog, IDC_IMPORT_RAM) == BST_CHECKED) answer |= 0x4000;
        EndDialog(dialog, answer);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        // Cancel needs a negative value, because 0 is a valid answer: 16 bit little endian, mono,
        // HD.
        EndDialog(dialog, -1);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

// Must run before either dialog is opened. call_once makes repeated calls harmless, also from
// several threads.
void EnsureConversionDialogs() {
  static std::once_flag once;
  std::call_once(once, [] {
    host::RegisterDialog(nullptr, BitResolutionTemplate());
    host::RegisterDialog(nullptr, ImportFormatTemplate());
  });
}

// Converts count samples and then the matching part of each overview level. Returns 0 for a
// missing argument or a level without samples, else the keep-running flag. The resolutions come
// from the record and not from the channels, so si_Bits may be changed only after the call.
LONG ConvertChannel(SampleInfo* source, SampleInfo* target, LONGLONG sourceStart, LONGLONG targetStart, LONGLONG count,
                    const ConversionRecord* record, LONG channelIndex, LONG channelCount) {
  (void)channelIndex;
  (void)channelCount;
  if (!source || !target || !record) return 0;
  LONG keep = g_KeepRunning.load();
  bool progress = true;
  while (source && target && keep) {
    if (source->si_Length <= 0) return 0;
    // Each level is clipped to what source and target really hold from their start positions.
    LONGLONG n = count;
    n = std::min(n, source->si_Length - sourceStart);
    n = std::min(n, target->si_Length - targetStart);
    if (n <= 0) break;
    keep = ConvertPass(source, target, sourceStart, targetStart, n, record->cr_SourceBits, record->cr_TargetBits,
                       progress);
    // Only the samples themselves drive the progress display; the overviews are short by
    // comparison.
    progress = false;
    // The overview channels hold one value per 128 stored samples.
    source = source->si_Overview;
    target = target->si_Overview;
    sourceStart /= kOverviewFactor;
    targetStart /= kOverviewFactor;
    // Rounded up, so that a partly filled last group keeps its overview value: 1000 samples need
    // (1000 + 127) / 128 = 8 values.
    count = (count + kOverviewFactor - 1) / kOverviewFactor;
  }
  return keep;
}

// Writes each source sample twice in a row, giving interleaved frames with equal left and right.
// The overviews are treated the same way. Returns 0 only when a pointer could not be created;
// having nothing to copy counts as success.
int DuplicateToStereo(SampleInfo* source, SampleInfo* target, LONGLONG sourceStart, LONGLONG targetStart,
                      LONGLONG count) {
  int ok = 1;
  while (source && target && count > 0) {
    // count is in source samples while targetStart is in target samples, two per frame: 1000
    // source samples with room for 1500 in the target give 750.
    const LONGLONG n = std::min({count, source->si_Length - sourceStart, (target->si_Length - targetStart) / 2});
    if (n <= 0) break;
    VPointer* src = CreatePointer(source, sourceStart, 0, __FILE__, __LINE__, 0);
    VPointer* dst = CreatePointer(target, targetStart, VP_WRITE, __FILE__, __LINE__, 0);
    if (src && dst) {
      for (LONGLONG i = 0; i < n; ++i) {
        const float v = ReadSample(src);
        WriteSample(dst, v);
        WriteSample(dst, v);
      }
    } else {
      ok = 0;
    }
    if (dst) FreeVPointer(dst, __FILE__, __LINE__);
    if (src) FreeVPointer(src, __FILE__, __LINE__);
    if (!ok) break;
    source = source->si_Overview;
    target = target->si_Overview;
    sourceStart /= kOverviewFactor;
    targetStart /= kOverviewFactor;
    count = (count + kOverviewFactor - 1) / kOverviewFactor;
  }
  return ok;
}

// Fills folder, name and source path of the new project. A name and folder in the record are used
// without asking; otherwise the user is asked with a proposal. False means that the user cancelled
// or the file is in use, and nothing has been created yet.
bool NameConvertedProject(ProjektInfo* project, ProjectParams* params, const ConversionRecord* record) {
  char path[MAX_PATH];
  if (record->cr_TargetName && *record->cr_TargetName && record->cr_TargetFolder) {
    MakePath(record->cr_TargetFolder, record->cr_TargetName, path);
  } else {
    char proposed[MAX_PATH];
    char base[MAX_PATH];
    host::CopyBounded(base, sizeof base, project->pi_Name);
    char* dot = std::strrchr(base, '.');
    if (dot) *dot = '\0';
    // "Drum.wav" is proposed as "Drum_8b.WAV" for 8 bits and as "Drum_flt.WAV" for float.
    const std::string suffix = record->cr_TargetBits == 32 ? std::string("_flt")
                                                          : host::Format("_%ldb", static_cast<long>(record->cr_TargetBits));
    host::CopyBounded(proposed, sizeof proposed, std::string(base) + suffix + ".WAV");
    MakeUniqueProjectName(nullptr, proposed, project->pi_Folder, ".WAV");
    char title[kResStringSize], filter[kResStringSize];
    LoadResString(kTextSaveAs, title, sizeof title);
    LoadResString(kTextWaveFilter, filter, sizeof filter);
    if (!AskFileName(true, title, filter, project->pi_Folder, proposed, true, path)) return false;
  }
  // A file that an open project reads from is never the target: its
  // samples would be gone before they were converted.
  if (IsFileUsedByOpenProject(path)) {
    MessageBoxText(host::Format("The file\n%s\nis used by an open project!", path).c_str(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  SplitFolderAndFileName(path, params->pp_Folder, params->pp_Name);
  host::CopyBounded(params->pp_Sample.sp_SourceName, sizeof params->pp_Sample.sp_SourceName, path);
  return true;
}

// Returns the project itself after an in-place change, the new project after a change of
// container, and null on failure or abort. A caller must therefore not assume that the result is a
// second project.
ProjektInfo* ConvertProject(ProjektInfo* project, ConversionRecord* record, int showDialog) {
  (void)showDialog;
  if (!IsValidWaveProject(project) || !record) return nullptr;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!first) return nullptr;
  // The source fields are refilled from the first channel, whatever the caller put there, and
  // stand for all channels of the project.
  record->cr_SourceBits = first->si_Bits;
  record->cr_SourceBytes = BytesForBitResolution(first->si_Bits);
  record->cr_TargetBytes = BytesForBitResolution(record->cr_TargetBits);
  const LONG fromBits = record->cr_SourceBits, toBits = record->cr_TargetBits;
  // 1. The same container: in place.
  if (record->cr_TargetBytes == record->cr_SourceBytes) {
    g_BreakOffKind = 3;
    ArmedAbortCheck armed;
    for (SampleInfo* si = first; si && g_KeepRunning.load(); si = NextEntry(si)) {
      ConvertChannel(si, si, 0, 0, si->si_Length, record, 0, project->pi_Mode);
      SetChannelBits(si, toBits);
    }
    ++project->pi_Changes;
    RescaleLevels(project, fromBits, toBits);
    RedrawProject(project);
    g_BreakOffKind = 0;
    return project;
  }
  // 2. Another container: a new project and file.
  g_NoWarning = 1;
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Rate = project->pi_Rate;
  params.pp_Channels = project->pi_Mode;
  params.pp_Tempo = 120.0;
  params.pp_Resolution = 384;
  params.pp_Sample.sp_Bits = toBits;
  params.pp_Sample.sp_Length = project->pi_Length;
  const bool ram = (first->si_Flags & SI_RAM) != 0;
  DWORD flags = first->si_Flags & (SI_WAV_FILE | SI_ONE_CHANNEL | SI_STEREO | SI_MONO | SI_LEFT | SI_RIGHT);
  // The new project stays where the old one was: in RAM or in a file.
  flags |= ram ? SI_RAM : (SI_FILE | SI_WAV_FILE);
  params.pp_Sample.sp_CreationFlags = flags;
  if (!NameConvertedProject(project, &params, record)) {
    g_NoWarning = 0;
    return nullptr;
  }
  if (ram) {
    SetExtRAP(params.pp_Name, 1);
    // A RAM project is not backed by the file whose path NameConvertedProject entered.
    params.pp_Sample.sp_SourceName[0] = '\0';
  } else {
    SetExtHDP(params.pp_Name, 1);
  }
  ProjektInfo* converted = CreateProjectThroughCommand(&params);
  if (!converted) {
    MsgCannotOpenNewProject();
    g_NoWarning = 0;
    return nullptr;
  }
  converted->pi_Rate = project->pi_Rate;
  converted->pi_DrawMode = project->pi_DrawMode;
  converted->pi_Displays = project->pi_Displays;
  // A 0 left over from the steps before would skip the loop and be taken for an abort below, which
  // deletes the new project.
  g_KeepRunning = 1;
  SampleInfo* target = FirstEntry<SampleInfo>(&converted->pi_Channels);
  LONG index = 0;
  ArmedAbortCheck armed;
  // The channels are paired by their order in the two lists.
  for (SampleInfo* si = first; si && target && g_KeepRunning.load(); si = NextEntry(si), target = NextEntry(target)) {
    target->si_Rate = si->si_Rate;
    ConvertChannel(si, target, 0, 0, si->si_Length, record, index++, project->pi_Mode);
    // The display bounds are still in the source's scale here; RescaleLevels below converts them
    // together with the copied ranges.
    std::memcpy(target->si_Displays, si->si_Displays, sizeof target->si_Displays);
  }
  const bool aborted = !g_KeepRunning.load();
  CopyRangesAndMarkers(project, converted);
  RescaleLevels(converted, fromBits, toBits);
  // The change count moves to the new project, and the source then counts as unchanged.
  converted->pi_Changes = project->pi_Changes;
  project->pi_Changes = 0;
  g_NoWarning = 0;
  if (aborted) {
    // Only the new project's own files go; the source is as it was.
    CloseAndDeleteProject(converted);
    return nullptr;
  }
  // A new file is whole on disk at once.
  if (!ram) {
    // The count is put back after saving, so that the changes taken over from the source are still
    // recorded.
    const LONG changes = converted->pi_Changes;
    SaveProject(converted, 0, 0, 1, 0);
    converted->pi_Changes = changes;
  }
  UpdateProjectViews(converted, 0);
  return converted;
}

// choice 1 means 32-bit float, any other value 16 bits. Null also comes back when the project
// already has that resolution. A 12-bit project set to 16 bits keeps its container and is changed
// in place, here without an undo step.
ProjektInfo* ConvertProjectBits(ProjektInfo* project, LONG choice, const char* name, const char* folder,
                                int showDialog) {
  if (!IsValidWaveProject(project)) return nullptr;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  const LONG bits = choice == 1 ? 32 : 16;
  if (!first || first->si_Bits == bits) return nullptr;
  ConversionRecord record{bits, first->si_Bits, BytesForBitResolution(bits), first->si_BytesPerSample, name, folder};
  g_KeepRunning = 1;
  return ConvertProject(project, &record, showDialog);
}

void RunBitResolutionDialog(ProjektInfo* project) {
  if (!IsValidWaveProject(project)) return;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!first) return;
  EnsureProgramResources();
  EnsureConversionDialogs();
  const INT_PTR chosen = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_BIT_RESOLUTION), nullptr,
                                        BitResolutionProc, static_cast<LPARAM>(first->si_Bits));
  // Covers Cancel (0), a dialog that could not be opened (-1) and an unchanged choice.
  if (chosen <= 0 || chosen == first->si_Bits) return;
  ConversionRecord record{static_cast<LONG>(chosen), first->si_Bits, BytesForBitResolution(static_cast<LONG>(chosen)),
                          first->si_BytesPerSample, nullptr, nullptr};
  g_KeepRunning = 1;
  // An in-place change can be undone: the whole project is kept first; a
  // cancel while it is copied ends the command.
  if (record.cr_TargetBytes == record.cr_SourceBytes) {
    AddUndoStep(project, 0, project->pi_Length, 0, project->pi_Length, UNDO_REPLACE, 44, 1);
    if (!g_KeepRunning.load()) {
      // The cancel applied to this command only; the flag is set again so that the next operation
      // does not stop at once.
      g_KeepRunning = 1;
      return;
    }
  }
  ConvertProject(project, &record, 1);
}

LONG RunImportFormatDialog() {
  EnsureProgramResources();
  EnsureConversionDialogs();
  const INT_PTR answer =
      // Owned by the main window: it comes up over the program with the
      // keyboard, as the file dialog before it did.
      DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDD_IMPORT_FORMAT), g_MainFrame ? g_MainFrame->m_hWnd : nullptr,
                     ImportFormatProc, 0);
  if (answer < 0) return -1;
  // Stored only after OK, so a cancelled dialog leaves the earlier preselection in force.
  g_LastImportFormat = static_cast<LONG>(answer);
  return static_cast<LONG>(answer);
}
