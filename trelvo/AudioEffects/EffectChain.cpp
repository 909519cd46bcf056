/*
 * Presents an ordered list of effects as one effect, and handles edits of the list, switches, play
 * start and stop, and processing. Edits stop local play first, because LocalPlayStart gives each
 * member formats and a pull source that depend on its place. For an asynchronous block
 * FillAudioBuffer asks the last member, whose own request for input arrives at FillMemberInput and
 * goes on to the member before it, until the first reads the chain's source. The list's cursor is
 * shared state: FindNextEff resumes where FindFirstEff left it, and FillMemberInput uses it to
 * find the asking member.
 */
#include "trelvo/AudioEffects/EffectChain.h"

#include <cstddef>
#include <cstring>

#include "trelvo/AudioEffects/EffectFactory.h"

// FillMemberInput casts the request pointer back to the record that contains it, which holds only
// while the request sits at offset 0.
static_assert(offsetof(AsynchSourceRecord, asr_Request) == 0, "a member's request is its source record");

namespace {

// The two kinds whose objects derive from CAudioEffChain, a compound by way of CCompoundEffChain.
// Test this before a static_cast to the chain class; a facade has a different kind.
bool IsChainKind(LONG kind) { return kind == EFFECT_KIND_CHAIN || kind == EFFECT_KIND_COMPOUND; }

// A reference on the position of an insertion or swap: a facade stands for
// its compound.
CAudioEffect* TakePositionReference(CAudioEffect* e) {
  if (!e) return nullptr;
  if (e->GetEffectKind() == EFFECT_KIND_VIRTUAL) return static_cast<CVirtualAudioEffect*>(e)->GetCompound();
  // Callers compare the result by address with the list's members and release it with CloseEffect,
  // so flags 0 has to yield the same object with a further reference, not a copy.
  return e->DuplicateEffect(0);
}

// Runs `call` with the effect bypassed when `bypass` is set, and puts its
// user state back afterwards.
template <typename Call>
int WithBypass(CAudioEffect* e, BOOL bypass, Call call) {
  // The whole word is saved, not just the bypass bit, so a member that was already bypassed stays
  // so afterwards.
  const WORD saved = e->GetUserState();
  if (bypass) e->SetUserState(static_cast<WORD>(saved | USER_BYPASS), 0);
  const int r = call();
  if (bypass) e->SetUserState(saved, 0);
  return r;
}

}  // namespace

CAudioEffChain::CAudioEffChain() : CAudioEffect(0, EFFECT_CAN_ASYNCH | EFFECT_CAN_SYNCH) {}

CAudioEffChain::~CAudioEffChain() {
  // Members are released by CloseEffect; here only the nodes go.
  while (members_.First()) members_.RemoveCurrent();
}

const char* CAudioEffChain::GetTypeName() { return GetAudioEffectTypeName(GetEffectType()); }

// ---- Iteration and search -----------------------------------------------------------------

void CAudioEffChain::BeginIteration() {
  EffectLock(nullptr);
  members_.BeginIteration();
}

// Releases in the reverse order of BeginIteration. Each BeginIteration needs its own EndIteration,
// on early exits too, or the chain stays locked for other threads.
void CAudioEffChain::EndIteration() {
  members_.EndIteration();
  EffectUnlock(nullptr);
}

LONG CAudioEffChain::GetEffectCount() {
  BeginIteration();
  const LONG n = members_.GetCount();
  EndIteration();
  return n;
}

// An index past the end runs off the list and gives null. The pointer comes without a reference of
// its own, so hold the chain's lock while using it, as ReplaceEffect by index does.
CAudioEffect* CAudioEffChain::GetEffectAt(LONG index) {
  if (index < 0) return nullptr;
  BeginIteration();
  CAudioEffect* m = members_.First();
  for (LONG i = 0; m && i < index; ++i) m = members_.Next();
  EndIteration();
  return m;
}

LONG CAudioEffChain::IndexOfEffect(const CAudioEffect* effect) {
  BeginIteration();
  LONG at = -1, i = 0;
  for (CAudioEffect* m = members_.First(); m && at < 0; m = members_.Next(), ++i)
    if (m == effect) at = i;
  EndIteration();
  return at;
}

