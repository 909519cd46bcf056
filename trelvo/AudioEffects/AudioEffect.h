// CAudioEffect, the base of every real-time effect: one interface that the
// mix engine, the chains, the rack and the dialogs drive, with a state word
// (a state byte and flags), a user state (on/off, bypass), a capability
// word, reference counting, a recursive lock per effect and the play
// lifecycle (global playing for a whole playback, local playing while blocks
// flow). Every operation has a working base behaviour; a concrete effect
// overrides what it needs, usually DefineParameters, CalcEffect (the
// in-place kernel) and the play hooks.
//
// Settings: scalar parameters (name, id, range, default, float value),
// parameter buffers (named float arrays), positional presets (position 0 the
// neutral setting, 1 the default), two easy-control knobs and a flat
// parameter block.
//
// Processing: DoEffect runs the kernel on a block in place. The asynchronous
// path (FillAudioBufferAsynchron, DoAsynchronEffect) turns this around: the
// effect is asked for output and pulls its input from a source through a
// callback, optionally reading ahead through its look-ahead buffer.
//
// Result codes are those of EffectTypes.h; nothing raises.
#pragma once

#include <atomic>
#include <vector>

#include "host/base/Types.h"
#include "host/kernel/Sync.h"
#include "host/mm/Mmio.h"
#include "trelvo/AudioEffects/EffectDisplay.h"
#include "trelvo/AudioEffects/EffectTypes.h"
#include "trelvo/AudioEffects/MRList.h"

class CAudioEffect;
class CAudioEffChain;
class RiffWriter;
class RiffReader;

// The state word: the state byte (bits 0-7) and the flags (bits 8-31).
class CAudioEffectState {
 public:
  DWORD GetState() const { return word_ & 0xFF; }
  // Values 0 to 9 are stored, anything larger as 0.
  void SetState(DWORD state) { word_ = (word_ & ~DWORD{0xFF}) | (state <= 9 ? state : 0); }
  BOOL TestFlag(DWORD flag) const { return (word_ & flag) != 0; }
  void SetFlag(DWORD flag) { word_ |= flag & ~DWORD{0xFF}; }
  void ClearFlag(DWORD flag) { word_ &= ~(flag & ~DWORD{0xFF}); }
  DWORD GetWord() const { return word_; }
  void SetWord(DWORD word) { word_ = word; }

  // The name of a state byte value or of a single flag; "??? (this is not a
  // known state)" for anything else.
  static const char* GetStateName(DWORD value);

 private:
  DWORD word_ = EFFECT_OPENED | EFFECT_DEFAULT;
};

// One scalar parameter, owned by its effect. The value is written by the
// user-interface thread and read by the kernel on the playback thread.
class CAudioParameter {
 public:
  CAudioParameter(LONG id, const char* name, LONG effectType, float minimum, float maximum, float def);
  ~CAudioParameter();
  CAudioParameter(const CAudioParameter&) = delete;
  CAudioParameter& operator=(const CAudioParameter&) = delete;

  char* ap_Name;  // owned, never null
  LONG ap_Id;
  LONG ap_EffectType;
  LONG ap_UseCount;
  float ap_Maximum;
  float ap_Minimum;
  float ap_Default;
  std::atomic<float> ap_Value;
};

// Parameter buffer kinds; 3, 6 and 9 address the default data of 2, 5 and 8
// in stored data.
enum : LONG { PARAM_BUFFER_FLOAT = 2, PARAM_BUFFER_KIND5 = 5, PARAM_BUFFER_KIND8 = 8 };

// A named block of elements (class 27), with optional default data.
class CAudioParameterBuffer : public CAudioParameter {
 public:
  CAudioParameterBuffer(LONG id, const char* name, LONG effectType, LONG elementSize, LONG count, const void* initial);
  virtual ~CAudioParameterBuffer();
  virtual LONG GetKind() const { return 0; }

  // Copies min(bytes, size) bytes; the number copied.
  LONG SetData(const void* data, LONG bytes);
  // The same into the default data (made when missing).
  LONG SetDefaultData(const void* data, LONG bytes);
  // Data = default data, or zeros without defaults.
  void Reset();
  LONG GetElementCount() const { return pb_ElementSize ? pb_Size / pb_ElementSize : 0; }
  // Element i as a float (4-byte elements), 0.0 outside.
  float GetElementValue(LONG i) const;

  void* pb_Data;
  void* pb_DefaultData;
  LONG pb_Size;
  LONG pb_ElementSize;
};

