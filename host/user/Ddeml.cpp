/*
 * Runs a small DDE management library from one process-wide table of instances, string handles,
 * service names, conversations and transaction data. A connect asks this program's own matching
 * servers through their callbacks first, then other programs over the link, and the conversation
 * it stores decides which way later commands and the disconnect travel. The functions in
 * host::user are the receiving end: they accept, execute and end conversations whose client lives
 * in another program. The lock is not recursive and server callbacks may call back into this
 * library, for example to read their data, so it is released around every callback and whatever
 * was looked up before may have changed afterwards.
 */
#include "host/user/Ddeml.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Threads.h"
#include "host/user/UserPrograms.h"

namespace {

struct Instance {
  PFNCALLBACK callback = nullptr;
  // Of these flags only CBF_SKIP_ALLNOTIFICATIONS has an effect here: it suppresses the
  // XTYP_DISCONNECT callback.
  DWORD command = 0;
  // Holds the last failure until DdeGetLastError reads it, which also resets it.
  UINT lastError = DMLERR_NO_ERROR;
  DWORD thread = 0;  // where its callback runs for other programs' clients
};

// A conversation between a client and a server of this program, or one
// side of a conversation with another program: a client here talking to
// a service there (remoteSlot set), or a client there (client 0).
struct Conversation {
  DWORD client = 0;
  DWORD server = 0;
  // Ids of the two strings made for the server's callback, which are erased when the conversation
  // is disconnected. They are 0 when the service is in another program, because the names then
  // live on that side.
  uintptr_t service = 0, topic = 0;
  unsigned remoteSlot = 0;
  uint64_t remoteConv = 0;
};

// Conversations that other programs' clients may hold at once.
constexpr size_t kMaxRemoteClients = 64;

// Each counter starts at 1 and only counts up, so 0 stays free to mean "no handle" and a handle
// that was released does not come to name a newer object.
struct State {
  std::mutex lock;
  DWORD nextInstance = 1;
  std::map<DWORD, Instance> instances;
  uintptr_t nextString = 1;
  std::map<uintptr_t, std::string> strings;  // handle -> text
  std::vector<std::pair<DWORD, std::string>> services;  // instance, name
  uintptr_t nextConv = 1;
  std::map<uintptr_t, Conversation> conversations;
  uintptr_t nextData = 1;
  std::map<uintptr_t, std::vector<BYTE>> data;
};

// A function-local static is built on first use, and the language makes that first use
// thread-safe.
State& S() {
  static State s;
  return s;
}

// Handles are table ids stored in a pointer type. They point at nothing and must not be
// dereferenced.
template <typename H>
uintptr_t Id(H h) {
  return reinterpret_cast<uintptr_t>(h);
}
template <typename H>
H Make(uintptr_t id) {
  return reinterpret_cast<H>(id);
}

}  // namespace

// The caller's variable must hold 0 on entry, and it receives the new id only on success. The
// calling thread is recorded as the one that serves other programs' clients.
UINT DdeInitialize(LPDWORD instance, PFNCALLBACK callback, DWORD command, DWORD) {
  if (!instance || !callback) return DMLERR_INVALIDPARAMETER;
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (*instance) return DMLERR_DLL_USAGE;  // re-initialisation is not supported
  const DWORD id = s.nextInstance++;
  s.instances[id] = Instance{callback, command, DMLERR_NO_ERROR, GetCurrentThreadId()};
  *instance = id;
  return DMLERR_NO_ERROR;
}

// Works in two steps: the table is cleared under the lock, then the other programs are told with
// the lock free. An unknown instance returns FALSE before anything else is touched.
BOOL DdeUninitialize(DWORD instance) {
  State& s = S();
  std::vector<std::pair<unsigned, uint64_t>> remote;
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.instances.erase(instance)) return FALSE;
    std::erase_if(s.services, [&](const auto& e) { return e.first == instance; });
    // Slot and conversation number are copied out first, since the erase below drops the only
    // record of them.
    for (const auto& [id, c] : s.conversations)
      if (c.client == instance && c.remoteSlot) remote.emplace_back(c.remoteSlot, c.remoteConv);
    // The 0 that stands for a side in another program cannot match here, because instance ids are
    // handed out from 1.
    std::erase_if(s.conversations,
                  [&](const auto& e) { return e.second.client == instance || e.second.server == instance; });
  }
  // The other programs' services end their side too.
  for (const auto& [slot, conv] : remote) host::user::DdeDisconnectFromOtherProgram(slot, conv);
  return TRUE;
}

// Reading clears the error, so a second call straight after the first returns DMLERR_NO_ERROR.
UINT DdeGetLastError(DWORD instance) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.instances.find(instance);
  if (it == s.instances.end()) return DMLERR_INVALIDPARAMETER;
  const UINT e = it->second.lastError;
  it->second.lastError = DMLERR_NO_ERROR;
  return e;
}

