/*
 * Carries MIDI to the instrument plug-ins on two routes. An event sent to an object is stamped
 * relative to the block start, turned into an engine frame by MidiInput and queued, while
 * TakeSequencedMidi fetches the play list's events block by block. DeliverInstrumentMidi then
 * merges the queues with the note-offs the plug-in keeps, in time order, and hands them to the
 * first plug-in of the channel's chain. Devices and song are reached through the gHooks routines,
 * which InstallInstrumentServices completes with defaults. The selected instrument is shared
 * state: while the play list carries the MIDI, it alone takes the events sent to objects.
 */
#include "kestrom/audio/AudioInstruments.h"

#include <algorithm>

#include "kestrom/audio/AudioConfig.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioObjects.h"
#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/engine/EngineOutput.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/engine/PlayTracks.h"
#include "kestrom/engine/RecordTrack.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/EventRows.h"
#include "kestrom/song/SongBlock.h"

namespace {

// Bytes in one event cell; the word that may hold a note's length starts this far behind its head.
constexpr int kCell = 6;

// An entry may be null, which means the service is absent, so the code here tests each one before
// calling it.
InstrumentServices gHooks;
// The selected instrument: device and object index (slot, 1-based).
int gSelectedDevice = -1;
// Set and cleared together with the device; -1 in both means nothing is selected.
int gSelectedSlot = -1;
// The channel, 0..15, that gets the all-notes-off when the selection is cleared.
int gSelectedChannel = 0;
AudioInstrumentPlugIn* gSelectedPlugIn = nullptr;

bool IsInstrumentRecord(const uint8_t* record) {
  if (!record) return false;
  const int type = Get16(record + ConfigField::Type);
  return type == kMonoInstrument || type == kStereoInstrument;
}

// The instrument record and plug-in an audio object addresses, or null.
AudioInstrumentPlugIn* PlugInOfEnv(const uint8_t* env, uint8_t** recordOut) {
  // Cleared first, so a caller sees null on each early return. A non-null record with a null
  // result means that the slot is an instrument but has no plug-in to play.
  if (recordOut) *recordOut = nullptr;
  if (!env || env[EnvField::Type] != kAudioEnvType || !gHooks.configObject) return nullptr;
  const int device = env[AudioEnvField::Device];
  bool valid = false;
  uint8_t* record = gHooks.configObject(device, env[AudioEnvField::Slot], &valid);
  if (!valid || !IsInstrumentRecord(record)) return nullptr;
  if (recordOut) *recordOut = record;
  return gHooks.plugInOf ? gHooks.plugInOf(device, record) : nullptr;
}

int Phase() { return gHooks.sendingPhase ? gHooks.sendingPhase() : 0; }
bool PlayListCarriesMidi() { return gHooks.playListCarriesMidi && gHooks.playListCarriesMidi(); }

// The note length word behind a note's head cell, or 0 when it has none.
int32_t NoteLength(const uint8_t* cell) {
  // Only a negative word (top bit set) is a length; any other word belongs to whatever follows the
  // note, and the note then counts as having no length.
  const int32_t word = Get32(cell + kCell);
  return word < 0 ? StoredNoteLength(static_cast<uint32_t>(word)) : 0;
}

int32_t LengthSamples(int32_t position, int32_t length) {
  return gHooks.lengthSamples ? gHooks.lengthSamples(position, length) : 0;
}

// The message of an event for an object: the object's MIDI channel (when 0
// or more) in the status, and for program change and channel pressure the
// event's second data byte as the first.
InstrumentMessage MessageOf(uint8_t status, uint8_t data1, uint8_t data2, const uint8_t* env) {
  InstrumentMessage m;
  // Read as signed: a negative channel keeps the event's own. Status 0x91 becomes 0x94 for an
  // object on channel 4 and stays 0x91 for one on -1.
  const int8_t channel = static_cast<int8_t>(env[EnvField::MidiChannel]);
  m.status = channel >= 0 ? static_cast<uint8_t>((status & 0xF0) | (channel & 15)) : status;
  const uint8_t type = status & 0xF0;
  if (type == 0xC0 || type == 0xD0) {
    m.data1 = data2 & 0x7F;
    m.data2 = 0;
  } else {
    m.data1 = data1 & 0x7F;
    m.data2 = data2 & 0x7F;
  }
  m.port = env[EnvField::Port];
  return m;
}

// Stamps a message in the playback and chase phases: false when it comes
// too late; `prefill` set when it plays now instead.
bool StampForPlayback(int device, int32_t position, InstrumentMessage* m, bool* prefill) {
  bool drop = false;
  m->time = InstrumentTimeStamp(device, position, &drop, prefill);
  return !drop;
}

// The devices' default routines.
bool DefaultCarriesMidi() { return false; }
int DefaultSendingPhase() { return SendingPhase(); }
// Drops the fraction below a tick, as positions are ticks << 8: 0x12345 becomes 0x12300.
int32_t DefaultEventPosition() { return CurrentEventPosition() & ~0xFF; }
int32_t DefaultPositionSamples(int32_t position) { return EngineSamplePosition(position); }
int32_t DefaultLengthSamples(int32_t position, int32_t length) { return SamplesForLengthSong(position, length); }
int32_t DefaultDeviceLatency(int device) {
  AudioEngine* e = GetAudioDeviceDriver(device);
  return e ? e->outputLatency : 0;
}
int32_t DefaultEngineOffset(int) {
  // Engine frame 0 is the play list's origin.
  return -EngineSamplePosition(PlayListOrigin());
}
int32_t DefaultBlockStart(int device) {
  AudioEngine* e = GetAudioDeviceDriver(device);
  return e ? e->PartStart() : 0;
}
uint8_t* DefaultConfigObject(int device, int slot, bool* valid) {
  *valid = false;
  uint8_t* block = device >= 0 && device < kAudioKinds ? GetAudioConfig(device) : nullptr;
  // Slots count from 1 here but from 0 in GetAudioObjBySlot, so slot 1 asks for 0. Slot 0 and
  // slots beyond the block's count leave valid false.
  if (!block || slot < 1 || slot > Get16(block + ConfigField::SlotCount)) return nullptr;
  *valid = true;
  return GetAudioObjBySlot(block, slot - 1);
}
// The record's index finds the engine channel. The cast gives null when the chain is empty or its
// first plug-in is not an instrument, so callers must expect null.
AudioInstrumentPlugIn* DefaultPlugInOf(int device, const uint8_t* record) {
  AudioEngine* e = GetAudioDeviceDriver(device);
  AudioChannel* c = e ? e->FindChannel(kInstrument, Get16(record + ConfigField::Index)) : nullptr;
  return c ? dynamic_cast<AudioInstrumentPlugIn*>(c->chain) : nullptr;
}
// The call's user value is the object number and its stored bytes are the note, both as
// DefaultScheduleNoteOff handed them over.
void NoteOffCall(PlayTrack* t) { SendScheduledNoteOff(t->user, t->stored); }
bool DefaultScheduleNoteOff(int32_t object, int32_t position, const uint8_t* note) {
  return AddTimedCall(NoteOffCall, position, note, object, 3);
}
int32_t DefaultFollowCable(int32_t object) { return FollowCable(object, -1); }
int32_t DefaultRecordTrackObject() { return GetRecordTrackInstrument(); }

}  // namespace

