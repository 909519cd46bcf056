// The sequencer's audio engine: one object per open audio device, driven
// through its table of operations (32-bit results, 0 success, negative the
// engine's error codes). The engine owns every channel, sample buffer and
// disk request; the driver classes derive from AudioEngine, add the hardware
// side and call RunPart from their buffer callback.
#pragma once

#include <atomic>
#include <cstdint>

#include "kestrom/audio/DiskThreads.h"
#include "kestrom/audio/SampleConverters.h"
#include "kestrom/platform/Files.h"

class AudioEngine;
struct AudioChannel;
struct StreamFile;

enum ChannelKind : int32_t { kTrack = 0, kInput = 1, kReserved = 2, kInstrument = 3, kOutput = 4, kBus = 5, kMaster = 6 };

constexpr uint32_t kEmptyStart = 0xF0000000u;
constexpr int32_t kInstrumentSlots = 8;
constexpr int32_t kMaxLive = 64;

// Engine codes (AudioErrorText gives their texts).
enum EngineCode : int32_t {
  kNoMemory = -108,
  kPlaylistTooDense = -10000,
  kDiskSlowPrepare = -10001,
  kDiskSlowWrite = -10002,
  kDiskSlowRead = -10003,
  kRecordBufferBusy = -10004,
  kRecordJobPending = -10005,
  kBounceBufferBusy = -10006,
  kBounceJobPending = -10007,
  kDiskScheduleMissed = -10008,
  kDiskJobPending = -10009,
  kTrackNotFilled = -10010,
  kMixesOwed = -10011,
  kTooManyInterrupts = -10012,
  kInvalidInput = -10021,
  kPlugInNoMemory = -10108,
};

// A plug-in object of a channel's chain. Operations 0..23 are the defaults
// every plug-in has; the engine calls 24..33.
class AudioPlugInBase {
 public:
  virtual int32_t Op0() { return 0; }
  virtual int32_t Op1() { return 0; }
  virtual int32_t Op2() { return 0; }
  virtual int32_t Op3() { return 0; }
  // 4, 5: a parameter's name and value text ("-" by default).
  virtual int32_t GetParameterName(int32_t, char* text) { return Dash(text); }
  virtual int32_t GetParameterText(int32_t, char* text) { return Dash(text); }
  virtual int32_t Op6() { return 0; }
  // 7: the unit text "U" and the digit of `index`.
  virtual int32_t GetUnitText(int32_t index, char* text);
  virtual int32_t Op8() { return 0; }
  virtual int32_t Op9() { return 0; }
  virtual int32_t Op10() { return 0; }
  virtual int32_t Op11() { return 0; }
  virtual int32_t Op12() { return 0; }
  virtual int32_t Op13() { return 0; }
  virtual int32_t Op14() { return 0; }
  virtual int32_t Op15() { return 0; }
  virtual int32_t Op16() { return 0; }
  virtual int32_t Op17() { return 0; }
  virtual int32_t Op18() { return 0; }
  virtual int32_t Op19() { return 0; }
  virtual void Op20() {}
  virtual int32_t Op21() { return 0; }
  virtual void Op22() {}
  virtual ~AudioPlugInBase() = default;  // 23: deleting destructor
  // 24: processes `length` frames of `in` (channels as inChannels) into
  // `out`; a plug-in that works in place writes into `in`.
  virtual int32_t Process(float* const* in, float* const* out, int32_t position, int32_t length,
                          float* const* sideChainPair, int32_t variant) {
    (void)in, (void)out, (void)position, (void)length, (void)sideChainPair, (void)variant;
    return 0;
  }
  virtual int32_t Reset() { return 0; }                                         // 25
  virtual int32_t Prepare(int32_t block, int32_t rate, int32_t driverBuffer) {  // 26
    (void)block, (void)rate, (void)driverBuffer;
    return 0;
  }
  virtual int32_t Close() { return 0; }                                // 27
  virtual float ExpectedInputGain() { return 0.0f; }                   // 28
  virtual int32_t Init(int32_t a, int32_t b) { (void)a, (void)b; return 0; }  // 29
  virtual void Broadcast(int32_t value) { (void)value; }               // 30
  virtual int32_t Op31() { return 0; }
  virtual void MidiEvent(int32_t time, uint8_t status, uint8_t data1, uint8_t data2) {  // 32
    (void)time, (void)status, (void)data1, (void)data2;
  }
  virtual void Idle() {}  // 33

  // What the chain knows of the plug-in.
  AudioPlugInBase* next = nullptr;
  int32_t inChannels = 2;
  int32_t outChannels = 2;
  bool bypassed = false;
  bool inPlace = true;
  bool onBus = false;
  bool busy = false;
  bool resetMark = false;
  bool processed = false;
  AudioChannel* sideChain = nullptr;
  AudioPlugInBase* linked = nullptr;

