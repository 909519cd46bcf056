// The real-time effect framework as the mix engine and the effect modules
// use it: effects with their state flags, on/off and bypass switches,
// parameters and sample formats; chains of effects that are run like one
// effect; the compound effect that holds the noise-reduction family; the
// factory by numeric type id with the varispeed resampler (147) and the
// wrappers of the built-in master stages (302-306); and the pull through
// which an effect reads its input.
//
// Pulling: an effect fills an output buffer and asks its source for the
// input it needs. The source of the first running member of a chain is the
// pull record attached to the chain (its callback renders the input); the
// source of every later member is the member before it. Members that are
// off, bypassed or hidden are passed over. Running a chain allocates
// nothing.
//
// Chains are edited on the main thread under the effect-chain lock (one of
// the store's global locks); the render reads them under the same lock.
#pragma once

#include <vector>

#include "host/base/Types.h"
#include "host/kernel/Sync.h"
#include "trelvo/AudioEffects/ObjectEffects.h"
#include "trelvo/arrange/ObjectCopy.h"

struct PlayListEntry;
struct ProjektInfo;

// Effect state flags.
enum : DWORD {
  EFFECT_EDITING = 0x4,          // its editor is open
  EFFECT_HIDDEN = 0x80,          // a member not in use (noise family)
  EFFECT_STARTED = 0x200,        // started locally: attached to a pull record
  EFFECT_GLOBAL_STARTED = 0x400, // after a global play start
  EFFECT_READY = 0x4000,         // can fill buffers
};

// Frame formats an effect reads and writes: interleaved stereo frames of
// 16-bit samples (4 bytes) or of floats (8 bytes, full scale 1.0).
enum : LONG { FRAMES_INT16 = 6, FRAMES_FLOAT = 7 };
// Format properties.
enum : LONG { PROPERTY_INPUT_FORMAT = 4, PROPERTY_OUTPUT_FORMAT = 5 };
// Attach kinds.
enum : LONG { PULL_OBJECT_SOURCE = 4 };
// Search flags: skip hidden effects.
enum : DWORD { FIND_VISIBLE = 8 };

// Type ids the framework builds itself.
enum : LONG {
  EFFECT_RESAMPLER = 147,
  EFFECT_DENOISER = 200,
  EFFECT_DEHISSER = 201,
  EFFECT_FFT_FILTER = 202,
  EFFECT_NOISE_COMPOUND = 203,
  EFFECT_MASTER_EQ = 302,
  EFFECT_MASTER_DISTORTION = 303,
  EFFECT_MASTER_VOLUME = 304,
  EFFECT_MASTER_DX_PRE = 305,
  EFFECT_MASTER_DX_POST = 306,
};

// The head of every pull record: where the input goes, how many bytes, in
// which frame format, from which position and in which direction. The
// engine's records begin with it.
struct EffectPull {
  void* ep_Buffer;
  LONG ep_Bytes;
  LONG ep_Format;  // FRAMES_INT16 or FRAMES_FLOAT
  LONGLONG ep_Position;
  LONG ep_Forward;  // 1 forward, 0 backward
};
// Renders ep_Bytes of input into ep_Buffer: > 0 done, 0 failed, -1 a format
// code it cannot serve.
using EffectPullCallback = int (*)(EffectPull* request);

// Frame size of a format code (0 for an unknown code).
inline LONG FrameBytes(LONG format) { return format == FRAMES_INT16 ? 4 : (format == FRAMES_FLOAT ? 8 : 0); }

class CEffect;

// Where an effect takes its input from: the member before it, or the
// attached pull record.
struct EffectSource {
  CEffect* es_Effect;
  const EffectSource* es_Upstream;
  EffectPull* es_Request;
  EffectPullCallback es_Callback;
  // Fills `bytes` of `buffer`; true on success.
  bool Pull(void* buffer, LONG bytes) const;
};

