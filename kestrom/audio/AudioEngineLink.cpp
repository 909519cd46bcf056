/*
 * Binds the sequencer to the audio engines through a shared table whose entries create drivers,
 * forward calls to an engine or track object, and look up error texts. Owners cross this boundary
 * as numbers: a pointer is numbered on its way into the engine, and the engine's callbacks turn
 * the number back into the pointer to find their channel record. The numbering table is shared
 * between threads and guarded by one lock. The entries set here work once ConnectAudioEngine has
 * run, which also installs the play list hooks.
 */
#include <mutex>
#include <vector>

#include "kestrom/audio/AsioDriver.h"
#include "kestrom/audio/AudioEngine.h"
#include "kestrom/audio/AudioEngineRegions.h"
#include "kestrom/audio/EngineLink.h"
#include "kestrom/audio/OrvuDriver.h"

namespace {

// The engine keeps 32-bit owner values; the sequencer's owners are records
// in memory, numbered here once each (0 stays "none").
std::mutex gOwnersLock;
// Entries are appended and never erased or reordered, because an owner's value is its index plus
// one and engines keep that value. A numbered record must therefore stay at its address for as
// long as an engine may hand its number back.
std::vector<void*> gOwners;

// Finds the owner by a linear search and appends it if it is new. The first owner gets 1, a second
// one 2, and passing the first again returns 1.
int32_t OwnerValue(void* owner) {
  if (!owner) return 0;
  // One lock spans both the search and the append; otherwise two threads could number the same
  // owner twice, or a lookup could read the vector while it reallocates.
  std::lock_guard<std::mutex> lock(gOwnersLock);
  for (size_t i = 0; i < gOwners.size(); ++i)
    if (gOwners[i] == owner) return static_cast<int32_t>(i + 1);
  gOwners.push_back(owner);
  return static_cast<int32_t>(gOwners.size());
}

AudioEngine* Engine(AudioEngine* e) { return e; }
// The downcast is unchecked, so the track must really be an AudioTrackHandle; null stays null.
AudioTrackHandle* Handle(AudioTrackInterface* t) { return static_cast<AudioTrackHandle*>(t); }

}  // namespace

int32_t EngineOwnerValue(void* owner) { return OwnerValue(owner); }

// The inverse of OwnerValue, used by the region and MIDI providers, which treat null as "nothing
// to play".
void* EngineOwnerPointer(int32_t value) {
  std::lock_guard<std::mutex> lock(gOwnersLock);
  // With three owners, 3 yields the entry at index 2, while 4, 0 and negatives yield null. The
  // test for a positive value comes first, since 0 would otherwise pass the size check and wrap to
  // a huge index.
  return value > 0 && static_cast<size_t>(value) <= gOwners.size() ? gOwners[static_cast<size_t>(value) - 1] : nullptr;
}