// ---- The plug-in side ---------------------------------------------------------------

void AudioInstrumentPlugIn::AllNotesOff(int channel) {
  // Goes through MidiInput like any other message, so the reset is queued behind events already
  // waiting, not played on the spot. Controllers 123, 1 and 64 are all notes off, modulation and
  // sustain pedal.
  const uint8_t cc = static_cast<uint8_t>(0xB0 | (channel & 15));
  InstrumentMessage m;
  m.status = cc;
  for (uint8_t controller : {uint8_t{123}, uint8_t{1}, uint8_t{64}}) {
    m.data1 = controller;
    MidiInput(slot, m);
  }
  // Pitch bend back to its centre: 64 in the high seven bits and 0 in the low ones gives 64 * 128
  // = 8192.
  m.status = static_cast<uint8_t>(0xE0 | (channel & 15));
  m.data1 = 0;
  m.data2 = 64;
  MidiInput(slot, m);
}

// Turns a stamp, which counts from the start of the part, into an engine frame: with the part at
// 4096, stamp 100 gives 4196. Both special stamps mean the part's first frame, and without an
// engine the start counts as 0.
int32_t AudioInstrumentPlugIn::FrameOf(int32_t time) const {
  const int32_t start = engine ? engine->PartStart() : 0;
  if (time == kStampNow || time == kStampUnplaced) return start;
  return start + time;
}