// The switches and the run state shared by effects and chains.
class CAudioEffectState {
 public:
  BOOL CheckStateFlag(DWORD flag) const { return (state_ & flag) != 0; }
  DWORD GetStateFlags() const { return state_; }
  void SetStateFlag(DWORD flag, BOOL on);

  // 1 on, 0 off; the previous state comes back.
  int SwitchOn(int on);
  int CheckOn() const { return on_; }
  int SwitchBypass(int on);
  int CheckBypass() const { return bypass_; }

  // PROPERTY_INPUT_FORMAT or PROPERTY_OUTPUT_FORMAT with FRAMES_INT16 or
  // FRAMES_FLOAT: 0; -8 for another code, -1 for another property.
  int SetFormatProperty(LONG property, LONG code);
  LONG GetFormatProperty(LONG property) const;

  // Attaches the record the input comes through: 0, or -2 when the record
  // or the callback is missing or the position is negative.
  int AttachPullRequest(EffectPull* request, EffectPullCallback callback, LONGLONG position);
  EffectPull* GetPullRequest() const { return request_; }

 protected:
  // The local start and stop of an effect or a chain: the start needs an
  // attached record (0, or -6 without one); the stop detaches it.
  int StartLocally() {
    if (!request_ || !callback_) return -6;
    state_ |= EFFECT_STARTED | EFFECT_READY;
    return 0;
  }
  void StopLocally() {
    state_ &= ~static_cast<DWORD>(EFFECT_STARTED | EFFECT_READY);
    request_ = nullptr;
    callback_ = nullptr;
  }

  DWORD state_ = 0;
  int on_ = 0;
  int bypass_ = 0;
  LONG inputFormat_ = FRAMES_FLOAT;
  LONG outputFormat_ = FRAMES_FLOAT;
  EffectPull* request_ = nullptr;
  EffectPullCallback callback_ = nullptr;
  LONGLONG startPosition_ = 0;
};

// One real-time effect.
class CEffect : public CAudioEffect, public CAudioEffectState {
 public:
  explicit CEffect(LONG typeId, LONG parameterCount = 4);
  ~CEffect() override;
  CEffect(const CEffect&) = delete;
  CEffect& operator=(const CEffect&) = delete;

  LONG GetTypeId() const { return typeId_; }
  // A copy with the same type, switches and parameters (not started).
  virtual CEffect* Duplicate() const;

  // Parameter values: -1 for an index out of range.
  virtual int SetParameterValue(LONG index, double value);
  double GetParameterValue(LONG index) const;
  LONG GetParameterCount() const { return static_cast<LONG>(parameters_.size()); }

  // Local start: needs an attached record; 0, or -6 without one. Local stop
  // detaches. Global start and stop bracket a playback; the global stop also
  // stops locally and forgets the running state.
  virtual int LocalPlayStart();
  virtual int LocalPlayStop();
  virtual int GlobalPlayStart();
  virtual int GlobalPlayStop();
  // Forgets the running state (interpolation phase, histories) of an effect
  // that is switched on.
  virtual void ResetState() {}

  // Fills `bytes` of `buffer` with the effect's output, pulling its input
  // through the attached record: 0 on success, -6 when not started, -1 when
  // the input failed.
  int DoAsynchronEffect(void* buffer, LONG bytes, EffectPull* request);
  // Starts locally when needed (formats set, record attached), then fills;
  // the buffer is cleared when the effect cannot run. 0 on success.
  int FillAudioBufferAsynchron(void* buffer, LONG bytes, EffectPull* request, LONG kind, LONGLONG position,
                               LONG inputFormat, LONG outputFormat, EffectPullCallback callback);

  // Output of `bytes` into `buffer` with input from `source`.
  virtual bool Render(void* buffer, LONG bytes, const EffectSource& source);

  // Analysis that an open editor or rack module reads: 0, or -2 when it
  // cannot start.
  virtual int StartAnalysis();
  virtual void StopAnalysis();
  bool IsAnalysing() const { return analysing_; }
  // The effect's own editor: its result, -1 when the effect has none.
  virtual int RunEditor(HWND parent);

