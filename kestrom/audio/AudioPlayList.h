// The audio play list: the song's audio region events gathered into one
// position-sorted list of placements, looped placements repeated, the
// placements distributed to per-channel node lists, and the region provider
// that hands the engine the segments of a channel inside a frame window.
//
// The list is built on the user-interface thread; the provider runs on the
// engine's deferred-job thread. They meet in a channel's node list and its
// state byte: the build writes the nodes first, then sets the state byte to
// 255; the provider, finding it set, returns its segments and walks the new
// nodes from the first. The provider allocates nothing: its segments come
// from a fixed pool.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int32_t kPlayListEnd = 0x7FFFFFFF;
constexpr int kPlayListChannels = 24;   // track channels 0..23
constexpr int kPlayListDeviceKinds = 11;  // device kinds 0..10
constexpr int kPlayListMaxRepeats = 400;
constexpr int32_t kShortestLoopedRegion = 11024;  // regions of at most this many samples are not repeated
constexpr int kMaxLoopDepth = 8;  // looped launches nested deeper play once
// The entries a build makes at most: a looped launch of a short sequence to
// a far end stops repeating there.
constexpr size_t kPlayListMaxEntries = 65536;
constexpr int kAudioObjectType = 17;
constexpr int kMutedObjectType = 3;

constexpr uint8_t kOwnEnd = 1, kEndedByNext = 2;

// One placement (28 bytes, as the engine's play state keeps it).
struct PlayListEntry {
  int32_t start;     // song position
  int32_t file;      // audio file id
  int32_t region;    // region index
  int16_t channel;   // track channel 0..23
  uint8_t kind;      // device kind 0..10
  uint8_t ownEnd;    // kOwnEnd: `end` is the looped placement's own end; kEndedByNext: the next placement's start
  int32_t end;
  int32_t repeats;   // of a looped placement, 0..400
  int32_t step;      // loop step in positions
};
static_assert(sizeof(PlayListEntry) == 28);

// A channel node: one placement (or one repeat of it) of a channel.
struct ChannelNode {
  int32_t start;        // song position
  int32_t length;       // region length in frames
  int32_t streamFile;   // the device's stream file of the audio file
  int32_t file, region;
  int32_t sampleStart;  // the region's first frame in the file
};

// A segment returned to the engine: frames of a file at a frame of the song.
struct Segment {
  Segment* next;
  int64_t start;     // song frame
  int32_t length;    // frames
  int32_t streamFile;
  int64_t fileOffset;  // frame in the file
};

// What the play list asks of the audio configuration and the engine.
struct PlayListServices {
  // The track channel (0..23) and device kind of an audio object; false when
  // it has none.
  bool (*channelOfEnv)(const uint8_t* env, int* channel, int* kind) = nullptr;
  bool (*deviceSplitsStereo)(int kind) = nullptr;
  // The device's stream file of an audio file (0: none).
  int32_t (*streamFileOf)(int kind, int32_t file) = nullptr;
  // Song position <-> frames along the tempo list.
  int64_t (*samplesBetween)(int32_t from, int32_t to) = nullptr;
  int32_t (*posDeltaForSamples)(int32_t start, int32_t samples) = nullptr;
  // A channel that plays (or no longer plays) regions after a build.
  void (*channelPlays)(int kind, int channel, bool plays) = nullptr;
  // For a file the device holds no stream of: whether the device plays its
  // sample width, and whether the volume it lies on is there (its name).
  // Unset: no check.
  bool (*playsBitDepth)(int kind, int bits) = nullptr;
  bool (*volumeAvailable)(int32_t file, char* volume, size_t size) = nullptr;
  const char* (*deviceLabel)(int kind) = nullptr;
  // The sequencer's option "MIDI for audio instruments": the play list
  // carries the song's events for the audio instruments. Unset: off.
  bool (*carriesInstrumentMidi)() = nullptr;
  // The device kind and instrument index (0..3) of an environment object
  // that shows an audio instrument; false for any other.
  bool (*instrumentOfEnv)(const uint8_t* env, int* kind, int* index) = nullptr;
  // The global instrument tune in cents (-50..50) each MIDI segment carries.
  int8_t (*instrumentTune)() = nullptr;
};
// "No Mess" of the alert about a file on a volume that is not there: it is
// not shown again while the program runs.
bool& MissingVolumeAlertSilenced();
// "No mess" of the alert about files of a width a device cannot play, for
// the current song.
bool UnplayableDepthAlertSilenced();
PlayListServices& PlayListHooks();

