/*
 * Walks the effect chains of a project to complete, switch or stop them, and renders an object's
 * chains offline into wave data. The iteration templates near the top carry the switch-off,
 * restore and stop passes over the master and object chains; switch-off and restore also share the
 * saved resample words in the object's play state. For rendering, StartRecord positions a pull
 * record, RenderBlock lets the first chain pull source through it and the later chains work in
 * place, and WriteFrames converts the block to the channel's sample type. ApplyObjectEffects
 * repeats this for the project's channels one after another, and the chains are stopped and the
 * resampler reset in between, so that the next channel reads the source from the same start.
 */
#include "trelvo/AudioEffects/ProjectChains.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "trelvo/AudioEffects/EffectMemory.h"
#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/engine/EffectModules.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/engine/ObjectRender.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/media/FilterGraphs.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

// The master list: the multiband enhancer, the spectral compound, the
// plug-ins before the master stages, the master EQ, the dynamics, the master
// volume and last the varispeed resampler, so the master stages run at the
// project rate. The distortion (303) and the plug-ins after (306) act only
// when such a wrapper was added to a chain (a stored chain keeps them).
const LONG kMasterChainTypes[] = {EFFECT_MB_ENHANCER, EFFECT_NOISE_COMPOUND, EFFECT_MASTER_DX_PRE, EFFECT_MASTER_EQ,
                                  EFFECT_OLD_DYNAMICS, EFFECT_MASTER_VOLUME,  EFFECT_RESAMPLER};
// The header declares the array without a size, so its users rely on this number. It must change
// together with the list.
const LONG kMasterChainTypeCount = 7;
// Used only when a new master chain is built. A member appended to an existing chain by
// CompleteMasterFXChain does not consult this list.
const LONG kMasterChainOffTypes[] = {EFFECT_MB_ENHANCER, EFFECT_NOISE_COMPOUND, EFFECT_OLD_DYNAMICS};
const LONG kMasterChainOffTypeCount = 3;
// 203 is the noise compound. CreateObjectFXChain passes this list both as the types to build and
// as the types to keep off.
const LONG kObjectChainTypes[] = {203, 101, 84, 171, 24, 46};
const LONG kObjectChainTypeCount = 6;

namespace {

// The callback cannot break out of the loop, so EndIteration follows on the normal path. That is
// why the searches below set a flag instead of returning at the first hit. FindNextEff runs after
// the callback, and the callbacks used here read or switch members but do not remove them.
template <typename F>
void ForEachMember(CAudioEffChain* chain, F f) {
  if (!chain) return;
  chain->BeginIteration();
  for (CAudioEffect* e = chain->FindFirstEff(4, 0); e; e = chain->FindNextEff(4, 0)) f(e);
  chain->EndIteration();
}

template <typename F>
void ForEachChain(CAudioEffChain** chains, LONG count, F f) {
  for (LONG i = 0; chains && i < count; ++i)
    if (chains[i]) f(chains[i]);
}

// A noise effect standing directly in the chain also counts as the compound, so completing such a
// chain does not add a second set of noise stages.
bool Contains(CAudioEffChain* chain, LONG type) {
  bool found = false;
  ForEachMember(chain, [&](CAudioEffect* e) {
    if (e->GetEffectType() == type) found = true;
    // The compound stands for its members' types.
    if (type == EFFECT_NOISE_COMPOUND && IsNoiseTypeId(e->GetEffectType())) found = true;
  });
  return found;
}

// Objects whose channel plays audio.
template <typename F>
void ForEachAudioObject(ProjektInfo* project, F f) {
  // Two nested lists: the project's channels, then the objects of each. An object without ple_SI
  // is skipped, so neither its chains nor its resample words are touched.
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_SI) f(o);
}

