/*
 * Implements the base behaviour of an effect: creation, counted release, formats, on/off and
 * bypass switches, the play lifecycle and in-place processing. Play is nested: a local start
 * brings up global play first, and a global stop ends local play before its own. Flags in state_
 * record what is playing and which start hooks ran; the user word decides whether start hooks and
 * kernel run, so switching on during play catches up on hooks held back. DoEffect starts play on
 * demand, then hands the block to CalcEffect. Input and output formats must be set before local
 * play can start.
 */
#include "trelvo/AudioEffects/AudioEffect.h"

#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/media/TraceSink.h"

// ---- State word ------------------------------------------------------------------------------

const char* CAudioEffectState::GetStateName(DWORD value) {
  // The whole value is compared, so a state word that combines a state byte with flags has to be
  // split before it is named here.
  switch (value) {
    case EFFECT_STATE_UNKNOWN:
      return "EFFECT_STATE_UNKNOWN";
    case EFFECT_CLOSED:
      return "EFFECT_CLOSED";
    case EFFECT_OPENED:
      return "EFFECT_OPENED";
    case EFFECT_BARE_TEMPLATE:
      return "EFFECT_BARE_TEMPLATE";
    case EFFECT_HAS_PARAMETER:
      return "EFFECT_HAS_PARAMETER";
    case EFFECT_INITIALIZED:
      return "EFFECT_INITIALIZED";
    case EFFECT_CALC:
      return "EFFECT_CALC";
    case EFFECT_CALC_ASYNCH:
      return "EFFECT_CALC_ASYNCH";
    case EFFECT_SUSPENDED:
      return "EFFECT_SUSPENDED";
    case EFFECT_GLOBAL_PLAYING:
      return "EFFECT_GLOBAL_PLAYING";
    case EFFECT_LOCAL_PLAYING:
      return "EFFECT_LOCAL_PLAYING";
    case EFFECT_WAS_RESETED:
      return "EFFECT_WAS_RESETED";
    case EFFECT_DEFAULT:
      return "EFFECT_DEFAULT";
    case EFFECT_HAS_ASYNCH_FILL_FUNC:
      return "EFFECT_HAS_ASYNCH_FILL_FUNC";
    default:
      return "??? (this is not a known state)";
  }
}

// ---- Construction and release ----------------------------------------------------------------

CAudioEffect::CAudioEffect(WORD userState, WORD capabilities)
    : userState_(userState), capabilities_(static_cast<WORD>(capabilities | EFFECT_REMEMBER_BYPASS | EFFECT_REMEMBER_ONOFF)) {
  // A critical section may be entered again by the thread that holds it. The methods rely on this:
  // SwitchOn, for example, holds the lock while SetUserState takes it again.
  InitializeCriticalSection(&lock_);
  // Bit 0 of a format means float and bit 1 stereo, so a float stereo effect gets
  // FORMAT_INT16_MONO + 1 + 2 = FORMAT_FLOAT_STEREO.
  internalFormat_ = static_cast<BYTE>(FORMAT_INT16_MONO + ((capabilities_ & EFFECT_IS_FLOAT) ? 1 : 0) +
                                      ((capabilities_ & EFFECT_IS_STEREO) ? 2 : 0));
  closeRelease_ = &CAudioEffect::CompleteClose;
  // The source record is made with the effect, so that the first start
  // (on the audio thread) allocates nothing; SetAsynchSource makes it when
  // it is missing.
  source_ = new (std::nothrow) AsynchSourceRecord{};
}

CAudioEffect::~CAudioEffect() {
  // This takes the lock and writes to the source record, so it has to come before the record is
  // deleted and the lock destroyed.
  DropAsynchSource();
  delete source_;
  source_ = nullptr;
  FreeLookAhead();
  for (SHORT i = 0; i < parameterCount_; ++i) delete parameters_[i];
  delete[] parameters_;
  delete[] parameterBlock_;
  // Virtual, but during destruction the call resolves to this class's version, because the derived
  // part is already gone.
  DeleteAllPresets();
  delete presets_;
  if (buffers_) {
    while (CAudioParameterBuffer* b = buffers_->First()) {
      buffers_->RemoveCurrent();
      delete b;
    }
    delete buffers_;
  }
  if (backup_) CloseBackup(nullptr);
  DeleteCriticalSection(&lock_);
}

