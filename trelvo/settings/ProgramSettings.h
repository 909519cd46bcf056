// The program's settings: their built-in values are set by the settings-
// defaults step at start-up, then the profile's values replace many of them.
#pragma once

#include "host/base/Types.h"

struct ProgramSettings {
  // Folders, each ending in a separator.
  char TempFilePath[MAX_PATH];
  char NewVIPBaseDirectory[MAX_PATH];
  char ProjectFilesDirectory[MAX_PATH];
  char FTPDirectory[MAX_PATH];
  char ImportDirectory[MAX_PATH];
  char OpenWaveDirectory[MAX_PATH];
  char HDDirectory[MAX_PATH];
  char AltHDDirectory[MAX_PATH];
  char VipDirectory[MAX_PATH];
  char RamDirectory[MAX_PATH];
  char AltRamDirectory[MAX_PATH];
  char RecordDirectory[MAX_PATH];
  char MP3EncoderPath[MAX_PATH];
  // [Factors]
  LONG RamBuffer;
  LONG RealTimeBufferSize;
  LONG StudioBuffer;
  LONG TestBuffer;
  LONG RecordBuffer;
  LONG BufferNumber;
  LONG UndoLevels;
  LONG PhysicalUndoLevels;
  LONG FadeStartFaktor;
  LONG FadeEndFaktor;
  float NormFaktor;
  float NormFaktorHotKey;
  LONG ResaAlgorithmus;
  LONG HallAnteil;
  LONG HallDecay;
  LONG HallRaum;
  LONG EchoDelay;
  LONG EchoDecay;
  LONG LowPassCenter;
  LONG HighPassCenter;
  LONG BandPassCenter;
  LONG BandPassWidth;
  LONG RecordLengthTime;
  LONG RecordStartTime;
  LONG Spurenzahl;
  LONG DefaultVIPLength;
  DWORD NewVipFlags;
  LONG CDPauseInSamples;
  LONG VideoHeight;
  DWORD ObjectReplaceFlags;
  LONG ssb_ObjectMoveTimeInSamples0;
  LONG ssb_ObjectMoveTimeInSamples1;
  LONG CacheReadPageValue;
  LONG ObjectMode;
  DWORD Flags;
  DWORD Flags2;
  DWORD Flags3;
  DWORD Flags4;
  // [Special]
  LONG RecordDevice;
  LONG PlayDevice;
  DWORD ObjectDef1;
  DWORD ObjectDef2;
  LONG DrawModeDef2_1;
  LONG DrawModeDef2_2;
  LONG MoveThresholdMillis1;
  LONG MoveThresholdMillis2;
  LONG MouseModeOld;
  LONG MouseMode;
  LONG MouseModeWave;  // the second mouse mode of wave editing (1 at start)
  // [Record]
  LONG Record8Bit;
  LONG RecordMono;
  LONG RecordSamplingrate;
  // [Sync]
  LONG SyncSMPTEType;
  LONG DitherFlags;
  float DitherBits;
  // Values without a profile key.
  LONG SmpteFramesPerSecond;
  LONG RecordMode;
  double VideoSpeedFactor;
  LONG VideoFrameRate;
  LONG RangeManagerDefaults[2];
  LONG ObjectMoveTimes[5];
  LONG CrossfadeCurveWords[2];
  LONG MixOutputMode;
  LONG DitherEnabled;
  LONG RenderWord;
  LONG ShortcutEditorWords[2];
  LONG FactorWord;
  LONG TimeDisplayRows[4];
  LONG TimeEditMaps[4][5];
  LONG PageLimitCopy;  // the page limit as the settings dialogs see it
  LONG Mp3Overview;    // build overview data of MP3 sources in the background
};

extern ProgramSettings g_Settings;
