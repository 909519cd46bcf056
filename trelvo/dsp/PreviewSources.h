// The preview block functions of the offline effects: each fills the
// current buffer of a play unit that plays an effect preview. The effect
// subsystems register theirs by source kind: 3 and 5 equalizer, 7 and 9
// dynamics, 30 FFT filter; 31 delay test effect, 36 the stereo enhancer
// editor, 38 time stretch and pitch shift, 101 echo; 32 noise reduction,
// 34 dehisser; 37 the DirectX plug-in editor.
#pragma once

#include "host/base/Types.h"

struct AudioOutUnit;

// Fills the unit's current buffer (pu_CurrentBuffer); 1 done, 0 failed.
using PreviewBlockFunction = int (*)(AudioOutUnit* unit);

// Whether a source kind is one of the previews above.
bool IsPreviewSourceKind(LONG sourceKind);
// Replaces the function of a kind (null removes it). Ignored for other kinds.
void RegisterPreviewBlockFunction(LONG sourceKind, PreviewBlockFunction function);
// The function of a kind, null when none is registered.
PreviewBlockFunction FindPreviewBlockFunction(LONG sourceKind);
