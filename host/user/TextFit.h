// Whether a control shows its text whole, and a dialog's controls widened
// to their texts where the room beside them allows it.
#pragma once

#include "host/base/Types.h"

namespace host::user {

// The room a control's text needs and has, in pixels of the control: the
// width of its text laid out as the control draws it (box and frame
// included) and the control's width; for a label that wraps, the height of
// its lines and the control's height. False for a control that draws no
// text of its own or cuts it on purpose: owner-drawn controls, images,
// frames, labels with an ellipsis, empty texts, editable fields (they
// scroll).
struct TextRoom {
  int neededWidth = 0, width = 0;
  int neededHeight = 0, height = 0;
};
bool ControlTextRoom(HWND control, TextRoom* room);
// True when the control's text does not fit it.
bool ControlTextCut(HWND control);

// Widens each control of the dialog whose text does not fit it into the
// free room beside it: up to the next control in its row, the group box
// it lies in and the dialog's edge. Labels aligned left and check boxes
// grow to the right, labels aligned right to the left, centred texts and
// push buttons both ways.
void FitControlsToTexts(HWND dialog);

}  // namespace host::user