class CAudioParameterFloatBuffer : public CAudioParameterBuffer {
 public:
  CAudioParameterFloatBuffer(LONG id, const char* name, LONG effectType, LONG count, const float* initial)
      : CAudioParameterBuffer(id, name, effectType, 4, count, initial) {}
  LONG GetKind() const override { return PARAM_BUFFER_FLOAT; }
};

// A named list of parameter values; value i belongs to the parameter with
// id i, a null entry sets nothing. The record keeps its own value count, so
// that a caller asking for more values than it holds reads no further.
struct AudioEffectPreset {
  char aep_Name[33];
  float* aep_Copy;    // owned copy of the values
  float** aep_Values; // owned; entry i points to aep_Copy[i] or is null
  LONG aep_Count;
};

// The record a backup copy keeps while it is being edited.
struct EffectBackupRecord {
  CAudioEffect* ebr_Saved;        // one reference
  CAudioEffChain* ebr_Parent;     // one reference, or null
  CAudioEffect** ebr_Slot;        // or null
};

// The source of an effect's input on the asynchronous path. For the mix
// engine's sources (kinds 0 and 4) the caller's record (an EffectPull head)
// is what the callback receives; for a chain member (kind 5) the callback
// receives asr_Request of this record, which names the asking member.
struct AsynchSourceRecord {
  EffectPull asr_Request;  // per request: target, bytes, input format
  void* asr_Source;
  LONG asr_Kind;
  CAudioEffChain* asr_Chain;  // kind 5
  CAudioEffect* asr_Member;   // kind 5
  EffectPullCallback asr_Callback;
  LONG asr_Position;
  BYTE asr_Int16;  // markers of the request's input kind
  BYTE asr_Float;
  DWORD asr_Flags;
  BOOL asr_Attached;  // the record is in use (kept for reuse otherwise)
};

struct LookAheadBuffer {
  BYTE* la_Start;
  BYTE* la_Read;  // next byte to deliver
  BYTE* la_End;   // end of valid data
  BYTE* la_High;
  DWORD la_Size;
  DWORD la_LastRequest;
};

struct EffectInfo {
  const char* ei_TypeName;
  LONG ei_TypeId;
  BOOL ei_Asynch;
  BOOL ei_Synch;
  BOOL ei_Editor;
  WORD ei_UserState;
  DWORD ei_State;
  LONG ei_SampleRate;
  LONG ei_Channels;
  LONG ei_Zero;
};

class CAudioEffect : public CAFXGraphicContextInterface {
 public:
  CAudioEffect(WORD userState, WORD capabilities);