// Finishes a close that CloseEffect put off. A count of 1 gets CloseEffect past its early return
// and on to the stops and the delete, so self must not be used afterwards.
void CAudioEffect::CompleteClose(CAFXInterface* self) {
  auto* e = static_cast<CAudioEffect*>(self);
  // The count was raised when the close was put off; this is the last one.
  e->refCount_ = 1;
  e->CloseEffect();
}

// Gives up one reference. The result is the number of references left, 0 once the object is
// deleted, -1 in a wrong state, or the raised count when the close is put off. With a count of 3
// it returns 2 and playback is left alone.
LONG CAudioEffect::CloseEffect() {
  // Locked by hand instead of with the Lock guard: the guard's destructor would run after delete
  // this and touch a lock that no longer exists.
  EffectLock("CAudioEffect::CloseEffect");
  if (refCount_ > 1) {
    const LONG left = --refCount_;
    EffectUnlock("CAudioEffect::CloseEffect");
    return left;
  }
  LocalPlayStop();
  GlobalPlayStop();
  if (state_.GetState() != EFFECT_OPENED) {
    Trace(1, "wrong state (%s) ");
    EffectUnlock("CAudioEffect::CloseEffect");
    return -1;
  }
  // The close has to wait: the count goes from 1 to 2 and the state stays EFFECT_OPENED, so that a
  // later close still passes the state test above.
  if (MarkClosePending() > 0) {
    const LONG count = ++refCount_;
    EffectUnlock("CAudioEffect::CloseEffect");
    return count;
  }
  state_.SetState(EFFECT_CLOSED);
  // The destructor destroys the critical section, so it must be released first.
  EffectUnlock("CAudioEffect::CloseEffect");
  delete this;
  return 0;
}

// The trace is written after entering here and before leaving in EffectUnlock, so both entries
// fall inside the locked stretch. A null text locks without a trace.
void CAudioEffect::EffectLock(const char* text) {
  EnterCriticalSection(&lock_);
  if (text) TraceSink(this, 3, text, nullptr);
}

void CAudioEffect::EffectUnlock(const char* text) {
  if (text) TraceSink(this, 3, text, nullptr);
  LeaveCriticalSection(&lock_);
}

void CAudioEffect::Trace(int level, const char* text) { TraceSink(this, level, text, GetTypeName()); }

// ---- Identity ---------------------------------------------------------------------------------

const char* CAudioEffect::GetTypeName() { return GetAudioEffectTypeName(GetEffectType()); }
LONG CAudioEffect::GetEffectType() { return 0; }
LONG CAudioEffect::GetEffectKind() { return EFFECT_KIND_PLAIN; }
// sizeof is fixed to this class, so a derived class with more fields has to override this to
// report its own size.
LONG CAudioEffect::GetObjectSize() { return static_cast<LONG>(sizeof(CAudioEffect)); }

namespace {

// Whether a type id belongs to a search category.
bool InCategory(LONG type, LONG category) {
  auto in = [type](LONG a, LONG b) { return type >= a && type <= b; };
  // Categories overlap: type 30 belongs to both 20 and 21, type 45 to both 20 and 40.
  switch (category) {
    case 0:
    case 4:
      return true;
    case 20:
      return in(22, 58);
    case 21:
      return in(22, 38);
    case 40:
      return in(41, 58);
    case 60:
      return in(61, 78);
    case 80:
      return in(81, 98);
    case 100:
      return in(101, 118);
    case 120:
      return in(121, 138);
    // This range includes the category's own number, where the other ranges begin above it.
    case 140:
      return in(140, 169);
    case 170:
      return in(171, 188);
    case 211:
      return in(212, 219);
    case 221:
      return in(222, 229);
    default:
      return type == category;
  }
}

}  // namespace

BOOL EffectTypeInCategory(LONG type, LONG category) { return InCategory(type, category) ? 1 : 0; }

// A single effect is a search of one: this returns the effect itself or null, and FindNextEff then
// ends the walk.
CAudioEffect* CAudioEffect::FindFirstEff(LONG category, DWORD flags) {
  if ((flags & FIND_VISIBLE) && TestEffectFlags(EFFECT_HIDDEN)) return nullptr;
  return InCategory(GetEffectType(), category) ? this : nullptr;
}