// Every call makes a new handle, even for a text that already has one. Two handles of equal text
// therefore differ, and DdeCmpStringHandles is the way to compare them.
HSZ DdeCreateStringHandle(DWORD instance, LPCSTR text, int) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (!text || !s.instances.count(instance)) return nullptr;
  const uintptr_t id = s.nextString++;
  s.strings[id] = text;
  return Make<HSZ>(id);
}

BOOL DdeFreeStringHandle(DWORD instance, HSZ hsz) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  // The instance only has to exist. Strings do not record an owner and are not counted, so a
  // single call ends the handle for everyone who holds it.
  return s.instances.count(instance) && s.strings.erase(Id(hsz)) ? TRUE : FALSE;
}

DWORD DdeQueryString(DWORD, HSZ hsz, LPSTR buffer, DWORD size, int) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.strings.find(Id(hsz));
  if (it == s.strings.end()) return 0;
  if (!buffer) return static_cast<DWORD>(it->second.size());
  if (!size) return 0;
  // One byte is kept for the terminator: a 7-character text with size 4 copies 3 characters and
  // returns 3. The size of 0 was turned away above because size - 1 would wrap around.
  const size_t n = std::min<size_t>(it->second.size(), size - 1);
  std::memcpy(buffer, it->second.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

// A handle that is not in the table, including null, compares as an empty text, so two unknown
// handles are equal.
int DdeCmpStringHandles(HSZ a, HSZ b) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  auto x = s.strings.find(Id(a)), y = s.strings.find(Id(b));
  const std::string left = x == s.strings.end() ? std::string() : x->second;
  const std::string right = y == s.strings.end() ? std::string() : y->second;
  const int c = host::CompareNoCase(left, right);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

HDDEDATA DdeNameService(DWORD instance, HSZ service, HSZ, UINT command) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.strings.find(Id(service));
  if (!s.instances.count(instance) || it == s.strings.end()) return nullptr;
  const std::string name = it->second;
  // The old entry goes first in either case, so registering a name twice leaves one entry, and a
  // command without DNS_REGISTER amounts to unregistering. The same name offered by another
  // instance stays.
  std::erase_if(s.services, [&](const auto& e) { return e.first == instance && host::EqualNoCase(e.second, name); });
  if (command & DNS_REGISTER) s.services.emplace_back(instance, name);
  // This value only says "done" and is not a handle for DdeGetData.
  return Make<HDDEDATA>(1);
}

DWORD DdeGetData(HDDEDATA data, LPBYTE buffer, DWORD size, DWORD offset) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.data.find(Id(data));
  if (it == s.data.end()) return 0;
  const std::vector<BYTE>& bytes = it->second;
  // A null buffer asks for the size of the whole data, whatever the offset.
  if (!buffer) return static_cast<DWORD>(bytes.size());
  if (offset >= bytes.size()) return 0;
  // With 10 bytes of data, offset 8 and size 16, min(16, 2) copies the last 2 bytes. The offset
  // was checked above, so the subtraction cannot wrap.
  const size_t n = std::min<size_t>(size, bytes.size() - offset);
  std::memcpy(buffer, bytes.data() + offset, n);
  return static_cast<DWORD>(n);
}

HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, void*) {
  State& s = S();
  std::unique_lock<std::mutex> g(s.lock);
  auto client = s.instances.find(instance);
  auto name = s.strings.find(Id(service));
  if (client == s.instances.end()) return nullptr;
  // An unknown instance has no place to keep an error code and just gets null, while bad string
  // handles are reported through lastError.
  if (name == s.strings.end() || !s.strings.count(Id(topic))) {
    client->second.lastError = DMLERR_INVALIDPARAMETER;
    return nullptr;
  }
  for (const auto& [server, registered] : s.services) {
    if (!host::EqualNoCase(registered, name->second)) continue;
    PFNCALLBACK callback = s.instances[server].callback;
    // The server sees the names as string handles of its own.
    const uintptr_t serviceId = s.nextString++, topicId = s.nextString++;
    s.strings[serviceId] = registered;
    s.strings[topicId] = s.strings[Id(topic)];
    g.unlock();
    HDDEDATA accepted = callback(XTYP_CONNECT, 0, nullptr, Make<HSZ>(topicId), Make<HSZ>(serviceId), nullptr, 0, 0);
    g.lock();
    if (!accepted) {
      // No conversation will refer to these two strings after a refusal, so nothing else would
      // ever remove them.
      s.strings.erase(serviceId);
      s.strings.erase(topicId);
      continue;
    }
    const uintptr_t conv = s.nextConv++;
    s.conversations[conv] = Conversation{instance, server, serviceId, topicId};
    return Make<HCONV>(conv);
  }
  // No service of this program: another program of the user's may offer it.
  const std::string serviceName = name->second, topicName = s.strings[Id(topic)];
  g.unlock();
  unsigned slot = 0;
  uint64_t remote = 0;
  const bool connected = host::user::DdeConnectToOtherProgram(serviceName, topicName, &slot, &remote);
  g.lock();
  // The instance is looked up again because it may have been uninitialised while the lock was
  // free, which would leave the earlier iterator dangling.
  client = s.instances.find(instance);
  if (client == s.instances.end()) {
    // The link was made but its client is gone. Without this the other program would keep a
    // conversation nobody can end.
    if (connected) host::user::DdeDisconnectFromOtherProgram(slot, remote);
    return nullptr;
  }
  if (!connected) {
    client->second.lastError = DMLERR_NO_CONV_ESTABLISHED;
    return nullptr;
  }
  const uintptr_t conv = s.nextConv++;
  s.conversations[conv] = Conversation{instance, 0, 0, 0, slot, remote};
  return Make<HCONV>(conv);
}

