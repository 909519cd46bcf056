#include "trelvo/skin/FxRackDisplays.h"

#include <cmath>

#include "host/afx/Afx.h"
#include "host/mm/Timer.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/skin/FxRack.h"
#include "trelvo/skin/OsciDisplay.h"
#include "trelvo/skin/Visualisation.h"

namespace {

// The stereo display lives for the whole program.
OsciDisplay gDisplay;
bool gDisplayReady = false;
bool gNewData = false;
LONG gLastRepaint = 0;

constexpr LONG kRackDecay = 100;  // ms between repaints, and the display's decay

OsciDisplay* Display() {
  if (!gDisplayReady) {
    InitOsciDisplay(&gDisplay, 0, OSCI_KIND_PLAYBACK);
    gDisplayReady = true;
  }
  return &gDisplay;
}

// The rack display's look: playback record 1 without its grid, phase
// correlation in blue on dark blue.
void TakeRackSettings(OsciDisplay* d) {
  d->copy = GetOsciRecord(0);
  d->settings = &d->copy;
  d->copy.OsciFlags &= ~OSCI_FLAG_GRID;
  d->copy.OsciWaveColor = 0x0A0AFF;
  d->copy.OsciBackColor = 0x0A288C;
  d->copy.OsciPeakDecay = kRackDecay;
  d->kind = OSCI_KIND_PLAYBACK;
  d->mode = OSCI_MODE_PHASE;
}

// Whole dB of a 16-bit-scale level, -100 for silence.
float LevelDb(float peak) {
  if (peak <= 0.0f) return -100.0f;
  return static_cast<float>(static_cast<int>(20.0 * std::log10(peak / 32768.0)));
}

}  // namespace

bool FXRackPlaybackPass(OsciCollector* c, const BYTE* data, LONG frames, LONG offset, LONG format, LONG now) {
  if (!c || !OpenFXRack()) return false;
  RackCtrl* stereo = GetStereoMeterDisplay();
  OsciDisplay* d = Display();
  if (stereo) {
    TakeRackSettings(d);
    FeedOsciCollector(c, data, frames, offset, format, true, false, false, d->settings);
  }
  UpdateFXRackMeters();
  SetFXRackLevels(LevelDb(c->stats[0].peak), LevelDb(c->stats[1].peak), -100.0f, -100.0f, 0, 0);
  if (!stereo) return false;
  gNewData = true;
  const LONG since = now - gLastRepaint;
  if (since < 0 || since > kRackDecay) {
    gLastRepaint = now;
    RedrawFXRackControl(stereo);
  }
  return true;
}

void ResetFXRackDisplay(bool full) {
  SetFXRackLevels(-100.0f, -100.0f, -100.0f, -100.0f, 0, 0);
  if (RackCtrl* stereo = GetStereoMeterDisplay()) {
    ResetOsciDisplay(Display(), full);
    RedrawFXRackControl(stereo);
  }
}

void DrawRackStereoDisplay(CDC* dc, const RECT* rect, void*) {
  OsciDisplay* d = Display();
  TakeRackSettings(d);
  if (dc && rect) {
    SetOsciDrawRect(d, rect->left, rect->top, rect->right, rect->bottom);
    if (gNewData) {
      // Each paint of the control starts from its skin background: the
      // points of the last paint are gone already.
      ResetOsciDisplay(d, false);
      d->lastDraw = timeGetTime() - 30;
      DrawOsciDisplay(d, dc->m_hDC, GetOsciCollector(OSCI_KIND_PLAYBACK)->scopeFrames);
    } else {
      ResetOsciDisplay(d, true);
    }
  }
  gNewData = false;
}

void DrawDenoiserSpectrum(CDC* dc, const RECT* rect, void*) {
  if (!dc || !rect) return;
  if (TDenoiseEngine* engine = GetDenoiserSpectrumData()) engine->DrawNoisePrint(dc->m_hDC, rect);
}

OsciDisplay* GetFXRackOsciDisplay() { return Display(); }
bool FXRackDisplayHasNewData() { return gNewData; }