CAudioEffect* CAudioEffect::FindNextEff(LONG, DWORD) { return nullptr; }
// The lock stays held until EndIteration, so the two calls must be paired on the same thread.
void CAudioEffect::BeginIteration() { EffectLock(nullptr); }
void CAudioEffect::EndIteration() { EffectUnlock(nullptr); }

LONG CAudioEffect::GetEffectGroup() {
  const LONG t = GetEffectType();
  auto in = [t](LONG a, LONG b) { return t >= a && t <= b; };
  if (in(22, 38) || in(41, 58)) return 5;
  if (in(61, 78) || in(81, 98) || in(101, 118) || in(121, 138) || in(171, 188) || in(212, 219) || in(222, 229))
    return 3;
  if (t == 203) return 10;
  return 0;
}

int CAudioEffect::GetEffectInfo(EffectInfo* info) {
  if (!info) return EFFECT_NULL_ARGUMENT;
  info->ei_TypeName = GetTypeName();
  info->ei_TypeId = GetEffectType();
  info->ei_Asynch = TestEffectFlags(EFFECT_CAN_ASYNCH);
  info->ei_Synch = TestEffectFlags(EFFECT_CAN_SYNCH);
  info->ei_Editor = TestEffectFlags(EFFECT_HAS_EDITOR);
  info->ei_UserState = GetUserState();
  // The state byte without the flags: an effect that is playing but not calculating still shows
  // EFFECT_OPENED here.
  info->ei_State = state_.GetState();
  info->ei_SampleRate = sampleRate_;
  info->ei_Channels = channels_;
  info->ei_Zero = 0;
  return EFFECT_OK;
}

// ---- Capabilities and formats -----------------------------------------------------------------

void CAudioEffect::SetChannelsAndRate(LONG channels, LONG rate) {
  // The formats do not follow this value; GetFormatProperty answers PROPERTY_CHANNELS from the
  // internal format.
  channels_ = static_cast<BYTE>(channels);
  sampleRate_ = rate;
}

// The internal format is not worked out again here; a new float or stereo bit reaches it with the
// next PROPERTY_INPUT_FORMAT.
WORD CAudioEffect::SetEffectFlags(WORD bits) {
  // Tested before the word changes, so that the changed mark is set when the effect becomes
  // hidden, not when it already was.
  if ((bits & EFFECT_HIDDEN) && !(capabilities_ & EFFECT_HIDDEN)) state_.SetFlag(EFFECT_CHANGED);
  capabilities_ = static_cast<WORD>(capabilities_ | bits);
  return capabilities_;
}

WORD CAudioEffect::ClearEffectFlags(WORD bits) {
  if ((bits & EFFECT_HIDDEN) && (capabilities_ & EFFECT_HIDDEN)) state_.SetFlag(EFFECT_CHANGED);
  capabilities_ = static_cast<WORD>(capabilities_ & ~bits);
  return capabilities_;
}

int CAudioEffect::SetFormatProperty(LONG property, LONG value) {
  switch (property) {
    case PROPERTY_SAMPLE_RATE:
      sampleRate_ = value;
      return EFFECT_OK;
    case PROPERTY_INPUT_FORMAT:
      if (value < FORMAT_INT16_MONO || value > FORMAT_FLOAT_STEREO) {
        // Format 0 stands for not set, and LocalPlayStart refuses to start with it. The internal
        // format keeps its former value.
        inputFormat_ = 0;
        return EFFECT_BAD_FORMAT;
      }
      // The capability bits can add float or stereo to the input format but take nothing away:
      // 16-bit mono into a float effect works in float mono, while float input into a 16-bit
      // effect stays float.
      internalFormat_ = static_cast<BYTE>(value | ((capabilities_ & EFFECT_IS_FLOAT) ? 1 : 0) |
                                          ((capabilities_ & EFFECT_IS_STEREO) ? 2 : 0));
      inputFormat_ = static_cast<BYTE>(value);
      return EFFECT_OK;
    case PROPERTY_OUTPUT_FORMAT:
      if (value < FORMAT_INT16_MONO || value > FORMAT_FLOAT_STEREO) {
        outputFormat_ = 0;
        return EFFECT_BAD_FORMAT;
      }
      outputFormat_ = static_cast<BYTE>(value);
      return EFFECT_OK;
    default:
      return EFFECT_NOT_SUPPORTED;
  }
}