 private:
  static int32_t Dash(char* text) {
    if (text) text[0] = '-', text[1] = 0;
    return -1;
  }
};

struct AudioBuffer {
  AudioBuffer* link;      // next free buffer, or next of a ring
  float* samples;
  void* handle;
  int32_t capacity;       // bytes: frames x channels x 4 + 512
  int32_t sampleCount;    // frames x channels
  int32_t frames;         // per channel; where a right half starts
  uint32_t start;         // start frame of the data (kEmptyStart when empty)
  int32_t length;         // frames
  DiskRequest* requests;  // pending chain
  std::atomic<int32_t> filled;
  int32_t content;        // 0 silent, 1 holds samples or recently active, 2 mixed into
  int32_t stereoContent;
  int32_t rightOffset;    // offset of the right half in use (0: mono)
  AudioBuffer* next;      // of the ring
  AudioBuffer* partner;   // holds the right side, or none
  int32_t budget;         // conversion budget of the block mix
  float* Right() { return samples + rightOffset; }
};

struct GainState {
  float targetLeft = 0, targetRight = 0;
  float currentLeft = -1.0f, currentRight = -1.0f;
  // Two peak pairs: the mixing raises the current one while the meters
  // clear the other and switch to it, then read the one left behind.
  float peaks[2][2] = {};
  std::atomic<int32_t> peakIndex{0};
  float& PeakLeft() { return peaks[peakIndex.load(std::memory_order_relaxed)][0]; }
  float& PeakRight() { return peaks[peakIndex.load(std::memory_order_relaxed)][1]; }
  // The pair raised until now; the mixing goes on in the other, cleared.
  void FlipPeaks(float* left, float* right) {
    const int32_t old = peakIndex.load(std::memory_order_relaxed);
    peaks[1 - old][0] = peaks[1 - old][1] = 0;
    peakIndex.store(1 - old, std::memory_order_release);
    *left = peaks[old][0];
    *right = peaks[old][1];
  }
  void ClearPeaks() { peaks[0][0] = peaks[0][1] = peaks[1][0] = peaks[1][1] = 0; }
  void Reset() { currentLeft = currentRight = -1.0f; }
};

struct MidiQueueEntry {
  int32_t time;
  int32_t value;
  uint8_t status, data1, data2, spare;
};

struct MidiEventQueue {
  uint16_t held[128];
  uint16_t used;
  MidiQueueEntry entries[128];
  int32_t read;
  int32_t write;
  void Clear();
  bool Append(const MidiQueueEntry& e);
};

// The 20 bytes a recording (or bouncing) channel writes by.
struct RecordTarget {
  int32_t spare;
  int32_t takeStart;
  int32_t takeLength;
  StreamFile* file;
  int32_t fileOffset;
};

struct SendSlot {
  AudioChannel* left = nullptr;
  AudioChannel* right = nullptr;
  GainState gain;
};

struct AudioChannel {
  SampleEncoder outputConverter;
  void (*silence)(void* destination, int32_t bytes);
  SampleDecoder inputConverter;
  AudioChannel* next;
  int32_t index;
  int32_t kind;
  AudioChannel* order;  // processing order of its kind
  bool live;
  AudioEngine* owner;
  AudioBuffer* ring;
  AudioBuffer* mixCursor;
  AudioBuffer* realTimeCursor;
  AudioBuffer* fillCursor;
  AudioBuffer* writeCursor;
  AudioBuffer* recordCursor;
  AudioChannel* destLeft;
  AudioChannel* destRight;
  AudioChannel* finalLeft;
  AudioChannel* finalRight;
  AudioPlugInBase* chain;
  float surround[9];
  const float* surroundGains;
  GainState gain;
  float copyLeft, copyRight;
  float meterLeft, meterRight;
  int32_t meterRead;
  bool meterHold;
  int16_t flag;
  int16_t mode;
  RecordTarget target;
  bool targetValid;
  int32_t silenceTail;
  int32_t bytesPerSample;
  AudioChannel* recordLink;
  uint8_t* bounceBuffer;
  SendSlot* sends[2];  // the send list, in slot order
  int32_t ownerValue;
  int32_t recordId;
  int32_t pan;
  int32_t volume;
  bool meterValid;
  int32_t input;
  bool recordEnabled;
  int32_t silenceCountdown;
  MidiEventQueue* queues[2];  // sequenced, live (instrument slots 0..7)
  SendSlot sendSlot[2];
};