  // A copy of the settings that RestoreEffectBackup puts back.
  int BackupEffect();
  void CloseBackup();
  int RestoreEffectBackup();
  // 1 when the settings differ from the backup (0 without one).
  int CheckChangedState() const;
  bool HasBackup() const { return hasBackup_; }

  // Closes the effect: stops it and frees it.
  void CloseEffect();

 protected:
  // The in-place stage of a plain effect, after its input was pulled.
  virtual void Process(void* buffer, LONG bytes);

  LONG typeId_;
  std::vector<double> parameters_;
  std::vector<double> backup_;
  bool hasBackup_ = false;
  bool analysing_ = false;
};

// A chain of effects; run like one effect. Owns its members.
class CEffectChain : public DuplicableEffChain, public CAudioEffectState {
 public:
  CEffectChain();
  ~CEffectChain() override;
  CEffectChain(const CEffectChain&) = delete;
  CEffectChain& operator=(const CEffectChain&) = delete;

  CAudioEffChain* Duplicate(DWORD flags) const override;

  LONG GetCount() const { return static_cast<LONG>(members_.size()); }
  CEffect* GetAt(LONG index) const;
  LONG IndexOf(const CEffect* effect) const;

  // The chain's own critical section, around a look-up and change of a member.
  void BeginIteration();
  void EndIteration();

  // The first (next) effect whose type id falls into the category of `typeId`
  // (see NormalizeTypeId), members of compound effects included; with
  // FIND_VISIBLE hidden effects are passed over.
  CEffect* FindFirstEff(LONG typeId, DWORD flags) const;
  CEffect* FindNextEff(const CEffect* after, LONG typeId, DWORD flags) const;
  // The compound effect that holds `effect`, or null.
  class CCompoundEffChain* FindCompoundOf(const CEffect* effect) const;

  // A new effect of `typeId` behind `after` (null: first); flag 1 switches
  // it on. Null when the type cannot be built.
  CEffect* AddNewEffect(LONG typeId, CEffect* after, DWORD flags);
  // Links an effect in behind `after` (null: first); the chain owns it.
  int AddEffect(CEffect* effect, CEffect* after);
  // Unlinks the effect (the caller closes it): 1, 0 when it is no member.
  int RemoveEffect(CEffect* effect);
  int InterchangeTwoEffects(CEffect* a, CEffect* b);

  // Whether a member is switched on (and not bypassed).
  BOOL AnyEffectOn() const;
  // Whether a member is visible (not hidden), looking into compounds.
  BOOL HasVisibleEffect() const;

  // The effect operations, applied to the chain and its members.
  int LocalPlayStart();
  int LocalPlayStop();
  int GlobalPlayStart();
  int GlobalPlayStop();
  void ResetState();
  int DoAsynchronEffect(void* buffer, LONG bytes, EffectPull* request);
  int FillAudioBufferAsynchron(void* buffer, LONG bytes, EffectPull* request, LONG kind, LONGLONG position,
                               LONG inputFormat, LONG outputFormat, EffectPullCallback callback);
  bool Render(void* buffer, LONG bytes, const EffectSource& source);

  int BackupEffect();
  void CloseBackup();
  int RestoreEffectBackup();
  int CheckChangedState() const;

 private:
  std::vector<CEffect*> members_;
  CRITICAL_SECTION section_;
};

// The compound effect (type 203) that holds the denoiser, the dehisser and
// the FFT filter; members not in use are hidden.
class CCompoundEffChain : public CEffect {
 public:
  CCompoundEffChain();
  CEffect* Duplicate() const override;
  CEffectChain& Members() { return members_; }
  const CEffectChain& Members() const { return members_; }
  int LocalPlayStart() override;
  int LocalPlayStop() override;
  int GlobalPlayStart() override;
  int GlobalPlayStop() override;
  void ResetState() override;
  bool Render(void* buffer, LONG bytes, const EffectSource& source) override;

 private:
  CEffectChain members_;
};