void ConnectAudioEngine() {
  ConnectPlayList();
  // This must stay a reference: the assignments below have to land in the shared table, not in a
  // local copy.
  EngineLink& l = AudioEngineLink();
  l.CreateOrvuDriver = []() -> AudioEngine* { return new OrvuDriver; };
  l.CreateAsioDriver = []() -> AudioEngine* { return new AsioDriver; };
  // Ends the ownership that the two creators above hand out with new.
  l.Destroy = [](AudioEngine* e) { delete e; };
  l.Open = [](AudioEngine* e) { return Engine(e)->Open(); };
  l.TrackAlert = [](AudioEngine* e) { return Engine(e)->TrackAlert(); };
  l.Close = [](AudioEngine* e) { return e->Close(); };
  l.Poll = [](AudioEngine* e) { return e->Poll(); };
  l.GetInfo = [](AudioEngine* e, int32_t c) { return e->GetInfo(c); };
  l.GetSampleRateAt = [](AudioEngine* e, int32_t i) { return e->GetSampleRateAt(i); };
  l.SetSampleRate = [](AudioEngine* e, int32_t r) { return e->SetSampleRate(r); };
  l.GetSampleRate = [](AudioEngine* e) { return e->GetSampleRate(); };
  l.Prepare = [](AudioEngine* e) { return e->Prepare(); };
  l.Start = [](AudioEngine* e) { return e->Start(); };
  l.Stop = [](AudioEngine* e) { return e->Stop(); };
  l.StartStreaming = [](AudioEngine* e) { return e->StartStreaming(0); };
  l.StopStreaming = [](AudioEngine* e, int32_t soft) { return e->StopStreaming(soft); };
  l.SetPositionBase = [](AudioEngine* e, int32_t s) { return e->SetPositionBase(s); };
  l.GetPlayPosition = [](AudioEngine* e) { return e->GetPlayPosition(); };
  l.SetVarispeed = [](AudioEngine* e, int32_t d) { return e->SetVarispeed(d); };
  l.SetRecording = [](AudioEngine* e) { return e->SetRecording(); };
  l.ClearRecording = [](AudioEngine* e) { return e->ClearRecording(); };
  l.SetPunchRange = [](AudioEngine* e, int32_t a, int32_t b) { return e->SetPunchRange(a, b); };
  l.BeginFileWrite = [](AudioEngine* e, void* f) { return e->BeginFileWrite(static_cast<StreamFile*>(f)); };
  l.EndFileWrite = [](AudioEngine* e, void* f) { return e->EndFileWrite(static_cast<StreamFile*>(f)); };
  l.SetMonitoring = [](AudioEngine* e, int32_t on) { return e->SetMonitoring(on); };
  l.UpdateMeters = [](AudioEngine* e) { return e->UpdateMeters(0); };
  // The cast drops the fraction, so 120.75 arrives as 120.
  l.BroadcastToPlugIns = [](AudioEngine* e, double tempo) { return e->BroadcastToPlugIns(static_cast<int32_t>(tempo)); };
  l.CreateTrack = [](AudioEngine* e, int32_t i) { return Handle(e->CreateTrack(i)); };
  l.RemovePlugInNode = [](AudioEngine* e, AudioTrackHandle* t) { e->RemovePlugInNode(nullptr, t); };
  // Providers travel as void*, so the compiler cannot check them: the function passed in must have
  // exactly the signature of the type cast to here.
  l.SetRegionProvider = [](AudioEngine* e, void* p) { return e->SetRegionProvider(reinterpret_cast<RegionProviderProc>(p)); };
  l.SetMidiProvider = [](AudioEngine* e, void* p) {
    e->SetMidiProvider(reinterpret_cast<MidiProviderProc>(p));
    // The caller gets 0 in every case, so this result says nothing about the provider.
    return 0;
  };
  l.SetRecordTargetProvider = [](AudioEngine* e, void* p) {
    return e->SetRecordTargetProvider(reinterpret_cast<RecordTargetProvider>(p));
  };
  l.SetInputLevels = [](AudioEngine* e, int32_t i, int32_t a, int32_t b) { return e->SetInputLevels(i, a, b); };
  l.SetLevels = [](AudioEngine* e, int32_t k, int32_t i, int32_t a, int32_t b) { return e->SetLevels(k, i, a, b); };
  l.SetBusLevels = [](AudioEngine* e, int32_t i, int32_t a, int32_t b) { return e->SetBusLevels(i, a, b); };
  l.SetOutputLevel = [](AudioEngine* e, int32_t i, int32_t v) { return e->SetOutputLevel(i, v); };
  l.RouteChannel = [](AudioEngine* e, int32_t k, int32_t i, int32_t a, int32_t b) { return e->RouteChannel(k, i, a, b); };
  l.RouteBus = [](AudioEngine* e, int32_t i, int32_t a, int32_t b) { return e->RouteBus(i, a, b); };
  l.RouteInput = [](AudioEngine* e, int32_t i, int32_t a, int32_t b) { return e->RouteInput(i, a, b); };
  l.SetChannelFlag = [](AudioEngine* e, int32_t k, int32_t i, int32_t on) { return e->SetChannelFlag(k, i, on); };
  l.SetChannelMode = [](AudioEngine* e, int32_t k, int32_t i, int32_t m) { return e->SetChannelMode(k, i, m); };
  // The engine stores the number and passes it to its providers, which cast the pointer behind it
  // to ChannelRec before checking its kind. A null owner is sent as 0.
  l.SetChannelOwner = [](AudioEngine* e, int32_t k, int32_t i, void* o) { return e->SetChannelOwner(k, i, OwnerValue(o)); };
  l.QueryChannel = [](AudioEngine* e, int32_t k, int32_t i, int32_t c) { return e->QueryChannel(k, i, c); };
  l.SetSend = [](AudioEngine* e, int32_t k, int32_t i, int32_t s, int32_t t, int32_t m) { return e->SetSend(k, i, s, t, m); };
  l.SetSendLevels = [](AudioEngine* e, int32_t k, int32_t i, int32_t s, int32_t v) {
    // One value serves for both level arguments, so this entry cannot set them apart.
    return e->SetSendLevels(k, i, s, v, v);
  };
  l.GetMeterLevel = [](AudioEngine* e, int32_t k, int32_t i, int32_t side) { return e->GetMeterLevel(k, i, side); };
  l.TrackSetOwner = [](AudioTrackHandle* t, void* o) { return t->SetOwner(OwnerValue(o)); };
  // Record ids draw on the same numbering as owners, so one record used for both gets the same
  // value.
  l.TrackSetRecordId = [](AudioTrackHandle* t, void* o) { return t->SetRecordId(OwnerValue(o)); };
  l.TrackQuery = [](AudioTrackHandle* t, int32_t c) { return t->Query(c); };
  l.TrackSetVolume = [](AudioTrackHandle* t, int32_t v) { return t->SetVolume(v); };
  l.TrackSetPan = [](AudioTrackHandle* t, int32_t p) { return t->SetPan(p); };
  l.TrackRoute = [](AudioTrackHandle* t, int32_t a, int32_t b) { return t->Route(a, b); };
  l.TrackSetMode = [](AudioTrackHandle* t, int32_t m) { return t->SetMode(m); };
  l.TrackSetInput = [](AudioTrackHandle* t, int32_t i) { return t->SetInput(i); };
  l.TrackSetRecordEnable = [](AudioTrackHandle* t, int32_t on) { return t->SetRecordEnable(on); };
  l.TrackSetSend = [](AudioTrackHandle* t, int32_t s, int32_t a, int32_t m) { return t->SetSend(s, a, m); };
  l.TrackSetSendLevels = [](AudioTrackHandle* t, int32_t s, int32_t v) { return t->SetSendLevels(s, v, v); };
  l.TrackGetLevel = [](AudioTrackHandle* t, int32_t side) { return t->GetLevel(side); };
  // The Orvu text wins when both lookups know a code; a null from it means "not mine" and falls
  // through to the general one.
  l.AudioErrorText = [](int32_t code) -> const char* {
    if (const char* t = OrvuErrorText(code)) return t;
    return ::AudioErrorText(code);
  };
  l.AsioErrorText = [](int32_t code) { return ::AsioErrorText(code); };
}