// The transfer set of one direction of a driver part.
struct AudioTransfer {
  int32_t channels;
  int64_t start;
  struct Channel {
    void* samples;
    int32_t frames;
    int32_t spare[2];
  } channel[32];
};

// A region of a track's play list, as the region provider answers it.
struct AudioRegion {
  AudioRegion* link;
  int32_t start;
  int32_t length;
  StreamFile* file;
  int32_t fileOffset;
};

typedef AudioRegion* (*RegionProviderProc)(int32_t owner, int32_t from, int32_t to);
// The sequenced MIDI of an instrument slot for frames from..to: at most
// `capacity` events into `out` (time: the frame; value: a note's length in
// frames, 0 for none); their count.
typedef int32_t (*MidiProviderProc)(int32_t owner, int32_t from, int32_t to, MidiQueueEntry* out, int32_t capacity);
typedef int32_t (*RecordTargetProvider)(int32_t from, int32_t to, int32_t recordId, RecordTarget* out);
typedef void (*PositionCallback)(int32_t frames);

// The four-byte settings block of the preferences.
struct EngineSettings {
  uint8_t flags;
  uint8_t clockSource;
  uint8_t rampMs;
  uint8_t tracks;
};
enum SettingsBit : uint8_t { kLargeBlocks = 1, kLargeDiskBlocks = 2, kChainedRequests = 4, kWideInputs = 8,
                             kSoftwareMonitoring = 16 };

