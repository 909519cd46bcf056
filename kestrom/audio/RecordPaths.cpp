/*
 * Keeps the record paths, arms and disarms channels for recording and copies audio configurations
 * between songs. A path lives in the preferences or under a channel's track in the song, depending
 * on the path mode, and the same accessors serve both. Arming a channel first gets a path that
 * passes the folder and drive checks, then suspends streaming, frees the input from other tracks
 * and starts the track. Dialogs, the drive test and the window opener are reached through
 * replaceable function pointers. Configuration blocks are copied as bytes, and failures there end
 * in the out-of-memory flag.
 */
#include "kestrom/audio/RecordPaths.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/kernel/Files.h"
#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/ChannelRecords.h"
#include "kestrom/audio/RecordPathWindow.h"
#include "kestrom/audio/StandbyFiles.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/audiofiles/AudioUtilities.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/audio/AudioReconcile.h"

namespace {

// Set when the hint is shown and not cleared in this code; RecordPathHintShown gives access to it.
bool gHintShown = false;
// The armed devices as of the last ArmRecordChannels call that changed something. DisarmAll on its
// own leaves it as it was.
uint32_t gStoredMask = 0;

// Works on copies, so a cancelled dialog leaves the caller's folder and name as they were.
bool AskWithSaveDialog(const char* title, uint8_t pathFlags, char* folder, char* baseName) {
  char chosenFolder[MAX_PATH], name[kRecordBaseNameChars];
  CopyCut(chosenFolder, sizeof chosenFolder, folder);
  CopyCut(name, sizeof name, baseName);
  // Recordings are WAVE files.
  if (!AskRecordBaseName(chosenFolder, sizeof chosenFolder, name, sizeof name, pathFlags, title, kTypeWAVE)) return false;
  // A rooted folder without a drive lies on the current drive, C:.
  std::string chosen = chosenFolder;
  if (!(chosen.size() >= 2 && chosen[1] == ':') && !chosen.empty() && (chosen[0] == '\\' || chosen[0] == '/'))
    chosen = "C:" + chosen;
  CopyCut(folder, kRecordFolderChars, chosen.c_str());
  CopyCut(baseName, kRecordBaseNameChars, name);
  return true;
}
RecordBaseNameQuestion gAsk = AskWithSaveDialog;
// While this is null a drive need only exist to pass CheckRecordDrive, and GlobalPathHint stays
// silent.
RecordDriveTest gDriveTest = nullptr;
void (*gOpenWindow)() = OpenRecordPathWindow;

int TrackCount(int device) {
  // Stays 0 when the device has no channel records.
  int n = 0;
  DeviceChannelRecs(device, 0, &n);
  return n;
}

std::string PathFolderOf(const uint8_t* path) {
  // The field may be filled to its last byte; the extra zero here ends the string in that case.
  char f[kRecordFolderChars + 1] = {};
  std::memcpy(f, path + RecordPathField::Folder, kRecordFolderChars);
  return f;
}
std::string PathBaseNameOf(const uint8_t* path) {
  char n[kRecordBaseNameChars + 1] = {};
  std::memcpy(n, path + RecordPathField::BaseName, kRecordBaseNameChars);
  return n;
}
// "d:\takes" gives 3. Without a leading letter and colon the answer is -1.
int DriveOfFolder(const std::string& folder) {
  if (folder.size() >= 2 && folder[1] == ':' && std::isalpha(static_cast<unsigned char>(folder[0])))
    return std::toupper(static_cast<unsigned char>(folder[0])) - 'A';
  return -1;
}

// The folder's last component (without the closing backslash).
std::string LastComponent(std::string folder) {
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  const size_t at = folder.find_last_of("\\/");
  return at == std::string::npos ? folder : folder.substr(at + 1);
}

// "Device (first-next)" of a channel group, as the dialog title and the
// window rows show it.
std::string GroupTitleOf(int device, int channel) {
  const int leader = RecordGroupLeader(device, channel);
  // `next` ends as the 0-based index after the group, which is also the 1-based number of its last
  // channel: a group of channels 0 and 1 reads "(1-2)", channel 2 alone "(3-3)".
  int next = leader + 1;
  const int count = TrackCount(device);
  while (next < count && RecordGroupLeader(device, next) == leader) ++next;
  // Matters when the channel lies beyond the device's tracks, where the loop never ran.
  if (next > count) next = count;
  char out[96];
  std::snprintf(out, sizeof out, "%s (%d-%d)", DeviceKindLabel(device), leader + 1, next);
  return out;
}

// The range is tested before the shift, since DriveOfFolder can answer -1 and shifting by that is
// undefined.
bool DriveUsable(int drive) { return drive >= 0 && drive < 26 && (GetLogicalDrives() & (1u << drive)); }

}  // namespace

