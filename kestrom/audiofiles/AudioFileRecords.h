// The song's audio file records (song table 11) and their regions: lookup by
// id, linked stereo pairs, list walks, creation, removal, region naming, the
// table of audio file types and split-stereo names, and region checks.
//
// A record's id is its byte offset in the table's master-pointer list (a
// multiple of 4 below 32768); a record refers to another by its id + 4.
// Records move whenever song memory is inserted or removed: callers look a
// record up again by id after any such call.
#pragma once

#include <cstdint>
#include <vector>

#include "kestrom/platform/Files.h"
#include "kestrom/platform/Memory.h"

constexpr int kAudioFileRegionCount = 202;  // 16-bit count of the region table
constexpr int kAudioFileRegions = 268;      // the first 116-byte region record
constexpr int kAudioRegionSize = 116;
constexpr int kNewAudioFileRecSize = kAudioFileRegions + kAudioRegionSize;  // 384

// The size of an audio file record whose size word is 0x8000: its fixed
// part and its region table.
int32_t AudioFileRecordSize(const uint8_t* record);

// Fields of an AudioFileRec (little-endian).
namespace AudioFileField {
enum : int {
  Size = 0, Next = 2, Found = 4, Flags = 5, Origin = 6, State = 7, NameWidth = 8, Name = 10, Folder = 42,
  Type = 170, FileSize = 174, DataOffset = 178, Frames = 182, Rate = 186, Channels = 190, Bits = 192,
  Overview = 194, OverviewSize = 198, Count = 202, Order = 206, FileRef = 208, Drive = 210, Volume = 212,
  Streams = 216, Partner = 228, Side = 232, RecordPath = 233, Scratch = 236, RecordPosition = 240,
  RecordStart = 244, RecordAnchor = 248, MoreStreams = 256, Hidden = 264, Mark = 266,
};
}
// Fields of a RegionEntry.
namespace RegionField {
enum : int {
  Uses = 0, Colour = 2, Byte4 = 4, Start = 6, Length = 14, Anchor = 22, State = 26, Locked = 27, NameWidth = 28,
  Blank = 30, Name = 31, LoopStart = 84, LoopLength = 88, BaseNote = 92, Detune = 93, Word102 = 102,
  OldIndex = 110, Work = 112,
};
}
constexpr int kAudioFileNameChars = 31;
constexpr int kAudioFolderChars = 127;
// A title of AudioFileTitle: a blank, the folder and the display name.
constexpr int kAudioFileTitleChars = 1 + kAudioFolderChars + 64;
constexpr int kRegionNameChars = 30;

constexpr uint32_t kTypeWAVE = 0x57415645;  // 'WAVE'
constexpr uint32_t kTypeAIFF = 0x41494646;  // 'AIFF'
constexpr uint32_t kTypeSFIL = 0x5346494C;  // 'SFIL'
constexpr uint32_t kTypeSd2f = 0x53643266;  // 'Sd2f'

// Field access of records and regions.
int32_t AF32(const uint8_t* record, int field);
int16_t AF16(const uint8_t* record, int field);
void SetAF32(uint8_t* record, int field, int32_t value);
void SetAF16(uint8_t* record, int field, int16_t value);
uint8_t* RegionOf(uint8_t* record, int32_t index);  // no range check

// ---- Lookup ------------------------------------------------------------------
uint8_t* GetAudioFile(int32_t id);
uint8_t* GetAudioFileInSong(uint8_t* song, int32_t id);
int32_t FindAudioFileNumber(const uint8_t* record);
int32_t AudioFileCount();
uint8_t* GetRegionOfRef(const uint8_t* event);
uint8_t* GetRegionAt(int32_t id, int32_t index);
// The record of the region the last region lookup returned (null after a failure).
uint8_t* LastRegionFile();
int32_t RecordSize(const uint8_t* record);
void SetRecordSize(uint8_t* record, int32_t bytes);