// The operations every driver object answers, in slot order, with harmless
// defaults.
class AudioDriverInterface {
 public:
  virtual int32_t Open() { return 0; }                      // 0
  virtual int32_t Close() { return 0; }                     // 1
  virtual int32_t Nothing() { return 0; }                   // 2
  virtual int32_t Destroy();                                // 3
  virtual int32_t NotifyDiskAccess(int32_t) { return 0; }   // 4
  virtual int32_t SetHardwareActive(int32_t) { return 0; }  // 5
  virtual int32_t Poll() { return 0; }                      // 6
  virtual int32_t ShowDriverSetup() { return 0; }           // 7
  virtual int32_t BroadcastToPlugIns(int32_t) { return 0; }  // 8
  virtual int32_t GetChannelName(int32_t kind, int32_t index, int32_t maxLen, char* out);  // 9
  virtual int32_t GetInfo(int32_t code) { return code == 18 ? 1 : 0; }                     // 10
  virtual int32_t GetSampleRateAt(int32_t) { return 44100; }                               // 11
  virtual int32_t SetSampleRate(int32_t) { return 0; }                                     // 12
  virtual int32_t GetSampleRate() { return 44100; }                                        // 13
  virtual int32_t SetVarispeed(int32_t) { return 0; }                                      // 14
  virtual int32_t SetOption(int32_t flag) { return flag ? -1 : 0; }                        // 15
  virtual int32_t Prepare() { return 0; }                                                  // 16
  virtual int32_t Stop() { return 0; }                                                     // 17
  virtual int32_t IsPlaying() { return 0; }                                                // 18
  virtual int32_t Start() { return 0; }                                                    // 19
  virtual int32_t StartStreaming(int32_t) { return 0; }                                    // 20
  virtual int32_t StopStreaming(int32_t) { return 0; }                                     // 21
  virtual int32_t IsStreaming() { return 0; }                                              // 22
  virtual int32_t SetPositionCallback(PositionCallback) { return 0; }                      // 23
  virtual int32_t Reserved24() { return 0; }                                               // 24
  virtual int32_t SetPositionBase(int32_t) { return 0; }                                   // 25
  virtual int32_t GetPlayPosition() { return 0; }                                          // 26
  virtual int32_t SetPunchRange(int32_t, int32_t) { return 0; }                            // 27
  virtual int32_t SetRecording() { return 0; }                                             // 28
  virtual int32_t ClearRecording() { return 0; }                                           // 29
  virtual int32_t UpdateMeters(int32_t) { return 0; }                                      // 30
  virtual int32_t GetMeterLevel(int32_t, int32_t, int32_t) { return 0x40000000; }          // 31
  virtual int32_t SetMonitoring(int32_t) { return 0; }                                     // 32
  virtual int32_t SupportsFileFormat(int32_t) { return 1; }                                // 33
  virtual int32_t SetRegionProvider(RegionProviderProc) { return 0; }                          // 34
  virtual int32_t SetRecordTargetProvider(RecordTargetProvider) { return 0; }              // 35
  virtual int32_t AttachOutputFile(int32_t, const RecordTarget*) { return 0; }             // 36
  virtual int32_t SetOutputLevel(int32_t, int32_t) { return 0; }                           // 37
  virtual int32_t SetInputLevels(int32_t, int32_t, int32_t) { return 0; }                  // 38
  virtual int32_t RouteInput(int32_t, int32_t, int32_t) { return 0; }                      // 39
  virtual int32_t SetChannelMode(int32_t, int32_t, int32_t) { return 0; }                  // 40
  virtual int32_t RouteBus(int32_t, int32_t, int32_t) { return 0; }                        // 41
  virtual int32_t SetBusLevels(int32_t, int32_t, int32_t) { return 0; }                    // 42
  virtual int32_t InsertBusPlugIn(AudioPlugInBase*, int32_t, int32_t) { return 0; }        // 43
  virtual int32_t RemoveBusPlugIn(AudioPlugInBase*, int32_t) { return 0; }                 // 44
  virtual int32_t InsertPlugIn(AudioPlugInBase*, int32_t, int32_t, int32_t) { return -12345; }  // 45
  virtual int32_t RemovePlugIn(AudioPlugInBase*, int32_t, int32_t) { return 0; }          // 46
  virtual int32_t LinkPlugInChains(int32_t, int32_t, int32_t) { return 0; }               // 47
  virtual int32_t RouteChannel(int32_t, int32_t, int32_t, int32_t) { return 0; }          // 48
  virtual int32_t SetLevels(int32_t, int32_t, int32_t, int32_t) { return 0; }             // 49
  virtual int32_t SetSend(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }      // 50
  virtual int32_t SetSendLevels(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }  // 51
  virtual int32_t SetChannelFlag(int32_t, int32_t, int32_t) { return 0; }                // 52
  virtual int32_t SetChannelOwner(int32_t, int32_t, int32_t) { return 0; }               // 53
  virtual int32_t QueryChannel(int32_t, int32_t, int32_t) { return 0; }                  // 54
  virtual int32_t SelectMidiInstrument(int32_t, int32_t, int32_t) { return -1; }         // 55
  virtual int32_t QueueMidiEvent(int32_t, int32_t, const MidiQueueEntry*) { return -1; }  // 56
  virtual AudioPlugInBase* CreatePlugInByNumber(int32_t) { return nullptr; }            // 57
  virtual int32_t DestroyPlugIn(AudioPlugInBase*) { return 0; }                          // 58
  virtual int32_t OpenPlugIn(AudioPlugInBase** out, int32_t, int32_t, int32_t) {        // 59
    if (out) *out = nullptr;
    return 0;
  }
  virtual int32_t ClosePlugIn(AudioPlugInBase*) { return 0; }                            // 60
  virtual int32_t CountStreamFiles() { return 0; }                                       // 61
  virtual StreamFile* GetStreamFile(int32_t) { return nullptr; }                         // 62
  virtual int32_t OpenStreamFile(const FileSpec*, StreamFile** out) {                    // 63
    if (out) *out = nullptr;
    return 0;
  }
  virtual int32_t CloseStreamFile(StreamFile*) { return 0; }                             // 64
  virtual int32_t ReopenStreamFile(StreamFile*) { return 0; }                            // 65
  virtual int32_t Reserved66() { return 0; }                                             // 66
  virtual int32_t BeginFileWrite(StreamFile*) { return 0; }                              // 67
  virtual int32_t EndFileWrite(StreamFile*) { return 0; }                                // 68
  virtual int32_t IsFileWritable(StreamFile*) { return 0; }                              // 69
  virtual const FileSpec* GetFileSpec(StreamFile*) { return nullptr; }                   // 70
  virtual int32_t SetObjectFlags(int32_t* object, int32_t value) {                       // 71
    (void)object, (void)value;
    return 0;
  }
  virtual int32_t GetObjectFlags(int32_t*) { return 0; }                                 // 72
  virtual int32_t ReadFileSync(StreamFile*, void*, int32_t, int32_t) { return -1; }       // 73
  virtual int32_t Reserved74() { return -1; }                                            // 74
  virtual int32_t Reserved75() { return -1; }                                            // 75
  virtual int32_t Reserved76() { return -1; }                                            // 76
  virtual int32_t LinkFiles(StreamFile*, StreamFile*) { return -1; }                     // 77
  virtual int32_t Query78() { return 1; }                                                // 78
  virtual class AudioTrackInterface* CreateTrack(int32_t) { return nullptr; }            // 79
  virtual int32_t RemovePlugInNode(void*, void*) { return 0; }                           // 80
  virtual int32_t Reserved81() { return 0; }                                             // 81
  virtual int32_t Reserved82() { return 0; }                                             // 82
  virtual int32_t SetSurroundPanner(int32_t, int32_t, const float*) { return -1; }       // 83
  virtual ~AudioDriverInterface() = default;                                             // 84
};

