// The denoiser editor's noise prints: the list that mirrors combo box 251,
// the built-in print, and the operations that fill and select the list,
// capture noise from the project, save it as a sample file and play it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Modules.h"
#include "host/user/Controls.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspKernels.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/skin/FxRack.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VPointer.h"

NoiseSampleRecord currentNoiseSample;

namespace {

// Entry name of the print kept in the context. CaptureNoisePrint also writes it into the project's
// pi_Text1, which later tells noise captured here from a NoiseSample of another origin.
constexpr const char* kStored = "NoisePrint";
constexpr const char* kStoredElsewhere = "NoisePrint*";
// A sample file of this name stays out of the list: FillNoisePrintList and AddNoisePrintEntry both
// pass over it.
constexpr const char* kHiddenName = "NoisePrintSampleTemp";
constexpr LONG kValues = 1024;

// Ignores case, as CB_FINDSTRINGEXACT does in the control, so both searches match the same texts;
// a null counts as an empty string.
bool Same(const std::string& a, const char* b) { return host::EqualNoCase(a.c_str(), b ? b : ""); }

// Holds the list's critical section for one scope, so early returns release it too. Copying is
// deleted because a second destructor would leave the section twice for one entry.
class ListLock {
 public:
  explicit ListLock(CRITICAL_SECTION* s) : s_(s) { EnterCriticalSection(s_); }
  ~ListLock() { LeaveCriticalSection(s_); }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;

 private:
  CRITICAL_SECTION* s_;
};

}  // namespace

// ---- CComboBoxList -------------------------------------------------------------------------------

CComboBoxList::CComboBoxList() { InitializeCriticalSection(&lock_); }
CComboBoxList::~CComboBoxList() {
  // Clear enters the lock, so it has to run before the section is deleted.
  Clear();
  DeleteCriticalSection(&lock_);
}

