/*
 * Ties an effect's signal data to the displays that show it. Queue entries hold buffers and are
 * addressed by id; a display client registered under a key stores the id of its entry, so client
 * calls look up the client first and then go on to the queue. Activating an entry or fetching its
 * buffer takes effect only while the client count is above 0, so a display has to raise the count
 * first. The same count delays closing: a pending close is completed by the call that lowers it to
 * 0.
 */
#include "trelvo/AudioEffects/EffectDisplay.h"

#include <cstring>

#include "trelvo/store/Memory.h"

namespace {
constexpr LONG kQueueBufferClass = 27;
}  // namespace

// ---- Queue ------------------------------------------------------------------------------

CAFXInterface::~CAFXInterface() {
  while (TInterfaceQueueListEntry* e = queue_.First()) {
    queue_.RemoveCurrent();
    FreeEntry(e);
  }
}

int CAFXInterface::AttachGraphicContext(const void*) { return -1; }

void CAFXInterface::FreeEntry(TInterfaceQueueListEntry* e) {
  if (!e) return;
  if (e->qe_Buffer) MyGlobalFree(e->qe_Buffer, e->qe_BufferSize, kQueueBufferClass);
  delete e->qe_Objects[0];
  delete e->qe_Objects[1];
  delete e;
}

TInterfaceQueueListEntry* CAFXInterface::FindEntry(LONG id) {
  queue_.BeginIteration();
  TInterfaceQueueListEntry* found = nullptr;
  for (TInterfaceQueueListEntry* e = queue_.First(); e && !found; e = queue_.Next())
    if (e->qe_Id == id) found = e;
  queue_.EndIteration();
  return found;
}

LONG CAFXInterface::AddQueueEntry(LONG bufferSize, DWORD flags) {
  auto* e = new (std::nothrow) TInterfaceQueueListEntry{};
  if (!e) return -2;
  e->qe_State = QUEUE_ENTRY_IDLE;
  e->qe_Flags = flags;
  // A negative size is stored as 0, and such an entry answers no buffer. The buffer itself is made
  // by GetQueueEntryBuffer on the first request.
  e->qe_BufferSize = bufferSize > 0 ? bufferSize : 0;
  queue_.BeginIteration();
  e->qe_Id = nextId_;
  const bool added = queue_.AddTail(e);
  // The id is used up only when the list took the entry: if AddTail fails at id 3, the next
  // successful call still gets 3.
  if (added) ++nextId_;
  queue_.EndIteration();
  if (!added) {
    delete e;
    return -2;
  }
  return e->qe_Id;
}

int CAFXInterface::RemoveQueueEntry(LONG id) {
  queue_.BeginIteration();
  TInterfaceQueueListEntry* found = nullptr;
  for (TInterfaceQueueListEntry* e = queue_.First(); e; e = queue_.Next())
    if (e->qe_Id == id) {
      found = e;
      queue_.RemoveCurrent();
      break;
    }
  queue_.EndIteration();
  if (!found) return -2;
  FreeEntry(found);
  return 0;
}

int CAFXInterface::ActivateQueueEntry(LONG id) {
  // Checked before the lookup, so with no client counted even an unknown id answers 0.
  if (clientCount_ <= 0) return 0;
  TInterfaceQueueListEntry* e = FindEntry(id);
  if (!e) return -2;
  // The interface type works as a bit mask here. For type 4, enabled kinds of 6 give 4 & 6 = 4 and
  // the entry goes active; kinds of 3 give 0 and it is set idle. The base type 0 matches no mask.
  if ((static_cast<DWORD>(GetInterfaceType()) & enabledKinds_) == 0) {
    e->qe_State = QUEUE_ENTRY_IDLE;
    return -2;
  }
  e->qe_State = QUEUE_ENTRY_ACTIVE;
  return 0;
}

int CAFXInterface::DeactivateQueueEntry(LONG id) {
  if (clientCount_ <= 0) return 0;
  TInterfaceQueueListEntry* e = FindEntry(id);
  if (!e) return -2;
  e->qe_State = QUEUE_ENTRY_IDLE;
  return 0;
}

BOOL CAFXInterface::IsQueueEntryActive(LONG id) {
  TInterfaceQueueListEntry* e = FindEntry(id);
  return e && e->qe_State == QUEUE_ENTRY_ACTIVE;
}

void* CAFXInterface::GetQueueEntryBuffer(LONG id, LONG* size) {
  // Zeroed up front, so each early return leaves a size that fits the null answer.
  if (size) *size = 0;
  if (clientCount_ <= 0) return nullptr;
  TInterfaceQueueListEntry* e = FindEntry(id);
  if (!e || e->qe_BufferSize <= 0) return nullptr;
  if (!e->qe_Buffer) e->qe_Buffer = MyGlobalAlloc(e->qe_BufferSize, kQueueBufferClass);
  if (!e->qe_Buffer) return nullptr;
  if (size) *size = e->qe_BufferSize;
  return e->qe_Buffer;
}

