/*
 * Collects update messages in one of two buffers while the other is handed to the dispatch passes.
 * The posting functions append to the current buffer, and uperiodic swaps the buffers and runs the
 * song pass, the window pass and the closing step. Whatever a handler posts therefore waits for a
 * later round. Continuous messages are also remembered, so that a final one can be posted when
 * their run ends.
 */
#include "kestrom/shell/UpdateMessages.h"

#include <utility>
#include <vector>

#include "kestrom/engine/EnginePorts.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/shell/ShellServices.h"

namespace updates {
namespace {

// Each buffer holds at most 1080 / 18 records.
constexpr int kMaxRecords = kQueueBytes / kShortMessage;

// Records have a fixed size here; their length field serves the byte count in gFill, which decides
// when the buffer is full.
struct Buffer {
  UpdateMessage records[kMaxRecords];
  int count = 0;
};

Buffer gBuffers[2];
int gPosting = 0;
// Equals the sum of the lengths in the posting buffer, so each change to that buffer's count has
// to adjust it too.
int gFill = 0;  // bytes of the posting buffer
// Stands in for a record when a message is dropped, so posting functions can fill in fields
// without a null test.
UpdateMessage gScratch;
UpdateMessage gRemembered;
DispatchHandler gSongPass, gWindowPass;
std::function<void()> gAfter, gPoll;
std::function<const void*()> gSongSource;
int gSkip = 0;
bool gBusy = false;
bool gRunning = false;
bool gBlink = false;
bool gPollRunning = false;
uint32_t gBlinkReference = 0;
uint32_t gPollDue = 0;

Buffer& Posting() { return gBuffers[gPosting]; }
const void* CurrentSongPointer() { return gSongSource ? gSongSource() : nullptr; }

void EmptyPosting() {
  Posting().count = 0;
  gFill = 0;
}

// Value and song are not compared, so continuous messages that differ just in value belong to the
// same run.
bool SameState(const UpdateMessage& a, const UpdateMessage& b) {
  return a.code == b.code && a.target == b.target && a.number == b.number && a.object == b.object &&
         a.other == b.other && a.extra == b.extra;
}

}  // namespace

// The result points into the buffer, which is reused after later swaps, so it should not be kept.
// With lengths of at least 18 the byte limit also protects the array: 59 records take 1062 bytes,
// and a 60th would reach 1080 and be refused.
UpdateMessage* UpdateQueueAppend(int16_t code, int16_t length, const void* target, const void* song) {
  const int fill = gFill + length;
  if (fill >= kQueueBytes) {
    // No room: the waiting messages and this one are dropped.
    EmptyPosting();
    gScratch = UpdateMessage{};
    return &gScratch;
  }
  UpdateMessage& m = Posting().records[Posting().count++];
  m = UpdateMessage{};
  m.code = code;
  m.length = length;
  m.target = target;
  m.song = song;
  gFill = fill;
  return &m;
}

UpdateMessage* UpdateQueueAppendLong(int16_t code, const void* target, const void* song, int32_t number,
                                     const void* object, const void* other, int32_t extra) {
  UpdateMessage* m = UpdateQueueAppend(code, kLongMessage, target, song);
  m->number = number;
  m->object = object;
  m->other = other;
  m->extra = extra;
  return m;
}

UpdateMessage* UpdateQueueAppendShort(int16_t code, const void* target, const void* song, int32_t number) {
  UpdateMessage* m = UpdateQueueAppend(code, kShortMessage, target, song);
  m->number = number;
  return m;
}

// Ends a continuous run by posting the remembered message again with kFinal in place of
// kContinuous. The remembered code is cleared first, which marks that no run is open.
void FlushRemembered() {
  if (!gRemembered.code) return;
  UpdateMessage copy = gRemembered;
  copy.code = static_cast<int16_t>((copy.code & ~kContinuous) | kFinal);
  gRemembered.code = 0;
  UpdateMessage* m = UpdateQueueAppend(copy.code, copy.length, copy.target, copy.song);
  // The scratch record means the message was dropped, so there is nothing to complete.
  if (m != &gScratch) *m = copy;
}

const UpdateMessage& RememberedMessage() { return gRemembered; }

// For continuous posts A, A, B the queue receives A, A, final A, B: B differs from the remembered
// state and closes the run. Messages without kContinuous leave an open run alone.
UpdateMessage* PostUpdateMessage(int code, const void* target, int32_t number, int16_t value, const void* object,
                                 const void* other, int32_t extra) {
  // For this code a pair is queued in the reverse of the caller's order; a single object stays
  // where it is.
  if (code == 1075 && object && other) std::swap(object, other);
  const bool continuous = (code & kContinuous) != 0;
  const void* song = CurrentSongPointer();
  if (!continuous) {
    UpdateMessage* m = UpdateQueueAppendLong(static_cast<int16_t>(code), target, song, number, object, other, extra);
    m->value = value;
    return m;
  }
  const int16_t c = static_cast<int16_t>(code | kContinuous);
  UpdateMessage probe;
  probe.code = c;
  probe.target = target;
  probe.number = number;
  probe.object = object;
  probe.other = other;
  probe.extra = extra;
  if (!(gRemembered.code && SameState(gRemembered, probe))) FlushRemembered();
  // After the flush above, a code still set means that the open run continues.
  const bool same = gRemembered.code != 0;
  UpdateMessage* m = UpdateQueueAppendLong(c, target, song, number, object, other, extra);
  m->value = value;
  if (!same) gRemembered = *m;
  return m;
}

UpdateMessage* PostUpdateObjRange(int code, const void* target, int32_t number, const void* object,
                                  const void* other) {
  return PostUpdateMessage(code, target, number, 0, object, other, 0);
}
UpdateMessage* PostUpdateObj(int code, const void* target, int32_t number) {
  return PostUpdateMessage(code, target, number, 0, nullptr, nullptr, 0);
}
UpdateMessage* PostUpdateObjArg(int code, const void* target, int32_t number, const void* object) {
  return PostUpdateMessage(code, target, number, 0, object, nullptr, 0);
}
// Takes the song from the caller instead of the current song source, and does not touch an open
// continuous run.
UpdateMessage* PostUpdateForSong(int code, const void* target, const void* song, int32_t number,
                                 const void* object, const void* other) {
  if (code == 1075 && object && other) std::swap(object, other);
  return UpdateQueueAppendLong(static_cast<int16_t>(code), target, song, number, object, other, 0);
}
UpdateMessage* PostSongMessage(int code) {
  return UpdateQueueAppendShort(static_cast<int16_t>(code), nullptr, CurrentSongPointer(), 0);
}
UpdateMessage* PostSongValue(int code, int32_t value) {
  return UpdateQueueAppendShort(static_cast<int16_t>(code), nullptr, CurrentSongPointer(), value);
}

// Voids later duplicates of certain codes. The first match of a rule is the reference for the
// rest: 129 with number 5, 130 with 5 and 130 with 7 become 130 with 5, a voided record and 130
// with 7. Voided records keep their place and bytes, so handlers must expect kVoided and gFill
// does not shrink.
void CompactUpdateQueue() {
  struct Rule {
    int16_t key, second;
    bool ignoreTarget, ignoreNumber, ignoreObject;
  };
  static const Rule kRules[] = {{130, 129, true, false, true},
                                {1075, 0, false, false, true},
                                {1030, 0, true, true, true},
                                {1048, 0, true, true, true},
                                {281, 0, true, true, true}};
  Buffer& b = Posting();
  for (const Rule& r : kRules) {
    UpdateMessage* reference = nullptr;
    for (int i = 0; i < b.count; ++i) {
      UpdateMessage& m = b.records[i];
      if (m.code != r.key && !(r.second && m.code == r.second)) continue;
      if (!reference) {
        m.code = r.key;
        reference = &m;
        continue;
      }
      if ((r.ignoreTarget || m.target == reference->target) && (r.ignoreNumber || m.number == reference->number) &&
          (r.ignoreObject || m.object == reference->object))
        m.code = kVoided;
    }
  }
}

bool UpdateQueueFull() { return gFill > kFlushBytes; }

// The gRunning test matters because a handler may get here during a dispatch, and uperiodic
// reports re-entry with an alert.
void FlushUpdates() {
  if (gFill > kFlushBytes && !gRunning) {
    CompactUpdateQueue();
    uperiodic();
  }
}

// Buffer records are voided in place rather than erased, because one buffer may be in the hands of
// a handler that walks it by pointer and count.
void VoidSongMessages(const void* song) {
  std::vector<::UpdateMessage>& waiting = UpdateQueue();
  std::erase_if(waiting, [song](const ::UpdateMessage& m) { return m.song == song; });
  for (Buffer& b : gBuffers)
    for (int i = 0; i < b.count; ++i)
      if (b.records[i].song == song) b.records[i].code = kVoided;
}

const UpdateMessage* PostedMessages(int* count) {
  if (count) *count = Posting().count;
  return Posting().records;
}
int PostedBytes() { return gFill; }

// Removes the newest messages until the fill is back at a mark taken from PostedBytes(). With a
// mark of 36 and a fill of 90 made of 18 byte messages, three are dropped.
void DropPostedAfter(int bytes) {
  Buffer& b = Posting();
  while (b.count > 0 && gFill > bytes) {
    gFill -= b.records[b.count - 1].length;
    --b.count;
  }
  if (gFill < 0) gFill = 0;
}

DispatchHandler& SongDispatchPass() { return gSongPass; }
DispatchHandler& WindowDispatchPass() { return gWindowPass; }
std::function<void()>& AfterDispatchStep() { return gAfter; }
std::function<void()>& EnginePoll() { return gPoll; }
std::function<const void*()>& CurrentSongSource() { return gSongSource; }
int& SkipCounter() { return gSkip; }
bool& DispatchBusy() { return gBusy; }
bool BlinkPhase() { return gBlink; }
uint32_t BlinkDue() { return gBlinkReference + 84; }
bool UperiodicRunning() { return gRunning; }

namespace {
const UpdateMessage* gDispatching = nullptr;
int gDispatchCount = 0;
}  // namespace

// Gives null and 0 outside the window pass, the song pass included.
const UpdateMessage* DispatchedMessages(int* count) {
  if (count) *count = gDispatchCount;
  return gDispatching;
}

// One round of periodic work: blink, poll, then dispatch. A positive skip counter uses up one call
// and suppresses all of it.
void uperiodic() {
  if (gSkip > 0) {
    --gSkip;
    return;
  }
  if (TheApp().modalBusy || AlertIsUp()) return;
  const uint32_t now = SysTicks();
  bool pollNow = false;
  // The unsigned difference stays right when the tick counter wraps.
  if (now - gBlinkReference >= 84) {
    gBlinkReference = now;
    gBlink = !gBlink;
    pollNow = true;  // the recording pass is due at once
  }
  if (!gPollRunning && !gBusy && !gRunning && (pollNow || static_cast<int32_t>(now - gPollDue) >= 0)) {
    // A poll brought forward by the blink moves the old due time on by 6; a regular one counts 6
    // from now. The signed difference above tolerates a wrap of the counter.
    gPollDue = (pollNow ? gPollDue : now) + 6;
    // The poll runs before gRunning is set, so this flag is what stops a nested call from polling
    // again.
    gPollRunning = true;
    if (gPoll)
      gPoll();
    else
      ReportMidiInError();  // the poll without a recording pass
    gPollRunning = false;
  }
  if (gRunning) {
    AlertBox(1, "[1][Reentrant in uperiodic!][EXIT]");
    return;
  }
  gRunning = true;
  // Done before the swap, so anything it appends still goes out in this round.
  MoveUpdatesToQueue();
  if (!gBusy) {
    Buffer& dispatch = gBuffers[gPosting];
    // The swap comes before the handlers, so their posts land in the other buffer and the records
    // being dispatched stay put.
    gPosting ^= 1;
    EmptyPosting();
    if (gSongPass) gSongPass(dispatch.records, dispatch.count);
    gDispatching = dispatch.records;
    gDispatchCount = dispatch.count;
    if (gWindowPass) gWindowPass(dispatch.records, dispatch.count);
    gDispatching = nullptr;
    gDispatchCount = 0;
    if (gAfter) gAfter();
    dispatch.count = 0;
  } else {
    // While busy, messages wait until the buffer passes the flush limit; then the window pass
    // alone gets them, without the song pass or the closing step.
    CompactUpdateQueue();
    if (gFill > kFlushBytes) {
      Buffer& dispatch = gBuffers[gPosting];
      gPosting ^= 1;
      EmptyPosting();
      gDispatching = dispatch.records;
      gDispatchCount = dispatch.count;
      if (gWindowPass) gWindowPass(dispatch.records, dispatch.count);
      gDispatching = nullptr;
      gDispatchCount = 0;
      dispatch.count = 0;
    }
  }
  gRunning = false;
}

}  // namespace updates