// A reference into the preferences block, so assigning through it changes the preference itself.
uint8_t& RecordOptions() { return PrefsBlock()[kPrefsRecordOptions]; }
bool PreallocateRecordFiles() { return (RecordOptions() & kRecordPreallocateOption) != 0; }
uint8_t& RecordPathMode() { return PrefsBlock()[kPrefsRecordPathMode]; }
RecordBaseNameQuestion& AskRecordBaseNameHook() { return gAsk; }
RecordDriveTest& RecordDriveTestHook() { return gDriveTest; }
bool& RecordPathHintShown() { return gHintShown; }
void (*&RecordPathWindowOpener())() { return gOpenWindow; }
std::string RecordGroupTitle(int device, int channel) { return GroupTitleOf(device, channel); }
std::string RecordPathFolder(const uint8_t* path) { return PathFolderOf(path); }
std::string RecordPathBaseName(const uint8_t* path) { return PathBaseNameOf(path); }

// The cleared flags mean that no folder and no name are set. Length and type are written back
// because GetGlobalRecordPath recognises a valid record by them.
void ResetRecordPath(uint8_t* path, int index) {
  std::memset(path, 0, kRecordPathSize);
  Put16(path + RecordPathField::Length, kRecordPathSize);
  Put16(path + RecordPathField::Type, kRecordPathRec);
  Put16(path + RecordPathField::Index, static_cast<uint16_t>(index));
  path[RecordPathField::Form] = kPathFormWindows;
}

uint8_t* GetGlobalRecordPath() {
  uint8_t* path = PrefsBlock() + kPrefsGlobalRecordPath;
  // Preferences that never held one get an empty path.
  if (Get16(path + RecordPathField::Length) != kRecordPathSize || Get16(path + RecordPathField::Type) != kRecordPathRec)
    ResetRecordPath(path, 0);
  return path;
}

// Each channel is its own group, so with song paths the window shows a row for every channel.
// Titles, rows and lookups go through this function and would follow a wider grouping.
int RecordGroupLeader(int, int channel) { return channel; }

// In global mode device and channel are ignored. In song mode the result is null if the device has
// no configuration, the channel no track or the track no path record.
uint8_t* RecordPathOf(int device, int channel) {
  if (!SongRecordPaths()) return GetGlobalRecordPath();
  uint8_t* block = GetAudioConfig(device);
  uint8_t* track = block ? GetAudioObjByType(block, kMonoTrack, RecordGroupLeader(device, channel)) : nullptr;
  return track ? GetAudioObjByType(track, kRecordPathRec, 0) : nullptr;
}

uint8_t* EnsureRecordPath(int device, int channel) {
  if (!SongRecordPaths()) return GetGlobalRecordPath();
  // An existing record is returned as it is, so repeated calls do not add a second one.
  if (uint8_t* p = RecordPathOf(device, channel)) return p;
  uint8_t* block = GetAudioConfig(device);
  uint8_t* track = block ? GetAudioObjByType(block, kMonoTrack, RecordGroupLeader(device, channel)) : nullptr;
  if (!track) return nullptr;
  uint8_t r[kRecordPathSize];
  InitAudioRecord(block, r, kRecordPathRec, 0);
  ResetRecordPath(r, 0);
  InsertAudioRecord(block, track, r);
  // `r` was a local copy, so the record is looked up again where it now lies in the song.
  return RecordPathOf(device, channel);
}