// The result is the plug-in's own time_ member, so the next call overwrites what an earlier
// reference shows.
const PlugInTimeInfo& AudioInstrumentPlugIn::HostTimeInfo(int32_t frame, int32_t request) {
  const TimeInfoContext context = gHooks.timeContext ? gHooks.timeContext() : CurrentTimeInfoContext();
  FillVstTimeInfoFrom(&time_, frame, request, context);
  return time_;
}

// The slot argument is ignored: the plug-in's own slot picks the channel, and nothing is queued
// before it has an engine and a slot. A note-on with a noteOffTime above 0 also leaves its end in
// the pending list, counted from the note's frame: frame 4196 with 1000 gives an off at 5196.
void AudioInstrumentPlugIn::MidiInput(int32_t, const InstrumentMessage& m) {
  if (!engine || slot < 0) return;
  MidiQueueEntry e{};
  e.time = FrameOf(m.time);
  e.status = m.status;
  e.data1 = m.data1;
  e.data2 = m.data2;
  e.spare = m.port;
  engine->QueueMidiEvent(kInstrument, slot, &e);
  if ((m.status & 0xF0) == 0x90 && m.data2 && m.noteOffTime > 0 && pendingCount_ < 128)
    pending_[pendingCount_++] = {e.time + m.noteOffTime, static_cast<uint8_t>(0x80 | (m.status & 15)), m.data1};
}

// Takes the note-on's status and keeps only its channel: 0x93 is stored as 0x83. The key must be
// the note-on's, or the off ends another note.
void AudioInstrumentPlugIn::AddNoteOff(int32_t frame, uint8_t status, uint8_t key) {
  if (pendingCount_ < 128) pending_[pendingCount_++] = {frame, static_cast<uint8_t>(0x80 | (status & 15)), key};
}

// The list is unsorted, since removal moves its last entry into the gap, so the whole list is
// searched. Equal frames give the lower index, and an empty list gives -1.
int32_t AudioInstrumentPlugIn::EarliestOff() const {
  int32_t best = -1;
  for (int32_t i = 0; i < pendingCount_; ++i)
    if (best < 0 || pending_[i].frame < pending_[best].frame) best = i;
  return best;
}

// Only looks: the entry stays until TakeNextNoteOff, which repeats the same search and so removes
// this one as long as nothing is added between the two calls. The end is exclusive, so an off
// exactly at it waits for the next block.
bool AudioInstrumentPlugIn::NextNoteOff(int32_t end, MidiQueueEntry* entry) const {
  const int32_t i = EarliestOff();
  if (i < 0 || pending_[i].frame >= end) return false;
  *entry = MidiQueueEntry{};
  entry->time = pending_[i].frame;
  entry->status = pending_[i].status;
  entry->data1 = pending_[i].key;
  return true;
}

void AudioInstrumentPlugIn::TakeNextNoteOff() {
  const int32_t i = EarliestOff();
  if (i < 0) return;
  pending_[i] = pending_[--pendingCount_];
}

// ---- The engine side: the queues of an instrument slot merged into a block ----------

