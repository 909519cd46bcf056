#include "kestrom/shell/AppStart.h"

#include "kestrom/editors/TrackInstruments.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/shell/Splash.h"

#include <cstring>
#include <string>

#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EnginePoll.h"
#include "kestrom/engine/Panic.h"
#include "host/user/Input.h"
#include "kestrom/editors/ColourScheme.h"
#include "kestrom/editors/StepInput.h"
#include "kestrom/editors/TransportWindow.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/SongDispatch.h"
#include "kestrom/graphics/GraphicsEngine.h"
#include "kestrom/platform/OutputFonts.h"
#include "kestrom/platform/SampleEditorLink.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/MenuBar.h"
#include "kestrom/shell/KeyCommands.h"
#include "kestrom/shell/MouseTracking.h"
#include "kestrom/shell/PrefsDefaults.h"
#include "host/asio/Asio.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioReconcile.h"
#include "kestrom/audio/RecordPaths.h"
#include "kestrom/audio/AudioTransport.h"
#include "kestrom/audiofiles/AudioCalibration.h"
#include "kestrom/audio/DriverSettings.h"
#include "kestrom/audio/EngineLink.h"
#include "kestrom/audio/OrvuDriver.h"
#include "kestrom/audiofiles/AudioUtilities.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/shell/Screensets.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/platform/ProgramEntry.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/KeyUtilities.h"
#include "kestrom/song/EventOutput.h"
#include "kestrom/audiofiles/Overviews.h"
#include "kestrom/waveplayer/WavePlayer.h"
#include "kestrom/score/ScoreServices.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/SongDocuments.h"
#include "kestrom/platform/FieldCallbacks.h"
#include "kestrom/platform/ValueLists.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/shell/SettingsWindows.h"
#include "kestrom/song/Quantize.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/ValueChange.h"

namespace {
int32_t ModifiedHook(Handle document) { return SongModified(document); }

// The window pass of the update dispatch: every program window in turn.
// The windows have no object lists, so each gets its idle slot, which reads
// the dispatch buffer itself.
void WindowPass(const updates::UpdateMessage*, int) {
  for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w)) CallWindowHandler(w, kSlotIdle, 0, 0, 0);
}
}  // namespace

void InstallUpdateDispatch() {
  updates::CurrentSongSource() = [] { return static_cast<const void*>(CurrentSong()); };
  updates::WindowDispatchPass() = WindowPass;
  // Song-level reactions (modified flag, thru object) before the windows.
  InstallSongDispatch();
  // The value fields' popup lists of the platform layer.
  Fields().popupParamList = kestrom::fields::PopupFieldList;
}

namespace {
// The step found something to do (messages to hand out, jobs to run).
bool gStepHadWork = false;
}  // namespace

void UserInterfaceStep() {
  gStepHadWork = updates::PostedBytes() > 0 || PendingJobs() > 0;
  updates::uperiodic();
  IdleTasks();
  AudioPeriodicStep(1);
  RunBackgroundStep();
  gStepHadWork = gStepHadWork || updates::PostedBytes() > 0 || PendingJobs() > 0 || BackgroundJobCount() > 0;
}

// The step of the loops that wait for the mouse (drags, held buttons): the
// update step, and the audio side's step as in the main loop, so that audio
// follows locators moved, wraps and restarts while a button is held.
namespace {
void WaitingStep() {
  static bool inside = false;
  updates::uperiodic();
  if (inside) return;
  inside = true;
  AudioPeriodicStep(0);
  inside = false;
}
}  // namespace

