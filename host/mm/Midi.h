// MIDI input and output ports.
//
// Ports come from the back end chosen by HOST_MIDI (see MmDevices.h): ALSA
// sequencer ports, or the loopback, where what is sent on output port N
// arrives on input port N with its time stamp.
//
// Input callbacks get MIM_DATA with the message packed as status | data 1 << 8
// | data 2 << 16 and the time in milliseconds since midiInStart (the clock of
// timeGetTime); real-time bytes come as messages of their own; system
// exclusive data fills the buffers given with midiInAddBuffer (MIM_LONGDATA).
// Callbacks run on the port's own thread, with no host lock held.
#pragma once

#include "host/mm/MmSystem.h"

UINT midiOutGetNumDevs();
MMRESULT midiOutGetDevCaps(UINT_PTR deviceId, LPMIDIOUTCAPS caps, UINT size);
MMRESULT midiOutGetErrorText(MMRESULT error, LPSTR text, UINT size);
MMRESULT midiOutOpen(LPHMIDIOUT port, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
// Long messages given before are returned (MOM_DONE) before MOM_CLOSE.
MMRESULT midiOutClose(HMIDIOUT port);
// A running-status message (first byte below 0x80) uses the last status sent.
MMRESULT midiOutShortMsg(HMIDIOUT port, DWORD message);
MMRESULT midiOutPrepareHeader(HMIDIOUT port, LPMIDIHDR header, UINT size);
MMRESULT midiOutUnprepareHeader(HMIDIOUT port, LPMIDIHDR header, UINT size);
// Sends dwBufferLength bytes at once; the header comes back with MOM_DONE.
MMRESULT midiOutLongMsg(HMIDIOUT port, LPMIDIHDR header, UINT size);
// Ends the notes still sounding (all-notes-off on their channels) and
// returns every queued long message.
MMRESULT midiOutReset(HMIDIOUT port);
MMRESULT midiOutGetID(HMIDIOUT port, LPUINT deviceId);

UINT midiInGetNumDevs();
MMRESULT midiInGetDevCaps(UINT_PTR deviceId, LPMIDIINCAPS caps, UINT size);
MMRESULT midiInGetErrorText(MMRESULT error, LPSTR text, UINT size);
// An input port can be open once (MMSYSERR_ALLOCATED for a second open).
MMRESULT midiInOpen(LPHMIDIIN port, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
// MIDIERR_STILLPLAYING while buffers are queued.
MMRESULT midiInClose(HMIDIIN port);
MMRESULT midiInPrepareHeader(HMIDIIN port, LPMIDIHDR header, UINT size);
MMRESULT midiInUnprepareHeader(HMIDIIN port, LPMIDIHDR header, UINT size);
MMRESULT midiInAddBuffer(HMIDIIN port, LPMIDIHDR header, UINT size);
// Input is delivered from the start on; time stamps count from it.
MMRESULT midiInStart(HMIDIIN port);
// Stops input; a partly filled buffer is returned.
MMRESULT midiInStop(HMIDIIN port);
// Stops input and returns every queued buffer.
MMRESULT midiInReset(HMIDIIN port);
MMRESULT midiInGetID(HMIDIIN port, LPUINT deviceId);