void AudioEngine::TakeSequencedMidi(AudioChannel* c, int32_t from) {
  const MidiProviderProc provider = midiProvider_.load(std::memory_order_acquire);
  // An owner value of 0 means there is nobody to ask the provider about, and without the first
  // queue there is nowhere to put the events.
  if (!provider || !c->ownerValue || !c->queues[0]) return;
  MidiQueueEntry events[128];
  // The provider counts in play list frames and the engine in its own, positionBase_ apart. With a
  // base of 10000, an event at 10600 is queued at 600, and a length of 300 puts its note-off at
  // 900. The clamp keeps the loop inside the array whatever count comes back.
  const int32_t n = std::min<int32_t>(
      provider(c->ownerValue, from + positionBase_, from + block_ + positionBase_, events, 128), 128);
  auto* instrument = dynamic_cast<AudioInstrumentPlugIn*>(c->chain);
  for (int32_t i = 0; i < n; ++i) {
    MidiQueueEntry e = events[i];
    // From the provider, value is the note's length in frames. It is cleared before queueing
    // because DeliverInstrumentMidi enters only note-ons without a positive value as held.
    const int32_t length = e.value;
    e.time -= positionBase_;
    e.value = 0;
    // A note that did not get into the queue must not leave a note-off behind either.
    if (!c->queues[0]->Append(e)) continue;
    if (instrument && (e.status & 0xF0) == 0x90 && e.data2 && length > 0)
      instrument->AddNoteOff(e.time + length, e.status, e.data1);
  }
}

// Plays everything due before end, in time order, and leaves later entries queued for a later
// block. Each round picks the earliest of three heads, removes it, updates the held keys and
// passes it on with its offset in the block.
void AudioEngine::DeliverInstrumentMidi(AudioChannel* c, int32_t from, int32_t end) {
  AudioPlugInBase* first = c->chain;
  auto* instrument = dynamic_cast<AudioInstrumentPlugIn*>(first);
  MidiEventQueue* sequenced = c->queues[0];
  MidiEventQueue* live = c->queues[1];
  if (!sequenced || !live) return;
  int32_t last = from;
  for (;;) {
    // By time: the sequenced queue first, then a note-off the instrument
    // keeps, then the live queue, whose head goes first only when it is
    // strictly earlier.
    MidiQueueEntry e{};
    MidiEventQueue* q = nullptr;
    bool off = false;
    if (sequenced->read != sequenced->write && sequenced->entries[sequenced->read].time < end) {
      e = sequenced->entries[sequenced->read];
      q = sequenced;
    }
    MidiQueueEntry o{};
    if (instrument && instrument->NextNoteOff(end, &o) && (!q || o.time < e.time)) {
      e = o;
      q = sequenced;
      off = true;
    }
    if (live->read != live->write && live->entries[live->read].time < end &&
        (!q || live->entries[live->read].time < e.time)) {
      e = live->entries[live->read];
      q = live;
      off = false;
    }
    if (!q) break;
    // A kept note-off comes out of the plug-in's own list, so no read index moves for it; q names
    // the sequenced queue only for the bookkeeping below.
    if (off) instrument->TakeNextNoteOff();
    else q->read = (q->read + 1) % 128;
    // Offsets may neither be negative nor run backwards. With from at 1000, an event stamped 990
    // plays at offset 0 and one at 1100 at offset 100.
    const int32_t time = std::max(e.time, last);
    last = time;
    if (e.status >= 0x80) {
      // One bit per MIDI channel: status 0x93 gives 8. The held table has one such word per key,
      // so the same key can be down on several channels at once.
      const uint16_t bit = static_cast<uint16_t>(1u << (e.status & 15));
      q->used |= bit;
      const uint8_t type = e.status & 0xF0;
      if (type == 0x90 && e.value <= 0) {
        if (e.data2) q->held[e.data1 & 0x7F] |= bit;
        else q->held[e.data1 & 0x7F] &= static_cast<uint16_t>(~bit);
      } else if (type == 0x80) {
        q->held[e.data1 & 0x7F] &= static_cast<uint16_t>(~bit);
      }
    }
    // A bypassed plug-in gets nothing, but its events were still removed and booked above, so they
    // do not pile up and play late when it is switched on again.
    if (first && !first->bypassed) first->MidiEvent(time - from, e.status, e.data1, e.data2);
  }
}

