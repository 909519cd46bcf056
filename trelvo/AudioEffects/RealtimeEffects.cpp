#include "trelvo/AudioEffects/RealtimeEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "trelvo/engine/EffectModules.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/engine/TrackEffects.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

constexpr LONG kChainArrayClass = 27;
// The varispeed resampler's input buffer.
constexpr LONG kTempBufferMemType = 12;
// A chain runs at most this many members; the sources live on the stack.
constexpr int kMaxRunningMembers = 32;

bool Runs(const CEffect* e) {
  return e && e->CheckOn() && !e->CheckBypass() && !e->CheckStateFlag(EFFECT_HIDDEN);
}

bool SameCategory(LONG a, LONG b) { return NormalizeTypeId(a) == NormalizeTypeId(b); }

}  // namespace

// ---- Sources -------------------------------------------------------------------------

bool EffectSource::Pull(void* buffer, LONG bytes) const {
  if (bytes <= 0) return true;
  if (es_Effect) {
    static const EffectSource kNone{nullptr, nullptr, nullptr, nullptr};
    return es_Effect->Render(buffer, bytes, es_Upstream ? *es_Upstream : kNone);
  }
  if (!es_Request || !es_Callback) return false;
  es_Request->ep_Buffer = buffer;
  es_Request->ep_Bytes = bytes;
  return es_Callback(es_Request) > 0;
}

// ---- State ----------------------------------------------------------------------------

void CAudioEffectState::SetStateFlag(DWORD flag, BOOL on) {
  if (on)
    state_ |= flag;
  else
    state_ &= ~flag;
}

int CAudioEffectState::SwitchOn(int on) {
  const int old = on_;
  on_ = on ? 1 : 0;
  return old;
}

int CAudioEffectState::SwitchBypass(int on) {
  const int old = bypass_;
  bypass_ = on ? 1 : 0;
  return old;
}

int CAudioEffectState::SetFormatProperty(LONG property, LONG code) {
  if (property != PROPERTY_INPUT_FORMAT && property != PROPERTY_OUTPUT_FORMAT) return -1;
  if (code != FRAMES_INT16 && code != FRAMES_FLOAT) return -8;
  (property == PROPERTY_INPUT_FORMAT ? inputFormat_ : outputFormat_) = code;
  return 0;
}

LONG CAudioEffectState::GetFormatProperty(LONG property) const {
  if (property == PROPERTY_INPUT_FORMAT) return inputFormat_;
  if (property == PROPERTY_OUTPUT_FORMAT) return outputFormat_;
  return 0;
}

int CAudioEffectState::AttachPullRequest(EffectPull* request, EffectPullCallback callback, LONGLONG position) {
  if (!request || !callback || position < 0) return -2;
  request_ = request;
  callback_ = callback;
  startPosition_ = position;
  return 0;
}

// ---- Effects -----------------------------------------------------------------------------

CEffect::CEffect(LONG typeId, LONG parameterCount) : typeId_(typeId), parameters_(parameterCount > 0 ? parameterCount : 0, 0.0) {}

CEffect::~CEffect() = default;

CEffect* CEffect::Duplicate() const {
  auto* copy = new CEffect(typeId_, GetParameterCount());
  copy->parameters_ = parameters_;
  copy->on_ = on_;
  copy->bypass_ = bypass_;
  copy->state_ = state_ & EFFECT_HIDDEN;
  return copy;
}

int CEffect::SetParameterValue(LONG index, double value) {
  if (index < 0 || index >= GetParameterCount()) return -1;
  parameters_[static_cast<size_t>(index)] = value;
  return 0;
}

double CEffect::GetParameterValue(LONG index) const {
  return index >= 0 && index < GetParameterCount() ? parameters_[static_cast<size_t>(index)] : 0.0;
}

int CEffect::LocalPlayStart() { return StartLocally(); }

int CEffect::LocalPlayStop() {
  StopLocally();
  return 0;
}

