/*
 * Puts a denoiser, a dehisser and an FFT filter behind one compound effect that shares one engine
 * among them. The members hold parameters and curves and reach the compound through Compound();
 * the compound owns the engine, makes it on first need in EnsureEngine and hands it each block in
 * FillAudioBuffer. UpdateCoefficients copies the members' on states into the engine. Much of the
 * denoiser forwards to the noise editor inside the engine and falls back to a default while there
 * is none. Duplication and the parameter block carry the members along with the compound's own
 * state.
 */
#include "trelvo/AudioEffects/SpectralEffects.h"

#include <cstring>
#include <new>

#include "trelvo/dsp/DspEditors.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/skin/FxRack.h"
#include "trelvo/store/ProjectWindows.h"

namespace {

constexpr const char* kDefaultPrint = "Buzz_50Hz_Bright_1";
constexpr LONG kCurveValues = 1024;
constexpr LONG kCurveBytes = kCurveValues * 4;
constexpr WORD kMemberCaps = EFFECT_HAS_EDITOR;

// The curve and element of a noise-print id, or -1.
int CurveOf(LONG id, LONG* element) {
  // The three id ranges are 1000 to 2023, 3000 to 4023 and 5000 to 6023. Id 3010 is element 10 of
  // curve 1, while 2024 lies in a gap and gives -1; the element is then not written.
  for (int c = 0; c < 3; ++c) {
    const LONG base = 1000 + 2000 * c;
    if (id >= base && id < base + kCurveValues) {
      *element = id - base;
      return c;
    }
  }
  return -1;
}

}  // namespace

// ---- Members --------------------------------------------------------------------------------

CVirtualSpectralSet::CVirtualSpectralSet(CAudioEffect* compound, LONG type)
    : CVirtualAudioEffect(compound, kMemberCaps), type_(type) {}

// The type is checked before the cast, so a member in some other compound gets null, as does one
// without a compound.
CCompoundDenoisDehiss* CVirtualSpectralSet::Compound() const {
  CAudioEffect* c = PeekCompound();
  return c && c->GetEffectType() == 203 ? static_cast<CCompoundDenoisDehiss*>(c) : nullptr;
}

const char* CVirtualSpectralSet::GetTypeName() {
  switch (type_) {
    case 200:
      return "Denoiser";
    case 201:
      return "Dehisser";
    default:
      return "FFT Filter";
  }
}

WORD CVirtualSpectralSet::SetUserState(WORD word, BOOL notify) {
  // Switching on needs the compound's engine.
  const bool alreadyOn = type_ != 200 && CheckOn(0);
  CCompoundDenoisDehiss* c = Compound();
  // The tests run left to right: switching off never creates an engine, and neither does a state
  // change of a dehisser or filter that is already on. The denoiser is excluded from that shortcut
  // and asks for the engine each time. If the engine can't be had, the old state is returned.
  if ((word & USER_OFF) || alreadyOn || (c && c->EnsureEngine() != 0)) return CAudioEffect::SetUserState(word, notify);
  return GetUserState();
}

void CVirtualSpectralSet::OnReset() {
  if (CCompoundDenoisDehiss* c = Compound()) c->OnReset();
}

int CVirtualSpectralSet::ShowEditor(HWND parent) {
  CCompoundDenoisDehiss* c = Compound();
  if (!c) return EFFECT_NOT_POSSIBLE;
  if (type_ == 200) return c->ShowDenoiserEditor(parent);
  if (type_ == 201) return c->ShowDehisserEditor(parent);
  return c->ShowFftFilterEditor(parent);
}

// A change in one member refreshes the on flags of all three, since they live in the shared
// engine. The answer is 0 without a compound or engine.
int CVirtualSpectralSet::UpdateCoefficients(LONG) {
  CCompoundDenoisDehiss* c = Compound();
  return c ? c->UpdateCoefficients(-1) : 0;
}