int CAudioEffect::GetFormatProperty(LONG property, LONG* value) {
  if (!value) return EFFECT_NULL_ARGUMENT;
  switch (property) {
    case PROPERTY_SAMPLE_RATE:
      *value = sampleRate_;
      return EFFECT_OK;
    case PROPERTY_CHANNELS:
      *value = (internalFormat_ & 2) ? 2 : 1;
      return EFFECT_OK;
    case PROPERTY_SAMPLE_KIND:
      *value = (internalFormat_ & 1) ? 2 : 1;
      return EFFECT_OK;
    case PROPERTY_INPUT_FORMAT:
      *value = inputFormat_;
      return EFFECT_OK;
    case PROPERTY_OUTPUT_FORMAT:
      *value = outputFormat_;
      return EFFECT_OK;
    default:
      return EFFECT_NOT_SUPPORTED;
  }
}

// Gives the input format widened by the effect's capabilities, the same result SetFormatProperty
// computes for the internal format. Input 4 with a float mono effect gives 5; an unknown input
// gives 0.
LONG CAudioEffect::GetOutputFormat(LONG input) const {
  const bool stereo = (capabilities_ & EFFECT_IS_STEREO) != 0;
  const bool flt = (capabilities_ & EFFECT_IS_FLOAT) != 0;
  switch (input) {
    case FORMAT_INT16_MONO:
      return stereo ? (flt ? 7 : 6) : (flt ? 5 : 4);
    case FORMAT_FLOAT_MONO:
      return stereo ? 7 : 5;
    case FORMAT_INT16_STEREO:
      return flt ? 7 : 6;
    case FORMAT_FLOAT_STEREO:
      return 7;
    default:
      return 0;
  }
}

// ---- User state ---------------------------------------------------------------------------------

WORD CAudioEffect::SetUserState(WORD word, BOOL notify) {
  // Bits the effect does not allow are dropped before storing. The returned word is the one really
  // stored, which is how SwitchOn and SwitchBypass learn whether a switch took effect.
  if (capabilities_ & EFFECT_NO_BYPASS) word = static_cast<WORD>(word & ~USER_BYPASS);
  if (capabilities_ & EFFECT_NO_OFF) word = static_cast<WORD>(word & ~USER_OFF);
  EffectLock("CAudioEffect::SetUserState");
  const WORD old = GetUserState();
  const bool due = notify && word != old;
  userState_.store(word, std::memory_order_relaxed);
  // The exclusive or finds a real flip of USER_OFF; setting the same state again runs no hooks.
  if ((old ^ word) & USER_OFF) {
    if (!(word & USER_OFF)) {
      if (state_.TestFlag(EFFECT_GLOBAL_PLAYING)) RunGlobalStartHook();
      if (state_.TestFlag(EFFECT_LOCAL_PLAYING)) RunLocalStartHook();
    } else if (state_.TestFlag(EFFECT_LOCAL_PLAYING)) {
      // Only the local hook is stopped. EFFECT_LOCAL_PLAYING stays set, so blocks keep flowing
      // unprocessed and switching on again can rerun the start hook.
      RunLocalStopHook();
    }
  }
  EffectUnlock("CAudioEffect::SetUserState");
  if (due) UpdateCoefficients(-1);
  return word;
}

WORD CAudioEffect::SetUserStateBits(WORD bits) { return SetUserState(static_cast<WORD>(GetUserState() | bits), 1); }
WORD CAudioEffect::ClearUserStateBits(WORD bits) { return SetUserState(static_cast<WORD>(GetUserState() & ~bits), 1); }
BOOL CAudioEffect::TestUserState(WORD bits) { return (GetUserState() & bits) != 0; }

