/*
 * Opens, stops, resets and closes the play units, the records in g_AudioOutUnits that tie a
 * project to a wave output device and the buffers played through it. An open clears the record,
 * fills in channels, format and rate, opens the device, and then sizes and allocates the buffers,
 * since each step reads fields set by the one before. A unit without a device (index -1) gets
 * buffers but no wave headers. Closing runs the other way: stop, unprepare, close the device, and
 * only then free memory. The float mix and channel buffers are shared by all units through counted
 * slots, and the wait loops pump window messages while the devices hand their buffers back.
 */
#include "trelvo/engine/PlayUnits.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Vexio35/Vexio35.h"
#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/kernel/Threads.h"
#include "host/mm/WaveOut.h"
#include "host/user/MessageBox.h"
#include "host/user/MessageQueue.h"
#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/dsp/PlayBuffer.h"
#include "trelvo/engine/FloatOutput.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/PlaybackThread.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/settings/CrashLog.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

AudioOutUnit g_AudioOutUnits[kPlayUnitCount];
// DLLwaveOutClose receives the address of this word, and CloseAllAudioOutUnits polls its closing
// bit with an atomic load, because the word can change outside the polling loop.
DWORD g_DeviceStateWord = 0;
ProjektInfo* g_LastPlayedProject = nullptr;
LONG g_UseWaveFormatQuery = 1;
DWORD g_SyncOptionFlags = 0;

namespace {

constexpr const char* kSource = "PLAY";
constexpr UINT kCannotPlayFormat = 21230;
constexpr UINT kCannotOpenDevice = 21359;
constexpr UINT kCannotCloseDevice = 21358;
constexpr UINT kBoxType = MB_OK | MB_ICONEXCLAMATION;
// Keeps the size arithmetic within a 32-bit LONG: at this limit the multi-output buffer takes
// 4194304 * 64 = 268435456 bytes.
constexpr LONG kMaxFramesPerBuffer = 0x400000;
constexpr LONG kMultiOutputBytesPerFrame = 64;  // eight stereo float outputs
constexpr int kOutputSlotCount = 64;

// The float buffers that every unit shares: two mix buffers and two
// per-channel buffers. They are owned here, not by the units: a unit only
// borrows a slot, and the slots are freed when the last unit that borrowed
// them closes.
struct SharedBuffer {
  BYTE* memory = nullptr;
  // The size the slot was really allocated with, which can exceed what a later borrower asked for;
  // MyGlobalFree is given this value.
  LONG bytes = 0;
  int users = 0;
};
SharedBuffer gMixSlots[2];
SharedBuffer gChannelSlots[2];

// Lends the slot's memory and counts the borrower. The first borrower allocates, a smaller or
// equal request shares the same block, and a larger one reallocates only while nobody holds the
// slot. Null means that nothing was borrowed and the count is unchanged, so the caller must not
// return it.
BYTE* BorrowShared(SharedBuffer& slot, LONG bytes) {
  if (!slot.memory) {
    slot.memory = static_cast<BYTE*>(MyGlobalAlloc(bytes, kUnitBufferClass, 0));
    if (!slot.memory) return nullptr;
    slot.bytes = bytes;
  } else if (slot.bytes < bytes) {
    // Units of one playback share one buffer size; a larger one cannot use
    // a slot that another unit still reads.
    if (slot.users > 0) return nullptr;
    MyGlobalFree(slot.memory, slot.bytes, kUnitBufferClass);
    slot.memory = static_cast<BYTE*>(MyGlobalAlloc(bytes, kUnitBufferClass, 0));
    if (!slot.memory) {
      slot.bytes = 0;
      return nullptr;
    }
    slot.bytes = bytes;
  }
  ++slot.users;
  return slot.memory;
}

// Gives up one borrow and frees the block with the last one. A null or foreign pointer is ignored,
// so a unit whose opening failed halfway can return all its slots without upsetting the count.
void ReturnShared(SharedBuffer& slot, const void* borrowed) {
  if (!borrowed || borrowed != slot.memory) return;
  if (--slot.users > 0) return;
  slot.users = 0;
  MyGlobalFree(slot.memory, slot.bytes, kUnitBufferClass);
  slot.memory = nullptr;
  slot.bytes = 0;
}

// Takes the pointer by reference and nulls it, so a second release of the same buffer does
// nothing. The caller must pass the size used at allocation.
void FreeClassBuffer(BYTE*& buffer, LONG bytes, LONG memType) {
  if (buffer) MyGlobalFree(buffer, bytes, memType);
  buffer = nullptr;
}

std::string ErrorText(MMRESULT error) {
  char text[MAXERRORLENGTH] = {};
  if (waveOutGetErrorText(error, text, sizeof text) != MMSYSERR_NOERROR) host::CopyBounded(text, sizeof text, "?");
  return text;
}

std::string DeviceName(UINT deviceNumber) {
  WAVEOUTCAPS caps{};
  if (waveOutGetDevCaps(deviceNumber, &caps, sizeof caps) != MMSYSERR_NOERROR) return "";
  // Forces a terminator into the last place, so the conversion to a string cannot run past the
  // array.
  caps.szPname[MAXPNAMELEN - 1] = '\0';
  return caps.szPname;
}

// The text resource serves as the format string: with withName it must take the device name and
// then the reason, otherwise the reason alone. The flag therefore has to match the resource
// passed.
void ShowDeviceBox(UINT textId, const std::string& name, const std::string& reason, bool withName) {
  char format[kResStringSize];
  LoadResString(textId, format, sizeof format);
  std::string text = withName ? host::Format(format, name.c_str(), reason.c_str()) : host::Format(format, reason.c_str());
  MessageBoxText(text.c_str(), kBoxType);
}

bool ProjectIsOpen(const ProjektInfo* p) { return p && (IsValidWaveProject(p) || IsValidVip(p)); }

// The wave projects whose samples come from disk use the large buffers.
bool ProjectReadsFromDiskFirstChannel(ProjektInfo* p) {
  // The first channel alone decides for the whole project; a project without channels counts as
  // not read from disk.
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  return si && !(si->si_Flags & SI_RAM);
}

// MIDI Stop on port 0 while MIDI clock goes out.
void SendMidiStop() { SendClockStop(); }

// Walks the channel list from its head, counting from 0; an index past the end gives null.
SampleInfo* ChannelAt(ProjektInfo* p, LONG index) {
  LONG i = 0;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels); si; si = NextEntry(si), ++i)
    if (i == index) return si;
  return nullptr;
}

