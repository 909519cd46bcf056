// The song block: one relocatable block that holds a whole song exactly as
// the song file stores it, with its header, 36 section pointers, the master
// pointers of tables 0 .. 33 and the objects behind them.
//
// The block keeps 32-bit absolute addresses (section pointers, master
// pointers, header fields). In this 64-bit program they are never host
// addresses: every block is addressed through one fixed virtual base, a
// stored address is that base plus the byte offset in the block, and
// SongAddress/StoredAddress turn one into the other. Fields are read and
// written with the unaligned helpers below, never through struct overlays.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

// ---- Field access --------------------------------------------------------------------

inline int32_t Get32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint32_t GetU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline int16_t Get16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline uint16_t GetU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// ---- Layout ------------------------------------------------------------------------

constexpr uint32_t kSongMagic = 0xABC04713u;
constexpr uint32_t kClosedSongMagic = 0xABC04712u;
constexpr uint32_t kSwappedSongMagic = 0x1347C0ABu;

// Every stored address is this base plus the offset in its block.
constexpr uint32_t kSongVirtualBase = 0x10000000u;
// The largest block that the 32-bit addresses can cover.
constexpr uint32_t kMaxSongBlockSize = 0xF0000000u;

constexpr int kSongHeaderSize = 2032;
constexpr int kSectionPointers = 1888;
constexpr int kSectionCount = 36;
constexpr int kTableCount = 34;
constexpr int kNullSection = 34;
constexpr int kRecordSection = 35;
constexpr int kSongSlack = 64;      // never used, at the end of the handle
constexpr int kInsertReserve = 256;  // kept free behind the used data
constexpr int kCellSize = 6;
constexpr int kSequenceHeaderSize = 148;
constexpr int kEmptySequenceSize = 154;
constexpr int kTrackEntrySize = 14;
constexpr int kTrackListOffset = 148;
constexpr int kSongRecordSize = 382;

constexpr int32_t kEndCell = 0x7F000000;       // a first word at or above ends a list
constexpr int32_t kSequenceEndCell = 0x7FFFFFF1;
constexpr int32_t kRecordEndCell = 0x7FFFFFFF;
constexpr uint16_t kLargeBlockWord = 0xED99;   // -4711
constexpr uint16_t kAudioFileSizeWord = 0x8000;

// Song header fields (offsets in the block).
namespace SongField {
enum : int {
  Magic = 0,
  Version = 4,
  Word6 = 6,
  Word8 = 8,
  SectionCountWord = 10,
  BaseAddress = 12,
  RootFolder = 16,
  Table20Cache = 22,
  Table23Cache = 26,
  UsedEnd = 30,
  BlockEnd = 34,
  SongPosition = 38,
  SongPosition2 = 42,
  Busy = 46,
  EngineAttached = 47,
  LoadFlags = 48,
  ExtraTopFolder = 62,
  CurrentInstrument = 122,
  PositionMs = 142,
  WriteMark = 228,
  PlayFlag = 230,
  TimeCodeFormat = 241,
  SongEnd = 250,
  FilePosition = 254,
  LeftLocator = 258,
  RightLocator = 262,
  TransportPos1 = 266,
  TransportPos2 = 270,
  FolderOrigin = 274,
  BaseTempo = 282,
  RecordFolder = 290,
  RecordTrack = 292,
  NewSongWord = 294,
  EditorWord = 296,
  Word300 = 300,
  Modified = 304,
  RememberedSeq1 = 310,
  RememberedSeq2 = 314,
  Raised603 = 322,
  NominalRateCode = 336,     // the song's rates as codes (rate - 49876), 0: none
  CalibratedRateCode = 338,
  Byte349 = 349,
  Word372 = 372,
  Word412 = 412,
  Word682 = 682,
  SwapCounter = 885,
  SongFlags = 1884,
};
}  // namespace SongField

// Sequence header fields (offsets in an event-list object).
namespace SeqField {
enum : int {
  HeaderSize = 0,
  Flags = 2,
  TrackListSize = 4,
  ExtraSize = 6,
  Check = 8,  // 14 in every valid sequence
  Name = 14,
  ObjectLength = 46,
  Length = 50,
  FolderFlags = 56,
  Quantize = 60,
  Alias = 82,
  TakeInstrument = 124,
  CreationTrack = 130,
  Parent = 134,
  StartOffset = 138,
  HyperSet = 146,  // int16: the hyper set the sequence's hyper editors show
};
}  // namespace SeqField

