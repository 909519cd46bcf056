// Wave input: devices, opening with a format, the queue of record buffers
// and its callbacks, start, stop, reset and the record position.
//
// Devices come from the back end chosen by HOST_AUDIO (see MmDevices.h):
// ALSA PCM devices, the null device (silence in real time) or the file
// device (plays a WAV file as the input in real time, then silence).
//
// A buffer comes back with WIM_DATA when it is full (dwBytesRecorded set,
// done set and in-queue cleared before the callback), in the order given.
// Frames that arrive while no buffer is queued are lost, as on a real device.
// Stop returns the partly filled current buffer and keeps the empty ones;
// reset returns every queued buffer and sets the position to 0. Callbacks run
// on the device's own thread with no host lock held.
#pragma once

#include "host/mm/MmSystem.h"

UINT waveInGetNumDevs();
MMRESULT waveInGetDevCaps(UINT_PTR deviceId, LPWAVEINCAPS caps, UINT size);
MMRESULT waveInGetErrorText(MMRESULT error, LPSTR text, UINT size);

// Formats and callback kinds as for waveOutOpen.
MMRESULT waveInOpen(LPHWAVEIN device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags);
// WAVERR_STILLPLAYING while buffers are queued.
MMRESULT waveInClose(HWAVEIN device);
MMRESULT waveInPrepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT waveInUnprepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size);
// Queues a prepared buffer (dwBufferLength bytes, whole frames); clears done
// and dwBytesRecorded.
MMRESULT waveInAddBuffer(HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT waveInStart(HWAVEIN device);
MMRESULT waveInStop(HWAVEIN device);
MMRESULT waveInReset(HWAVEIN device);
// Frames recorded by the device since the start (monotonic; 0 after a reset).
MMRESULT waveInGetPosition(HWAVEIN device, LPMMTIME time, UINT size);
MMRESULT waveInGetID(HWAVEIN device, LPUINT deviceId);
// Driver messages: none is understood (MMSYSERR_NOTSUPPORTED).
MMRESULT waveInMessage(HWAVEIN device, UINT message, DWORD_PTR param1, DWORD_PTR param2);
