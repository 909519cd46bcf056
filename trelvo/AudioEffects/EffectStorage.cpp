/*
 * Writes effects to nested RIFF lists and rebuilds them from such lists. Saving wraps copies of
 * the slots in a temporary chain, and each chain has its members write themselves, so nested
 * chains recurse through the same virtual call. Loading runs the other way: LoadEffectChunk reads
 * a header, creates or finds the effect and hands it the list, and a chain calls LoadEffectChunk
 * again for its members. Every reader steps through its list with ChunkWalk and must ask Broken
 * after the loop. A thread-local counter bounds the recursion.
 */
#include "trelvo/AudioEffects/EffectStorage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/media/TraceSink.h"
#include "trelvo/store/RiffChunks.h"

namespace {

constexpr FOURCC kAufx = MakeFourcc("AUFX");
constexpr FOURCC kAfxe = MakeFourcc("AFXE");
constexpr FOURCC kAfxd = MakeFourcc("AFXD");
constexpr FOURCC kFxhd = MakeFourcc("FXHD");
constexpr FOURCC kAfxp = MakeFourcc("AFXP");
constexpr FOURCC kFxul = MakeFourcc("FXUL");
constexpr FOURCC kFxuh = MakeFourcc("FXUH");
constexpr FOURCC kFxud = MakeFourcc("FXUD");
constexpr FOURCC kFxst = MakeFourcc("FXST");

// Six 32-bit words, in the order PutHeader writes them.
constexpr LONG kHeaderBytes = 24;
// A 4-byte id, a 20-byte name field and four 4-byte floats: 4 + 20 + 16 = 40.
constexpr LONG kParameterBytes = 40;
// Two less than the name field holds, so a name cut to this length still ends in zero bytes.
constexpr LONG kParameterNameChars = 18;
constexpr LONG kUserHeaderBytes = 12;
// User data blocks an effect is asked for at most.
constexpr LONG kMaxUserBlocks = 256;

// Walks the chunks of a list by their offsets in the list's data, without
// leaving it: Next answers false at the end, and a chunk that runs past the
// list marks the walk broken.
class ChunkWalk {
 public:
  // The list record is copied but the reader is only borrowed, so the reader must outlive the
  // walk.
  ChunkWalk(RiffReader* file, const MMCKINFO& list) : file_(file), list_(list) {}
  // Reads the 8-byte chunk head at the current offset and moves on to the next head. With a list
  // at file offset 100 and the offset at 4, a 24-byte chunk has its data at 12, is reported at
  // file offset 112 and leaves the offset at 36. If the list is 36 bytes long, the next call ends
  // the walk normally.
  bool Next(MMCKINFO* chunk) {
    *chunk = MMCKINFO{};
    // A pad byte or a few stray bytes may end a list.
    if (broken_ || static_cast<unsigned long long>(at_) + 8 > list_.cksize) return false;
    BYTE h[8];
    if (!file_->ReadAt(list_, static_cast<LONG>(at_), h, 8)) return Break();
    const unsigned long long size = GetLe32(h + 4);
    // The sums are 64 bits wide. In 32 bits, 12 plus a size of 0xFFFFFFFF would wrap to 11 and
    // pass the bounds check below.
    const unsigned long long data = at_ + 8ULL;
    if (data + size > list_.cksize) return Break();
    chunk->ckid = GetLe32(h);
    chunk->cksize = static_cast<DWORD>(size);
    chunk->dwDataOffset = static_cast<DWORD>(list_.dwDataOffset + data);
    // A nested list needs at least four bytes for its type. The type is read here so that callers
    // can tell lists apart without another read.
    if (chunk->ckid == FOURCC_LIST) {
      BYTE t[4];
      if (size < 4 || !file_->ReadAt(list_, static_cast<LONG>(data), t, 4)) return Break();
      chunk->fccType = GetLe32(t);
    }
    // RIFF chunks start at even offsets, so an odd size is followed by a pad byte: 5 bytes of data
    // at 12 put the next head at 18.
    at_ = static_cast<DWORD>(data + size + (size & 1));
    return true;
  }
  // Next answers false both at a normal end and on damage; this tells the two apart.
  bool Broken() const { return broken_; }