int32_t AudioEngine::PartStart() const { return partStart_.load(std::memory_order_acquire); }

// ---- Sending ----------------------------------------------------------------------

InstrumentServices& InstrumentHooks() { return gHooks; }

// Fills only the null entries, so routines set beforehand survive and a second call changes
// nothing. The strip controller, redraw, automation and channel refresh hooks get no default and
// may stay null.
void InstallInstrumentServices() {
  InstrumentServices& h = gHooks;
  if (!h.playListCarriesMidi) h.playListCarriesMidi = DefaultCarriesMidi;
  if (!h.sendingPhase) h.sendingPhase = DefaultSendingPhase;
  if (!h.eventPosition) h.eventPosition = DefaultEventPosition;
  if (!h.positionSamples) h.positionSamples = DefaultPositionSamples;
  if (!h.lengthSamples) h.lengthSamples = DefaultLengthSamples;
  if (!h.deviceLatency) h.deviceLatency = DefaultDeviceLatency;
  if (!h.engineOffset) h.engineOffset = DefaultEngineOffset;
  if (!h.blockStart) h.blockStart = DefaultBlockStart;
  if (!h.audioLatency) h.audioLatency = LatencySamples;
  if (!h.prefillingDevice) h.prefillingDevice = PrefillingDeviceKind;
  if (!h.configObject) h.configObject = DefaultConfigObject;
  if (!h.plugInOf) h.plugInOf = DefaultPlugInOf;
  if (!h.scheduleNoteOff) h.scheduleNoteOff = DefaultScheduleNoteOff;
  if (!h.followCable) h.followCable = DefaultFollowCable;
  if (!h.envObject) h.envObject = GetEnvObject;
  if (!h.recordTrackObject) h.recordTrackObject = DefaultRecordTrackObject;
  if (!h.timeContext) h.timeContext = CurrentTimeInfoContext;
}

// Controllers refused here, such as 7 (volume) and 10 (pan), are left to the mixer strip in
// SendMidiToAudioInstrument.
bool ControllerGoesToPlugIn(int controller) {
  switch (controller) {
    case 0: case 1: case 2: case 4: case 5: case 6: case 64:
      return true;
    default:
      return controller >= 11 && controller <= 24;
  }
}

int32_t InstrumentTimeStamp(int device, int32_t position, bool* drop, bool* prefill) {
  *drop = false;
  *prefill = false;
  const int32_t start = gHooks.blockStart ? gHooks.blockStart(device) : 0;
  // Without a song position or a running block there is nothing to measure from; the message is
  // neither dropped nor prefilled, and FrameOf puts it at the start of the part.
  if (position <= 0 || start <= 0) return kStampUnplaced;
  // Samples from the block start to the event, summed in 64 bits so that large positions cannot
  // overflow. An event at sample 48000 with a device latency of 256, no engine offset and a start
  // at 47000 gives 1256.
  const int64_t t = int64_t{gHooks.positionSamples ? gHooks.positionSamples(position) : 0} +
                    (gHooks.deviceLatency ? gHooks.deviceLatency(device) : 0) +
                    (gHooks.engineOffset ? gHooks.engineOffset(device) : 0) - start;
  const int32_t latency = gHooks.audioLatency ? gHooks.audioLatency() : 0;
  // Closer than the audio latency is too late: 1256 passes with a latency of 1000 but not with
  // 1300. The device being prefilled plays such an event now; on others it is dropped.
  if (t < latency) {
    if (gHooks.prefillingDevice && gHooks.prefillingDevice() == device) {
      *prefill = true;
      return kStampNow;
    }
    *drop = true;
    return kStampNow;
  }
  return static_cast<int32_t>(std::min<int64_t>(t, 0x7FFFFFFF));
}

