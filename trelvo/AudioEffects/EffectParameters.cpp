// Scalar parameters, parameter buffers, presets, easy controls, the reset
// and the flat parameter block of CAudioEffect.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/store/Memory.h"

namespace {

// Allocation and release of a buffer must name the same class, so both go through this constant.
constexpr LONG kEffectMemClass = 27;
constexpr double kFractionScale = 2147483648.0;  // 2^31 stands for the maximum
// The same 2^31 as an integer. A DWORD can hold nearly twice that, so DenormalizeParameter caps
// incoming fractions with it.
constexpr DWORD kFullFraction = 0x80000000u;

// A null text becomes an empty string, so a null result means only that memory ran out. The
// callers rely on this when they test ap_Name. The copy is released with delete[].
char* CopyText(const char* text) {
  const size_t n = text ? std::strlen(text) : 0;
  auto* c = new (std::nothrow) char[n + 1];
  if (!c) return nullptr;
  if (n) std::memcpy(c, text, n);
  c[n] = 0;
  return c;
}

// Copies `text` into a buffer of `room` characters and a terminator; a text
// longer than `room` keeps room - 3 characters followed by "...".
void CopyShortened(char* out, size_t room, const char* text) {
  const size_t n = text ? std::strlen(text) : 0;
  if (n <= room) {
    if (n) std::memcpy(out, text, n);
    out[n] = 0;
    return;
  }
  // With room 31, a text of 40 characters keeps 28 and gets the three dots. `out` needs room + 1
  // bytes, and `room` must be at least 3 or the subtraction wraps.
  std::memcpy(out, text, room - 3);
  std::memcpy(out + room - 3, "...", 3);
  out[room] = 0;
}

// The entries of aep_Values point into aep_Copy, so freeing the two arrays releases everything.
// Also handles a half-built record, since deleting a null array does nothing.
void FreePreset(AudioEffectPreset* p) {
  if (!p) return;
  delete[] p->aep_Copy;
  delete[] p->aep_Values;
  delete p;
}

// The order matters: ComposeDisplayName adds the index to 40075, so "Buzz_Hiss_1" at index 2 asks
// for string 40077.
const char* const kNoisePrintNames[] = {"TapeNoise_Weak",    "TapeNoise_Strong",   "Buzz_Hiss_1",
                                        "Buzz_Hiss_2",       "Buzz_50Hz_Deep_1",   "Buzz_50Hz_Deep_2",
                                        "Buzz_50Hz_Bright_1", "Buzz_50Hz_Bright_2", "Mains_Humm_50Hz",
                                        "Recorder"};

}  // namespace

// ---- Parameter records ---------------------------------------------------------------------

CAudioParameter::CAudioParameter(LONG id, const char* name, LONG effectType, float minimum, float maximum, float def)
    : ap_Name(CopyText(name)),
      ap_Id(id),
      ap_EffectType(effectType),
      ap_UseCount(0),
      ap_Maximum(maximum),
      ap_Minimum(minimum),
      ap_Default(def),
      ap_Value(def) {}

CAudioParameter::~CAudioParameter() { delete[] ap_Name; }

CAudioParameterBuffer::CAudioParameterBuffer(LONG id, const char* name, LONG effectType, LONG elementSize, LONG count,
                                             const void* initial)
    : CAudioParameter(id, name, effectType, 0.0f, 0.0f, 0.0f),
      pb_Data(nullptr),
      pb_DefaultData(nullptr),
      pb_Size(0),
      pb_ElementSize(0) {
  // An empty buffer is a valid object with no data and size 0; it still remembers a usable element
  // size.
  if (count <= 0 || elementSize <= 0) {
    pb_ElementSize = elementSize > 0 ? elementSize : 0;
    return;
  }
  const LONG bytes = count * elementSize;
  pb_Data = MyGlobalAlloc(bytes, kEffectMemClass);
  // A constructor has no return value, so failure shows as a null pb_Data with pb_Size still 0.
  // DefineParameterBuffer tests for that.
  if (!pb_Data) return;
  pb_Size = bytes;
  pb_ElementSize = elementSize;
  if (initial) {
    pb_DefaultData = MyGlobalAlloc(bytes, kEffectMemClass);
    if (pb_DefaultData) std::memcpy(pb_DefaultData, initial, static_cast<size_t>(bytes));
  }
  // Gives the working data its first contents, from the default copy if there is one and zeros
  // otherwise. pb_Data and pb_Size must be set by now.
  Reset();
}

