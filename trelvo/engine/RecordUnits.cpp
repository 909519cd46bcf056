/*
 * Runs recording units from opening to closing; each unit in the shared g_AudioInUnits array holds
 * a wave-in handle, its queued buffers and its work buffers. The order of calls is OpenAIU,
 * PrepareAIU, StartAIU, StopAIU, CloseAIU, and ru_State follows it as 256, 512, 768, 1024 and 0. A
 * buffer's header points through dwUser to a record that names its unit, device and data, which is
 * what AddRecordBuffer works from. Device indexes pass through the table g_WaveInTable before they
 * reach the driver. Closing dispatches window messages while it waits, so other code can run
 * inside CloseAIU.
 */
#include "trelvo/engine/RecordUnits.h"

#include <cstdio>
#include <cstring>

#include "Vexio35/Vexio35.h"
#include "host/base/Strings.h"
#include "host/kernel/Time.h"
#include "host/mm/Timer.h"
#include "host/mm/WaveIn.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/RecordBuffers.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/SampleInfo.h"

AudioInUnit g_AudioInUnits[kRecordUnitCount];

namespace {

// Memory classes for MyGlobalAlloc and MyGlobalFree: headers and buffer records use the first,
// sample data the second. A block is freed with the class it was allocated with.
constexpr LONG kHeaderClass = 14;
constexpr LONG kDataClass = 13;
constexpr DWORD kPlaybackOptionBits = 0x20c;

bool gClosing = false;  // a close is dispatching messages

void ShowOpenError(const char* format, LONG deviceId, MMRESULT error) {
  WAVEINCAPS caps{};
  waveInGetDevCaps(static_cast<UINT_PTR>(deviceId), &caps, sizeof caps);
  char reason[300];
  reason[0] = '\0';
  waveInGetErrorText(error, reason, sizeof reason);
  char text[800];
  std::snprintf(text, sizeof text, format, caps.szPname, reason);
  MessageBoxText(text, MB_OK | MB_ICONEXCLAMATION);
}

// Clears the caller's pointer as well, so freeing the same slot again does nothing.
void FreeBlock(void*& block, LONG bytes, LONG memType) {
  if (block) MyGlobalFree(block, bytes, memType);
  block = nullptr;
}

// A typed pointer cannot bind to void*&, so FreeBlock works on a copy and the original is cleared
// here.
template <typename T>
void FreeTyped(T*& block, LONG bytes, LONG memType) {
  void* b = block;
  FreeBlock(b, bytes, memType);
  block = nullptr;
}

// The sizes given back are worked out from the unit's size fields, so these must still hold the
// values used for allocation when this runs.
void FreeUnitBuffers(AudioInUnit* unit) {
  for (int i = 0; i < kRecordBufferSlots; ++i) {
    FreeTyped(unit->ru_BufRec[i], kRecordBufferRecordSize, kHeaderClass);
    FreeTyped(unit->ru_Headers[i], sizeof(WAVEHDR), kHeaderClass);
    FreeTyped(unit->ru_Buffers[i], unit->ru_BufBytes + 1000, kDataClass);
  }
  for (int f = 0; f < 2; ++f) {
    FreeTyped(unit->ru_Split[f], unit->ru_SplitBytes, kDataClass);
    FreeTyped(unit->ru_Float[f], unit->ru_FloatBytes, kDataClass);
  }
  FreeTyped(unit->ru_Resampled, unit->ru_ResampledBytes, kDataClass);
  FreeTyped(unit->ru_PeakData, unit->ru_PeakBytes, kDataClass);
}

}  // namespace

// The first call fills the table one to one: two installed devices give 0, 1, -1, -1 and so on.
// Once wdt_Enumerated is set, the stored map and count are used unchanged.
LONG GetWaveInDeviceCount() {
  LONG n = InstalledDeviceCount(DEVICE_KIND_IN);
  if (!g_WaveInTable.wdt_Enumerated) {
    for (int i = 0; i < kMaxWaveDevices; ++i) g_WaveInTable.wdt_Map[i] = i < n ? i : -1;
    g_WaveInTable.wdt_Count = n > kMaxWaveDevices ? kMaxWaveDevices : n;
    g_WaveInTable.wdt_Enumerated = 1;
  }
  return g_WaveInTable.wdt_Count;
}