// Goes down into compounds as well as plain chains, unlike IndexOfEffect, which looks at direct
// members only.
bool CAudioEffChain::ContainsDeep(const CAudioEffect* effect) {
  BeginIteration();
  bool found = false;
  for (CAudioEffect* m = members_.First(); m && !found; m = members_.Next())
    found = m == effect || (IsChainKind(m->GetEffectKind()) && static_cast<CAudioEffChain*>(m)->ContainsDeep(effect));
  EndIteration();
  return found;
}

// A member is tested by its own type before it is asked to search inside itself, so an enclosing
// chain is found ahead of what it contains. With FIND_VISIBLE a hidden match does not end the
// search.
CAudioEffect* CAudioEffChain::SearchFrom(CAudioEffect* m, LONG category, DWORD flags) {
  for (; m; m = members_.Next()) {
    CAudioEffect* match = m->GetEffectType() == category ? m : m->FindFirstEff(category, flags);
    if (match && !((flags & FIND_VISIBLE) && match->TestEffectFlags(EFFECT_HIDDEN))) return match;
  }
  return nullptr;
}

CAudioEffect* CAudioEffChain::FindFirstEff(LONG category, DWORD flags) {
  Lock lock(this, nullptr);
  CAudioEffect* first = members_.First();
  // Category 4 matches any direct member whatever its type, so FindFirstEff and FindNextEff then
  // simply step through the list without going into sub-chains.
  if (category == 4) return first;
  return SearchFrom(first, category, flags);
}

// Continues from the list's cursor, not from an argument. Hold BeginIteration around a whole
// FindFirstEff and FindNextEff sequence, as ReplaceEffect does, or another thread can move the
// cursor between the calls.
CAudioEffect* CAudioEffChain::FindNextEff(LONG category, DWORD flags) {
  Lock lock(this, nullptr);
  CAudioEffect* m = members_.Current();
  if (!m) return nullptr;
  if (category == 4) return members_.Next();
  // The last match may have come from inside this member chain, so its remaining matches are used
  // up before the cursor moves to the next member.
  if (IsChainKind(m->GetEffectKind())) {
    for (CAudioEffect* r = m->FindNextEff(category, flags); r; r = m->FindNextEff(category, flags))
      if (!((flags & FIND_VISIBLE) && r->TestEffectFlags(EFFECT_HIDDEN))) return r;
  }
  CAudioEffect* next = members_.Next();
  return next ? SearchFrom(next, category, flags) : nullptr;
}

// ---- Membership -----------------------------------------------------------------------------

int CAudioEffChain::AddEffect(CAudioEffect* effect) {
  if (!effect) return EFFECT_NOT_POSSIBLE;
  EffectLock("CAudioEffChain::AddEffect");
  if (state_.TestFlag(EFFECT_LOCAL_PLAYING)) LocalPlayStop();
  // A new member has to catch up with a chain that already plays globally, since GlobalPlayStart
  // has run for the others. Facades are left out: their compound processes as one effect.
  if (state_.TestFlag(EFFECT_GLOBAL_PLAYING) && effect->GetEffectKind() != EFFECT_KIND_VIRTUAL) effect->GlobalPlayStart();
  const bool added = members_.AddTail(effect);
  EffectUnlock("CAudioEffChain::AddEffect");
  state_.SetFlag(EFFECT_CHANGED);
  // When the list refuses the effect, the reference stays with the caller, who must close it, as
  // DuplicateEffect does.
  return added ? EFFECT_OK : EFFECT_NOT_POSSIBLE;
}

int CAudioEffChain::AddNewEffect(LONG typeId, CAudioEffect* position, BOOL after) {
  CAudioEffect* e = CreateAudioEffect(typeId);
  if (!e) return EFFECT_NOT_POSSIBLE;
  const int r = AddEffectAtPosition(e, position, after);
  // The search decides here, not the return code: that code begins as EFFECT_OK and keeps this
  // value when no branch takes the effect. Once the effect is found in the chain, the reference
  // from its creation belongs to the list.
  if (!ContainsDeep(e)) {
    // It found no place: nobody else holds it.
    e->CloseEffect();
    return EFFECT_NOT_POSSIBLE;
  }
  return r;
}