constexpr int kSeqNameLength = 32;
constexpr uint8_t kFolderBit = 0x02;  // in the byte at SeqField::FolderFlags

// Table numbers with a meaning of their own.
enum : int {
  kWindowTable = 0,
  kGlobalListTable = 1,
  kTempoTable = 3,
  kDataBlockTable = 6,
  kAudioFileTable = 11,
  kAudioConfigTable = 14,
  kEnvTable = 20,
  kSeqTable = 23,
};
constexpr int32_t kTrashFolder = 0;
constexpr int32_t kRootFolder = 4;

// ---- Stored addresses ----------------------------------------------------------------

inline uint8_t* SongAddress(uint8_t* song, uint32_t stored) { return song + (stored - kSongVirtualBase); }
inline uint32_t StoredAddress(const uint8_t* song, const uint8_t* p) {
  return kSongVirtualBase + static_cast<uint32_t>(p - song);
}
inline uint32_t SectionPointer(const uint8_t* song, int k) { return GetU32(song + kSectionPointers + 4 * k); }
inline void SetSectionPointer(uint8_t* song, int k, uint32_t v) { Put32(song + kSectionPointers + 4 * k, v); }
inline uint8_t* TableStart(uint8_t* song, int k) { return SongAddress(song, SectionPointer(song, k)); }
inline uint8_t* NullObject(uint8_t* song) { return SongAddress(song, SectionPointer(song, kNullSection)); }
inline uint8_t* RecordObject(uint8_t* song) { return SongAddress(song, SectionPointer(song, kRecordSection)); }
inline uint8_t* UsedEnd(uint8_t* song) { return SongAddress(song, GetU32(song + SongField::UsedEnd)); }
inline uint8_t* BlockEnd(uint8_t* song) { return SongAddress(song, GetU32(song + SongField::BlockEnd)); }
// The handle size the block end was set from.
inline uint32_t SongBlockSize(const uint8_t* song) {
  return GetU32(song + SongField::BlockEnd) - kSongVirtualBase + kSongSlack;
}

// The busy byte of a song is shared with the engine pass on the timer
// thread: stores release what the song change wrote, loads acquire it.
inline void SetSongBusy(uint8_t* song, uint8_t v) {
  std::atomic_ref<uint8_t>(song[SongField::Busy]).store(v, std::memory_order_release);
}
inline uint8_t SongBusy(uint8_t* song) {
  return std::atomic_ref<uint8_t>(song[SongField::Busy]).load(std::memory_order_acquire);
}

// ---- Program-wide songs and words -------------------------------------------------

// The song the editors work on, the song the engine plays, the song attached
// to the engine (also the song being recorded).
uint8_t* CurrentSong();
uint8_t* EngineSong();
uint8_t* TopSong();
void SetEngineSong(uint8_t* song);
void SetTopSong(uint8_t* song);
// Makes a block current: sets the block end from the handle size, relocates
// it, checks its layout and resets the record state. False when the block
// is damaged beyond that (its stored addresses do not describe a block of
// this size); nothing in it is then used.
bool SetCurrentSongBlock(uint8_t* block, uint32_t handleSize);
// Makes a block current as it is, with its block end from the handle size,
// so that a new song can be built in it.
void AttachSongBlock(uint8_t* block, uint32_t handleSize);
// Forgets the current song (the song is closed or another takes its place).
void ClearCurrentSong();

// Raised while alerts of insertions must stay quiet (undo, imports, object
// creation).
int16_t& QuietWord();
// Set when an insertion was refused.
int16_t& FailedOperationWord();
// Set to 1 by every end of a structure change.
int16_t& SongChangedWord();
// Four pointers of the editors into the current song, moved by insertions.
uint8_t*& EditorPointer(int i);
// The program-wide 148-byte default sequence header.
uint8_t* SequenceHeaderTemplate();
// Alerts unless the quiet word is set (then returns the default).
int16_t QuietAlert(int defaultButton, const char* text);

// ---- Layout checks -------------------------------------------------------------------

// True when the stored addresses of the header describe a block of
// handleSize bytes: section pointers 4-aligned and in order inside the
// block, an empty sequence's room for the null and the record object.
bool SongLayoutValid(const uint8_t* song, uint32_t handleSize);
// The base-address step of making a block current; false after
// "[3][Wrong Version!][ABORT]".
bool RelocateSong(uint8_t* song);

// ---- Tables --------------------------------------------------------------------------

