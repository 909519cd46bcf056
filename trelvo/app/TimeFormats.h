// Positions and lengths as text in the program's time units, and back.
// Every position is a sample count at the project's sample rate; the
// formatters write into a caller's buffer of at least 64 characters.
#pragma once

#include "host/base/Types.h"
#include "trelvo/app/NumberFormat.h"

struct ProjektInfo;

// Time unit codes (ProjektInfo::pi_TimeFormat).
enum : LONG {
  TF_SAMPLES = 1,
  TF_MILLISECONDS = 2,
  TF_BARS_BEATS = 6,
  TF_CD_MSF = 7,
  TF_SMPTE_MS = 9,
  TF_FEET_16MM = 10,
  TF_FEET_35MM = 11,
  TF_SMPTE_24 = 12,
  TF_SMPTE_25 = 13,
  TF_SMPTE_2997_DROP = 14,
  TF_SMPTE_2997 = 15,
  TF_SMPTE_30 = 16,
  TF_HMS = 17,
  TF_HM = 18,
};

// Flags of the SMPTE and bar functions.
enum : DWORD {
  TFF_DURATION = 0x1,   // a length: no SMPTE offset; bars and beats count from 0
  TFF_NO_FRAMES = 0x2,  // "hh:mm:ss"
};

// Dispatchers.
char* FormatPosition(ProjektInfo* project, LONG samples, char* out, DWORD flags, int withUnit);
char* FormatPositionAs(LONG unit, ProjektInfo* project, LONG samples, char* out, DWORD flags, int withUnit,
                       LONG rate);
LONG ParsePosition(ProjektInfo* project, const char* text, DWORD flags);
LONG ParsePositionSigned(ProjektInfo* project, const char* text, DWORD flags);
LONG ParsePositionAs(LONG unit, ProjektInfo* project, const char* text, DWORD flags, LONG rate);

// Per unit.
char* FormatSampleCount(LONG value, char* out);
char* FormatByteSize(LONGLONG bytes, char* out);
LONG ParseDigits(const char* text);
char* FormatMilliseconds(ProjektInfo* project, LONG samples, char* out, int withUnit);
char* FormatMillisecondsAtRate(LONG rate, LONG samples, char* out, int withUnit);
LONG ParseMilliseconds(ProjektInfo* project, const char* text);
LONG ParseMillisecondsAtRate(LONG rate, const char* text);
char* FormatBarsBeatsTicks(ProjektInfo* project, LONG samples, char* out, int fromZero, LONG rate);
LONG ParseBarsBeatsTicks(ProjektInfo* project, const char* text, int fromZero, LONG rate);
char* FormatSmpte(ProjektInfo* project, LONG samples, char* out, DWORD flags, LONG unit);
char* FormatSmpteCore(ProjektInfo* project, double samples, char* out, DWORD flags, LONG unit, LONG rate);
char* FormatSmpteTime(LONG rate, LONG samples, char* out, DWORD flags);
LONG ParseSmpteTime(LONG rate, const char* text, DWORD flags);
LONG ParseTimeText(ProjektInfo* project, const char* text, DWORD flags, LONG unit, LONG rate);
char* FormatCdTime(LONG rate, LONG samples, char* out);
char* FormatCdTimeOf(ProjektInfo* project, LONG samples, char* out);
LONG ParseCdTime(ProjektInfo* project, const char* text, LONG rate);
char* FormatFeetFrames(ProjektInfo* project, LONG samples, char* out, int is35mm, LONG rate);
LONG ParseFeetFrames(ProjektInfo* project, const char* text, int is35mm, LONG rate);

// Conversions.
LONG FramesPerSecond(LONG unit);
LONG FramesToSamples(ProjektInfo* project, LONG frames);
LONG MillisecondsToSamples(ProjektInfo* project, LONG ms);
LONG MillisecondsToSamplesExact(ProjektInfo* project, double ms);
LONG MillisecondsToSamplesAtRate(LONG rate, double ms);
LONG SamplesToMilliseconds(ProjektInfo* project, LONG samples);
LONG SamplesToMillisecondsExact(ProjektInfo* project, double samples);
LONG SamplesToMillisecondsAtRate(LONG rate, LONG samples);
double SamplesToMillisecondsReal(ProjektInfo* project, LONG samples);
double FeetFrameCount(LONG rate, LONG samples);
