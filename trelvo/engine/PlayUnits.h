// Play units: one wave-out device in use by the editor with its ring of wave
// headers, its output buffers and the bookkeeping of the refill, the play
// clock and the driver library. All units live in one table of 67 records;
// the driver library reads the head of the first 64 directly.
#pragma once

#include <atomic>

#include "Vexio35/UnitRecords.h"
#include "host/base/Types.h"
#include "host/mm/Mmio.h"
#include "host/mm/MmSystem.h"
#include "trelvo/engine/SampleKernels.h"

struct ProjektInfo;
struct ProjectPlayWords;
struct VPointer;
class CAudioEffect;
struct AudioOutUnit;

constexpr int kPlayUnitCount = 67;      // 64 wave-out devices and 3 more
constexpr int kUnitBufferSlots = 10;    // buffers a unit can hold
constexpr LONG kWaveInstanceSize = 64;  // the size word of every WaveInstance
constexpr LONG kNoBufferFilled = 100;   // pu_CurrentBuffer while no buffer is being filled
constexpr LONG kBufferMargin = 1000;    // bytes behind every output and work buffer

// Unit states.
enum : DWORD {
  UNIT_CLOSED = 0,
  UNIT_OPEN = 256,
  UNIT_PRELOADED = UNIT_STATE_WAITING,  // 512
  UNIT_PLAYING = UNIT_STATE_RUNNING,    // 768
  UNIT_STOPPED = 1024,
  UNIT_RESET = 1280,
};

// Source kinds.
enum : LONG {
  SOURCE_RENDER = 1,       // the project render
  SOURCE_WAVE_FILE = 100,  // a wave file played directly
};

// End states.
enum : LONG { END_PLAYING = 0, END_RENDERED = 1, END_SENT = 2, END_RETURNED = 3 };

// pu_SpeedFlags.
enum : DWORD { SPEED_CHANGED_BY_SCRUB = 0x8 };

// Allocation classes.
enum : LONG { kUnitBufferClass = 13, kInstanceClass = 14, kTempBufferClass = 12 };

// One per buffer; its address is the wave header's user word.
struct WaveInstance {
  LONG wi_Size;  // 64
  WAVEHDR* wi_Header;
  LONG wi_SendWord;   // cleared before each send
  LONG wi_Position;   // render position of the buffer's first frame
  LONG wi_EndFlag;    // 1: this buffer carries the end of the data
  HWAVEOUT wi_Device;
  BYTE* wi_Data;
  AudioOutUnit* wi_Unit;
  SHORT wi_Index;
  LONG wi_State;      // 0 never sent, 1 written to the device, 2 returned
};

// A multi-output unit's ring entry (filled by the mix render).
struct OutputSlot {
  BYTE* os_Buffer;
  LONG os_Frames;
  LONG os_Position;
  DWORD os_Flags;  // bit 1 armed, bit 2 written
};

struct AudioOutUnit : AudioOutUnitHead {
  LONG pu_Index;  // position in the table
  WaveInstance* pu_Instances[kUnitBufferSlots];
  WAVEHDR* pu_Headers[kUnitBufferSlots];
  BYTE* pu_Buffers[kUnitBufferSlots];        // output buffers (class 13)
  BYTE* pu_RenderBuffers[kUnitBufferSlots];  // the same, as the render writes through them
  LONG pu_BufferBytes;                       // frames x channels x 2
  float* pu_MixBuffer;                       // the first shared float mix buffer
  LONG pu_MixBufferBytes;
  BYTE* pu_ConvBuffer;  // wave projects: the work buffer of the varispeed fill
  LONG pu_ConvBufferBytes;
  BYTE* pu_ChannelBuffers[2];  // shared per-channel buffers
  LONG pu_ChannelBufferBytes[2];
  LONG pu_BufferCount;
  LONG pu_Frames;
  LONG pu_Frames2;
  LONG pu_Bits;
  LONG pu_BytesPerSample;
  LONG pu_Channels;
  LONG pu_Rate;
  LONG pu_ProjectChannels;
  DWORD pu_ProjectFlags;
  ProjektInfo* pu_Project;
  LONG pu_InDevice;  // buffers written and not yet returned (interlocked)
  LONG pu_FirstChannel;
  LONG pu_EndChannel;
  LONG pu_StartPosition;
  LONG pu_RenderPosition;
  LONG pu_PlayEnd;
  LONG pu_CurrentBuffer;
  LONG pu_SourceKind;
  CAudioEffect* pu_Resampler;
  DWORD pu_SpeedFlags;
  double pu_LastSpeed;
  LONG pu_ShownWaiting;
  LONG pu_MaxWaiting;
  LONG pu_Underruns;
  LONG pu_EndState;
  BYTE* pu_RenderBuffer;
  LONG pu_RenderBufferBytes;
  DWORD pu_RefillStart;
  DWORD pu_PrevRefill;
  LONG pu_BufferMs;
  LONG pu_RefillCount;
  LONG pu_BusyMs;
  float pu_Load;
  LONG pu_OutputFormat;  // 0 16-bit
  ProjektInfo* pu_TakeProject;
  LONGLONG pu_FramesRendered;
  HMMIO pu_File;
  LONG pu_FileBytesLeft;
  LONG pu_FileWidth;  // 2 16-bit, 4 a float file played as 16-bit
  DWORD pu_PlayFlags;
  LONG pu_DeviceIndex;
  BYTE* pu_MultiBuffer;  // several output devices: eight stereo float outputs
  OutputSlot* pu_OutputSlots;