int CEffect::GlobalPlayStart() {
  state_ |= EFFECT_GLOBAL_STARTED;
  ResetState();
  return 0;
}

int CEffect::GlobalPlayStop() {
  LocalPlayStop();
  state_ &= ~static_cast<DWORD>(EFFECT_GLOBAL_STARTED);
  ResetState();
  return 0;
}

int CEffect::DoAsynchronEffect(void* buffer, LONG bytes, EffectPull* request) {
  if (!(state_ & EFFECT_STARTED) || !(state_ & EFFECT_READY)) return -6;
  if (request && request != request_) request_ = request;
  const EffectSource root{nullptr, nullptr, request_, callback_};
  if (!Runs(this)) return root.Pull(buffer, bytes) ? 0 : -1;
  return Render(buffer, bytes, root) ? 0 : -1;
}

int CEffect::FillAudioBufferAsynchron(void* buffer, LONG bytes, EffectPull* request, LONG, LONGLONG position,
                                      LONG inputFormat, LONG outputFormat, EffectPullCallback callback) {
  if (!buffer || bytes <= 0) return -3;
  SetFormatProperty(PROPERTY_INPUT_FORMAT, inputFormat);
  SetFormatProperty(PROPERTY_OUTPUT_FORMAT, outputFormat);
  if (AttachPullRequest(request, callback, position) != 0 || (!(state_ & EFFECT_STARTED) && LocalPlayStart() != 0)) {
    std::memset(buffer, 0, static_cast<size_t>(bytes));
    return -2;
  }
  const int r = DoAsynchronEffect(buffer, bytes, request);
  if (r != 0) std::memset(buffer, 0, static_cast<size_t>(bytes));
  return r;
}

bool CEffect::Render(void* buffer, LONG bytes, const EffectSource& source) {
  if (!source.Pull(buffer, bytes)) return false;
  Process(buffer, bytes);
  return true;
}

void CEffect::Process(void*, LONG) {}

int CEffect::StartAnalysis() {
  analysing_ = true;
  return 0;
}

void CEffect::StopAnalysis() { analysing_ = false; }

int CEffect::RunEditor(HWND) { return -1; }

int CEffect::BackupEffect() {
  backup_ = parameters_;
  backup_.push_back(on_);
  backup_.push_back(bypass_);
  hasBackup_ = true;
  return 1;
}

void CEffect::CloseBackup() {
  backup_.clear();
  hasBackup_ = false;
}

int CEffect::RestoreEffectBackup() {
  if (!hasBackup_) return 0;
  const size_t n = parameters_.size();
  std::copy(backup_.begin(), backup_.begin() + static_cast<std::ptrdiff_t>(n), parameters_.begin());
  on_ = static_cast<int>(backup_[n]);
  bypass_ = static_cast<int>(backup_[n + 1]);
  CloseBackup();
  return 1;
}

int CEffect::CheckChangedState() const {
  if (!hasBackup_) return 0;
  const size_t n = parameters_.size();
  if (!std::equal(parameters_.begin(), parameters_.end(), backup_.begin())) return 1;
  return (on_ != static_cast<int>(backup_[n]) || bypass_ != static_cast<int>(backup_[n + 1])) ? 1 : 0;
}

void CEffect::CloseEffect() {
  GlobalPlayStop();
  delete this;
}

// ---- Chains ---------------------------------------------------------------------------------

CEffectChain::CEffectChain() {
  InitializeCriticalSection(&section_);
  on_ = 1;
}

CEffectChain::~CEffectChain() {
  for (CEffect* e : members_) e->CloseEffect();
  members_.clear();
  DeleteCriticalSection(&section_);
}

CAudioEffChain* CEffectChain::Duplicate(DWORD) const {
  auto* copy = new CEffectChain();
  copy->on_ = on_;
  copy->bypass_ = bypass_;
  for (const CEffect* e : members_) copy->members_.push_back(e->Duplicate());
  return copy;
}

CEffect* CEffectChain::GetAt(LONG index) const {
  return index >= 0 && index < GetCount() ? members_[static_cast<size_t>(index)] : nullptr;
}