// Writes folder, name, drive and flags as one unit. `folder` must not point into `path`, because
// the field is cleared before it is copied. Text that is too long is cut, and a null base name
// counts as empty.
void StoreRecordPath(uint8_t* path, const char* folder, const char* baseName) {
  char name[kRecordBaseNameChars] = {};
  CopyCut(name, sizeof name, baseName ? baseName : "");
  // A new name starts its take count anew; the comparison has to precede the overwriting of the
  // old name below.
  if (PathBaseNameOf(path) != name) Put16(path + RecordPathField::Take, 0);
  std::memset(path + RecordPathField::Folder, 0, kRecordFolderChars);
  std::memcpy(path + RecordPathField::Folder, folder, std::min<size_t>(std::strlen(folder), kRecordFolderChars - 1));
  std::memset(path + RecordPathField::BaseName, 0, kRecordBaseNameChars);
  std::memcpy(path + RecordPathField::BaseName, name, std::strlen(name));
  path[RecordPathField::Form] = kPathFormWindows;
  const int drive = DriveOfFolder(folder);
  // A folder without a drive letter is stored as drive 0, the same value as A.
  Put16(path + RecordPathField::Drive, static_cast<uint16_t>(drive < 0 ? 0 : drive));
  // The two values differ in one bit, the one that tells whether there is a base name.
  path[RecordPathField::Flags] = name[0] ? 0x0F : 0x0B;
}

// Returns which parts hold: base name set, drive present, folder found; together they make the 7
// callers test for. A named path on a missing drive yields just the name bit. With `alert` false
// it is silent.
int CheckRecordPath(const uint8_t* path, bool alert) {
  if (!path || !(path[RecordPathField::Flags] & kPathFolderSet)) return 0;
  const std::string folder = PathFolderOf(path);
  // Paths of another form give 0 even if a base name is set.
  if (path[RecordPathField::Form] != kPathFormWindows) {
    if (alert) AlertFormat(1, "[1][Stored Recording Path is|pointing to a Mac drive.|(&)][Ok]", {folder.c_str()});
    return 0;
  }
  int result = path[RecordPathField::Flags] & kPathBaseNameSet;
  const int drive = DriveOfFolder(folder);
  char driveText[4];
  DriveText(drive < 0 ? 0 : drive, driveText);
  if (!DriveUsable(drive)) {
    if (alert) AlertFormat(1, "[1][Record drive \"@\"|not found!][Ok]", {driveText});
    return result;
  }
  result |= kPathDriveKnown;
  if (folder.size() <= 3) return result | kPathFolderSet;  // a root counts as present
  const DWORD a = GetFileAttributes(folder.c_str());
  // A plain file of that name does not count as the folder.
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return result | kPathFolderSet;
  if (alert)
    AlertFormat(1, "[1][Record folder|\"@\"|not found on drive/partition|\"@\".][Ok]",
                {LastComponent(folder).c_str(), driveText});
  return result;
}

int RecordPathSpec(FileSpec* spec, int device, int channel) {
  const uint8_t* path = RecordPathOf(device, channel);
  // `spec` is left untouched unless the path is complete and its folder exists.
  if (CheckRecordPath(path, false) != 7) return 0;
  std::memset(spec, 0, sizeof *spec);
  spec->drive = Get16(path + RecordPathField::Drive);
  CopyCut(spec->folder, sizeof spec->folder, PathFolderOf(path).c_str());
  CopyCut(spec->name, sizeof spec->name, PathBaseNameOf(path).c_str());
  return 1;
}