// The remembered resampling lives in the object's saved resample words:
// mode, pitch and factor (as float bits).
void Remember(PlayListEntry* o, LONG mode, float pitch, float factor) {
  // The floats are copied as bits, not converted, so 0.5 survives in an integer word. This needs
  // LONG and float to have the same size. Mode 0 in the first word means that nothing is
  // remembered, and a new call overwrites what was saved before.
  LONG* s = o->ple_PlayState.ops_SavedResample;
  s[0] = mode;
  std::memcpy(&s[1], &pitch, sizeof pitch);
  std::memcpy(&s[2], &factor, sizeof factor);
}

}  // namespace

int CompleteMasterFXChain(CAudioEffChain*** chains, LONG* count) {
  if (!chains || !count) return 0;
  // Without a first chain the full default list is built, with the off types left as built. With
  // one, only the gaps are filled.
  CAudioEffChain* chain = FirstChain(*chains, *count);
  if (!chain)
    return CreateEffectChainArray(chains, count, kMasterChainTypes, kMasterChainTypeCount, kMasterChainOffTypes,
                                  kMasterChainOffTypeCount);
  CEffectLock lock;
  for (LONG i = 0; i < kMasterChainTypeCount; ++i) {
    if (Contains(chain, kMasterChainTypes[i])) continue;
    CAudioEffect* e = CreateAudioEffect(kMasterChainTypes[i]);
    if (!e) continue;
    // An accepted effect belongs to the chain; a refused one has no owner and must be closed here.
    // A type that cannot be created or added is passed over, and the result is still 1.
    if (chain->AddEffect(e) != EFFECT_OK) e->CloseEffect();
  }
  return 1;
}

int UpdateMasterFXChain(ProjektInfo* project) {
  if (!project) return 0;
  return CompleteMasterFXChain(&project->pi_Master.mc_Chains, &project->pi_Master.mc_ChainCount);
}

bool HasActiveEchoOrReverb(CAudioEffChain* chain) {
  bool active = false;
  // The range includes both ends, so the types 24 and 46 of the default object chain count. Nested
  // chains, such as a compound, are searched by recursion, and the switched state of the nested
  // chain itself is not looked at.
  ForEachMember(chain, [&](CAudioEffect* e) {
    const LONG t = e->GetEffectType();
    if (t >= 22 && t <= 58 && e->CheckActive()) active = true;
    if (CAudioEffChain* inner = AsChain(e); inner && HasActiveEchoOrReverb(inner)) active = true;
  });
  return active;
}

void SwitchOffAllProjectEffects(ProjektInfo* project) {
  if (!project) return;
  // Held over the whole pass, so that code taking the same lock does not meet a project with half
  // of its effects switched.
  CEffectLock lock;
  auto off = [](CAudioEffect* e) { e->SwitchOn(0, 0, 1); };
  ForEachChain(project->pi_Master.mc_Chains, project->pi_Master.mc_ChainCount,
               [&](CAudioEffChain* c) { ForEachMember(c, off); });
  ForEachAudioObject(project, [&](PlayListEntry* o) {
    ForEachChain(o->ple_FXChains, o->ple_FXChainCount, [&](CAudioEffChain* c) { ForEachMember(c, off); });
    ObjectPlayState& s = o->ple_PlayState;
    // Three cases: no resampling saves mode 0, which the restore takes as nothing to do; a factor
    // other than 1 falls back to a fixed ratio; a factor of exactly 1 turns resampling off. The
    // values are saved before they are overwritten.
    if (s.ops_ResampleMode == RESAMPLE_OFF) {
      Remember(o, 0, 0.0f, 1.0f);
    } else if (o->ple_RateFactor != 1.0f) {
      // Plain resampling keeps the object's length.
      Remember(o, s.ops_ResampleMode, o->ple_Pitch, o->ple_RateFactor);
      // Only the pitch is neutralised. A factor of 1.5, for example, stays in ple_RateFactor and
      // goes on being used by the fixed ratio mode.
      o->ple_Pitch = 0.0f;
      s.ops_ResampleMode = RESAMPLE_FIXED_RATIO;
    } else {
      // With a factor of 1 only the pitch could have had an effect, so the mode can go off without
      // changing the object's length.
      Remember(o, s.ops_ResampleMode, o->ple_Pitch, o->ple_RateFactor);
      o->ple_Pitch = 0.0f;
      s.ops_ResampleMode = RESAMPLE_OFF;
    }
  });
}

