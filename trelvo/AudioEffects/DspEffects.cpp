#include "trelvo/AudioEffects/DspEffects.h"

#include <cmath>

#include "trelvo/dsp/DspEngines.h"

namespace {

// The format code of an effect's blocks: 4 mono or 6 stereo, plus 1 for
// float; 0 for a sample kind other than 16-bit (1) or float (2).
LONG FormatOf(CAudioEffect* e, LONG* kind) {
  LONG k = 0, channels = 2;
  e->GetFormatProperty(PROPERTY_SAMPLE_KIND, &k);
  e->GetFormatProperty(PROPERTY_CHANNELS, &channels);
  *kind = k;
  if (k != 1 && k != 2) return 0;
  return (channels == 2 ? 6 : 4) + (k == 2 ? 1 : 0);
}

}  // namespace

// ---- CVexOldDynamics ------------------------------------------------------------------------

CVexOldDynamics::CVexOldDynamics() : CAudioEffect(USER_OFF, EFFECT_CAN_ASYNCH | EFFECT_HAS_EDITOR) {
  SetChannelsAndRate(2, 44100);
  DefineParameter(0, "center", -60.0f, 0.0f, -0.2f);
  DefineParameter(1, "ratio", 0.0f, 10.0f, 1.0f);
  DefineParameter(2, "threshold", -200.0f, 0.0f, -100.0f);
  DefineParameter(3, "thresgain", 0.0f, 200.0f, 100.0f);
  DefineParameter(4, "attack", 0.0f, 10000.0f, 2.0f);
  DefineParameter(5, "release", 0.0f, 10000.0f, 6.0f);
  DefineParameter(6, "typ", 0.0f, 6.0f, 3.0f);
  DefineParameter(7, "volband", -20.0f, 20.0f, 0.0f);
  DefineParameter(16, "DisPrevFlag", 0.0f, 1.0f, 0.0f);
  ResetEffect();
}

CVexOldDynamics::~CVexOldDynamics() {
  TDynamicsEngine::Free(engine_);
  engine_ = nullptr;
}

bool CVexOldDynamics::MakeEngine() {
  if (!engine_) {
    engine_ = TDynamicsEngine::Create();
    if (engine_) engine_->SetEffect(this);
  }
  return engine_ != nullptr;
}

WORD CVexOldDynamics::SetUserState(WORD word, BOOL notify) {
  const bool switchingOn = !(word & USER_OFF) && !CheckOn(0);
  const bool switchingOff = (word & USER_OFF) && CheckOn(0);
  // Switched on, the engine and its buffers are made here, on the caller's
  // (window) thread, so that the audio thread never allocates; without
  // them the effect stays off.
  if (switchingOn && !(MakeEngine() && engine_->Prepare())) return GetUserState();
  const WORD result = CAudioEffect::SetUserState(word, notify);
  // Switched off, the buffers go (under the lock the blocks run under).
  if (switchingOff && engine_ && (result & USER_OFF)) {
    Lock lock(this, "CVexOldDynamics::SetUserState");
    engine_->FreeBuffers();
  }
  return result;
}

int CVexOldDynamics::OnGlobalPlayStart() {
  if (engine_) engine_->RequestReset();
  return EFFECT_OK;
}
int CVexOldDynamics::OnLocalPlayStart() { return OnGlobalPlayStart(); }
// A stop keeps the buffers: it may run on the audio thread (a new playback
// stops the output chain there), and the next start needs them again.
int CVexOldDynamics::OnGlobalPlayStop() { return EFFECT_OK; }
int CVexOldDynamics::OnLocalPlayStop() { return OnGlobalPlayStop(); }

int CVexOldDynamics::UpdateCoefficients(LONG) {
  center10_ = GetParameterValueById(0) * 10.0f;
  ratioFactor_ = std::pow(10.0f, GetParameterValueById(1) * 0.05f);
  if (engine_) engine_->ApplySettings();
  return 1;
}

int CVexOldDynamics::ShowEditor(HWND parent) {
  if (!MakeEngine()) return EFFECT_NOT_POSSIBLE;
  return engine_->ShowEditor(parent) == 1 ? 2 : 3;
}

int CVexOldDynamics::CalcEffect(void* samples, DWORD bytes) {
  if (!samples || bytes == 0) return EFFECT_NULL_ARGUMENT;
  if (!CheckActive()) return EFFECT_OK;
  return EFFECT_NOT_POSSIBLE;
}

int CVexOldDynamics::FillAudioBuffer(void* samples, DWORD bytes) {
  if (!samples || bytes == 0) return EFFECT_NULL_ARGUMENT;
  LONG kind = 0;
  const LONG format = FormatOf(this, &kind);
  // The stereo stage pulls its own input ahead (look-ahead); a mono block
  // is pulled here and passes the engine unchanged.
  if (!CheckActive() || (format != 6 && format != 7)) {
    const int r = GetAsynchSource() ? PullSourceBlock(samples, bytes) : EFFECT_OK;
    if (r != EFFECT_OK || !CheckActive()) return r;
    if (format == 0) return EFFECT_NOT_POSSIBLE;
  }
  // The engine was made at the switch-on.
  if (!engine_) return EFFECT_NOT_POSSIBLE;
  return engine_->Process(samples, bytes, this, kind, format) == 1 ? EFFECT_OK : EFFECT_NOT_POSSIBLE;
}

// ---- CMultibandEnhancer ------------------------------------------------------------------------

