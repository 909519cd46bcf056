/*
 * Answers the colour messages of dialogs from one fixed table. AnswerDialogColour sorts a message
 * into edit, caption or dialog colours, sets text and background colour on the device context and
 * returns the matching brush. GetBrushes makes the brushes from the same table on first use, so
 * the ground behind the text and the rest of the control agree.
 */
#include "trelvo/arrange/DialogColours.h"

#include "host/gdi/DeviceContext.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/user/Messages.h"

namespace {

const DialogColours kColours{RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 255, 255),
                             RGB(124, 124, 124), RGB(0, 0, 0), RGB(192, 192, 192)};

struct Brushes {
  HBRUSH edit = CreateSolidBrush(kColours.editBack);
  HBRUSH caption = CreateSolidBrush(kColours.captionBack);
  HBRUSH dialog = CreateSolidBrush(kColours.dialogBack);
};

const Brushes& GetBrushes() {
  // Made once for the program's run and never deleted (dialogs keep using them).
  static const Brushes* b = new Brushes;
  return *b;
}

}  // namespace

const DialogColours& GetDialogColours() { return kColours; }

INT_PTR AnswerDialogColour(UINT message, WPARAM wParam, LPARAM, bool caption) {
  if (message < WM_CTLCOLORMSGBOX || message > WM_CTLCOLORSTATIC) return 0;
  HDC dc = reinterpret_cast<HDC>(wParam);
  const Brushes& b = GetBrushes();
  // Tested before the caption flag, so an edit field or list box keeps the edit colours even when
  // the caller passes caption as true.
  if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX) {
    SetTextColor(dc, kColours.editText);
    SetBkColor(dc, kColours.editBack);
    return reinterpret_cast<INT_PTR>(b.edit);
  }
  if (caption) {
    SetTextColor(dc, kColours.captionText);
    SetBkColor(dc, kColours.captionBack);
    return reinterpret_cast<INT_PTR>(b.caption);
  }
  SetTextColor(dc, kColours.dialogText);
  SetBkColor(dc, kColours.dialogBack);
  return reinterpret_cast<INT_PTR>(b.dialog);
}

bool IsObjectEditorCaption(int id) {
  if (id < 1810 || id > 1836) return false;
  return id != 1823 && id != 1826 && !(id >= 1828 && id <= 1835);
}
