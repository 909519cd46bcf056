// The mixdown render: a project played through its own play unit without a
// device, buffer after buffer over a span, each buffer handed to a sink that
// writes it (a new wave project, a WAV file, an exporter). Exports, bounces
// and the rendering of linked VIPs all run through it: one loop, one
// progress display, one Escape question.
#pragma once

#include <functional>

#include "host/base/Types.h"

struct ProjektInfo;

// Text numbers of the render's progress display.
enum : UINT {
  kRenderTextBouncing = 21301,  // "Processing track bouncing..."
  kRenderTextExport = 21276,    // "Export Sample..."
  kRenderTextSaving = 21318,    // "Saving"
  kRenderTextCopy = 21371,      // "Copy project"
};
// Renders shorter than this show no progress display.
constexpr LONG kRenderProgressFrames = 80001;

struct MixdownRequest {
  ProjektInfo* project = nullptr;
  LONG from = 0;  // frames [from, to)
  LONG to = 0;
  // The float mix instead of the program's current mix resolution.
  bool floatMix = false;
  // The master chain and output stage take part (off: they are left out).
  bool masterStages = true;
  // Every track plays, whatever tracks the range selects.
  bool allTracks = false;
  UINT progressText = 0;  // 0: no progress display
};

// One rendered buffer: the float mix (interleaved stereo) when the render
// runs in float, the 16-bit output buffer (`channels` interleaved) always.
struct RenderBlock {
  const float* mix;
  const SHORT* pcm;
  LONG channels;
  LONG frames;
};
using RenderSink = std::function<bool(const RenderBlock&)>;

enum : int { RENDER_FAILED = 0, RENDER_DONE = 1, RENDER_ABORTED = 2 };

// Stops playback, closes the play units and renders [from, to) of the
// project into the sink. While it runs, Escape asks whether to abort. The
// range, mix resolution and play speed are put back and the play units
// closed afterwards. RENDER_FAILED when the unit could not be prepared, a
// buffer could not be filled or the sink refused one; RENDER_ABORTED after
// the user confirmed the abort.
int RenderProject(const MixdownRequest& request, const RenderSink& sink);

// Running peak magnitudes: 16-bit samples, and float samples in 16-bit
// units (magnitude x 32768).
LONG PeakOf16(const SHORT* samples, LONG count, LONG peak);
double PeakOfFloat(const float* samples, LONG count, double peak);

// "Maximum amplitude is %g dB." for a non-zero peak in 16-bit units; a
// silent render shows nothing.
void ShowPeakMessage(double peak16);
// The message's text, empty for a zero peak.
void FormatPeakMessage(double peak16, char* text, size_t size);
