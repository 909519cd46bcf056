// The program's dialog colours and brushes: edit fields and list boxes,
// section captions, and everything else of a dialog. A dialog answers its
// WM_CTLCOLOR* messages through AnswerDialogColour.
#pragma once

#include "host/base/Types.h"
#include "host/user/Window.h"

struct DialogColours {
  COLORREF editText, editBack;
  COLORREF captionText, captionBack;
  COLORREF dialogText, dialogBack;
};
const DialogColours& GetDialogColours();

// Sets the text colour and background of the control's device context and
// returns the brush for a WM_CTLCOLOR* message: edit fields and list boxes
// the edit colours, a control that `caption` names the caption colours,
// all others the dialog colours. 0 for any other message.
INT_PTR AnswerDialogColour(UINT message, WPARAM dc, LPARAM control, bool caption);
// Whether a control id is one of the object editor's section captions
// (1810 to 1836 except 1823, 1826 and 1828 to 1835).
bool IsObjectEditorCaption(int id);
