// The update-message queue: models post small messages about what changed,
// and the periodic user-interface step `uperiodic` hands all of them to the
// windows in one pass. Messages of a drag are marked continuous and the last
// one is posted again as final.
//
// A message is accounted at its stored size (30 bytes long form, 18 short
// form) in a posting buffer of 1080 bytes; the records keep the program's
// own pointers for the target, song and objects.
#pragma once

#include <cstdint>
#include <functional>

namespace updates {

constexpr int16_t kVoided = 272;
constexpr int16_t kContinuous = 0x40;
constexpr int16_t kFinal = 0x200;
constexpr int16_t kContinuousWhileDragging = 0x400;
constexpr int kLongMessage = 30;
constexpr int kShortMessage = 18;
constexpr int kQueueBytes = 1080;
constexpr int kFlushBytes = 720;

struct UpdateMessage {
  int16_t code = 0;
  int16_t length = 0;
  int16_t value = 0;
  const void* target = nullptr;
  const void* song = nullptr;
  int32_t number = 0;
  const void* object = nullptr;
  const void* other = nullptr;
  int32_t extra = 0;
};

// Reserves a message at the end of the posting buffer; when it does not fit,
// the buffer is emptied and a scratch message that nobody reads is returned.
UpdateMessage* UpdateQueueAppend(int16_t code, int16_t length, const void* target, const void* song);
UpdateMessage* UpdateQueueAppendLong(int16_t code, const void* target, const void* song, int32_t number,
                                     const void* object, const void* other, int32_t extra);
UpdateMessage* UpdateQueueAppendShort(int16_t code, const void* target, const void* song, int32_t number);

UpdateMessage* PostUpdateMessage(int code, const void* target, int32_t number, int16_t value, const void* object,
                                 const void* other, int32_t extra);
UpdateMessage* PostUpdateObjRange(int code, const void* target, int32_t number, const void* object,
                                  const void* other);
UpdateMessage* PostUpdateObj(int code, const void* target, int32_t number);
UpdateMessage* PostUpdateObjArg(int code, const void* target, int32_t number, const void* object);
// Posts a long message stamped with a given song instead of the current one.
UpdateMessage* PostUpdateForSong(int code, const void* target, const void* song, int32_t number,
                                 const void* object, const void* other);
UpdateMessage* PostSongMessage(int code);
UpdateMessage* PostSongValue(int code, int32_t value);

// Posts the remembered continuous message again as final.
void FlushRemembered();
const UpdateMessage& RememberedMessage();
// Merges duplicates in the posting buffer.
void CompactUpdateQueue();
bool UpdateQueueFull();
// Posting loops call it: above 720 bytes the queue is compacted and dispatched.
void FlushUpdates();
// Voids every message of a song in both buffers.
void VoidSongMessages(const void* song);

// The messages waiting in the posting buffer, oldest first, and their count.
const UpdateMessage* PostedMessages(int* count);
int PostedBytes();
// Takes back the messages posted after the posting buffer held `bytes`
// (an import drops what a failed or finished attempt posted).
void DropPostedAfter(int bytes);

// What the dispatch of `uperiodic` calls with the messages it hands out: the
// song-level pass, the window pass and the step after it. Each handler walks
// the buffer itself.
using DispatchHandler = std::function<void(const UpdateMessage* messages, int count)>;
DispatchHandler& SongDispatchPass();
DispatchHandler& WindowDispatchPass();
std::function<void()>& AfterDispatchStep();
// During the window pass: the messages handed out (null and 0 otherwise),
// for the windows' idle slots to read.
const UpdateMessage* DispatchedMessages(int* count);
// The engine's periodic step (the MIDI recording pass), every 30 ms; unset,
// the step reports a MIDI input error.
std::function<void()>& EnginePoll();

// The current song that posters stamp on their messages.
std::function<const void*()>& CurrentSongSource();

// State of the step.
int& SkipCounter();
bool& DispatchBusy();
bool BlinkPhase();
// The tick (5 ms) at which the blink phase changes next.
uint32_t BlinkDue();
bool UperiodicRunning();

// The periodic user-interface step. It first takes in the messages that the
// song model posted with PostUpdateEx (ShellServices.h).
void uperiodic();

}  // namespace updates