void SendMidiToAudioInstrument(const uint8_t* cell, uint8_t* env, int32_t objectNumber) {
  if (!cell || !env || Get32(cell) < 0) return;
  const uint8_t status = cell[0];
  if (status >= 0xF0) return;
  const uint8_t type = status & 0xF0;
  const uint8_t data1 = cell[5] & 0x7F, data2 = cell[4] & 0x7F;
  const int phase = Phase();
  const bool carries = PlayListCarriesMidi();
  const bool controller = type == 0xB0;
  // Channel messages go to the plug-in unless the play list carries the MIDI and the phase is 3 or
  // lower, since the play list then delivers them itself. Controllers the plug-in does not take
  // fall through to the mixer part.
  if (type >= 0x80 && (phase > 3 || !carries) && (!controller || ControllerGoesToPlugIn(data1))) {
    AudioInstrumentPlugIn* plugIn = PlugInOfEnv(env, nullptr);
    if (!plugIn) return;
    const int device = env[AudioEnvField::Device];
    const int slot = env[AudioEnvField::Slot];
    // While the play list carries the MIDI, only the selected instrument hears events sent to
    // objects.
    if (carries && (device != gSelectedDevice || slot != gSelectedSlot)) return;
    InstrumentMessage m = MessageOf(status, data1, data2, env);
    const int32_t position = gHooks.eventPosition ? gHooks.eventPosition() : 0;
    // A note-on with velocity 0 is a release and gets no length, so no second note-off is made for
    // it.
    const int32_t length = type == 0x90 && data2 ? NoteLength(cell) : 0;
    bool prefill = false;
    if (carries) {
      m.time = kStampNow;
      if (length > 0) m.noteOffTime = LengthSamples(position, length);
    } else if (phase < 4) {
      if (!StampForPlayback(device, position, &m, &prefill)) return;
      // A prefilled note plays now, away from its song position, so its end travels with it as a
      // sample count instead of being scheduled by position.
      if (prefill && length > 0) m.noteOffTime = LengthSamples(position, length);
    }
    plugIn->MidiInput(slot, m);
    // Exactly one side ends the note: the plug-in when noteOffTime was set above, otherwise the
    // timed call. Doing both would send two offs, and the second could cut a repeated key short.
    if (!carries && !prefill && length > 0 && gHooks.scheduleNoteOff) {
      // The stored note: status, velocity, key and port, for the callback.
      uint8_t note[12] = {};
      note[0] = status;
      note[4] = data2;
      note[5] = data1;
      note[6] = env[EnvField::Port];
      // Kept in the note because SendScheduledNoteOff stamps by the note's end and not by the
      // moment it is called.
      Put32(note + 8, static_cast<uint32_t>(position + length));
      gHooks.scheduleNoteOff(objectNumber, position + length, note);
    }
    return;
  }
  const bool mixerEvent = controller || (status == 0x70 && data1 == 0x63);
  if (!mixerEvent || phase == 3 || (gHooks.automationHeld && gHooks.automationHeld())) return;
  if (!gHooks.applyStripController) return;
  uint8_t* record = GetAudioObjectOfEnv(env);
  // The hook's result says what has to be redrawn; 0 asks for no redraw.
  const uint32_t bits = gHooks.applyStripController(env, env[AudioEnvField::Device], record, cell);
  if (bits && gHooks.addRedrawBits) gHooks.addRedrawBits(env, bits);
}

