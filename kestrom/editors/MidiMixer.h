// The MIDI mixer (window class 33): one channel strip for each distinct
// environment object that the tracks of the shown folder play through, its
// controller rows kept in the object's 50-byte mixer block, the messages a
// moved control sends through the object (controllers, bank and program,
// RPN/NRPN and XG part parameters), the song's mixer record with the sound
// module's mode (General MIDI, GS, XG) and its effect settings, and the
// window that draws the strips and lets their faders be dragged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct WindowClassRec;
struct WindowRec;

constexpr uint16_t kMixerClassWord = 0x2021;
constexpr int kMixerClass = 33;

// The song header bytes that hold the controller numbers of the seven rows.
constexpr int kMixerRowsField = 1860;
constexpr int kMixerRows = 7;
// The mixer record's entry in table 14 and its size.
constexpr int32_t kMixerRecordEntry = 40;
constexpr int32_t kMixerRecordSize = 192;

// Fields of the mixer block (offsets inside the object's 50 bytes).
namespace MixerBlock {
enum : int {
  Program = 8,    // int32: bits 0..6 program; bits 8..15 changed marks
  BankMsb = 12,
  BankLsb = 13,
  Blink = 14,     // signed
  Rows = 16,      // int16 each, value << 8
  Changes = 46,   // int32: low half rows to redraw, 0x1000 << 16 blink running, 0x0800 << 16 blink done
};
}

// Fields of the mixer record.
namespace MixerRecordField {
enum : int {
  Volume = 2,      // 16 bytes, one a channel
  Pan = 18,
  Send1 = 34,
  Send2 = 50,
  FifthRow = 66,
  Mode = 114,      // 0 GM, 1 GS, 2 XG
  ReverbType = 116,
  ReverbTime = 117,
  ChorusType = 118,
  XgByte161 = 161,
  VariationType = 190,
  RowControllers = 122,  // 122..125 and 127
};
}
enum MixerModuleField { kModuleMode = 0, kModuleReverbType, kModuleReverbTime, kModuleChorusType, kModuleVariation };

// The controller number of a row (0 volume, 1 panorama, 2..6 the others),
// set to the defaults 7, 10, 91, 93, 74, 5, 71 for a song without them.
int MixerRowController(int row);
void SetMixerRowController(int row, int controller);
// The name of a controller 0..134 (14 characters, named parameters above 120).
std::string MixerControllerName(int controller);
// The name of the XG EQ frequency value.
std::string EqFrequencyName(int value);
// Texts of the global fields: the mode and the effect types of a mode.
std::vector<std::string> ModuleFieldItems(int field, int mode);

uint8_t* GetMixerRecord();
// The object with its mixer block (grown for an object written without
// one); null when it has none and the song block cannot grow.
uint8_t* UpgradeInstrumentMixer(int32_t number);
// The mixer block of an instrument or mapped instrument, or null.
uint8_t* MixerBlockOf(uint8_t* object);

// Where the mixer's messages go: (object or -1 for the default output, the
// message's bytes). By default through the object on the engine's queue.
using MixerSender = std::function<void(int32_t object, const std::vector<uint8_t>& bytes)>;
MixerSender& MixerOutput();

void SendInstrumentMixer(int32_t number, int mask);
void SendMixerControl(int32_t number, int status, int controller, int value, int32_t length);
void SendNamedController(int32_t number, int status, int controller, int value);
void SendNamedParameter(int32_t number, int status, int entry, int value14);
// The GS or XG message of a global field, through the object or (-1) the
// default output; nothing in General MIDI mode.
void SendModuleMessage(int field, int32_t number);
// Chooses the module mode: the effect fields take the mode's defaults and
// the mode's reset is sent.
void SetModuleMode(int mode);
// The GS data set message of an address and one data byte.
std::vector<uint8_t> GsMessage(uint8_t a1, uint8_t a2, uint8_t a3, uint8_t data);
// After "Reset Mixer?": volume 100, panorama 64 and the other rows' reset
// values on all 16 channels, each sent.
void ResetMixer(uint8_t* record);

// A moved row of a strip: stores and sends the value; volume and panorama
// also become the object's own while the song is not recording.
void ChangeMixerRow(int32_t number, int row, int value);
// The value a reset click gives a controller.
int MixerRowResetValue(int controller);
// A new program (and bank, -1 none) from the strip's program field.
void ChangeMixerProgram(int32_t number, int program, int bank);
void DecayMixerBlinks(bool metersActive);
// The engine poll's step while a mixer window is shown (it removes itself
// when none is).
void MixerPollStep();