  // 3-4: formats and rate.
  virtual int SetFormatProperty(LONG property, LONG value);
  virtual int GetFormatProperty(LONG property, LONG* value);
  // 5-7: parameter buffers, parameter definitions.
  virtual LONG GetParamBufferSize(LONG id);
  virtual BOOL IsParamBufferSet(LONG id);
  virtual int DefineParameters();
  // 8
  ~CAudioEffect() override;
  // 9-14: identity, release, search, iteration.
  virtual const char* GetTypeName();
  virtual LONG CloseEffect();
  virtual CAudioEffect* FindFirstEff(LONG category, DWORD flags);
  virtual CAudioEffect* FindNextEff(LONG category, DWORD flags);
  virtual void BeginIteration();
  virtual void EndIteration();
  // 15-18
  virtual int SetEasyControl(LONG knob, float value);
  virtual float GetEasyControl(LONG knob);
  virtual CAudioEffect* DuplicateEffect(DWORD flags);
  virtual const char* GetDisplayName();
  // 19-31: user state and switches.
  virtual WORD SetUserState(WORD word, BOOL notify);
  virtual WORD SetUserStateBits(WORD bits);
  virtual WORD ClearUserStateBits(WORD bits);
  virtual BOOL TestUserState(WORD bits);
  virtual BOOL SwitchOn(BOOL on, BOOL chainOnly, BOOL remember);
  virtual BOOL RestoreOnOff();
  virtual BOOL CheckOn(BOOL scanMembers);
  virtual BOOL SwitchBypass(BOOL bypass, BOOL chainOnly, BOOL remember);
  virtual BOOL RestoreBypass();
  virtual BOOL CheckBypass(BOOL scanMembers);
  virtual BOOL CheckChangedState(BOOL clear, BOOL scanMembers);
  virtual BOOL CheckWasReset(BOOL clear);
  virtual BOOL CheckActive();
  // 32-36
  virtual LONG GetEffectType();
  virtual LONG GetEffectKind();
  virtual LONG GetObjectSize();
  virtual int ResetEffect();
  virtual void OnReset();
  // 37-44: play lifecycle and its hooks.
  virtual int GlobalPlayStart();
  virtual int OnGlobalPlayStart();
  virtual int GlobalPlayStop();
  virtual int OnGlobalPlayStop();
  virtual int LocalPlayStart();
  virtual int OnLocalPlayStart();
  virtual int LocalPlayStop();
  virtual int OnLocalPlayStop();
  // 45-49: processing.
  virtual int SetTextProperty(LONG kind, const char* text);
  virtual void DoEffect(void* samples, DWORD bytes);
  virtual int CalcEffect(void* samples, DWORD bytes);
  virtual int DoAsynchronEffect(void* samples, DWORD bytes, void* source);
  virtual int FillAudioBuffer(void* samples, DWORD bytes);
  // 50-52: editor and analysis.
  virtual int ShowEditor(HWND parent);
  virtual int StartAnalysis();
  virtual int StopAnalysis();
  // 53-62: scalar parameters.
  virtual LONG GetParameterCount();
  virtual const char* GetParameterNameById(LONG id);
  virtual const char* GetParameterName(LONG position);
  virtual BOOL GetParameterRangeById(LONG id, float* minimum, float* maximum, float* def);
  virtual BOOL GetParameterRange(LONG position, float* minimum, float* maximum, float* def);
  virtual float GetParameterValueById(LONG id);
  virtual float GetParameterValue(LONG position);
  virtual LONG GetParameterId(LONG position);
  virtual void SetParameterValueById(LONG id, float value, BOOL update, BOOL clamp);
  virtual void SetParameterValue(LONG position, float value, BOOL update, BOOL clamp);
  // 63-84: presets.
  virtual LONG GetPresetCount();
  virtual const char* GetFirstPreset();
  virtual const char* GetNextPreset();
  virtual const char* GetPresetName(LONG position);
  virtual const char* FindMatchingPresetName(LONG* position);
  virtual const char* FindMatchingPresetName(LONG count, LONG* position);
  virtual const char* GetPresetDisplayName(LONG position, const char* name);
  virtual const char* FirstPresetDisplayName();
  virtual const char* NextPresetDisplayName();
  virtual const char* PresetDisplayName(LONG position);
  virtual const char* FindMatchingPresetDisplayName(LONG* position);
  virtual const char* FindMatchingPresetDisplayName(LONG count, LONG* position);
  virtual void SelectPreset(LONG position);
  virtual void ApplyPreset(LONG position, LONG count);
  virtual AudioEffectPreset* NewPresetRecord(const char* name, const float* values, LONG count);
  virtual AudioEffectPreset* GetPreset(LONG position);
  virtual AudioEffectPreset* FindMatchingPreset(LONG count, LONG* position);
  virtual BOOL AddPreset(const char* name, const float* values);
  virtual BOOL AddPreset(const char* name, const float* values, LONG count);
  virtual BOOL InsertPreset(LONG position, const char* name, const float* values);
  virtual BOOL InsertPreset(LONG position, const char* name, const float* values, LONG count);
  virtual void DeleteAllPresets();
  // 85-89
  virtual int UpdateCoefficients(LONG which);
  virtual const DWORD* GetParameterBlock(LONG* words);
  virtual int SetParameterBlock(const DWORD* block);
  virtual const void* GetUserData(LONG* bytes, LONG number);
  virtual int SetUserData(const void* data, LONG bytes, LONG number);
  // 90-96: storage in project files (EffectStorage.cpp). The effect as a
  // LIST "AFXE" (a chain with its members as nested lists), read back from
  // its chunk with the six words of its "FXHD"; its scalar parameters as
  // "AFXP" chunks, its buffers and user data as LIST "FXUL". False on the
  // first chunk that cannot be written or read.
  virtual BOOL SaveEffectDataToRiffChunk(RiffWriter* file);
  virtual BOOL LoadEffectDataFromRiffChunk(RiffReader* file, const MMCKINFO* chunk, const DWORD* header);
  virtual BOOL SaveParameterChunk(RiffWriter* file, LONG position);
  virtual BOOL LoadParameterChunk(RiffReader* file, const MMCKINFO* chunk);
  virtual BOOL SaveParameterBuffer(RiffWriter* file, CAudioParameterBuffer* buffer);
  virtual BOOL SaveUserChunk(RiffWriter* file, const void* data, LONG bytes, LONG id, LONG kind);
  virtual BOOL LoadUserChunk(RiffReader* file, const MMCKINFO* chunk);
  // 97-103: group, backups, copying of settings.
  virtual LONG GetEffectGroup();
  virtual CAudioEffect* BackupInParentChain(CAudioEffChain* chain);
  virtual CAudioEffect* CreateBackup(CAudioEffect** slot);
  virtual int EndBackup();
  virtual CAudioEffect* RestoreEffectBackup(CAudioEffect** slot);
  virtual BOOL HasBackup();
  virtual int CopyEffectSettings(CAudioEffect* source, DWORD flags);