LONG CEffectChain::IndexOf(const CEffect* effect) const {
  for (size_t i = 0; i < members_.size(); ++i)
    if (members_[i] == effect) return static_cast<LONG>(i);
  return -1;
}

void CEffectChain::BeginIteration() { EnterCriticalSection(&section_); }
void CEffectChain::EndIteration() { LeaveCriticalSection(&section_); }

CEffect* CEffectChain::FindNextEff(const CEffect* after, LONG typeId, DWORD flags) const {
  // A flat walk over the members and the members of compounds.
  bool passed = after == nullptr;
  for (CEffect* e : members_) {
    const bool hidden = (flags & FIND_VISIBLE) && e->CheckStateFlag(EFFECT_HIDDEN);
    if (passed && !hidden && SameCategory(e->GetTypeId(), typeId)) return e;
    if (e == after) passed = true;
    if (auto* c = dynamic_cast<CCompoundEffChain*>(e)) {
      for (LONG i = 0; i < c->Members().GetCount(); ++i) {
        CEffect* m = c->Members().GetAt(i);
        const bool h = (flags & FIND_VISIBLE) && m->CheckStateFlag(EFFECT_HIDDEN);
        if (passed && !h && SameCategory(m->GetTypeId(), typeId)) return m;
        if (m == after) passed = true;
      }
    }
  }
  return nullptr;
}

CEffect* CEffectChain::FindFirstEff(LONG typeId, DWORD flags) const { return FindNextEff(nullptr, typeId, flags); }

CCompoundEffChain* CEffectChain::FindCompoundOf(const CEffect* effect) const {
  for (CEffect* e : members_)
    if (auto* c = dynamic_cast<CCompoundEffChain*>(e))
      if (c->Members().IndexOf(effect) >= 0) return c;
  return nullptr;
}

CEffect* CEffectChain::AddNewEffect(LONG typeId, CEffect* after, DWORD flags) {
  CEffect* e = CreateAudioEffect(typeId);
  if (!e) return nullptr;
  if (flags & 1) e->SwitchOn(1);
  if (!AddEffect(e, after)) {
    delete e;
    return nullptr;
  }
  return e;
}

int CEffectChain::AddEffect(CEffect* effect, CEffect* after) {
  if (!effect) return 0;
  LONG at = 0;
  if (after) {
    const LONG i = IndexOf(after);
    at = i >= 0 ? i + 1 : GetCount();
  }
  members_.insert(members_.begin() + at, effect);
  return 1;
}

int CEffectChain::RemoveEffect(CEffect* effect) {
  const LONG i = IndexOf(effect);
  if (i < 0) return 0;
  members_.erase(members_.begin() + i);
  return 1;
}

int CEffectChain::InterchangeTwoEffects(CEffect* a, CEffect* b) {
  const LONG i = IndexOf(a), j = IndexOf(b);
  if (i < 0 || j < 0) return 0;
  std::swap(members_[static_cast<size_t>(i)], members_[static_cast<size_t>(j)]);
  return 1;
}

BOOL CEffectChain::AnyEffectOn() const {
  for (const CEffect* e : members_) {
    if (auto* c = dynamic_cast<const CCompoundEffChain*>(e)) {
      if (Runs(e) && c->Members().AnyEffectOn()) return 1;
    } else if (Runs(e)) {
      return 1;
    }
  }
  return 0;
}

BOOL CEffectChain::HasVisibleEffect() const {
  for (const CEffect* e : members_) {
    if (auto* c = dynamic_cast<const CCompoundEffChain*>(e)) {
      if (c->Members().HasVisibleEffect()) return 1;
    } else if (!e->CheckStateFlag(EFFECT_HIDDEN)) {
      return 1;
    }
  }
  return 0;
}

int CEffectChain::LocalPlayStart() { return StartLocally(); }

int CEffectChain::LocalPlayStop() {
  StopLocally();
  for (CEffect* e : members_) e->LocalPlayStop();
  return 0;
}

