// Filled record buffers: message 960 of the main frame brings each one back
// to the main thread, where it is written into its take (hard-disk takes
// through the record cache, RAM takes into memory), measured for the level
// meters, checked for overruns and given back to the device.
#pragma once

#include "host/base/Types.h"
#include "host/mm/MmSystem.h"
#include "host/user/MessageQueue.h"

struct AudioInUnit;
struct RecordBufferRecord;

constexpr LONG kMaxTakeFrames = 0x78000000;  // 2,013,265,920 frames

// The handler of message 960 (device handle, wave header): 1 when handled.
LRESULT OnWimData(HWAVEIN device, WAVEHDR* header);
// Handles `msg` when it is a filled record buffer (message 960); false for
// other messages. Message loops that run during a take use it.
bool DispatchRecordMessage(const MSG& msg);

void RecBuf(RecordBufferRecord* rec, WAVEHDR* header);
int WriteRecordBuffer(AudioInUnit* unit, RecordBufferRecord* rec);
int WriteMonoOrInterleaved(AudioInUnit* unit, RecordBufferRecord* rec);
int WriteSplitStereo(AudioInUnit* unit, RecordBufferRecord* rec, int withPlayback);

// Peaks (0..32767) and sums of squares of a buffer by ru_InFormat.
void MeasureUnitPeaks(AudioInUnit* unit, const BYTE* data, LONG bytes, LONG* left, LONG* right);
int MeasureUnitRms(AudioInUnit* unit, const BYTE* data, LONG bytes);

// Sample conversions of device data. The packed 24-bit forms read whole
// samples (or frames) only, never past `bytes`.
void Packed24ToFloat(float* out, const BYTE* in, LONG bytes);
void Int32ToFloat(float* out, const LONG* in, LONG bytes);
void Packed24To16(SHORT* out, const BYTE* in, LONG bytes);
void Packed24StereoToFloat(float* left, float* right, const BYTE* in, LONG bytes);
void SplitStereo16(const SHORT* in, SHORT* left, SHORT* right, LONG bytes);

// The record resampling state: the factor (rate factor / playback speed) and
// the rate factor; the sum of milliseconds spent on buffers.
void SetRecordResampling(double factor, double rateFactor);
double GetRecordResampling();
void ResetRecordTimeSum();
DWORD GetRecordTimeSum();

// Record pause (the record window's control).
void SetRecordPause(int on);
int IsRecordPaused();

// How a take is ended from a buffer: the record window's stop when that
// window is open (set by the window while it is open), else StopRecording.
typedef void (*RecordWindowStopProc)();
void SetRecordWindowStop(RecordWindowStopProc proc);
