// Shared types of the multimedia services: result codes, callback kinds and
// messages, the wave format, wave and MIDI headers, time records and the
// device capability records.
//
// Values are the platform's. Headers and time records keep the platform's
// field order with native pointer sizes; instance and message parameters of
// callbacks are pointer-sized.
#pragma once

#include "host/base/Types.h"

// General, wave, MIDI and mmio codes all travel in this one type, so a new code must not reuse a
// number from another group; mmioAscend, for example, returns both MMSYSERR_ and MMIOERR_ codes.
typedef UINT MMRESULT;
typedef UINT MMVERSION;

// The handle kinds must stay distinct types: the Deliver overloads of CallbackTarget differ in
// nothing but the type of their first parameter.
HOST_DECLARE_HANDLE(HWAVEOUT);
HOST_DECLARE_HANDLE(HWAVEIN);
HOST_DECLARE_HANDLE(HMIDIOUT);
HOST_DECLARE_HANDLE(HMIDIIN);
HOST_DECLARE_HANDLE(HDRVR);
typedef HWAVEOUT* LPHWAVEOUT;
typedef HWAVEIN* LPHWAVEIN;
typedef HMIDIOUT* LPHMIDIOUT;
typedef HMIDIIN* LPHMIDIIN;

// ---- Result codes ------------------------------------------------------------

#define MMSYSERR_BASE 0
// Success has to stay zero, because callers test a result as a plain condition, as mmioAdvance
// does with the result of TakeInfo.
#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_NOTENABLED 3
#define MMSYSERR_ALLOCATED 4
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_BADERRNUM 9
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define MMSYSERR_HANDLEBUSY 12
#define MMSYSERR_LASTERROR 21

// Wave codes start at 32 and MIDI codes at 64, so neither range meets the general codes, which end
// at 21.
#define WAVERR_BASE 32
#define WAVERR_BADFORMAT 32
#define WAVERR_STILLPLAYING 33
#define WAVERR_UNPREPARED 34
#define WAVERR_SYNC 35
#define WAVERR_LASTERROR 35

#define MIDIERR_BASE 64
#define MIDIERR_UNPREPARED 64
#define MIDIERR_STILLPLAYING 65
#define MIDIERR_NOMAP 66
#define MIDIERR_NOTREADY 67
#define MIDIERR_NODEVICE 68
#define MIDIERR_INVALIDSETUP 69
#define MIDIERR_BADOPENMODE 70
// The range ends at 71, one above the highest code named here, and matches the 64 to 71 for which
// ErrorText has MIDI texts.
#define MIDIERR_LASTERROR 71

#define TIMERR_BASE 96
#define TIMERR_NOERROR 0
// Timer failures count from TIMERR_BASE (96 + 1 = 97, 96 + 33 = 129), while timer success is the
// common zero and not the base.
#define TIMERR_NOCANDO 97
#define TIMERR_STRUCT 129

#define MAXERRORLENGTH 256
// The size includes the terminating null, so a device name has at most 31 characters. It fixes the
// layout of the capability records below, and SetCapsName accepts only arrays of exactly this
// length.
#define MAXPNAMELEN 32

// ---- Callbacks ---------------------------------------------------------------

#define CALLBACK_TYPEMASK 0x00070000L
// The kinds are values, not independent bits, so mask with CALLBACK_TYPEMASK and compare for
// equality. CALLBACK_FUNCTION (0x30000) contains the bits of both CALLBACK_WINDOW and
// CALLBACK_TASK, and a test for the window bit alone would take a function for a window.
#define CALLBACK_NULL 0x00000000L
#define CALLBACK_WINDOW 0x00010000L
#define CALLBACK_TASK 0x00020000L
#define CALLBACK_THREAD CALLBACK_TASK
#define CALLBACK_FUNCTION 0x00030000L
#define CALLBACK_EVENT 0x00050000L

// Device callbacks: (handle, message, instance, parameter 1, parameter 2).
typedef void(CALLBACK* DRVCALLBACK)(HDRVR device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                    DWORD_PTR param2);
typedef DRVCALLBACK LPDRVCALLBACK;
// Identical to DRVCALLBACK as a type, so the compiler does not tell a wave callback from a MIDI
// one; the device that was opened decides which messages arrive.
typedef void(CALLBACK* LPWAVECALLBACK)(HDRVR device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                       DWORD_PTR param2);
typedef void(CALLBACK* LPMIDICALLBACK)(HDRVR device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                       DWORD_PTR param2);