int CEffectChain::GlobalPlayStart() {
  state_ |= EFFECT_GLOBAL_STARTED;
  for (CEffect* e : members_) e->GlobalPlayStart();
  return 0;
}

int CEffectChain::GlobalPlayStop() {
  LocalPlayStop();
  state_ &= ~static_cast<DWORD>(EFFECT_GLOBAL_STARTED);
  for (CEffect* e : members_) e->GlobalPlayStop();
  return 0;
}

void CEffectChain::ResetState() {
  for (CEffect* e : members_)
    if (e->CheckOn()) e->ResetState();
}

bool CEffectChain::Render(void* buffer, LONG bytes, const EffectSource& source) {
  EffectSource sources[kMaxRunningMembers];
  const EffectSource* upstream = &source;
  int n = 0;
  for (CEffect* e : members_) {
    if (!Runs(e) || n == kMaxRunningMembers) continue;
    sources[n] = EffectSource{e, upstream, nullptr, nullptr};
    upstream = &sources[n];
    ++n;
  }
  return upstream->Pull(buffer, bytes);
}

int CEffectChain::DoAsynchronEffect(void* buffer, LONG bytes, EffectPull* request) {
  if (!(state_ & EFFECT_STARTED) || !(state_ & EFFECT_READY)) return -6;
  if (request) request_ = request;
  const EffectSource root{nullptr, nullptr, request_, callback_};
  const bool ok = (on_ && !bypass_) ? Render(buffer, bytes, root) : root.Pull(buffer, bytes);
  return ok ? 0 : -1;
}

int CEffectChain::FillAudioBufferAsynchron(void* buffer, LONG bytes, EffectPull* request, LONG, LONGLONG position,
                                           LONG inputFormat, LONG outputFormat, EffectPullCallback callback) {
  if (!buffer || bytes <= 0) return -3;
  SetFormatProperty(PROPERTY_INPUT_FORMAT, inputFormat);
  SetFormatProperty(PROPERTY_OUTPUT_FORMAT, outputFormat);
  for (CEffect* e : members_) {
    e->SetFormatProperty(PROPERTY_INPUT_FORMAT, inputFormat);
    e->SetFormatProperty(PROPERTY_OUTPUT_FORMAT, outputFormat);
  }
  if (AttachPullRequest(request, callback, position) != 0 || (!(state_ & EFFECT_STARTED) && LocalPlayStart() != 0)) {
    std::memset(buffer, 0, static_cast<size_t>(bytes));
    return -2;
  }
  const int r = DoAsynchronEffect(buffer, bytes, request);
  if (r != 0) std::memset(buffer, 0, static_cast<size_t>(bytes));
  return r;
}

int CEffectChain::BackupEffect() {
  for (CEffect* e : members_) e->BackupEffect();
  return 1;
}

void CEffectChain::CloseBackup() {
  for (CEffect* e : members_) e->CloseBackup();
}

int CEffectChain::RestoreEffectBackup() {
  for (CEffect* e : members_) e->RestoreEffectBackup();
  return 1;
}

int CEffectChain::CheckChangedState() const {
  for (const CEffect* e : members_)
    if (e->CheckChangedState()) return 1;
  return 0;
}

// ---- Compound ----------------------------------------------------------------------------------

CCompoundEffChain::CCompoundEffChain() : CEffect(EFFECT_NOISE_COMPOUND, 0) { on_ = 1; }

CEffect* CCompoundEffChain::Duplicate() const {
  auto* copy = new CCompoundEffChain();
  copy->on_ = on_;
  copy->bypass_ = bypass_;
  for (LONG i = 0; i < members_.GetCount(); ++i) copy->members_.AddEffect(members_.GetAt(i)->Duplicate(), copy->members_.GetAt(i - 1));
  return copy;
}

int CCompoundEffChain::LocalPlayStart() {
  state_ |= EFFECT_STARTED | EFFECT_READY;
  return 0;
}