CVirtualDehisser::CVirtualDehisser(CAudioEffect* compound) : CVirtualSpectralSet(compound, 201) {
  DefineParameter(0, "strenghtdehiss", 0, 100, 35);
  DefineParameter(1, "mix", 0, 30, 6);
  DefineParameter(6, "bypdehissflag", 0, 1, 0);
  DefineParameter(11, "removedhissflag", 0, 1, 0);
  DefineParameter(15, "modefftfilter", 1, 2, 1);
  DefineParameter(20, "histo", 1, 2, 1);
  DefineParameter(21, "hznote", 1, 2, 1);
  DefineParameter(22, "scalex", 1, 2, 2);
  DefineParameter(23, "scaley", 1, 2, 2);
  DefineParameter(17, "scrolly", 0, 1000, 500);
  // Each preset gives two values, strength and mix: {50, 6} is half strength with a mix of 6 in
  // its range of 0 to 30.
  const struct {
    const char* name;
    float values[2];
  } kPresets[] = {{"None", {35, 0}}, {"Schwach", {30, 12}}, {"Mittel -6 dB", {50, 6}}, {"Mittel -12dB", {50, 12}},
                  {"Stark", {70, 6}}};
  for (const auto& p : kPresets) AddPreset(p.name, p.values, 2);
}

CVirtualFFT_Filter::CVirtualFFT_Filter(CAudioEffect* compound) : CVirtualSpectralSet(compound, 202) {
  DefineParameter(7, "vol2", -40, 20, 0);
  DefineParameter(9, "vol2old", -20, 20, 1);
  DefineParameter(17, "scrolly", 0, 1000, 0);
  DefineParameter(18, "scrollyfilter", 0, 1000, 714);
  DefineParameter(16, "scrollx", 0, 10000, 0);
  DefineParameter(19, "zoomx", 0, 1000, 0);
  DefineParameter(20, "histo", 1, 2, 1);
  DefineParameter(21, "hznote", 1, 2, 1);
  DefineParameter(22, "scalex", 1, 2, 2);
  DefineParameter(23, "scaley", 1, 2, 2);
  // The filter starts flat, with 1.0 in all 2048 places. If the temporary array can't be
  // allocated, the buffer parameter is not defined and the effect keeps its scalar parameters.
  if (auto* flat = new (std::nothrow) float[2048]) {
    for (int i = 0; i < 2048; ++i) flat[i] = 1.0f;
    DefineParameterBuffer(10, "bufferfilter", 2048, flat);
    delete[] flat;
  }
}

// ---- Denoiser ---------------------------------------------------------------------------------

CVirtualDenoiser::CVirtualDenoiser(CAudioEffect* compound) : CVirtualSpectralSet(compound, 200) {
  DefineParameter(0, "strenghtdehiss", 0, 100, 50);
  DefineParameter(1, "mix", 0, 40, 12);
  DefineParameter(2, "SubBassFilterFlag", 0, 1, 0);
  DefineParameter(3, "Length", 500, 25000, 2500);
  DefineParameter(4, "AutoLengthFlag", 0, 1, 1);
  DefineParameter(50, "SpektrMin", 1, 100000, 8);
  DefineParameter(51, "SpektrMax", 1, 100000, 1600);
  DefineParameter(12, "RemovedNoiseFlag", 0, 1, 0);
  // A curve that can't be allocated stays null; the accessors below test for that and read 0,
  // ignore the write or refuse the block.
  for (float*& c : curves_) c = new (std::nothrow) float[kCurveValues]();
  FillDefaultNoisePrint(curves_[0]);
  FillDefaultNoisePrint(curves_[1]);
  FillDefaultNoiseAnalysis(curves_[2]);
  nameBytes_ = 256;
  name_ = new (std::nothrow) char[256]();
  if (name_) std::strcpy(name_, kDefaultPrint);
}

CVirtualDenoiser::~CVirtualDenoiser() {
  delete[] name_;
  for (float* c : curves_) delete[] c;
}