// pb_Size is the size of both blocks and goes back to the allocator with them, so it must stay as
// the constructor set it.
CAudioParameterBuffer::~CAudioParameterBuffer() {
  if (pb_Data) MyGlobalFree(pb_Data, pb_Size, kEffectMemClass);
  if (pb_DefaultData) MyGlobalFree(pb_DefaultData, pb_Size, kEffectMemClass);
}

// Returns the number of bytes copied. Input beyond the buffer is cut off; shorter input leaves the
// rest of the buffer as it was.
LONG CAudioParameterBuffer::SetData(const void* data, LONG bytes) {
  if (!data || !pb_Data || bytes <= 0) return 0;
  const LONG n = std::min(bytes, pb_Size);
  std::memcpy(pb_Data, data, static_cast<size_t>(n));
  return n;
}

LONG CAudioParameterBuffer::SetDefaultData(const void* data, LONG bytes) {
  if (!data || pb_Size <= 0 || bytes <= 0) return 0;
  // The default block is made on first need and at full size, because Reset copies pb_Size bytes
  // out of it.
  if (!pb_DefaultData) pb_DefaultData = MyGlobalAlloc(pb_Size, kEffectMemClass);
  if (!pb_DefaultData) return 0;
  const LONG n = std::min(bytes, pb_Size);
  std::memcpy(pb_DefaultData, data, static_cast<size_t>(n));
  return n;
}

void CAudioParameterBuffer::Reset() {
  if (!pb_Data) return;
  if (pb_DefaultData)
    std::memcpy(pb_Data, pb_DefaultData, static_cast<size_t>(pb_Size));
  else
    std::memset(pb_Data, 0, static_cast<size_t>(pb_Size));
}

float CAudioParameterBuffer::GetElementValue(LONG i) const {
  // Only four-byte elements are read, as floats. Other element sizes, a missing block and an index
  // out of range all give 0.
  if (!pb_Data || pb_ElementSize != 4 || i < 0 || i >= GetElementCount()) return 0.0f;
  return static_cast<const float*>(pb_Data)[i];
}

// ---- Scalar parameters -----------------------------------------------------------------------

int CAudioEffect::DefineParameters() { return EFFECT_OK; }

// Appends a parameter, so the order of calls fixes the positions. Ids are not checked for
// duplicates.
int CAudioEffect::DefineParameter(LONG id, const char* name, float minimum, float maximum, float def) {
  if (parameterCount_ == parameterCapacity_) {
    // Capacity runs 8, 16, 32 and so on. The old array is released only after the new one exists,
    // so a failed allocation leaves the parameters intact.
    const SHORT capacity = static_cast<SHORT>(parameterCapacity_ ? parameterCapacity_ * 2 : 8);
    auto* grown = new (std::nothrow) CAudioParameter*[capacity];
    if (!grown) return EFFECT_NOT_POSSIBLE;
    for (SHORT i = 0; i < parameterCount_; ++i) grown[i] = parameters_[i];
    delete[] parameters_;
    parameters_ = grown;
    parameterCapacity_ = capacity;
  }
  // GetEffectType is virtual. Called while a constructor runs, it answers for the class under
  // construction, so a derived type is recorded only from that class's own constructor or later.
  auto* p = new (std::nothrow) CAudioParameter(id, name, GetEffectType(), minimum, maximum, def);
  if (!p || !p->ap_Name) {
    delete p;
    return EFFECT_NOT_POSSIBLE;
  }
  parameters_[parameterCount_++] = p;
  return EFFECT_OK;
}

// Accepts any number, including the -1 of PositionOfId, so lookups by id can chain the two and
// test only for null.
CAudioParameter* CAudioEffect::ParameterAt(LONG position) const {
  return position >= 0 && position < parameterCount_ ? parameters_[position] : nullptr;
}

// If two parameters share an id, the one defined first is found.
LONG CAudioEffect::PositionOfId(LONG id) const {
  for (SHORT i = 0; i < parameterCount_; ++i)
    if (parameters_[i]->ap_Id == id) return i;
  return -1;
}

LONG CAudioEffect::GetParameterCount() { return parameterCount_; }

// Two kinds of nothing: null when the effect has no parameters at all, an empty string when only
// this id is unknown.
const char* CAudioEffect::GetParameterNameById(LONG id) {
  if (parameterCount_ == 0) return nullptr;
  CAudioParameter* p = ParameterAt(PositionOfId(id));
  return p ? p->ap_Name : "";
}