// The 19 operations of a track object.
class AudioTrackInterface {
 public:
  virtual int32_t SetRecordEnable(int32_t) { return 0; }          // 0
  virtual int32_t GetLevel(int32_t) { return 0x40000000; }        // 1
  virtual int32_t SetOwner(int32_t) { return 0; }                 // 2
  virtual int32_t SetRecordId(int32_t) { return 0; }              // 3
  virtual int32_t SetVolume(int32_t) { return 0; }                // 4
  virtual int32_t SetPan(int32_t) { return 0; }                   // 5
  virtual int32_t SetInput(int32_t) { return 0; }                 // 6
  virtual int32_t Route(int32_t, int32_t) { return 0; }           // 7
  virtual int32_t SetSend(int32_t, int32_t, int32_t) { return 0; }  // 8
  virtual int32_t SetSendLevels(int32_t, int32_t, int32_t) { return 0; }  // 9
  virtual int32_t Op10() { return 0; }
  virtual int32_t Op11() { return 0; }
  virtual int32_t SetMode(int32_t) { return 0; }                  // 12
  virtual int32_t Op13() { return 0; }
  virtual int32_t Op14() { return 0; }
  virtual int32_t Query(int32_t) { return 0; }                    // 15
  virtual int32_t InsertPlugIn(AudioPlugInBase*, int32_t) { return 0; }  // 16
  virtual int32_t RemovePlugIn(AudioPlugInBase*) { return 0; }    // 17
  virtual ~AudioTrackInterface() = default;                       // 18
};

// The track object CreateTrack returns; owns one track channel.
class AudioTrackHandle : public AudioTrackInterface {
 public:
  AudioTrackHandle(AudioEngine* engine, AudioChannel* channel) : engine_(engine), channel_(channel) {}
  ~AudioTrackHandle() override;
  int32_t SetRecordEnable(int32_t on) override;
  int32_t GetLevel(int32_t side) override;
  int32_t SetOwner(int32_t value) override;
  int32_t SetRecordId(int32_t value) override;
  int32_t SetVolume(int32_t v) override;
  int32_t SetPan(int32_t p) override;
  int32_t SetInput(int32_t input) override;
  int32_t Route(int32_t left, int32_t right) override;
  int32_t SetSend(int32_t send, int32_t dest, int32_t destAlt) override;
  int32_t SetSendLevels(int32_t send, int32_t left, int32_t right) override;
  int32_t SetMode(int32_t mode) override;
  int32_t Query(int32_t code) override;
  int32_t InsertPlugIn(AudioPlugInBase* plugIn, int32_t position) override;
  int32_t RemovePlugIn(AudioPlugInBase* plugIn) override;
  AudioChannel* Channel() const { return channel_; }

 private:
  AudioEngine* engine_;
  AudioChannel* channel_;
};

// An audio file the engine streams.
struct StreamFile {
  SampleEncoder encoder;
  SampleDecoder decoder;
  StreamFile* link;
  HANDLE handle;
  FileSpec spec;
  bool write;
  bool bigEndian;
  int32_t channels;
  int32_t bytesPerSample;
  int32_t rate;
  int32_t dataOffset;
  SectorCache cache;
  uint8_t* conversion;  // private buffer of writers of more than 4 bytes a frame
  uint32_t conversionStart;
  StreamFile* pair;     // the right channel of a split stereo pair
  StreamFile* pairOf;
  // Told of every recorded block as it goes to the disk (the deferred jobs'
  // thread): the file frame it starts at and its encoded bytes.
  void (*recorded)(void* context, int64_t frame, const uint8_t* data, int32_t bytes);
  void* recordedContext;
};

class AudioEngine : public AudioDriverInterface {
 public:
  AudioEngine();
  ~AudioEngine() override;