  // The buffer fill of wave projects.
  LONG pu_NextBuffer;
  LONG pu_FramesToRead;
  LONG pu_WriteOffset;     // frames placed in the channel buffers
  LONG pu_ReadPosition;
  LONG pu_SpanPosition;    // where the current pass began
  LONG pu_PlayedOffset;    // frames played since
  LONG pu_LoopStart;
  LONG pu_LoopEnd;
  LONG pu_EndReached;
  double pu_UnitSpeed;
  LONG pu_IgnoreSpeed;
  LONG pu_DirectionChange;  // the speed changed its sign
  LinearResampler pu_Resample;  // the varispeed stream of a wave project
  LONG pu_Peaks[2];         // of the buffer filled last
  VPointer* pu_Readers[2];  // held on the played channel records
  LONGLONG pu_ReaderAt[2];  // the sample each reader stands on (-1: unknown)
  BYTE* pu_DirectBuffer;    // channels read straight from their files
  LONG pu_DirectBufferBytes;
  ProjectPlayWords* pu_Words;
};

extern AudioOutUnit g_AudioOutUnits[kPlayUnitCount];

// The entries in use: the logical wave-out device count plus 3.
int GetUnitsInUse();
AudioOutUnit* GetAudioOutUnit(int index);

// The device-state word that the driver library marks while a close is pending.
extern DWORD g_DeviceStateWord;
// The engine's last played project.
extern ProjektInfo* g_LastPlayedProject;

// Settings of the wave devices: test the format before opening (1), and the
// synchronisation option word (bit 0x4000: the device pitches itself).
extern LONG g_UseWaveFormatQuery;
extern DWORD g_SyncOptionFlags;
enum : DWORD { SYNC_SEND_CLOCK = 0x100, SYNC_HARDWARE_PITCH = 0x4000 };

// Numbers the table (start-up).
void InitAudioOutUnits();

int OpenAudioOutUnit(AudioOutUnit* unit, ProjektInfo* project, LONG deviceIndex, HWND window);
int OpenPreviewUnit(AudioOutUnit* unit, LONG deviceIndex, HWND window, LONG channels, LONG bufferCount, LONG frames,
                    LONG rate, LONG sourceKind, ProjektInfo* project);
int OpenFilePlayUnit(AudioOutUnit* unit, LONG deviceIndex, HWND window, LONG channels, LONG bufferCount, LONG frames,
                     LONG rate, LONG sourceKind, ProjektInfo* project, LONG bitsPerSample, HMMIO file,
                     LONG byteCount);
int OpenWaveOutDevice(AudioOutUnit* unit);
int CreateUnitBuffers(AudioOutUnit* unit);
LONG InitUnitTiming(AudioOutUnit* unit);
LONG GetUnitBufferBytes(const AudioOutUnit* unit);

void CloseAudioOutUnit(AudioOutUnit* unit);
void CloseAllAudioOutUnits();
void StopAudioOutUnit(AudioOutUnit* unit);
void ResetAudioOutUnit(AudioOutUnit* unit);
void StopProjectUnits(ProjektInfo* project);
void ResetAllAudioOutUnits(ProjektInfo* project);
// A project that is going away: its units stop, a refill under way on the
// playback thread finishes, and no unit names the project afterwards.
void ForgetProjectInPlayUnits(ProjektInfo* project);

int AreUnitsDrained();
int IsPlaybackIdle();
// Whether a unit is still in its playing state (which can outlast the
// playing flag: a refill drops the flag when it sees a stop request).
int IsAnyUnitRunning();
int IsAnyUnitOpen();
LONG GetPlayPosition(ProjektInfo* project);
int AllUnitsAtEnd(ProjektInfo* project);
int IsProjectOutputUnit(ProjektInfo* project, int index);
// Whether unit `index` belongs to the project in the current unit mode.
int UnitBelongsToProject(ProjektInfo* project, int index);
void PumpOneMessage();

// The play buffer count of the settings, held to the unit's slots (1..10).
LONG PlayBufferCount();
// The sample width of a wave project's play unit on a device by the device
// width setting and the project's samples: 24 (packed) or 16.
LONG PlayUnitBits(const ProjektInfo* project);
// Frames per play buffer of a project's kind (8192 RAM, 16384 studio, ...).
LONG PlayBufferFrames(ProjektInfo* project);

// The buffers of a unit whose device has not yet returned them (interlocked).
inline LONG UnitBuffersInDevice(const AudioOutUnit* unit) {
  return __atomic_load_n(&unit->pu_InDevice, __ATOMIC_ACQUIRE);
}