// Turns a list index into a driver device id. Negative indexes pass through unchanged; an index
// without a device falls back to the first entry, then to 0. With the map 0, 1, -1, index 2 gives
// 0.
LONG MapWaveInDevice(LONG index) {
  if (index < 0) return index;
  // Called only to make sure the map is filled.
  GetWaveInDeviceCount();
  const LONG* map = g_WaveInTable.wdt_Map;
  LONG id = index < kMaxWaveDevices ? map[index] : -1;
  if (id < 0) id = map[0];
  return id < 0 ? 0 : id;
}

// A name set in the table wins over the installed device's own. An index out of range leaves an
// empty string.
void GetWaveInDeviceName(LONG index, char* out, LONG length) {
  if (!out || length < 1) return;
  out[0] = '\0';
  if (index < 0 || index >= GetWaveInDeviceCount() || index >= kMaxWaveDevices) return;
  LONG id = g_WaveInTable.wdt_Map[index];
  if (id < 0 || id >= kMaxWaveDevices) return;
  const char* configured = g_WaveInTable.wdt_Entries[id].wd_Name;
  if (configured[0])
    host::CopyBounded(out, static_cast<size_t>(length), configured);
  else
    InstalledDeviceName(DEVICE_KIND_IN, id, out, length);
}

void InitAudioInUnits() {
  for (int i = 0; i < kRecordUnitCount; ++i) {
    AudioInUnit& u = g_AudioInUnits[i];
    // An open unit is left untouched, since clearing it would lose its handle and the buffers in
    // use.
    if (u.ru_Handle) continue;
    // Must come before the memset, which wipes the pointers and sizes needed for freeing.
    FreeUnitBuffers(&u);
    std::memset(static_cast<void*>(&u), 0, sizeof u);
    u.ru_Index = i;
    u.ru_LastQueued = u.ru_MaxQueued = -1;
    u.ru_MarkerNo = 1;
    // Starts at the largest LONG so that any real peak is lower.
    u.ru_LowPeak = 2147483647;
    u.ru_Silence = -1;
  }
  DLLSetUnitRecordSizes(sizeof(AudioOutUnit), sizeof(AudioInUnit));
}

int GetRecordUnitsInUse() {
  LONG n = GetWaveInDeviceCount();
  return n > kRecordUnitCount ? kRecordUnitCount : static_cast<int>(n);
}

AudioInUnit* GetAudioInUnit(int index) {
  return index >= 0 && index < kRecordUnitCount ? &g_AudioInUnits[index] : nullptr;
}

// Sends the value as 16.16 fixed point: 1.0 becomes 65536, 1.5 becomes 98304. Does nothing unless
// the unit is open.
void SendDeviceStartMessage(AudioInUnit* unit, double value) {
  if (!unit || !unit->ru_Handle) return;
  waveInMessage(unit->ru_Handle, 0x4037, static_cast<DWORD_PTR>(value * 65536.0), 0);
}