CMultibandEnhancer::CMultibandEnhancer() : CAudioEffect(USER_OFF, EFFECT_CAN_ASYNCH | EFFECT_HAS_EDITOR) {
  SetChannelsAndRate(2, 44100);
  DefineParameter(0, "filtertype", 0, 4, 2);
  DefineParameter(3, "quality", 1, 3, 2);
  DefineParameter(1, "freq1", 0, 20000, 400);
  DefineParameter(2, "freq2", 0, 20000, 8000);
  DefineParameter(4, "scalex", 1, 2, 2);
  DefineParameter(5, "scaley", 1, 2, 1);
  DefineParameter(6, "flankensteil", 0, 30, 15);
  DefineParameter(8, "volume", -20, 20, 0);
  DefineParameter(7, "twochannel", 0, 1, 0);
  DefineParameter(9, "dirpan", 0, 1, 0);
  DefineParameter(10, "mute", 0, 1, 0);
  DefineParameter(11, "mutechannel", 0, 3, 0);
  DefineParameter(12, "stereo1", 0, 200, 100);
  DefineParameter(13, "stereo2", 0, 200, 100);
  DefineParameter(14, "stereo3", 0, 200, 100);
  DefineParameter(15, "pan1", 0, 200, 100);
  DefineParameter(16, "pan2", 0, 200, 100);
  DefineParameter(17, "pan3", 0, 200, 100);
  DefineParameter(50, "SpektrMin", 1, 100000, 8);
  DefineParameter(51, "SpektrMax", 1, 100000, 8);
  DefineParameter(19, "oldvip", 0, 1, 0);
  DefineParameterBuffer(0, "kof1", 500, nullptr);
  DefineParameterBuffer(1, "kof2", 500, nullptr);
}

CMultibandEnhancer::~CMultibandEnhancer() {
  TEnhancerEngine::Free(engine_);
  engine_ = nullptr;
}

bool CMultibandEnhancer::MakeEngine() {
  if (!engine_) {
    engine_ = TEnhancerEngine::Create();
    if (engine_) engine_->SetEffect(this);
  }
  return engine_ != nullptr;
}

WORD CMultibandEnhancer::SetUserState(WORD word, BOOL notify) {
  const bool switchingOn = !(word & USER_OFF) && !CheckOn(0);
  const bool switchingOff = (word & USER_OFF) && CheckOn(0);
  // Switched on, the engine and its buffers are made here, on the caller's
  // (window) thread, so that the audio thread never allocates; without
  // them the effect stays off.
  if (switchingOn && !(MakeEngine() && engine_->Prepare())) return GetUserState();
  const WORD result = CAudioEffect::SetUserState(word, notify);
  // Switched off, the mode buffers go; the base arrays stay.
  if (switchingOff && engine_ && (result & USER_OFF)) engine_->FreeBuffers(1);
  return result;
}

int CMultibandEnhancer::OnGlobalPlayStart() {
  if (engine_) engine_->RequestReset();
  return EFFECT_OK;
}
int CMultibandEnhancer::OnLocalPlayStart() { return OnGlobalPlayStart(); }
// A stop keeps the buffers: it may run on the audio thread (a new playback
// stops the output chain there), and the next start needs them again.
int CMultibandEnhancer::OnGlobalPlayStop() { return EFFECT_OK; }
int CMultibandEnhancer::OnLocalPlayStop() { return OnGlobalPlayStop(); }

int CMultibandEnhancer::CalcEffect(void* samples, DWORD bytes) {
  if (!samples || bytes == 0) return EFFECT_NULL_ARGUMENT;
  if (!CheckActive()) return EFFECT_OK;
  LONG kind = 0;
  FormatOf(this, &kind);
  return EFFECT_NOT_POSSIBLE;
}

int CMultibandEnhancer::FillAudioBuffer(void* samples, DWORD bytes) {
  if (!samples || bytes == 0) return EFFECT_NULL_ARGUMENT;
  LONG kind = 0;
  const LONG format = FormatOf(this, &kind);
  // Active on a stereo source, the engine pulls its input itself: the
  // multiband path reads whole chunks ahead of its output. The engine was
  // made at the switch-on; without one the block passes unchanged.
  const bool pulls = GetAsynchSource() && CheckActive() && (format == 6 || format == 7) && engine_;
  if (!pulls) {
    if (GetAsynchSource()) {
      const int r = PullSourceBlock(samples, bytes);
      if (r != EFFECT_OK) return r;
    }
    if (!CheckActive()) return EFFECT_OK;
    if (format == 0) return EFFECT_NOT_POSSIBLE;
    if (!engine_) return EFFECT_OK;
  }
  return engine_->Process(samples, bytes, this, kind, format, pulls ? TRUE : FALSE) == 1 ? EFFECT_OK
                                                                                        : EFFECT_NOT_POSSIBLE;
}

int CMultibandEnhancer::ShowEditor(HWND parent) {
  if (!MakeEngine()) return EFFECT_NOT_POSSIBLE;
  return engine_->ShowEditor(parent) == 2 ? 3 : 2;
}

int CMultibandEnhancer::UpdateCoefficients(LONG which) {
  if (!engine_) return 0;
  // A changed mode or crossover needs other buffers or taps: made here,
  // before the reset, so that the audio thread finds them.
  if (which <= 7 && CheckOn(0)) engine_->Prepare();
  engine_->UpdateParams(which);
  // A changed crossover or mode takes effect at the next buffer.
  if (which < 0 || which <= 11) engine_->RequestReset();
  return 1;
}