int CAudioEffChain::AddEffectAtPosition(CAudioEffect* effect, CAudioEffect* position, BOOL after) {
  if (!effect) return EFFECT_NOT_POSSIBLE;
  CAudioEffect* held = TakePositionReference(position);
  // From here on a facade given as position is replaced by its compound, which is what a plain
  // chain holds as a member.
  if (position) position = held;
  EffectLock("CAudioEffChain::AddEffectAtPosition");
  if (state_.TestFlag(EFFECT_LOCAL_PLAYING)) LocalPlayStop();
  if (state_.TestFlag(EFFECT_GLOBAL_PLAYING) && effect->GetEffectKind() != EFFECT_KIND_VIRTUAL) effect->GlobalPlayStart();
  // An effect that is already a direct member is moved: it is unlinked first so that it does not
  // appear twice, and its one reference goes along to the new place.
  if (IndexOfEffect(effect) >= 0) RemoveEffect(effect);
  const LONG K = GetEffectKind(), c = effect->GetEffectKind();
  // Plain effects go into plain chains and facades into compounds. Other pairs are not inserted at
  // this level when a position is given.
  const bool insertsHere = (K == EFFECT_KIND_CHAIN && c == EFFECT_KIND_PLAIN) || (K == EFFECT_KIND_COMPOUND && c == EFFECT_KIND_VIRTUAL);
  int result = EFFECT_OK;
  members_.BeginIteration();
  if (!position) {
    members_.AddHead(effect);
  } else {
    bool found = false, placed = false;
    for (CAudioEffect* m = members_.First(); m && !found && !placed; m = found ? m : members_.Next()) {
      const LONG k = m->GetEffectKind();
      if (m == position && ((k == EFFECT_KIND_PLAIN && K == EFFECT_KIND_CHAIN) || (k == EFFECT_KIND_VIRTUAL && K == EFFECT_KIND_COMPOUND) ||
                            (k == EFFECT_KIND_COMPOUND && c == EFFECT_KIND_PLAIN))) {
        found = true;
        break;
      }
      if ((k == EFFECT_KIND_CHAIN && c == EFFECT_KIND_PLAIN) || (k == EFFECT_KIND_COMPOUND && c == EFFECT_KIND_VIRTUAL)) {
        const int r = static_cast<CAudioEffChain*>(m)->AddEffectAtPosition(effect, position, after);
        if (r == EFFECT_OK) {
          placed = true;
          result = EFFECT_OK;
        } else {
          result = r;
        }
      }
    }
    if (!placed && insertsHere) {
      // To insert before the position, Prev steps the cursor back and the effect goes behind that
      // predecessor. With members A, B and position B, the cursor moves to A and the result is A,
      // X, B. With position A there is no predecessor, so AddHead gives X, A, B. When after is
      // set, Prev is not called and the cursor stays on the position. A position that was not
      // found means the tail or the head, depending on after.
      if (found && (after || members_.Prev()))
        members_.InsertBehindCurrent(effect);
      else if (!found && after)
        members_.AddTail(effect);
      else
        members_.AddHead(effect);
      result = EFFECT_OK;
    }
  }
  members_.EndIteration();
  EffectUnlock("CAudioEffChain::AddEffectAtPosition");
  // The reference taken at the start kept the position alive during the walk; it is released only
  // after the lock is given up.
  if (held) held->CloseEffect();
  state_.SetFlag(EFFECT_CHANGED);
  return result;
}

void CAudioEffChain::RemoveEffect(CAudioEffect* effect) {
  if (!effect) return;
  EffectLock("CAudioEffChain::RemoveEffect");
  // Play is stopped while the effect is still linked, so that the chain's stop calls reach it too
  // and it does not leave the list in a playing state.
  if (state_.TestFlag(EFFECT_LOCAL_PLAYING)) LocalPlayStop();
  if (state_.TestFlag(EFFECT_GLOBAL_PLAYING)) GlobalPlayStop();
  members_.BeginIteration();
  for (CAudioEffect* m = members_.First(); m; m = members_.Next())
    if (m == effect) {
      members_.RemoveCurrent();
      break;
    }
  members_.EndIteration();
  state_.SetFlag(EFFECT_CHANGED);
  EffectUnlock("CAudioEffChain::RemoveEffect");
}