// The overview data of a record. The record keeps a 32-bit id of the handle
// (the field is 4 bytes of a record stored in the song file), never the
// handle's address; ids of a loaded song are cleared with its run-time state.
Handle AudioFileOverview(const uint8_t* record);
void SetAudioFileOverview(uint8_t* record, Handle overview, int32_t size);
// Resets the run-time fields of a record after a song was loaded.
void ResetAudioFileRuntime(uint8_t* record);
// ResetAudioFileRuntime for every record of the current song.
void ResetAudioFilesAfterLoad();
// The program-wide mask of the flags that survive that reset (0x01).
uint8_t& AudioFlagsKeepMask();

// ---- Linked files --------------------------------------------------------------
uint8_t* GetLinkedPartner(const uint8_t* record);
uint8_t* GetFoundPartner(const uint8_t* record);
uint8_t* GetStereoSource(uint8_t* record);
uint8_t* GetPartnerRegion(const uint8_t* record, int32_t index);
bool IsRightOfPair(const uint8_t* event);
bool IsRegionUsed(const uint8_t* record, int32_t index);

// ---- Walks ---------------------------------------------------------------------
struct AudioWalk {
  uint8_t* record = nullptr;
  int32_t id = -1;
  uint8_t* region = nullptr;
  int32_t index = 0;
  int32_t count = 0;        // the visitor's count
  int32_t regionCount = 0;  // regions visited
  int32_t stop = 0;         // a visitor sets it negative to end the walk
  void* data = nullptr;
};
typedef void (*AudioWalkVisitor)(AudioWalk* walk);
int32_t ForEachAudioFile(AudioWalk* walk, AudioWalkVisitor visitor);
int32_t ForEachRegion(AudioWalk* walk, int32_t id, AudioWalkVisitor visitor);
typedef int32_t (*RegionFunction)(uint8_t* record, int32_t value, uint8_t* region, int32_t index);
int32_t ForEachRegionCall(uint8_t* record, int32_t value, RegionFunction function);

// ---- Creation and removal ----------------------------------------------------
int32_t NewAudioFileRec(const uint8_t* source, int32_t bytes, bool numbered);
void DeleteAudioFileRec(uint8_t* record, int32_t id);
int32_t AddRegion(int32_t id, int32_t from, bool linked);
int32_t PurgeAudioFiles();
// Gives the audio region events of a file the new index of their region
// (by old index; -1 removes the event).
void RenumberAudioRegionEvents(int32_t id, const std::vector<int32_t>& newIndex);
void ResetRegionUses();
// The twelve-byte tail of an audio region event (bytes 20, 24..35).
void InitRegionEventTail(uint8_t* event);

// ---- Naming and text ---------------------------------------------------------
void AudioFileDisplayName(char* out, const uint8_t* record, bool padded);
void AudioFileTitle(char* out, int32_t id);
void AudioFileSpecOf(FileSpec* spec, const uint8_t* record);

// ---- File types and names ------------------------------------------------------
struct AudioFileType {
  uint32_t type;
  uint8_t extensionLength;
  char mono[5], left[5], right[5];
  const char* displayName;
};
// The rows in table order; the end row (type 0) follows the last.
const AudioFileType* AudioFileTypes();
const AudioFileType* FindTypeEntry(uint32_t type);
void SetTypeExtension(char* path, uint32_t type);
constexpr int kSplitCut = 1, kSplitLength = 2, kSplitMono = 4;
int MatchSplitExtension(char* name, int flags);
const char* SplitExtension(char* out, int index, const uint8_t* record);
int MakeSplitNames(FileSpec* left, FileSpec* right);

// ---- Checks ------------------------------------------------------------------
int32_t ValidateRegions(uint8_t* record);
void SetAudioFileRate(uint8_t* record, int32_t rate);
int32_t AgreeStereoRegions();

// The engine side of a rate change: marks the play list for rebuilding.
// Installed by the play list; null does nothing.
extern void (*gMarkPlayListForRebuild)();