BOOL CAudioEffect::SwitchOn(BOOL on, BOOL, BOOL remember) {
  // The present state is recorded before the switch below; afterwards the new state would be
  // remembered instead.
  if (remember && (capabilities_ & EFFECT_REMEMBER_ONOFF)) {
    SetUserStateBits(USER_ONOFF_REMEMBERED);
    if (CheckOn(0))
      ClearUserStateBits(USER_REMEMBERED_OFF);
    else
      SetUserStateBits(USER_REMEMBERED_OFF);
  }
  EffectLock("CAudioEffect::SwitchOn");
  BOOL done;
  // For an effect with EFFECT_NO_OFF, switching off returns a word without USER_OFF, so done is 0.
  if (on)
    done = (ClearUserStateBits(USER_OFF) & USER_OFF) == 0;
  else
    done = (SetUserStateBits(USER_OFF) & USER_OFF) != 0;
  state_.SetFlag(EFFECT_CHANGED);
  EffectUnlock("CAudioEffect::SwitchOn");
  return done;
}

BOOL CAudioEffect::RestoreOnOff() {
  if ((capabilities_ & EFFECT_REMEMBER_ONOFF) && TestUserState(USER_ONOFF_REMEMBERED)) {
    const BOOL wasOff = TestUserState(USER_REMEMBERED_OFF);
    ClearUserStateBits(USER_ONOFF_REMEMBERED);
    // Called without remember, so that restoring does not record itself. The marker is already
    // cleared, and a second restore merely reports the current state.
    SwitchOn(!wasOff, 0, 0);
  }
  return CheckOn(0);
}

BOOL CAudioEffect::CheckOn(BOOL) { return (GetUserState() & USER_OFF) == 0; }

BOOL CAudioEffect::SwitchBypass(BOOL bypass, BOOL, BOOL remember) {
  if (remember && (capabilities_ & EFFECT_REMEMBER_BYPASS)) {
    SetUserStateBits(USER_BYPASS_REMEMBERED);
    // The remembered bit is set for bypassed here, whereas the on/off pair sets its bit for off.
    if (CheckBypass(0))
      SetUserStateBits(USER_REMEMBERED_BYPASS);
    else
      ClearUserStateBits(USER_REMEMBERED_BYPASS);
  }
  EffectLock("CAudioEffect::SwitchBypass");
  BOOL done;
  if (bypass)
    done = (SetUserStateBits(USER_BYPASS) & USER_BYPASS) != 0;
  else
    done = (ClearUserStateBits(USER_BYPASS) & USER_BYPASS) == 0;
  state_.SetFlag(EFFECT_CHANGED);
  EffectUnlock("CAudioEffect::SwitchBypass");
  return done;
}

BOOL CAudioEffect::RestoreBypass() {
  if ((capabilities_ & EFFECT_REMEMBER_BYPASS) && TestUserState(USER_BYPASS_REMEMBERED)) {
    const BOOL was = TestUserState(USER_REMEMBERED_BYPASS);
    ClearUserStateBits(USER_BYPASS_REMEMBERED);
    SwitchBypass(was, 0, 0);
  }
  return CheckBypass(0);
}

BOOL CAudioEffect::CheckBypass(BOOL) { return (GetUserState() & USER_BYPASS) != 0; }

// With clear set, reading consumes the mark, so a second caller no longer sees the change.
BOOL CAudioEffect::CheckChangedState(BOOL clear, BOOL) {
  const BOOL changed = state_.TestFlag(EFFECT_CHANGED);
  if (changed && clear) state_.ClearFlag(EFFECT_CHANGED);
  return changed;
}

BOOL CAudioEffect::CheckWasReset(BOOL clear) {
  const BOOL reset = state_.TestFlag(EFFECT_WAS_RESETED);
  if (reset && clear) state_.ClearFlag(EFFECT_WAS_RESETED);
  return reset;
}

// Bypass plays no part here; DoEffect and DoAsynchronEffect take an effect as active unless it is
// switched off.
BOOL CAudioEffect::CheckActive() { return (GetUserState() & USER_OFF) == 0; }

// ---- Play lifecycle ------------------------------------------------------------------------------

int CAudioEffect::OnGlobalPlayStart() { return EFFECT_OK; }
int CAudioEffect::OnGlobalPlayStop() { return EFFECT_OK; }
int CAudioEffect::OnLocalPlayStart() { return EFFECT_OK; }
int CAudioEffect::OnLocalPlayStop() { return EFFECT_OK; }