// The varispeed resampler (type 147): parameter 0 is the factor (input
// frames per output frame, 0 < factor <= 2); linear interpolation with a
// 16.16 step carried from buffer to buffer. Within 1.0 +- 0.00001 it passes
// its input through.
class CResampleEff : public CEffect {
 public:
  CResampleEff();
  ~CResampleEff() override;
  CEffect* Duplicate() const override;
  int SetParameterValue(LONG index, double value) override;
  void ResetState() override;
  bool Render(void* buffer, LONG bytes, const EffectSource& source) override;
  // Input frames the next Render of `frames` output frames reads.
  LONG InputFramesFor(LONG frames) const;

 private:
  bool Reserve(LONG bytes);
  BYTE* input_ = nullptr;
  LONG inputBytes_ = 0;
  LONGLONG fraction_ = 0;
  float previous_[2] = {0.0f, 0.0f};
  float current_[2] = {0.0f, 0.0f};
};

// A built-in master stage as a member of the master chain (types 302-306):
// the master stage of its mix code runs on the pulled mix.
class CVexMasterFXWrapper : public CEffect {
 public:
  explicit CVexMasterFXWrapper(LONG typeId);
  CEffect* Duplicate() const override;

 protected:
  void Process(void* buffer, LONG bytes) override;
};

// The real-time effect types whose signal processing belongs to the effect
// subsystems that are not part of this build (denoiser, dehisser, FFT
// filter, equalizer and dynamics modules, reverbs, echoes, stereo
// enhancer): they keep their place, switches and parameters in chains and
// pass their input unchanged.
class CPassThroughEffect : public CEffect {
 public:
  explicit CPassThroughEffect(LONG typeId) : CEffect(typeId) {}
  CEffect* Duplicate() const override;
};

// A new effect of a type id, null for an id no effect has.
CEffect* CreateAudioEffect(LONG typeId);
// The effect operations on a pointer of the base classes (null when it is
// not an effect of this framework).
CEffect* AsEffect(CAudioEffect* effect);
CEffectChain* AsChain(CAudioEffChain* chain);

// The rack list: modes 1 and 2 101, 84, 171, 24, 46; other modes 200, 201,
// 202, 101, 84, 171, 24, 46. The id is 0 past the end.
LONG GetFXRackTypeCount(LONG mode);
LONG GetFXRackTypeId(LONG index, LONG mode);

// An owner's chain array (class 27): replaced by one chain of the given
// types (noise types are placed in a compound effect). 1, or 0 when nothing
// could be built (the owner then has no chain).
int CreateEffectChainArray(CAudioEffChain*** chains, LONG* count, const LONG* typeIds, LONG typeCount);
int CreateObjectFXChain(PlayListEntry* object, const LONG* typeIds, LONG typeCount);
// Frees a chain array and its chains and clears the slot.
void FreeEffectChainArray(CAudioEffChain*** chains, LONG* count);
// The owner's first chain as a framework chain (null when it has none).
CEffectChain* FirstChain(CAudioEffChain** chains, LONG count);
// Whether any effect of the chains is switched on.
BOOL AnyChainEffectOn(CAudioEffChain** chains, LONG count);
// Local stop of every chain; reset of the running state of every chain.
void StopChainsLocally(CAudioEffChain** chains, LONG count);
void ResetChainStates(CAudioEffChain** chains, LONG count);

// The master chain of a virtual project: its first mixer channel chain,
// holding the varispeed resampler and the wrappers of the master stages
// (plug-ins pre, EQ, distortion, volume, plug-ins post), switched on.
// FreeMasterFXChain gives it back.
int InitMasterFXChain(ProjektInfo* project);
void FreeMasterFXChain(ProjektInfo* project);

// Releases an effect held through a pointer and clears the pointer.
void ReleaseEffect(CAudioEffect** effect);

// Shows an effect's editor: marks it as being edited, starts its analysis
// (-2 when that fails), runs the editor and stops the analysis; the
// editor's result.
int RunEffectEditor(CEffect* effect, DWORD flags);
