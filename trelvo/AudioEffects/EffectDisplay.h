// The two root classes of every effect: a queue of data entries that the
// audio side fills while a display wants a picture of the signal, and the
// registered display clients, each tied to one queue entry.
//
// Queue entries are addressed by an id that stays the entry's own for its
// life: ids are handed out in creation order (0, 1, 2 ... as long as nothing
// was removed) and removing an entry never moves the ids of the others.
#pragma once

#include "host/base/Types.h"
#include "trelvo/AudioEffects/MRList.h"

// An object a queue entry owns and releases with itself.
class CAFXQueueObject {
 public:
  virtual ~CAFXQueueObject() = default;
};

// TInterfaceQueueListEntry states.
enum : LONG { QUEUE_ENTRY_IDLE = 1, QUEUE_ENTRY_ACTIVE = 2 };

struct TInterfaceQueueListEntry {
  LONG qe_State;
  LONG qe_Reserved;
  DWORD qe_Flags;
  LONG qe_BufferSize;
  void* qe_Buffer;  // class 27, made on the first request
  CAFXQueueObject* qe_Objects[2];
  LONG qe_Id;
};
using DisplayQueueEntry = TInterfaceQueueListEntry;

// One display client: its key (null allowed), its flags (bits 1 and 2
// exclude each other) and its queue entry (-1 without one).
struct TAFXGrapicContextData {
  const void* gc_Key;
  DWORD gc_Flags;
  LONG gc_Entry;
};

class CAFXInterface {
 public:
  CAFXInterface() = default;
  virtual ~CAFXInterface();
  CAFXInterface(const CAFXInterface&) = delete;
  CAFXInterface& operator=(const CAFXInterface&) = delete;

  virtual LONG GetInterfaceType() { return 0; }
  virtual int AttachGraphicContext(const void* client);

  // A new idle entry; its id.
  LONG AddQueueEntry(LONG bufferSize, DWORD flags);
  // 0, or -2 when no entry has the id.
  int RemoveQueueEntry(LONG id);
  // 0 when activated (or, while the client count is 0 or less, without
  // effect); -2 when the entry is missing or its kind is not enabled (the
  // entry is then deactivated).
  int ActivateQueueEntry(LONG id);
  int DeactivateQueueEntry(LONG id);
  BOOL IsQueueEntryActive(LONG id);
  // The entry's buffer (made on first request), null while the client count
  // is 0 or less, for a missing entry or a size of 0.
  void* GetQueueEntryBuffer(LONG id, LONG* size);
  LONG GetQueueEntryCount() const { return queue_.GetCount(); }

  // The display side that wants data enables its kinds and counts itself
  // while it shows a picture.
  void SetEnabledKinds(DWORD kinds) { enabledKinds_ = kinds; }
  DWORD GetEnabledKinds() const { return enabledKinds_; }
  LONG RaiseClientCount() { return ++clientCount_; }
  // Lowers the count; when it reaches 0 while the effect's close is pending,
  // the close is completed (the effect is gone when this answers 0 then).
  LONG LowerClientCount();
  LONG GetClientCount() const { return clientCount_; }

  // The client count; the close is marked pending when it is above 0.
  LONG MarkClosePending();
  BOOL IsClosePending() const { return closePending_; }

 protected:
  // Every entry idle, or every entry activated.
  void DeactivateAllQueueEntries();
  void ActivateAllQueueEntries();
  // What completes a pending close once no display counts any more.
  using ClosePendingRelease = void (*)(CAFXInterface* self);
  ClosePendingRelease closeRelease_ = nullptr;
  BOOL closePending_ = 0;

 private:
  TInterfaceQueueListEntry* FindEntry(LONG id);
  static void FreeEntry(TInterfaceQueueListEntry* e);

  DWORD enabledKinds_ = 0;
  LONG clientCount_ = 0;
  CMRList<TInterfaceQueueListEntry> queue_;
  LONG nextId_ = 0;
};

class CAFXGraphicContextInterface : public CAFXInterface {
 public:
  CAFXGraphicContextInterface() = default;
  ~CAFXGraphicContextInterface() override;

  LONG GetInterfaceType() override { return 4; }
  virtual int DrawGraphic(HDC dc, const RECT* rect, const void* client, LONG extra);

  // 0, -2 when memory is short: a key already registered is detached first;
  // the client gets a queue entry when the buffer size is not 0.
  int AttachDisplayClient(const void* key, DWORD flags, LONG bufferSize);
  // 0, -2 when the key is not registered.
  int DetachDisplayClient(const void* key);
  void* GetClientBuffer(const void* key, LONG* size);
  BOOL IsClientActive(const void* key);
  // The client's stored flags, 0 for an unknown key.
  DWORD GetClientFlags(const void* key);
  LONG GetDisplayClientCount() const { return clients_.GetCount(); }

 private:
  TAFXGrapicContextData* FindClient(const void* key);
  CMRList<TAFXGrapicContextData> clients_;
};