int CAudioEffect::RunGlobalStartHook() {
  if (state_.TestFlag(EFFECT_GLOBAL_HOOK_RAN)) return EFFECT_OK;
  const int r = OnGlobalPlayStart();
  // After a negative result the mark stays clear, so a later call tries the hook again and
  // GlobalPlayStop skips the matching stop.
  if (r >= 0) state_.SetFlag(EFFECT_GLOBAL_HOOK_RAN);
  return r;
}

void CAudioEffect::RunGlobalStopHook() {
  if (!state_.TestFlag(EFFECT_GLOBAL_HOOK_RAN)) return;
  OnGlobalPlayStop();
  state_.ClearFlag(EFFECT_GLOBAL_HOOK_RAN);
}

int CAudioEffect::RunLocalStartHook() {
  if (state_.TestFlag(EFFECT_LOCAL_HOOK_RAN)) return EFFECT_OK;
  const int r = OnLocalPlayStart();
  if (r >= 0) {
    ActivateAllQueueEntries();
    state_.SetFlag(EFFECT_LOCAL_HOOK_RAN);
  }
  return r;
}

void CAudioEffect::RunLocalStopHook() {
  // Input read ahead but not yet delivered is kept, because DoAsynchronEffect still hands it out
  // after switching off. With produced_ 4096 and consumed_ 3072, the buffer survives with 1024
  // bytes pending.
  if (produced_ == consumed_) FreeLookAhead();
  // Runs without asking whether the start hook ran. Switching off during play and then stopping
  // calls it twice, so an override must accept a stop without a start.
  OnLocalPlayStop();
  state_.ClearFlag(EFFECT_LOCAL_HOOK_RAN);
  // PlayedPosition now answers -1, and FillAudioBufferAsynchron does not test for a jump.
  startPosition_ = -1;
}

int CAudioEffect::GlobalPlayStart() {
  Lock lock(this, "CAudioEffect::GlobalPlayStart (%s)");
  if (state_.GetState() != EFFECT_OPENED) {
    Trace(1, "wrong state (%s) ");
    return EFFECT_WRONG_STATE;
  }
  if (!state_.TestFlag(EFFECT_GLOBAL_PLAYING)) {
    state_.SetFlag(EFFECT_GLOBAL_PLAYING);
    // An effect that is off gets the playing flag without its hook; SetUserState runs the hook
    // when it is switched on.
    if (CheckOn(0) && RunGlobalStartHook() != 0) state_.ClearFlag(EFFECT_GLOBAL_PLAYING);
  }
  return EFFECT_OK;
}

int CAudioEffect::GlobalPlayStop() {
  Lock lock(this, "CAudioEffect::GlobalPlayStop (%s)");
  // A wrong state is only traced; the stop goes ahead.
  if (state_.GetState() != EFFECT_OPENED) Trace(2, "actual state=%s -- required state=%s ");
  if (state_.TestFlag(EFFECT_LOCAL_PLAYING)) LocalPlayStop();
  int r = EFFECT_OK;
  if (state_.TestFlag(EFFECT_GLOBAL_PLAYING)) {
    if (state_.TestFlag(EFFECT_GLOBAL_HOOK_RAN)) {
      r = OnGlobalPlayStop();
      state_.ClearFlag(EFFECT_GLOBAL_HOOK_RAN);
    }
    state_.ClearFlag(EFFECT_GLOBAL_PLAYING);
  }
  // A local stop may have left the buffer alive for pending input; the end of global play discards
  // it.
  if (lookAhead_.la_Start) FreeLookAhead();
  return r;
}