// Returns 1 with the device open and all buffers allocated, but nothing queued yet. A unit that is
// already open is refused and stays open; later failures go through CloseAIU, which gives back
// what was obtained so far.
int OpenAIU(AudioInUnit* unit, LONG rate, LONG bits, DWORD mode, LONG files, LONG deviceIndex, HWND window,
            LONG framesPerBuffer, LONG bufferCount, int showErrors, LONG purpose) {
  if (!unit) return 0;
  const bool monitor = purpose == OPEN_FOR_MONITOR;
  SetRecordResampling(1.0, (g_Settings.Flags & 0x800000) ? rate / 44100.0 : 1.0);
  if (unit->ru_Handle) {
    SetStatusPaneText("OpenAIU: Unit is open", 1, 0);
    return 0;
  }
  // Clears only the low eight flag bits; the higher ones survive a new opening.
  unit->ru_Flags &= ~0xFFu;
  unit->ru_Rate = rate;
  unit->ru_Bits = bits;
  unit->ru_BytesPerSample = BytesForBitResolution(bits);
  unit->ru_DeviceId = MapWaveInDevice(deviceIndex);
  unit->ru_Files = files;
  unit->ru_Mode = mode;
  // Recording to more than one file needs a stereo device even without RM_STEREO, because the two
  // channels are split afterwards.
  unit->ru_DevChannels = (files > 1 || (mode & RM_STEREO)) ? 2 : 1;
  unit->ru_InFormat = 0;
  if (!monitor) SetStatusPaneText("16 Bit Recording!", 2, 0x60002);
  unit->ru_LastQueued = unit->ru_MaxQueued = -1;
  unit->ru_Errors = 0;
  unit->ru_MarkerNo = 1;
  unit->ru_Window = window;
  for (WAVEHDR*& h : unit->ru_Headers) {
    if (h) std::memset(h, 0, sizeof *h);
  }
  if (bufferCount > kRecordBufferSlots) bufferCount = kRecordBufferSlots;
  if (bufferCount < 1) bufferCount = 1;
  unit->ru_BufCount = bufferCount;

  WAVEFORMATEX format{};
  // Refills the whole format for a rate, so the byte rate stays consistent on a retry: 44100 with
  // two channels of 2 bytes gives blocks of 4 and 176400 bytes per second.
  auto fill = [&](LONG r) {
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(unit->ru_DevChannels);
    format.nSamplesPerSec = static_cast<DWORD>(r);
    format.nBlockAlign = static_cast<WORD>(unit->ru_DevChannels * unit->ru_BytesPerSample);
    format.nAvgBytesPerSec = static_cast<DWORD>(r) * format.nBlockAlign;
    format.wBitsPerSample = 16;
  };
  fill(rate);
  // WAVE_FORMAT_QUERY only asks whether the format is accepted and opens nothing. A fallback rate
  // found for monitoring stays in `format` for the real open below.
  if (g_UseWaveFormatQuery) {
    MMRESULT r = waveInOpen(nullptr, static_cast<UINT>(unit->ru_DeviceId), &format, 0, 0, WAVE_FORMAT_QUERY);
    if (r != MMSYSERR_NOERROR && monitor) {
      fill(rate == 44100 ? 48000 : 44100);
      r = waveInOpen(nullptr, static_cast<UINT>(unit->ru_DeviceId), &format, 0, 0, WAVE_FORMAT_QUERY);
    }
    if (r != MMSYSERR_NOERROR) {
      if (showErrors)
        ShowOpenError("The Waveform Input Device '%s' cannot record this format!\nReason:\n%s", unit->ru_DeviceId, r);
      CloseAIU(unit);
      return 0;
    }
  }
  HWAVEIN handle = nullptr;
  const DWORD options = g_Settings.Flags & kPlaybackOptionBits;
  MMRESULT r = DLLwaveInOpen(unit, &handle, static_cast<UINT>(unit->ru_DeviceId), &format, window, 0, options);
  if (r != MMSYSERR_NOERROR && monitor) {
    // Switches from the rate just tried, which the query may already have changed: after 48000
    // comes 44100, and the reverse.
    fill(format.nSamplesPerSec == 44100 ? 48000 : 44100);
    r = DLLwaveInOpen(unit, &handle, static_cast<UINT>(unit->ru_DeviceId), &format, window, 0, options);
  }
  if (r != MMSYSERR_NOERROR) {
    if (showErrors) ShowOpenError("Cannot open waveform input device '%s' \nReason:\n%s", unit->ru_DeviceId, r);
    CloseAIU(unit);
    return 0;
  }
  // Stored only after success, because CloseAIU takes a non-null handle as a device to reset and
  // close.
  unit->ru_Handle = handle;
  // The rate the device took (monitoring may fall back to the other one).
  unit->ru_Rate = static_cast<LONG>(format.nSamplesPerSec);
  if (g_SyncOptionFlags & SYNC_HARDWARE_PITCH) {
    SendDeviceStartMessage(unit, 1.0);
    unit->ru_Flags |= RF_DEVICE_START_SENT;
  } else {
    unit->ru_Flags &= ~static_cast<DWORD>(RF_DEVICE_START_SENT);
  }

  // For example, 16 bits, 2 channels and 4096 frames give 2 * 2 * 4096 = 16384 bytes.
  const LONG bytes = bits / 8 * unit->ru_DevChannels * framesPerBuffer;
  // Buffers of another size are freed while ru_BufBytes still holds their old size; equal ones are
  // reused.
  if (unit->ru_BufBytes != bytes) {
    for (BYTE*& b : unit->ru_Buffers) FreeTyped(b, unit->ru_BufBytes + 1000, kDataClass);
  }
  unit->ru_BufBytes = bytes;
  // Every slot is set up, although PrepareAIU queues only the first ru_BufCount of them.
  for (int i = 0; i < kRecordBufferSlots; ++i) {
    if (!unit->ru_Headers[i]) unit->ru_Headers[i] = static_cast<WAVEHDR*>(MyGlobalAlloc(sizeof(WAVEHDR), kHeaderClass));
    if (!unit->ru_BufRec[i])
      unit->ru_BufRec[i] = static_cast<RecordBufferRecord*>(MyGlobalAlloc(kRecordBufferRecordSize, kHeaderClass));
    if (!unit->ru_Headers[i] || !unit->ru_BufRec[i]) {
      CloseAIU(unit);
      return 0;
    }
    std::memset(unit->ru_Headers[i], 0, sizeof(WAVEHDR));
    std::memset(unit->ru_BufRec[i], 0, kRecordBufferRecordSize);
    unit->ru_BufRec[i]->rb_Size = kRecordBufferRecordSize;
    unit->ru_BufRec[i]->rb_Header = unit->ru_Headers[i];
    unit->ru_BufRec[i]->rb_Unit = unit;
    unit->ru_Headers[i]->dwUser = reinterpret_cast<DWORD_PTR>(unit->ru_BufRec[i]);
  }
  for (int i = 0; i < kRecordBufferSlots; ++i) {
    if (!unit->ru_Buffers[i]) unit->ru_Buffers[i] = static_cast<BYTE*>(MyGlobalAlloc(bytes + 1000, kDataClass));
    if (!unit->ru_Buffers[i]) {
      CloseAIU(unit);
      return 0;
    }
  }
  // Work buffers: the two halves of split stereo and the float conversions.
  for (int f = 0; f < 2; ++f) {
    // Freed before the size fields are overwritten below, since the old sizes are needed here.
    FreeTyped(unit->ru_Split[f], unit->ru_SplitBytes, kDataClass);
    FreeTyped(unit->ru_Float[f], unit->ru_FloatBytes, kDataClass);
  }
  FreeTyped(unit->ru_Resampled, unit->ru_ResampledBytes, kDataClass);
  FreeTyped(unit->ru_PeakData, unit->ru_PeakBytes, kDataClass);
  // With 16384 bytes per buffer this gives 33768 bytes here, 132072 for each float buffer and 1031
  // plus the tail for the overview.
  unit->ru_ResampledBytes = 2 * bytes + 1000;
  unit->ru_Resampled = static_cast<SHORT*>(MyGlobalAlloc(unit->ru_ResampledBytes, kDataClass));
  if (!unit->ru_Resampled) {
    CloseAIU(unit);
    return 0;
  }
  unit->ru_Carry = 0;
  unit->ru_Phase = 0.0;
  unit->ru_SplitBytes = bytes + 1000;
  unit->ru_FloatBytes = 8 * bytes + 1000;
  // One overview value per 128 frames of the largest write (float, resampled).
  unit->ru_PeakBytes = unit->ru_FloatBytes / 128 + kOverviewTailBytes;
  unit->ru_PeakData = static_cast<BYTE*>(MyGlobalAlloc(unit->ru_PeakBytes, kDataClass));
  if (!unit->ru_PeakData) {
    CloseAIU(unit);
    return 0;
  }
  for (int f = 0; f < 2; ++f) {
    if (files > 1) {
      unit->ru_Split[f] = static_cast<SHORT*>(MyGlobalAlloc(unit->ru_SplitBytes, kDataClass));
      if (!unit->ru_Split[f]) {
        CloseAIU(unit);
        return 0;
      }
    }
    // The first float buffer is needed in every mode; the second, like the split buffers, only for
    // more than one file.
    if (f == 0 || files > 1) {
      unit->ru_Float[f] = static_cast<float*>(MyGlobalAlloc(unit->ru_FloatBytes, kDataClass));
      if (!unit->ru_Float[f]) {
        CloseAIU(unit);
        return 0;
      }
    }
  }
  unit->ru_State = 256;
  return 1;
}