void SendScheduledNoteOff(int32_t objectNumber, const uint8_t* note) {
  // A note-off, whatever the stored status (a note-on with its velocity).
  uint8_t* env = gHooks.envObject ? gHooks.envObject(objectNumber) : nullptr;
  // The object is looked up again when the call comes due, so if it no longer addresses an
  // instrument plug-in, the note-off goes nowhere.
  AudioInstrumentPlugIn* plugIn = env ? PlugInOfEnv(env, nullptr) : nullptr;
  if (!plugIn || !note) return;
  InstrumentMessage m = MessageOf(static_cast<uint8_t>(0x80 | (note[0] & 15)), note[5], 0, env);
  m.port = note[6];
  const int phase = Phase();
  if (!PlayListCarriesMidi() && phase < 4) {
    bool prefill = false;
    // The note's end, kept with it when it was scheduled.
    const int32_t position = Get32(note + 8);
    if (!StampForPlayback(env[AudioEnvField::Device], position, &m, &prefill)) {
      // A note-off that comes late still ends its note, at once.
      m.time = kStampNow;
    }
  }
  plugIn->MidiInput(env[AudioEnvField::Slot], m);
}

void SelectAudioInstrument(int32_t objectNumber, bool forceRefresh) {
  int32_t target = objectNumber;
  // The cable behind the object is followed only while the play list does not carry the MIDI; a
  // negative answer keeps the object itself.
  if (!PlayListCarriesMidi() && gHooks.followCable) {
    const int32_t behind = gHooks.followCable(objectNumber);
    if (behind >= 0) target = behind;
  }
  uint8_t* env = gHooks.envObject ? gHooks.envObject(target) : nullptr;
  uint8_t* record = nullptr;
  AudioInstrumentPlugIn* plugIn = env ? PlugInOfEnv(env, &record) : nullptr;
  const int oldDevice = gSelectedDevice;
  bool changed = false;
  // The record decides, not the plug-in: an instrument slot without a plug-in can be selected, and
  // the selected plug-in is then null.
  if (record) {
    const int device = env[AudioEnvField::Device], slot = env[AudioEnvField::Slot];
    if (device != gSelectedDevice || slot != gSelectedSlot) {
      AudioInstrumentPlugIn* oldPlugIn = gSelectedPlugIn;
      // The old plug-in is deselected before the new one is selected, and neither call is made
      // when both slots give the same plug-in.
      if (oldPlugIn && oldPlugIn != plugIn) oldPlugIn->Deselect();
      gSelectedDevice = device;
      gSelectedSlot = slot;
      gSelectedPlugIn = plugIn;
      const int8_t channel = static_cast<int8_t>(env[EnvField::MidiChannel]);
      gSelectedChannel = channel >= 0 ? channel & 15 : 0;
      if (plugIn && plugIn != oldPlugIn) plugIn->Select();
      changed = true;
    }
  } else if (gSelectedDevice >= 0) {
    // Must come before the pointer is cleared, or notes still sounding on the old instrument would
    // get no release.
    if (gSelectedPlugIn) gSelectedPlugIn->AllNotesOff(gSelectedChannel);
    gSelectedDevice = gSelectedSlot = -1;
    gSelectedPlugIn = nullptr;
    changed = true;
  }
  if ((changed || forceRefresh) && gHooks.refreshChannels) {
    // After the selection is cleared the old device is the one to refresh, as its channels still
    // show the instrument as selected.
    gHooks.refreshChannels(gSelectedDevice >= 0 ? gSelectedDevice : oldDevice);
  }
}

// 0 means no selection, or a selected device that is not there.
uint32_t SelectedInstrumentDeviceBit() {
  if (gSelectedDevice < 0) return 0;
  AudioDevice* d = GetAudioDevice(gSelectedDevice);
  return d ? d->bit : 0;
}

void SelectedAudioInstrument(int* device, int* slot) {
  *device = gSelectedDevice;
  *slot = gSelectedSlot;
}

// Does nothing when the record track has no instrument object (a negative number). Channel, key
// and velocity are masked to their MIDI ranges, so channel 2 sends status 0x92.
void PlayNoteOnRecordInstrument(int channel, int note, int velocity) {
  const int32_t object = gHooks.recordTrackObject ? gHooks.recordTrackObject() : -1;
  if (object < 0) return;
  PlayEventOnObject(object, 0, nullptr, 0x90 + (channel & 15), note & 0x7F, velocity & 0x7F, 1);
}