// The entry is removed before anyone is notified, so a second call with the same handle returns
// FALSE. The callback still receives the handle, but only as a name for what has ended.
BOOL DdeDisconnect(HCONV conv) {
  State& s = S();
  std::unique_lock<std::mutex> g(s.lock);
  auto it = s.conversations.find(Id(conv));
  if (it == s.conversations.end()) return FALSE;
  const Conversation c = it->second;
  s.conversations.erase(it);
  if (c.remoteSlot) {
    g.unlock();
    host::user::DdeDisconnectFromOtherProgram(c.remoteSlot, c.remoteConv);
    return TRUE;
  }
  s.strings.erase(c.service);
  s.strings.erase(c.topic);
  auto server = s.instances.find(c.server);
  PFNCALLBACK callback = server == s.instances.end() ? nullptr : server->second.callback;
  // The server iterator is read only when the callback is non-null, which implies that the server
  // was found.
  const bool notify = callback && !(server->second.command & CBF_SKIP_ALLNOTIFICATIONS);
  g.unlock();
  if (notify) callback(XTYP_DISCONNECT, 0, conv, nullptr, nullptr, nullptr, 0, 0);
  return TRUE;
}

// Only XTYP_EXECUTE with data is carried out. The timeout applies to another program's service; a
// server in this program is called directly and waited for until its callback returns.
HDDEDATA DdeClientTransaction(LPBYTE bytes, DWORD size, HCONV conv, HSZ, UINT format, UINT type, DWORD timeout,
                              LPDWORD result) {
  State& s = S();
  std::unique_lock<std::mutex> g(s.lock);
  if (result) *result = 0;
  auto it = s.conversations.find(Id(conv));
  if (it == s.conversations.end()) return nullptr;
  const Conversation c = it->second;
  if (type != XTYP_EXECUTE || !bytes) {
    s.instances[c.client].lastError = DMLERR_NOTPROCESSED;
    return nullptr;
  }
  if (c.remoteSlot) {
    // The command goes to the other program's service, which answers with its flags.
    g.unlock();
    DWORD flags = 0;
    // The string is built with an explicit size, so zero bytes inside the command survive.
    const bool answered = host::user::DdeExecuteInOtherProgram(
        c.remoteSlot, c.remoteConv, std::string(reinterpret_cast<const char*>(bytes), size), timeout, &flags);
    g.lock();
    if (answered && result) *result = flags;
    // Only the acknowledge bit counts as success. A busy answer of 0x4000 gives null, yet the
    // caller still finds 0x4000 in *result.
    if (answered && (flags & DDE_FACK)) return Make<HDDEDATA>(1);
    auto client = s.instances.find(c.client);
    if (client != s.instances.end()) client->second.lastError = DMLERR_NOTPROCESSED;
    return nullptr;
  }
  PFNCALLBACK callback = s.instances[c.server].callback;
  const uintptr_t dataId = s.nextData++;
  // This copy exists only for the length of the callback, so a server must fetch it with
  // DdeGetData before it returns.
  s.data[dataId].assign(bytes, bytes + size);
  g.unlock();
  HDDEDATA answer = callback(XTYP_EXECUTE, format, conv, Make<HSZ>(c.topic), nullptr, Make<HDDEDATA>(dataId), 0, 0);
  g.lock();
  s.data.erase(dataId);
  // For an execute the callback returns DDE flags in the handle type, not a data handle.
  const DWORD flags = static_cast<DWORD>(Id(answer));
  if (result) *result = flags;
  if (flags & DDE_FACK) return Make<HDDEDATA>(1);
  s.instances[c.client].lastError = DMLERR_NOTPROCESSED;
  return nullptr;
}