// The kind decides the direction: 1 stores a name, while 2 and 3 write through the text pointer,
// which must then point to writable memory in spite of its const.
int CVirtualDenoiser::SetTextProperty(LONG kind, const char* text) {
  if (kind <= 0 || kind >= 7) return EFFECT_NOT_SUPPORTED;
  if (!text) return EFFECT_NULL_ARGUMENT;
  switch (kind) {
    case 1: {
      if (!*text) return EFFECT_NOT_SUPPORTED;
      // The copy is made before the lock and before the old name goes, so a failed allocation
      // leaves the name as it was.
      const size_t n = std::strlen(text) + 1;
      auto* copy = new (std::nothrow) char[n];
      if (!copy) return EFFECT_NOT_POSSIBLE;
      std::memcpy(copy, text, n);
      Lock lock(this, nullptr);
      delete[] name_;
      name_ = copy;
      nameBytes_ = static_cast<LONG>(n);
      return EFFECT_OK;
    }
    case 2: {
      // Callers pass 256-byte buffers; a longer name is cut to fit.
      char* out = const_cast<char*>(text);
      Lock lock(this, nullptr);
      std::strncpy(out, name_ ? name_ : kDefaultPrint, 255);
      out[255] = 0;
      return EFFECT_OK;
    }
    case 3: {
      CCompoundDenoisDehiss* c = Compound();
      *reinterpret_cast<TDenoiseEngine**>(const_cast<char*>(text)) = c ? c->GetEngine() : nullptr;
      return EFFECT_NOT_SUPPORTED;
    }
    case 6:
      // Marks the list as present, which stops EnsureNoisePrintList from loading it.
      // DuplicateEffect uses this before it assigns the list itself.
      listLoaded_ = 1;
      return EFFECT_NOT_SUPPORTED;
    default:
      return EFFECT_NOT_SUPPORTED;
  }
}

int CVirtualDenoiser::StartAnalysis() {
  CCompoundDenoisDehiss* c = Compound();
  return c ? c->StartDenoiserAnalysis() : EFFECT_NOT_POSSIBLE;
}

int CVirtualDenoiser::StopAnalysis() {
  if (CCompoundDenoisDehiss* c = Compound()) c->StopDenoiserAnalysis();
  return EFFECT_OK;
}

float CVirtualDenoiser::GetParameterValueById(LONG id) {
  LONG k = 0;
  const int c = CurveOf(id, &k);
  if (c >= 0) return curves_[c] ? curves_[c][k] : 0.0f;
  return CAudioEffect::GetParameterValueById(id);
}

// Curve values are stored as given, with no update. For the other ids the clamp request is dropped
// and 0 is passed on, as in SetParameterValue.
void CVirtualDenoiser::SetParameterValueById(LONG id, float value, BOOL update, BOOL) {
  LONG k = 0;
  const int c = CurveOf(id, &k);
  if (c >= 0) {
    if (curves_[c]) curves_[c][k] = value;
    return;
  }
  CAudioEffect::SetParameterValueById(id, value, update, 0);
}

void CVirtualDenoiser::SetParameterValue(LONG position, float value, BOOL update, BOOL) {
  CAudioEffect::SetParameterValue(position, value, update, 0);
}

// Number 0 is the name with its terminator, 1 to 3 are the curves of 4096 bytes each. The pointers
// lead into the effect's own memory, and the name's becomes invalid once a new name is set.
const void* CVirtualDenoiser::GetUserData(LONG* bytes, LONG number) {
  if (!bytes) return nullptr;
  *bytes = 0;
  if (number == 0) {
    if (!name_) return nullptr;
    *bytes = static_cast<LONG>(std::strlen(name_)) + 1;
    return name_;
  }
  if (number >= 1 && number <= 3) {
    // Nothing to store while the effect is off at its defaults.
    if (state_.TestFlag(EFFECT_DEFAULT) && !CheckOn(0)) return nullptr;
    if (!curves_[number - 1]) return nullptr;
    *bytes = kCurveBytes;
    return curves_[number - 1];
  }
  return nullptr;
}

int CVirtualDenoiser::SetUserData(const void* data, LONG bytes, LONG number) {
  if (bytes == 0) return EFFECT_NOT_POSSIBLE;
  if (!data) return EFFECT_NULL_ARGUMENT;
  if (number == 0) {
    if (bytes < 0) return EFFECT_NOT_POSSIBLE;
    // The stored bytes need not end in a zero: one is always added.
    auto* copy = new (std::nothrow) char[static_cast<size_t>(bytes) + 1]();
    if (!copy) return EFFECT_NOT_POSSIBLE;
    std::memcpy(copy, data, static_cast<size_t>(bytes));
    Lock lock(this, nullptr);
    delete[] name_;
    name_ = copy;
    nameBytes_ = bytes + 1;
    return EFFECT_OK;
  }
  if (number >= 1 && number <= 3) {
    if (bytes != kCurveBytes || !curves_[number - 1]) return EFFECT_NOT_POSSIBLE;
    std::memcpy(curves_[number - 1], data, kCurveBytes);
    return EFFECT_OK;
  }
  return EFFECT_NOT_POSSIBLE;
}