// Fills the dialog's combo box from the list's own copy; a null dialog detaches it, and the
// methods then answer from that copy. The strings are copied under the lock and sent after its
// release, because SendDlgItemMessage waits for the dialog's thread, which may need the lock
// itself. Indices agree with the control as long as the box keeps the order of insertion.
void CComboBoxList::AttachDialog(HWND dialog, int id) {
  std::vector<std::string> strings;
  LONG selection;
  {
    ListLock g(&lock_);
    dialog_ = dialog;
    strings = strings_;
    selection = selection_;
  }
  if (!dialog) return;
  SendDlgItemMessage(dialog, id, CB_RESETCONTENT, 0, 0);
  for (const std::string& s : strings)
    SendDlgItemMessage(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  SendDlgItemMessage(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

LONG CComboBoxList::GetCurSel(int id) {
  if (HWND d = dialog_) return static_cast<LONG>(SendDlgItemMessage(d, id, CB_GETCURSEL, 0, 0));
  ListLock g(&lock_);
  return selection_;
}

// The range check uses the list's own strings, so a bad index returns -1, the value of CB_ERR, and
// leaves both the copy and the control unchanged.
LONG CComboBoxList::SetCurSel(int id, LONG index) {
  {
    ListLock g(&lock_);
    if (index < 0 || index >= static_cast<LONG>(strings_.size())) return -1;
    selection_ = index;
  }
  if (HWND d = dialog_) return static_cast<LONG>(SendDlgItemMessage(d, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0));
  return index;
}

LONG CComboBoxList::GetText(int id, LONG index, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = '\0';
  if (HWND d = dialog_) {
    const LRESULT n = SendDlgItemMessage(d, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // The text needs n + 1 bytes with its terminator: 259 characters fit a buffer of 260, while
    // 260 give 0 and an empty buffer. CB_ERR is negative and ends here too.
    if (n < 0 || static_cast<size_t>(n) >= size) return 0;
    return std::max<LONG>(0, static_cast<LONG>(SendDlgItemMessage(d, id, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                                                  reinterpret_cast<LPARAM>(buffer))));
  }
  ListLock g(&lock_);
  if (index < 0 || index >= static_cast<LONG>(strings_.size())) return 0;
  host::CopyBounded(buffer, size, strings_[static_cast<size_t>(index)].c_str());
  return static_cast<LONG>(std::strlen(buffer));
}

LONG CComboBoxList::FindExact(int id, LONG start, const char* text) {
  if (HWND d = dialog_)
    return static_cast<LONG>(SendDlgItemMessage(d, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(start),
                                                reinterpret_cast<LPARAM>(text ? text : "")));
  ListLock g(&lock_);
  const LONG n = static_cast<LONG>(strings_.size());
  // The search wraps: from 3 in a list of five it tries 3, 4, 0, 1, 2. A start of -1, which the
  // callers here pass, covers the whole list from the top.
  const LONG from = start < 0 || start >= n ? 0 : start;
  for (LONG i = from; i < n; ++i)
    if (Same(strings_[static_cast<size_t>(i)], text)) return i;
  for (LONG i = 0; i < from; ++i)
    if (Same(strings_[static_cast<size_t>(i)], text)) return i;
  return -1;
}

// Appends without looking for duplicates; callers use FindExact first. With a dialog attached, the
// result is the control's index and not that of the copy.
LONG CComboBoxList::AddString(int id, const char* text) {
  LONG index;
  {
    ListLock g(&lock_);
    strings_.emplace_back(text ? text : "");
    index = static_cast<LONG>(strings_.size()) - 1;
  }
  if (HWND d = dialog_)
    return static_cast<LONG>(SendDlgItemMessage(d, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : "")));
  return index;
}

LONG CComboBoxList::DeleteString(int id, const char* text) {
  LONG index = -1;
  {
    ListLock g(&lock_);
    for (size_t i = 0; i < strings_.size(); ++i)
      if (Same(strings_[i], text)) {
        strings_.erase(strings_.begin() + static_cast<std::ptrdiff_t>(i));
        index = static_cast<LONG>(i);
        // Keeps the selection inside the shortened list: with five entries and selection 4 it
        // becomes 3, and removing the sole entry makes it -1.
        if (selection_ >= static_cast<LONG>(strings_.size())) selection_ = static_cast<LONG>(strings_.size()) - 1;
        break;
      }
  }
  if (HWND d = dialog_) {
    // The control is searched by text again and not given the copy's index, so the right entry
    // goes even where the two orders differ.
    const LONG at = static_cast<LONG>(SendDlgItemMessage(d, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                         reinterpret_cast<LPARAM>(text ? text : "")));
    if (at >= 0) SendDlgItemMessage(d, id, CB_DELETESTRING, static_cast<WPARAM>(at), 0);
    return at;
  }
  return index;
}

// Returns a copy, which stays valid after the lock is released. An index out of range, such as the
// -1 of an empty selection, gives an empty string.
std::string CComboBoxList::GetAt(LONG index) {
  ListLock g(&lock_);
  return index >= 0 && index < static_cast<LONG>(strings_.size()) ? strings_[static_cast<size_t>(index)] : std::string();
}

LONG CComboBoxList::GetCount() {
  ListLock g(&lock_);
  return static_cast<LONG>(strings_.size());
}

void CComboBoxList::Clear() {
  ListLock g(&lock_);
  strings_.clear();
}

// Reads the other list under its lock, releases it and then takes this one's. The two locks are
// not held together, so two lists assigned to each other from two threads cannot deadlock.
void CComboBoxList::Assign(CComboBoxList& other) {
  if (&other == this) return;
  std::vector<std::string> strings;
  LONG selection;
  HWND dialog;
  {
    ListLock g(&other.lock_);
    strings = other.strings_;
    selection = other.selection_;
    dialog = other.dialog_;
  }
  ListLock g(&lock_);
  strings_ = std::move(strings);
  selection_ = selection;
  dialog_ = dialog;
}

// ---- The built-in print ----------------------------------------------------------------------------

namespace {

// Bins of the 50 Hz harmonics in a 2048-point transform at 44.1 kHz.
bool MainsHarmonic(LONG k) {
  // Harmonics lie 50 * 2048 / 44100 = 2.32 bins apart, and each is rounded to the nearest bin: the
  // fifth, at 11.61, marks bin 12, while 11 and 13 stay unmarked. The loop ends with the
  // fifteenth, at 34.83, which marks bin 35.
  for (LONG h = 1; h * 50.0 * 2048.0 / 44100.0 <= 36.0; ++h)
    if (std::lround(h * 50.0 * 2048.0 / 44100.0) == k) return true;
  return false;
}

// A mains buzz: strong low harmonics up to bin 35, a few narrow peaks
// higher up and a floor of about 3.5.
void BuzzChannel(float* v) {
  static const float kLow[10] = {4.61f, 65.90f, 243.36f, 187.59f, 23.75f, 2.57f, 33.37f, 67.46f, 20.10f, 11.30f};
  for (LONG k = 0; k < kValues; ++k) {
    float x;
    if (k < 10) {
      x = kLow[k];
    } else if (k <= 50) {
      // The floor slopes from 7.5 at bin 10 to 3.5 at bin 50.
      x = 3.5f + 4.0f * static_cast<float>(50 - k) / 40.0f;
      // The harmonics weaken as 300 / k: 25 is added at bin 12 and about 8.6 at bin 35.
      if (k <= 35 && MainsHarmonic(k)) x += 30.0f * 10.0f / static_cast<float>(k);
    } else {
      // A fixed ripple between 3.0 and 4.0 that repeats after 11 bins; bin 51 gives 3.6. With no
      // random source, the print comes out the same on each call.
      x = 3.0f + 1.0f * static_cast<float>((k * 37) % 11) / 10.0f;
    }
    if (k == 245 || k == 491 || k == 737) x = 41.0f;
    v[k] = x;
  }
  v[kValues - 1] = 0.49f;
}

// The display spectrum: the same low peaks over a broadband floor falling
// from about 2500 to about 38.
void BuzzDisplay(float* v) {
  static const float kLow[10] = {1767.92f, 2464.82f, 9739.06f, 4626.16f, 1895.59f,
                                 1207.59f, 885.01f,  1650.36f, 3300.0f,  2400.0f};
  for (LONG k = 0; k < kValues; ++k) {
    float x;
    if (k < 10) {
      x = kLow[k];
    } else {
      // Decays by a factor of e over 90 bins: 2498 at bin 10, about 943 at bin 100, approaching 38
      // at the top.
      x = 38.0f + 2460.0f * std::exp(-static_cast<float>(k - 10) / 90.0f);
      if (k <= 35 && MainsHarmonic(k)) x += 3000.0f * 10.0f / static_cast<float>(k);
    }
    v[k] = x;
  }
  v[kValues - 1] = 8.0f;
}

}  // namespace

// The array must have room for kValues floats; a null is ignored.
void FillDefaultNoisePrint(float* spectrum) {
  if (spectrum) BuzzChannel(spectrum);
}
void FillDefaultNoiseAnalysis(float* analysis) {
  if (analysis) BuzzDisplay(analysis);
}

// ---- The samples folder ----------------------------------------------------------------------------

LONG NoisePrintSampleLength(BOOL autoLength, float length) {
  if (autoLength) return kNoisePrintAutoLength;
  // A length of 1000 gives 4410 before the limits are applied. The conversion to LONG comes after
  // both limits, so a huge length cannot overflow it.
  const double n = static_cast<double>(length) * 4.41;
  if (!(n >= kNoisePrintMinLength)) return kNoisePrintMinLength;  // also for a NaN
  if (n > kNoisePrintMaxLength) return kNoisePrintMaxLength;
  return static_cast<LONG>(n);
}

// Without a folder of its own, the editor uses the one the program's module lies in:
// "C:/App/host.exe" leads to "C:/App". The returned folder need not exist yet; SampleNames and
// SaveNoisePrintSample create it.
std::string CDSP1::NoisePrintFolder() const {
  std::string base = m_SampleFolder;
  if (base.empty()) {
    char module[MAX_PATH] = {};
    GetModuleFileName(nullptr, module, sizeof module);
    base = module;
    const size_t cut = base.find_last_of("/\\");
    base = cut == std::string::npos ? "." : base.substr(0, cut);
  }
  return base + "/" + kNoisePrintFolder;
}

namespace {

// The base names of the "*.wav" files of the folder, which is made when missing.
std::vector<std::string> SampleNames(const std::string& folder) {
  // The result is ignored on purpose of reuse: the call fails when the folder is already there,
  // and a folder that cannot be made shows up as a failed search below.
  CreateDirectory(folder.c_str(), nullptr);
  std::vector<std::string> names;
  WIN32_FIND_DATA found{};
  HANDLE find = FindFirstFile((folder + "/*.wav").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = found.cFileName;
    // In a do-while loop, continue still evaluates the condition, so FindNextFile moves on. A bare
    // ".wav" has no base name and is skipped.
    if (name.size() <= 4 || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    name.resize(name.size() - 4);
    names.push_back(name);
  } while (FindNextFile(find, &found));
  FindClose(find);
  // The search promises no order, so sorting keeps the list stable. The comparison is by character
  // code, which puts "Zoom" before "air".
  std::sort(names.begin(), names.end());
  return names;
}

// Separates the entries that stand for the print in the context from those that name a file;
// SelectNoisePrint and InitNoisePrintList branch on it.
bool IsStoredEntry(const std::string& name) { return name == kStored || name == kStoredElsewhere; }

}  // namespace

// Adds what is missing and removes nothing, so it can run again after a save without duplicates,
// while the entry of a deleted file stays.
void CDSP1::FillNoisePrintList() {
  for (const std::string& name : SampleNames(NoisePrintFolder()))
    if (name != kHiddenName && m_NoisePrints.FindExact(IDC_NR_PRINTS, -1, name.c_str()) < 0)
      m_NoisePrints.AddString(IDC_NR_PRINTS, name.c_str());
}

int CDSP1::NoisePrintFileExists(const char* name) {
  for (const std::string& n : SampleNames(NoisePrintFolder()))
    if (name && n == name) return 1;
  return 0;
}

// ---- List entries ----------------------------------------------------------------------------------

void CDSP1::AddNoisePrintEntry(const char* name, LONG* selection) {
  const std::string n = name ? name : "";
  // The two stored names exclude each other: adding one removes the other. This can shift later
  // indices, so the entry is looked up by name at the end.
  if (n == kStored) m_NoisePrints.DeleteString(IDC_NR_PRINTS, kStoredElsewhere);
  if (n == kStoredElsewhere) m_NoisePrints.DeleteString(IDC_NR_PRINTS, kStored);
  if (n != kHiddenName && m_NoisePrints.FindExact(IDC_NR_PRINTS, -1, n.c_str()) < 0)
    m_NoisePrints.AddString(IDC_NR_PRINTS, n.c_str());
  SelectNoisePrintEntry(n.c_str(), selection);
}

bool CDSP1::RemoveNoisePrintEntry(const char* name, LONG* selection) {
  const LONG at = m_NoisePrints.FindExact(IDC_NR_PRINTS, -1, name);
  if (at < 0) return false;
  // Compared before the deletion, while the index still refers to this entry.
  const bool wasSelected = at == *selection;
  m_NoisePrints.DeleteString(IDC_NR_PRINTS, name);
  if (wasSelected) {
    *selection = 0;
    m_NoisePrints.SetCurSel(IDC_NR_PRINTS, 0);
  }
  return true;
}

// An unknown name leaves both the caller's selection and the control as they were.
void CDSP1::SelectNoisePrintEntry(const char* name, LONG* selection) {
  const LONG at = m_NoisePrints.FindExact(IDC_NR_PRINTS, -1, name);
  if (at < 0) return;
  *selection = at;
  m_NoisePrints.SetCurSel(IDC_NR_PRINTS, at);
}

// The entry of an open "NoiseSample": "NoisePrint" when this editor
// captured it (its title), "NoisePrint*" when it came from elsewhere.
void CDSP1::AddNoiseSampleEntry(LONG* selection) {
  ProjektInfo* sample = FindNoiseSample();
  if (!sample) return;
  AddNoisePrintEntry(std::strcmp(sample->pi_Text1, kStored) == 0 ? kStored : kStoredElsewhere, selection);
}

void CDSP1::WriteSelection() {
  if (m_Context) m_Context->NoisePrintIndex[0] = m_Context->NoisePrintIndex[1] = m_Selection;
}

// Stops whatever is playing, not just a noise sample. The callers run it before they open, close
// or replace a sample project.
void CDSP1::StopOtherPlayback() {
  if (IsPlaying()) StopAndCloseAudioOut(0);
}

// ---- Projects --------------------------------------------------------------------------------------

ProjektInfo* CDSP1::FindNoiseSample() {
  if (!g_GlobalInfo) return nullptr;
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
    if (host::EqualNoCase(p->pi_Name, "NoiseSample")) return p;
  return nullptr;
}

ProjektInfo* CDSP1::FindProjectByName(const char* path) {
  if (!g_GlobalInfo || !path) return nullptr;
  for (ProjektInfo* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); p; p = NextEntry(p))
    if (host::EqualNoCase(p->pi_Name, path)) return p;
  return nullptr;
}

// Opens the file behind the selected entry, or takes the project already open under that path so
// that it is not opened twice. The result goes to currentNoiseSample and m_SampleProject even when
// it is null, so a failed opening also clears the previous sample.
ProjektInfo* CDSP1::OpenNoisePrintSample() {
  const std::string text = m_NoisePrints.GetAt(m_NoisePrints.GetCurSel(IDC_NR_PRINTS));
  const std::string path = NoisePrintFolder() + "/" + text + ".wav";
  ProjektInfo* p = FindProjectByName(path.c_str());
  if (!p && !text.empty() && GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES)
    p = OpenWaveFile(nullptr, path.c_str(), 0);
  currentNoiseSample.project = p;
  currentNoiseSample.name = text;
  m_SampleProject = p;
  return p;
}

namespace {

// Up to two channels of the project as 16-bit scaled interleaved frames,
// at most `limit` frames.
LONG ReadProjectFrames(ProjektInfo* p, LONG limit, std::vector<float>* out, LONG* channels) {
  std::vector<SampleInfo*> tracks;
  LONG ch = 0;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels); si && ch < 2; si = NextEntry(si)) {
    tracks.push_back(si);
    ch += si->si_Channels > 1 ? 2 : 1;
  }
  if (tracks.empty()) return 0;
  // A mono track followed by a stereo one counts three channels; the third is dropped.
  ch = std::min<LONG>(ch, 2);
  LONGLONG frames = limit;
  // si_Length counts single values: a stereo track of 2000 holds 1000 frames. The shortest track
  // sets the length, so no track is read past its end.
  for (SampleInfo* si : tracks) frames = std::min<LONGLONG>(frames, si->si_Length / (si->si_Channels > 1 ? 2 : 1));
  if (frames <= 0) return 0;
  out->assign(static_cast<size_t>(frames * ch), 0.0f);
  LONG at = 0;
  for (SampleInfo* si : tracks) {
    const LONG own = si->si_Channels > 1 ? 2 : 1;
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    if (!r) return 0;
    for (LONGLONG f = 0; f < frames; ++f)
      for (LONG c = 0; c < own; ++c) {
        // The value is read even when its channel is dropped, because each read moves the pointer
        // on; skipping it would shift the channels of the following frames.
        const float v = static_cast<float>(ReadSample16(r));
        if (at + c < ch) (*out)[static_cast<size_t>(f * ch + at + c)] = v;
      }
    FreeVPointer(r, __FILE__, __LINE__);
    at += own;
  }
  *channels = ch;
  return static_cast<LONG>(frames);
}

}  // namespace

void CDSP1::AnalyseNoisePrint() {
  if (!m_Context || !m_Context->DenoiserEffect || !m_SampleProject || !IsValidWaveProject(m_SampleProject)) return;
  // A long sample is analysed over its start.
  LONG limit = 100000;
  // Up to 100000 frames are analysed whole; a sample of 150000 is cut to its first 20000.
  if (SampleInfo* si = FirstEntry<SampleInfo>(&m_SampleProject->pi_Channels))
    if (si->si_Length / (si->si_Channels > 1 ? 2 : 1) > 100000) limit = 20000;
  std::vector<float> samples;
  LONG channels = 0;
  const LONG frames = ReadProjectFrames(m_SampleProject, limit, &samples, &channels);
  if (frames <= 0) return;
  // Analysed off the lock; the new print goes in between two of the
  // playing kernel's buffers.
  std::vector<float> print(3 * kValues);
  // The leading :: picks the free function over this method of the same name. It fills three
  // blocks of kValues: first channel, second channel and display. On failure the current print
  // stays in use.
  if (!::AnalyseNoisePrint(samples.data(), frames, channels, print.data(), print.data() + kValues,
                           print.data() + 2 * kValues))
    return;
  SetDenoiserNoisePrint(m_Context, print.data(), print.data() + kValues, print.data() + 2 * kValues);
  // The print's range: the largest and smallest display value from bin 5
  // up (values not above 1 count as 1) span the view's level axis.
  TDspParamAccessor* a = m_Context->Params;
  if (const float* display = a ? a->DspGetFloatBuffer("Analysebuffer") : nullptr) {
    float lo = 0.0f, hi = 0.0f;
    for (LONG i = 5; i < kValues; ++i) {
      const float v = std::max(display[i], 1.0f);
      lo = i == 5 ? v : std::min(lo, v);
      hi = i == 5 ? v : std::max(hi, v);
    }
    // A flat print would give the level axis no span, so the former range is kept.
    if (hi > lo) {
      a->DspSetDenoiserParam("SpektrMin", lo);
      a->DspSetDenoiserParam("SpektrMax", hi);
    }
  }
  RepaintNoiseView();
}

// Copies the context's print and range into the stored copy. The argument just decides whether to
// analyse first; the samples come from m_SampleProject, so a caller passing a project must set
// that member beforehand. With null, the print already in the context is stored as it is.
void CDSP1::StoreNoisePrint(ProjektInfo* project) {
  if (!m_Context || !m_Context->Params) return;
  if (project) AnalyseNoisePrint();
  TDspParamAccessor* a = m_Context->Params;
  auto& s = m_Context->storedNoisePrint;
  s.SpektrMax = a->DspGetDenoiserParam("SpektrMax");
  s.SpektrMin = a->DspGetDenoiserParam("SpektrMin");
  const float* b1 = a->DspGetFloatBuffer("NBQKanal1");
  const float* b2 = a->DspGetFloatBuffer("NBQKanal2");
  const float* b3 = a->DspGetFloatBuffer("Analysebuffer");
  if (b1) std::copy(b1, b1 + kValues, s.Channel1);
  if (b2) std::copy(b2, b2 + kValues, s.Channel2);
  if (b3) std::copy(b3, b3 + kValues, s.Display);
}

// Brings back the display curve and its range, not the two channel prints the denoiser works with;
// SelectNoisePrint sets those through SetDenoiserNoisePrint.
void CDSP1::ShowStoredNoisePrint() {
  if (!m_Context || !m_Context->Params) return;
  TDspParamAccessor* a = m_Context->Params;
  float* display = a->DspGetFloatBuffer("Analysebuffer");
  if (!display) return;
  const auto& s = m_Context->storedNoisePrint;
  a->DspSetDenoiserParam("SpektrMax", s.SpektrMax);
  a->DspSetDenoiserParam("SpektrMin", s.SpektrMin);
  std::copy(s.Display, s.Display + kValues, display);
  RepaintNoiseView();
}

// ---- The operations --------------------------------------------------------------------------------

void CDSP1::InitNoisePrintList() {
  if (!m_Context || !m_Context->Params) return;
  TDspParamAccessor* a = m_Context->Params;
  m_Selection = 0;
  FillNoisePrintList();
  char name[256] = {};
  a->DspGetNoisePrintName("NoisePrintName", name);
  if (NoisePrintFileExists(name) && !IsStoredEntry(name)) {
    // The entry of an open NoiseSample goes in first, since adding it also selects it and may
    // shift indices; the named file selected afterwards is what remains chosen.
    AddNoiseSampleEntry(&m_Selection);
    SelectNoisePrintEntry(name, &m_Selection);
    WriteSelection();
    OpenNoisePrintSample();
    return;
  }
  const float* b1 = a->DspGetFloatBuffer("NBQKanal1");
  const float* b2 = a->DspGetFloatBuffer("NBQKanal2");
  if (!b1 || !b2) return;
  bool any = false;
  // Two channels of zeros mean the context holds no print yet, and the list then gets no stored
  // entry.
  for (LONG k = 0; k < kValues && !any; ++k) any = b1[k] != 0.0f || b2[k] != 0.0f;
  if (!any) return;
  AddNoisePrintEntry(kStored, &m_Selection);
  ProjektInfo* sample = FindNoiseSample();
  if (sample && std::strcmp(sample->pi_Text1, kStored) != 0) AddNoisePrintEntry(kStoredElsewhere, &m_Selection);
  a->DspSetNoisePrintName("NoisePrintName", kStored);
  m_CapturedNoise = m_SampleProject;
  StoreNoisePrint(nullptr);
  ShowStoredNoisePrint();
}

void CDSP1::SelectNoisePrint() {
  if (!m_Context || !m_Context->Params) return;
  TDspParamAccessor* a = m_Context->Params;
  m_Selection = m_NoisePrints.GetCurSel(IDC_NR_PRINTS);
  m_NoisePrints.SetCurSel(IDC_NR_PRINTS, m_Selection);  // the list's own copy follows the control
  WriteSelection();
  char text[260] = {};
  m_NoisePrints.GetText(IDC_NR_PRINTS, m_Selection, text, sizeof text);
  if (!IsStoredEntry(text)) {
    StopOtherPlayback();
    if (ProjektInfo* p = OpenNoisePrintSample()) {
      (void)p;
      a->DspSetNoisePrintName("NoisePrintName", text);
      AnalyseNoisePrint();
    }
    if (FindNoiseSample()) {
      // Kept as the fallback in case the text is no longer found, since AddNoiseSampleEntry
      // overwrites m_Selection.
      const LONG chosen = m_Selection;
      AddNoiseSampleEntry(&m_Selection);
      // The chosen entry's index may have moved when "NoisePrint*" replaced "NoisePrint".
      m_Selection = m_NoisePrints.FindExact(IDC_NR_PRINTS, -1, text);
      if (m_Selection < 0) m_Selection = chosen;
      m_NoisePrints.SetCurSel(IDC_NR_PRINTS, m_Selection);
      WriteSelection();
    }
  } else {
    if (ProjektInfo* sample = FindNoiseSample()) {
      StopOtherPlayback();
      // Set before StoreNoisePrint, whose analysis reads m_SampleProject.
      m_CapturedNoise = m_SampleProject = sample;
      StoreNoisePrint(sample);
    }
    // With a NoiseSample open this copy has just been refreshed; without one, the print stored
    // earlier is used again.
    const auto& s = m_Context->storedNoisePrint;
    a->DspSetDenoiserParam("SpektrMax", s.SpektrMax);
    a->DspSetDenoiserParam("SpektrMin", s.SpektrMin);
    SetDenoiserNoisePrint(m_Context, s.Channel1, s.Channel2, s.Display);
    a->DspSetNoisePrintName("NoisePrintName", kStored);
    m_SampleProject = m_CapturedNoise;
    ShowStoredNoisePrint();
  }
  if (m_Project) ActivateProject(m_Project, 0x1);
}

int CDSP1::CaptureNoisePrint() {
  if (!m_Context || !m_Context->Params) return 0;
  TDspParamAccessor* a = m_Context->Params;
  ProjektInfo* target = m_Project;
  if (target) ActivateProject(target, 0x1);
  ProjektInfo* made = nullptr;
  bool oldClosed = true;
  // The previous capture has to be closed before a new one is made; if that fails, no new noise is
  // taken and the old project stays.
  if (m_CapturedNoise && IsValidWaveProject(m_CapturedNoise)) {
    StopOtherPlayback();
    oldClosed = CloseProject(m_CapturedNoise) != 0;
    if (!oldClosed) MessageBoxText(LoadResString(21398, "Old clip cannot be closed!"), MB_OK);
  }
  if (oldClosed) m_CapturedNoise = nullptr;
  const LONG wanted = NoisePrintSampleLength(a->DspGetDenoiserParam("AutoLengthFlag") != 0.0f, a->DspGetDenoiserParam("Length"));
  if (oldClosed && target) {
    // The range may run in either direction, so its smaller edge is the start, raised to 0 if
    // negative.
    const LONG position = std::max<LONG>(0, std::min(target->pi_RangeInfo.ri_Left, target->pi_RangeInfo.ri_Right));
    ProjektInfo* source = nullptr;
    LONG from = position;
    if (target->pi_Type == PROJECT_WAVE) {
      source = target;
    } else if (target->pi_Type == PROJECT_VIP) {
      PlayListEntry* o = FindObjectAtPosition(target, GetCurrentTrack(target), position);
      if (!o) {
        MessageBoxText(LoadResString(15, "The Start position of the Position line can not be placed between objects!"), MB_OK);
      } else if (o->ple_PI && position + wanted <= o->ple_EndZeit) {
        source = o->ple_PI;
        // Moves the position from project time into the object's source: with an object starting
        // at 20000, a source start of 5000 and a position of 21000, copying begins at 6000.
        from = o->ple_SourceStart + position - o->ple_StartZeit;
      }
    }
    // A stretch that runs past the end of the source takes what is there.
    LONG length = wanted;
    if (source) {
      const LONG available = source->pi_Length - from;
      // With a source of 10000, a start of 8000 and 4410 wanted, 2000 are taken; a start at or
      // past the end leaves no source.
      length = std::min(length, available);
      if (length <= 0) source = nullptr;
    }
    if (source) {
      if (FindNoiseSample()) StopOtherPlayback();
      made = CreateNoiseSampleProject(source, nullptr);
      if (!made && FindNoiseSample()) MessageBoxText(LoadResString(21398, "Old clip cannot be closed!"), MB_OK);
    }
    if (made) {
      bool ok;
      {
        AbortableAction action;
        // ActionContinue is tested last, so an abort during the copy counts as a failure even if
        // the copy itself reports success. The partly filled project is then deleted.
        ok = SetProjectLength(made, length) != 0 && CopyProjectSamples(source, made, from, length, 0, 263) == 1 &&
             ActionContinue;
      }
      if (!ok) {
        CloseAndDeleteProject(made);
        made = nullptr;
      } else {
        ResetProjectView(made);
        ClearWaveProjectModified(made);
        if (target) ActivateProject(target, 0x1);
        host::CopyBounded(made->pi_Text1, sizeof made->pi_Text1, kStored);
      }
    }
  }
  AddNoisePrintEntry(kStored, &m_Selection);
  if (made) m_CapturedNoise = made;
  // Has to precede StoreNoisePrint, which analyses m_SampleProject and not the project passed to
  // it.
  m_SampleProject = m_CapturedNoise;
  WriteSelection();
  if (made) StoreNoisePrint(made);
  a->DspSetNoisePrintName("NoisePrintName", kStored);
  return made ? 1 : 0;
}

int CDSP1::SaveNoisePrintSample() {
  int saved = 0;
  if (m_CapturedNoise && IsValidWaveProject(m_CapturedNoise)) {
    // Sized like the field itself, so that a failed save can restore the former folder in full.
    char folder[sizeof m_CapturedNoise->pi_Folder];
    host::CopyBounded(folder, sizeof folder, m_CapturedNoise->pi_Folder);
    const std::string samples = NoisePrintFolder();
    CreateDirectory(samples.c_str(), nullptr);
    host::CopyBounded(m_CapturedNoise->pi_Folder, sizeof m_CapturedNoise->pi_Folder, samples.c_str());
    // The list shows WAV files: noise held in memory is written as one.
    const DWORD status = m_CapturedNoise->pi_Status;
    SampleInfo* first = FirstEntry<SampleInfo>(&m_CapturedNoise->pi_Channels);
    if (first && (first->si_Flags & SI_RAM)) m_CapturedNoise->pi_Status |= PS_LOADED_FROM_WAV;
    saved = SaveProjectAs(m_CapturedNoise, 0, 0, "PrivateNoisePrintSample.hdp") != 0 ? 1 : 0;
    if (!saved) m_CapturedNoise->pi_Status = status;
    // A saved project now lives in the folder it was saved to.
    if (!saved) host::CopyBounded(m_CapturedNoise->pi_Folder, sizeof m_CapturedNoise->pi_Folder, folder);
    if (m_Project) ActivateProject(m_Project, 0x1);
  }
  m_Selection = 0;
  FillNoisePrintList();
  return saved;
}

int CDSP1::PlayNoisePrintSample() {
  if (!m_Context || !m_Context->Params) return 0;
  char name[256] = {};
  m_Context->Params->DspGetNoisePrintName("NoisePrintName", name);
  ProjektInfo* play = nullptr;
  if (std::strcmp(name, kStored) != 0) {
    OpenNoisePrintSample();
    play = currentNoiseSample.project;
    // Playback needs a wave project, so for a virtual one the source of its first selected object
    // is played, or nothing if no object is selected.
    if (play && play->pi_Type == PROJECT_VIP) {
      PlayListEntry* o = FindFirstSelectedObject(play);
      play = o ? o->ple_PI : nullptr;
    }
  } else {
    play = m_CapturedNoise && IsValidWaveProject(m_CapturedNoise) ? m_CapturedNoise : nullptr;
  }
  if (!play) return 0;
  PreviewPlayToggle(play, 1);
  return 1;
}

int CDSP1::PlayCapturedNoise() {
  // The project may have been closed elsewhere, so a pointer that is no longer valid is dropped
  // before use. Without captured noise, the request goes to the FX rack and its answer is
  // returned.
  if (m_CapturedNoise && !IsValidWaveProject(m_CapturedNoise)) m_CapturedNoise = nullptr;
  if (!m_CapturedNoise) return NotifyFXRack(0, 0);
  PreviewPlayToggle(m_CapturedNoise, 1);
  return 1;
}

int CDSP1::CloseCapturedNoise() {
  if (m_CapturedNoise && !IsValidWaveProject(m_CapturedNoise)) m_CapturedNoise = nullptr;
  if (!m_CapturedNoise) return 0;
  StopOtherPlayback();
  // Removing the entry comes first; if the list has none under this name, the project stays open
  // and the result is 0.
  if (!RemoveNoisePrintEntry(kStored, &m_Selection)) return 0;
  const int closed = static_cast<int>(CloseProject(m_CapturedNoise));
  // Both members may point to the same project, and neither may keep the pointer once it is
  // closed.
  if (m_SampleProject == m_CapturedNoise) m_SampleProject = nullptr;
  m_CapturedNoise = nullptr;
  return closed;
}

void CDSP1::RepaintNoiseView() {
  // Just marks the window for painting, so several calls in a row can end in one repaint. FALSE
  // skips erasing the background, which DrawNoiseGraph fills itself.
  if (HWND d = m_NoisePrints.Dialog()) InvalidateRect(d, nullptr, FALSE);
}

CDSP1::~CDSP1() {
  // The validity check covers a project that was closed elsewhere while this object still held its
  // pointer.
  if (m_CapturedNoise && IsValidWaveProject(m_CapturedNoise)) CloseProject(m_CapturedNoise);
}

void CDSP1::CommitNoiseSettings() { ActivateProject(m_Project, 0x1); }
void CDSP1::CancelNoiseSettings() { ActivateProject(m_Project, 0x1); }

void CDSP1::SetReductionBypass(int on) {
  // The flag runs opposite to the argument: 0 writes 1.0, and other values write 0.0.
  if (m_Context && m_Context->Params) m_Context->Params->DspSetDenoiserParam("bypflag", on == 0 ? 1.0f : 0.0f);
}

bool CDSP1::IsRemovedNoiseOnly() {
  return m_Context && m_Context->Params && m_Context->Params->DspGetDenoiserParam("inversflag") != 0.0f;
}

void CDSP1::SetRemovedNoiseFlag(int on) {
  // The project is activated even when there is no context to take the flag. IsRemovedNoiseOnly
  // reads the same parameter back and counts a nonzero value as set.
  ActivateProject(m_Project, 0x1);
  if (m_Context && m_Context->Params) m_Context->Params->DspSetDenoiserParam("inversflag", on ? 1.0f : 0.0f);
}