namespace host::user {

// Gives the thread of the first instance registered under the name, or 0 when there is none.
// DdeAcceptFromOtherProgram picks its server by the same order.
DWORD DdeServiceThread(const std::string& service) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  for (const auto& [server, registered] : s.services)
    if (host::EqualNoCase(registered, service)) return s.instances[server].thread;
  return 0;
}

// Answers only for conversations held by another program's client; one with a client here or a
// service elsewhere gives 0.
DWORD DdeConversationThread(uint64_t conv) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.conversations.find(static_cast<uintptr_t>(conv));
  if (it == s.conversations.end() || it->second.client || it->second.remoteSlot) return 0;
  auto server = s.instances.find(it->second.server);
  return server == s.instances.end() ? 0 : server->second.thread;
}

uint64_t DdeAcceptFromOtherProgram(const std::string& service, const std::string& topic) {
  State& s = S();
  std::unique_lock<std::mutex> g(s.lock);
  const size_t remote = static_cast<size_t>(
      std::count_if(s.conversations.begin(), s.conversations.end(), [](const auto& e) { return !e.second.client; }));
  // With 63 such conversations a new one is still let in as the 64th, and with 64 it is refused
  // before the server is asked.
  if (remote >= kMaxRemoteClients) return 0;
  for (const auto& [server, registered] : s.services) {
    if (!host::EqualNoCase(registered, service)) continue;
    PFNCALLBACK callback = s.instances[server].callback;
    // Copied while the lock is held, because the callback may register a name and so move the
    // entries of the list.
    const DWORD serverInstance = server;
    const uintptr_t serviceId = s.nextString++, topicId = s.nextString++;
    s.strings[serviceId] = registered;
    s.strings[topicId] = topic;
    g.unlock();
    HDDEDATA accepted = callback(XTYP_CONNECT, 0, nullptr, Make<HSZ>(topicId), Make<HSZ>(serviceId), nullptr, 0, 0);
    g.lock();
    if (!accepted) {
      s.strings.erase(serviceId);
      s.strings.erase(topicId);
      // The first service of that name decides alone: its refusal ends the attempt, whereas
      // DdeConnect goes on to the next one.
      return 0;
    }
    const uintptr_t conv = s.nextConv++;
    s.conversations[conv] = Conversation{0, serverInstance, serviceId, topicId};
    return conv;
  }
  return 0;
}

DWORD DdeExecuteFromOtherProgram(uint64_t conv, const std::string& bytes) {
  State& s = S();
  std::unique_lock<std::mutex> g(s.lock);
  auto it = s.conversations.find(static_cast<uintptr_t>(conv));
  // A conversation whose client is in this program is refused, so another program can execute only
  // in conversations accepted for it.
  if (it == s.conversations.end() || it->second.client) return DDE_FNOTPROCESSED;
  const Conversation c = it->second;
  auto server = s.instances.find(c.server);
  if (server == s.instances.end()) return DDE_FNOTPROCESSED;
  PFNCALLBACK callback = server->second.callback;
  const uintptr_t dataId = s.nextData++;
  s.data[dataId].assign(bytes.begin(), bytes.end());
  g.unlock();
  HDDEDATA answer = callback(XTYP_EXECUTE, CP_WINANSI, Make<HCONV>(static_cast<uintptr_t>(conv)), Make<HSZ>(c.topic),
                             nullptr, Make<HDDEDATA>(dataId), 0, 0);
  g.lock();
  s.data.erase(dataId);
  return static_cast<DWORD>(Id(answer));
}

// Counterpart of DdeDisconnect for a client in another program. An unknown number is ignored, so a
// repeated end does no harm.
void DdeEndFromOtherProgram(uint64_t conv) {
  State& s = S();
  std::unique_lock<std::mutex> g(s.lock);
  auto it = s.conversations.find(static_cast<uintptr_t>(conv));
  if (it == s.conversations.end() || it->second.client) return;
  const Conversation c = it->second;
  s.conversations.erase(it);
  s.strings.erase(c.service);
  s.strings.erase(c.topic);
  auto server = s.instances.find(c.server);
  PFNCALLBACK callback = server == s.instances.end() ? nullptr : server->second.callback;
  const bool notify = callback && !(server->second.command & CBF_SKIP_ALLNOTIFICATIONS);
  g.unlock();
  if (notify) callback(XTYP_DISCONNECT, 0, Make<HCONV>(static_cast<uintptr_t>(conv)), nullptr, nullptr, nullptr, 0, 0);
}

}  // namespace host::user