int CheckRecordDrive(int drive, int device, int channel) {
  char d[4];
  DriveText(drive, d);
  // The global path has no device to test against, so presence of the drive decides.
  if (device < 0) {
    if (DriveUsable(drive)) return 1;
    AlertFormat(1, "[1][Drive \"@\"|can not be used for audio|recording.][Ok]", {d});
    return 0;
  }
  // Asked with channel -1, the test speaks for the device as a whole. Failing here blames the
  // device; passing here but failing for the channel blames the single track.
  const bool general = DriveUsable(drive) && (!gDriveTest || gDriveTest(drive, device, -1));
  if (general && (!gDriveTest || gDriveTest(drive, device, channel))) return 1;
  if (general)
    AlertFormat(1, "[1][Drive \"@\"|can not be used to record|on audiotrack %.][Ok]", {d, channel + 1});
  else
    AlertFormat(1, "[1][Drive \"@\"|can not be used for audio|recording with &.][Ok]", {d, DeviceKindLabel(device)});
  return 0;
}

namespace {

// The hint of the global mode: once per run, when an armed channel's
// device cannot record to the chosen drive.
void GlobalPathHint(int drive) {
  if (gHintShown || !gDriveTest) return;
  for (int k = 0; k < kDeviceKinds; ++k) {
    int n = 0;
    ChannelRec* r = DeviceChannelRecs(k, 0, &n);
    for (int i = 0; r && i < n; ++i) {
      if (r[i].armed <= 0 || gDriveTest(drive, k, i)) continue;
      // Set before the alert, so the hint counts as shown whichever button is pressed.
      gHintShown = true;
      if (AlertFormat(1, "[1][HINT: To record simultaneously|with different audio devices|which require separate "
                         "record|pathes choose the option|\"Song Recording Path\".][Ok|Open]") == 2 &&
          gOpenWindow)
        gOpenWindow();
      return;
    }
  }
}

}  // namespace

// Returns 1 once a path is stored, 0 when the user cancels or no record can be made. Mode 0 does
// nothing, a negative mode accepts the present path without a dialog if it passes, and a positive
// mode always asks.
int AskRecordPath(int device, int channel, int mode, bool alert) {
  if (mode == 0) return 0;
  // Edits happen on this copy; the stored path is written in `keep`, so cancelling does not take
  // over a half-made choice.
  uint8_t working[kRecordPathSize];
  if (SongRecordPaths()) {
    const uint8_t* p = RecordPathOf(device, channel);
    if (p) std::memcpy(working, p, kRecordPathSize);
    else ResetRecordPath(working, 0);
  } else {
    uint8_t* g = GetGlobalRecordPath();
    // Flags other than these two mean an incomplete record, for example 0x0B, a folder without a
    // name; it is emptied and the dialog starts blank.
    if (g[RecordPathField::Flags] != 0x07 && g[RecordPathField::Flags] != 0x0F) ResetRecordPath(g, 0);
    std::memcpy(working, g, kRecordPathSize);
  }
  auto passes = [&](bool showFailures) {
    if (CheckRecordPath(working, showFailures) != 7) return false;
    // The drive test shows its own alerts, whatever `showFailures` says.
    return CheckRecordDrive(Get16(working + RecordPathField::Drive), device, channel) == 1;
  };
  auto keep = [&] {
    // In song mode the record is created at this point, so a cancelled question adds nothing to
    // the song.
    uint8_t* target = SongRecordPaths() ? EnsureRecordPath(device, channel) : GetGlobalRecordPath();
    if (!target) return 0;
    StoreRecordPath(target, PathFolderOf(working).c_str(), PathBaseNameOf(working).c_str());
    // Has to follow StoreRecordPath, which clears the take when the base name differs from the
    // target's old one.
    Put16(target + RecordPathField::Take, static_cast<uint16_t>(Get16(working + RecordPathField::Take)));
    if (!SongRecordPaths()) GlobalPathHint(Get16(target + RecordPathField::Drive));
    return 1;
  };
  if (mode < 0 && passes(alert)) return keep();
  const std::string title = (SongRecordPaths() ? GroupTitleOf(device, channel) : std::string("Audio")) +
                            " Recording. Save as:";
  // Repeats until the choice passes or the dialog is cancelled. Failures are always shown here,
  // and the dialog then reopens with the rejected path.
  for (;;) {
    char folder[kRecordFolderChars] = {};
    char base[kRecordBaseNameChars] = {};
    CopyCut(folder, sizeof folder, PathFolderOf(working).c_str());
    CopyCut(base, sizeof base, PathBaseNameOf(working).c_str());
    if (!gAsk || !gAsk(title.c_str(), working[RecordPathField::Flags], folder, base)) return 0;
    const int16_t take = Get16(working + RecordPathField::Take);
    StoreRecordPath(working, folder, base);
    if (PathBaseNameOf(working) == base && take) Put16(working + RecordPathField::Take, static_cast<uint16_t>(take));
    if (passes(true)) return keep();
  }
}

