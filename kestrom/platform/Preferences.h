// The preferences file: one fixed-size block that holds every setting of the
// program (the key commands among them), read whole at start-up and written
// whole at the end, in the Windows folder.
#pragma once

#include <cstdint>

constexpr const char* kPrefsFileName = "Quarn Kestrom 7 DEMO.PRF";
constexpr int32_t kPrefsSize = 43670;
// Bytes 0 .. 13169 are settings; 438 .. 6437 among them the key-command
// area of earlier versions.
constexpr int32_t kPrefsSettingsSize = 13170;
constexpr int32_t kPrefsOldKeys = 438;
constexpr int32_t kPrefsOldKeysSize = 6000;
constexpr int32_t kPrefsKeys = 13170;
constexpr int32_t kPrefsKeysSize = 30000;
// A file shorter than this holds the key commands in the old area only.
constexpr int32_t kPrefsWithKeys = kPrefsKeys + kPrefsKeysSize;
// Option byte: bit 3 keeps the editors as they are after a save.
constexpr int32_t kPrefsNoRefreshAfterSave = 337;
constexpr int32_t kPrefsLanguage = 8848;
// The program-wide audio option byte (bit 2: disk requests submitted as one
// chain, taken by the audio engine at every poll).
constexpr int32_t kPrefsAudioOptions = 8760;
// The audio engine's nine surround speaker outputs (signed bytes: output
// numbers, negative for none).
constexpr int32_t kPrefsSpeakerOutputs = 12836;
// The further settings behind the key commands: the delay of the time code
// sent as MTC (signed 16-bit, in 1/80 frames).
constexpr int32_t kPrefsMtcOffset = kPrefsWithKeys;
// The MIDI reset: one enabling bit per reset message (bit n: message n of
// the engine's table), and its options (bit 0: a Stop while stopped sends it).
constexpr int32_t kPrefsResetMessages = kPrefsWithKeys + 2;
constexpr int32_t kPrefsResetOptions = kPrefsWithKeys + 3;
constexpr uint8_t kResetOnSecondStop = 0x01;

// The block, byte for byte as in the file.
uint8_t* PrefsBlock();
// Set once the block holds preferences worth keeping; nothing is written
// without it.
bool& PrefsValid();

// 0, 2 (no such file: the block keeps what it holds), or the system's error
// (shown).
int32_t ReadPrefsFile(const char* name);
int32_t ReadDefaultPrefsFile();
// Writes the block when PrefsValid is set: into a new file beside the old
// one, which then replaces it, so that a failed write leaves the old file.
// 0 or the error (shown, unless the medium is write-protected or locked).
int32_t WritePrefsFile();
// The full path of the preferences file.
const char* PrefsFilePath();