// Frames per buffer for a project's unit.
LONG ProjectBufferFrames(ProjektInfo* p) {
  // Mouse tracking comes before the project type, so even a PROJECT_VIP project uses TestBuffer
  // while it is on.
  if (IsViewMouseTracking()) return g_Settings.TestBuffer;
  if (p->pi_Type == PROJECT_VIP) return g_Settings.StudioBuffer;
  return ProjectReadsFromDiskFirstChannel(p) ? g_Settings.TestBuffer : g_Settings.RamBuffer;
}

// Clears a closed unit for a new opening; its index and its sync mark (set
// by the caller before the opening) stay.
void ClearUnitRecord(AudioOutUnit* unit) {
  // Both fields are saved because the memset wipes the whole record. It also drops every pointer
  // in it, so the unit's memory must have been released before.
  const LONG index = unit->pu_Index;
  const LONG sync = unit->pu_SyncUnit;
  std::memset(static_cast<void*>(unit), 0, sizeof *unit);
  unit->pu_Index = index;
  unit->pu_SyncUnit = sync;
  // Zero is a valid device, position and reader offset, so "none" has to be written as -1 after
  // the clearing.
  unit->pu_Device = -1;
  unit->pu_PlayPosition = -1;
  unit->pu_CurrentBuffer = kNoBufferFilled;
  unit->pu_ReaderAt[0] = unit->pu_ReaderAt[1] = -1;
}

// The readers and work buffers of a wave project's unit. The page pool is
// filled up to its limit here, so that the refill reuses pages instead of
// allocating them.
int PrepareWaveReaders(AudioOutUnit* unit) {
  ProjektInfo* p = unit->pu_Project;
  if (g_GlobalInfo)
    while (g_GlobalInfo->gi_PageCount < g_GlobalInfo->gi_PageLimit)
      if (!PageMemory(0)) break;
  // The unit serves at most two channels, in the half-open range from pu_FirstChannel to
  // pu_EndChannel; a mono project leaves the second reader null.
  for (int i = 0; i < 2; ++i) {
    LONG index = unit->pu_FirstChannel + i;
    if (index >= unit->pu_EndChannel) break;
    SampleInfo* si = ChannelAt(p, index);
    // An empty or absent channel is no error: its reader stays null and its offset -1, and the
    // opening goes on.
    if (!si || si->si_Length <= 0) continue;
    unit->pu_Readers[i] = CreatePointer(si, 0, 0, kSource, __LINE__, 0);
    if (!unit->pu_Readers[i]) return 0;
    unit->pu_ReaderAt[i] = 0;
    // A channel read straight from its file goes through a buffer of its own.
    if (si->si_Flags2 & SF2_DIRECT_READ) {
      // Room for two buffers of frames plus a few spare, as a varispeed fill can need twice the
      // input. With 8192 frames of 16-bit stereo this is (16384 + 4) * 2 * 2 + 2048 = 67600 bytes.
      LONG bytes = (2 * unit->pu_Frames + 4) * (si->si_Channels > 0 ? si->si_Channels : 1) *
                       (si->si_BytesPerSample > 0 ? si->si_BytesPerSample : 2) +
                   2048;
      // Both channels share this one buffer, so it only grows: the second channel replaces it when
      // it needs more than the first did.
      if (bytes > unit->pu_DirectBufferBytes) {
        FreeClassBuffer(unit->pu_DirectBuffer, unit->pu_DirectBufferBytes, kUnitBufferClass);
        unit->pu_DirectBuffer = static_cast<BYTE*>(MyGlobalAlloc(bytes, kUnitBufferClass, 0));
        if (!unit->pu_DirectBuffer) return 0;
        unit->pu_DirectBufferBytes = bytes;
      }
    }
  }
  return 1;
}

