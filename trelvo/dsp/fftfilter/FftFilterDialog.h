// The FFT filter and spectrum analyser: its modal dialog over the marked
// range of a wave project or the selected object of a virtual project
// (analysis into three curve slots, the filter curve drawn in the graph,
// curve commands, volume, skinned faders) and the command that runs it and
// applies the filter to a wave project's range with an undo step.
#pragma once

#include "host/base/Types.h"
#include "host/user/Dialog.h"

struct ProjektInfo;

// 1 when the dialog was closed with OK (the engine's set then holds the
// settings and curves to apply), else 0.
int RunFftFilterDialog(ProjektInfo* project);
// Runs a spectral effect's modal dialog (the FFT filter's, the dehisser's)
// with playback buffers of at least 8192 frames while it is open.
INT_PTR RunSpectralDialog(int templateId, DLGPROC proc, LPARAM param);
// Analyses the project's range (slot 1: the first `seconds`, slot 2 the
// first, slot 3 the last ones, each at most half the range; 0: all) into
// the spectrum of the slot `Mode` names. For a virtual project: the span
// of its first selected object in that object's source (of a wave file
// edited as objects, the range's object). Nonzero on success; 0 without a
// range or object.
int AnalyseCurveSlot(ProjektInfo* project, ProjektInfo* other, float seconds);
// The command: the dialog, then the filter over the range (the whole
// project when none is marked) with its undo step. 1 when it ran.
int RunFftFilterEffect(ProjektInfo* project);

// Set by the dialog's OK: the engine's buffers go after the run.
extern LONG g_ReleaseBuffersAfterRun;