// Looks without creating: the result is null until something else has made the engine. The
// forwarding methods below then do nothing or answer 0, apart from TogglePreview, which notifies
// the rack.
CDSP1* CVirtualDenoiser::FindNoiseEditor() {
  CCompoundDenoisDehiss* c = Compound();
  if (!c || !c->GetEngine()) return nullptr;
  return c->GetEngine()->GetNoiseEditor();
}

void CVirtualDenoiser::InitNoiseEditor() {
  if (CDSP1* e = FindNoiseEditor()) e->InitNoisePrintList();
}
void CVirtualDenoiser::SelectCurrentNoisePrint() {
  if (CDSP1* e = FindNoiseEditor()) e->SelectNoisePrint();
}
void CVirtualDenoiser::CommitNoiseEditor() {
  if (CDSP1* e = FindNoiseEditor()) e->CommitNoiseSettings();
}
void CVirtualDenoiser::CancelNoiseEditor() {
  if (CDSP1* e = FindNoiseEditor()) e->CancelNoiseSettings();
}
void CVirtualDenoiser::SetNoiseReductionOn(int on) {
  if (CDSP1* e = FindNoiseEditor()) e->SetReductionBypass(on);
}
BOOL CVirtualDenoiser::GetRemovedNoiseOnly() {
  CDSP1* e = FindNoiseEditor();
  return e && e->IsRemovedNoiseOnly() ? 1 : 0;
}
void CVirtualDenoiser::SetRemovedNoiseOnly(int on) {
  if (CDSP1* e = FindNoiseEditor()) e->SetRemovedNoiseFlag(on);
}
int CVirtualDenoiser::LearnNoisePrint() {
  CDSP1* e = FindNoiseEditor();
  return e ? e->CaptureNoisePrint() : 0;
}
int CVirtualDenoiser::SaveNoisePrint() {
  CDSP1* e = FindNoiseEditor();
  return e ? e->SaveNoisePrintSample() : 0;
}
int CVirtualDenoiser::PlayNoisePrint() {
  CDSP1* e = FindNoiseEditor();
  return e ? e->PlayNoisePrintSample() : 0;
}
int CVirtualDenoiser::TogglePreview() {
  CDSP1* e = FindNoiseEditor();
  return e ? e->PlayCapturedNoise() : NotifyFXRack(0, 0);
}
int CVirtualDenoiser::ClearNoisePrintSample() {
  CDSP1* e = FindNoiseEditor();
  return e ? e->CloseCapturedNoise() : 0;
}

// Fills the list once, on first use, and needs EnsureEngine to answer 1. The project is activated
// again on every call, loaded or not.
void CVirtualDenoiser::EnsureNoisePrintList() {
  // The project the mixer shows; the editor's calls may activate another.
  ProjektInfo* mixer = DspCurrentProject();
  CCompoundDenoisDehiss* c = Compound();
  if (!listLoaded_ && c && c->EnsureEngine() == 1 && c->GetEngine()) {
    // Set before the editor is called, so a call that comes back here doesn't load a second time.
    listLoaded_ = 1;
    // Saved here and put back after the list is filled, so that the loading can't change the
    // user's setting.
    const BOOL removed = GetRemovedNoiseOnly();
    InitNoiseEditor();
    SetRemovedNoiseOnly(removed);
  }
  if (mixer) ActivateProject(mixer, 0x1);
}

LONG CVirtualDenoiser::GetNoisePrintNumber() {
  EnsureNoisePrintList();
  CDSP1* e = FindNoiseEditor();
  return e ? e->m_NoisePrints.GetCurSel(IDC_NR_PRINTS) + 1 : -1;
}

// Starts the walk that GetNextPreset continues with presetWalk_. The text is kept in presetText_,
// so the pointer holds until the next call that fetches a preset name; an empty first entry is
// replaced by the default name.
const char* CVirtualDenoiser::GetFirstPreset() {
  EnsureNoisePrintList();
  presetWalk_ = 0;
  CDSP1* e = FindNoiseEditor();
  presetText_ = e ? e->m_NoisePrints.GetAt(presetWalk_++) : std::string();
  return presetText_.empty() ? kDefaultPrint : presetText_.c_str();
}

const char* CVirtualDenoiser::GetNextPreset() {
  CDSP1* e = FindNoiseEditor();
  presetText_ = e ? e->m_NoisePrints.GetAt(presetWalk_++) : std::string();
  return presetText_.c_str();
}

