// The play-unit routine of the resampling dialog's real-time preview: every
// playback buffer is one block of the stretch engine, set up by the
// dialog's Play / Stop, as 16-bit stereo.
#include "trelvo/dsp/StretchPreview.h"

#include <algorithm>
#include <vector>

#include "trelvo/dsp/PreviewSources.h"
#include "trelvo/dsp/TimeStretch.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {
// The engine's output of one buffer, kept between calls (no allocation
// once the first buffer sized it).
std::vector<float> g_block;
}  // namespace

int StretchPreviewBlock(AudioOutUnit* unit) {
  if (!unit || !unit->pu_Project) return 0;
  SampleInfo* first = FirstEntry<SampleInfo>(&unit->pu_Project->pi_Channels);
  if (!first || first->si_Bits <= 8) return 0;
  const LONG index = unit->pu_CurrentBuffer;
  if (index < 0 || index >= kUnitBufferSlots || !unit->pu_Buffers[index]) return 0;
  trelvo::dsp::StretchUnit& u = trelvo::dsp::g_StretchUnit;
  if (!u.previewRun || !u.input.source[0]) return 0;
  const LONG outChannels = unit->pu_Channels == 1 ? 1 : 2;
  const int frames = static_cast<int>(unit->pu_BufferBytes / (2 * outChannels));
  if (frames <= 0) return 0;
  const int k = u.input.channels == 2 ? 2 : 1;
  // The segment stage writes its whole request into the buffer before the
  // resample stage brings it back to `frames`.
  const double rf = u.params.resampleFactor > 0.0 ? u.params.resampleFactor : 1.0;
  const size_t need = static_cast<size_t>((frames / std::min(rf, 1.0) + 70000.0) * k);
  if (g_block.size() < need) g_block.assign(need, 0.0f);
  trelvo::dsp::StretchPreviewRun(&u, g_block.data(), frames);
  auto* out = reinterpret_cast<SHORT*>(unit->pu_Buffers[index]);
  for (int i = 0; i < frames; ++i) {
    const float l = g_block[static_cast<size_t>(i * k)];
    const float r = k == 2 ? g_block[static_cast<size_t>(i * k + 1)] : l;
    const SHORT a = static_cast<SHORT>(std::clamp(l, -32768.0f, 32767.0f));
    const SHORT b = static_cast<SHORT>(std::clamp(r, -32768.0f, 32767.0f));
    if (outChannels == 2) {
      out[2 * i] = a;
      out[2 * i + 1] = b;
    } else {
      out[i] = a;
    }
  }
  unit->pu_RenderPosition += frames;
  return 1;
}

void RegisterStretchPreview() { RegisterPreviewBlockFunction(38, StretchPreviewBlock); }