// The object a master pointer names: a stored address between the null and
// the record object; anything else reads as the null object.
uint8_t* EntryObject(uint8_t* song, const uint8_t* entry);
// The host address of a table's entry, or null outside the table.
uint8_t* TableEntryAddress(uint8_t* song, int table, int32_t number);
int32_t TableSizeOf(uint8_t* song, int table);
// The table that holds an entry address (-1 for none).
int TableOfEntry(uint8_t* song, const uint8_t* entry);
bool IsEventListObject(int table, int32_t number);

uint8_t* SeqTableEntry(int table, int32_t number);
uint8_t* SeqTableEntryOrNull(int table, int32_t number);
uint8_t* SongTableEntryOf(uint8_t* song, int table, int32_t number);
uint8_t* SongTableEntryOrNullOf(uint8_t* song, int table, int32_t number);
uint8_t* TableSlotOrNull(int table, int32_t number);
uint8_t* GetSeq(int32_t number);
// The current song when it is one (its magic word in place), else null.
inline uint8_t* CurrentSongIfValid() {
  uint8_t* s = CurrentSong();
  return s && GetU32(s) == kSongMagic ? s : nullptr;
}
// Whether sequence `n` of the current song exists (not the null object).
inline bool SeqUsable(int32_t n) {
  uint8_t* s = CurrentSongIfValid();
  uint8_t* o = s && n >= 0 ? GetSeq(n) : nullptr;
  return o && o != NullObject(s);
}
uint8_t* GetSeqEntry(int32_t number);
uint8_t* GetEnvObject(int32_t number);
uint8_t* GetPlayingEnvObject(int16_t number);
int32_t TableSize(int table);
int32_t FindTableEntry(int table, const uint8_t* object);
int32_t FindTableEntryOf(uint8_t* song, int table, const uint8_t* object);
uint8_t* GetTrackEntry(int32_t folder, int n);
int seqempty(uint8_t* song, int table, int32_t number);
int SeqEmpty(int table, int32_t number);
bool HasFreeMemory(int32_t bytes);

// The first event cell of an object, and the cell a list walk must not
// reach (the end of the used data of the song the cell lies in).
uint8_t* ObjectEvents(uint8_t* object);
const uint8_t* CellLimit(const uint8_t* cell);
// Length and span of an object (see the song block's rules).
int32_t ObjectLength(uint8_t* song, int table, uint8_t* object);
int32_t ObjectSpan(uint8_t* song, uint8_t* object);

// ---- Changing the block ------------------------------------------------------------

// Inserts (count > 0) or removes (count < 0) bytes at an address of the
// current song, moving everything behind it and every pointer to it.
int ins(uint8_t* address, int32_t count);
int InsertBytesChecked(uint8_t* address, int32_t count);
int InsertDeleteBytes(uint8_t* address, int32_t count);
int InsertCells(uint8_t* address, int32_t cells);
int RemoveBytes(uint8_t* address, int32_t count);
int RemoveCells(uint8_t* address, int32_t cells);

// 1 created, 0 grown or already large enough, -1 failed.
int NewObject(uint8_t* entry, int32_t size);
uint8_t* AllocTableEntry(int table, int32_t size);
// `count` new empty entries at the end of a table; the first, or null.
uint8_t* AllocTableEntries(int table, int32_t count);
uint8_t* NewObjectSlot(int table, int32_t size);
uint8_t* NewSeqSlot();
uint8_t* NewWindowRecordSlot();
uint8_t* SeqObjectForWrite(int table, int32_t number, int32_t size);
int seqdelete(int table, int32_t number);
int DeleteSeq(int32_t number);
// Deletes sequence n only when it holds no events: 1 then, else 0.
int DeleteSeqIfEmpty(int32_t number);
int CopyObjectHeader(uint8_t* sourceSong, int sourceTable, int32_t sourceNumber, int targetTable,
                     int32_t targetNumber);
int32_t DuplicateSeqObject(uint8_t* sourceSong, int sourceTable, int32_t sourceNumber, int targetTable,
                           int32_t targetNumber, int flags);
int MoveObjectToEnd(int table, int32_t number, bool afterNull);

void StructLock();
void StructUnlock();
// The recording variant: at level 0 marks the song busy (1) without refreshing.
void StructUnlockRecording();
int16_t StructLevel();
void RefreshSongCache();
void RefreshSongCacheOf(uint8_t* song);

void CursorPush();
void CursorPop();