void RestoreAllProjectEffects(ProjektInfo* project) {
  if (!project) return;
  CEffectLock lock;
  auto restore = [](CAudioEffect* e) { e->RestoreOnOff(); };
  ForEachChain(project->pi_Master.mc_Chains, project->pi_Master.mc_ChainCount,
               [&](CAudioEffChain* c) { ForEachMember(c, restore); });
  ForEachAudioObject(project, [&](PlayListEntry* o) {
    ForEachChain(o->ple_FXChains, o->ple_FXChainCount, [&](CAudioEffChain* c) { ForEachMember(c, restore); });
    LONG* saved = o->ple_PlayState.ops_SavedResample;
    if (saved[0] != 0) {
      float pitch = 0.0f, factor = 1.0f;
      std::memcpy(&pitch, &saved[1], sizeof pitch);
      std::memcpy(&factor, &saved[2], sizeof factor);
      o->ple_Pitch = pitch;
      // This must test the current mode before the next line replaces it. In fixed ratio mode the
      // switch-off left the factor in place, so the object's present factor is kept, even if it
      // was changed in between; otherwise the saved one returns.
      if (o->ple_PlayState.ops_ResampleMode != RESAMPLE_FIXED_RATIO) o->ple_RateFactor = factor;
      o->ple_PlayState.ops_ResampleMode = saved[0];
    }
    // Clearing the saved words makes a second restore leave the resampling alone.
    Remember(o, 0, 0.0f, 1.0f);
  });
}

void StopLocalPlayOfObjectChains(ProjektInfo* project) {
  if (!project) return;
  ForEachAudioObject(project, [](PlayListEntry* o) { StopChainsLocally(o->ple_FXChains, o->ple_FXChainCount); });
}

void StopLocalPlayOfProjectChains(ProjektInfo* project) {
  if (!project) return;
  StopChainsLocally(project->pi_Master.mc_Chains, project->pi_Master.mc_ChainCount);
  StopLocalPlayOfObjectChains(project);
}

// ---- Offline run ------------------------------------------------------------------------------