// Queues one buffer, using the device and data pointer in the record behind dwUser. Clearing
// dwFlags also drops the prepared mark, so a returned header must be unprepared before it comes
// here again.
int AddRecordBuffer(WAVEHDR* header, LONG bytes, DWORD kind) {
  if (!header) return 0;
  auto* rec = reinterpret_cast<RecordBufferRecord*>(header->dwUser);
  if (!rec) return 0;
  rec->rb_Kind = kind;
  rec->rb_Header = header;
  header->lpData = reinterpret_cast<LPSTR>(rec->rb_Data);
  header->dwBufferLength = static_cast<DWORD>(bytes);
  header->dwFlags = 0;
  header->dwLoops = 0;
  header->dwBytesRecorded = 0;
  AudioInUnit* unit = rec->rb_Unit;
  MMRESULT r = DLLwaveInPrepareHeader(unit, rec->rb_Device, header, sizeof(WAVEHDR));
  if (r != MMSYSERR_NOERROR) {
    if (unit) {
      char text[160];
      std::snprintf(text, sizeof text, "Cannot DLLwaveInPrepareHeader Error #: %ld DeviceNumber #%ld \n",
                    static_cast<long>(r), static_cast<long>(unit->ru_DeviceId));
      MessageBoxText(text, MB_OK);
    }
    MessageBoxText("Cannot prepare wave-header", MB_OK);
    return 0;
  }
  r = DLLwaveInAddBuffer(unit, rec->rb_Device, header, sizeof(WAVEHDR));
  if (r != MMSYSERR_NOERROR) {
    // Undoes the preparation, so a header that was not queued does not stay prepared.
    DLLwaveInUnprepareHeader(unit, rec->rb_Device, header, sizeof(WAVEHDR));
    MessageBoxText("Failed to waveInAddBuffer from device !", MB_OK);
    return 0;
  }
  // Counted only once the device has the buffer; CloseAIU waits on this count.
  if (unit) ++unit->ru_Pending;
  return 1;
}

