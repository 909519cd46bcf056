// The editor dialog of the graphic EQ: its curve window (CGraphicEQCtrl)
// over the dialog's skin, with the ten bands' frequencies beneath it, OK and
// Cancel. Every change the curve window posts (message 1279) goes into the
// effect at once, so that it is heard while the dialog is open; Cancel puts
// the gains back as they were when the dialog opened.
#pragma once

#include "host/base/Types.h"

class CGraphicEQ;

// The template's name and the ids of its controls.
constexpr const char* kGraphicEqDialogName = "GRAPHIC_EQ_EDITOR";
constexpr int IDC_GRAPHIC_EQ_CURVE = 1601;
constexpr int IDC_GRAPHIC_EQ_FIRST_LABEL = 1610;  // ten labels
constexpr int IDC_GRAPHIC_EQ_GAIN = 1620;         // the gain of the band last changed

// Runs the dialog modally on the effect: 2 when it ended with OK, 3 when it
// was cancelled (or could not be shown).
int RunGraphicEqEditor(CGraphicEQ* effect, HWND parent);

// The curve window's layout in the dialog's client area (pixels): where
// band i's handle lies and the window's rectangle.
constexpr int kGraphicEqCurveLeft = 12, kGraphicEqCurveTop = 12, kGraphicEqCurveWidth = 300, kGraphicEqCurveHeight = 150;
inline int GraphicEqBandX(int band) { return 15 + 30 * band; }