int CCompoundEffChain::LocalPlayStop() {
  CEffect::LocalPlayStop();
  members_.LocalPlayStop();
  return 0;
}

int CCompoundEffChain::GlobalPlayStart() {
  CEffect::GlobalPlayStart();
  members_.GlobalPlayStart();
  return 0;
}

int CCompoundEffChain::GlobalPlayStop() {
  CEffect::GlobalPlayStop();
  members_.GlobalPlayStop();
  return 0;
}

void CCompoundEffChain::ResetState() { members_.ResetState(); }

bool CCompoundEffChain::Render(void* buffer, LONG bytes, const EffectSource& source) {
  return members_.Render(buffer, bytes, source);
}

// ---- Resampler ------------------------------------------------------------------------------------

CResampleEff::CResampleEff() : CEffect(EFFECT_RESAMPLER, 4) { parameters_[0] = 1.0; }

CResampleEff::~CResampleEff() {
  if (input_) MyGlobalFree(input_, inputBytes_, kTempBufferMemType);
}

CEffect* CResampleEff::Duplicate() const {
  auto* copy = new CResampleEff();
  copy->parameters_ = parameters_;
  copy->on_ = on_;
  copy->bypass_ = bypass_;
  return copy;
}

int CResampleEff::SetParameterValue(LONG index, double value) {
  if (index == 0) {
    if (!(value > 0.0)) return -1;
    value = std::min(value, 2.0);
  }
  return CEffect::SetParameterValue(index, value);
}

void CResampleEff::ResetState() {
  fraction_ = 0;
  previous_[0] = previous_[1] = current_[0] = current_[1] = 0.0f;
}

bool CResampleEff::Reserve(LONG bytes) {
  if (bytes <= inputBytes_) return true;
  if (input_) MyGlobalFree(input_, inputBytes_, kTempBufferMemType);
  input_ = static_cast<BYTE*>(MyGlobalAlloc(bytes, kTempBufferMemType, 0));
  inputBytes_ = input_ ? bytes : 0;
  return input_ != nullptr;
}

LONG CResampleEff::InputFramesFor(LONG frames) const {
  const LONG step = static_cast<LONG>(std::trunc(parameters_[0] * 65536.0));
  return static_cast<LONG>((fraction_ + static_cast<LONGLONG>(frames) * step) >> 16);
}

bool CResampleEff::Render(void* buffer, LONG bytes, const EffectSource& source) {
  const double factor = parameters_[0];
  const LONG frameBytes = FrameBytes(outputFormat_);
  if (frameBytes == 0) return false;
  if (factor >= 0.99999 && factor <= 1.00001) return source.Pull(buffer, bytes);
  const LONG frames = bytes / frameBytes;
  const LONG step = static_cast<LONG>(std::trunc(factor * 65536.0));
  if (frames < 1 || step < 1) return source.Pull(buffer, bytes);
  const LONG inputs = InputFramesFor(frames);
  // Room for the largest run at once: a buffer at twice the speed and more.
  if (!Reserve(std::max<LONG>((inputs + 2) * frameBytes, (2 * frames + 4) * frameBytes))) return false;
  if (inputs > 0 && !source.Pull(input_, inputs * frameBytes)) return false;
  if (outputFormat_ == FRAMES_INT16) {
    LinearResampler r{};
    r.lr_In = input_;
    r.lr_Out = buffer;
    r.lr_Fraction = static_cast<LONG>(fraction_);
    for (int c = 0; c < 2; ++c) {
      r.lr_Previous[c] = static_cast<LONG>(previous_[c]);
      r.lr_Current[c] = static_cast<LONG>(current_[c]);
    }
    ResampleLinear16Stereo(&r, frames * 2, step);
    fraction_ = r.lr_Fraction;
    for (int c = 0; c < 2; ++c) {
      previous_[c] = static_cast<float>(r.lr_Previous[c]);
      current_[c] = static_cast<float>(r.lr_Current[c]);
    }
    return true;
  }
  const float* in = reinterpret_cast<const float*>(input_);
  float* out = static_cast<float*>(buffer);
  for (LONG f = 0; f < frames; ++f) {
    fraction_ += step;
    while (fraction_ > 65535) {
      fraction_ -= 65536;
      previous_[0] = current_[0];
      previous_[1] = current_[1];
      current_[0] = in[0];
      current_[1] = in[1];
      in += 2;
    }
    const float t = static_cast<float>(fraction_) * (1.0f / 65536.0f);
    out[0] = previous_[0] + t * (current_[0] - previous_[0]);
    out[1] = previous_[1] + t * (current_[1] - previous_[1]);
    out += 2;
  }
  return true;
}

