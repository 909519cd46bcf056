// MIDI ports on the ALSA sequencer. The devices are the ports of the other
// clients (hardware ports, "Midi Through", synthesizers); opening one creates
// a port of the program's own client (named after the program, so that
// `aconnect -l` shows it) and connects it to the device's port. Output goes
// through one client, input through another that a reader thread serves.
#include <alsa/asoundlib.h>
#include <poll.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "host/base/Config.h"
#include "host/base/Debug.h"
#include "host/base/Strings.h"
#include "host/kernel/Time.h"
#include "host/mm/MidiPorts.h"
#include "host/mm/MmDevices.h"

namespace host::mm {
namespace {

// A sequencer port is addressed by its client and its number within that client.
struct PortAddress {
  std::string name;
  int client = -1;
  int port = -1;
};

// State shared by all MIDI connections and the reader thread; `m` is held for every change and for
// sending.
struct Sequencer {
  std::mutex m;
  snd_seq_t* out = nullptr;  // sends
  snd_seq_t* in = nullptr;   // receives, served by the reader thread
  // Set by the first attempt to open, whether it succeeds or not, so a failure is not tried again.
  bool tried = false;
  std::map<int, MidiReceiver*> receivers;  // by own input port
  snd_midi_event_t* decoder = nullptr;
};

// Never deleted, because the detached reader thread goes on using it until the process ends.
Sequencer& Seq() {
  static auto* s = new Sequencer;  // lives until the process ends
  return *s;
}

void ReadInput();

// Opens the two clients once; with the lock held.
bool OpenClients(Sequencer& s) {
  if (s.tried) return s.out && s.in;
  s.tried = true;
  InstallErrorHandler();
  std::string name = host::ProgramName();
  if (snd_seq_open(&s.out, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
    s.out = nullptr;
    return false;
  }
  // Input is non-blocking because the reader empties it with the lock held; a blocking read would
  // keep every other call out.
  if (snd_seq_open(&s.in, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
    snd_seq_close(s.out);
    s.out = s.in = nullptr;
    return false;
  }
  snd_seq_set_client_name(s.out, name.c_str());
  snd_seq_set_client_name(s.in, (name + " in").c_str());
  snd_midi_event_new(4096, &s.decoder);
  // Turns running status off, so each decoded message begins with its status byte and can be
  // understood alone.
  if (s.decoder) snd_midi_event_no_status(s.decoder, 1);
  // The thread needs both `in` and `decoder` set, so it starts last; its first read waits until
  // the caller releases the lock.
  std::thread(ReadInput).detach();
  return true;
}

// Serves all input ports: waits for events, then hands each to the receiver registered for the
// port it was sent to.
void ReadInput() {
  Sequencer& s = Seq();
  int count = snd_seq_poll_descriptors_count(s.in, POLLIN);
  std::vector<pollfd> fds(static_cast<size_t>(count > 0 ? count : 1));
  snd_seq_poll_descriptors(s.in, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
  BYTE bytes[4096];
  for (;;) {
    // The wait is done without the lock, so that ports can be opened, closed and written
    // meanwhile; it ends after 100 ms at the latest.
    poll(fds.data(), fds.size(), 100);
    // Held while Receive runs, so a receiver cannot be removed in the middle of a call. Receive
    // must therefore not open, close or send on these ports itself: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(s.m);
    snd_seq_event_t* ev = nullptr;
    while (snd_seq_event_input(s.in, &ev) >= 0 && ev) {
      auto it = s.receivers.find(ev->dest.port);
      if (it == s.receivers.end()) continue;
      int64_t now = host::TickMilliseconds();
      // System exclusive data is passed on straight from the event, so its length is not bound by
      // `bytes`.
      if (ev->type == SND_SEQ_EVENT_SYSEX) {
        it->second->Receive(static_cast<const BYTE*>(ev->data.ext.ptr), ev->data.ext.len, now);
        continue;
      }
      if (!s.decoder) continue;
      long n = snd_midi_event_decode(s.decoder, bytes, sizeof bytes, ev);
      // Events without a MIDI byte form, such as notices of a new connection, decode to an error
      // and are ignored.
      if (n > 0) it->second->Receive(bytes, static_cast<size_t>(n), now);
    }
  }
}

// Lists the ports afresh on each call; the position in the list is the device id that the open
// functions take.
std::vector<PortAddress> Ports(bool input) {
  std::vector<PortAddress> ports;
  Sequencer& s = Seq();
  std::lock_guard<std::mutex> lock(s.m);
  if (!OpenClients(s)) return ports;
  int own[2] = {snd_seq_client_id(s.out), snd_seq_client_id(s.in)};
  // The capabilities are seen from the other client: a port we take input from must be readable
  // and must let others subscribe to it.
  unsigned need = input ? (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)
                        : (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
  snd_seq_client_info_t* ci;
  snd_seq_port_info_t* pi;
  snd_seq_client_info_alloca(&ci);
  snd_seq_port_info_alloca(&pi);
  // -1 makes the query begin with the first client, and likewise below with the first port of
  // each.
  snd_seq_client_info_set_client(ci, -1);
  while (snd_seq_query_next_client(s.out, ci) >= 0) {
    int client = snd_seq_client_info_get_client(ci);
    if (client == SND_SEQ_CLIENT_SYSTEM || client == own[0] || client == own[1]) continue;
    snd_seq_port_info_set_client(pi, client);
    snd_seq_port_info_set_port(pi, -1);
    while (snd_seq_query_next_port(s.out, pi) >= 0) {
      unsigned caps = snd_seq_port_info_get_capability(pi);
      // Both needed bits must be present; one alone is not enough.
      if ((caps & SND_SEQ_PORT_CAP_NO_EXPORT) || (caps & need) != need) continue;
      ports.push_back(
          PortAddress{host::Utf8ToAnsi(snd_seq_port_info_get_name(pi)), client, snd_seq_port_info_get_port(pi)});
    }
  }
  return ports;
}

// Owns its port and its encoder, and frees both when it is destroyed.
class SeqOut : public MidiOutConnection {
 public:
  SeqOut(int port, snd_midi_event_t* encoder) : port_(port), encoder_(encoder) {}
  ~SeqOut() override {
    Sequencer& s = Seq();
    std::lock_guard<std::mutex> lock(s.m);
    snd_seq_delete_simple_port(s.out, port_);
    snd_midi_event_free(encoder_);
  }
  // The encoder collects bytes until a message is complete and keeps an unfinished one for the
  // next call. For 90 3C 40 the first two bytes give no event, and the third gives the note that
  // is sent.
  bool Send(const BYTE* bytes, size_t count) override {
    Sequencer& s = Seq();
    std::lock_guard<std::mutex> lock(s.m);
    for (size_t i = 0; i < count; ++i) {
      snd_seq_event_t ev;
      snd_seq_ev_clear(&ev);
      if (snd_midi_event_encode_byte(encoder_, bytes[i], &ev) != 1) continue;
      snd_seq_ev_set_source(&ev, port_);
      // The event goes to whatever is connected to the port, which is the device, and at once
      // rather than through a timed queue.
      snd_seq_ev_set_subs(&ev);
      snd_seq_ev_set_direct(&ev);
      snd_seq_event_output_direct(s.out, &ev);
    }
    return true;
  }

 private:
  int port_;
  snd_midi_event_t* encoder_;
};

class SeqIn : public MidiInConnection {
 public:
  explicit SeqIn(int port) : port_(port) {}
  // Once this returns, the receiver gets no more calls: the lock waits for a running one, and the
  // entry is gone for later events.
  ~SeqIn() override {
    Sequencer& s = Seq();
    std::lock_guard<std::mutex> lock(s.m);
    s.receivers.erase(port_);
    snd_seq_delete_simple_port(s.in, port_);
  }

 private:
  int port_;
};

// Ids count from 0 and the names from 1, so output 0 ends in "out 1"; a long name is cut to 63
// characters.
std::string OwnPortName(const char* kind, UINT id) {
  char name[64];
  std::snprintf(name, sizeof name, "%s %s %u", host::ProgramName().c_str(), kind, id + 1);
  return name;
}

}  // namespace

// Tries the sequencer once with a client that is closed right away; later calls return that first
// answer.
bool AlsaSequencerExists() {
  static const bool exists = [] {
    InstallErrorHandler();
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) return false;
    snd_seq_close(seq);
    return true;
  }();
  return exists;
}

std::vector<std::string> AlsaSeqPortNames(bool input) {
  std::vector<std::string> names;
  for (const PortAddress& p : Ports(input)) names.push_back(p.name);
  return names;
}

MMRESULT OpenAlsaSeqOut(UINT id, std::unique_ptr<MidiOutConnection>* out) {
  // Listed before the lock is taken, as Ports() locks the same mutex.
  std::vector<PortAddress> ports = Ports(false);
  if (id >= ports.size()) return MMSYSERR_BADDEVICEID;
  Sequencer& s = Seq();
  std::lock_guard<std::mutex> lock(s.m);
  // Others read from this port what the program sends, hence the read capabilities on an output.
  int own = snd_seq_create_simple_port(s.out, OwnPortName("out", id).c_str(),
                                       SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (own < 0) return MMSYSERR_ERROR;
  // From here on each failure deletes the port again, so that no unconnected one stays behind.
  if (snd_seq_connect_to(s.out, own, ports[id].client, ports[id].port) < 0) {
    snd_seq_delete_simple_port(s.out, own);
    return MMSYSERR_ALLOCATED;
  }
  snd_midi_event_t* encoder = nullptr;
  if (snd_midi_event_new(4096, &encoder) < 0) {
    snd_seq_delete_simple_port(s.out, own);
    return MMSYSERR_NOMEM;
  }
  *out = std::make_unique<SeqOut>(own, encoder);
  return MMSYSERR_NOERROR;
}

MMRESULT OpenAlsaSeqIn(UINT id, MidiReceiver* receiver, std::unique_ptr<MidiInConnection>* out) {
  std::vector<PortAddress> ports = Ports(true);
  if (id >= ports.size()) return MMSYSERR_BADDEVICEID;
  Sequencer& s = Seq();
  std::lock_guard<std::mutex> lock(s.m);
  int own = snd_seq_create_simple_port(s.in, OwnPortName("in", id).c_str(),
                                       SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (own < 0) return MMSYSERR_ERROR;
  if (snd_seq_connect_from(s.in, own, ports[id].client, ports[id].port) < 0) {
    snd_seq_delete_simple_port(s.in, own);
    return MMSYSERR_ALLOCATED;
  }
  // The lock has been held since before the connection was made, so the reader cannot meet an
  // event for this port before its receiver is entered. The receiver is not owned and must outlive
  // the connection.
  s.receivers[own] = receiver;
  *out = std::make_unique<SeqIn>(own);
  return MMSYSERR_NOERROR;
}

}  // namespace host::mm