// The strips of a folder, left to right.
struct MixerStrip {
  int32_t object;
  int track;   // the first track that plays through it
  int width;
  // A bus or auxiliary strip shows an object of a device kind's audio
  // configuration (no environment object: `object` -1, `track` 0).
  int device = -1;
  int configType = 0;
  int configIndex = -1;
};
struct MixerViewOptions {
  bool hideMidi = false, hideAudio = false, hideOthers = false, showFolders = false, hideGlobal = false;
  bool hideBusses = false, hideAux = false;
  int hiddenRows = 0;  // bits 2..6
  bool audioShown = true;  // the audio engine shows audio strips
  bool followFolder = true;  // shows the folder that editors switch to
  bool followRecord = true;  // scrolls the record track's strip into view
};
// The folder a mixer following the selected folder shows after a folder or
// locate message (1034, 1075, 1076) about a sequence: the sequence itself
// when it is a folder, else the folder that holds it; -1 for no change.
int32_t MixerFollowFolder(int code, int32_t sequence);
constexpr int kMidiStripWidth = 64;
constexpr int kAudioStripWidth = 64;
constexpr int kNarrowStripWidth = 40;
constexpr int kGlobalSectionWidth = 60;
constexpr int kMaxBusStrips = 6;
constexpr int kMaxAuxStrips = 2;
std::vector<MixerStrip> CollectMixerStrips(int32_t folder, const MixerViewOptions& options);

// The level (0..127, field 77) and pan (field 81) of a strip's
// configuration object, -1 when it has none: a bus's or auxiliary's own; an
// audio object's track (mono or stereo), or for an object pointing at none
// the mono track of the channel it plays on, on the first active device.
int AudioStripLevel(const MixerStrip& strip);
int AudioStripPan(const MixerStrip& strip);
// A moved fader (field 77, its bit 7 kept) or pan (field 81) of such a
// strip: stored in the song's configuration and handed to the device's
// channel record of a mono bus or of the track's channel while the device
// is open (so a playing track is heard at the new level).
void ChangeAudioStripLevel(const MixerStrip& strip, int level);
// The sections an audio strip shows below its name: its configuration
// object's own flags while objects use it, else the configuration block's
// (an object under its stereo object in use); track strips in use, bus
// strips and objects playing their channel's mono track show all four.
constexpr uint32_t kStripFaderSection = 0x1000;
constexpr uint32_t kStripFader = 0x2000;
constexpr uint32_t kStripPanRow = 0x4000;
constexpr uint32_t kStripPanKnob = 0x8000;
uint32_t AudioStripSections(const MixerStrip& strip);
// The users of the strip's configuration object: the audio objects that
// show it, negative for a mono object whose stereo object is in use; 0 for
// strips that show no configuration object of their own.
int AudioStripUsers(const MixerStrip& strip);
// The lines below the name of a strip whose mono object is covered by its
// stereo object: "controlled", "by stereo", "object" and the stereo
// object's name between quotes; none otherwise.
std::vector<std::string> AudioStripCoverLines(const MixerStrip& strip);
void ChangeAudioStripPan(const MixerStrip& strip, int pan);

// SendInstrumentMixer for every strip of a folder, with the view's row mask.
void SendAllMixerStrips(int32_t folder, const MixerViewOptions& options);

// The window: its class handler and the menu command that opens it.
int32_t MixerClassHandler(int reason, WindowClassRec* view, WindowRec* window, intptr_t argument);
int MixerWindowCommand(int flags);
// Layout of a MIDI strip (offsets from the strip's top and left).
constexpr int kStripFaderTop = 232;
constexpr int kStripFaderHeight = 128;  // one pixel a value
// The x of a strip in the window: the strips scroll by the view's scroll
// offset behind the global section.
int MixerStripX(const WindowClassRec* view, int index);
// The scroll offset that shows strip `index` whole in a window `width`
// wide, starting from `scroll` (unchanged when it is shown already).
int ScrollToStrip(const std::vector<MixerStrip>& strips, int index, int scroll, int width, bool global);
// The strip of the record track: by track, else by the track's object; -1.
int RecordTrackStrip(const std::vector<MixerStrip>& strips, int32_t folder, int track);