// Allocates the unit's own render buffer and borrows the shared slots. On failure it returns 0 and
// leaves what it already got in the record, so the caller must close the unit to release it.
int AllocateRenderBuffers(AudioOutUnit* unit) {
  // Eight bytes per frame are two 32-bit floats, whatever the channel count of the device.
  const LONG floatBytes = unit->pu_Frames * 8 + kBufferMargin;
  // A packed 24-bit unit's channel buffers hold two buffers of stereo
  // frames of 6 bytes (a varispeed fill at twice the speed).
  const LONG channelBytes = unit->pu_Frames * (unit->pu_OutputFormat == OUTPUT_PCM24 ? 12 : 8);
  for (int i = 0; i < 2; ++i) {
    if (unit->pu_FirstChannel + i >= unit->pu_EndChannel) break;
    unit->pu_ChannelBuffers[i] = BorrowShared(gChannelSlots[i], channelBytes + kBufferMargin);
    if (!unit->pu_ChannelBuffers[i]) return 0;
    // The recorded size leaves out kBufferMargin, so code that goes by it stays clear of the spare
    // bytes at the end.
    unit->pu_ChannelBufferBytes[i] = channelBytes;
  }
  unit->pu_RenderBufferBytes = unit->pu_Frames * 8;
  unit->pu_RenderBuffer = static_cast<BYTE*>(MyGlobalAlloc(floatBytes, kUnitBufferClass, 0));
  if (!unit->pu_RenderBuffer) return 0;
  ProjektInfo* p = unit->pu_Project;
  if (p && p->pi_Type == PROJECT_VIP && GetProjectOutputCount(p) > 1) {
    unit->pu_MultiBuffer =
        static_cast<BYTE*>(MyGlobalAlloc(unit->pu_Frames * kMultiOutputBytesPerFrame, kUnitBufferClass, 0));
    // This table comes from calloc and must go back through std::free, unlike the buffers around
    // it, which belong to MyGlobalFree.
    unit->pu_OutputSlots = static_cast<OutputSlot*>(std::calloc(kOutputSlotCount, sizeof(OutputSlot)));
    if (!unit->pu_MultiBuffer || !unit->pu_OutputSlots) return 0;
  }
  BYTE* mix0 = BorrowShared(gMixSlots[0], floatBytes);
  if (!mix0) return 0;
  unit->pu_MixBuffer = reinterpret_cast<float*>(mix0);
  unit->pu_MixBufferBytes = unit->pu_Frames * 8;
  // The second mix buffer is borrowed with the first; the unit reaches it
  // through the shared slot.
  if (!BorrowShared(gMixSlots[1], floatBytes)) {
    // The first slot is handed back here and pu_MixBuffer cleared, because ReleaseUnitMemory takes
    // a set pu_MixBuffer to mean that both mix slots were borrowed.
    ReturnShared(gMixSlots[0], mix0);
    unit->pu_MixBuffer = nullptr;
    return 0;
  }
  return 1;
}

// Frees whatever the record holds and nulls it, so it serves complete, half-opened and already
// released units alike. It recomputes sizes from pu_Frames and pu_BufferBytes, which must
// therefore still have their values from the opening.
void ReleaseUnitMemory(AudioOutUnit* unit, bool projectStillOpen) {
  // Goes through all slots and not just pu_BufferCount; the unused ones are null and are passed
  // over.
  for (int i = 0; i < kUnitBufferSlots; ++i) {
    if (unit->pu_Headers[i]) std::free(unit->pu_Headers[i]);
    unit->pu_Headers[i] = nullptr;
    if (unit->pu_Instances[i]) MyGlobalFree(unit->pu_Instances[i], sizeof(WaveInstance), kInstanceClass);
    unit->pu_Instances[i] = nullptr;
    FreeClassBuffer(unit->pu_Buffers[i], GetUnitBufferBytes(unit) + kBufferMargin, kUnitBufferClass);
    unit->pu_RenderBuffers[i] = nullptr;
  }
  if (unit->pu_MixBuffer) {
    // The unit keeps no pointer to the second mix buffer, so the slot's own address is passed to
    // satisfy the check in ReturnShared.
    ReturnShared(gMixSlots[1], gMixSlots[1].memory);
    ReturnShared(gMixSlots[0], unit->pu_MixBuffer);
    unit->pu_MixBuffer = nullptr;
  }
  for (int i = 0; i < 2; ++i) {
    ReturnShared(gChannelSlots[i], unit->pu_ChannelBuffers[i]);
    unit->pu_ChannelBuffers[i] = nullptr;
  }
  FreeClassBuffer(unit->pu_RenderBuffer, unit->pu_Frames * 8 + kBufferMargin, kUnitBufferClass);
  FreeClassBuffer(unit->pu_MultiBuffer, unit->pu_Frames * kMultiOutputBytesPerFrame, kUnitBufferClass);
  if (unit->pu_OutputSlots) std::free(unit->pu_OutputSlots);
  unit->pu_OutputSlots = nullptr;
  FreeClassBuffer(unit->pu_ConvBuffer, unit->pu_ConvBufferBytes, kUnitBufferClass);
  unit->pu_ConvBufferBytes = 0;
  FreeClassBuffer(unit->pu_DirectBuffer, unit->pu_DirectBufferBytes, kUnitBufferClass);
  unit->pu_DirectBufferBytes = 0;
  for (int i = 0; i < 2; ++i) {
    // The readers stand on the project's channels; they go with the project
    // when it is no longer open.
    if (unit->pu_Readers[i] && projectStillOpen) FreeVPointer(unit->pu_Readers[i], kSource, __LINE__);
    unit->pu_Readers[i] = nullptr;
    unit->pu_ReaderAt[i] = -1;
  }
}

