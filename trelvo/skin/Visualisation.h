// The visualisation's sample side: the two collectors (playback and record)
// that take blocks of the play and record buffers, keep per-channel level
// statistics, a copy of the latest samples for the scopes and a windowed,
// transformed block for the spectra; the band analysis of the logarithmic
// spectrum; and the passes that feed the open windows on the main thread.
//
// The playback thread touches this only through NoteOsciBufferSent (which
// buffer became audible, when), GetVisualizedDeviceIndex and IsOsciRmsShown:
// single words, written and read whole.
#pragma once

#include "host/base/Types.h"
#include "trelvo/skin/OsciWindows.h"

struct AudioOutUnit;
struct AudioInUnit;
struct ProjektInfo;
struct OsciDisplay;

// Levels are magnitudes on a 16-bit scale (32768 full scale), times ms.
struct OsciChannelStats {
  float peak;
  LONG peakTime;
  float lastMax;
  float runningMax;
  float hold;
  LONG holdTime;
  float holdBase;
  float overallMax;
  float rms;
  LONG rmsTime;
  float smoothedRms;
  LONG smoothingTime;
  float averageRms;
  double sumSquares;
  float rmsSum;
  LONG windowStart;
  LONG rmsCount;
  LONG sampleCount;
  LONG overCount;
  LONG fullScaleRun;
};

constexpr LONG kOsciScopeValues = 4096;  // interleaved left and right
constexpr LONG kOsciChannels = 2;

struct OsciCollector {
  LONG kind;  // 1 playback, 2 record
  OsciChannelStats stats[kOsciChannels];
  LONG channels;
  SHORT scope[kOsciScopeValues];
  LONG scopeFrames;
  // Magnitudes of bins 0..N/2 after a transform; two more floats for the
  // packed spectrum of the largest size.
  alignas(64) float transform[4096 + 2];
  LONG transformCapacity;  // 2048 playback, 4096 record
  LONG lastAnalysis;       // ms, 0 = none yet
  LONG N;
};

enum : LONG { OSCI_KIND_PLAYBACK = 1, OSCI_KIND_RECORD = 2 };
enum : LONG { OSCI_FORMAT_16 = 0, OSCI_FORMAT_24 = 8 };

OsciCollector* GetOsciCollector(LONG kind);
void ResetOsciCollector(OsciCollector* collector, bool full);
// One measured block of a channel; `now` < 0 reads the clock.
void UpdateChannelLevel(OsciCollector* collector, LONG channel, LONG peak, double sumOfSquares, LONG samples,
                        LONG now = -1);
// The time-based fall of every channel; without settings the collector's
// first record of its kind.
void DecayChannelLevels(OsciCollector* collector, LONG now, const OsciSettings* settings);
// One block of a play or record buffer: format 0 is 16-bit stereo, 8 is
// 24-bit stereo (little-endian).
void FeedOsciCollector(OsciCollector* collector, const BYTE* data, LONG frames, LONG byteOffset, LONG format,
                       bool wantScope, bool wantSpectrum, bool wantLevels, const OsciSettings* settings);

// The centre frequency of band i of b bands.
double OsciBandFrequency(LONG band, LONG bands);
// The logarithmic band analysis of a display from its collector's
// magnitudes; the holds follow unless the settings switch them off.
void AnalyseBands(OsciDisplay* display, LONG N, double factor, LONG now = -1);
void UpdateBandHolds(OsciDisplay* display, LONG now = -1);
// exp(-(now - last analysis) / decay), 0.9 when no time passed; stores now.
double OsciDecayFactor(OsciCollector* collector, const OsciSettings& settings, LONG now);

// Feeds one window's collector and analysis from a block (see the passes).
void FeedOsciWindow(OsciDisplay* display, const BYTE* data, LONG frames, LONG offset, LONG format, LONG now,
                    int scopeUsers, int spectrumUsers);

// The playback pass of the main frame's timer, with the active play unit.
void FeedPlaybackOsci(AudioOutUnit* unit, ProjektInfo* project);
// The record pass for one filled wave-in buffer of a record unit.
void FeedRecordOsci(AudioInUnit* unit, const BYTE* data, LONG bytes);
// The mix engine's level report for the visualised output.
void FeedOsciEngineLevels(LONG peakLeft, LONG peakRight, double sumSquaresLeft, double sumSquaresRight, LONG samples);

// The buffer tracking of the playback thread: -2 when a unit opens, then the
// index of every buffer just filled.
void NoteOsciBufferSent(LONG index);
// The buffer taken to be audible (-1 none) and when it started.
LONG GetNotedOsciBuffer();
DWORD GetNotedOsciBufferTime();

// The output device the playback visualisation follows (-1: the master,
// the active play unit). Setting it resets the playback side fully.
void SetVisualizedDevice(LONG index);
LONG GetVisualizedDeviceIndex();

// Resets of a kind's collector and its windows (not the spectrograms).
void ResetPlaybackOsci(bool full, bool onlyLast);
void ResetRecordOsci(bool full, bool onlyLast);
void ResetLastOsciKind(bool full, bool onlyLast);
// The engine's reset at a jump or a stop.
void ResetVisualisation(LONG position, LONG flag);
LONG GetVisualisationResets();

// No visualisation follows a project by index.
LONG GetVisualizedProjectIndex();
// Whether a playback peak meter shows RMS (kept by the main thread).
bool IsOsciRmsShown();
void SetOsciRmsShown(bool shown);