int CAudioEffect::LocalPlayStart() {
  Lock lock(this, "CAudioEffect::LocalPlayStart (%s)");
  int r = EFFECT_OK;
  // A block that runs once, so that each refusal can break out to the counter reset below.
  do {
    if (!state_.TestFlag(EFFECT_GLOBAL_PLAYING)) {
      r = GlobalPlayStart();
      if (r != 0) break;
    }
    if (state_.TestFlag(EFFECT_LOCAL_PLAYING)) break;
    const LONG in = inputFormat_, out = outputFormat_;
    if ((in == FORMAT_FLOAT_MONO || in == FORMAT_FLOAT_STEREO) && (out == FORMAT_INT16_MONO || out == FORMAT_INT16_STEREO)) {
      r = EFFECT_NOT_SUPPORTED;
      break;
    }
    if (in == 0 || out == 0) {
      r = EFFECT_BAD_FORMAT;
      break;
    }
    // Without a source the kernel works directly on the caller's samples and nothing widens them,
    // so a float or stereo effect needs input that already has that form. With a source,
    // PullSourceBlock converts.
    if (!state_.TestFlag(EFFECT_HAS_ASYNCH_FILL_FUNC)) {
      if (((capabilities_ & EFFECT_IS_FLOAT) && !(in & 1)) || ((capabilities_ & EFFECT_IS_STEREO) && !(in & 2))) {
        r = EFFECT_NOT_POSSIBLE;
        break;
      }
    }
    state_.SetFlag(EFFECT_LOCAL_PLAYING);
    if (CheckOn(0) && RunLocalStartHook() != 0) state_.ClearFlag(EFFECT_LOCAL_PLAYING);
  } while (false);
  blockBytes_ = 0;
  produced_ = 0;
  consumed_ = 0;
  return r;
}

int CAudioEffect::LocalPlayStop() {
  Lock lock(this, "CAudioEffect::LocalPlayStop (%s)");
  DeactivateAllQueueEntries();
  if (!state_.TestFlag(EFFECT_LOCAL_PLAYING)) return EFFECT_OK;
  // The hook runs while source and formats are still in place, so an override of OnLocalPlayStop
  // can still use them.
  RunLocalStopHook();
  const int r = DropAsynchSource();
  // Cleared formats make the next LocalPlayStart fail until both are set again.
  inputFormat_ = 0;
  outputFormat_ = 0;
  state_.ClearFlag(EFFECT_LOCAL_PLAYING);
  return r;
}

// ---- Processing ------------------------------------------------------------------------------------

int CAudioEffect::SetTextProperty(LONG, const char*) { return EFFECT_NOT_SUPPORTED; }

void CAudioEffect::DoEffect(void* samples, DWORD bytes) {
  if (!samples || bytes < 4 || !(capabilities_ & EFFECT_CAN_SYNCH)) return;
  const DWORD state = state_.GetState();
  // EFFECT_OPENED is the direct call, EFFECT_CALC_ASYNCH the call from within DoAsynchronEffect. A
  // call made while the kernel runs finds EFFECT_CALC and returns.
  if (state != EFFECT_OPENED && state != EFFECT_CALC_ASYNCH) return;
  if (!state_.TestFlag(EFFECT_GLOBAL_PLAYING)) GlobalPlayStart();
  if (!state_.TestFlag(EFFECT_LOCAL_PLAYING)) LocalPlayStart();
  // When the effect is off or local play did not start, the samples stay as they are and the input
  // passes through.
  if (CheckActive() && state_.TestFlag(EFFECT_LOCAL_PLAYING)) {
    state_.SetState(EFFECT_CALC);
    CalcEffect(samples, bytes);
  }
  // Puts back the state found on entry, so a block on the asynchronous path continues in
  // EFFECT_CALC_ASYNCH.
  state_.SetState(state);
}

int CAudioEffect::CalcEffect(void*, DWORD) { return EFFECT_OK; }

// ---- Editor -----------------------------------------------------------------------------------------

int CAudioEffect::ShowEditor(HWND) { return EFFECT_NOT_SUPPORTED; }
int CAudioEffect::StartAnalysis() { return EFFECT_NOT_SUPPORTED; }
int CAudioEffect::StopAnalysis() { return EFFECT_NOT_SUPPORTED; }

int CAudioEffect::ShowPropertyPage(HWND parent) {
  SetEffectFlags(EFFECT_HAS_EDITOR);
  const int a = StartAnalysis();
  // An effect without analysis may still show its editor; any other nonzero result ends the call
  // before the editor opens.
  if (a != EFFECT_NOT_SUPPORTED && a != 0) return EFFECT_NOT_POSSIBLE;
  const int r = ShowEditor(parent);
  // Runs whatever ShowEditor returned, and also when analysis is not supported, so StopAnalysis
  // must cope with not having been started.
  StopAnalysis();
  return r;
}
