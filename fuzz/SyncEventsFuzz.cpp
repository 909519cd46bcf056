// What an external sync master can send: the input's first byte chooses
// clock following or time-code chase (and the frame format), the rest is
// taken as MIDI messages of three bytes that arrive on the sync input (the
// driver library's input callback, 25 ms apart), with the notifications the
// library posts handled by the editor's main frame after every message.
// Every fifth message is instead posted straight to the main frame as a
// message of an outside sender (its two words from the input), as the sync
// messages may come from anyone. Nothing may crash, and the speed stays
// within -2.0 to 2.0.
//
// Speed: about 700 inputs a second, not 1000. An input that starts playback
// (a clock start, or a chased time code) has the playback start reset the
// play units first, and that reset waits for the device's buffers in steps
// of 50 ms as the program's own reset does; those inputs take 50 ms each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Vexio35/Vexio35.h"
#include "host/user/MessageQueue.h"
#include "host/user/Scripted.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/PlaybackThread.h"
#include "trelvo/engine/RecordDialogResources.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

constexpr UINT kSyncInput = 1;
ProjektInfo* gProject = nullptr;

void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("HOST_AUDIO", "null", 1);
  setenv("HOST_MIDI", "loopback", 1);
  setenv("HOST_DISPLAY", "none", 1);
  if (!InitGlobalInfo() || !CreateMainFrameWindow()) std::abort();
  DLLinit();
  InitAudioOutUnits();
  if (!StartPlaybackThread()) std::abort();
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 1;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 44100 * 30;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = SI_RAM | SI_STEREO;
  std::strcpy(params.pp_Name, "sync-fuzz");
  gProject = CreateProjekt(&params);
  if (!gProject) std::abort();
  gProject->pi_Rate = 44100;
  SetActiveProject(gProject);
  g_Settings.RamBuffer = 512;
  g_Settings.BufferNumber = 2;
  InitSynchronisation();
  g_Settings.SyncMidiIn = g_Settings.SyncSMPTEIn = kSyncInput;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const DWORD none = 0;
  SetSyncFlags((mode & 1 ? SYNCF_MTC_IN : SYNCF_CLOCK_IN) | (mode & 2 ? DWORD{SYNCF_CHASE_LOCK} : none) |
               (mode & 4 ? DWORD{SYNCF_HARDWARE_PITCH} : none));
  g_Settings.SyncSMPTEType = 2 + (mode >> 3) % 5;
  g_Settings.SyncBPM = (mode >> 4) * 20;  // 0 included
  g_Settings.SyncPreRollFrames = 1;
  if (!OpenMidiSync()) std::abort();
  HWND frame = GetMainFrameWindow();
  DWORD stamp = 1;
  for (size_t i = 1, n = 0; i + 3 <= size && n < 400; i += 3, ++n) {
    const DWORD message = data[i] | (static_cast<DWORD>(data[i + 1]) << 8) | (static_cast<DWORD>(data[i + 2]) << 16);
    if (n % 5 == 4) {
      static const UINT kMessages[] = {963, 20824, 20826, 20828};
      const UINT m = kMessages[data[i] & 3];
      // A remote key may open the record window; nobody is there to use
      // it, so it is closed at once.
      host::test::ResetScripts();
      host::test::PushDialogAnswer(IDD_RECORD_WINDOW, {IDCANCEL, {}, {}});
      SendMessage(frame, m, data[i + 1] % 40, static_cast<LPARAM>(message));
      host::test::ResetScripts();
    } else {
      DLLMidiInCallback(nullptr, MIM_DATA, kSyncInput, message, stamp);
      stamp += 25;
    }
    Pump();
    const double speed = GetPlaySpeed();
    if (!(speed >= -2.0 && speed <= 2.0)) std::abort();
  }
  StopPlayback(3);
  // The device gives its buffers back on its own thread: waiting for them
  // here, message by message, spares the reset its 50 ms pauses, which
  // would otherwise be most of the time of every input that played.
  for (int i = 0; i < 2000 && !AreUnitsDrained(); ++i) {
    PumpOneMessage();
    Sleep(0);
  }
  ResetAllAudioOutUnits(nullptr);
  CloseAllAudioOutUnits();
  CloseMidiSync();
  SetSyncSpeedHold(false);
  SetPlaySpeed(1.0);
  Pump();
  return 0;
}