void CAudioEffChain::RemoveAll() {
  EffectLock("CAudioEffChain::RemoveAll");
  if (state_.TestFlag(EFFECT_LOCAL_PLAYING)) LocalPlayStop();
  if (state_.TestFlag(EFFECT_GLOBAL_PLAYING)) GlobalPlayStop();
  members_.BeginIteration();
  // Starts again from the head each time because the list shrinks. A member is unlinked before it
  // is closed, so the list never holds a pointer to an effect that may be gone.
  while (CAudioEffect* m = members_.First()) {
    members_.RemoveCurrent();
    m->CloseEffect();
  }
  members_.EndIteration();
  state_.SetFlag(EFFECT_CHANGED);
  EffectUnlock("CAudioEffChain::RemoveAll");
}

// On success the list takes over the reference of the new effect. The list's reference on the old
// one is closed with closeOld, and otherwise passes to the caller. On null nothing was taken, and
// the caller still owns the new effect.
CAudioEffect* CAudioEffChain::ReplaceEffect(CAudioEffect* old, CAudioEffect* effect, BOOL closeOld) {
  if (!old || !effect) return nullptr;
  BeginIteration();
  if (state_.TestFlag(EFFECT_LOCAL_PLAYING)) LocalPlayStop();
  const bool global = state_.TestFlag(EFFECT_GLOBAL_PLAYING);
  CAudioEffect* result = nullptr;
  for (CAudioEffect* m = members_.First(); m; m = members_.Next()) {
    if (m == old) {
      if (global && effect->GetEffectKind() != EFFECT_KIND_VIRTUAL) effect->GlobalPlayStart();
      members_.ReplaceCurrent(effect);
      if (closeOld) old->CloseEffect();
      result = effect;
      break;
    }
    if (m->GetEffectKind() == EFFECT_KIND_CHAIN) {
      auto* sub = static_cast<CAudioEffChain*>(m);
      bool contains = false;
      sub->BeginIteration();
      // Looks for the old effect by its type and then compares addresses, as several effects of
      // one type may be present. The sub-chain stays locked because the search relies on its
      // cursor.
      for (CAudioEffect* x = sub->FindFirstEff(old->GetEffectType(), 0); x && !contains; x = sub->FindNextEff(old->GetEffectType(), 0))
        contains = x == old;
      sub->EndIteration();
      if (contains)
        if (CAudioEffect* r = sub->ReplaceEffect(old, effect, closeOld)) {
          result = r;
          break;
        }
    }
  }
  state_.SetFlag(EFFECT_CHANGED);
  EndIteration();
  return result;
}

CAudioEffect* CAudioEffChain::ReplaceEffectById(CAudioEffect* old, LONG typeId, BOOL closeOld) {
  if (!old) return nullptr;
  CAudioEffect* e = CreateAudioEffect(typeId);
  if (!e) return nullptr;
  CAudioEffect* r = ReplaceEffect(old, e, closeOld);
  if (!r) e->CloseEffect();
  return r;
}

CAudioEffect* CAudioEffChain::ReplaceEffect(LONG index, LONG typeId, BOOL closeOld) {
  // Held across both steps so that the member found at the index is still there when it is
  // replaced.
  Lock lock(this, "CAudioEffChain::ReplaceEffect");
  CAudioEffect* m = GetEffectAt(index);
  return m ? ReplaceEffectById(m, typeId, closeOld) : nullptr;
}