// Queues ru_BufCount buffers on an open unit and resets its peak values. On failure the unit is
// closed completely, so the caller has to start again with OpenAIU.
int PrepareAIU(AudioInUnit* unit, DWORD kind) {
  if (!unit || !unit->ru_Handle) return 0;
  unit->ru_HighPeak = 0;
  unit->ru_LowPeak = 2147483647;
  unit->ru_Silence = -1;
  unit->ru_Pending = 0;
  for (int i = 0; i < unit->ru_BufCount; ++i) {
    RecordBufferRecord* rec = unit->ru_BufRec[i];
    WAVEHDR* h = unit->ru_Headers[i];
    h->dwUser = reinterpret_cast<DWORD_PTR>(rec);
    // Device and data must be in the record before AddRecordBuffer, which reads both from it.
    rec->rb_Device = unit->ru_Handle;
    rec->rb_Data = unit->ru_Buffers[i];
    rec->rb_Index = static_cast<SHORT>(i);
    h->lpData = reinterpret_cast<LPSTR>(unit->ru_Buffers[i]);
    if (!AddRecordBuffer(h, unit->ru_BufBytes, kind)) {
      // The reset inside StopAIU makes the device return the buffers already queued in earlier
      // passes.
      StopAIU(unit);
      CloseAIU(unit);
      return 0;
    }
    unit->ru_State = 512;
  }
  return 1;
}