// The common steps of the preview and file-play opens.
int OpenSpecialUnit(AudioOutUnit* unit, LONG deviceIndex, HWND window, LONG channels, LONG bufferCount, LONG frames,
                    LONG rate, LONG sourceKind, ProjektInfo* project, LONG bits) {
  // Only a closed unit may be opened, since clearing the record of an open one would lose its
  // handle and buffers.
  if (!unit || unit->pu_State != UNIT_CLOSED) return 0;
  if (channels < 1 || channels > 2 || rate <= 0 || frames < 1 || frames > kMaxFramesPerBuffer) return 0;
  ClearUnitRecord(unit);
  unit->pu_Project = project;
  unit->pu_SourceKind = sourceKind;
  unit->pu_Words = GetProjectPlayWords(project);
  unit->pu_PlayFlags = unit->pu_Words ? unit->pu_Words->pw_PlayFlags : 0;
  unit->pu_Flags = (g_SyncOptionFlags & SYNC_HARDWARE_PITCH) ? DWORD{UNIT_FLAG_HARDWARE_PITCH} : DWORD{0};
  unit->pu_Channels = channels;
  unit->pu_ProjectChannels = 0;
  unit->pu_Bits = bits == 8 ? 8 : 16;
  unit->pu_BytesPerSample = bits == 8 ? 1 : 2;
  unit->pu_Rate = rate;
  unit->pu_Window = window;
  unit->pu_DeviceIndex = deviceIndex;
  unit->pu_Device = MapWaveOutDevice(deviceIndex);
  unit->pu_FirstChannel = 0;
  unit->pu_EndChannel = channels;
  unit->pu_BufferCount = bufferCount < 1 ? 1 : (bufferCount > kUnitBufferSlots ? kUnitBufferSlots : bufferCount);
  // On failure the state is still UNIT_CLOSED and no memory has been allocated, so a plain return
  // is enough.
  if (deviceIndex != -1 && !OpenWaveOutDevice(unit)) return 0;
  // The state must change before any buffer is allocated: CloseAudioOutUnit frees only memory for
  // a UNIT_CLOSED unit, and a failure further down would leave the device open.
  unit->pu_State = UNIT_OPEN;
  unit->pu_Frames = unit->pu_Frames2 = frames;
  unit->pu_BufferMs = InitUnitTiming(unit);
  // Set before CreateUnitBuffers, which derives its allocation size from this field through
  // GetUnitBufferBytes.
  unit->pu_BufferBytes = frames * channels * unit->pu_BytesPerSample;
  // No close here, because CreateUnitBuffers has already closed the unit when it returns 0.
  if (!CreateUnitBuffers(unit)) return 0;
  if (!AllocateRenderBuffers(unit)) {
    CloseAudioOutUnit(unit);
    return 0;
  }
  unit->pu_LastSpeed = GetPlaySpeed();
  return 1;
}

}  // namespace

// Chooses 16 or 24 bits per sample for the device. Only a PROJECT_WAVE project whose first channel
// has 4-byte samples gets 24; a null project, another type or an empty channel list gets 16.
LONG PlayUnitBits(const ProjektInfo* project) {
  if (!project || project->pi_Type != PROJECT_WAVE) return 16;
  // The devices are used with at most 16 bits.
  if (g_Settings.Flags2 & 0x200) return 16;
  // 24 bits (or 32, of which a play unit carries 24) only serve samples
  // finer than 16 bits: float channels.
  const SampleInfo* si = FirstEntry<SampleInfo>(&const_cast<ProjektInfo*>(project)->pi_Channels);
  return si && si->si_BytesPerSample == 4 ? 24 : 16;
}

LONG PlayBufferFrames(ProjektInfo* project) { return project ? ProjectBufferFrames(project) : g_Settings.RamBuffer; }

// Clamps the setting to the range 1 to kUnitBufferSlots, the size of the header and buffer arrays
// in the unit.
LONG PlayBufferCount() {
  LONG n = g_Settings.BufferNumber;
  if (n < 1) return 1;
  return n > kUnitBufferSlots ? kUnitBufferSlots : n;
}

// The number of units worth scanning: the output devices plus three, but never more than the array
// holds.
int GetUnitsInUse() {
  int n = GetWaveOutDeviceCount() + 3;
  return n > kPlayUnitCount ? kPlayUnitCount : n;
}

AudioOutUnit* GetAudioOutUnit(int index) {
  if (index < 0 || index >= kPlayUnitCount) return nullptr;
  return &g_AudioOutUnits[index];
}

void InitAudioOutUnits() {
  for (int i = 0; i < kPlayUnitCount; ++i) {
    // Units still open are left alone, so a repeated call does not disturb them.
    if (g_AudioOutUnits[i].pu_State != UNIT_CLOSED) continue;
    // The index is written first, since ClearUnitRecord carries it over the clearing.
    g_AudioOutUnits[i].pu_Index = i;
    ClearUnitRecord(&g_AudioOutUnits[i]);
  }
  DLLSetUnitRecordSizes(sizeof(AudioOutUnit), 0);
}

// Resets the refill statistics and returns how long one buffer lasts in whole milliseconds, so
// pu_Frames and pu_Rate must be set before. 8192 frames at 44100 Hz give 8192000 / 44100 = 185,
// rounded down.
LONG InitUnitTiming(AudioOutUnit* unit) {
  unit->pu_EndState = END_PLAYING;
  unit->pu_RefillStart = unit->pu_PrevRefill = 0;
  unit->pu_RefillCount = unit->pu_BusyMs = 0;
  unit->pu_Load = 0.0f;
  // The 64-bit product is needed: 4194304 frames times 1000 would overflow a LONG.
  return unit->pu_Rate > 0 ? static_cast<LONG>(static_cast<LONGLONG>(unit->pu_Frames) * 1000 / unit->pu_Rate) : 0;
}

// Twice the bytes that are played, so each buffer has space beyond the part its header announces.
// Allocation and release both go by this value, without the margin.
LONG GetUnitBufferBytes(const AudioOutUnit* unit) { return 2 * unit->pu_BufferBytes; }