int CAudioEffChain::InterchangeTwoEffects(CAudioEffect* a, CAudioEffect* b) {
  if (!a || !b) return EFFECT_NOT_POSSIBLE;
  if (GetEffectKind() == EFFECT_KIND_COMPOUND) return EFFECT_NOT_SUPPORTED;
  CAudioEffect* ra = TakePositionReference(a);
  CAudioEffect* rb = TakePositionReference(b);
  EffectLock("CAudioEffChain::InterchangeTwoEffects");
  if (state_.TestFlag(EFFECT_LOCAL_PLAYING)) LocalPlayStop();
  CAudioEffect* first = nullptr;
  CAudioEffect* second = nullptr;
  BeginIteration();
  for (CAudioEffect* m = members_.First(); m && !second; m = members_.Next()) {
    const LONG k = m->GetEffectKind();
    if (k != EFFECT_KIND_PLAIN && k != EFFECT_KIND_COMPOUND) continue;
    if (!first) {
      if (m == ra || m == rb) first = m;
    } else if (ra == rb || m == ra || m == rb) {
      second = m;
    }
  }
  EndIteration();
  int result = EFFECT_NOT_POSSIBLE;
  if (first && second) {
    // The order matters because ReplaceEffect takes the first match from the head. For A, B, C
    // with A and B swapped, the first call gives A, A, C; the second then finds the front A and
    // gives B, A, C. Replacing the front one first would give B, B, C, and the next search for B
    // would hit the front again. Nothing is closed, since both effects stay members and keep their
    // references.
    const bool one = ReplaceEffect(second, first, 0) == first;
    const bool two = ReplaceEffect(first, second, 0) == second;
    result = one && two ? EFFECT_OK : EFFECT_NOT_POSSIBLE;
  }
  EffectUnlock("CAudioEffChain::InterchangeTwoEffects");
  if (ra) ra->CloseEffect();
  if (rb) rb->CloseEffect();
  return result;
}

LONG CAudioEffChain::CloseEffect() {
  EffectLock("CAudioEffChain::CloseEffect");
  // Only the last reference takes the members down; while others hold the chain, its list stays
  // intact. RemoveEffect also stops play before the first member goes.
  if (refCount_ == 1) {
    while (CAudioEffect* m = members_.First()) {
      RemoveEffect(m);
      m->CloseEffect();
    }
  }
  EffectUnlock("CAudioEffChain::CloseEffect");
  return CAudioEffect::CloseEffect();
}

CAudioEffect* CAudioEffChain::DuplicateEffect(DWORD flags) {
  Lock lock(this, "CAudioEffChain::DuplicateEffect");
  const bool deep = (flags & 4) || ((flags & 0x20) && HasBackup());
  CAudioEffect* copy = CAudioEffect::DuplicateEffect(flags);
  // The base call may return this same object with a further reference. Its members must not be
  // copied then, or the chain would be adding to its own list while walking it.
  if (!copy || copy == this || !deep) return copy;
  auto* chain = IsChainKind(copy->GetEffectKind()) ? static_cast<CAudioEffChain*>(copy) : nullptr;
  if (!chain) return copy;
  BeginIteration();
  bool ok = true;
  for (CAudioEffect* m = members_.First(); m && ok; m = members_.Next()) {
    if (GetEffectKind() == EFFECT_KIND_COMPOUND) {
      // The new compound built its own members: they take the settings.
      chain->BeginIteration();
      CAudioEffect* d = chain->FindFirstEff(m->GetEffectType(), 0);
      chain->EndIteration();
      // Members are matched by type; one without a counterpart in the new compound is passed over
      // and does not fail the copy.
      if (!d) continue;
      for (LONG i = 0; i < m->GetParameterCount(); ++i) d->SetParameterValue(i, m->GetParameterValue(i), 1, 0);
      d->SetUserState(m->GetUserState(), 1);
    } else {
      CAudioEffect* d = m->DuplicateEffect(flags);
      ok = d && chain->AddEffect(d) == EFFECT_OK;
      if (d && !ok) d->CloseEffect();
    }
  }
  EndIteration();
  if (!ok) {
    // Closing the partial copy also releases the members already added to it.
    copy->CloseEffect();
    return nullptr;
  }
  return copy;
}

// ---- Switches ------------------------------------------------------------------------------

WORD CAudioEffChain::SetUserState(WORD word, BOOL notify) {
  Lock lock(this, nullptr);
  return CAudioEffect::SetUserState(word, notify);
}