const char* CAudioEffect::GetParameterName(LONG position) {
  if (parameterCount_ == 0) return nullptr;
  CAudioParameter* p = ParameterAt(position);
  return p ? p->ap_Name : "";
}

BOOL CAudioEffect::GetParameterRange(LONG position, float* minimum, float* maximum, float* def) {
  CAudioParameter* p = ParameterAt(position);
  // All three outputs are required, and none is written when the call returns 0.
  if (!p || !minimum || !maximum || !def) return 0;
  *minimum = p->ap_Minimum;
  *maximum = p->ap_Maximum;
  *def = p->ap_Default;
  return 1;
}

BOOL CAudioEffect::GetParameterRangeById(LONG id, float* minimum, float* maximum, float* def) {
  return GetParameterRange(PositionOfId(id), minimum, maximum, def);
}

float CAudioEffect::GetParameterValue(LONG position) {
  CAudioParameter* p = ParameterAt(position);
  // The relaxed load gives a whole value but no ordering against other memory, so two parameters
  // read in a row may stem from different updates.
  return p ? p->ap_Value.load(std::memory_order_relaxed) : 0.0f;
}

float CAudioEffect::GetParameterValueById(LONG id) { return GetParameterValue(PositionOfId(id)); }

LONG CAudioEffect::GetParameterId(LONG position) {
  CAudioParameter* p = ParameterAt(position);
  return p ? p->ap_Id : -1;
}

void CAudioEffect::SetParameterValueById(LONG id, float value, BOOL update, BOOL clamp) {
  const LONG position = PositionOfId(id);
  // An unknown id stops here and leaves the state flags alone.
  if (position >= 0) SetParameterValue(position, value, update, clamp);
}

void CAudioEffect::SetParameterValue(LONG position, float value, BOOL update, BOOL clamp) {
  if (parameterCount_ == 0) return;
  if (CAudioParameter* p = ParameterAt(position)) {
    // Clamping is the caller's choice; without it a value outside the range is stored as given.
    if (clamp) value = std::max(p->ap_Minimum, std::min(p->ap_Maximum, value));
    p->ap_Value.store(value, std::memory_order_relaxed);
    // An effect that is off stores the value but skips the recalculation.
    if (update && CheckOn(0)) UpdateCoefficients(-1);
  }
  // Every write that gets this far drops the default mark and sets the changed mark. Code that
  // wants other flags, such as ApplyPreset, must set them after its writes.
  state_.ClearFlag(EFFECT_DEFAULT);
  state_.SetFlag(EFFECT_CHANGED);
}

DWORD CAudioEffect::NormalizeParameter(LONG id) {
  CAudioParameter* p = ParameterAt(PositionOfId(id));
  // An unknown id or a range without width gives 0, which also keeps the division below from
  // dividing by zero.
  if (!p || !(p->ap_Maximum > p->ap_Minimum)) return 0;
  // A value may have been stored unclamped, so it is limited here to keep the result within 0 to
  // 2^31. In a range of -10 to 10, the value 5 is 15/20 = 0.75 and gives 1610612736.
  const double v = std::clamp<double>(p->ap_Value.load(std::memory_order_relaxed), p->ap_Minimum, p->ap_Maximum);
  return static_cast<DWORD>(std::llround((v - p->ap_Minimum) / (static_cast<double>(p->ap_Maximum) - p->ap_Minimum) *
                                         kFractionScale));
}

void CAudioEffect::DenormalizeParameter(LONG id, DWORD fraction) {
  CAudioParameter* p = ParameterAt(PositionOfId(id));
  if (!p) return;
  // The reverse of NormalizeParameter. 0x40000000 is 0.5, which in a range of 0 to 240 sets 120;
  // anything above 2^31 counts as the maximum.
  const double f = std::min(fraction, kFullFraction) / kFractionScale;
  const double v = p->ap_Minimum + (static_cast<double>(p->ap_Maximum) - p->ap_Minimum) * f;
  SetParameterValueById(id, static_cast<float>(v), 1, 0);
}

int CAudioEffect::UpdateCoefficients(LONG) { return 1; }
void CAudioEffect::OnReset() {}