int StartAIU(AudioInUnit* unit, int withPlayback) {
  if (!unit) return 0;
  if (unit->ru_State != 512) {
    SetStatusPaneText("StartAIU: Unit is not PreLoaded", 1, 0);
    return 0;
  }
  unit->ru_Frames = 0;
  ResetRecordTimeSum();
  // Reading the two keys discards their "pressed since the last call" bit, so a press from before
  // the take is not taken for a new one.
  GetAsyncKeyState(VK_ESCAPE);
  GetAsyncKeyState(VK_RBUTTON);
  unit->ru_LastBufferTime = timeGetTime();
  DLLwaveInStart(unit, unit->ru_Handle, withPlayback ? static_cast<LONG>(g_Settings.Flags & kPlaybackOptionBits) : 0);
  unit->ru_State = 768;
  return 1;
}

// The reset after the stop hands all queued buffers back, but their messages still have to be
// dispatched. The unit stays open until CloseAIU.
void StopAIU(AudioInUnit* unit) {
  if (!unit) return;
  if (unit->ru_Handle) {
    DLLwaveInStop(unit, unit->ru_Handle);
    DLLwaveInReset(unit, unit->ru_Handle);
  }
  unit->ru_State = 1024;
}

int AnyBuffersPending() {
  for (int i = 0; i < kRecordUnitCount; ++i)
    if (g_AudioInUnits[i].ru_Handle && g_AudioInUnits[i].ru_Pending > 0) return 1;
  return 0;
}

int AnyUnitInUse() {
  for (int i = 0; i < kRecordUnitCount; ++i)
    if (g_AudioInUnits[i].ru_Handle) return 1;
  return 0;
}

bool IsRecordUnitClosing() { return gClosing; }

// Resets the device, waits for the returned buffers, then closes and frees. Also used on a unit
// without a handle, where it skips the driver calls and only frees memory and clears the state.
void CloseAIU(AudioInUnit* unit) {
  if (!unit) return;
  if (unit->ru_Handle) DLLwaveInReset(unit, unit->ru_Handle);
  // The returned buffers are handled (and unprepared) while we wait.
  const bool wasClosing = gClosing;
  gClosing = true;
  const int64_t end = host::MonotonicMilliseconds() + kCloseWaitMs;
  // Waits for the buffers of all open units, not just this one, for at most kCloseWaitMs. Record
  // messages are offered to DispatchRecordMessage first; others take the normal way.
  while (AnyBuffersPending() && host::MonotonicMilliseconds() < end) {
    MSG msg;
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!DispatchRecordMessage(msg)) DispatchMessage(&msg);
    } else {
      Sleep(1);
    }
  }
  // Restores the former value instead of false, because a dispatched message may have led to a
  // nested close.
  gClosing = wasClosing;
  if (unit->ru_Handle) {
    SetRecordingRunning(false);
    // Headers the device never returned are unprepared here so that the close succeeds.
    for (int i = 0; i < kRecordBufferSlots; ++i)
      if (unit->ru_Headers[i] && (unit->ru_Headers[i]->dwFlags & WHDR_PREPARED))
        DLLwaveInUnprepareHeader(unit, unit->ru_Handle, unit->ru_Headers[i], sizeof(WAVEHDR));
    MMRESULT r = DLLwaveInClose(unit, unit->ru_Handle, &g_DeviceStateWord);
    if (r != MMSYSERR_NOERROR) {
      char reason[300];
      reason[0] = '\0';
      waveInGetErrorText(r, reason, sizeof reason);
      char text[400];
      std::snprintf(text, sizeof text, "Cannot close waveform input device!\nReason:\n%s", reason);
      MessageBoxText(text, MB_OK);
      // Keeps handle, buffers and state when the close fails: the device may still own the
      // buffers, and a later call can try again.
      return;
    }
    unit->ru_Handle = nullptr;
  }
  unit->ru_Pending = 0;
  FreeUnitBuffers(unit);
  // Cleared only after FreeUnitBuffers, which needs it to compute the buffer size.
  unit->ru_BufBytes = 0;
  unit->ru_State = 0;
}
