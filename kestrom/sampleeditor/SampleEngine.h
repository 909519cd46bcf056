// The sample editor's block engine: every pass over the samples of an audio
// file (or of both files of a linked pair, or both channels of an
// interleaved file) in blocks converted to a working format, handed to a
// block function and written back, with an undo copy first on request and
// the Escape abort; and the functions of the Functions menu built on it.
#pragma once

#include <cstdint>

constexpr int32_t kAbortedByUser = -12345;

namespace PF {
enum : int32_t {
  Undo = 0x1, Read = 0x2, Write = 0x4, Redraw = 0x8, NoStatus = 0x10, Partial = 0x20, Large = 0x40,
  Background = 0x80, InPlace = 0x200, WholeFile = 0x400, NoAbort = 0x800, ThisFileOnly = 0x2000,
  OneStream = 0x4000, Depth8 = 0x10000, Depth16 = 0x20000, Depth24 = 0x40000, Depth32 = 0x80000,
  Float = 0x100000, Right24 = 0x200000, Right16 = 0x400000,
};
}

// The editor's selection and file as the engine and the edits see them.
struct SampleEditorState {
  uint8_t* file = nullptr;     // the audio file record shown (left file of a pair)
  uint8_t* partner = nullptr;  // the right file of a linked pair, or null
  int32_t selStart = 0, selEnd = 0;
  int32_t region = -1;
  void (*redraw)(SampleEditorState* state, int32_t mask) = nullptr;
  void (*fileChanged)(SampleEditorState* state, uint8_t* file) = nullptr;  // samples written
  void* view = nullptr;
};
SampleEditorState*& CurrentSampleEditor();

// One undo step for the whole program.
struct SampleUndoRecord {
  int32_t start = 0, length = 0, secondLength = 0;
  int16_t type = 0, redoState = 0, redoRunning = 0, gain = 0;
  int16_t fileRef = 0;
  int32_t previousRate = 0;
};
SampleUndoRecord& SampleUndo();

// Given in the context of a pass with PF::Partial (the context starts with it).
struct BlockInfo {
  int32_t count;    // in: samples given; out: samples not consumed
  int32_t last;     // the block is the last of the pass
  int32_t channel;  // 0 mono, 1 first channel of a pair, 2 second
};

typedef int32_t (*ProcessBlockFn)(void* samples, int32_t count, void* context, int depth);
typedef void (*FinishFn)(void* context, uint8_t* file, bool failed, int32_t last);

// Frames of a record; channels of an interleaved file; the file's depth.
int32_t FramesOf(const uint8_t* file);
bool IsInterleavedStereo(const uint8_t* file);
int FileDepth(const uint8_t* file);
// The file's full scale in the working format of the pass now running.
int32_t WorkFullScale();

int32_t ProcessSample(uint8_t* file, ProcessBlockFn fn, void* context, void* rightContext, const char* status,
                      int32_t flags, int type);
int32_t ProcessSelection(uint8_t* file, ProcessBlockFn fn, void* context, const char* status, int32_t flags, int type,
                         int channel, FinishFn finish = nullptr);
int CheckFileWritable(uint8_t* file);
// The question before a sample function (preferences decide); null refuses.
uint8_t* ConfirmSampleFunction(const char* command, int32_t frames, bool needsObject);

// Escape polling (the keyboard by default; tests install their own).
extern int16_t (*gSampleEscapeDown)();
// File writes of the engine and the edits (the audio file layer by default).
extern int32_t (*gSampleWriteAt)(const uint8_t* record, const void* buffer, int32_t offset, int32_t bytes);
// Preference bits of the sample functions, the preferences' " Sample Edit "
// byte (kept in the preferences file): 0x2 and 0x4 switch the question off,
// 0x10 normalizes without undo.
constexpr int32_t kPrefsSampleEdit = 384;
uint8_t& SampleFunctionPrefs();

// The functions of the Functions menu; each returns the engine's result.
int32_t NormalizeSelection();
int32_t ApplyChangeGain(int32_t gain);  // hundredths of a percent
int32_t SearchPeak(int32_t* peak24);    // peak in 24-bit right-aligned units
int32_t FadeInSelection();
int32_t FadeOutSelection();
int32_t SilenceSelection();
int32_t InvertSelection();
int32_t ReverseSelection();
int32_t AnalyseDcOffset();
// Redo of a sample function by its command type.
int32_t RunSampleFunction(int type);

struct DcStatistics {
  int64_t sum = 0;
  int64_t count = 0;
  int32_t maximum = INT32_MIN, minimum = INT32_MAX;
  int32_t fullScale = 0;
  int32_t positiveRuns = 0, negativeRuns = 0, longestPositive = 0, longestNegative = 0;
  int32_t run = 0, runSign = 0;
  int32_t offset = 0;
  int32_t overshoot = 0;  // how far removing the offset carries an extreme beyond full scale
};
// The analysis of the last AnalyseDcOffset (left, right).
const DcStatistics* LastDcStatistics();

// The edits' hooks into the engine (Part of the undo machinery).
int32_t CreateUndoCopy(SampleEditorState* state, uint8_t* file, bool oneChannel);
int32_t CheckUndoSpace(int32_t bytes);
int32_t RestoreFromUndo(SampleEditorState* state, uint8_t* file, bool oneChannel);
void ClearSampleUndo(int16_t reference);
void SetUndoMenuText(const char* command);
const char* UndoMenuText();
const char* RedoMenuText();
int ReportUndoFileError(int32_t error, bool isClipboard);
int16_t FileRefOf(const uint8_t* file);