// Builds the PCM format from the unit's fields and opens pu_Device with it. Failure shows a
// message box, leaves the handle null and returns 0; the state is left to the caller.
int OpenWaveOutDevice(AudioOutUnit* unit) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(unit->pu_Channels);
  format.nSamplesPerSec = static_cast<DWORD>(unit->pu_Rate);
  format.wBitsPerSample = static_cast<WORD>(unit->pu_Bits);
  // One frame across all channels: 24-bit stereo gives 2 * 3 = 6 bytes, and so 264600 bytes per
  // second at 44100 Hz.
  format.nBlockAlign = static_cast<WORD>(unit->pu_Channels * unit->pu_BytesPerSample);
  format.nAvgBytesPerSec = static_cast<DWORD>(unit->pu_Rate) * unit->pu_BytesPerSample * unit->pu_Channels;
  format.cbSize = 0;
  const UINT deviceNumber = static_cast<UINT>(unit->pu_Device);
  if (g_UseWaveFormatQuery) {
    // WAVE_FORMAT_QUERY only asks whether the device takes the format. It opens nothing, and it
    // lets an unsupported format be told apart from a device that fails to open.
    MMRESULT q = waveOutOpen(nullptr, deviceNumber, &format, 0, 0, WAVE_FORMAT_QUERY);
    if (q != MMSYSERR_NOERROR) {
      ShowDeviceBox(kCannotPlayFormat, DeviceName(deviceNumber), ErrorText(q), true);
      return 0;
    }
  }
  MMRESULT r = DLLwaveOutOpen(unit, &unit->pu_Handle, deviceNumber, &format, unit->pu_Window,
                              reinterpret_cast<DWORD_PTR>(unit), CALLBACK_FUNCTION);
  if (r != MMSYSERR_NOERROR) {
    unit->pu_Handle = nullptr;
    ShowDeviceBox(kCannotOpenDevice, DeviceName(deviceNumber), ErrorText(r), true);
    return 0;
  }
  return 1;
}

// Creates pu_BufferCount zeroed buffers, each with a header and an instance record if there is a
// device. Running out of memory closes the whole unit, so callers must not use it or close it
// again after a 0.
int CreateUnitBuffers(AudioOutUnit* unit) {
  const bool device = unit->pu_Handle != nullptr;
  const LONG bytes = GetUnitBufferBytes(unit) + kBufferMargin;
  for (int i = 0; i < unit->pu_BufferCount; ++i) {
    WaveInstance* instance = nullptr;
    WAVEHDR* header = nullptr;
    if (device) {
      header = static_cast<WAVEHDR*>(std::calloc(1, sizeof(WAVEHDR)));
      instance = static_cast<WaveInstance*>(MyGlobalAlloc(sizeof(WaveInstance), kInstanceClass, 0));
      if (!header || !instance) {
        // Neither pointer is in the unit yet, so closing the unit would not reach them; they are
        // freed by hand first.
        std::free(header);
        if (instance) MyGlobalFree(instance, sizeof(WaveInstance), kInstanceClass);
        CloseAudioOutUnit(unit);
        return 0;
      }
      std::memset(static_cast<void*>(instance), 0, sizeof *instance);
      instance->wi_Size = kWaveInstanceSize;
      instance->wi_Unit = unit;
      instance->wi_Header = header;
      instance->wi_Index = static_cast<SHORT>(i);
      // Leads from a header back to its instance, and through that to the unit and the buffer
      // index.
      header->dwUser = reinterpret_cast<DWORD_PTR>(instance);
      unit->pu_Headers[i] = header;
      unit->pu_Instances[i] = instance;
    }
    BYTE* buffer = static_cast<BYTE*>(MyGlobalAlloc(bytes, kUnitBufferClass, 0));
    if (!buffer) {
      CloseAudioOutUnit(unit);
      return 0;
    }
    std::memset(buffer, 0, static_cast<size_t>(bytes));
    unit->pu_Buffers[i] = unit->pu_RenderBuffers[i] = buffer;
    if (device) {
      instance->wi_Device = unit->pu_Handle;
      instance->wi_Data = buffer;
      header->lpData = reinterpret_cast<LPSTR>(buffer);
      // The header is prepared over the playing length plus the margin and then cut to the playing
      // length, so that only pu_BufferBytes are played.
      header->dwBufferLength = static_cast<DWORD>(unit->pu_BufferBytes + kBufferMargin);
      header->dwFlags = 0;
      MMRESULT r = DLLwaveOutPrepareHeader(unit, unit->pu_Handle, header, sizeof(WAVEHDR));
      // A failed preparation is shown as a status text and does not end the opening; the second
      // pass further down tries such headers again.
      if (r != MMSYSERR_NOERROR)
        PostPlaybackStatusText(STATUS_SLOT_UNIT, 0,
                               host::Format("E: %ld DN %ld  i#%ld", static_cast<long>(r),
                                            static_cast<long>(unit->pu_Device), static_cast<long>(i))
                                   .c_str());
      header->dwBufferLength = static_cast<DWORD>(unit->pu_BufferBytes);
    }
  }
  // Only rendered playback of a wave project gets this extra buffer, as large as one play buffer
  // with its margin.
  if (unit->pu_Project && unit->pu_Project->pi_Type == PROJECT_WAVE && unit->pu_SourceKind == SOURCE_RENDER) {
    unit->pu_ConvBufferBytes = bytes;
    unit->pu_ConvBuffer = static_cast<BYTE*>(MyGlobalAlloc(bytes, kUnitBufferClass, 0));
    if (!unit->pu_ConvBuffer) {
      unit->pu_ConvBufferBytes = 0;
      CloseAudioOutUnit(unit);
      return 0;
    }
  }
  if (device) {
    for (int i = 0; i < unit->pu_BufferCount; ++i) {
      WAVEHDR* header = unit->pu_Headers[i];
      if (header->dwFlags & WHDR_PREPARED) continue;
      MMRESULT r = DLLwaveOutPrepareHeader(unit, unit->pu_Handle, header, sizeof(WAVEHDR));
      if (r != MMSYSERR_NOERROR)
        PostPlaybackStatusText(STATUS_SLOT_UNIT, 0,
                               host::Format("E2: %ld DN %ld  i#%ld", static_cast<long>(r),
                                            static_cast<long>(unit->pu_Device), static_cast<long>(i))
                                   .c_str());
    }
  }
  return 1;
}