  int32_t Open() override;
  int32_t Close() override;
  int32_t Poll() override;
  int32_t BroadcastToPlugIns(int32_t value) override;
  int32_t GetChannelName(int32_t kind, int32_t index, int32_t maxLen, char* out) override;
  int32_t GetInfo(int32_t code) override;
  int32_t GetSampleRateAt(int32_t index) override { return index == 0 ? 44100 : 48000; }
  int32_t SetSampleRate(int32_t rate) override;
  int32_t GetSampleRate() override { return rate_; }
  int32_t Prepare() override;
  int32_t Stop() override;
  int32_t IsPlaying() override { return playState_ > 0; }
  int32_t Start() override;
  int32_t IsStreaming() override { return streaming_.load() > 0; }
  int32_t SetPositionCallback(PositionCallback fn) override;
  int32_t SetPositionBase(int32_t frames) override;
  int32_t GetPlayPosition() override;
  int32_t SetPunchRange(int32_t start, int32_t end) override;
  int32_t SetRecording() override;
  int32_t ClearRecording() override;
  int32_t UpdateMeters(int32_t raw) override;
  int32_t GetMeterLevel(int32_t kind, int32_t index, int32_t right) override;
  int32_t SetMonitoring(int32_t) override { return 0; }
  int32_t SetRegionProvider(RegionProviderProc fn) override;
  // Where the block mix takes the instrument slots' sequenced MIDI from.
  void SetMidiProvider(MidiProviderProc fn) { midiProvider_ = fn; }
  int32_t SetRecordTargetProvider(RecordTargetProvider fn) override;
  int32_t AttachOutputFile(int32_t output, const RecordTarget* target) override;
  int32_t SetOutputLevel(int32_t output, int32_t level) override;
  int32_t SetInputLevels(int32_t input, int32_t left, int32_t right) override;
  int32_t RouteInput(int32_t input, int32_t left, int32_t right) override;
  int32_t SetChannelMode(int32_t kind, int32_t index, int32_t mode) override;
  int32_t RouteBus(int32_t bus, int32_t left, int32_t right) override;
  int32_t SetBusLevels(int32_t bus, int32_t left, int32_t right) override;
  int32_t InsertBusPlugIn(AudioPlugInBase* plugIn, int32_t bus, int32_t position) override;
  int32_t RemoveBusPlugIn(AudioPlugInBase* plugIn, int32_t bus) override;
  int32_t InsertPlugIn(AudioPlugInBase* plugIn, int32_t kind, int32_t index, int32_t position) override;
  int32_t RemovePlugIn(AudioPlugInBase* plugIn, int32_t kind, int32_t index) override;
  int32_t LinkPlugInChains(int32_t kind, int32_t index, int32_t other) override;
  int32_t RouteChannel(int32_t kind, int32_t index, int32_t left, int32_t right) override;
  int32_t SetLevels(int32_t kind, int32_t index, int32_t left, int32_t right) override;
  int32_t SetSend(int32_t kind, int32_t index, int32_t send, int32_t dest, int32_t destAlt) override;
  int32_t SetSendLevels(int32_t kind, int32_t index, int32_t send, int32_t left, int32_t right) override;
  int32_t SetChannelFlag(int32_t kind, int32_t index, int32_t value) override;
  int32_t SetChannelOwner(int32_t kind, int32_t index, int32_t value) override;
  int32_t QueryChannel(int32_t kind, int32_t index, int32_t code) override;
  int32_t SelectMidiInstrument(int32_t kind, int32_t index, int32_t on) override;
  int32_t QueueMidiEvent(int32_t kind, int32_t index, const MidiQueueEntry* event) override;
  AudioPlugInBase* CreatePlugInByNumber(int32_t number) override;
  int32_t DestroyPlugIn(AudioPlugInBase* plugIn) override;
  int32_t OpenPlugIn(AudioPlugInBase** out, int32_t number, int32_t a, int32_t b) override;
  int32_t ClosePlugIn(AudioPlugInBase* plugIn) override;
  int32_t CountStreamFiles() override;
  StreamFile* GetStreamFile(int32_t index) override;
  int32_t OpenStreamFile(const FileSpec* spec, StreamFile** out) override;
  int32_t CloseStreamFile(StreamFile* file) override;
  int32_t ReopenStreamFile(StreamFile* file) override;
  int32_t BeginFileWrite(StreamFile* file) override;
  int32_t EndFileWrite(StreamFile* file) override;
  int32_t IsFileWritable(StreamFile* file) override { return file && file->write; }
  const FileSpec* GetFileSpec(StreamFile* file) override { return file ? &file->spec : nullptr; }
  int32_t SetObjectFlags(int32_t* object, int32_t value) override;
  int32_t GetObjectFlags(int32_t* object) override { return object ? *object : 0; }
  int32_t ReadFileSync(StreamFile* file, void* buffer, int32_t offset, int32_t count) override;
  int32_t Reserved74() override { return -1; }
  int32_t LinkFiles(StreamFile* file, StreamFile* other) override;
  AudioTrackInterface* CreateTrack(int32_t index) override;
  int32_t RemovePlugInNode(void* owner, void* node) override;
  int32_t SetSurroundPanner(int32_t kind, int32_t index, const float* gains) override;
  // 85: the driver's position in frames.
  virtual int32_t GetDriverPosition() { return 0; }

  // The processing cycle: the driver class calls RunPart once per driver
  // buffer part with its input (or null) and output transfer sets.
  void RunPart(const AudioTransfer* in, const AudioTransfer* out, int32_t length);

  // The error ring: the real-time and job threads push, Poll reads.
  void PushError(int32_t code);