// With chainOnly only the chain's own switch changes. Otherwise only the members are switched, and
// the walk ends at the first one that returns 0, leaving those behind it untouched.
BOOL CAudioEffChain::SwitchOn(BOOL on, BOOL chainOnly, BOOL remember) {
  if (chainOnly) {
    CAudioEffect::SwitchOn(on, chainOnly, remember);
    return 1;
  }
  BeginIteration();
  BOOL all = 1;
  for (CAudioEffect* m = members_.First(); m && all; m = members_.Next()) all = m->SwitchOn(on, 0, remember);
  EndIteration();
  return all;
}

BOOL CAudioEffChain::SwitchBypass(BOOL bypass, BOOL chainOnly, BOOL remember) {
  if (chainOnly) {
    CAudioEffect::SwitchBypass(bypass, chainOnly, remember);
    return 1;
  }
  BeginIteration();
  BOOL all = 1;
  for (CAudioEffect* m = members_.First(); m && all; m = members_.Next()) all = m->SwitchBypass(bypass, 0, remember);
  EndIteration();
  return all;
}

BOOL CAudioEffChain::RestoreOnOff() {
  BeginIteration();
  if (CAudioEffect::TestUserState(USER_ONOFF_REMEMBERED)) CAudioEffect::RestoreOnOff();
  for (CAudioEffect* m = members_.First(); m; m = members_.Next())
    if (m->TestUserState(USER_ONOFF_REMEMBERED)) m->RestoreOnOff();
  EndIteration();
  return CheckOn(1);
}

BOOL CAudioEffChain::RestoreBypass() {
  BeginIteration();
  if (CAudioEffect::TestUserState(USER_BYPASS_REMEMBERED)) CAudioEffect::RestoreBypass();
  for (CAudioEffect* m = members_.First(); m; m = members_.Next())
    if (m->TestUserState(USER_BYPASS_REMEMBERED)) m->RestoreBypass();
  EndIteration();
  return CheckBypass(1);
}

// With members scanned, the chain counts as on when its own switch is on and at least one member
// is on, so an empty chain counts as off.
BOOL CAudioEffChain::CheckOn(BOOL scanMembers) {
  const BOOL own = CAudioEffect::CheckOn(0);
  if (!own || !scanMembers) return own;
  BeginIteration();
  BOOL any = 0;
  for (CAudioEffect* m = members_.First(); m && !any; m = members_.Next()) any = m->CheckOn(1);
  EndIteration();
  return any;
}

BOOL CAudioEffChain::CheckBypass(BOOL scanMembers) {
  const BOOL own = CAudioEffect::CheckBypass(0);
  if (own || !scanMembers) return own;
  BeginIteration();
  // The chain's own bypass is enough by itself; otherwise every member must be bypassed. The count
  // keeps an empty chain from counting as bypassed.
  BOOL all = members_.GetCount() > 0;
  for (CAudioEffect* m = members_.First(); m && all; m = members_.Next()) all = m->CheckBypass(1);
  EndIteration();
  return all;
}

BOOL CAudioEffChain::CheckChangedState(BOOL clear, BOOL scanMembers) {
  BOOL changed = CAudioEffect::CheckChangedState(clear, 0);
  if (!scanMembers) return changed;
  BeginIteration();
  // There is no early exit once a change is found: with clear set, each member has to be visited
  // to have its flag cleared.
  for (CAudioEffect* m = members_.First(); m; m = members_.Next())
    if (m->CheckChangedState(clear, 1)) changed = 1;
  EndIteration();
  return changed;
}

BOOL CAudioEffChain::CheckActive() {
  if (!CAudioEffect::CheckActive()) return 0;
  BeginIteration();
  BOOL any = 0;
  // A member that is inactive but still holds pending bytes keeps the chain active, so that this
  // data can still be fetched.
  for (CAudioEffect* m = members_.First(); m && !any; m = members_.Next()) any = m->CheckActive() || m->PendingBytes() != 0;
  EndIteration();
  return any;
}

int CAudioEffChain::ResetEffect() {
  BeginIteration();
  for (CAudioEffect* m = members_.First(); m; m = members_.Next()) m->ResetEffect();
  EndIteration();
  state_.SetFlag(EFFECT_CHANGED);
  return EFFECT_OK;
}