// Takes `channel` as the one that keeps its input and disarms armed tracks of the same device
// whose inputs overlap it.
void DisarmOthersOnInput(int device, int channel) {
  int n = 0;
  ChannelRec* r = DeviceChannelRecs(device, 0, &n);
  if (!r || channel < 0 || channel >= n) return;
  // A track recording a pair takes two input channels: the input and the
  // next one; a track sharing either of them records garbled takes.
  auto last = [](const ChannelRec& t) { return t.input + (TrackStereoForm(t) == 1 ? 1 : 0); };
  const int input = r[channel].input;
  for (int i = 0; i < n; ++i) {
    // Two ranges overlap unless one starts after the other ends: a pair on input 2 covers 2 and 3,
    // so a mono track on 3 is disarmed and one on 4 stays armed.
    if (i == channel || r[i].armed <= 0 || r[i].input > last(r[channel]) || input > last(r[i])) continue;
    r[i].armed = 0;
    StopTrackRecording(&r[i]);
    // The right half of a split stereo track goes with it.
    if (TrackStereoForm(r[i]) == 2 && i + 1 < n && i + 1 != channel && r[i + 1].armed > 0) {
      r[i + 1].armed = 0;
      StopTrackRecording(&r[i + 1]);
    }
  }
}

// Returns the number of channels disarmed. It does not suspend streaming itself; ArmRecordChannels
// does so before calling it.
int DisarmAll() {
  int changed = 0;
  for (int k = 0; k < kDeviceKinds; ++k) {
    int n = 0;
    ChannelRec* r = DeviceChannelRecs(k, 0, &n);
    for (int i = 0; r && i < n; ++i) {
      if (r[i].armed <= 0) continue;
      r[i].armed = 0;
      StopTrackRecording(&r[i]);
      ++changed;
    }
  }
  // With nothing armed any more, standby files have no channel to serve.
  if (changed) DeleteStandbyFiles(false, 0);
  return changed;
}

uint32_t ArmedDeviceMask() {
  uint32_t mask = 0;
  for (int k = 0; k < kDeviceKinds; ++k) {
    int n = 0;
    ChannelRec* r = DeviceChannelRecs(k, 0, &n);
    for (int i = 0; r && i < n; ++i)
      if (r[i].armed > 0) mask |= 1u << k;
  }
  return mask;
}
uint32_t StoredArmedDeviceMask() { return gStoredMask; }