  // ---- Non-virtual operations ----------------------------------------------------------

  void SetChannelsAndRate(LONG channels, LONG rate);
  WORD SetEffectFlags(WORD bits);
  WORD ClearEffectFlags(WORD bits);
  BOOL TestEffectFlags(WORD bits) const { return (capabilities_ & bits) != 0; }
  WORD GetEffectFlags() const { return capabilities_; }
  WORD GetUserState() const { return userState_.load(std::memory_order_relaxed); }
  LONG GetOutputFormat(LONG inputFormat) const;
  int GetEffectInfo(EffectInfo* info);
  void EffectLock(const char* text);
  void EffectUnlock(const char* text);

  // The state word, for callers that test play states.
  DWORD GetStateByte() const { return state_.GetState(); }
  BOOL TestStateFlag(DWORD flag) const { return state_.TestFlag(flag); }
  SHORT GetReferenceCount() const { return refCount_; }
  LONG GetSampleRate() const { return sampleRate_; }
  LONG GetInternalFormat() const { return internalFormat_; }
  // Frees the block GetParameterBlock keeps.
  void FreeParameterBlock();

  // Parameters and buffers defined by the effect (construction only).
  int DefineParameter(LONG id, const char* name, float minimum, float maximum, float def);
  int DefineParameterBuffer(LONG id, const char* name, LONG count, const float* initial);
  int AddParameterBuffer(LONG id, CAudioParameterBuffer* buffer);
  CAudioParameterBuffer* AcquireParameterBuffer(LONG id);
  void ReleaseParameterBuffer(CAudioParameterBuffer* buffer);
  void* GetParamBufferData(LONG id, LONG minimumBytes);
  int StoreParamBufferAsDefault(LONG id);
  // Buffer `id` holds what its user set: the effect counts as changed and no
  // longer at its defaults. EFFECT_NOT_POSSIBLE without such a buffer.
  int CommitParameterBuffer(LONG id);
  CAudioParameterBuffer* FirstParameterBuffer();
  CAudioParameterBuffer* NextParameterBuffer();
  void BeginBufferIteration();
  void EndBufferIteration();
  // The value of parameter `id` as a fraction of 2^31 over its range, and back.
  DWORD NormalizeParameter(LONG id);
  void DenormalizeParameter(LONG id, DWORD fraction);
  BOOL GetEasyControlRange(LONG knob, LONG* minimum, LONG* maximum, LONG* def);
  int ShowPropertyPage(HWND parent);

  // The asynchronous path.
  int FillAudioBufferAsynchron(void* samples, DWORD bytes, void* source, LONG kind, LONG position, LONG inputFormat,
                               LONG outputFormat, EffectPullCallback callback);
  int SetAsynchSource(void* source, LONG kind, LONG position, EffectPullCallback callback);
  int DropAsynchSource();
  int PullSourceBlock(void* samples, DWORD bytes);
  BYTE* PrefetchInput(DWORD bytes);
  LONG PlayedPosition() const;
  LONG PendingBytes() const { return static_cast<LONG>(produced_ - consumed_); }
  AsynchSourceRecord* GetAsynchSource() const { return source_ && source_->asr_Attached ? source_ : nullptr; }
  static DWORD ConvertFormatSize(DWORD bytes, LONG formatA, LONG formatB);
  static int ConvertFormatInPlace(void* samples, DWORD bytes, LONG from, LONG to);
  int AllocLookAhead(DWORD bytes);
  void FreeLookAhead();
  int ResetLookAhead();
  const LookAheadBuffer& GetLookAhead() const { return lookAhead_; }

  // Backups.
  CAudioEffect* BackupEffect(EffectBackupRecord* record);
  // The capability word of a stored effect: files older than the current
  // format keep the effect's own; otherwise the stored word replaces it
  // (0 is refused). Whether the word now is the stored one.
  BOOL ApplyStoredFlags(DWORD version, DWORD flags);
  // The parameter values and buffer contents, compared before and after
  // stored settings are read.
  std::vector<std::vector<BYTE>> SettingsImage();
  // The default and changed marks of the state word as `from` has them.
  void TakeMarksOf(const CAudioEffect* from);
  int CloseBackup(EffectBackupRecord* record);