const char* CVirtualDenoiser::GetPresetName(LONG position) {
  EnsureNoisePrintList();
  CDSP1* e = FindNoiseEditor();
  presetText_ = e ? e->m_NoisePrints.GetAt(position) : std::string();
  if (!presetText_.empty()) return presetText_.c_str();
  return position == 0 ? kDefaultPrint : "";
}

// Without an editor the position is left as it was, unlike in the display-name variant, which
// writes it in any case. The name is the stored one and not the list's selection.
const char* CVirtualDenoiser::FindMatchingPresetName(LONG* position) {
  if (position && FindNoiseEditor()) *position = GetNoisePrintNumber();
  return name_ ? name_ : kDefaultPrint;
}

const char* CVirtualDenoiser::FindMatchingPresetName(LONG, LONG* position) { return FindMatchingPresetName(position); }

const char* CVirtualDenoiser::FirstPresetDisplayName() { return GetPresetDisplayName(0, GetFirstPreset()); }
const char* CVirtualDenoiser::NextPresetDisplayName() { return GetPresetDisplayName(presetWalk_, GetNextPreset()); }
const char* CVirtualDenoiser::PresetDisplayName(LONG position) {
  return GetPresetDisplayName(position, GetPresetName(position));
}

const char* CVirtualDenoiser::FindMatchingPresetDisplayName(LONG* position) {
  if (position) *position = GetNoisePrintNumber();
  return GetPresetDisplayName(0, name_ ? name_ : kDefaultPrint);
}

const char* CVirtualDenoiser::FindMatchingPresetDisplayName(LONG, LONG* position) {
  return FindMatchingPresetDisplayName(position);
}

void CVirtualDenoiser::ApplyPreset(LONG position, LONG) {
  EnsureNoisePrintList();
  if (CDSP1* e = FindNoiseEditor())
    if (e->m_NoisePrints.SetCurSel(IDC_NR_PRINTS, position) >= 0) e->SelectNoisePrint();
  // Position 0 counts as the default, so the effect is marked as reset and unchanged, even when no
  // editor was there to select it.
  if (position == 0) {
    state_.SetFlag(EFFECT_WAS_RESETED);
    state_.ClearFlag(EFFECT_CHANGED);
  }
}

// ---- The compound ---------------------------------------------------------------------------------

CCompoundDenoisDehiss::CCompoundDenoisDehiss() {
  // Capability word 13: asynchronous, an editor, stereo.
  ClearEffectFlags(EFFECT_CAN_SYNCH);
  SetEffectFlags(EFFECT_CAN_ASYNCH | EFFECT_HAS_EDITOR | EFFECT_IS_STEREO);
  PutUserWord(0);
  SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_INT16_STEREO);
  CAudioEffect* members[3] = {new (std::nothrow) CVirtualDenoiser(this), new (std::nothrow) CVirtualDehisser(this),
                              new (std::nothrow) CVirtualFFT_Filter(this)};
  // A member that AddEffect refuses is closed here. The compound then goes on without it, which is
  // one reason why FindMember can return null.
  for (CAudioEffect* m : members)
    if (m && AddEffect(m) != EFFECT_OK) m->CloseEffect();
  ResetEffect();
  if (CAudioEffect* d = FindMember(201)) {
    d->ApplyPreset(1, 2);
    static_cast<CVirtualDehisser*>(d)->MarkResetUnchanged();
  }
}

// The engine was handed pointers to the members, so it is freed here, before the base destructor
// runs.
CCompoundDenoisDehiss::~CCompoundDenoisDehiss() {
  TDenoiseEngine::Free(engine_);
  engine_ = nullptr;
  delete[] block_;
}

CAudioEffect* CCompoundDenoisDehiss::FindMember(LONG type) {
  BeginIteration();
  CAudioEffect* m = FindFirstEff(type, 0);
  EndIteration();
  return m;
}

BOOL CCompoundDenoisDehiss::CheckActive() {
  for (LONG t : {200L, 201L, 202L})
    if (CAudioEffect* m = FindMember(t); m && m->CheckOn(0)) return 1;
  return 0;
}

int CCompoundDenoisDehiss::OnGlobalPlayStart() {
  if (engine_) engine_->RequestReset();
  return EFFECT_OK;
}

int CCompoundDenoisDehiss::OnGlobalPlayStop() {
  if (engine_) engine_->Release();
  return EFFECT_OK;
}

