// Time stretch and sample-rate conversion of the sample editor's selection:
// short stretches are cut out where the waveform repeats itself (found by a
// correlation search, joined by a linear crossfade, attacks left intact),
// then the result is resampled to the destination rate and pasted over the
// selection from the clipboard.
#pragma once

#include <cstdint>

#include "kestrom/sampleeditor/SampleEngine.h"

struct ConversionSettings {
  BlockInfo info{};  // filled by the block processor per call
  int32_t tempoChange = 0;
  int32_t segmentLength = 1400;
  int32_t searchSpan = 0;
  int32_t crossfadeLength = 200;
  int32_t correlationLength = 400;
  int32_t searchExtension = 900;
  int32_t transientDistance = 4000;
  int32_t sourceLength = 0;
  int32_t destinationLength = 0;
  int32_t inputDone = 0;
  int32_t outputDone = 0;
  int32_t outputWritten = 0;
  int32_t searchPercentage = 0;
  int32_t destinationRate = 44100, sourceRate = 44100;
  int32_t lengthChange = 0;  // ppm removed by the cutting stage
  int32_t cutTarget = 0;
  int32_t songPosition = 0;
  int8_t lock = 0;
  int32_t copiedSinceCut = 0;
};
// The program-wide settings of the time and pitch window.
ConversionSettings& ConversionSettingsRecord();
// The settings for what the time and pitch window holds (a record made
// consistent for the selection's length) and the rates of its conversion
// part: the cutting stage removes the window's stretch, a transposition
// resamples from the rate it corresponds to.
struct TimeMachineRec;
void SettingsFromTimeMachine(ConversionSettings* settings, const TimeMachineRec& rec, int32_t sourceRate,
                             int32_t destinationRate);

int32_t ConvertSelection();
int32_t ConvertBlock(void* samples, int32_t count, void* settings, int depth);
int32_t SearchPercentage(const ConversionSettings& s);
int32_t SingleCorrelation(const int16_t* a, const int16_t* b, int32_t length);
int32_t FindBestCut(const int16_t* samples, int32_t length, int32_t from, int32_t to);
void CrossfadeSamples(int16_t* out, const int16_t* fadeOut, const int16_t* fadeIn, int32_t count);

int32_t StartCutList();
int32_t WriteCut(int32_t position, int32_t skipped);
bool ReadCut(int32_t* position, int32_t* skipped);
void UnreadCut();
