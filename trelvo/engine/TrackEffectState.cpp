#include "trelvo/engine/TrackEffectState.h"

DynamicsBlock g_ObjectDynamicsDefaults = {};

int InitEqBands(EqBand* bands, int n) {
  static const float kFrequencies[4] = {100.0f, 1000.0f, 10000.0f, 5000.0f};
  for (int i = 0; i < n; ++i) {
    bands[i].eb_Gain = 0.0f;
    bands[i].eb_Width = 1.0f;
    bands[i].eb_Type = 0;
    bands[i].eb_Frequency = i < 4 ? kFrequencies[i] : 0.0f;
  }
  return n;
}
