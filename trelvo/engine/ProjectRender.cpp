/*
 * Renders a span of a project offline by filling buffer 0 of the first play unit again and again
 * and handing each fill to the caller's sink. RenderProject stops playback, saves globals and
 * range in a RenderState, sets them for the render and runs the loop; the RenderState's destructor
 * puts them back on every way out after that. The peak functions are separate: a sink can carry a
 * running peak from block to block, and the message functions turn it into decibels.
 */
#include "trelvo/engine/ProjectRender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "host/kernel/Threads.h"
#include "host/user/Input.h"
#include "host/user/MessageBox.h"
#include "host/user/Resources.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/Progress.h"

namespace {

const host::StringEntry kRenderStrings[] = {
    {180, "Abort bouncing"},
    {181, "Abort the bouncing process?"},
    {182, "Continue bouncing"},
    {21301, "Processing track bouncing..."},
    {21347, "Maximum amplitude is %g dB."},
};

// The body runs once per process. FormatPeakMessage calls this too, so its text is registered even
// when no render ran before.
void EnsureRenderStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    EnsureProgramResources();
    host::RegisterStringTable(nullptr, kRenderStrings, sizeof kRenderStrings / sizeof kRenderStrings[0]);
  });
}

// What the render changes for its duration, put back when it ends.
struct RenderState {
  ProjektInfo* project;
  RangeInfo range;
  LONG resolution = g_MixResolution;
  LONG offline = g_OfflineRenderActive;
  LONG playAll = g_PlayAll;
  LONG mixdownEnd = g_MixdownEnd;
  double speed = GetPlaySpeed();
  bool progress = false;
  explicit RenderState(ProjektInfo* p) : project(p), range(p->pi_RangeInfo) {}
  // Runs on success, failure and abort alike. The units are closed before the globals go back, so
  // no unit of the render is open under the restored settings.
  ~RenderState() {
    if (progress) StopProgress();
    CloseAllAudioOutUnits();
    g_MixResolution = resolution;
    g_OfflineRenderActive = offline;
    g_PlayAll = playAll;
    g_MixdownEnd = mixdownEnd;
    SetPlaySpeed(speed);
    project->pi_RangeInfo = range;
  }
};

// Escape while the program is in front: the question, true to abort.
bool AbortAsked() {
  // GetAsyncKeyState reports the key whichever program has the focus, hence the foreground test
  // first; bit 0x8000 means the key is down now.
  if (!IsAppForeground() || (GetAsyncKeyState(VK_ESCAPE) & 0x8000) == 0) return false;
  // Asking from the moment the key was seen; the question comes once it is up.
  g_AbortAsking = 1;
  while (GetAsyncKeyState(VK_ESCAPE) & 0x8000) Sleep(10);
  EnsureRenderStrings();
  const bool abort = TwoReq(LoadResString(181, "Abort the bouncing process?"), 180, 182, nullptr) == 1;
  g_AbortAsking = 0;
  return abort;
}

}  // namespace

LONG PeakOf16(const SHORT* samples, LONG count, LONG peak) {
  // Widening to LONG first lets -32768 give 32768, which a SHORT could not hold.
  for (LONG i = 0; i < count; ++i) peak = std::max<LONG>(peak, std::abs(static_cast<LONG>(samples[i])));
  return peak;
}

double PeakOfFloat(const float* samples, LONG count, double peak) {
  float top = 0.0f;
  for (LONG i = 0; i < count; ++i) top = std::max(top, std::fabs(samples[i]));
  // A top of 0.5 becomes 16384, the same scale that PeakOf16 uses.
  return std::max(peak, static_cast<double>(top) * 32768.0);
}

void FormatPeakMessage(double peak16, char* text, size_t size) {
  if (size == 0) return;
  *text = 0;
  // Written as a negation so that NaN is turned away along with zero and negative peaks. For 16384
  // the text below gets 20 * log10(0.5), about -6.02 dB.
  if (!(peak16 > 0.0)) return;
  EnsureRenderStrings();
  std::snprintf(text, size, LoadResString(21347, "Maximum amplitude is %g dB."), 20.0 * std::log10(peak16 / 32768.0));
}

void ShowPeakMessage(double peak16) {
  char text[256];
  FormatPeakMessage(peak16, text, sizeof text);
  if (*text) MessageBoxText(text, MB_OK | MB_ICONINFORMATION);
}

int RenderProject(const MixdownRequest& request, const RenderSink& sink) {
  ProjektInfo* project = request.project;
  if (!project || request.to <= request.from || request.from < 0) return RENDER_FAILED;
  if (IsPlaying()) StopPlayback(1);
  // Built after playback has stopped and before the first setting changes, since its construction
  // takes the values to put back.
  RenderState state(project);
  ResetAllAudioOutUnits(project);
  CloseAllAudioOutUnits();
  SetPlaySpeed(1.0);
  if (request.floatMix) g_MixResolution = MIX_FLOAT;
  // Without the master stages the mix leaves out the master chain and the
  // output stage as well.
  g_OfflineRenderActive = request.masterStages ? 0 : 1;
  g_PlayAll = 0;
  // A span past the project's end runs the mix on there (effect tails)
  // instead of wrapping back to its start.
  g_MixdownEnd = request.to > project->pi_Length ? request.to : 0;
  project->pi_RangeInfo.ri_Left = request.from;
  project->pi_RangeInfo.ri_Right = request.to;
  if (request.allTracks) project->pi_RangeInfo.ri_StartChannel = project->pi_RangeInfo.ri_EndChannel = -1;
  SelectMixProject(project);
  AudioOutUnit* unit = &g_AudioOutUnits[0];
  unit->pu_SyncUnit = 1;
  if (OpenAudioOutUnit(unit, project, -1, nullptr) != 1) return RENDER_FAILED;
  // A plain pass over the span, whatever loop or play mode the user has.
  unit->pu_PlayFlags = 0;
  unit->pu_ReadPosition = unit->pu_StartPosition = request.from;
  unit->pu_PlayedOffset = 0;

  const LONG total = request.to - request.from;
  if (request.progressText && total >= kRenderProgressFrames) {
    EnsureRenderStrings();
    StartProgress(0, total, request.progressText);
    state.progress = true;
  }
  for (LONG done = 0; done < total;) {
    if (state.progress) SetProgress(done, 1);
    if (AbortAsked()) return RENDER_ABORTED;
    // Every fill goes to the same buffer, so the sink must finish with a block's data before it
    // returns.
    unit->pu_CurrentBuffer = 0;
    if (!FillPlayBuffer(unit, 1, 0, nullptr) || unit->pu_Frames <= 0) return RENDER_FAILED;
    RenderBlock block;
    block.mix = request.floatMix ? unit->pu_MixBuffer : nullptr;
    block.pcm = reinterpret_cast<const SHORT*>(unit->pu_Buffers[0]);
    block.channels = std::max<LONG>(unit->pu_Channels, 1);
    // The last block is cut to the span: 10000 frames in fills of 4096 give blocks of 4096, 4096
    // and 1808.
    block.frames = std::min(unit->pu_Frames, total - done);
    if (request.floatMix && !block.mix) return RENDER_FAILED;
    if (!request.floatMix && !block.pcm) return RENDER_FAILED;
    if (!sink(block)) return RENDER_FAILED;
    done += block.frames;
  }
  return RENDER_DONE;
}