// Writes the defaults straight into the records instead of through SetParameterValue. That avoids
// a coefficient update per parameter and leaves a single one at the end.
int CAudioEffect::ResetEffect() {
  for (SHORT i = 0; i < parameterCount_; ++i)
    parameters_[i]->ap_Value.store(parameters_[i]->ap_Default, std::memory_order_relaxed);
  if (buffers_) {
    buffers_->BeginIteration();
    for (CAudioParameterBuffer* b = buffers_->First(); b; b = buffers_->Next()) b->Reset();
    buffers_->EndIteration();
  }
  // The hook runs after values and buffers are back at their defaults and before the coefficients
  // are computed, so an override sees the reset values and its changes still count.
  OnReset();
  if (CheckOn(0)) UpdateCoefficients(-1);
  state_.SetFlag(EFFECT_WAS_RESETED);
  state_.ClearFlag(EFFECT_CHANGED);
  return EFFECT_OK;
}

// ---- Parameter buffers ------------------------------------------------------------------------

int CAudioEffect::AddParameterBuffer(LONG id, CAudioParameterBuffer* buffer) {
  // The buffer passes to the list only when EFFECT_OK is returned; on any other result the caller
  // still owns it.
  if (!buffer) return EFFECT_NULL_ARGUMENT;
  if (!buffers_) {
    buffers_ = new (std::nothrow) CMRList<CAudioParameterBuffer>();
    if (!buffers_) return EFFECT_NOT_POSSIBLE;
  }
  buffers_->BeginIteration();
  bool exists = false;
  // A second buffer with the same id is refused. Search and append share one iteration bracket.
  for (CAudioParameterBuffer* b = buffers_->First(); b && !exists; b = buffers_->Next()) exists = b->ap_Id == id;
  const bool added = !exists && buffers_->AddTail(buffer);
  buffers_->EndIteration();
  return added ? EFFECT_OK : EFFECT_NOT_POSSIBLE;
}

int CAudioEffect::DefineParameterBuffer(LONG id, const char* name, LONG count, const float* initial) {
  auto* b = new (std::nothrow) CAudioParameterFloatBuffer(id, name, GetEffectType(), count, initial);
  // A count of 0 is allowed and gives a buffer without data. Missing data is an error only when
  // elements were asked for.
  if (!b || !b->ap_Name || (count > 0 && !b->pb_Data)) {
    delete b;
    return EFFECT_NOT_POSSIBLE;
  }
  if (AddParameterBuffer(id, b) != EFFECT_OK) {
    delete b;
    return EFFECT_NOT_POSSIBLE;
  }
  return EFFECT_OK;
}

// Raises the use count of the buffer it returns, so each successful call needs one
// ReleaseParameterBuffer.
CAudioParameterBuffer* CAudioEffect::AcquireParameterBuffer(LONG id) {
  if (!buffers_) return nullptr;
  buffers_->BeginIteration();
  CAudioParameterBuffer* found = nullptr;
  for (CAudioParameterBuffer* b = buffers_->First(); b && !found; b = buffers_->Next())
    if (b->ap_Id == id) found = b;
  // Counted before the iteration ends, so the buffer is already marked as in use when the bracket
  // closes.
  if (found) ++found->ap_UseCount;
  buffers_->EndIteration();
  return found;
}

void CAudioEffect::ReleaseParameterBuffer(CAudioParameterBuffer* buffer) {
  // An extra release cannot take the count below zero.
  if (buffer && buffer->ap_UseCount > 0) --buffer->ap_UseCount;
}

LONG CAudioEffect::GetParamBufferSize(LONG id) {
  CAudioParameterBuffer* b = AcquireParameterBuffer(id);
  // -1 means there is no such buffer; an empty one reports 0.
  if (!b) return -1;
  const LONG size = b->pb_Size;
  ReleaseParameterBuffer(b);
  return size;
}

// A buffer counts as set once one element differs from 0. Buffers of a kind other than float
// report 0 whatever they hold.
BOOL CAudioEffect::IsParamBufferSet(LONG id) {
  CAudioParameterBuffer* b = AcquireParameterBuffer(id);
  if (!b) return 0;
  BOOL set = 0;
  if (b->GetKind() == PARAM_BUFFER_FLOAT)
    for (LONG i = 0; i < b->GetElementCount() && !set; ++i) set = b->GetElementValue(i) != 0.0f;
  ReleaseParameterBuffer(b);
  return set;
}

void* CAudioEffect::GetParamBufferData(LONG id, LONG minimumBytes) {
  CAudioParameterBuffer* b = AcquireParameterBuffer(id);
  if (!b) return nullptr;
  // A minimum of 0 accepts any size. The pointer still belongs to the buffer and its use count is
  // given back before returning, so the caller must not free it or keep it longer than the buffer
  // lives.
  void* data = (minimumBytes == 0 || b->pb_Size >= minimumBytes) ? b->pb_Data : nullptr;
  ReleaseParameterBuffer(b);
  return data;
}