int CCompoundDenoisDehiss::OnLocalPlayStart() {
  UpdateCoefficients(-1);
  if (engine_) engine_->RequestReset();
  return EFFECT_OK;
}

int CCompoundDenoisDehiss::OnLocalPlayStop() { return OnGlobalPlayStop(); }

int CCompoundDenoisDehiss::EnsureEngine() {
  if (engine_) return UpdateCoefficients(-1);
  if (GetStateByte() == EFFECT_CLOSED) return 0;
  Lock lock(this, "CCompoundDenoisDehiss::EnsureEngine");
  // State and pointer are tested again under the lock, because another thread may have closed the
  // effect or made the engine during the wait.
  const DWORD state = GetStateByte();
  if (state != EFFECT_OPENED) return 0;
  int answer = 0;
  if (!engine_) {
    engine_ = TDenoiseEngine::Create();
    if (!engine_) return 0;
    engine_->BindMember("Dehisser", FindMember(201));
    engine_->BindMember("Denoiser", FindMember(200));
    engine_->BindMember("FFTFilter", FindMember(202));
    answer = UpdateCoefficients(-1);
  }
  // An engine made during playback missed the start calls, so they are repeated here, the local
  // one only after the flags were refreshed.
  if (TestStateFlag(EFFECT_GLOBAL_PLAYING) || TestStateFlag(EFFECT_LOCAL_PLAYING)) {
    if (OnGlobalPlayStart() != 0) {
      answer = 0;
    } else if (answer == 1 && TestStateFlag(EFFECT_LOCAL_PLAYING) && OnLocalPlayStart() != 0) {
      answer = 0;
    }
  }
  return answer;
}

int CCompoundDenoisDehiss::UpdateCoefficients(LONG) {
  if (!engine_) return 0;
  // The three arrays run in parallel, in the order dehisser, denoiser, filter. A missing member
  // leaves its flag as it was.
  LONG* on[3] = {&engine_->DehisserOn, &engine_->DenoiserOn, &engine_->FftFilterOn};
  LONG* prev[3] = {&engine_->PrevDehisserOn, &engine_->PrevDenoiserOn, &engine_->PrevFftFilterOn};
  const LONG types[3] = {201, 200, 202};
  for (int i = 0; i < 3; ++i)
    if (CAudioEffect* m = FindMember(types[i])) *on[i] = m->CheckOn(0) ? 1 : 0;
  // A reset is requested only on the step from all off to at least one on: switching the denoiser
  // on while the dehisser runs requests none.
  const bool allWereOff = !*prev[0] && !*prev[1] && !*prev[2];
  if (allWereOff && (*on[0] || *on[1] || *on[2])) engine_->RequestReset();
  for (int i = 0; i < 3; ++i) *prev[i] = *on[i];
  return 1;
}

int CCompoundDenoisDehiss::FillAudioBuffer(void* samples, DWORD bytes) {
  if (!samples || bytes == 0) return EFFECT_NULL_ARGUMENT;
  CAudioEffect* dehisser = FindMember(201);
  LONG kind = 1, channels = 2;
  if (GetFormatProperty(PROPERTY_SAMPLE_KIND, &kind) != EFFECT_OK) kind = 1;
  if (GetFormatProperty(PROPERTY_CHANNELS, &channels) != EFFECT_OK) channels = 2;
  const LONG sampleKind = dehisser && (kind == 1 || kind == 2) ? kind : 0;
  // Gives 4 for mono, 5 for mono float, 6 for stereo and 7 for stereo float; a channel count other
  // than 2 is treated as mono.
  const LONG format = 4 + (channels == 2 ? 2 : 0) + (kind == 2 ? 1 : 0);
  if (sampleKind == 0 || !engine_) return EFFECT_NOT_POSSIBLE;
  // On the asynchronous path the block is first filled from the input.
  if (GetAsynchSource()) {
    const int r = PullSourceBlock(samples, bytes);
    if (r != EFFECT_OK) return r;
  }
  return engine_->Process(samples, bytes, this, sampleKind, format) == 1 ? EFFECT_OK : EFFECT_NOT_POSSIBLE;
}

int CCompoundDenoisDehiss::StartDenoiserAnalysis() {
  if (!FindMember(200)) return EFFECT_NOT_POSSIBLE;
  EnsureEngine();
  if (!engine_) return EFFECT_NOT_POSSIBLE;
  engine_->StartAnalysis();
  return EFFECT_OK;
}