 protected:
  // A guard of the effect's lock.
  struct Lock {
    Lock(CAudioEffect* e, const char* text) : effect(e), trace(text) { effect->EffectLock(trace); }
    ~Lock() { effect->EffectUnlock(trace); }
    CAudioEffect* effect;
    const char* trace;
  };

  // The play hooks, run only while the effect is on.
  int RunGlobalStartHook();
  void RunGlobalStopHook();
  int RunLocalStartHook();
  void RunLocalStopHook();
  // The display-name rule: string number by type, else the given name.
  const char* ComposeDisplayName(LONG type, LONG position, const char* name);
  // Sets the user word without notification and without hooks (used while a
  // chain bypasses a member for one call).
  void PutUserWord(WORD word) { userState_.store(word, std::memory_order_relaxed); }
  // Writes a trace text to the sink.
  void Trace(int level, const char* text);
  // The parameter at a position or with an id.
  CAudioParameter* ParameterAt(LONG position) const;
  LONG PositionOfId(LONG id) const;

  CAudioEffectState state_;
  CRITICAL_SECTION lock_;
  SHORT refCount_ = 1;
  std::atomic<WORD> userState_;
  LONG sampleRate_ = 44100;
  BYTE channels_ = 2;
  WORD capabilities_;
  BYTE internalFormat_;
  BYTE inputFormat_ = 0;
  BYTE outputFormat_ = 0;
  DWORD produced_ = 0;
  DWORD consumed_ = 0;
  LONG startPosition_ = -1;
  DWORD blockBytes_ = 0;
  DWORD* parameterBlock_ = nullptr;
  AsynchSourceRecord* source_ = nullptr;
  LookAheadBuffer lookAhead_{};
  SHORT parameterCount_ = 0;
  SHORT parameterCapacity_ = 0;
  CAudioParameter** parameters_ = nullptr;
  CMRList<CAudioParameterBuffer>* buffers_ = nullptr;
  EffectBackupRecord* backup_ = nullptr;
  void* easyResult_ = nullptr;
  float easyControl_[2] = {0.0f, 0.0f};
  LONG presetWalk_ = 0;
  CMRList<AudioEffectPreset>* presets_ = nullptr;
  char displayName_[32] = {};

 private:
  static void CompleteClose(CAFXInterface* self);
};

// Whether a type id belongs to a search category of FindFirstEff: 0 and 4
// any type; 20 ids 22-58; 21 22-38; 40 41-58; 60 61-78; 80 81-98; 100
// 101-118; 120 121-138; 140 140-169; 170 171-188; 211 212-219; 221 222-229;
// any other value is an exact type id.
BOOL EffectTypeInCategory(LONG type, LONG category);

// Stops the effect in the slot (local, and global when it played globally,
// then starts the new one globally), closes it when asked and stores the new
// one. False for a null slot or effect.
BOOL ReplaceEffectInSlot(CAudioEffect** slot, CAudioEffect* effect, BOOL closeOld);

// The facade of one member of a compound effect: it forwards backups to its
// compound and processes no audio itself (its compound does).
class CVirtualAudioEffect : public CAudioEffect {
 public:
  CVirtualAudioEffect(CAudioEffect* compound, WORD capabilities) : CAudioEffect(USER_OFF, capabilities), compound_(compound) {}
  LONG GetEffectKind() override { return EFFECT_KIND_VIRTUAL; }
  int OnGlobalPlayStart() override { return EFFECT_NOT_POSSIBLE; }
  int OnGlobalPlayStop() override { return EFFECT_NOT_POSSIBLE; }
  int OnLocalPlayStart() override { return EFFECT_NOT_POSSIBLE; }
  int OnLocalPlayStop() override { return EFFECT_NOT_POSSIBLE; }
  void DoEffect(void*, DWORD) override {}
  int FillAudioBuffer(void*, DWORD) override { return EFFECT_NOT_POSSIBLE; }
  CAudioEffect* BackupInParentChain(CAudioEffChain* chain) override;
  CAudioEffect* CreateBackup(CAudioEffect**) override { return nullptr; }
  int EndBackup() override;
  CAudioEffect* RestoreEffectBackup(CAudioEffect** slot) override;
  BOOL HasBackup() override;
  // The compound with one more reference (null without one).
  CAudioEffect* GetCompound();
  CAudioEffect* PeekCompound() const { return compound_; }

 private:
  CAudioEffect* compound_;
};
