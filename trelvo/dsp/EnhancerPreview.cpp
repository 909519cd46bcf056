#include "trelvo/dsp/EnhancerPreview.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "trelvo/AudioEffects/DspEffects.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/PreviewSources.h"
#include "trelvo/engine/EffectPreview.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/skin/Visualisation.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

// What the blocks read: the project's one interleaved store or its pair of
// mono stores (or one mono store, heard on both sides), through pointers
// made on the window thread. The mutex keeps Begin / End from changing
// them under a block.
struct PreviewSource {
  std::mutex lock;
  TDspEngineContext* context = nullptr;
  CMultibandEnhancer* effect = nullptr;
  ProjektInfo* project = nullptr;
  VPointer* sides[2] = {nullptr, nullptr};
  bool interleaved = false;
  LONGLONG frames = 0;
};
PreviewSource g_Source;

void FreeSides(PreviewSource& s) {
  for (VPointer*& p : s.sides) {
    if (p) FreeVPointer(p, __FILE__, __LINE__);
    p = nullptr;
  }
}

}  // namespace

bool BeginEnhancerPreview(TDspEngineContext* context, ProjektInfo* project) {
  EndEnhancerPreview();
  if (!context || !project) return false;
  auto* effect = dynamic_cast<CMultibandEnhancer*>(context->EnhancerEffect);
  TEnhancerEngine* engine = effect ? effect->GetEngine() : nullptr;
  SampleInfo* first = FirstEntry<SampleInfo>(&project->pi_Channels);
  if (!engine || engine->Context != context || !first || project->pi_Length <= 0) return false;
  // The buffers and crossovers for the current settings, made here so that
  // the blocks only process; the first block starts the engine afresh.
  if (!engine->Prepare()) return false;
  engine->RequestReset();
  SampleInfo* second = first->si_Channels == 2 ? nullptr : NextEntry(first);
  std::lock_guard<std::mutex> hold(g_Source.lock);
  g_Source.interleaved = first->si_Channels == 2;
  g_Source.sides[0] = CreatePointer(first, 0, 0, __FILE__, __LINE__, 0);
  if (second) g_Source.sides[1] = CreatePointer(second, 0, 0, __FILE__, __LINE__, 0);
  if (!g_Source.sides[0] || (second && !g_Source.sides[1])) {
    FreeSides(g_Source);
    return false;
  }
  g_Source.context = context;
  g_Source.effect = effect;
  g_Source.project = project;
  g_Source.frames = project->pi_Length;
  return true;
}

void EndEnhancerPreview() {
  std::lock_guard<std::mutex> hold(g_Source.lock);
  FreeSides(g_Source);
  g_Source.context = nullptr;
  g_Source.effect = nullptr;
  g_Source.project = nullptr;
  g_Source.frames = 0;
}

bool IsEnhancerPreviewOf(const TDspEngineContext* context) {
  std::lock_guard<std::mutex> hold(g_Source.lock);
  return context && g_Source.context == context;
}

int EnhancerPreviewBlock(AudioOutUnit* unit) {
  if (!unit) return 0;
  const LONG index = unit->pu_CurrentBuffer;
  if (index < 0 || index >= kUnitBufferSlots || !unit->pu_Buffers[index]) return 0;
  auto* out = reinterpret_cast<SHORT*>(unit->pu_Buffers[index]);
  std::memset(out, 0, static_cast<size_t>(unit->pu_BufferBytes));
  // The visualisation windows (the editor's correlator among them) show
  // what this buffer plays, as they do for the project's own playback.
  if (unit->pu_SyncUnit) NoteOsciBufferSent(index);
  // Two channels: the preview rule opens the unit in stereo.
  const LONG frames = std::min<LONG>(unit->pu_Frames, unit->pu_BufferBytes / 4);
  if (frames <= 0 || unit->pu_Channels != 2) return 0;
  // Begin / End hold the lock only briefly; a block that meets them plays
  // silence rather than wait.
  std::unique_lock<std::mutex> hold(g_Source.lock, std::try_to_lock);
  PreviewSource& s = g_Source;
  if (!hold.owns_lock() || !s.context || unit->pu_Project != s.project) return 1;
  const LONGLONG at = unit->pu_RenderPosition;
  const LONG have = static_cast<LONG>(std::clamp<LONGLONG>(s.frames - at, 0, frames));
  if (have > 0) {
    MovePointer(s.sides[0], s.interleaved ? 2 * at : at);
    if (s.sides[1]) MovePointer(s.sides[1], at);
    for (LONG i = 0; i < have; ++i) {
      const LONG l = ReadSample16(s.sides[0]);
      const LONG r = s.interleaved ? ReadSample16(s.sides[0]) : s.sides[1] ? ReadSample16(s.sides[1]) : l;
      out[2 * i] = static_cast<SHORT>(l);
      out[2 * i + 1] = static_cast<SHORT>(r);
    }
  }
  // The engine runs on every block, past the end too, so that its tail
  // (the three-band path's lead) comes out.
  if (TEnhancerEngine* engine = s.effect->GetEngine())
    engine->Process(out, static_cast<DWORD>(frames) * 4, s.effect, 1, 6, FALSE);
  unit->pu_RenderPosition += frames;
  return 1;
}

void RegisterEnhancerPreview() { RegisterPreviewBlockFunction(PREVIEW_STEREO_ENHANCER, EnhancerPreviewBlock); }