int CCompoundDenoisDehiss::StopDenoiserAnalysis() {
  if (engine_) engine_->StopAnalysis();
  return EFFECT_OK;
}

// Each editor works in the engine's context, which is made on first need:
// a member that is on in a compound that never ran has none yet.
int CCompoundDenoisDehiss::ShowDenoiserEditor(HWND editor) {
  if (!engine_) EnsureEngine();
  if (!engine_) return EFFECT_NOT_POSSIBLE;
  // The engine's answer 2 becomes 3 and all others become 2, here and in the next two editors.
  return engine_->ShowDenoiserEditor(this, editor) == 2 ? 3 : 2;
}

int CCompoundDenoisDehiss::ShowDehisserEditor(HWND editor) {
  if (!engine_) EnsureEngine();
  if (!engine_) return EFFECT_NOT_POSSIBLE;
  return engine_->ShowDehisserEditor(this, editor) == 2 ? 3 : 2;
}

int CCompoundDenoisDehiss::ShowFftFilterEditor(HWND editor) {
  if (!engine_) EnsureEngine();
  if (!engine_) return EFFECT_NOT_POSSIBLE;
  return engine_->ShowFftFilterEditor(editor) == 2 ? 3 : 2;
}

namespace {

// Copies by position, which needs both effects to define the same parameters in the same order.
// Values go over without update or clamping. The user state comes last, with notification, so that
// it takes effect on finished values; through the member's SetUserState it may also create the
// copy's engine.
void CopyMember(CAudioEffect* from, CAudioEffect* to, bool buffers) {
  const LONG n = from->GetParameterCount();
  for (LONG i = 0; i < n; ++i) to->SetParameterValue(i, from->GetParameterValue(i), 0, 0);
  if (buffers) {
    from->BeginBufferIteration();
    for (CAudioParameterBuffer* b = from->FirstParameterBuffer(); b; b = from->NextParameterBuffer())
      if (CAudioParameterBuffer* d = to->AcquireParameterBuffer(b->ap_Id)) {
        if (b->pb_Data) d->SetData(b->pb_Data, b->pb_Size);
        to->ReleaseParameterBuffer(d);
      }
    from->EndBufferIteration();
  }
  // Cleared first, because setting alone would leave flags the source doesn't have.
  to->ClearEffectFlags(0xFFFF);
  to->SetEffectFlags(from->GetEffectFlags());
  to->SetUserState(from->GetUserState(), 1);
}

}  // namespace

CAudioEffect* CCompoundDenoisDehiss::DuplicateEffect(DWORD flags) {
  // The base makes the copy; the members' contents follow only for flag 4, or for 0x20 when there
  // is a backup.
  const bool deep = (flags & 4) || ((flags & 0x20) && HasBackup());
  CAudioEffect* copy = CAudioEffect::DuplicateEffect(flags);
  if (!copy || copy == this || !deep || copy->GetEffectType() != 203) return copy;
  auto* to = static_cast<CCompoundDenoisDehiss*>(copy);
  if (auto* d = static_cast<CVirtualDenoiser*>(FindMember(200))) {
    if (auto* e = static_cast<CVirtualDenoiser*>(to->FindMember(200))) {
      for (LONG id = 1000; id < 6024; ++id) {
        LONG k = 0;
        if (CurveOf(id, &k) >= 0) e->SetParameterValueById(id, d->GetParameterValueById(id), 0, 0);
      }
      // Names of more than 255 characters arrive shortened, as kind 2 writes at most 255 and a
      // zero.
      char name[256] = {};
      d->SetTextProperty(2, name);
      e->SetTextProperty(1, name);
      e->SetTextProperty(4, name);
      if (d->FindNoiseEditor() && engine_) {
        // Comes before the engine is made, so that no later call replaces the list assigned below.
        e->SetTextProperty(6, name);
        to->EnsureEngine();
        if (CDSP1* target = e->FindNoiseEditor()) target->m_NoisePrints.Assign(d->FindNoiseEditor()->m_NoisePrints);
      }
      CopyMember(d, e, false);
      if (d->TestStateFlag(EFFECT_DEFAULT)) e->TakeMarksOf(d);
    }
  }
  // Just the filter defines a parameter buffer, hence the copy of buffers for 202 alone.
  for (LONG t : {201L, 202L})
    if (CAudioEffect* from = FindMember(t))
      if (CAudioEffect* m = to->FindMember(t)) {
        CopyMember(from, m, t == 202);
        if (from->TestStateFlag(EFFECT_DEFAULT)) m->TakeMarksOf(from);
      }
  return copy;
}