// Messages of the device callbacks, also posted to windows and threads.
#define MM_WOM_OPEN 0x3BB
// Numbers are unique across wave and MIDI, in and out, so one window or thread can receive the
// messages of several devices and tell them apart by number alone.
#define MM_WOM_CLOSE 0x3BC
#define MM_WOM_DONE 0x3BD
#define MM_WIM_OPEN 0x3BE
#define MM_WIM_CLOSE 0x3BF
#define MM_WIM_DATA 0x3C0
#define MM_MIM_OPEN 0x3C1
#define MM_MIM_CLOSE 0x3C2
#define MM_MIM_DATA 0x3C3
#define MM_MIM_LONGDATA 0x3C4
#define MM_MIM_ERROR 0x3C5
#define MM_MIM_LONGERROR 0x3C6
#define MM_MOM_OPEN 0x3C7
#define MM_MOM_CLOSE 0x3C8
#define MM_MOM_DONE 0x3C9
#define MM_MIM_MOREDATA 0x3CC

// The short names are the same numbers as the MM_ ones, so a callback function and a window see
// equal values for the same event.
#define WOM_OPEN MM_WOM_OPEN
#define WOM_CLOSE MM_WOM_CLOSE
#define WOM_DONE MM_WOM_DONE
#define WIM_OPEN MM_WIM_OPEN
#define WIM_CLOSE MM_WIM_CLOSE
#define WIM_DATA MM_WIM_DATA
#define MIM_OPEN MM_MIM_OPEN
#define MIM_CLOSE MM_MIM_CLOSE
#define MIM_DATA MM_MIM_DATA
#define MIM_LONGDATA MM_MIM_LONGDATA
#define MIM_ERROR MM_MIM_ERROR
#define MIM_LONGERROR MM_MIM_LONGERROR
#define MIM_MOREDATA MM_MIM_MOREDATA
#define MOM_OPEN MM_MOM_OPEN
#define MOM_CLOSE MM_MOM_CLOSE
#define MOM_DONE MM_MOM_DONE

// ---- Wave formats and headers --------------------------------------------------

#define WAVE_MAPPER ((UINT)-1)

// Open flags.
#define WAVE_FORMAT_QUERY 0x0001
// Open flags stay in the low 16 bits and the callback kind in bits 16 to 18, which lets one DWORD
// carry both: 0x00030001 is a format query with a function callback.
#define WAVE_ALLOWSYNC 0x0002
#define WAVE_MAPPED 0x0004
#define WAVE_FORMAT_DIRECT 0x0008

#define WAVE_FORMAT_PCM 1
#define WAVE_FORMAT_IEEE_FLOAT 3

// The format record is packed as on the platform (18 bytes); cbSize counts
// extra bytes after it.
#pragma pack(push, 1)
typedef struct tWAVEFORMATEX {
  // Fields add up to 2+2+4+4+2+2+2 = 18 bytes. Without the packing the DWORD alignment would round
  // the record up to 20, and format data laid out for 18 bytes would no longer match it.
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  // Bytes of one frame over all channels: 16-bit stereo gives 2 x 2 = 4, and at 44100 Hz
  // nAvgBytesPerSec is then 176400.
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
} WAVEFORMATEX, *PWAVEFORMATEX, *LPWAVEFORMATEX;
#pragma pack(pop)
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;

// dwUser belongs to the caller; lpNext and reserved belong to the device.
typedef struct wavehdr_tag {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  struct wavehdr_tag* lpNext;
  DWORD_PTR reserved;
} WAVEHDR, *PWAVEHDR, *LPWAVEHDR;

#define WHDR_DONE 0x00000001
#define WHDR_PREPARED 0x00000002
#define WHDR_BEGINLOOP 0x00000004
#define WHDR_ENDLOOP 0x00000008
#define WHDR_INQUEUE 0x00000010

// dwFormats bits of the capability records: rate (11.025, 22.05, 44.1, 48,
// 96 kHz), mono or stereo, 8 or 16 bits.
#define WAVE_INVALIDFORMAT 0x00000000
// Each rate takes four bits in the order mono 8, stereo 8, mono 16, stereo 16. For 44.1 kHz, the
// third rate, 16-bit stereo is bit 2 x 4 + 3 = 11, which is 0x800.
#define WAVE_FORMAT_1M08 0x00000001
#define WAVE_FORMAT_1S08 0x00000002
#define WAVE_FORMAT_1M16 0x00000004
#define WAVE_FORMAT_1S16 0x00000008
#define WAVE_FORMAT_2M08 0x00000010
#define WAVE_FORMAT_2S08 0x00000020
#define WAVE_FORMAT_2M16 0x00000040
#define WAVE_FORMAT_2S16 0x00000080
#define WAVE_FORMAT_4M08 0x00000100
#define WAVE_FORMAT_4S08 0x00000200
#define WAVE_FORMAT_4M16 0x00000400
#define WAVE_FORMAT_4S16 0x00000800
#define WAVE_FORMAT_48M08 0x00001000
#define WAVE_FORMAT_48S08 0x00002000
#define WAVE_FORMAT_48M16 0x00004000
#define WAVE_FORMAT_48S16 0x00008000
#define WAVE_FORMAT_96M08 0x00010000
#define WAVE_FORMAT_96S08 0x00020000
#define WAVE_FORMAT_96M16 0x00040000
#define WAVE_FORMAT_96S16 0x00080000

