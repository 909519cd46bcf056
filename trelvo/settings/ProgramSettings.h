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
  COLORREF VideoBackground;  // the band of the video strip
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
  // Further profile values (read by LoadSettings, written back when changed).
  LONG TimeWindowRect[4];       // left, top, right, bottom
  LONG TransportWindowRect[4];
  LONG SmallMixerWindowRect[4];
  LONG ScrubbingMode;
  float ScrubbingSpeed;
  double ResaFaktor;
  LONG ResaDelta;
  LONG V8OnCardD;
  LONG PassSelect;
  float PreViewTime;
  LONG AutoSaveTime;
  LONG RecordWhilePlayOffset;
  LONG UndoFlags;
  LONG UndoFunctionFlags;
  LONG SourceDestTrackNumber;
  LONG NewVipSampleRateNumber;
  LONG VariableSpurenAnzahl;
  LONG NewVipLengthNumber;
  LONG CDAutoTimeOffset;
  LONG CDImportDriveIndex;
  LONG PreRollMillis;
  LONG VisualisationEnabled;
  LONG TransportFlags;
  LONG NewGridType;
  LONG CacheMem[4];  // 8, 16, 32 and 64 tracks
  LONG VIPTracksForBufferUse;
  float ZoomSetup1;
  LONG MouseModeP;
  LONG MaxBlockNumber;
  LONG AuxDevice1;
  LONG AuxDevice2;
  LONG UseWaveFormatQuery;
  LONG EnableLink;  // "ENABLE_CM"
  LONG CrossFadePrefFlags;
  LONG RecordHD;
  LONG SyncMidiIn;
  LONG SyncMidiOut;
  LONG SyncSMPTEIn;
  LONG SyncSMPTEOut;
  LONG SyncMediaIn;
  LONG SyncFlags;
  LONG SyncBPM;
  LONG SyncOutBPM;
  LONG SyncPreRollFrames;
  LONG SyncSMPTEOffset;
  LONG SyncSMPTEOffsetCorrection;
  double SyncFX;
  double SyncFX2;
  DWORD ProgramOptions;  // option bits 0x4 and 0x80 (the link with the sequencer)
  LONG ProcessingResolution;  // 1 16-bit integer, 2 32-bit float
  char TimeWindowFontName[32];
  char SessionDirectory[MAX_PATH];
  char ExternalProgramName1[MAX_PATH];
  char ExternalProgramName2[MAX_PATH];
  char MidiProjectName[MAX_PATH];
  char MidiDirectoryName[MAX_PATH];
  char OutputProjectName[MAX_PATH];
  char OutputDirectoryName[MAX_PATH];
  char VIPSkin[MAX_PATH];
  char MixerSkin[MAX_PATH];
  char TransportSkin[MAX_PATH];
  char NewWaveProjectName[MAX_PATH];
  char NewVipName[MAX_PATH];
};


extern ProgramSettings g_Settings;

// The program's run-time state word: 0x4 input monitoring wanted, 0x200
// monitoring to be reopened, 0x1000-0x8000 the window rules for new
// projects, 0x100000 a drag between windows is pending.
enum : DWORD { RTS_MONITORING_WANTED = 0x4, RTS_REOPEN_MONITORING = 0x200, RTS_DRAG_PENDING = 0x100000 };
extern DWORD g_RunTimeState;