namespace {

constexpr UINT kCalculateEffectsText = 234;

bool AnyChainPlaying(PlayListEntry* o) {
  bool playing = false;
  ForEachChain(o->ple_FXChains, o->ple_FXChainCount, [&](CAudioEffChain* c) {
    if (c->TestStateFlag(EFFECT_LOCAL_PLAYING)) playing = true;
  });
  return playing;
}

// si_Length counts samples over both sides of an interleaved channel: 2000 samples are 1000 stereo
// frames, or 2000 mono frames. A null channel has 0 frames.
LONG SourceFrameCount(const SampleInfo* s) { return s ? static_cast<LONG>(s->si_Length / (s->si_Channels == 2 ? 2 : 1)) : 0; }

// The block through the chains, reading on from where the record stands.
int RenderBlock(ObjectPullRecord* rec, LONG inputFormat, LONG outputFormat, void* buffer, DWORD bytes) {
  PlayListEntry* o = rec->opr_Object;
  if (!o || !buffer || bytes == 0) return 0;
  // Only a wave project of mode 1 can be the source; anything else ends as -1, which the offline
  // loop takes as an early end.
  if (!o->ple_PI || o->ple_PI->pi_Type != PROJECT_WAVE || o->ple_PI->pi_Mode != 1) return -1;
  CAudioEffChain* first = FirstChain(o->ple_FXChains, o->ple_FXChainCount);
  if (!first) return -1;
  rec->opr_Pull.ep_Format = inputFormat;
  // Only the first chain pulls from the source, through PullObjectThroughEffects and the record. A
  // negative arrangement position is passed as 0.
  if (first->FillAudioBufferAsynchron(buffer, bytes, &rec->opr_Pull, PULL_OBJECT_SOURCE,
                                      std::max<LONG>(rec->opr_ObjectPosition, 0), inputFormat, outputFormat,
                                      PullObjectThroughEffects) < 0)
    return -1;
  for (LONG i = 1; i < o->ple_FXChainCount; ++i) {
    CAudioEffChain* c = o->ple_FXChains[i];
    if (!c) continue;
    // A later chain is started on its first block. It gets the output format on both sides,
    // because the first chain has already converted the data, and the formats must be set before
    // the start.
    if (!c->TestStateFlag(EFFECT_LOCAL_PLAYING)) {
      c->SetFormatProperty(PROPERTY_INPUT_FORMAT, outputFormat);
      c->SetFormatProperty(PROPERTY_OUTPUT_FORMAT, outputFormat);
      c->LocalPlayStart();
    }
    c->DoEffect(buffer, bytes);
  }
  // Success reports the full block, so callers see either `bytes`, 0 or -1, never a part of a
  // block.
  return static_cast<int>(bytes);
}

// The record reads from source frame `readStart` on.
void StartRecord(ObjectPullRecord* rec, PlayListEntry* o, LONGLONG readStart) {
  *rec = ObjectPullRecord{};
  // Must follow the clearing of the record above, which would wipe the entries. Whoever starts a
  // record has to give them back with FreeBeatEntries.
  InitBeatEntries(rec);
  rec->opr_Object = o;
  rec->opr_ReadSource = 1;
  rec->opr_SourceEnd = SourceFrameCount(o->ple_SI);
  rec->opr_Pull.ep_Forward = 1;
  // A factor of zero or less counts as 1, which keeps the division below defined.
  const double f = o->ple_RateFactor > 0.0f ? o->ple_RateFactor : 1.0;
  // Turns the source frame into an arrangement position. With the object at 5000, a source offset
  // of 1000, readStart 3000 and factor 2, this gives 5000 + 2000 / 2 = 6000.
  rec->opr_ObjectPosition = static_cast<LONG>(
      std::llround(o->ple_StartZeit + static_cast<double>(readStart - o->ple_SourceStart) / f));
  rec->opr_SourcePosition = readStart;
  rec->opr_PositionSet = 1;
}

// Writes `frames` stereo frames of the work buffer into the channel.
void WriteFrames(VPointer* p, const void* work, LONG frames, bool floatWork, bool mono, LONG type) {
  if (floatWork) {
    const float* w = static_cast<const float*>(work);
    // Float channels take the work unscaled, 8-bit ones in their own scale.
    const float scale = type == 4 ? 1.0f : (type == 1 ? 128.0f : 32768.0f);
    for (LONG i = 0; i < frames; ++i) {
      if (mono) {
        // A mono channel gets the mean of both sides: 0.5 and 0.25 give 0.375, which is 12288 on
        // the 16-bit scale.
        WriteSampleDither(p, (w[2 * i] + w[2 * i + 1]) * 0.5f * scale);
      } else {
        WriteSampleDither(p, w[2 * i] * scale);
        WriteSampleDither(p, w[2 * i + 1] * scale);
      }
    }
    return;
  }
  const SHORT* w = static_cast<const SHORT*>(work);
  // 16-bit work is scaled to the target type: 16384 becomes 0.5 in a float channel, 64 in an 8-bit
  // one and stays 16384 in a 16-bit one.
  const float scale = type == 4 ? 1.0f / 32768.0f : (type == 1 ? 1.0f / 256.0f : 1.0f);
  for (LONG i = 0; i < frames; ++i) {
    WriteSample(p, w[2 * i] * scale);
    if (!mono) WriteSample(p, w[2 * i + 1] * scale);
  }
}

// One channel: `length` frames from source frame `readStart`, written from
// frame `write`. The frames written, or -1 when the chain stopped first.
LONGLONG ApplyToChannel(SampleInfo* channel, LONGLONG write, LONG rate, PlayListEntry* o, LONGLONG readStart,
                        LONGLONG length) {
  // Returns 0 when there is no source or the sample type is not 1, 2 or 4, and -2 when the pointer
  // or the work buffer could not be had.
  if (!o->ple_SI || o->ple_SI->si_Length <= 0) return 0;
  const bool mono = channel->si_Channels != 2;
  const LONG interleave = mono ? 1 : 2;
  const LONG type = channel->si_BytesPerSample;
  VPointer* p = nullptr;
  // The pointer counts samples, not frames, so stereo frame 100 starts at sample 200.
  switch (type) {
    case 1: p = CreateBytePointer(channel, write * interleave, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0); break;
    case 2: p = CreateShortPointer(channel, write * interleave, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0); break;
    case 4: p = CreateFloatPointer(channel, write * interleave, VP_WRITE | VP_OVERVIEW, __FILE__, __LINE__, 0); break;
    default: return 0;
  }
  if (!p) return -2;
  // Float work in the float engine, 16-bit work otherwise.
  const LONG format = g_MixResolution == MIX_FLOAT ? FRAMES_FLOAT : FRAMES_INT16;
  const bool floatWork = format == FRAMES_FLOAT;
  const LONG frameBytes = FrameBytes(format);
  const LONG block = GetPlayBlockFrames();
  StartProgress(0, length, kCalculateEffectsText);
  const double sourceRate = o->ple_PI ? o->ple_PI->pi_Rate : rate;
  // Chain and members both get the rate of the written project, before the first block starts
  // them.
  ForEachChain(o->ple_FXChains, o->ple_FXChainCount, [&](CAudioEffChain* c) {
    c->SetFormatProperty(PROPERTY_SAMPLE_RATE, rate);
    c->ClearEffectFlags(EFFECT_RESTART_ON_JUMP);
    ForEachMember(c, [&](CAudioEffect* e) {
      e->SetFormatProperty(PROPERTY_SAMPLE_RATE, rate);
      e->ClearEffectFlags(EFFECT_RESTART_ON_JUMP);
    });
  });
  // A source at another rate needs resampling even if the object has none: 48000 Hz into 44100 Hz
  // gives a factor of about 1.088. This must come before StartRecord, which divides by the factor.
  if (sourceRate > 0 && rate > 0 && sourceRate != rate && o->ple_PlayState.ops_ResampleMode == RESAMPLE_OFF) {
    o->ple_PlayState.ops_ResampleMode = RESAMPLE_FIXED_RATIO;
    o->ple_RateFactor = static_cast<float>(sourceRate / rate);
  }
  const DWORD bytes = static_cast<DWORD>(block) * frameBytes;
  void* work = AllocEffectMemory(bytes);
  LONGLONG done = 0;
  bool early = false;
  if (work) {
    // One record serves the whole loop, so each block reads on where the last one ended.
    ObjectPullRecord rec;
    StartRecord(&rec, o, readStart);
    while (done < length) {
      const int got = RenderBlock(&rec, format, format, work, bytes);
      if (got < 1) {
        early = true;
        break;
      }
      // The chains deliver whole blocks, and the surplus of the last one is dropped: 10000 frames
      // in blocks of 4096 are written as 4096, 4096 and 1808.
      const LONG n = static_cast<LONG>(std::min<LONGLONG>(got / frameBytes, length - done));
      WriteFrames(p, work, n, floatWork, mono, type);
      done += n;
      SetProgress(done, 1);
    }
    FreeBeatEntries(&rec);
  }
  if (o->ple_FilterGraph) DestroyFilterGraph(&o->ple_FilterGraph, 1);
  StopProgress();
  // Reached after an early end too. Without the stops and the resampler reset, the next channel
  // would start with the histories of this one.
  ForEachChain(o->ple_FXChains, o->ple_FXChainCount, [](CAudioEffChain* c) {
    c->LocalPlayStop();
    c->GlobalPlayStop();
  });
  ResetObjectResampler(&o->ple_PlayState);
  FreeEffectMemory(work, bytes);
  FreeVPointer(p, __FILE__, __LINE__);
  if (!work) return -2;
  return early ? -1 : done;
}

}  // namespace