// Opens a unit for rendered playback of a project. A caller that wants the unit to drive the clock
// sets pu_SyncUnit beforehand, as the clearing keeps that mark. It returns 0 for an empty project,
// a unit in use or sizes out of range, before anything is changed.
int OpenAudioOutUnit(AudioOutUnit* unit, ProjektInfo* project, LONG deviceIndex, HWND window) {
  if (!unit || !project || project->pi_Length <= 0 || unit->pu_State != UNIT_CLOSED) return 0;
  const LONG frames = ProjectBufferFrames(project);
  if (frames < 1 || frames > kMaxFramesPerBuffer || project->pi_Rate <= 0) return 0;
  // 1. The project and the unit's marks.
  ClearUnitRecord(unit);
  unit->pu_Project = project;
  g_LastPlayedProject = project;
  unit->pu_SourceKind = SOURCE_RENDER;
  unit->pu_TakeProject = nullptr;
  unit->pu_EndState = END_PLAYING;
  unit->pu_SpeedFlags = 0;
  unit->pu_Words = GetProjectPlayWords(project);
  unit->pu_PlayFlags = unit->pu_Words ? unit->pu_Words->pw_PlayFlags : 0;
  unit->pu_Flags = (g_SyncOptionFlags & SYNC_HARDWARE_PITCH) ? DWORD{UNIT_FLAG_HARDWARE_PITCH} : DWORD{0};
  // 2. The play clock, and the project's changed pages go to its files.
  if (unit->pu_SyncUnit) {
    // Just the sync unit resets the clock and the mixer, so opening further units for the same
    // playback does not set them back again.
    ResetPlayClock();
    if (project->pi_Type == PROJECT_VIP) ResetMixerForPlayback(project, 0);
  }
  WriteAllPagesOfProject(project);
  // 3. Channels.
  unit->pu_FirstChannel = 0;
  unit->pu_EndChannel = project->pi_Mode;
  if (project->pi_Type == PROJECT_VIP) {
    // A PROJECT_VIP project is always played through a stereo unit, whatever its channel count.
    unit->pu_Channels = 2;
    unit->pu_ProjectChannels = 0;
  } else {
    unit->pu_Channels = (project->pi_Mode > 1 || (project->pi_Flags & SI_STEREO)) ? 2 : 1;
    unit->pu_ProjectChannels = project->pi_Mode;
  }
  unit->pu_ProjectFlags = project->pi_Flags;
  // 4. Device and format.
  unit->pu_DeviceIndex = deviceIndex;
  unit->pu_Device = MapWaveOutDevice(deviceIndex);
  // 24 bits need a real device; a unit opened with index -1 stays at 16 bits even for float
  // channels.
  const bool wide = deviceIndex != -1 && PlayUnitBits(project) == 24;
  unit->pu_Bits = wide ? 24 : 16;
  unit->pu_BytesPerSample = wide ? 3 : 2;
  unit->pu_OutputFormat = wide ? OUTPUT_PCM24 : OUTPUT_PCM16;
  unit->pu_Rate = project->pi_Rate;
  unit->pu_Window = window;
  unit->pu_PlayPosition = -1;
  unit->pu_BufferCount = PlayBufferCount();
  // 5. The device.
  if (deviceIndex != -1) {
    PostPlaybackStatusText(STATUS_SLOT_UNIT, 0x70002, wide ? "24 Bit Playback!" : "16 Bit Playback!");
    if (!OpenWaveOutDevice(unit)) return 0;
  }
  // 6. Buffer sizes.
  unit->pu_State = UNIT_OPEN;
  unit->pu_Frames = unit->pu_Frames2 = frames;
  unit->pu_BufferMs = InitUnitTiming(unit);
  unit->pu_BufferBytes = frames * unit->pu_Channels * unit->pu_BytesPerSample;
  // 7. Headers and buffers (a failure has closed the unit).
  if (!CreateUnitBuffers(unit)) return 0;
  // 8. Float and work buffers, and the readers of a wave project.
  if (!AllocateRenderBuffers(unit) || (project->pi_Type == PROJECT_WAVE && !PrepareWaveReaders(unit))) {
    // Here the unit is open and complete up to its headers, so it has to be closed explicitly,
    // which also returns the slots borrowed so far.
    CloseAudioOutUnit(unit);
    return 0;
  }
  // 9. The current speed.
  unit->pu_LastSpeed = GetPlaySpeed();
  unit->pu_UnitSpeed = unit->pu_LastSpeed;
  unit->pu_ShownWaiting = unit->pu_MaxWaiting = -1;
  unit->pu_Underruns = 0;
  return 1;
}

int OpenPreviewUnit(AudioOutUnit* unit, LONG deviceIndex, HWND window, LONG channels, LONG bufferCount, LONG frames,
                    LONG rate, LONG sourceKind, ProjektInfo* project) {
  if (!OpenSpecialUnit(unit, deviceIndex, window, channels, bufferCount, frames, rate, sourceKind, project, 16))
    return 0;
  unit->pu_ShownWaiting = unit->pu_MaxWaiting = -1;
  return 1;
}