// Arms or disarms a channel and, if given, its partner, and returns how many channels changed.
// Streaming is suspended at the first step that needs it, so a call that finds nothing to do
// leaves playback running.
int ArmRecordChannels(int device, int channel, int partner, bool arm, bool disarmFirst) {
  BusyBegin();
  int changed = 0;
  uint32_t state = 0;
  bool suspended = false;
  auto suspend = [&] {
    // The state is saved once; a second suspend would replace it with that of the already stopped
    // engine.
    if (!suspended) state = SuspendAudioStreaming();
    suspended = true;
  };
  if (disarmFirst && ArmedDeviceMask()) {
    suspend();
    changed += DisarmAll();
  }
  int n = 0;
  ChannelRec* r = DeviceChannelRecs(device, 0, &n);
  const int channels[2] = {channel, partner};
  for (int c = 0; c < 2 && r; ++c) {
    const int ch = channels[c];
    // Skips a negative or out-of-range partner and one equal to the channel, which would otherwise
    // be handled twice.
    if (ch < 0 || ch >= n || (c == 1 && ch == channel)) continue;
    ChannelRec& rec = r[ch];
    if (arm && rec.armed <= 0) {
      if (rec.input < 0) {
        AlertBox(1, "[1][No input source selected!][Ok]");
        // Leaves the loop and not the function, so a channel already armed is still accounted for
        // below and streaming is restored.
        break;
      }
      // Asked before streaming is suspended, so cancelling the dialog costs no interruption. Mode
      // -1 opens it only if the stored path fails, and path alerts of this first check are limited
      // to the first channel.
      if (!AskRecordPath(device, ch, -1, c == 0)) break;
      suspend();
      // A take in progress is finished before the set of armed tracks changes.
      if (RecordingFilesActive()) FinishRecording(false, 0, 0, 0, false);
      DisarmOthersOnInput(device, ch);
      // Armed when the engine's track takes the input for recording.
      if (!StartTrackRecording(&rec)) break;
      rec.armed = 1;
      ++changed;
    } else if (!arm && rec.armed > 0) {
      suspend();
      rec.armed = 0;
      StopTrackRecording(&rec);
      // The standby files are dropped as a set, and the call further down makes them again for the
      // channels still armed.
      if (HasStandbyFile(device, ch)) DeleteStandbyFiles(false, 0);
      ++changed;
    }
  }
  if (changed) {
    // Taken after both channels are settled and before monitoring and standby files are brought up
    // to date.
    gStoredMask = ArmedDeviceMask();
    UpdateDeviceMonitoring(device, GetAudioDevice(device) ? GetAudioDevice(device)->armedChannels : 0);
    CreateStandbyFiles(true);
  }
  // Comes last, so the stream resumes with the new tracks and files in place.
  if (suspended) RestoreAudioStreaming(state);
  BusyEnd();
  return changed;
}

// `out` needs room for three characters. Numbers out of range are clamped, so 30 reads "Z:".
void DriveText(int drive, char* out) {
  out[0] = static_cast<char>('A' + std::clamp(drive, 0, 25));
  out[1] = ':';
  out[2] = 0;
}

void FreeSpaceText(char* out, int drive) {
  char root[4] = {static_cast<char>('A' + std::clamp(drive, 0, 25)), ':', '\\', 0};
  ULARGE_INTEGER free{}, total{}, totalFree{};
  // Remains 0 if the query fails, so an unreadable drive shows as having no space.
  uint64_t bytes = 0;
  if (GetDiskFreeSpaceEx(root, &free, &total, &totalFree)) bytes = free.QuadPart;
  if (bytes > 1023ull * 1024 * 1024) {
    // Counted in whole tenths and cut, not rounded: 1610612736 bytes give 15 and read "1,5 GB".
    // Just above the limit of 1023 MB the text is "0,9 GB".
    const uint64_t tenths = bytes * 10 / (1024ull * 1024 * 1024);
    std::sprintf(out, "%llu,%llu GB", static_cast<unsigned long long>(tenths / 10),
                 static_cast<unsigned long long>(tenths % 10));
  } else {
    SizeText(out, static_cast<int64_t>(bytes), 0);
  }
}

// ---- The audio configurations of another song --------------------------------------