// ---- Master wrappers and pass-through effects ---------------------------------------------------------

CVexMasterFXWrapper::CVexMasterFXWrapper(LONG typeId) : CEffect(typeId, 0) {}

CEffect* CVexMasterFXWrapper::Duplicate() const {
  auto* copy = new CVexMasterFXWrapper(typeId_);
  copy->on_ = on_;
  copy->bypass_ = bypass_;
  return copy;
}

void CVexMasterFXWrapper::Process(void* buffer, LONG bytes) {
  const LONG code = MasterFxCodeForType(typeId_);
  if (code != 0) ProcessMasterStage(static_cast<BYTE>(code), buffer, bytes);
}

CEffect* CPassThroughEffect::Duplicate() const {
  auto* copy = new CPassThroughEffect(typeId_);
  copy->parameters_ = parameters_;
  copy->on_ = on_;
  copy->bypass_ = bypass_;
  copy->state_ = state_ & EFFECT_HIDDEN;
  return copy;
}

// ---- Factory ---------------------------------------------------------------------------------------

CEffect* CreateAudioEffect(LONG typeId) {
  switch (typeId) {
    case EFFECT_RESAMPLER:
      return new CResampleEff();
    case EFFECT_NOISE_COMPOUND: {
      auto* c = new CCompoundEffChain();
      CEffect* after = nullptr;
      for (LONG id : {EFFECT_DENOISER, EFFECT_DEHISSER, EFFECT_FFT_FILTER}) after = c->Members().AddNewEffect(id, after, 1);
      return c;
    }
    case EFFECT_MASTER_EQ:
    case EFFECT_MASTER_DISTORTION:
    case EFFECT_MASTER_VOLUME:
    case EFFECT_MASTER_DX_PRE:
    case EFFECT_MASTER_DX_POST:
      return new CVexMasterFXWrapper(typeId);
    default:
      break;
  }
  // The effect types of the rack, the reverbs (21-39), echoes (40-59), the
  // noise family and the master modules.
  const bool known = (typeId >= 21 && typeId <= 59) || typeId == 81 || typeId == 84 || typeId == 85 || typeId == 101 ||
                     typeId == 171 || (typeId >= EFFECT_DENOISER && typeId <= EFFECT_FFT_FILTER) ||
                     (typeId >= 234 && typeId <= 237);
  return known ? new CPassThroughEffect(typeId) : nullptr;
}

CEffect* AsEffect(CAudioEffect* effect) { return dynamic_cast<CEffect*>(effect); }
CEffectChain* AsChain(CAudioEffChain* chain) { return dynamic_cast<CEffectChain*>(chain); }

LONG GetFXRackTypeCount(LONG mode) { return (mode == 1 || mode == 2) ? 5 : 8; }

LONG GetFXRackTypeId(LONG index, LONG mode) {
  static const LONG kShort[] = {101, 84, 171, 24, 46};
  static const LONG kLong[] = {200, 201, 202, 101, 84, 171, 24, 46};
  if (index < 0 || index >= GetFXRackTypeCount(mode)) return 0;
  return (mode == 1 || mode == 2) ? kShort[index] : kLong[index];
}

// ---- Chain arrays ---------------------------------------------------------------------------------------