int RenderObjectEffectsBlock(PlayListEntry* object, LONG position, LONG inputFormat, LONG outputFormat, void* buffer,
                             DWORD bytes) {
  if (!object || !buffer || bytes == 0) return 0;
  ObjectPullRecord rec;
  StartRecord(&rec, object, 0);
  // The caller's position replaces the one StartRecord derived, and the cleared flag marks it as
  // not yet set in the source.
  rec.opr_ObjectPosition = position;
  rec.opr_PositionSet = 0;
  const int r = RenderBlock(&rec, inputFormat, outputFormat, buffer, bytes);
  FreeBeatEntries(&rec);
  return r;
}

int ApplyObjectEffects(ProjektInfo* project, PlayListEntry* o, int wholeProject, LONGLONG start) {
  if (!project || !o) return OFFLINE_NOTHING;
  // The playback thread may be running these chains: an offline run would
  // stop them under it.
  if (AnyChainPlaying(o)) return OFFLINE_PLAYING;
  SampleInfo* firstChannel = FirstEntry<SampleInfo>(&project->pi_Channels);
  LONGLONG projectFrames = project->pi_Length;
  // The shortest channel limits the range, so that no channel is written past its end.
  for (SampleInfo* c = firstChannel; c; c = NextEntry(c)) projectFrames = std::min<LONGLONG>(projectFrames, SourceFrameCount(c));
  LONGLONG readStart = 0, write = 0, length = 0;
  if (wholeProject) {
    length = projectFrames;
  } else {
    readStart = o->ple_SourceStart;
    write = start < 0 ? readStart : start;
    // The smallest of three limits. An object from 5000 to 9000 allows 4000 frames, a source of
    // 10000 read from 7000 allows 3000, and a project of 12000 written at 7000 allows 5000, so
    // 3000 are rendered.
    length = std::min<LONGLONG>({static_cast<LONGLONG>(o->ple_EndZeit) - o->ple_StartZeit,
                                 SourceFrameCount(o->ple_SI) - readStart, projectFrames - write});
  }
  if (length <= 0 || write < 0 || readStart < 0 || !firstChannel) return OFFLINE_NOTHING;
  int result = OFFLINE_DONE;
  bool wrote = false;
  for (SampleInfo* c = firstChannel; c; c = NextEntry(c)) {
    const LONGLONG n = ApplyToChannel(c, write, project->pi_Rate, o, readStart, length);
    // A 0 ends the run only while nothing has been written; from a later channel it is passed over
    // and the loop goes on.
    if (n == 0 && !wrote) return OFFLINE_NOTHING;
    // If earlier channels were already written, the steps after the loop still run for them and
    // this result is returned at the end.
    if (n == -2) {
      result = OFFLINE_NO_MEMORY;
      break;
    }
    wrote = true;
    if (n == -1) {
      // What was written stays; the rest of the range and the later
      // channels are left as they were, and the caller is told.
      result = OFFLINE_ENDED_EARLY;
      break;
    }
  }
  if (!wrote) return result;
  ++project->pi_Changes;
  const LONG interleave = firstChannel->si_Channels == 2 ? 2 : 1;
  // The overview takes sample positions, so the frame range is multiplied by the interleave of the
  // first channel.
  BuildProjectSubSubSamples(project, write * interleave, length * interleave, 0);
  RedrawProject(project);
  // Only a complete run clears the modified state; one that stopped early leaves it as it is.
  if (result == OFFLINE_DONE) ClearWaveProjectModified(project);
  RedrawVipsUsingProject(project, 0);
  return result;
}