// Makes the current contents the new default, so a later ResetEffect returns to them. Fails for a
// buffer without data.
int CAudioEffect::StoreParamBufferAsDefault(LONG id) {
  CAudioParameterBuffer* b = AcquireParameterBuffer(id);
  if (!b) return EFFECT_NOT_POSSIBLE;
  const bool ok = b->pb_Data && b->SetDefaultData(b->pb_Data, b->pb_Size) > 0;
  ReleaseParameterBuffer(b);
  return ok ? EFFECT_OK : EFFECT_NOT_POSSIBLE;
}

// For callers that wrote through the data pointer, which sets no flags by itself. It marks the
// effect changed but does not recompute coefficients.
int CAudioEffect::CommitParameterBuffer(LONG id) {
  CAudioParameterBuffer* b = AcquireParameterBuffer(id);
  if (!b) return EFFECT_NOT_POSSIBLE;
  ReleaseParameterBuffer(b);
  state_.ClearFlag(EFFECT_DEFAULT);
  state_.SetFlag(EFFECT_CHANGED);
  return EFFECT_OK;
}

// First and Next move the list's own cursor, so a walk belongs between BeginBufferIteration and
// EndBufferIteration. Without a list all four do nothing.
CAudioParameterBuffer* CAudioEffect::FirstParameterBuffer() { return buffers_ ? buffers_->First() : nullptr; }
CAudioParameterBuffer* CAudioEffect::NextParameterBuffer() { return buffers_ ? buffers_->Next() : nullptr; }
void CAudioEffect::BeginBufferIteration() {
  if (buffers_) buffers_->BeginIteration();
}
void CAudioEffect::EndBufferIteration() {
  if (buffers_) buffers_->EndIteration();
}

// ---- Easy controls and user data ----------------------------------------------------------------

BOOL CAudioEffect::GetEasyControlRange(LONG knob, LONG* minimum, LONG* maximum, LONG* def) {
  // Knobs 0 and 1 exist, both with the same fixed range; any other number leaves the outputs
  // untouched.
  if ((knob != 0 && knob != 1) || !minimum || !maximum || !def) return 0;
  *minimum = 0;
  *maximum = 240;
  *def = 120;
  return 1;
}

int CAudioEffect::SetEasyControl(LONG, float) { return EFFECT_OK; }

// -1 lies outside the knob range of 0 to 240 and marks an unknown knob.
float CAudioEffect::GetEasyControl(LONG knob) { return knob == 0 || knob == 1 ? easyControl_[knob] : -1.0f; }

// The base class has no user data. An effect that overrides this gets its bytes appended to the
// parameter block.
const void* CAudioEffect::GetUserData(LONG* bytes, LONG) {
  if (bytes) *bytes = 0;
  return nullptr;
}

int CAudioEffect::SetUserData(const void* data, LONG, LONG) { return data ? EFFECT_OK : EFFECT_NULL_ARGUMENT; }

// ---- Presets ----------------------------------------------------------------------------------

LONG CAudioEffect::GetPresetCount() { return presets_ ? presets_->GetCount() : 0; }

const char* CAudioEffect::GetFirstPreset() {
  AudioEffectPreset* p = presets_ ? presets_->First() : nullptr;
  // An empty string marks the end of the walk, here and in GetNextPreset.
  return p ? p->aep_Name : "";
}

const char* CAudioEffect::GetNextPreset() {
  AudioEffectPreset* p = presets_ ? presets_->Next() : nullptr;
  return p ? p->aep_Name : "";
}

AudioEffectPreset* CAudioEffect::GetPreset(LONG position) {
  if (!presets_) return nullptr;
  presets_->BeginIteration();
  AudioEffectPreset* p = presets_->First();
  // Counts from the head of the list and ends with null when the list is shorter. A negative
  // position never enters the loop and yields the first preset.
  for (LONG i = 0; p && i < position; ++i) p = presets_->Next();
  presets_->EndIteration();
  return p;
}

const char* CAudioEffect::GetPresetName(LONG position) {
  // GetPreset would answer a negative position with the first preset, so it is turned away here.
  if (position < 0) return "";
  AudioEffectPreset* p = GetPreset(position);
  return p ? p->aep_Name : "";
}

