/*
 * Keeps g_MixResolution in step with its settings bit, stops playback before a menu command
 * changes it, and passes the track-effect commands on to their functions.
 */
#include "trelvo/engine/MixCommands.h"

#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/settings/ProgramSettings.h"

// A clear bit means float, so settings without the bit mix in float.
void ApplyMixResolutionSetting() { g_MixResolution = (g_Settings.Flags & kFlagsMix16Bit) ? MIX_16BIT : MIX_FLOAT; }

void SetMixResolution(LONG resolution) {
  // An unknown value returns before either is touched, so the bit and the resolution stay in
  // agreement.
  if (resolution != MIX_16BIT && resolution != MIX_FLOAT) return;
  g_MixResolution = resolution;
  if (resolution == MIX_16BIT)
    g_Settings.Flags |= kFlagsMix16Bit;
  else
    g_Settings.Flags &= ~kFlagsMix16Bit;
}

int OnMixResolutionCommand(UINT id) {
  // Checked before StopPlayback, so that another command's id leaves playback running.
  if (id != ID_MIX_RESOLUTION_16BIT && id != ID_MIX_RESOLUTION_FLOAT) return 0;
  // The render of a running playback must not change its frame layout.
  if (IsPlaying()) StopPlayback(3);
  SetMixResolution(id == ID_MIX_RESOLUTION_16BIT ? MIX_16BIT : MIX_FLOAT);
  return 1;
}

BOOL IsMixResolutionCommandChecked(UINT id) {
  if (id == ID_MIX_RESOLUTION_16BIT) return g_MixResolution == MIX_16BIT;
  if (id == ID_MIX_RESOLUTION_FLOAT) return g_MixResolution == MIX_FLOAT;
  return FALSE;
}

int OnTrackEffectCommand(UINT id, ProjektInfo* project, SampleInfo* track) {
  switch (id) {
    case ID_COPY_TRACK_EFFECTS:
      return CopyTrackEffectSettings(project, track);
    case ID_PASTE_TRACK_EFFECTS:
      return PasteTrackEffectSettings(project, track);
    case ID_RESET_TRACK_EFFECTS:
      return ResetTrackEffectSettings(project, track);
    default:
      return 0;
  }
}