LONG CAudioEffChain::GetEffectGroup() {
  BeginIteration();
  LONG sum = 0;
  for (CAudioEffect* m = members_.First(); m; m = members_.Next())
    if (m->CheckOn(1)) sum += m->GetEffectGroup();
  EndIteration();
  return sum;
}

// ---- Play lifecycle ---------------------------------------------------------------------------

int CAudioEffChain::GlobalPlayStart() {
  BeginIteration();
  int r = CAudioEffect::GlobalPlayStart();
  if (r == EFFECT_OK) {
    for (CAudioEffect* m = members_.First(); m; m = members_.Next()) {
      r = m->GlobalPlayStart();
      if (r == EFFECT_OK) continue;
      // Undoes the start in reverse order. The cursor is on the member that failed, so Prev begins
      // with the one before it; if the third of three fails, the second and then the first are
      // stopped.
      for (CAudioEffect* p = members_.Prev(); p; p = members_.Prev()) p->GlobalPlayStop();
      CAudioEffect::GlobalPlayStop();
      break;
    }
  }
  EndIteration();
  return r;
}

int CAudioEffChain::GlobalPlayStop() {
  BeginIteration();
  int first = EFFECT_OK;
  // Every member is stopped even after a failure, and the first error is the one reported.
  for (CAudioEffect* m = members_.First(); m; m = members_.Next()) {
    const int r = m->GlobalPlayStop();
    if (first == EFFECT_OK) first = r;
  }
  const int own = CAudioEffect::GlobalPlayStop();
  EndIteration();
  return first != EFFECT_OK ? first : own;
}

int CAudioEffChain::LocalPlayStart() {
  BeginIteration();
  const bool already = state_.TestFlag(EFFECT_LOCAL_PLAYING);
  int r = CAudioEffect::LocalPlayStart();
  // The members are started only when this call really switched local play on. A repeated start
  // leaves them, and the formats they were given, alone.
  if (r == EFFECT_OK && !already && state_.TestFlag(EFFECT_LOCAL_PLAYING)) {
    const bool asynch = state_.TestFlag(EFFECT_HAS_ASYNCH_FILL_FUNC);
    const LONG chainOut = outputFormat_;
    LONG in = inputFormat_;
    for (CAudioEffect* m = members_.First(); m; m = members_.Next()) {
      // The member after this one is read before the cursor moves on.
      const bool last = members_.Next() == nullptr;
      if (!last) members_.Prev();
      // On the asynchronous path each member's output format becomes the next one's input, and the
      // last member is told to deliver the chain's output format. If the first of two members
      // turns format F into G, the second gets G as input. On the synchronous path all share one
      // buffer, so input and output formats are the same throughout.
      const LONG out = asynch ? (last ? chainOut : m->GetOutputFormat(in)) : in;
      m->SetFormatProperty(PROPERTY_INPUT_FORMAT, in);
      m->SetFormatProperty(PROPERTY_OUTPUT_FORMAT, out);
      // Formats and source have to be in place before the member's LocalPlayStart. A negative
      // start position is passed on as 0.
      if (asynch) m->SetAsynchSource(this, PULL_CHAIN_MEMBER, startPosition_ >= 0 ? startPosition_ : 0, &FillMemberInput);
      r = m->LocalPlayStart();
      if (r != EFFECT_OK) {
        for (CAudioEffect* p = members_.Prev(); p; p = members_.Prev()) p->LocalPlayStop();
        CAudioEffect::LocalPlayStop();
        break;
      }
      in = out;
    }
  }
  EndIteration();
  return r;
}

int CAudioEffChain::LocalPlayStop() {
  BeginIteration();
  int first = EFFECT_OK;
  for (CAudioEffect* m = members_.First(); m; m = members_.Next()) {
    const int r = m->LocalPlayStop();
    if (first == EFFECT_OK) first = r;
  }
  // Unlike in GlobalPlayStop, the chain's own stop runs only if every member stopped without
  // error.
  const int r = first == EFFECT_OK ? CAudioEffect::LocalPlayStop() : first;
  EndIteration();
  return r;
}

// ---- Processing ---------------------------------------------------------------------------------