// Opens like a preview unit and then takes over the file. If it returns 0 the file was not taken
// and still belongs to the caller.
int OpenFilePlayUnit(AudioOutUnit* unit, LONG deviceIndex, HWND window, LONG channels, LONG bufferCount, LONG frames,
                     LONG rate, LONG sourceKind, ProjektInfo* project, LONG bitsPerSample, HMMIO file,
                     LONG byteCount) {
  if (!OpenSpecialUnit(unit, deviceIndex, window, channels, bufferCount, frames, rate, sourceKind, project,
                       bitsPerSample == 8 ? 8 : 16))
    return 0;
  // From here on the unit owns the file and closes it with itself.
  unit->pu_File = file;
  unit->pu_FileBytesLeft = byteCount;
  unit->pu_FileWidth = bitsPerSample == 32 ? 4 : 2;
  unit->pu_ShownWaiting = unit->pu_MaxWaiting = -1;
  return 1;
}

// Can be called for a unit in any state; for a closed one it merely releases leftover memory. The
// order is fixed: stop, unprepare the headers, close the device, then free the buffers, since the
// device may use them until it is closed.
void CloseAudioOutUnit(AudioOutUnit* unit) {
  if (!unit || unit->pu_State == UNIT_CLOSED) {
    if (unit && unit->pu_State == UNIT_CLOSED) ReleaseUnitMemory(unit, ProjectIsOpen(unit->pu_Project));
    return;
  }
  if (IsPlaying()) StopAudioOutUnit(unit);
  // Worked out before the project pointer is dropped, because ReleaseUnitMemory needs the answer
  // to decide whether the readers may still be freed.
  const bool projectOpen = ProjectIsOpen(unit->pu_Project);
  if (!projectOpen) unit->pu_Project = nullptr;
  if (unit->pu_Resampler) {
    unit->pu_Resampler->CloseEffect();
    unit->pu_Resampler = nullptr;
  }
  if (unit->pu_Handle) {
    for (int i = 0; i < unit->pu_BufferCount; ++i)
      if (unit->pu_Headers[i]) DLLwaveOutUnprepareHeader(unit, unit->pu_Handle, unit->pu_Headers[i], sizeof(WAVEHDR));
    MMRESULT r = DLLwaveOutClose(unit, unit->pu_Handle, &g_DeviceStateWord);
    if (r != MMSYSERR_NOERROR) {
      // If the device refuses to close, the unit keeps its handle, buffers and state, so a later
      // call can try again.
      ShowDeviceBox(kCannotCloseDevice, "", ErrorText(r), false);
      return;
    }
    unit->pu_Handle = nullptr;
  }
  ReleaseUnitMemory(unit, projectOpen);
  if (unit->pu_File) MyMmioClose(unit->pu_File);
  unit->pu_File = nullptr;
  unit->pu_State = UNIT_CLOSED;
}

// Gives the devices 20 rounds of 50 ms, apart from the waits inside AreUnitsDrained, to return
// their buffers. If they do not, it writes a log entry and closes the units anyway.
void CloseAllAudioOutUnits() {
  if (!AreUnitsDrained()) {
    int attempt = 0;
    for (; attempt < 20; ++attempt) {
      Sleep(50);
      PumpOneMessage();
      if (AreUnitsDrained()) break;
    }
    if (attempt == 20) WriteCrashLog("CloseAllAudioOutUnits: Check for playback stop hangs", 1);
  }
  for (int i = 0; i < kPlayUnitCount; ++i) CloseAudioOutUnit(&g_AudioOutUnits[i]);
  // The close notifications of the devices (1000 rounds of a message and a millisecond at most).
  for (int round = 0; round < 1000 && (__atomic_load_n(&g_DeviceStateWord, __ATOMIC_ACQUIRE) & VEX_STATE_WAVE_OUT_CLOSING);
       ++round) {
    PumpOneMessage();
    Sleep(1);
  }
}

// Asks the refill to stop, waits for it and then resets the device, which returns the queued
// buffers. The unit stays open as UNIT_STOPPED, and CloseAudioOutUnit must still follow to free
// it.
void StopAudioOutUnit(AudioOutUnit* unit) {
  if (!unit) return;
  if (unit->pu_Project && !ProjectIsOpen(unit->pu_Project)) unit->pu_Project = nullptr;
  // A refill that saw the stop request may have dropped the playing state
  // already: a unit that still runs is stopped all the same.
  if (IsPlaying() || unit->pu_State == UNIT_PLAYING) {
    // Raised before the wait, so that a running refill can see it and does not queue more buffers
    // behind the reset.
    SetStopRequest(1);
    // With -1 GetPlayCursorPosition reports no position, and the views stop drawing the cursor
    // line for this unit.
    unit->pu_PlayPosition = -1;
    if (unit->pu_Handle) {
      WaitForPlaybackIdle(1000);
      DLLwaveOutReset(unit, unit->pu_Handle);
    }
    unit->pu_State = UNIT_STOPPED;
    if (unit->pu_SyncUnit && unit->pu_Project && unit->pu_Project->pi_Type == PROJECT_VIP)
      StopMixerEffects(unit->pu_Project);
    SendMidiStop();
  }
}

// Unlike StopAudioOutUnit it raises no stop request and resets an open device even when nothing
// plays; the state changes to UNIT_RESET only during playback.
void ResetAudioOutUnit(AudioOutUnit* unit) {
  if (!unit) return;
  if (unit->pu_Project && !ProjectIsOpen(unit->pu_Project)) unit->pu_Project = nullptr;
  if (unit->pu_Handle) {
    WaitForPlaybackIdle(1000);
    DLLwaveOutReset(unit, unit->pu_Handle);
  }
  if (IsPlaying()) {
    if (unit->pu_SyncUnit && unit->pu_Project && unit->pu_Project->pi_Type == PROJECT_VIP)
      StopMixerEffects(unit->pu_Project);
    unit->pu_State = UNIT_RESET;
    SendMidiStop();
  }
}

