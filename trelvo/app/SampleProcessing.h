// The sample operations of the processing commands on wave projects:
// reverse, phase inversion, normalising, amplitude doubling and halving,
// differentiation, DC offset removal, channel switching and the rescaling
// of float samples. Each works on the ordered range (the whole project for
// a cursor), on the channels the project's "process only" switches leave,
// records a physical undo step first and redraws the project.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// The marked range of a wave project in order and inside the project, with
// a replacing undo step of `code` recorded over it; false (after the "no
// range" message when nothing is marked, or when the undo step was
// cancelled) when there is nothing to work on.
bool BeginRangeWork(ProjektInfo* project, LONG code, LONG* start, LONG* end);

// Channel masks: bit 0 the left (or only) channel, bit 1 the right one.
int ReverseRange(ProjektInfo* project);
int InvertPhase(ProjektInfo* project, int channelMask);
// The peak of the span is brought to `percent` of full scale; an all-zero
// span is left alone. With a `peak` (a fraction of full scale) given, that
// one is brought there instead of the span's own.
int NormalizeRange(ProjektInfo* project, double percent, double peak = -1.0);
// The peak of frames [a, b) over the sides the project processes, as a
// fraction of full scale.
double MeasureRangePeak(ProjektInfo* project, LONG a, LONG b);
// 1 doubles, -1 halves the amplitude.
int ScaleAmplitude(ProjektInfo* project, int direction);
int DifferentiateRange(ProjektInfo* project);
// A linear fade over the span: in from silence to the full level, or out
// from the full level to silence (the last frame silent).
int FadeRange(ProjektInfo* project, int fadeOut);
// The range (the whole project without one) faded from `startPercent` to
// `endPercent` (0 ... 200) along the curve (-100 ... 100, 0 linear), one
// undo step.
int FadeRangeWith(ProjektInfo* project, LONG startPercent, LONG endPercent, LONG curve);
// Splits the span of a stereo wave project (all of it when empty) into two
// new mono wave projects "<name>_Left" and "<name>_Right" beside it (RAM
// projects for a RAM project); for a VIP the first selected object's source
// is split and the object replaced by one object per side on its track and
// the next. 1 done, 0 refused or failed (nothing is left behind then).
// With `askNames` the user chooses both files (a cancel splits nothing).
int SplitStereoToMono(ProjektInfo* project, LONG start, LONG end, ProjektInfo** outLeft, ProjektInfo** outRight,
                      int askNames = 0);
// A new stereo wave project "<name>_Stereo" holding frames start ... end-1
// of a mono wave project on both sides (`path` names its file instead; with
// `askName` the user chooses it); for a VIP the first selected object of a
// mono record is expanded and replaced by an object showing the result.
// 1 done (the new project in `out`), 0 refused, cancelled or failed.
int ExpandMonoToStereo(ProjektInfo* project, LONG start, LONG end, int askName, ProjektInfo** out, const char* path);
// "Double samples by interpolating" (twice): every frame followed by the
// mean of it and the next; "Divide samples": every two frames become their
// mean. The whole project, with its undo step; the sample rate follows, so
// the material keeps its duration and pitch. 1 done, 0 refused.
int ChangeSampleCount(ProjektInfo* project, int twice);
// The fade dialog: in or out, then the fade. 1 when it ran.
int FadeDialog(ProjektInfo* project);
// Marks every stretch of silence in the range (more than 5000 values below
// 1000 of 16-bit full scale, in blocks of 1000) with a marker "S" at its
// start and "E" where the sound comes back, with an undo step; "No range
// marked!" without a range. 1 when it ran.
int MarkSilence(ProjektInfo* project);
// The confirmation dialog, then MarkSilence.
int RemoveSilenceDialog(ProjektInfo* project);
int RemoveDcOffset(ProjektInfo* project);
int SwitchChannels(ProjektInfo* project);
// Every sample of a 24-bit or 32-bit project times 1/8388607; other formats stay.
int RescaleFloatSamples(ProjektInfo* project);

// The channel mask the project's "process only" switches leave of `mask`.
int ProcessedChannels(const ProjektInfo* project, int mask);

// Cuts every span of the wave project that no object of an open VIP plays
// (the objects follow); a project no VIP plays is left alone. The frames
// removed.
LONG RemoveUnusedSamples(ProjektInfo* wave);
// After asking, the same for every writable wave project the VIP plays. 1
// when done.
int RemoveUnusedSamplesOfVip(ProjektInfo* vip);

// A copy of the wave project at another sample rate in a new project of the
// same storage ("name" in "folder" for a hard-disk project), through the
// program's windowed-sinc converter with `taps` taps a phase.
// Ranges and markers follow the new time scale. Null for the same rate, on
// Escape (the half-made project is deleted) or when no project can be made.
ProjektInfo* ConvertProjectSampleRate(ProjektInfo* source, LONG newRate, int taps, const char* name, const char* folder);
// The whole wave project resampled by `factor` (new rate / old rate) into a
// new project by the resampling workers: linear interpolation for 8-bit and
// 16-bit channels with taps 0, else the filtered workers with that many
// taps (float channels always). Ranges and markers are rescaled. None when
// the project cannot be made (with the message) or Escape stopped it.
ProjektInfo* ResampleToNewProject(ProjektInfo* source, double factor, const char* name, const char* folder, int taps);
// The "Change Sample Rate" dialog: the new rate (1000..192000) and the
// quality (1..5). 1 on OK.
int ChangeSampleRateDialog(ProjektInfo* project, int* quality, LONG* newRate);
// The command: the dialog, the name of the new project, the conversion and
// its window. 1 when a project was made.
int ChangeSampleRate(ProjektInfo* project);

// The filters of the "Filter" dialog over the range (select: 1 low-pass, 2
// band-pass resonator, 4 high-pass; frequencies in Hz), with an undo step;
// "No range marked!" without a range. 1 when it ran.
int FilterRange(ProjektInfo* project, LONG select, LONG high, LONG band, LONG width, LONG low);
// The dialog with the program's filter settings, then FilterRange.
int FilterDialog(ProjektInfo* project);
