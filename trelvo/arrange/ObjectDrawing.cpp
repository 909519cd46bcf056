#include "trelvo/arrange/ObjectDrawing.h"

#include "trelvo/settings/ProgramSettings.h"

DWORD g_ObjectDefWords[4] = {};
LONG g_ObjectSizeSets[4][4] = {};

void DeriveAltDrawModes() {
  g_ObjectDefWords[0] = g_Settings.ObjectDef1;
  g_ObjectDefWords[1] = g_Settings.ObjectDef2;
  for (int i = 0; i < 2; ++i) g_ObjectDefWords[i + 2] = (g_ObjectDefWords[i] & 0x1240B400u) | 0x60010001u;
}

void DeriveObjectSizeSets() {
  DeriveAltDrawModes();
  static const LONG large[4] = {8, 10, 8, 12};
  static const LONG small[4] = {5, 7, 5, 7};
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 4; ++i) g_ObjectSizeSets[w][i] = (g_ObjectDefWords[w] & 0x80000u) ? large[i] : small[i];
}