void CAudioEffChain::DoEffect(void* samples, DWORD bytes) {
  BeginIteration();
  for (CAudioEffect* m = members_.First(); m; m = members_.Next())
    if (!(m->GetUserState() & (USER_BYPASS | USER_OFF))) m->DoEffect(samples, bytes);
  EndIteration();
}

int CAudioEffChain::DoAsynchronEffect(void* samples, DWORD bytes, void* source) {
  if (!samples || bytes == 0) return EFFECT_NULL_ARGUMENT;
  Lock lock(this, "CAudioEffChain::DoAsynchronEffect");
  if (source && source_ && source_->asr_Attached) source_->asr_Source = source;
  return CAudioEffect::DoAsynchronEffect(samples, bytes, source);
}

int CAudioEffChain::FillAudioBuffer(void* samples, DWORD bytes) {
  if (!samples || bytes == 0) return EFFECT_NULL_ARGUMENT;
  BeginIteration();
  CAudioEffect* last = members_.Last();
  int r;
  // An empty or switched-off chain reads its source directly and only converts the format where
  // needed.
  if (last && CheckOn(0)) {
    LONG memberOut = 0;
    last->GetFormatProperty(PROPERTY_OUTPUT_FORMAT, &memberOut);
    // The chain's bypass is handed to the member for this one pull. FillMemberInput does the same
    // for each predecessor, so a bypassed chain still pulls through all its members.
    r = WithBypass(last, CheckBypass(0), [&] {
      if (memberOut == outputFormat_) return last->DoAsynchronEffect(samples, bytes, nullptr);
      const DWORD n = ConvertFormatSize(bytes, memberOut, outputFormat_);
      // The cast makes each return in the lambda an int, which its deduced return type requires.
      if (n < 1) return static_cast<int>(EFFECT_NOT_POSSIBLE);
      const int got = last->DoAsynchronEffect(samples, n, nullptr);
      return got == EFFECT_OK ? ConvertFormatInPlace(samples, bytes, memberOut, outputFormat_) : got;
    });
  } else if (inputFormat_ == outputFormat_) {
    r = PullSourceBlock(samples, bytes);
  } else {
    const DWORD n = ConvertFormatSize(bytes, inputFormat_, outputFormat_);
    r = n < 1 ? static_cast<int>(EFFECT_NOT_POSSIBLE) : PullSourceBlock(samples, n);
    if (r == EFFECT_OK) r = ConvertFormatInPlace(samples, bytes, inputFormat_, outputFormat_);
  }
  EndIteration();
  return r;
}

int CAudioEffChain::FillMemberInput(EffectPull* request) {
  auto* record = reinterpret_cast<AsynchSourceRecord*>(request);
  // The null test comes first because the later ones read through the pointer. Sizes of 0 or less
  // are refused before the cast to DWORD, which would turn a negative size into a huge one.
  if (!record || record->asr_Kind != PULL_CHAIN_MEMBER || !request->ep_Buffer || request->ep_Bytes <= 0) return 0;
  CAudioEffChain* chain = record->asr_Chain;
  CAudioEffect* member = record->asr_Member;
  if (!chain || !member) return 0;
  void* buffer = request->ep_Buffer;
  const DWORD bytes = static_cast<DWORD>(request->ep_Bytes);
  chain->BeginIteration();
  int r = EFFECT_NOT_POSSIBLE;
  // The asking member is usually under the cursor: each member asks in
  // turn, back to the first.
  if (chain->members_.Current() == member || chain->members_.Seek(member)) {
    // Prev also leaves the cursor on the predecessor, ready for that member's own request. With A,
    // B, C the block starts at C; C's request moves the cursor to B, B's to A, and for A there is
    // no predecessor, so the chain's source is read. A member that asks again for the same block
    // is found by Seek.
    CAudioEffect* before = chain->members_.Prev();
    if (!before)
      r = chain->PullSourceBlock(buffer, bytes);
    else
      r = WithBypass(before, chain->CheckBypass(0), [&] { return before->DoAsynchronEffect(buffer, bytes, nullptr); });
  }
  chain->EndIteration();
  if (r == EFFECT_OK) return 1;
  return r == EFFECT_BAD_FORMAT ? -1 : 0;
}
