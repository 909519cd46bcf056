// The enhancer editor's preview of a wave project without a mixer: the
// project's samples from the play position, through the edited effect's
// engine (its current settings, on or off), into the play unit's buffers
// (source kind 36, two channels).
#pragma once

#include "host/base/Types.h"

class TDspEngineContext;
struct AudioOutUnit;
struct ProjektInfo;

// Window thread, before the preview starts: makes what the engine needs
// and reads `project` for the blocks; false when it cannot (no engine, no
// samples, out of memory).
bool BeginEnhancerPreview(TDspEngineContext* context, ProjektInfo* project);
// Window thread, once the preview has stopped (or when the editor closes):
// the blocks read nothing more.
void EndEnhancerPreview();
// Whether the context is the one a preview was begun for.
bool IsEnhancerPreviewOf(const TDspEngineContext* context);
// The block function of source kind 36: fills the unit's current buffer;
// past the project's end, or with no preview begun, silence.
int EnhancerPreviewBlock(AudioOutUnit* unit);
void RegisterEnhancerPreview();
