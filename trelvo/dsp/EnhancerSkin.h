// The pictures of the enhancer editor's and the echo dialog's skinned
// controls: the program's vertical fader (track, thumb, thumb at its home,
// the greyed overlay), the crossover faders' horizontal ones, the pan knob
// and the band solo switch (released and pressed).
#pragma once

enum : int {
  IDB_VFADER_TRACK = 573,
  IDB_VFADER_THUMB_HOME = 577,
  IDB_VFADER_THUMB = 578,
  IDB_VFADER_OVERLAY = 1902,
  IDB_HFADER_TRACK = 580,
  IDB_HFADER_THUMB = 581,
  IDB_HFADER_THUMB_HOME = 582,
  IDB_HFADER_OVERLAY = 640,
  IDB_PAN_KNOB = 571,
  IDB_SOLO_UP = 585,
  IDB_SOLO_DOWN = 586,
};

// Registers the pictures once. A picture another dialog of the program has
// registered under the same number already is kept (the vertical fader's
// are shared and have the same size everywhere).
void RegisterDialogSkinBitmaps();