// The channel record's part that the play list owns.
struct PlayChannel {
  std::vector<ChannelNode> nodes;
  std::atomic<uint8_t> state{0};  // 255: the nodes changed, the provider starts over
  // Provider state (engine thread).
  Segment* segments = nullptr;
  size_t nextNode = 0;
  int64_t pass = 0;  // the cycle turn the walk is in (0: the first)
  uint32_t takeOvers = 0;  // the locator changes the walk's segments follow
};
PlayChannel& PlayChannelOf(int kind, int channel);

// ---- MIDI for audio instruments ------------------------------------------------
constexpr int kPlayListInstruments = 4;  // instrument indexes 0..3 of a device kind

// One event of the play list's MIDI list (12 bytes): the position with the
// event's status in its low byte (its MIDI channel in the low four bits,
// none when the instrument object's channel byte has bit 7 set), the note's
// length (0 for other events), the two data bytes (for a program change or
// channel pressure the value first), the device kind and the instrument.
struct PlayListMidiEntry {
  int32_t position;
  int32_t length;
  uint8_t data1, data2;
  uint8_t kind, instrument;
};
static_assert(sizeof(PlayListMidiEntry) == 12);

// An instrument's node: one event at a song position.
struct MidiNode {
  int32_t position;  // song position
  int32_t length;    // note length in positions (0: none)
  uint8_t data1, data2, status;
};

// The instrument's part of the play list, handed over as a channel's is:
// the nodes first, then the state byte set to 255.
struct PlayInstrument {
  std::vector<MidiNode> nodes;
  std::atomic<uint8_t> state{0};
  // Provider state (engine thread).
  size_t nextNode = 0;
  int64_t pass = 0;
  uint32_t takeOvers = 0;
  int64_t providedTo = INT64_MIN;
  int64_t heldFrom = INT64_MAX;  // an event the last call had no room for
};
PlayInstrument& PlayInstrumentOf(int kind, int instrument);
// The last build's MIDI list, sorted by position, without the end marker
// (empty while the option is off).
const std::vector<PlayListMidiEntry>& AudioPlayListMidi();

// A MIDI event handed to the engine for an instrument slot: its frame, the
// note's length in frames (0: none), status and data bytes, and the global
// instrument tune.
struct MidiSegment {
  int64_t start;
  int32_t length;
  uint8_t status, data1, data2;
  int8_t tune;
};
// The instrument's events at frames from..to (the cycle followed as the
// region provider follows it), each handed out once; at most `capacity`
// into `out` (the rest, late, at the next call); their count. Allocates
// nothing.
int InstrumentMidiProvider(int64_t from, int64_t to, int kind, int instrument, MidiSegment* out, int capacity);

// Builds the play list from the current song and distributes it; posts
// update message 1033. Returns the number of placements.
// Gives each split stereo track of every folder the track of its right
// half (at most 21 a folder); the number of tracks added.
int CompleteSplitStereoTracks();
int32_t BuildAudioPlayList();
// The counting walk (also the build's second walk): counts the song's
// placements of each region into its use count, muted and unplayable ones
// too, and touches nothing else (no entries, tracks or alerts).
void CountRegionUses();
// The last build's entries, sorted, without the end marker.
const std::vector<PlayListEntry>& AudioPlayListEntries();
void MarkAudioPlayList();
bool AudioPlayListMarked();

// The song position the engine's frame 0 stands for: the position audio
// was last started at. Every channel's provider starts over from it.
void SetPlayListOrigin(int32_t position);
int32_t PlayListOrigin();