// Builds a record that owns copies of the name and values, so the caller's arrays may go away
// afterwards. It joins no list yet; the caller adds it or frees it.
AudioEffectPreset* CAudioEffect::NewPresetRecord(const char* name, const float* values, LONG count) {
  auto* p = new (std::nothrow) AudioEffectPreset{};
  if (!p) return nullptr;
  CopyShortened(p->aep_Name, 32, name);
  count = std::max<LONG>(count, 0);
  p->aep_Count = count;
  if (count > 0) {
    p->aep_Copy = new (std::nothrow) float[count];
    p->aep_Values = new (std::nothrow) float*[count];
    if (!p->aep_Copy || !p->aep_Values) {
      FreePreset(p);
      return nullptr;
    }
    for (LONG i = 0; i < count; ++i) {
      p->aep_Copy[i] = values ? values[i] : 0.0f;
      // A null entry means the preset has no say about that parameter: ApplyPreset leaves it alone
      // and FindMatchingPreset skips it. Null `values` makes all entries so.
      p->aep_Values[i] = values ? &p->aep_Copy[i] : nullptr;
    }
  }
  return p;
}

// Reads as many values as there are parameters at this moment, so define the parameters first and
// pass an array at least that long.
BOOL CAudioEffect::AddPreset(const char* name, const float* values) { return AddPreset(name, values, GetParameterCount()); }

BOOL CAudioEffect::AddPreset(const char* name, const float* values, LONG count) {
  if (!presets_) {
    presets_ = new (std::nothrow) CMRList<AudioEffectPreset>();
    if (!presets_) return 0;
  }
  AudioEffectPreset* p = NewPresetRecord(name, values, count);
  if (!p) return 0;
  if (!presets_->AddTail(p)) {
    FreePreset(p);
    return 0;
  }
  return 1;
}

BOOL CAudioEffect::InsertPreset(LONG position, const char* name, const float* values) {
  return InsertPreset(position, name, values, GetParameterCount());
}

BOOL CAudioEffect::InsertPreset(LONG position, const char* name, const float* values, LONG count) {
  // An empty list has no current entry to insert behind, so the preset is simply appended.
  if (!presets_ || presets_->GetCount() == 0) return AddPreset(name, values, count);
  AudioEffectPreset* p = NewPresetRecord(name, values, count);
  if (!p) return 0;
  presets_->BeginIteration();
  presets_->First();
  // Steps to the preset at `position`; the new one goes behind it. In a list A, B, C, position 1
  // gives A, B, new, C.
  for (LONG i = 0; i < position; ++i)
    if (!presets_->Next()) break;
  const bool ok = presets_->InsertBehindCurrent(p);
  presets_->EndIteration();
  if (!ok) FreePreset(p);
  return ok ? 1 : 0;
}

void CAudioEffect::DeleteAllPresets() {
  if (!presets_) return;
  while (AudioEffectPreset* p = presets_->First()) {
    // Taken out of the list before it is freed, so the list never holds a dangling record.
    presets_->RemoveCurrent();
    FreePreset(p);
  }
}

void CAudioEffect::SelectPreset(LONG position) { ApplyPreset(position, GetParameterCount()); }

void CAudioEffect::ApplyPreset(LONG position, LONG count) {
  AudioEffectPreset* p = GetPreset(position);
  if (!p) return;
  // The index in the preset serves as parameter id, so preset values reach only ids from 0 upward.
  // The shorter of `count` and the preset's own length ends the loop.
  for (LONG i = 0; i < count && i < p->aep_Count; ++i)
    if (p->aep_Values[i]) SetParameterValueById(i, *p->aep_Values[i], 1, 0);
  // The writes above cleared the default mark and set the changed mark, so the flags have to
  // follow the loop. Preset 1 is the default yet leaves the effect marked changed; preset 0 counts
  // as a reset and leaves it unchanged.
  if (position == 1) state_.SetFlag(EFFECT_DEFAULT);
  if (position == 0) {
    state_.SetFlag(EFFECT_WAS_RESETED);
    state_.ClearFlag(EFFECT_CHANGED);
  }
}