  // For the driver classes and tests.
  EngineSettings* settings = &ownSettings_;
  int32_t requestedTracks = 8;
  int32_t inputCount = 2;
  int32_t outputCount = 2;
  int32_t driverBuffer = 1024;   // D
  int32_t outputLatency = 0;     // GetInfo(59) of the driver
  int32_t inputLatency = 0;
  int32_t tailParts = 2;
  int32_t outputBytesPerSample = 4;  // the driver's output format
  SampleEncoder outputEncoder = SelectEncoder(-4, false);
  SampleDecoder inputDecoder = SelectDecoder(-4, false);
  int32_t info22 = 1;
  // Tests can give the engine a memory budget in bytes (-1: none).
  int64_t memoryBudget = -1;
  int64_t AllocatedBytes() const { return liveBytes_; }

  int32_t Block() const { return block_; }
  int32_t DiskBlock() const { return diskBlock_; }
  int32_t BlocksPerDisk() const { return blocksPerDisk_; }
  int32_t Prefill() const { return prefill_; }
  int32_t TracksReached() const { return tracks_; }
  int32_t RampLength() const { return rampLength_; }
  int32_t LastFatal() const { return lastFatal_; }
  bool Interleaved() const { return interleaved_; }
  int32_t PlayState() const { return playState_; }
  int32_t Streaming() const { return streaming_.load(); }
  AudioChannel* FindChannel(int32_t kind, int32_t index) const;
  // The engine frame of the part the real-time pass is playing.
  int32_t PartStart() const;
  AudioChannel* Master() const { return lists_[kMaster]; }
  // Live channels of the current skip list (null-terminated).
  AudioChannel* const* LiveChannels() const { return live_[liveIndex_.load()]; }
  uint8_t Flags() const { return flags_; }
  // The alert Open leaves when it reached fewer tracks (empty if none); its
  // "&" is the device's name, which the device table puts in to show it.
  const char* TrackAlert() const { return trackAlert_; }

  // Channel level laws.
  static void SetChannelGains(AudioChannel* channel, int32_t left, int32_t right);
  static void TrackGains(int32_t volume, int32_t pan, float* left, float* right);

  void RebuildSkipList();
  void ResetTrack(AudioChannel* track);
  // One block of the block mix (the deferred job runs it).
  void MixOneBlock();
  void DiskSchedule();

 protected:
  // Streaming state and monitoring, set by the driver classes.
  std::atomic<int32_t> streaming_{0};
  int32_t monitoring_ = 0;
  int32_t playState_ = 0;
  int32_t stopCountdown_ = 0;

 private:
  friend class AudioTrackHandle;
  void* Allocate(size_t bytes);
  AudioBuffer* MakePool(int32_t count, int32_t frames, int32_t channels);
  static void FreePool(AudioBuffer* pool);
  static int64_t PoolBytes(const AudioBuffer* pool);
  bool TakeRing(AudioChannel* channel, AudioBuffer** pool, int32_t count);
  AudioChannel* NewChannel(int32_t kind, int32_t index);
  void FreeChannel(AudioChannel* channel);
  void ReturnRing(AudioChannel* channel);
  void Route(AudioChannel* channel, int32_t left, int32_t right);
  AudioChannel* Destination(int32_t number, bool sendsToBusses) const;
  void ResetChannelMidi(AudioChannel* channel);
  // Merges an instrument slot's queues up to `end` and delivers them to its
  // first plug-in with their frame offsets from `from`.
  void DeliverInstrumentMidi(AudioChannel* channel, int32_t from, int32_t end);
  // Step 5 of the block mix: the slot's events of the block from the
  // sequencer's provider into its sequenced queue (dropped when full), a
  // note's end kept by the instrument for its note-off.
  void TakeSequencedMidi(AudioChannel* channel, int32_t from);
  void ResetChannels(int32_t kind);
  void SortChannels();
  void CollectRequests(AudioBuffer* buffer, bool all);
  void FinishConversions(AudioBuffer* buffer, int32_t budget);
  static void ConvertRequest(DiskRequest* request);
  static void ReadCompleted(DiskRequest* request);
  static void SplitCompleted(DiskRequest* request);
  DiskRequest* TakeRequest();
  void ReleaseRequest(DiskRequest* request);
  int32_t ProcessChain(AudioChannel* channel, AudioBuffer* buffer, int32_t offset, int32_t length, bool realTime);
  void MixInto(const float* left, const float* right, int32_t offset, int32_t length, AudioChannel* destLeft,
               AudioChannel* destRight, GainState& gain, bool realTime);
  // Mixes a channel's pair into its main destinations, or through its
  // surround panner when it has one.
  void MixMain(AudioChannel* channel, const float* left, const float* right, int32_t offset, int32_t length,
               bool realTime);
  // The surround panner: the pair into the speakers with the nine gains
  // times the larger target gain of `gain`, each speaker ramping from its
  // own current gain in `currents`; `gain` keeps its gains, its peaks rise.
  void MixSurround(const float* left, const float* right, int32_t offset, int32_t length, const float* gains,
                   float* currents, GainState& gain, bool realTime);
  bool PostJobChecked(int32_t which);
  void ClearForMix(AudioChannel* channel, int32_t start);
  void MixChannel(AudioChannel* channel, AudioBuffer* buffer, int32_t offset, int32_t length, bool realTime);
  void RecordFlush(bool final);
  // Writes the played buffers of outputs with a bounce file (all of them,
  // the one being filled too, when final).
  void BounceFlush(bool final);
  int32_t IssueWrite(AudioChannel* input, AudioBuffer* buffer, bool final, uint8_t* encoded = nullptr);
  static void JobBlockMix(void* engine);
  static void JobDiskSchedule(void* engine);
  static void JobRecordFlush(void* engine);
  static void JobBounceFlush(void* engine);
  int32_t OpenHandle(StreamFile* file);