int32_t UserInterfaceSleep() {
  // Awake while something goes on: the song plays or records, the step had
  // work, a button is held, the engine's poll has something to show or do.
  if (gStepHadWork || updates::SkipCounter() > 0 || updates::DispatchBusy()) return 0;
  if (uint8_t* song = EngineSong();
      song && (SongByte(song, EngineSongField::PlayFlag) || SongByte(song, EngineSongField::MidiRecord)))
    return 0;
  if (PendingMmcCommands() > 0 || NoteOffSweepActive() || PollActivity().in || PollActivity().out) return 0;
  if ((GetAsyncKeyState(VK_LBUTTON) | GetAsyncKeyState(VK_RBUTTON) | GetAsyncKeyState(VK_MBUTTON)) & 0x8000) return 0;
  // Asleep until the blink phase changes (ticks of 5 ms), a little after.
  const int32_t ticks = static_cast<int32_t>(updates::BlinkDue() - SysTicks());
  return ticks > 0 ? 5 * ticks + 2 : 0;
}

void FillAppRecord() {
  AppRecord& app = TheApp();
  app.windowClassCount = kKestromWindowClasses;
  app.installHook = InstallDocCommands;
  app.quitHook = AppQuit;
  app.activationHook = AppActivated;
  app.idleHook = UserInterfaceStep;
  PeriodicStep() = WaitingStep;
  app.sleepHook = UserInterfaceSleep;
  app.modifiedHook = ModifiedHook;
  app.openFilter = "All suitable files";
  app.defaultType = kTypeMSP;
  app.typeCount = 2;
  app.openTypes[0] = kTypeMSP;
  app.openTypes[1] = kTypeMID;
  app.openerCount = 2;
  app.openers[0] = DocumentTypeEntry{kTypeMSP, OpenSongFile};
  app.openers[1] = DocumentTypeEntry{kTypeMID, OpenSongFile};
  InstallUpdateDispatch();
}

void RegisterAudioDrivers() {
  host::RegisterBuiltInAsioDrivers();
  RegisterInstalledOrvuDrivers();
}

// The wave player instrument plays what the environment sends it; it asks
// the sequencer for WAV files and for the song's folder.
static void ConnectWavePlayer() {
  WavePlayerInputHook() = [](int status, int d1, int d2, int delay) { WavePlayerMidi(status, d1, d2, delay); };
  WavePlayerServices& services = WavePlayerHostServices();
  // The messages are the program's texts of group C, each looked up once.
  services.text = [](int code) -> const char* {
    static const char* resolved[16] = {};
    const uint32_t id = WavePlayerTextId(code);
    if (!id) return nullptr;
    if (!resolved[code]) resolved[code] = LookupText(id);
    return resolved[code];
  };
  services.chooseFile = [](char* path) {
    static const FileTypeList kWaveFiles{"Wave Files (*.WAV)\0*.WAV\0\0", 0, 1};
    StandardFileReply reply{};
    StandardGetFile(&reply, &kWaveFiles, nullptr);
    char full[2 * 260] = {};
    if (!reply.chosen || !FSpGetPath(&reply.file, full) || std::strlen(full) >= kWavePlayerPathChars) return 1;
    std::memcpy(path, full, std::strlen(full) + 1);
    return 0;
  };
  // A player made anew (after a song was closed) plays where the
  // preferences say.
  services.created = SelectPreferredWavePlayerDevice;
  // A key's overview: its companion beside the sample, else computed from
  // the samples and written there.
  services.overview = [](int key, const WaveKeyInfo& info) -> void* {
    Handle h = ReadWavePlayerOverview(info.path, static_cast<int32_t>(info.fileFrames));
    if (!h && info.path[0]) {
      h = ComputeWavePlayerOverview(
          static_cast<int32_t>(info.fileFrames),
          [key](int64_t first, int32_t count, int16_t* out) { return WavePlayerGetOverview(key, first, count, out); },
          [&info](int code) { WavePlayerError(code, &info); });
      if (h) WriteWavePlayerOverview(info.path, h, static_cast<int32_t>(info.fileFrames));
    }
    return h;
  };
  services.disposeOverview = [](void* h) { DisposeHandle(static_cast<Handle>(h)); };
  services.songFolder = [] {
    FileSpec song{};
    return GetSongFileSpec(&song) ? std::string(song.folder) : std::string();
  };
}

