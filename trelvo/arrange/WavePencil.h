// The waveform pencil of wave projects and of virtual projects that edit a
// wave project in place: "Draw Wave" draws sample values along the mouse
// path, "Draw Volume" scales the samples by a factor from the mouse height
// (1 at the middle, 2 at the top, silence at the bottom). Drawing starts
// only at 8 samples per pixel or closer; a press at a coarser zoom zooms in
// to that. The samples of the visible section are kept from the stroke's
// start, so that the stroke can be taken back.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// Tools (the wave mouse mode).
constexpr LONG kPencilDrawWave = 8;
constexpr LONG kPencilDrawVolume = 16;
// Undo codes of the two tools.
constexpr LONG kPencilWaveUndo = 62;
constexpr LONG kPencilVolumeUndo = 63;

// The pencil tool the project's mouse mode selects, 0 for none.
LONG PencilTool(const ProjektInfo* project);

// Press, drag step and release. PencilDown returns 1 when a stroke started,
// 2 when it only zoomed in, 0 otherwise; PencilMove the value written.
int PencilDown(ProjektInfo* project, LONG x, LONG y);
LONG PencilMove(ProjektInfo* project, LONG x, LONG y);
void PencilUp(ProjektInfo* project);
bool IsPencilDrawing();
// Ends a stroke without the keep question (the display scrolled away).
void CancelPencilStroke();

// The keep question after a stroke when the tool makes no undo step: 1
// keeps the new waveform, 0 restores the section. Tests put in their own
// answer; null restores the requester.
using PencilKeepQuestion = int (*)();
void SetPencilKeepQuestion(PencilKeepQuestion ask);