  EngineSettings ownSettings_{};
  uint8_t flags_ = 0;
  int32_t tracks_ = 0;
  int32_t busCount_ = 2;
  int32_t instrumentCount_ = kInstrumentSlots;
  int32_t block_ = 0;
  int32_t diskBlock_ = 0;
  int32_t blocksPerDisk_ = 0;
  int32_t prefill_ = 0;
  int32_t rate_ = 44100;
  int32_t rampLength_ = 0;
  int32_t lastRampMs_ = -1;
  bool recording_ = false;
  bool interleaved_ = false;
  int32_t punchStart_ = 0, punchEnd_ = 0;
  int32_t positionBase_ = 0, previousBase_ = 0;
  int32_t lastDriverPosition_ = 0;
  int32_t lastFatal_ = 0;
  AudioChannel* lists_[7] = {};
  AudioChannel* orderHead_[7] = {};
  AudioBuffer* trackPool_ = nullptr;
  AudioBuffer* pools_[7] = {};
  float* mix_[2] = {};
  float* scratch_[2] = {};
  float* stereoScratch_ = nullptr;
  DiskRequest* requestBlock_ = nullptr;
  DiskRequest* freeRequests_ = nullptr;
  DiskRequest* holding_ = nullptr;
  AudioChannel* selectedInstrument_ = nullptr;
  AudioChannel** live_[2] = {liveA_, liveB_};
  AudioChannel* liveA_[kMaxLive + 1] = {};
  AudioChannel* liveB_[kMaxLive + 1] = {};
  std::atomic<int32_t> liveIndex_{0};
  int32_t generation_ = 0;
  RegionProviderProc regions_ = nullptr;
  std::atomic<MidiProviderProc> midiProvider_{nullptr};
  RecordTargetProvider recordTargets_ = nullptr;
  PositionCallback positionCallback_ = nullptr;
  StreamFile* files_ = nullptr;
  AudioChannel* speakers_[9] = {};
  char trackAlert_[512] = {};
  int64_t liveBytes_ = 0;

  // The error ring.
  int16_t errors_[16] = {};
  std::atomic<int32_t> errorRead_{0};
  std::atomic<int32_t> errorWrite_{0};

  // Positions of the cycle.
  int32_t mixPosition_ = 0;
  int32_t mixTrigger_ = 0;
  int32_t diskTrigger_ = 0;
  int32_t readAhead_ = 0;
  std::atomic<int32_t> mixesOwed_{0};
  // The end of the last block the block mix has finished: while streaming
  // the real-time pass plays no output frame beyond it.
  std::atomic<int32_t> mixedThrough_{0};
  std::atomic<bool> scheduling_{false};
  std::atomic<int32_t> partStart_{0};
  bool inDiskJob_ = false;  // the disk schedule runs as the deferred job
  int32_t conversionBudget_ = 0;

  // The deferred jobs: record flush, bounce flush, disk schedule, block mix.
  DeferredJob jobs_[4] = {};
  std::atomic<bool> jobPending_[4] = {};
  bool jobPosted_[4] = {};
};

enum EngineJob { kJobRecord = 0, kJobBounce = 1, kJobDisk = 2, kJobMix = 3 };

// The engine objects of the two driver kinds are made by the driver
// classes; these are the plain functions of the device table.
const char* AudioErrorText(int32_t code);
int32_t EstimateAudioMemory(int32_t a, int32_t b, const EngineSettings* settings);
// The largest disk block of every engine opened so far.
int32_t LargestDiskBlock();