// dwSupport bits of WAVEOUTCAPS.
#define WAVECAPS_PITCH 0x0001
#define WAVECAPS_PLAYBACKRATE 0x0002
#define WAVECAPS_VOLUME 0x0004
#define WAVECAPS_LRVOLUME 0x0008
#define WAVECAPS_SYNC 0x0010
#define WAVECAPS_SAMPLEACCURATE 0x0020

// CopyCaps may copy only the leading bytes when the caller passes a smaller size, so field order
// matters and a new field belongs at the end.
typedef struct tagWAVEOUTCAPSA {
  WORD wMid;
  WORD wPid;
  MMVERSION vDriverVersion;
  CHAR szPname[MAXPNAMELEN];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
  DWORD dwSupport;
} WAVEOUTCAPS, WAVEOUTCAPSA, *LPWAVEOUTCAPS, *LPWAVEOUTCAPSA;

typedef struct tagWAVEINCAPSA {
  WORD wMid;
  WORD wPid;
  MMVERSION vDriverVersion;
  CHAR szPname[MAXPNAMELEN];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
} WAVEINCAPS, WAVEINCAPSA, *LPWAVEINCAPS, *LPWAVEINCAPSA;

// ---- MIDI --------------------------------------------------------------------

#define MIDI_MAPPER ((UINT)-1)
// Open flag of midiInOpen: status messages (MIM_MOREDATA) may be sent.
#define MIDI_IO_STATUS 0x00000020L

// Starts like WAVEHDR but has no dwLoops, and carries dwOffset and more reserved words at the end,
// so one header type must not be cast to the other.
typedef struct midihdr_tag {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  struct midihdr_tag* lpNext;
  DWORD_PTR reserved;
  DWORD dwOffset;
  DWORD_PTR dwReserved[8];
} MIDIHDR, *PMIDIHDR, *LPMIDIHDR;

#define MHDR_DONE 0x00000001
#define MHDR_PREPARED 0x00000002
// Differs from WHDR_INQUEUE (0x10): the value 4 means WHDR_BEGINLOOP in a wave header. Only the
// done and prepared bits agree between the two sets.
#define MHDR_INQUEUE 0x00000004
#define MHDR_ISSTRM 0x00000008

#define MOD_MIDIPORT 1
#define MOD_SYNTH 2

typedef struct tagMIDIOUTCAPSA {
  WORD wMid;
  WORD wPid;
  MMVERSION vDriverVersion;
  CHAR szPname[MAXPNAMELEN];
  WORD wTechnology;
  WORD wVoices;
  WORD wNotes;
  WORD wChannelMask;
  DWORD dwSupport;
} MIDIOUTCAPS, MIDIOUTCAPSA, *LPMIDIOUTCAPS, *LPMIDIOUTCAPSA;

typedef struct tagMIDIINCAPSA {
  WORD wMid;
  WORD wPid;
  MMVERSION vDriverVersion;
  CHAR szPname[MAXPNAMELEN];
  DWORD dwSupport;
} MIDIINCAPS, MIDIINCAPSA, *LPMIDIINCAPS, *LPMIDIINCAPSA;

// ---- Time records ----------------------------------------------------------------

#define TIME_MS 0x0001
#define TIME_SAMPLES 0x0002
#define TIME_BYTES 0x0004
#define TIME_SMPTE 0x0008
#define TIME_MIDI 0x0010
#define TIME_TICKS 0x0020

typedef struct mmtime_tag {
  // Holds one TIME_ value that tells which member of the union is meant; ms, sample, cb and ticks
  // occupy the same four bytes, so reading the wrong one gives a plausible but false number.
  UINT wType;
  union {
    DWORD ms;
    DWORD sample;
    DWORD cb;
    DWORD ticks;
    struct {
      BYTE hour;
      BYTE min;
      BYTE sec;
      BYTE frame;
      BYTE fps;
      BYTE dummy;
      // Fills the six bytes above up to eight, which is also the size of the union.
      BYTE pad[2];
    } smpte;
    struct {
      DWORD songptrpos;
    } midi;
  } u;
} MMTIME, *PMMTIME, *LPMMTIME;

// Manufacturer id of devices that no maker registered.
#define MM_UNMAPPED 0xFFFF
