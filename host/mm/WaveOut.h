// Wave output: devices, opening with a format, the queue of headers and its
// callbacks, pause, restart, reset and the play position.
//
// Devices come from the back end chosen by HOST_AUDIO (see MmDevices.h):
// ALSA PCM devices, the null device (keeps real time, discards the data) or
// the file device (writes what is played into a WAV file).
//
// The queue follows the platform's contract. A written header has done
// cleared and in-queue set at once; it comes back (in-queue cleared, done
// set, then the done callback) only after its frames were consumed in real
// time, in the order written. Writes while paused are queued without playing
// until restart. Reset returns every queued header in order and sets the
// position to 0; it may be called from any thread, also while another thread
// is inside a callback. Callbacks run on the device's own thread, never on
// the caller's, and no host lock is held while they run, so the position
// query, writes and restart may be called from inside them.
#pragma once

#include "host/mm/MmSystem.h"

UINT waveOutGetNumDevs();
// deviceId may also be an open handle. MMSYSERR_BADDEVICEID for an unknown
// device; copies at most `size` bytes of the record.
MMRESULT waveOutGetDevCaps(UINT_PTR deviceId, LPWAVEOUTCAPS caps, UINT size);
// The text of a result code; MMSYSERR_BADERRNUM for a code without one.
MMRESULT waveOutGetErrorText(MMRESULT error, LPSTR text, UINT size);

// PCM (8, 16, 24 or 32 bits) and 32-bit float formats of 1 to 8 channels are
// served; another format gives WAVERR_BADFORMAT. With WAVE_FORMAT_QUERY only
// the format is tested and `device` may be null. The callback is given by the
// CALLBACK_ kind in `flags`: a function (DRVCALLBACK), a window or a thread
// (messages posted with the handle as word and the header as long), an event
// (set), or none.
MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
// WAVERR_STILLPLAYING while headers are queued. WOM_CLOSE has been delivered
// when it returns (unless called from the device's own callback).
MMRESULT waveOutClose(HWAVEOUT device);
// Preparing a prepared header succeeds and changes nothing; unpreparing a
// queued one gives WAVERR_STILLPLAYING. `size` is sizeof(WAVEHDR).
MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
// Plays the header's dwBufferLength bytes (whole frames; a length lowered
// after preparing is honoured). WAVERR_UNPREPARED without preparing,
// WAVERR_STILLPLAYING for a header already queued. Loop flags are ignored.
MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
MMRESULT waveOutReset(HWAVEOUT device);
// Frames played since the open or the last reset (monotonic), as TIME_SAMPLES,
// TIME_BYTES or TIME_MS; another kind is answered as TIME_BYTES.
MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size);
MMRESULT waveOutGetID(HWAVEOUT device, LPUINT deviceId);
// Pitch and rate changes are not offered by any device here.
MMRESULT waveOutSetPitch(HWAVEOUT device, DWORD pitch);
MMRESULT waveOutGetPitch(HWAVEOUT device, LPDWORD pitch);
// Driver messages: none is understood (MMSYSERR_NOTSUPPORTED).
MMRESULT waveOutMessage(HWAVEOUT device, UINT message, DWORD_PTR param1, DWORD_PTR param2);