void CAFXInterface::DeactivateAllQueueEntries() {
  queue_.BeginIteration();
  for (TInterfaceQueueListEntry* e = queue_.First(); e; e = queue_.Next()) DeactivateQueueEntry(e->qe_Id);
  queue_.EndIteration();
}

void CAFXInterface::ActivateAllQueueEntries() {
  queue_.BeginIteration();
  for (TInterfaceQueueListEntry* e = queue_.First(); e; e = queue_.Next()) ActivateQueueEntry(e->qe_Id);
  queue_.EndIteration();
}

LONG CAFXInterface::MarkClosePending() {
  if (clientCount_ > 0) closePending_ = 1;
  return clientCount_;
}

LONG CAFXInterface::LowerClientCount() {
  if (clientCount_ > 0) --clientCount_;
  // Copied before the callback, which may destroy this object; no member may be read after
  // closeRelease_ has run.
  const LONG left = clientCount_;
  // The effect was closed while a display still showed it: now nothing
  // shows it any more, so the close is completed.
  if (left == 0 && closePending_ && closeRelease_) {
    closePending_ = 0;
    closeRelease_(this);
  }
  return left;
}

// ---- Clients --------------------------------------------------------------------------------

CAFXGraphicContextInterface::~CAFXGraphicContextInterface() {
  // Runs before the base destructor, so the queue still exists and the clients' entries can be
  // removed by id. Entries without a client are left to the base.
  while (TAFXGrapicContextData* c = clients_.First()) {
    clients_.RemoveCurrent();
    if (c->gc_Entry >= 0) RemoveQueueEntry(c->gc_Entry);
    delete c;
  }
}

int CAFXGraphicContextInterface::DrawGraphic(HDC dc, const RECT* rect, const void*, LONG) {
  if (!dc || !rect) return -3;
  return -1;
}

TAFXGrapicContextData* CAFXGraphicContextInterface::FindClient(const void* key) {
  clients_.BeginIteration();
  TAFXGrapicContextData* found = nullptr;
  for (TAFXGrapicContextData* c = clients_.First(); c && !found; c = clients_.Next())
    if (c->gc_Key == key) found = c;
  clients_.EndIteration();
  return found;
}

int CAFXGraphicContextInterface::AttachDisplayClient(const void* key, DWORD flags, LONG bufferSize) {
  if (FindClient(key)) DetachDisplayClient(key);
  // When both bits come in, bit 1 wins: flags 7 become 5.
  if ((flags & 1) && (flags & 2)) flags &= ~static_cast<DWORD>(2);
  auto* c = new (std::nothrow) TAFXGrapicContextData{key, flags, -1};
  if (!c) return -2;
  // A negative size passes this test too and gets an entry, but AddQueueEntry stores its size as
  // 0, so the client has no buffer.
  if (bufferSize != 0) {
    c->gc_Entry = AddQueueEntry(bufferSize, flags);
    if (c->gc_Entry < 0) {
      delete c;
      return -2;
    }
  }
  if (!clients_.AddTail(c)) {
    // The entry was made first, so a failed registration has to take it back, or it would stay
    // queued with no client.
    if (c->gc_Entry >= 0) RemoveQueueEntry(c->gc_Entry);
    delete c;
    return -2;
  }
  return 0;
}

int CAFXGraphicContextInterface::DetachDisplayClient(const void* key) {
  clients_.BeginIteration();
  TAFXGrapicContextData* found = nullptr;
  for (TAFXGrapicContextData* c = clients_.First(); c; c = clients_.Next())
    if (c->gc_Key == key) {
      found = c;
      clients_.RemoveCurrent();
      break;
    }
  clients_.EndIteration();
  if (!found) return -2;
  if (found->gc_Entry >= 0) RemoveQueueEntry(found->gc_Entry);
  delete found;
  return 0;
}

void* CAFXGraphicContextInterface::GetClientBuffer(const void* key, LONG* size) {
  if (size) *size = 0;
  TAFXGrapicContextData* c = FindClient(key);
  return c && c->gc_Entry >= 0 ? GetQueueEntryBuffer(c->gc_Entry, size) : nullptr;
}

BOOL CAFXGraphicContextInterface::IsClientActive(const void* key) {
  TAFXGrapicContextData* c = FindClient(key);
  return c && c->gc_Entry >= 0 && IsQueueEntryActive(c->gc_Entry);
}

DWORD CAFXGraphicContextInterface::GetClientFlags(const void* key) {
  TAFXGrapicContextData* c = FindClient(key);
  return c ? c->gc_Flags : 0;
}