AudioEffectPreset* CAudioEffect::FindMatchingPreset(LONG count, LONG* position) {
  if (position) *position = -1;
  if (!presets_) return nullptr;
  presets_->BeginIteration();
  AudioEffectPreset* found = nullptr;
  LONG at = 0;
  // The first match in list order wins. `at` is advanced once more after a hit, so the position is
  // stored inside the body.
  for (AudioEffectPreset* p = presets_->First(); p && !found; p = presets_->Next(), ++at) {
    bool match = true;
    for (LONG i = 0; i < count && match; ++i) {
      // Parameters the preset does not define cannot spoil a match, so a preset without values
      // fits any state.
      if (i >= p->aep_Count || !p->aep_Values[i]) continue;
      const double b = *p->aep_Values[i];
      const double c = GetParameterValueById(i);
      // The tolerance is relative, one part in a million, except near zero, where dividing by the
      // current value would fail and the plain difference is used. A preset value of 100 against a
      // current 100.001 is off by about 1e-5 and does not match.
      match = std::fabs(c) < 1e-6 ? std::fabs(b - c) <= 1e-6 : std::fabs(1.0 - b / c) <= 1e-6;
    }
    if (match) {
      found = p;
      if (position) *position = at;
    }
  }
  presets_->EndIteration();
  return found;
}

const char* CAudioEffect::FindMatchingPresetName(LONG* position) { return FindMatchingPresetName(GetParameterCount(), position); }

const char* CAudioEffect::FindMatchingPresetName(LONG count, LONG* position) {
  AudioEffectPreset* p = FindMatchingPreset(count, position);
  return p ? p->aep_Name : "";
}

// ---- Display names ------------------------------------------------------------------------------

const char* CAudioEffect::ComposeDisplayName(LONG type, LONG position, const char* name) {
  // Picks a string resource number from type and position, and falls back to `name` when there is
  // none. The result lives in displayName_, which the next display name call overwrites, so
  // callers must copy what they want to keep.
  LONG number = -1;
  switch (type) {
    case 81:
    case 84:
      number = 40000;
      break;
    case 85:
      // Position 1 gives 40001. The numbers from 40002 on belong to the types below, which ignore
      // the position.
      number = 40000 + position;
      break;
    case 86:
      number = 40002;
      break;
    case 87:
      number = 40003;
      break;
    case 88:
      number = 40004;
      break;
    case 101:
      number = 40025 + position;
      break;
    case 171:
      number = 40050 + position;
      break;
    case 201:
      number = 40100 + position;
      break;
    case 200:
      // This type is looked up by name, ignoring case, instead of by position. A name not in the
      // table leaves the number at -1 and is shown as it is.
      for (LONG i = 0; name && i < static_cast<LONG>(sizeof kNoisePrintNames / sizeof *kNoisePrintNames); ++i)
        if (strcasecmp(name, kNoisePrintNames[i]) == 0) number = 40075 + i;
      break;
    default:
      break;
  }
  if (number >= 0) {
    const char* text = LoadResString(static_cast<UINT>(number), static_cast<const char*>(nullptr));
    // An empty string or the text "Reserved" counts as no translation.
    if (text && *text && std::strcmp(text, "Reserved") != 0) {
      CopyShortened(displayName_, 31, text);
      return displayName_;
    }
  }
  // The effect's own name is cut at 31 characters without dots, unlike the resource text above.
  const size_t n = name ? std::min<size_t>(std::strlen(name), 31) : 0;
  if (n) std::memcpy(displayName_, name, n);
  displayName_[n] = 0;
  return displayName_;
}

// The type itself is named with position 0, so type 101 asks for string 40025.
const char* CAudioEffect::GetDisplayName() { return ComposeDisplayName(GetEffectType(), 0, GetTypeName()); }

const char* CAudioEffect::GetPresetDisplayName(LONG position, const char* name) {
  return ComposeDisplayName(GetEffectType(), position, name);
}

const char* CAudioEffect::PresetDisplayName(LONG position) {
  AudioEffectPreset* p = GetPreset(position);
  // An unknown position gives an empty string, not null.
  if (!p) {
    displayName_[0] = 0;
    return displayName_;
  }
  return GetPresetDisplayName(position, p->aep_Name);
}

const char* CAudioEffect::FirstPresetDisplayName() {
  // This walk keeps its own index and looks each preset up afresh, so it does not depend on where
  // the list cursor stands between calls.
  presetWalk_ = 0;
  return NextPresetDisplayName();
}

const char* CAudioEffect::NextPresetDisplayName() {
  if (presetWalk_ >= GetPresetCount()) {
    displayName_[0] = 0;
    return displayName_;
  }
  return PresetDisplayName(presetWalk_++);
}

const char* CAudioEffect::FindMatchingPresetDisplayName(LONG* position) {
  return FindMatchingPresetDisplayName(GetParameterCount(), position);
}