// The cycle as last given, in frames from the origin: the left and right
// locators' frames and the length between them.
struct PlayListCycle {
  bool on = false;
  int64_t start = 0, end = 0, length = 0;
};
// Sets the cycle from the left and right locator for the current origin
// (after SetPlayListOrigin, while no device streams); off when not `on`,
// when the locators enclose nothing or when the origin lies at or behind
// the right locator. The provider plays the first turn from the origin to
// the right locator, every later one from the left locator to the right
// one. Every channel's provider starts over.
void SetPlayListCycle(bool on, int32_t left, int32_t right);
PlayListCycle CurrentPlayListCycle();
// While the devices stream: the locators (or the cycle switch) changed. The
// provider's last turn ends at the new right locator and the turns it has
// yet to begin take the new locators. -1 when nothing changed since the
// last call, 1 when what was provided agrees, 0 when it does not: a turn
// already begun between the song's turn `songTurn` (the wraps since the
// start) and the provider's last turn, or frames of the last one behind the
// new right locator, would be heard; the rings need a refill.
int FollowPlayListCycle(bool on, int32_t left, int32_t right, int64_t songTurn);
// Whether a disagreement was found (by FollowPlayListCycle or the provider)
// since the last call.
bool TakePlayListCycleMismatch();
// A turn the provider has begun (for tests): its engine frames (start
// INT64_MIN for the first, end INT64_MAX for an open one) and the engine
// frames less the song frames it plays.
struct PlayListTurn {
  int64_t start = INT64_MIN, end = INT64_MAX, shift = 0;
};
PlayListTurn PlayListTurnOf(int64_t k);
int64_t PlayListTurnCount();

// The segments of a channel for frames from..to (the list stays the
// channel's; segments before `from` go back to the pool).
Segment* RegionProvider(int64_t from, int64_t to, int kind, int channel);
// Inserts a segment in start order: an earlier segment reaching into it is
// cut (and continued behind it when it reached beyond), later ones it
// overlaps are shifted behind it or, when covered, returned to the pool.
void InsertSegment(Segment** list, Segment* segment);
// The segment pool the provider takes its segments from, allocated when
// the drivers launch: 0, or -108 when there is no memory for it (nothing
// plays then). Kept once made.
constexpr int kSegmentPool = 4096;
int32_t AllocPlayListBuffers();
// Frees the pool when every segment is back in it; false while one is out.
bool ReleasePlayListBuffers();
// What allocates the pool (a test may refuse); null: the heap.
void*(*&PlayListPoolAllocator())(size_t);
Segment* NewSegment();
void FreeSegment(Segment* segment);
int FreeSegmentCount();
void RegionChanged(int32_t file, int32_t region);
int64_t PlayPositionInFile(int32_t file, int64_t devicePosition);

// ---- The region audition ---------------------------------------------------------
// One region (or a range of a file) played on one track channel of one
// device outside the song's playback; while it runs the provider answers
// that channel (and the next one for the right half of a stereo pair) with
// the audition's segment and every other channel with nothing.
struct AuditionRequest {
  int kind = -1;             // device kind
  int channel = 0;           // track channel of the first half
  int32_t file = -1;         // the audio file played on `channel`
  int32_t partner = -1;      // the right file, played on channel + 1 (-1: none)
  int32_t region = -1;       // the region index (-1: a range that is not a region's)
  int32_t start = 0;         // first frame in the file
  int32_t length = 0;        // frames
  int32_t offset = 0;        // device frame the audition starts at
  int32_t stream = 0, partnerStream = 0;  // the device's stream files
  bool loop = false;
  int mode = 4117;           // 4117 mono, 4182 stereo
  uint32_t mask = 1;         // channels played: 1 or 3, shifted by `channel`
};
// Installs the request (the devices are stopped while it changes); false
// when its kind, channel or length is out of range.
bool SetAuditionRequest(const AuditionRequest& request);
void DropAuditionRequest();
bool AuditionRequested();
// The installed request (user-interface thread).
const AuditionRequest& CurrentAuditionRequest();
// The audition's segments of a channel for frames from..to: its own segment
// at its device frame, repeated at its length up to the window's end when
// it loops; nothing for any other channel.
Segment* AuditionProvider(int64_t from, int64_t to, int kind, int channel);
// Moves the running audition to another region (or other borders) of its
// file or its partner: the same region, or any region while segments exist.
// Posts 276 when the file or region changed. 1 when anything changed.
int32_t SetAuditionRegion(int32_t file, int32_t region, int32_t start, int32_t length, bool anyRegion);
// Switches the running audition's looping on or off (the audio window's Loop
// button); false when none runs.
bool SetAuditionLoop(bool loop);
// The file frame the audition plays at device frame `devicePosition`, -1
// before its start, after its end (unless it loops) or for another file.
int64_t AuditionFrameAt(int32_t file, int64_t devicePosition);
// Whether a device frame lies behind the end of an audition that does not loop.
bool AuditionEnded(int64_t devicePosition);
// Set by the audition's owner: the transport stops a running audition
// before it starts the song's audio, and its periodic step ends one that has
// played to its end.
void (*&AuditionStopHook())();
void (*&AuditionPeriodicHook())();
