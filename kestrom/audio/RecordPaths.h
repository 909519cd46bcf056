// Where recordings go: the record path of each channel group (a sub-record
// of the group leader's track object in the song's audio configuration) or
// the one global record path, the checks of its drive and folder, the
// question for a folder and base name, and the arming and disarming of
// record channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct FileSpec;

constexpr int kRecordPathSize = 176;
namespace RecordPathField {
enum : int { Length = 0, Type = 2, Index = 4, Form = 6, Flags = 7, Take = 8, Drive = 14, BaseName = 16, Folder = 48 };
}
constexpr uint8_t kPathDriveKnown = 0x01, kPathFolderSet = 0x02, kPathBaseNameSet = 0x04, kPathStored = 0x08;
constexpr int kPathFormWindows = 2;
constexpr int kRecordBaseNameChars = 32;
constexpr int kRecordFolderChars = 128;

// Record options (one preference byte).
constexpr uint8_t kRecordObjectNameOption = 0x01;
constexpr uint8_t kRecordPreallocateOption = 0x02;
constexpr uint8_t kRecordOptionsDefault = 0x84;
// Kept in the preferences: the record options, the path mode and the
// global record path.
constexpr int kPrefsRecordOptions = 8784;
constexpr int kPrefsRecordPathMode = 8785;
constexpr int kPrefsGlobalRecordPath = 12050;
uint8_t& RecordOptions();
bool PreallocateRecordFiles();

// 0 global record path, otherwise song record paths (one per channel group).
constexpr int kGlobalRecordPathMode = 0, kSongRecordPathMode = 1;
uint8_t& RecordPathMode();
inline bool SongRecordPaths() { return RecordPathMode() != kGlobalRecordPathMode; }

uint8_t* GetGlobalRecordPath();
// Sets a path record to its defaults (no folder, no base name).
void ResetRecordPath(uint8_t* path, int index);
// The group leader of a channel (each record channel leads its own group
// unless the device groups them).
int RecordGroupLeader(int device, int channel);
uint8_t* RecordPathOf(int device, int channel);
uint8_t* EnsureRecordPath(int device, int channel);
void StoreRecordPath(uint8_t* path, const char* folder, const char* baseName);
int CheckRecordPath(const uint8_t* path, bool alert);
int RecordPathSpec(FileSpec* spec, int device, int channel);
int CheckRecordDrive(int drive, int device, int channel);
int AskRecordPath(int device, int channel, int mode, bool alert);

int ArmRecordChannels(int device, int channel, int partner, bool arm, bool disarmFirst);
void DisarmOthersOnInput(int device, int channel);
int DisarmAll();
uint32_t ArmedDeviceMask();
// The armed-device mask as last stored by arming.
uint32_t StoredArmedDeviceMask();

void DriveText(int drive, char* out);
void FreeSpaceText(char* out, int drive);

// The question for a record folder and base name (the save dialog unless a
// test replaces it), given the record path's flags (which of drive, folder
// and name it holds): false when cancelled.
using RecordBaseNameQuestion = bool (*)(const char* title, uint8_t pathFlags, char* folder, char* baseName);
RecordBaseNameQuestion& AskRecordBaseNameHook();
// Whether a drive can take recordings of a device's channel (the device
// table's knowledge; null: every drive of the system).
using RecordDriveTest = bool (*)(int drive, int device, int channel);
RecordDriveTest& RecordDriveTestHook();
// Whether the once-per-run hint has been shown.
bool& RecordPathHintShown();
// Opens the record path window (the hint's Open button; a test may
// replace it).
void (*&RecordPathWindowOpener())();
// The group title of a channel as the dialog and the window show it:
// the device, the group's channel range in parentheses.
std::string RecordGroupTitle(int device, int channel);
// The folder and base name a path record holds.
std::string RecordPathFolder(const uint8_t* path);
std::string RecordPathBaseName(const uint8_t* path);

// Copies a text cut to a buffer of n bytes (always terminated).
inline void CopyCut(char* out, size_t n, const char* text) {
  const size_t len = strnlen(text, n - 1);
  std::memcpy(out, text, len);
  out[len] = 0;
}

// Brings the audio configurations of another song (an undo copy) into the
// current song: a device's block is replaced by a byte copy of the other
// song's (one with its fixed part and an object); for a device the other
// song has none for, a compatible block of another device is copied over
// when the user agrees. The blocks copied, -1 when memory ran short (the
// undo is marked failed).
int ImportAudioConfigs(uint8_t* otherSong);
// Undo's copy of the configurations: saved from `otherSong` into the
// current (undo) song, or restored from it (ImportAudioConfigs).
int AudioConfigSnapshot(uint8_t* otherSong, bool restore);
// Installs AudioConfigSnapshot as the undo's audio configuration copy.
void InstallAudioConfigUndo();
