// Recording writes into files made before it starts: per armed channel a
// standby file in its record folder, pre-sized to the largest take its
// drive can hold, its header written, open in the engine. At the end each
// take becomes an audio file record of the song with a region per pass, the
// unused tail is cut off, and fresh standby files wait for the next take.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kestrom/platform/Files.h"
#include "kestrom/platform/Memory.h"

struct StreamFile;
struct RecordTarget;

// The overview a take gathers while it records: one point of two signed
// bytes (low, high) per 256 frames, as the overview files hold them; an
// interleaved stereo take's point holds minus the right channel's and the
// left channel's largest magnitude.
struct RecordedOverview {
  int channels = 1;
  int64_t nextFrame = 0;  // the file frame the next sample belongs to
  int32_t inPoint = 0;    // frames of the point being gathered
  int32_t low = 0, high = 0;
  std::vector<uint8_t> points;
  // 16-bit little-endian frames of the file from `frame` on; frames already
  // gathered are skipped, a gap counts as silence.
  void Add(int64_t frame, const uint8_t* data, int32_t bytes);
  // The overview of the file's first `frames` frames (its 8-byte header,
  // then the points; a point not gathered is silent); null without memory.
  Handle Make(int32_t frames);
};

constexpr int kStandbyMono = 0, kStandbyLeft = 1, kStandbyRight = 2;
constexpr int32_t kMinimumStandbyShare = 882000;
constexpr int32_t kLargestStandbyShare = 0x7FF80000;
constexpr int kMaxStandbyDrives = 20;
constexpr int kMaxStandbyChannels = 64;

struct StandbySlot {
  StreamFile* file = nullptr;
  FileSpec spec{};
  int32_t capacity = 0;
  int channels = 0;
  int kind = kStandbyMono;
  int bits = 16;
  int32_t frames = 0;
  int32_t headerSize = 0;
  int32_t fileSize = 0;
  uint32_t type = 0;
  int take = 0;
  // A running recording.
  bool running = false;
  int32_t recordStart = 0;
  int32_t recordLength = 0;
  int32_t recordId = 0;
  int entry = -1;
  // The region of the take's file the last pass made (-1: none).
  int32_t lastRegion = -1;
  // Gathered while the take records.
  std::unique_ptr<RecordedOverview> overview;
};
StandbySlot* StandbySlotOf(int device, int channel);
bool HasStandbyFile(int device, int channel);

// Bytes per standby file on a drive with `freeClusters` of `cluster` bytes
// shared by `files` files (0 or less: the drive is full).
int64_t StandbyShare(int64_t cluster, int64_t freeClusters, int files);
// The take file name: base name without extension, "-", the take (two
// digits at least) and the extension of the kind.
void TakeFileName(char* out, const char* baseName, int take, int kind);
// Frames a standby file holds: the program's maximum record length.
int32_t& MaxRecordLength();

int CreateStandbyFiles(bool force);
int32_t CreateStandbyFile(int device, int channel, uint8_t* path, const FileSpec& pathSpec, int32_t frames,
                          int channels, int bits, int kind);
int DeleteStandbyFiles(bool onDriveOnly, int drive);
void CloseStandbyFile(int device, int channel);
bool IsStandbyFile(const FileSpec* spec);
void CheckStandbyFiles();

int StartRecordingFiles(int32_t start, int32_t end);
int FinishRecording(bool cancel, int32_t minimumKeep, int32_t offset, int32_t recorded, bool keepOpen);
int32_t CreateRecordedAudioFile(int device, int channel, int32_t start, int32_t length);
void TruncateRecordedFile(int32_t id, int32_t minimum);
// Unless "Create Overview after Recording" is checked (bit 0x10 of 385
// clear), the gathered overview becomes the file's and is written to its
// companion file; when checked the overview is built from the file. 1 when
// the file is still without an overview (memory ran short).
int InstallRecordedOverview(int32_t id, RecordedOverview* overview);
bool RecordingFilesActive();

// The engine's record targets: the running take of a record id.
int32_t StandbyRecordTarget(int32_t from, int32_t to, int32_t recordId, RecordTarget* out);
// The record id a channel's engine track carries: the engine link's value
// for the channel record, as the channel records give it to the engine.
int32_t ChannelRecordId(int device, int channel);

// The record list: a 128-byte header (count, capacity) and 8-byte entries.
struct RecordEntry {
  int32_t file;
  int8_t channel, device, kind, region;
};
constexpr int kRecordListHeader = 128;
void SizeRecordList();
uint8_t* LockRecordList();
void UnlockRecordList();
int RecordEntryCount();
RecordEntry* RecordEntryAt(int index);

struct RecordingState {
  uint8_t active = 0;  // 0 idle, 1 recording, 255 between passes keeping the files
  uint32_t deviceMask = 0;
  int firstDevice = -1;
  int32_t recordEnd = 0;
  // The song position of the record start: kept takes are placed there on
  // the record folder's audio track of their channel (0: not placed).
  int32_t startPosition = 0;
};
// Places a region of a kept take on the record folder's audio track whose
// object plays the channel: the event's file id, or -1 when no track does.
int32_t PlaceRecordedTake(int device, int channel, int32_t file, int32_t position, int32_t region = 0);
// At the record start: an empty recording region at the song position on
// the record folder's audio track of each record entry's channel (unless
// one waits there already), for the take to go into. Those no take filled
// go again when the recording ends. The number made.
int PrepareRecordRegions(int32_t position);
RecordingState& Recording();

// The free space of a drive as the share formula reads it (a test may
// replace it): cluster bytes and free clusters; false when unknown.
using DriveSpaceQuery = bool (*)(int drive, int64_t* cluster, int64_t* freeClusters);
DriveSpaceQuery& DriveSpaceHook();