// Words 0 to 4 are the total, 203, the user state, the section count and the length of the rest;
// then each section follows its ordinal. Lengths 10, 20, 30 and 40 give a total of 109 and 104 in
// word 4. The result belongs to the effect and lasts until the next export or the destructor.
const DWORD* CCompoundDenoisDehiss::GetParameterBlock(LONG* words) {
  if (!words) return nullptr;
  const DWORD* sections[4] = {nullptr, nullptr, nullptr, nullptr};
  LONG lengths[4] = {0, 0, 0, 0};
  const LONG types[3] = {200, 201, 202};
  for (int i = 0; i < 3; ++i)
    if (CAudioEffect* m = FindMember(types[i])) sections[i] = m->GetParameterBlock(&lengths[i]);
  // The base block is built in this effect's own export buffer: a private copy.
  DWORD* own = nullptr;
  if (const DWORD* base = CAudioEffect::GetParameterBlock(&lengths[3])) {
    own = new (std::nothrow) DWORD[static_cast<size_t>(lengths[3])];
    if (own) std::memcpy(own, base, static_cast<size_t>(lengths[3]) * 4);
  }
  sections[3] = own;
  delete[] block_;
  block_ = nullptr;
  // A block needs all four sections. If one is missing the pointer is null while the count still
  // says 5, so the pointer is what tells.
  blockWords_ = 5;
  bool all = true;
  for (const DWORD* s : sections) all &= s != nullptr;
  if (all) {
    const LONG total = 5 + 4 + lengths[0] + lengths[1] + lengths[2] + lengths[3];
    block_ = new (std::nothrow) DWORD[static_cast<size_t>(total)]();
    if (block_) {
      block_[0] = static_cast<DWORD>(total);
      block_[1] = 203;
      block_[2] = GetUserState();
      block_[3] = 4;
      block_[4] = static_cast<DWORD>(lengths[0] + lengths[1] + lengths[2] + lengths[3] + 4);
      LONG at = 5;
      for (int i = 0; i < 4; ++i) {
        block_[at++] = static_cast<DWORD>(i);
        std::memcpy(block_ + at, sections[i], static_cast<size_t>(lengths[i]) * 4);
        at += lengths[i];
      }
      blockWords_ = total;
    }
  }
  for (int i = 0; i < 3; ++i)
    if (CAudioEffect* m = FindMember(types[i])) m->FreeParameterBlock();
  delete[] own;
  FreeParameterBlock();
  *words = blockWords_;
  return block_;
}

// Applies sections as it reads them, so a failure in a later one leaves the state and the earlier
// sections in force. The ordinals aren't compared: the order decides which member gets a section,
// and one whose member is missing is skipped without an error.
int CCompoundDenoisDehiss::SetParameterBlock(const DWORD* block) {
  if (!block) return EFFECT_NULL_ARGUMENT;
  const DWORD total = block[0];
  if (total <= 3) return EFFECT_NOT_POSSIBLE;
  if (block[1] != 203 || total < 5 || block[3] != 4) return EFFECT_NOT_POSSIBLE;
  SetUserState(static_cast<WORD>(block[2]), 1);
  const LONG types[3] = {200, 201, 202};
  int result = EFFECT_OK;
  DWORD at = 5;
  for (int i = 0; i < 4 && result == EFFECT_OK; ++i) {
    // Ordinal, then the section; its length word must lie inside the block
    // and the section must end inside it.
    if (at + 1 >= total) return EFFECT_NOT_POSSIBLE;
    const DWORD length = block[at + 1];
    // Summed in 64 bits, as a length of 0xFFFFFFFF at position 5 would wrap round to 5 and pass.
    if (length == 0 || static_cast<unsigned long long>(at) + 1 + length > total) return EFFECT_NOT_POSSIBLE;
    const DWORD* section = block + at + 1;
    if (i < 3) {
      if (CAudioEffect* m = FindMember(types[i])) result = m->SetParameterBlock(section);
    } else {
      result = CAudioEffect::SetParameterBlock(section);
    }
    // The length counts the section's own first word: from 5, a length of 10 leads to the next
    // ordinal at 16.
    at += 1 + length;
  }
  return result;
}