namespace {

// A byte copy of `source` (an object of `sourceSong`'s table 14) as the
// block of a device kind in the current song; false without memory.
// The bytes of a block: its used length, never past its song's data.
int32_t ConfigBytes(uint8_t* song, uint8_t* block) {
  const int64_t room = UsedEnd(song) - block;
  const int64_t used = Get32(block + ConfigField::UsedLength);
  // The larger of the two lengths is taken, then limited to the data left in the song: used 500,
  // object 400 and room 450 give 450.
  return static_cast<int32_t>(std::clamp<int64_t>(std::max<int64_t>(used, ObjectLength(song, kAudioConfigTable, block)),
                                                  0, room));
}

bool CopyConfigBlock(uint8_t* sourceSong, uint8_t* source, int kind) {
  const int32_t size = ConfigBytes(sourceSong, source);
  if (size < kAudioRecordFixed) return false;
  // The bytes are held in a buffer before room is made in the current song, so the copy does not
  // rely on `source` staying in place.
  std::vector<uint8_t> bytes(source, source + size);
  StructLock();
  uint8_t* block = SeqObjectForWrite(kAudioConfigTable, AudioConfigObjectNumber(kind), size);
  StructUnlock();
  // The null object stands for no object, so it is treated as a failure and not written to.
  if (!block || block == NullObject(CurrentSong())) return false;
  std::memcpy(block, bytes.data(), bytes.size());
  return true;
}

// A block worth copying: its fixed part whole and at least one object.
bool UsableConfig(uint8_t* song, uint8_t* block) {
  return block && ConfigBytes(song, block) >= kAudioRecordFixed &&
         Get16(block + ConfigField::SlotCount) > 0;
}

}  // namespace

// Returns the number of blocks copied, or -1 without both songs or after a failed copy. A failure
// does not stop the loop; the remaining kinds are still tried and those copied stay.
int ImportAudioConfigs(uint8_t* otherSong) {
  if (!otherSong || !CurrentSong()) return -1;
  int copied = 0;
  bool failed = false;
  for (int kind = 0; kind < kAudioKinds; ++kind) {
    uint8_t* source = GetAudioConfigOfSong(otherSong, kind);
    if (source) {
      // A block that is present but too short or without objects is passed over and is not a
      // failure.
      if (!UsableConfig(otherSong, source)) continue;
      if (CopyConfigBlock(otherSong, source, kind)) ++copied;
      else failed = true;
      continue;
    }
    // Kinds the current song has no configuration for are not offered a substitute from another
    // device.
    if (!GetAudioConfig(kind)) continue;
    // The other song has none for this device: a compatible one of another
    // device may be copied over, when the user agrees.
    for (int other = 0; other < kAudioKinds; ++other) {
      if (other == kind || !UsableConfig(otherSong, GetAudioConfigOfSong(otherSong, other))) continue;
      const int32_t mask = CompareAudioConfigs(kind, other, otherSong);
      // A mask of 0 means the two have nothing in common to copy, so the next device is tried.
      if (!mask) continue;
      if (AlertFormat(1, "[1][You're about to copy the|audio configuration|from & to &.][Cancel|Copy]",
                      {DeviceKindLabel(other), DeviceKindLabel(kind)}) == 2) {
        CopyAudioConfig(kind, other, otherSong, mask);
        ++copied;
      }
      // One offer per kind: after the first compatible device the search ends, whether the user
      // agreed or not.
      break;
    }
  }
  // The mixer and the channel records read the blocks anew.
  if (copied) updates::PostUpdateMessage(1070, nullptr, -1, 0, nullptr, nullptr, 0);
  if (failed) OutOfMemoryFlag() = true;
  return failed ? -1 : copied;
}

// With `restore` the blocks come back through the import, with its checks and questions. Without
// it, blocks are copied from `otherSong` into the current song, with no test of their object
// count.
int AudioConfigSnapshot(uint8_t* otherSong, bool restore) {
  if (restore) return ImportAudioConfigs(otherSong);
  // Saved as they are into the current (undo) song.
  int copied = 0;
  for (int kind = 0; kind < kAudioKinds; ++kind)
    if (uint8_t* source = GetAudioConfigOfSong(otherSong, kind)) {
      // The first failure ends the snapshot, unlike the import, which goes on with the other
      // kinds.
      if (!CopyConfigBlock(otherSong, source, kind)) {
        OutOfMemoryFlag() = true;
        return -1;
      }
      ++copied;
    }
  return copied;
}

// Puts the snapshot function into its hook; it has to run before a caller of that hook can reach
// it.
void InstallAudioConfigUndo() { AudioConfigSnapshotHook() = &AudioConfigSnapshot; }