void StopProjectUnits(ProjektInfo* project) {
  const int n = GetUnitsInUse();
  for (int i = 0; i < n; ++i)
    if (g_AudioOutUnits[i].pu_State != UNIT_CLOSED && UnitBelongsToProject(project, i))
      StopAudioOutUnit(&g_AudioOutUnits[i]);
  WaitForPlaybackIdle(1000);
}

// Detaches a project from all units. Running units are stopped before the lock is taken, because
// the stop waits for the refill to go idle and the refill needs that same lock.
void ForgetProjectInPlayUnits(ProjektInfo* project) {
  if (!project) return;
  for (AudioOutUnit& u : g_AudioOutUnits)
    if (u.pu_Project == project && u.pu_State == UNIT_PLAYING) StopAudioOutUnit(&u);
  // The refill holds the play lock while it reads the unit's project.
  CPlayLock lock;
  for (AudioOutUnit& u : g_AudioOutUnits)
    if (u.pu_Project == project) u.pu_Project = nullptr;
}

// Clears the playing state while the project's devices are reset and drained, and puts the former
// value back on both ways out, after a timeout too.
void ResetAllAudioOutUnits(ProjektInfo* project) {
  const LONG wasPlaying = SwapPlaying(0);
  const int n = GetUnitsInUse();
  for (int i = 0; i < n; ++i)
    if (g_AudioOutUnits[i].pu_State != UNIT_CLOSED && UnitBelongsToProject(project, i))
      ResetAudioOutUnit(&g_AudioOutUnits[i]);
  for (int attempt = 0; attempt < 20; ++attempt) {
    PumpOneMessage();
    if (AreUnitsDrained()) {
      SwapPlaying(wasPlaying);
      return;
    }
    Sleep(50);
  }
  WriteCrashLog("ResetAllAudioOutUnits: Check for playback stop hangs", 1);
  SwapPlaying(wasPlaying);
}

// Returns 1 once no unit has buffers left in its device. Each call may first wait for the refill,
// so polling it is not free.
int AreUnitsDrained() {
  WaitForPlaybackIdle(2000);
  for (int i = 0; i < kPlayUnitCount; ++i)
    if (UnitBuffersInDevice(&g_AudioOutUnits[i]) > 0) return 0;
  return 1;
}

// Returns 1 only if at least one unit still holds a device and none is open, preloaded, playing or
// waiting for buffers. With no device held at all the answer is 0.
int IsPlaybackIdle() {
  WaitForPlaybackIdle(2000);
  bool holdsDevice = false;
  for (int i = 0; i < kPlayUnitCount; ++i) {
    const AudioOutUnit& u = g_AudioOutUnits[i];
    if (u.pu_State == UNIT_OPEN || u.pu_State == UNIT_PRELOADED || u.pu_State == UNIT_PLAYING) return 0;
    if ((u.pu_State == UNIT_STOPPED || u.pu_State == UNIT_RESET) && UnitBuffersInDevice(&u) > 0) return 0;
    // Stopped units with all buffers returned get here; their handle shows that there is something
    // left to close.
    if (u.pu_Handle) holdsDevice = true;
  }
  return holdsDevice ? 1 : 0;
}

// Goes by the state, so a unit playing without a device counts too; IsAnyUnitOpen goes by the
// handle and leaves such a unit out.
int IsAnyUnitRunning() {
  for (int i = 0; i < kPlayUnitCount; ++i)
    if (g_AudioOutUnits[i].pu_State == UNIT_PLAYING) return 1;
  return 0;
}

int IsAnyUnitOpen() {
  for (int i = 0; i < kPlayUnitCount; ++i)
    if (g_AudioOutUnits[i].pu_Handle) return 1;
  return 0;
}

// Gives 0 without an active unit, but -1 when the unit has no position yet or was stopped, so
// callers must expect both.
LONG GetPlayPosition(ProjektInfo* project) {
  AudioOutUnit* u = GetActiveAudioOutUnit(project);
  return u ? u->pu_PlayPosition : 0;
}

// True when every open unit of the project has reached END_RETURNED. The any flag makes the answer
// 0 when the project has no open unit, instead of reporting an end that never came.
int AllUnitsAtEnd(ProjektInfo* project) {
  const int n = GetUnitsInUse();
  bool any = false;
  for (int i = 0; i < n; ++i) {
    const AudioOutUnit& u = g_AudioOutUnits[i];
    if (u.pu_State == UNIT_CLOSED || !UnitBelongsToProject(project, i)) continue;
    any = true;
    if (u.pu_EndState != END_RETURNED) return 0;
  }
  return any ? 1 : 0;
}

int IsProjectOutputUnit(ProjektInfo* project, int index) {
  if (GetAudioOutMode() != 2 || !project) return 0;
  if (project->pi_MixerChannelCount < 1) return 0;
  return index == g_Settings.PlayDevice ? 1 : 0;
}

// The output mode decides: in mode 0 only unit 0 belongs, whatever the project; in mode 2 the unit
// at the PlayDevice index does, if the project has mixer channels; otherwise DeviceTakesPart is
// asked.
int UnitBelongsToProject(ProjektInfo* project, int index) {
  if (GetAudioOutMode() == 0) return index == 0 ? 1 : 0;
  if (GetAudioOutMode() == 2) return IsProjectOutputUnit(project, index);
  return DeviceTakesPart(project, index) ? 1 : 0;
}

// Handles one waiting message at most and returns at once when there is none, so the wait loops
// stay bounded by their own counters. The dispatched handler can run any window code, so callers
// must not rely on unit state read before the call.
void PumpOneMessage() {
  MSG msg;
  if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}