void StartAudio() {
  ConnectWavePlayer();
  ConnectAudioEngine();
  DeviceServices& services = AudioDeviceServices();
  services.chosenDriverName = ChosenDriverName;
  services.askForDriverLater = AskForAudioDriverLater;
  // A song open while the drivers launch is rebuilt against the device.
  services.afterLaunch = [] {
    EnableAudioFileItems();
    if (CurrentSong()) PrepareSongAudio();
    ApplySongRate();
    InitWavePlayerPrefs();
  };
  InstallAudioEnvironmentLinks();
  InstallAudioConfigUndo();
  InstallCalibrationServices();
  LaunchAudioDrivers();
}

void AppStart() {
  FillAppRecord();
  InitToolbox();
  std::string graphics = std::string(ProgramFolderSpec().folder) + kGraphicsFolderName;
  GraphicsStart(TheApp().instance, graphics.c_str(), 0);
  SetWatchCursor();
  AllocScoreBuffers();
  // A block read whole, or the block of a first start, is worth writing back;
  // after a failed read the file on disk stays as it is.
  int32_t read = ReadDefaultPrefsFile();
  PrefsValid() = read == 0 || read == 2;
  // The driver lists the defaults read hold the drivers installed here.
  RegisterAudioDrivers();
  PrefsDefaults();
  // Keys go through the key-command table first, then the screenset digits.
  CommandKeyHook() = ScreensetKeyHandler;
  TransportKeysByTable() = true;
  // MIDI input and the step keys go to the front editor that takes step input.
  StepInputPollStepInstall();
  // A launched sequence takes the built-in templates and sequence grooves;
  // a changed quantize value re-quantizes the sequence (a folder its tree).
  QuantizeRange() = QuantizeRangeRec{-(kQuantizeTemplates - 1), 0x7FFF};
  QuantizeSeqHook() = [](int32_t sequence) {
    uint8_t* s = GetSeq(sequence);
    if (s) QuantizeTree(sequence, Get16(s + QuantizeField::Value), 1, 0);
  };
  SetWatchCursor();
  AllocClassCountTable();
  SetLanguageBase();
  SetWatchCursor();
  CreateFrameWindow();
  // The Transport menu shows the keys the table assigns.
  RebuildMenuKeyMarks();
  // The field fonts are measured on the frame's context and live until shut-down.
  CreateFieldFonts();
  StartAudio();
  // The splash runs its animation to the end before the engine starts.
  OpenSplashWindow();
  while (!(SplashStep() & 1) && !SplashState().endFlag) {
  }
  ResetDocumentList();
  SetCursorShort(16);
  EngineStart();
  InitCursor();
  CloseSplash();
  MainMessageLoop();
  ShutdownAudio();
  WritePrefsFile();
  DisposeFieldFonts();
  InitCursor();
  GraphicsStop();
  if (TheApp().quitHook) TheApp().quitHook();
}

int16_t EngineStart() {
  InitScreenMetrics();
  InitColourScheme();
  TextFont(2);
  InitSequencerEngine();
  // Instrument popups offer the environment's object menu.
  EnvironmentInstrumentMenu() = [](int x, int y, int32_t selection, int) { return BuildObjectMenu(x, y, selection); };
  InitExtEditorMessages();
  InitTransportLayout();
  return 0;
}

void AppQuit() {
  if (EngineStarted()) QuitEngine();
  // The wave player's voices end their threads and let go of the device.
  WavePlayerExit();
  DeleteDrawingObjects();
}

void RequestQuit() { QuitFlag() = true; }

int32_t OpenSongFile(const FileSpec* fileSpec, int16_t, int32_t) {
  CloseCurrentDocument(0);
  if (CurrentDocument()) return userCanceledErr;
  Handle doc = nullptr;
  int32_t r = OpenDocument(&doc, fileSpec, 2);
  return DocumentOpened(doc, 1, r);
}
