// The resampling dialog's real-time preview (play units of source kind 38).
#pragma once

struct AudioOutUnit;

// Fills the unit's current buffer from the stretch engine; 0 for 8-bit
// projects, a unit without a project or an engine not set up for it.
int StretchPreviewBlock(AudioOutUnit* unit);
void RegisterStretchPreview();