 private:
  // Returns false so that Next can fail in one statement. The flag is never cleared, so further
  // calls to Next also fail.
  bool Break() {
    broken_ = true;
    return false;
  }
  RiffReader* file_;
  MMCKINFO list_;
  DWORD at_ = 4;  // behind the list type
  bool broken_ = false;
};

bool IsList(const MMCKINFO& c, FOURCC type) { return c.ckid == FOURCC_LIST && c.fccType == type; }

// The nesting of effect lists being read on this thread.
thread_local int gNesting = 0;
// Counts one level for as long as it lives, so every return path of LoadEffectChunk gives its
// level back. Copying is disabled because a copy would decrement the counter twice for one
// increment.
struct NestingGuard {
  NestingGuard() { ++gNesting; }
  ~NestingGuard() { --gNesting; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};

// Lays out the 24-byte header as version, zero, count, type, user state and capabilities. The
// loaders here find parameters and members by walking the chunks, not by the stored count. In the
// older form the second word holds the size of the parameter block instead.
void PutHeader(BYTE* h, LONG count, LONG type, WORD user, WORD caps) {
  PutLe32(h, kEffectFormatVersion);
  PutLe32(h + 4, 0);
  PutLe32(h + 8, static_cast<DWORD>(count));
  PutLe32(h + 12, static_cast<DWORD>(type));
  PutLe32(h + 16, user);
  PutLe32(h + 20, caps);
}

// Clears each slot after closing its effect, so no closed effect stays reachable through the
// array.
void ReleaseAll(CAudioEffect** slots, LONG count) {
  for (LONG i = 0; i < count; ++i)
    if (slots[i]) {
      slots[i]->CloseEffect();
      slots[i] = nullptr;
    }
}

// Takes over e and closes what was held before, so when a list holds several effects the last one
// read wins.
void Replace(CAudioEffect** held, CAudioEffect* e) {
  if (*held) (*held)->CloseEffect();
  *held = e;
}

// The older form's parameter block: `words` words whose word 0 is their
// count; the effect of the type in word 1 set from it.
CAudioEffect* ReadOldBlock(RiffReader* file, const MMCKINFO& chunk, DWORD words) {
  // At least two words are needed because words 0 and 1 are read below. The product is taken in 64
  // bits and must match the chunk exactly: 5 words need a chunk of 20 bytes. All of this is
  // settled before the buffers are allocated.
  if (words < 2 || words > static_cast<DWORD>(kMaxStoredBlockWords) || static_cast<unsigned long long>(words) * 4 != chunk.cksize)
    return nullptr;
  std::vector<DWORD> block(words);
  std::vector<BYTE> raw(static_cast<size_t>(words) * 4);
  if (!file->ReadAt(chunk, 0, raw.data(), static_cast<LONG>(raw.size()))) return nullptr;
  for (DWORD i = 0; i < words; ++i) block[i] = GetLe32(&raw[4 * static_cast<size_t>(i)]);
  // The count is stored twice, in the header and in the block itself, and both must agree.
  if (block[0] != words) return nullptr;
  CAudioEffect* e = CreateAudioEffect(static_cast<LONG>(block[1]));
  if (!e) return nullptr;
  if (e->SetParameterBlock(block.data()) != EFFECT_OK) {
    e->CloseEffect();
    return nullptr;
  }
  e->FreeParameterBlock();
  return e;
}

}  // namespace

// ---- Slots --------------------------------------------------------------------------------------

BOOL SaveEffectSlots(RiffWriter* file, CAudioEffect* const* slots, LONG count) {
  if (!slots) return 0;
  bool any = false;
  for (LONG i = 0; i < count && !any; ++i) any = slots[i] != nullptr;
  // This test comes before the one for a null file, so having nothing to save succeeds even
  // without a writer.
  if (count <= 0 || !any) return 1;
  if (!file) return 0;
  // A chain of the slots; an empty slot keeps its place with a placeholder.
  auto* chain = new (std::nothrow) CAudioEffChain();
  if (!chain) return 0;
  bool ok = true;
  for (LONG i = 0; i < count && ok; ++i) {
    // The chain gets duplicates because it is closed at the end of the save, while the caller's
    // effects must stay in their slots.
    CAudioEffect* e = slots[i] ? slots[i]->DuplicateEffect(0) : new (std::nothrow) CNULLEffect();
    ok = e && chain->AddEffect(e) == EFFECT_OK;
    // An effect the chain did not accept is still owned here and has to be closed.
    if (e && !ok) e->CloseEffect();
  }
  if (ok) {
    ok = file->BeginList(kAufx);
    if (ok) {
      ok = chain->SaveEffectDataToRiffChunk(file);
      // End comes first in the expression so that the list is closed even when saving the chain
      // failed. The same order is used wherever a list is ended in this code.
      ok = file->End() && ok;
    }
  }
  chain->CloseEffect();
  return ok && file->Ok() ? 1 : 0;
}

// Collects one effect from either form in `read` and fills the slots only after the whole list has
// been walked. A failure halfway therefore leaves them empty.
BOOL LoadEffectSlots(RiffReader* file, const MMCKINFO* chunk, CAudioEffect** slots, LONG count) {
  if (!chunk || !slots) return 0;
  ReleaseAll(slots, count);
  if (!file) return 0;
  CAudioEffect* read = nullptr;
  bool old = false;
  DWORD oldWords = 0;
  bool ok = true;
  ChunkWalk walk(file, *chunk);
  MMCKINFO c;
  while (ok && walk.Next(&c)) {
    // A header directly in the outer list marks the older form, since the current form keeps its
    // header inside the effect's own list. A header that cannot be read counts as version 0 and is
    // refused.
    if (c.ckid == kFxhd) {
      BYTE h[kHeaderBytes];
      const DWORD version = file->ReadAt(c, 0, h, kHeaderBytes) ? GetLe32(h) : 0;
      ok = version == kEffectOldVersion1 || version == kEffectOldVersion2;
      old = ok;
      oldWords = ok ? GetLe32(h + 4) : 0;
    } else if (c.ckid == kFxst) {
      // A parameter block counts only after an old header, whose second word gives the block's
      // expected size.
      if (!old) continue;
      CAudioEffect* e = ReadOldBlock(file, c, oldWords);
      ok = e != nullptr;
      if (e) Replace(&read, e);
    } else if (IsList(c, kAfxe)) {
      old = false;
      // A null result does not fail the load; an effect read earlier stays in place.
      if (CAudioEffect* e = LoadEffectChunk(file, &c, nullptr)) Replace(&read, e);
    } else if (c.ckid != FOURCC_LIST) {
      // An unknown plain chunk fails the load, while an unknown list is passed over.
      ok = false;
    }
  }
  if (!ok || walk.Broken()) {
    if (read) read->CloseEffect();
    return 0;
  }
  if (read) {
    LONG i = 0;
    read->BeginIteration();
    // The slots get duplicates because the members go away with the wrapping chain. With three
    // members and a count of 2, slots 0 and 1 are filled and the third member is only released.
    for (CAudioEffect* m = read->FindFirstEff(4, 0); m && i < count; m = read->FindNextEff(4, 0)) slots[i++] = m->DuplicateEffect(0);
    read->EndIteration();
    read->CloseEffect();
  }
  return 1;
}

CAudioEffect* LoadEffectChunk(RiffReader* file, const MMCKINFO* chunk, CAudioEffect* parent) {
  // Twelve lists may be open at once on a thread; the thirteenth is refused before anything is
  // read from it, which bounds the stack a file can use.
  if (!file || !chunk || gNesting >= kMaxStoredNesting) return nullptr;
  NestingGuard nesting;
  ChunkWalk walk(file, *chunk);
  MMCKINFO c;
  if (!walk.Next(&c) || c.ckid != kFxhd) return nullptr;
  BYTE raw[kHeaderBytes];
  if (!file->ReadAt(c, 0, raw, kHeaderBytes)) return nullptr;
  DWORD header[6];
  for (int i = 0; i < 6; ++i) header[i] = GetLe32(raw + 4 * i);
  const LONG type = static_cast<LONG>(header[3]);
  CAudioEffect* effect = nullptr;
  bool created = false;
  // A compound parent already has its members, so the first one of the stored type is loaded in
  // place. `created` stays false for it, because it belongs to the parent.
  if (parent && parent->GetEffectKind() == EFFECT_KIND_COMPOUND) {
    parent->BeginIteration();
    for (CAudioEffect* m = parent->FindFirstEff(4, 0); m && !effect; m = parent->FindNextEff(4, 0))
      if (m->GetEffectType() == type) effect = m;
    parent->EndIteration();
  } else {
    effect = CreateAudioEffect(type);
    created = effect != nullptr;
  }
  if (!effect) return nullptr;
  const BOOL loaded = effect->LoadEffectDataFromRiffChunk(file, chunk, header);
  if (!loaded) TraceSink(effect, 1, "error loading effect %s", effect->GetTypeName());
  // The base and chain loaders take only the version and capability words from the header, so the
  // user state is applied here, even when the load failed.
  effect->SetUserState(static_cast<WORD>(header[4]), 1);
  // Only an effect created here may be closed. A compound's member is returned even after a failed
  // load, because its parent still holds it.
  if (created && !loaded) {
    effect->CloseEffect();
    return nullptr;
  }
  return effect;
}

// ---- One effect ---------------------------------------------------------------------------------

BOOL CAudioEffect::ApplyStoredFlags(DWORD version, DWORD flags) {
  // For versions below the current one the stored capability word is ignored and the effect keeps
  // its own.
  if (version < kEffectFormatVersion) return 1;
  if (flags == 0) return 0;
  ClearEffectFlags(0xFFFF);
  SetEffectFlags(static_cast<WORD>(flags));
  // Reading the flags back makes the load fail when the effect does not report exactly the stored
  // word.
  return GetEffectFlags() == flags ? 1 : 0;
}

BOOL CAudioEffect::SaveEffectDataToRiffChunk(RiffWriter* file) {
  if (!file) return 0;
  const LONG count = GetParameterCount();
  BYTE h[kHeaderBytes];
  PutHeader(h, count, GetEffectType(), GetUserState(), GetEffectFlags());
  if (!file->BeginList(kAfxe)) return 0;
  // If the inner list cannot be opened, the block below is skipped and only the outer list is
  // ended, which keeps begins and ends paired.
  bool ok = file->Chunk(kFxhd, h, kHeaderBytes) && file->BeginList(kAfxd);
  if (ok) {
    for (LONG i = 0; i < count && ok; ++i) ok = SaveParameterChunk(file, i);
    BeginBufferIteration();
    for (CAudioParameterBuffer* b = FirstParameterBuffer(); b && file->Ok(); b = NextParameterBuffer())
      if (b->pb_Data && b->pb_Size > 0) ok = SaveParameterBuffer(file, b) && ok;
    EndBufferIteration();
    // User data is asked for by rising number until a block is null or empty. The number becomes
    // the stored id and kind 0 marks plain user data, which LoadUserChunk hands to SetUserData.
    for (LONG n = 0; n < kMaxUserBlocks && ok; ++n) {
      LONG bytes = 0;
      const void* data = GetUserData(&bytes, n);
      if (!data || bytes <= 0) break;
      ok = SaveUserChunk(file, data, bytes, n, 0);
    }
    ok = file->End() && ok;
  }
  ok = file->End() && ok;
  return ok && file->Ok() ? 1 : 0;
}

BOOL CAudioEffect::SaveParameterChunk(RiffWriter* file, LONG position) {
  if (!file) return 0;
  // Effects that present parameters of their own are asked by position.
  const LONG id = position >= 0 && position < parameterCount_ ? parameters_[position]->ap_Id : position;
  float minimum, maximum, def;
  // A parameter without a range makes the save of the whole effect fail.
  if (!GetParameterRangeById(id, &minimum, &maximum, &def)) return 0;
  // Starting from zeros pads short names and ends long ones: of a 30-character name the first 18
  // are kept, followed by two zero bytes.
  BYTE r[kParameterBytes] = {};
  PutLe32(r, static_cast<DWORD>(id));
  const char* name = GetParameterNameById(id);
  if (name) std::memcpy(r + 4, name, std::min<size_t>(std::strlen(name), kParameterNameChars));
  PutFloat(r + 24, minimum);
  PutFloat(r + 28, maximum);
  PutFloat(r + 32, def);
  // Loading uses only the id at offset 0 and this value at offset 36; the name and the range are
  // not read back.
  PutFloat(r + 36, GetParameterValueById(id));
  return file->Chunk(kAfxp, r, kParameterBytes) ? 1 : 0;
}

BOOL CAudioEffect::SaveParameterBuffer(RiffWriter* file, CAudioParameterBuffer* buffer) {
  if (!buffer || !buffer->pb_Data || buffer->pb_Size <= 0) return 0;
  // Two buffer kinds keep their own code, and every other kind is stored as a float buffer.
  const LONG kind = buffer->GetKind();
  return SaveUserChunk(file, buffer->pb_Data, buffer->pb_Size, buffer->ap_Id,
                       kind == PARAM_BUFFER_KIND5 || kind == PARAM_BUFFER_KIND8 ? kind : PARAM_BUFFER_FLOAT);
}

BOOL CAudioEffect::SaveUserChunk(RiffWriter* file, const void* data, LONG bytes, LONG id, LONG kind) {
  if (!file || !data || bytes <= 0) return 0;
  BYTE h[kUserHeaderBytes];
  PutLe32(h, static_cast<DWORD>(id));
  PutLe32(h + 4, static_cast<DWORD>(bytes));
  PutLe32(h + 8, static_cast<DWORD>(kind));
  if (!file->BeginList(kFxul)) return 0;
  const bool ok = file->Chunk(kFxuh, h, kUserHeaderBytes) && file->Chunk(kFxud, data, bytes);
  // The list is ended even when one of its chunks failed, so the enclosing lists still close in
  // order.
  return file->End() && ok ? 1 : 0;
}

// The parameter values and buffer contents of an effect, to tell whether
// reading stored settings changed any of them.
std::vector<std::vector<BYTE>> CAudioEffect::SettingsImage() {
  // Entry 0 holds all parameter values and each buffer gets an entry of its own, so a changed
  // buffer count or size also shows. The comparison is by bytes, so 0.0 and -0.0 count as
  // different.
  std::vector<std::vector<BYTE>> image(1);
  const LONG count = GetParameterCount();
  for (LONG i = 0; i < count; ++i) {
    const float v = GetParameterValue(i);
    const BYTE* b = reinterpret_cast<const BYTE*>(&v);
    image[0].insert(image[0].end(), b, b + sizeof v);
  }
  BeginBufferIteration();
  for (CAudioParameterBuffer* p = FirstParameterBuffer(); p; p = NextParameterBuffer()) {
    const BYTE* d = static_cast<const BYTE*>(p->pb_Data);
    // A buffer without data still adds an empty entry, which keeps the entries lined up with the
    // buffers.
    image.emplace_back(d, d + (d && p->pb_Size > 0 ? p->pb_Size : 0));
  }
  EndBufferIteration();
  return image;
}

BOOL CAudioEffect::LoadEffectDataFromRiffChunk(RiffReader* file, const MMCKINFO* chunk, const DWORD* header) {
  if (!file || !chunk || !header) return 0;
  // An effect at its starting preset that reads back the very values it
  // holds is still at it: what it saves depends on that mark (a denoiser
  // at its defaults leaves out its noise print), so its next save is the
  // same as the one it was read from.
  const bool wasDefault = state_.TestFlag(EFFECT_DEFAULT);
  std::vector<std::vector<BYTE>> before;
  // The image copies every buffer, so it is taken only when the default mark might have to be
  // restored.
  if (wasDefault) before = SettingsImage();
  ChunkWalk walk(file, *chunk);
  MMCKINFO c;
  bool ok = walk.Next(&c);  // the header
  while (ok && walk.Next(&c)) {
    // Chunks other than the data list are skipped here, and unknown chunks within it are skipped
    // below, so neither fails the load.
    if (!IsList(c, kAfxd)) continue;
    ChunkWalk inner(file, c);
    MMCKINFO d;
    while (ok && inner.Next(&d)) {
      if (d.ckid == kAfxp)
        ok = LoadParameterChunk(file, &d);
      else if (IsList(d, kFxul))
        ok = LoadUserChunk(file, &d);
    }
    ok = ok && !inner.Broken();
  }
  if (!ok || walk.Broken()) return 0;
  if (wasDefault && SettingsImage() == before) state_.SetFlag(EFFECT_DEFAULT);
  // The flags come last, so a failure in the parameters or buffers leaves the capability word
  // alone.
  return ApplyStoredFlags(header[0], header[5]);
}

BOOL CAudioEffect::LoadParameterChunk(RiffReader* file, const MMCKINFO* chunk) {
  if (!file || !chunk) return 0;
  BYTE r[kParameterBytes];
  if (!file->ReadAt(*chunk, 0, r, kParameterBytes)) return 0;
  const LONG id = GetLe32s(r);
  const float value = GetFloat(r + 36);
  float minimum, maximum, def;
  // A value that is not a number would reach the kernel as it is.
  if (!GetParameterRangeById(id, &minimum, &maximum, &def) || !std::isfinite(value)) {
    TraceSink(this, 1, "error loading paramter id=%d of effect %s", GetTypeName());
    return 0;
  }
  // The id is looked up among the effect's present parameters, so the order of the stored chunks
  // does not matter.
  SetParameterValueById(id, value, 1, 0);
  return 1;
}

BOOL CAudioEffect::LoadUserChunk(RiffReader* file, const MMCKINFO* chunk) {
  if (!file || !chunk) return 0;
  ChunkWalk walk(file, *chunk);
  MMCKINFO c;
  BYTE h[kUserHeaderBytes];
  // The 12-byte header must be the first chunk, because the length check on the data that follows
  // depends on it.
  if (!walk.Next(&c) || c.ckid != kFxuh || c.cksize != static_cast<DWORD>(kUserHeaderBytes) ||
      !file->ReadAt(c, 0, h, kUserHeaderBytes))
    return 0;
  const LONG id = GetLe32s(h);
  const DWORD bytes = GetLe32(h + 4);
  const LONG kind = GetLe32s(h + 8);
  // The data must be there, exactly as long as the header says.
  if (!walk.Next(&c) || c.ckid != kFxud || c.cksize != bytes || bytes == 0 || bytes > static_cast<DWORD>(kMaxStoredUserBytes))
    return 0;
  // The size has been checked against both the chunk and the upper limit by now, so a false length
  // in the header cannot cause a huge allocation.
  std::vector<BYTE> data(bytes);
  if (!file->ReadAt(c, 0, data.data(), static_cast<LONG>(bytes))) return 0;
  const LONG n = static_cast<LONG>(bytes);
  if (kind == 0) return SetUserData(data.data(), n, id) == EFFECT_OK ? 1 : 0;
  const bool current = kind == 2 || kind == 5 || kind == 8;
  // A buffer's default contents are stored under its kind plus one, so kind 6 sets the defaults of
  // a buffer of kind 5.
  const bool defaults = kind == 3 || kind == 6 || kind == 9;
  if (current || defaults) {
    // A missing buffer or one of another kind is not an error: the stored data is dropped and the
    // load goes on.
    if (CAudioParameterBuffer* b = AcquireParameterBuffer(id)) {
      // A stored gain or level that is no number (a damaged file) would reach
      // the kernel as it is: such an element takes the buffer's own default
      // (the flat gain of a filter curve), or 0 where it has none.
      if (kind == PARAM_BUFFER_FLOAT || kind == PARAM_BUFFER_FLOAT + 1) {
        const float* fallback = static_cast<const float*>(b->pb_DefaultData);
        // Limits the lookup in the defaults to elements the buffer really has; stored elements
        // beyond that fall back to 0. With 10 bytes, n / 4 gives two floats and the last two bytes
        // stay as read.
        const LONG count = std::min<LONG>(n / 4, b->GetElementCount());
        for (LONG i = 0; i < n / 4; ++i) {
          float v;
          // The bytes are copied out because the byte vector is not typed as floats.
          std::memcpy(&v, &data[static_cast<size_t>(i) * 4], sizeof v);
          if (std::isfinite(v)) continue;
          v = fallback && i < count && std::isfinite(fallback[i]) ? fallback[i] : 0.0f;
          std::memcpy(&data[static_cast<size_t>(i) * 4], &v, sizeof v);
        }
      }
      if (current && b->GetKind() == kind) b->SetData(data.data(), n);
      if (defaults && b->GetKind() == kind - 1) b->SetDefaultData(data.data(), n);
      ReleaseParameterBuffer(b);
    }
  }
  return 1;
}

// ---- Chains ---------------------------------------------------------------------------------------

BOOL CAudioEffChain::SaveEffectDataToRiffChunk(RiffWriter* file) {
  if (!file) return 0;
  // Taken before the member count is read, so that the count in the header and the members written
  // after it are covered by one lock.
  Lock lock(this, "CAudioEffChain::SaveEffectDataToRiffChunk");
  BYTE h[kHeaderBytes];
  PutHeader(h, GetEffectCount(), GetEffectType(), GetUserState(), GetEffectFlags());
  if (!file->BeginList(kAfxe)) return 0;
  bool ok = file->Chunk(kFxhd, h, kHeaderBytes) && file->BeginList(kAfxd);
  if (ok) {
    BeginIteration();
    // The call is virtual: a plain member writes its parameters, and a nested chain comes back to
    // this method.
    for (CAudioEffect* m = members_.First(); m && ok; m = members_.Next()) ok = m->SaveEffectDataToRiffChunk(file);
    EndIteration();
    ok = file->End() && ok;
  }
  ok = file->End() && ok;
  return ok && file->Ok() ? 1 : 0;
}

BOOL CAudioEffChain::LoadEffectDataFromRiffChunk(RiffReader* file, const MMCKINFO* chunk, const DWORD* header) {
  if (!file || !chunk || !header) return 0;
  // In a compound, LoadEffectChunk returns a member the chain already owns, so it must be neither
  // added again nor closed below.
  const bool compound = GetEffectKind() == EFFECT_KIND_COMPOUND;
  ChunkWalk walk(file, *chunk);
  MMCKINFO c;
  bool ok = walk.Next(&c);  // the header
  while (ok && walk.Next(&c)) {
    if (!IsList(c, kAfxd)) continue;
    ChunkWalk inner(file, c);
    MMCKINFO d;
    while (inner.Next(&d)) {
      if (!IsList(d, kAfxe)) continue;
      // A member that cannot be read is left out.
      CAudioEffect* m = LoadEffectChunk(file, &d, this);
      // A new effect the chain refuses has no other owner and is closed here.
      if (m && !compound && AddEffect(m) != EFFECT_OK) m->CloseEffect();
    }
    ok = !inner.Broken();
  }
  if (!ok || walk.Broken()) return 0;
  return ApplyStoredFlags(header[0], header[5]);
}
