#include "trelvo/arrange/ObjectDrawing.h"

#include "trelvo/arrange/WaveformPainter.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/ProjektInfo.h"

DWORD g_ObjectDefWords[4] = {};
DWORD g_DrawModeExtras[4] = {};
LONG g_ObjectSizeSets[4][4] = {};

void DeriveAltDrawModes() {
  g_ObjectDefWords[0] = g_Settings.ObjectDef1;
  g_ObjectDefWords[1] = g_Settings.ObjectDef2;
  g_DrawModeExtras[0] = static_cast<DWORD>(g_Settings.DrawModeDef2_1);
  g_DrawModeExtras[1] = static_cast<DWORD>(g_Settings.DrawModeDef2_2);
  for (int i = 0; i < 2; ++i) {
    g_ObjectDefWords[i + 2] = (g_ObjectDefWords[i] & 0x1240B400u) | 0x60010001u;
    g_DrawModeExtras[i + 2] = g_DrawModeExtras[i] & DMX_DRAW_ENVELOPE;
  }
}

void DeriveObjectSizeSets() {
  DeriveAltDrawModes();
  static const LONG large[4] = {8, 10, 8, 12};
  static const LONG small[4] = {5, 7, 5, 7};
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 4; ++i) g_ObjectSizeSets[w][i] = (g_ObjectDefWords[w] & 0x80000u) ? large[i] : small[i];
}

LONG ProjectDrawMode(const ProjektInfo* project) {
  if (!project) return 0;
  LONG mode = project->pi_DrawMode & 1;
  if (project->pi_Type == PROJECT_VIP && (project->pi_Status & PS_STANDS_FOR_WAVE)) mode += 2;
  return mode;
}

DWORD DrawModeFlags(const ProjektInfo* project) { return g_ObjectDefWords[ProjectDrawMode(project)]; }

DWORD DrawModeExtras(const ProjektInfo* project) { return g_DrawModeExtras[ProjectDrawMode(project)]; }

DWORD PainterStyles(const ProjektInfo* project) {
  const DWORD flags = DrawModeFlags(project), extras = DrawModeExtras(project);
  DWORD styles = 0;
  if (flags & DMF_TRANSPARENT) styles |= WP_TRANSPARENT;
  if (flags & DMF_ENVELOPE_ONLY) styles |= WP_ENVELOPE_ONLY;
  if (flags & DMF_SEPARATE_STEREO) styles |= WP_SEPARATE_STEREO;
  if (extras & DMX_DRAW_ENVELOPE) styles |= WP_DRAW_ENVELOPE;
  return styles;
}