void FreeEffectChainArray(CAudioEffChain*** chains, LONG* count) {
  if (!chains || !*chains) return;
  const LONG n = count ? *count : 0;
  for (LONG i = 0; i < n; ++i) delete (*chains)[i];
  MyGlobalFree(*chains, static_cast<LONG>((n > 0 ? n : 1) * sizeof(CAudioEffChain*)), kChainArrayClass);
  *chains = nullptr;
  if (count) *count = 0;
}

int CreateEffectChainArray(CAudioEffChain*** chains, LONG* count, const LONG* typeIds, LONG typeCount) {
  if (!chains || !count) return 0;
  FreeEffectChainArray(chains, count);
  auto* array = static_cast<CAudioEffChain**>(MyGlobalAlloc(sizeof(CAudioEffChain*), kChainArrayClass, 0));
  if (!array) return 0;
  auto* chain = new CEffectChain();
  bool noiseDone = false;
  CEffect* last = nullptr;
  for (LONG i = 0; i < typeCount && typeIds; ++i) {
    LONG id = IsNoiseTypeId(typeIds[i]) ? EFFECT_NOISE_COMPOUND : typeIds[i];
    if (id == EFFECT_NOISE_COMPOUND) {
      if (noiseDone) continue;
      noiseDone = true;
    }
    if (CEffect* e = chain->AddNewEffect(id, last, 1)) last = e;
  }
  array[0] = chain;
  *chains = array;
  *count = 1;
  return 1;
}

int CreateObjectFXChain(PlayListEntry* object, const LONG* typeIds, LONG typeCount) {
  if (!object) return 0;
  return CreateEffectChainArray(&object->ple_FXChains, &object->ple_FXChainCount, typeIds, typeCount);
}

CEffectChain* FirstChain(CAudioEffChain** chains, LONG count) {
  return chains && count > 0 ? AsChain(chains[0]) : nullptr;
}

BOOL AnyChainEffectOn(CAudioEffChain** chains, LONG count) {
  for (LONG i = 0; chains && i < count; ++i)
    if (CEffectChain* c = AsChain(chains[i]); c && c->CheckOn() && c->AnyEffectOn()) return 1;
  return 0;
}

void StopChainsLocally(CAudioEffChain** chains, LONG count) {
  for (LONG i = 0; chains && i < count; ++i)
    if (CEffectChain* c = AsChain(chains[i])) c->LocalPlayStop();
}

void ResetChainStates(CAudioEffChain** chains, LONG count) {
  for (LONG i = 0; chains && i < count; ++i)
    if (CEffectChain* c = AsChain(chains[i])) c->ResetState();
}

int InitMasterFXChain(ProjektInfo* project) {
  if (!project) return 0;
  // The varispeed resampler first: the master stages run at the output rate.
  static const LONG kStages[] = {EFFECT_RESAMPLER,         EFFECT_MASTER_DX_PRE, EFFECT_MASTER_EQ,
                                 EFFECT_MASTER_DISTORTION, EFFECT_MASTER_VOLUME, EFFECT_MASTER_DX_POST};
  MixerChannel& m = project->pi_Master;
  return CreateEffectChainArray(&m.mc_Chains, &m.mc_ChainCount, kStages, 6);
}

void FreeMasterFXChain(ProjektInfo* project) {
  if (!project) return;
  FreeEffectChainArray(&project->pi_Master.mc_Chains, &project->pi_Master.mc_ChainCount);
}

void ReleaseEffect(CAudioEffect** effect) {
  if (!effect || !*effect) return;
  if (CEffect* e = AsEffect(*effect))
    e->CloseEffect();
  else
    delete *effect;
  *effect = nullptr;
}

int RunEffectEditor(CEffect* effect, DWORD) {
  if (!effect) return -3;
  effect->SetStateFlag(EFFECT_EDITING, 1);
  if (effect->StartAnalysis() != 0) {
    effect->SetStateFlag(EFFECT_EDITING, 0);
    return -2;
  }
  const int r = effect->RunEditor(nullptr);
  effect->StopAnalysis();
  effect->SetStateFlag(EFFECT_EDITING, 0);
  return r;
}