const char* CAudioEffect::FindMatchingPresetDisplayName(LONG count, LONG* position) {
  // A local position is used because the caller's pointer may be null while the lookup below still
  // needs the number.
  LONG at = -1;
  if (!FindMatchingPreset(count, &at)) {
    if (position) *position = -1;
    displayName_[0] = 0;
    return displayName_;
  }
  if (position) *position = at;
  return PresetDisplayName(at);
}

// ---- Parameter block --------------------------------------------------------------------------

const DWORD* CAudioEffect::GetParameterBlock(LONG* words) {
  if (words) *words = 0;
  const LONG n = GetParameterCount();
  LONG userBytes = 0;
  const void* user = GetUserData(&userBytes, 0);
  if (!user) userBytes = 0;
  // The effect owns the block. A pointer from an earlier call ends here, as it does in
  // FreeParameterBlock.
  delete[] parameterBlock_;
  parameterBlock_ = nullptr;
  // Five header words, two words per parameter, then for user data a size word and the bytes
  // rounded up to whole words. Three parameters and 6 user bytes give 11 + 1 + 2 = 14.
  const LONG total = 2 * n + 5 + (userBytes > 0 ? 1 + (userBytes + 3) / 4 : 0);
  // The trailing parentheses zero the block, so the padding after the user bytes has a fixed
  // value.
  auto* block = new (std::nothrow) DWORD[total]();
  if (!block) return nullptr;
  block[0] = static_cast<DWORD>(total);
  block[1] = static_cast<DWORD>(GetEffectType());
  block[2] = GetUserState();
  block[3] = static_cast<DWORD>(n);
  block[4] = static_cast<DWORD>(2 * n);
  for (LONG k = 0; k < n; ++k) {
    // Each pair holds an id and its fraction of the range. The index is used as the id, which
    // SetParameterBlock checks on the way back.
    block[5 + 2 * k] = static_cast<DWORD>(k);
    block[6 + 2 * k] = NormalizeParameter(k);
  }
  if (userBytes > 0) {
    block[5 + 2 * n] = static_cast<DWORD>(userBytes);
    std::memcpy(&block[6 + 2 * n], user, static_cast<size_t>(userBytes));
  }
  parameterBlock_ = block;
  if (words) *words = total;
  return block;
}

void CAudioEffect::FreeParameterBlock() {
  delete[] parameterBlock_;
  parameterBlock_ = nullptr;
}

int CAudioEffect::SetParameterBlock(const DWORD* block) {
  if (!block) return EFFECT_NULL_ARGUMENT;
  // The block states its own length, so the caller must pass at least that many readable words.
  const DWORD total = block[0];
  if (total < 5) return EFFECT_NOT_POSSIBLE;
  // User data after word `at`: its size word and the bytes, all inside the
  // block's own length.
  auto userData = [&](DWORD at) -> int {
    // A block that ends before the size word, or has a size of 0, carries no user data, and that
    // is a success.
    if (total <= at || block[at] == 0) return EFFECT_OK;
    const DWORD size = block[at];
    // Computed in 64 bits so that a size near 2^32 cannot wrap and pass the test. With the size
    // word at 11 and 6 bytes, 11 + 1 + 2 = 14 just fits a block of 14 words.
    if (static_cast<unsigned long long>(at) + 1 + (static_cast<unsigned long long>(size) + 3) / 4 > total)
      return EFFECT_NOT_POSSIBLE;
    return SetUserData(&block[at + 1], static_cast<LONG>(size), 0);
  };
  const LONG n = GetParameterCount();
  // Parameters are taken only when count, type and length all fit this effect. Otherwise no
  // parameter is touched and word 5 is read as the size word of user data.
  if (block[3] == static_cast<DWORD>(n) && block[1] == static_cast<DWORD>(GetEffectType()) &&
      total >= static_cast<DWORD>(2 * n + 5)) {
    // The on/off state goes in before the values because SetParameterValue recomputes coefficients
    // only for an effect that is on.
    SetUserState(static_cast<WORD>(block[2]), 1);
    for (LONG k = 0; k < n; ++k) {
      // Pairs must come in id order from 0. On a mismatch the call stops with the state and the
      // earlier values already applied.
      if (block[5 + 2 * k] != static_cast<DWORD>(k)) return EFFECT_NOT_POSSIBLE;
      DenormalizeParameter(k, block[6 + 2 * k]);
    }
    return userData(static_cast<DWORD>(5 + 2 * n));
  }
  return userData(5);
}
