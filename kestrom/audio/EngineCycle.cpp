// The engine's processing cycle: the real-time pass once per driver part
// and the block mix once per engine block on the deferred-job thread.
#include "kestrom/audio/EngineCycle.h"

#include <algorithm>
#include <cstring>

#include "kestrom/audio/AudioEngine.h"

namespace {

// About -72 dB below a full scale of 1.0; a buffer whose samples all lie under it counts as faded
// out.
constexpr float kTailLevel = 0.000244140625f;  // 2^-12

// Keeps the remainder in 0..unit-1 for positions before zero as well: -100 with a unit of 512
// gives 412, where % alone gives -100.
int32_t Mod(int32_t value, int32_t unit) {
  const int32_t m = value % unit;
  return m < 0 ? m + unit : m;
}

}  // namespace

// Adds `source` to what `destination` already holds, which is how several channels sum into one
// buffer. A negative `current` means no earlier gain is known, so the target applies at once
// without a ramp. The peak is taken from the source before the gain and only ever raised here.
void AddWithRamp(float* destination, const float* source, int32_t frames, float target, float& current,
                 int32_t rampLength, float& peak) {
  int32_t i = 0;
  if (current != target && rampLength > 0 && current >= 0.0f) {
    // A ramp longer than the part is squeezed into it, so the target is reached by the end of the
    // call. From 0 to 1 over 64 frames the step is 1/64: the first sample gets 1/64, the last
    // ramped one 1.
    const int32_t m = std::min(rampLength, frames);
    const float step = (target - current) / static_cast<float>(m);
    float g = current;
    for (; i < m; ++i) {
      g += step;
      destination[i] += source[i] * g;
      if (source[i] > peak) peak = source[i];
    }
  }
  current = target;
  // Comes after the ramp so that a fade to zero is still added before the rest is skipped.
  if (target <= 0.0f) return;
  if (target == 1.0f) {
    for (int32_t k = i; k < frames; ++k) {
      destination[k] += source[k];
      if (source[k] > peak) peak = source[k];
    }
  } else {
    for (int32_t k = i; k < frames; ++k) {
      destination[k] += source[k] * target;
      if (source[k] > peak) peak = source[k];
    }
  }
}

// Works in place, so unlike AddWithRamp it must go on multiplying when the target is zero: the
// remaining samples have to be wiped, not just left out.
void ScaleWithRamp(float* samples, int32_t frames, float target, float& current, int32_t rampLength) {
  int32_t i = 0;
  if (current != target && rampLength > 0 && current >= 0.0f) {
    const int32_t m = std::min(rampLength, frames);
    const float step = (target - current) / static_cast<float>(m);
    float g = current;
    for (; i < m; ++i) {
      g += step;
      samples[i] *= g;
    }
  }
  current = target;
  if (target != 1.0f)
    for (int32_t k = i; k < frames; ++k) samples[k] *= target;
}

// Each kind has a single job record, which must not be queued again while its pending flag is set.
// A block mix may fall behind by one, noted in `mixesOwed_` for the running job to pick up. A
// second owed mix, or any other job still pending, is reported as an error and returns false, on
// which RunPart abandons the part.
bool AudioEngine::PostJobChecked(int32_t which) {
  static const int32_t pendingCodes[4] = {kRecordJobPending, kBounceJobPending, kDiskJobPending, kMixesOwed};
  if (jobPending_[which].load()) {
    if (which == kJobMix && mixesOwed_.load() == 0) {
      mixesOwed_.store(1);
      return true;
    }
    PushError(pendingCodes[which]);
    return false;
  }
  jobPending_[which].store(true);
  jobPosted_[which] = true;
  QueueJob(&jobs_[which]);
  return true;
}

void AudioEngine::JobBlockMix(void* user) {
  auto* e = static_cast<AudioEngine*>(user);
  e->MixOneBlock();
  while (e->mixesOwed_.exchange(0)) e->MixOneBlock();
  // Cleared only after the owed mixes are done; until then a further request is noted as owed
  // instead of linking the same record twice.
  e->jobPending_[kJobMix].store(false);
}

void AudioEngine::JobDiskSchedule(void* user) {
  auto* e = static_cast<AudioEngine*>(user);
  e->inDiskJob_ = true;
  e->DiskSchedule();
  e->inDiskJob_ = false;
  e->jobPending_[kJobDisk].store(false);
}

void AudioEngine::JobRecordFlush(void* user) {
  auto* e = static_cast<AudioEngine*>(user);
  e->RecordFlush(false);
  e->jobPending_[kJobRecord].store(false);
}

void AudioEngine::JobBounceFlush(void* user) {
  auto* e = static_cast<AudioEngine*>(user);
  e->BounceFlush(false);
  e->jobPending_[kJobBounce].store(false);
}

// Runs once per driver part at frame position `p`, with `o` its offset inside the disk block.
// Inputs are stored first so that live channels can monitor them, and live channels are mixed
// before the output stage converts the sums for the driver. The block mix prepares the channels
// that are not live ahead of time on the job thread.
void AudioEngine::RunPart(const AudioTransfer* in, const AudioTransfer* out, int32_t length) {
  const int32_t t = diskBlock_;
  if (!t || !out) return;
  const int32_t p = static_cast<int32_t>(out->start);
  partStart_.store(p, std::memory_order_release);
  const int32_t o = Mod(p, t);
  const bool stopPending = streaming_.load() == -1;

  // 1. Inputs into their record buffers.
  if (in) {
    const int32_t pi = static_cast<int32_t>(in->start);
    const int32_t oi = Mod(pi, t);
    int32_t recordingInputs = 0;
    // A new record buffer is taken only where a disk block begins; the block at position 0 goes
    // into the buffer the cursor already points to.
    if (oi == 0 && pi > 0) {
      for (AudioChannel* c = lists_[kInput]; c; c = c->next) {
        AudioBuffer* b = c->recordCursor->next;
        if (recording_ && c->targetValid && streaming_.load() > 0) {
          // Status 1 means the buffer's earlier request is still queued, so recording into it now
          // would overwrite data not yet transferred.
          if (b->requests && b->requests->status.load() == 1) {
            PushError(kRecordBufferBusy);
            return;
          }
          ++recordingInputs;
        }
        c->recordCursor = b;
        b->length = 0;
        b->content = 0;
        b->stereoContent = 0;
      }
    }
    for (AudioChannel* c = lists_[kInput]; c; c = c->next) {
      if (!c->recordLink || c->index >= in->channels) continue;
      const AudioTransfer::Channel& ch = in->channel[c->index];
      if (!ch.samples || !ch.frames) continue;
      AudioBuffer* b = c->recordCursor;
      // Cut to what is left of the disk block, so the conversion cannot run past this block's
      // share of the buffer.
      const int32_t n = std::min(ch.frames, t - oi);
      c->inputConverter(b->samples + oi, ch.samples, n, nullptr);
      b->start = static_cast<uint32_t>(pi - oi);
      b->length = oi + n;
      b->content = 1;
    }
    // `recordingInputs` is counted only at a boundary, so the flush is posted once per disk block
    // and not with each part.
    if (recordingInputs && streaming_.load() > 0 && !PostJobChecked(kJobRecord)) return;
  }

  // 2. Cursors at a disk-block boundary.
  if (o == 0) {
    int32_t bouncing = 0;
    for (AudioChannel* c = lists_[kOutput]; c; c = c->next) {
      c->realTimeCursor = c->realTimeCursor->next;
      // The buffer just played is written by the bounce flush; a flush
      // still pending from the last boundary is an overrun (-10007).
      if (c->targetValid && c->bounceBuffer) ++bouncing;
    }
    if (bouncing && !PostJobChecked(kJobBounce)) return;
    for (AudioChannel* c = lists_[kBus]; c; c = c->next) c->realTimeCursor = c->realTimeCursor->next;
    // With a stop pending the tracks stay where they are, matching MixOneBlock, which then leaves
    // them out too.
    if (!stopPending)
      for (AudioChannel* c = lists_[kTrack]; c; c = c->next) c->realTimeCursor = c->realTimeCursor->next;
  }

  // 3. Live channels.
  for (AudioChannel* const* live = LiveChannels(); *live; ++live) {
    AudioChannel* c = *live;
    if (c->kind == kOutput || c->kind == kInput) continue;
    if (c->kind == kTrack) {
      AudioChannel* input = c->input >= 0 ? FindChannel(kInput, c->input) : nullptr;
      // The length test makes sure the input buffer already holds this part; otherwise monitoring
      // would play samples from an earlier use of the buffer.
      if (c->recordEnabled && input && (input->gain.targetLeft > 0 || input->gain.targetRight > 0) &&
          (flags_ & kSoftwareMonitoring) && input->recordCursor->length >= o + length &&
          c->finalLeft) {
        // Monitoring: the input's part straight into the track's outputs.
        const float* src = input->recordCursor->samples + o;
        // Equal pointers mark a mono source, which MixInto relies on to decide whether a right
        // side exists.
        const float* right = src;
        if (interleaved_ && c->mode == 1)
          if (AudioChannel* next = input->next) right = next->recordCursor->samples + o;
        if (c->surroundGains && input->surroundGains)
          MixSurround(src, right, o, length, input->surroundGains, input->surround, input->gain, true);
        else
          MixInto(src, right, o, length, c->finalLeft, c->finalRight, input->gain, true);
      }
      // Monitoring goes on during a stop, but the track's own recorded material is not mixed any
      // more.
      if (stopPending) continue;
    }
    if (c->kind == kInstrument && c->index < kInstrumentSlots) {
      // A played instrument: its MIDI up to the part's end, then it renders
      // the part into the cleared stereo scratch buffer.
      if (!c->chain || !(c->destLeft || c->surroundGains)) continue;
      DeliverInstrumentMidi(c, p, p + length);
      // A temporary buffer that starts at this part, so the chain works at offset 0 while the
      // result is mixed at `o` into the destinations. Its doubled sample count tells ProcessChain
      // that there is room for a right half.
      AudioBuffer part{};
      part.samples = stereoScratch_;
      part.frames = driverBuffer;
      part.sampleCount = 2 * driverBuffer;
      part.start = static_cast<uint32_t>(p);
      part.length = length;
      part.content = 1;
      std::memset(stereoScratch_, 0, static_cast<size_t>(part.sampleCount) * 4);
      if (ProcessChain(c, &part, 0, length, true) == 0) continue;
      const float* left = part.samples;
      const float* right = part.rightOffset ? part.samples + part.rightOffset : left;
      MixMain(c, left, right, o, length, true);
      for (SendSlot* send : c->sends)
        if (send && send->left) MixInto(left, right, o, length, send->left, send->right, send->gain, true);
      continue;
    }
    MixChannel(c, c->realTimeCursor, o, length, true);
  }

  // 4. Output stage. While streaming, a part the block mix has not finished
  // yet (the mix came late) is silent: the buffer still holds the block of
  // one ring lap before.
  const float master = lists_[kMaster] ? lists_[kMaster]->gain.targetLeft : 1.0f;
  // A part at 1024 with 256 frames needs the mix to have reached 1280. The acquire load pairs with
  // the release store in MixOneBlock, so the samples mixed before that store are visible here.
  const bool mixLate = streaming_.load() == 1 && mixedThrough_.load(std::memory_order_acquire) - p < length;
  if (mixLate) PushError(kMixesOwed);
  for (AudioChannel* c = lists_[kOutput]; c; c = c->next) {
    AudioBuffer* b = c->realTimeCursor;
    void* destination = c->index < out->channels ? out->channel[c->index].samples : nullptr;
    if (mixLate) {
      // Forgets the gain, so that playback resumes at the target level instead of ramping from a
      // stale value.
      c->gain.currentLeft = -1.0f;
      if (destination) c->silence(destination, length * c->bytesPerSample);
    } else if (b->content) {
      float* samples = b->samples + o;
      // Channel gain and master are applied here and not in the block mix, so a fader move is
      // heard with the next part.
      ScaleWithRamp(samples, length, master * c->gain.targetLeft, c->gain.currentLeft, rampLength_);
      if (destination) c->outputConverter(destination, samples, length, nullptr);
      c->silenceTail = tailParts;
    } else {
      c->gain.currentLeft = -1.0f;
      // Once the content ends, silence is written for `tailParts` more parts; after that the
      // driver's buffer is left alone.
      if (c->silenceTail > 0) {
        --c->silenceTail;
        if (destination) c->silence(destination, length * c->bytesPerSample);
      }
    }
    b->length = o + length;
  }
  if (stopCountdown_ > 0) --stopCountdown_;

  // 5. Scheduling.
  if (p >= diskTrigger_ && streaming_.load() == 1) {
    diskTrigger_ += t;
    if (!PostJobChecked(kJobDisk)) return;
  }
  // Unlike the disk job, the mix is also posted while a stop is pending, because instruments and
  // buses still have to sound.
  if (p >= mixTrigger_ && streaming_.load() != 0) {
    mixTrigger_ += block_;
    if (!PostJobChecked(kJobMix)) return;
  }
  // The jobs posted above go out together once the part's own work is done.
  FlushJobs();
}

// Moves the channel to its next buffer and prepares it for summing. `content` is 2 when something
// was mixed or processed into the buffer, 1 when it is to be handled although nothing has been
// added yet, and 0 when it can be skipped. State 1 keeps plug-ins running on silent input, so that
// a reverb, say, can ring out.
void AudioEngine::ClearForMix(AudioChannel* c, int32_t start) {
  AudioBuffer* previous = c->mixCursor;
  AudioBuffer* b = c->mixCursor = c->mixCursor->next;
  const int32_t count = b->sampleCount;
  if (b->content == 2) {
    bool loud = false;
    // Judged before the clearing, on what the buffer held one ring lap ago: 2 becomes 1 if that
    // was audible, otherwise 0.
    for (int32_t i = 0; i < count && !loud; ++i) loud = b->samples[i] >= kTailLevel || b->samples[i] <= -kTailLevel;
    std::memset(b->samples, 0, static_cast<size_t>(count) * 4);
    b->content = loud ? 1 : 0;
  } else if (b->content == 1) {
    std::memset(b->samples, 0, static_cast<size_t>(count) * 4);
    // One lap without new material uses up the tail state, so an idle channel comes to rest.
    b->content = 0;
  } else if (previous->content == 2) {
    b->content = 1;
  }
  b->start = static_cast<uint32_t>(start);
  b->length = 0;
  b->stereoContent = 0;
  b->rightOffset = interleaved_ && c->kind == kBus ? b->frames : 0;
}

// Mixes sources before their destinations: tracks and instruments add into buses and outputs,
// buses follow in `order`, and output chains run last on the finished sums. A disk block is made
// of several calls, each filling `block_` frames at offset `o`. The position is advanced first, so
// a block that is given up is not tried again.
void AudioEngine::MixOneBlock() {
  const int32_t t = diskBlock_;
  const int32_t s = mixPosition_;
  mixPosition_ += block_;
  const int32_t o = Mod(s, t);
  // Sums are cleared only when a disk block begins; later blocks land in the same buffers at a
  // higher offset.
  if (o == 0) {
    for (AudioChannel* c = lists_[kBus]; c; c = c->next) ClearForMix(c, s);
    for (AudioChannel* c = lists_[kOutput]; c; c = c->next) ClearForMix(c, s);
  }
  if (streaming_.load() != -1) {
    for (AudioChannel* c = orderHead_[kTrack]; c; c = c->order) {
      if (o == 0) {
        AudioBuffer* old = c->mixCursor;
        c->mixCursor = c->mixCursor->next;
        // The new buffer has no material of its own, yet the chain may still be ringing. Marking
        // it as content makes ProcessChain run the plug-ins over it.
        if (c->chain && old->content && !c->mixCursor->content) {
          // The plug-in tail goes on while it is audible.
          if (c->silenceCountdown > 0) {
            --c->silenceCountdown;
            c->mixCursor->content = 1;
          } else {
            // With the countdown used up, a single sample at the tail level or above in the
            // previous buffer is enough to go on for another one.
            for (int32_t i = 0; i < old->sampleCount; ++i)
              if (old->samples[i] >= kTailLevel || old->samples[i] <= -kTailLevel) {
                c->mixCursor->content = 1;
                break;
              }
          }
        }
        FinishConversions(c->mixCursor, 1000);
      } else {
        FinishConversions(c->mixCursor, conversionBudget_);
      }
      AudioBuffer* b = c->mixCursor;
      // A buffer the disk schedule has not taken for this block yet still
      // holds the block of one ring lap before: not filled.
      const bool thisBlock = b->start == static_cast<uint32_t>(s - o);
      if (!thisBlock || !b->filled.load()) {
        // The right buffer is only waiting for its conversion, so that gets one more chance before
        // the block is given up.
        if (thisBlock) FinishConversions(b, 1000);
        if (!thisBlock || !b->filled.load()) {
          PushError(kTrackNotFilled);
          // The abandoned block counts as passed, or RunPart would report it a second time as a
          // late mix.
          mixedThrough_.store(s + block_, std::memory_order_release);
          return;
        }
      }
      // Live tracks still move their cursor and finish conversions above; their mixing belongs to
      // RunPart.
      if (c->live) continue;
      MixChannel(c, b, o, block_, false);
    }
  }
  // Sequenced instruments: the block's MIDI delivered, then the chain
  // renders into the cleared slot buffer; nothing processed is silence.
  for (AudioChannel* c = orderHead_[kInstrument]; c; c = c->order) {
    if (c->live || !c->chain) continue;
    AudioBuffer* b = c->mixCursor;
    if (c->index < kInstrumentSlots) {
      if (b->content) std::memset(b->samples, 0, static_cast<size_t>(b->sampleCount) * 4);
      b->start = static_cast<uint32_t>(s);
      // The sequenced events have to be collected before the delivery below can hand them to the
      // instrument.
      TakeSequencedMidi(c, s);
      DeliverInstrumentMidi(c, s, s + block_);
      // Set before the chain runs because ProcessChain returns at once on an empty buffer.
      b->content = 1;
    }
    if (ProcessChain(c, b, 0, block_, false) == 0 && c->index < kInstrumentSlots) b->content = 0;
    if (!c->destLeft && !c->surroundGains) continue;
    if (!b->content) {
      c->gain.Reset();
      // AddWithRamp takes -1 as no known gain, so the next sound starts at its target level.
      for (float& g : c->surround) g = -1.0f;
      for (SendSlot& send : c->sendSlot) send.gain.Reset();
      continue;
    }
    // The slot buffer holds this block alone; its destinations the disk block.
    const float* left = b->samples;
    const float* right = b->rightOffset ? b->samples + b->rightOffset : left;
    MixMain(c, left, right, o, block_, false);
    for (SendSlot* send : c->sends)
      if (send && send->left) MixInto(left, right, o, block_, send->left, send->right, send->gain, false);
  }
  for (AudioChannel* c = orderHead_[kBus]; c; c = c->order) {
    if (c->live) continue;
    MixChannel(c, c->mixCursor, o, block_, false);
    c->mixCursor->length = o + block_;
  }
  for (AudioChannel* c = orderHead_[kOutput]; c; c = c->order)
    if (!c->live && c->chain) ProcessChain(c, c->mixCursor, o, block_, false);
  mixedThrough_.store(s + block_, std::memory_order_release);
}

// Serves both paths: offset and length choose the stretch, `realTime` the set of cursors. An empty
// buffer is still processed when its partner holds content, since the pair forms one stereo
// signal.
void AudioEngine::MixChannel(AudioChannel* c, AudioBuffer* b, int32_t offset, int32_t length, bool realTime) {
  if (!c->destLeft && !c->surroundGains) return;
  if (!b->content && !(b->partner && b->partner->content)) {
    c->gain.Reset();
    for (float& g : c->surround) g = -1.0f;
    for (SendSlot& s : c->sendSlot) s.gain.Reset();
    return;
  }
  // A two-sided sum on a channel that is not in stereo mode is reduced to one side before the
  // chain: mode 0 averages (0.8 and 0.4 give 0.6), mode 3 keeps the right side.
  if (interleaved_ && c->kind == kBus && b->stereoContent && c->mode != 1) {
    float* l = b->samples + offset;
    const float* r = b->samples + b->frames + offset;
    if (c->mode == 0)
      for (int32_t i = 0; i < length; ++i) l[i] = (l[i] + r[i]) * 0.5f;
    else if (c->mode == 3)
      std::memcpy(l, r, static_cast<size_t>(length) * 4);
    b->rightOffset = 0;
  }
  ProcessChain(c, b, offset, length, realTime);
  // Read only after the chain, which can switch the buffer between one and two sides by changing
  // `rightOffset`.
  const float* left = b->samples + offset;
  const float* right = b->rightOffset ? b->samples + b->rightOffset + offset
                                      : (b->partner ? b->partner->samples + offset : left);
  MixMain(c, left, right, offset, length, realTime);
  // Sends get the signal after the plug-ins but with their own gain; MixMain leaves the source
  // samples unscaled.
  for (SendSlot* s : c->sends)
    if (s && s->left) MixInto(left, right, offset, length, s->left, s->right, s->gain, realTime);
}

void AudioEngine::MixMain(AudioChannel* c, const float* left, const float* right, int32_t offset, int32_t length,
                          bool realTime) {
  if (c->surroundGains)
    MixSurround(left, right, offset, length, c->surroundGains, c->surround, c->gain, realTime);
  else if (c->destLeft)
    MixInto(left, right, offset, length, c->destLeft, c->destRight, c->gain, realTime);
}

void AudioEngine::MixSurround(const float* left, const float* right, int32_t offset, int32_t length,
                              const float* gains, float* currents, GainState& gain, bool realTime) {
  // Both sides share the louder of the two gains; the position lies in the nine speaker gains
  // alone.
  const float g = std::max(gain.targetLeft, gain.targetRight);
  auto buffer = [&](int k) -> AudioBuffer* {
    AudioChannel* speaker = speakers_[k];
    return speaker ? (realTime ? speaker->realTimeCursor : speaker->mixCursor) : nullptr;
  };
  // Three stereo pairs: the left side to the first speaker, the right side
  // to the second.
  for (int k = 0; k < 6; ++k) {
    AudioBuffer* d = buffer(k);
    if (!d) continue;
    const float target = gains[k] * g;
    AddWithRamp(d->samples + offset, k % 2 ? right : left, length, target, currents[k], rampLength_,
                k % 2 ? gain.PeakRight() : gain.PeakLeft());
    if (target > 0) d->content = 2;
  }
  // Three single speakers: both sides folded into one, at half the gain.
  for (int k = 6; k < 9; ++k) {
    AudioBuffer* d = buffer(k);
    if (!d) continue;
    const float target = gains[k] * g * 0.5f;
    // Each side ramps from the same starting gain. AddWithRamp moves `current` to the target, so
    // without the reload the right side would skip its ramp.
    float current = currents[k];
    AddWithRamp(d->samples + offset, left, length, target, current, rampLength_, gain.PeakLeft());
    current = currents[k];
    AddWithRamp(d->samples + offset, right, length, target, current, rampLength_, gain.PeakRight());
    currents[k] = target;
    if (target > 0) d->content = 2;
  }
}

void AudioEngine::MixInto(const float* left, const float* right, int32_t offset, int32_t length,
                          AudioChannel* destLeft, AudioChannel* destRight, GainState& gain, bool realTime) {
  AudioBuffer* dl = realTime ? destLeft->realTimeCursor : destLeft->mixCursor;
  // Without a right destination both sides point to one buffer, which the test below then treats
  // as either two halves or mono.
  AudioBuffer* dr = destRight ? (realTime ? destRight->realTimeCursor : destRight->mixCursor) : dl;
  float targetRight = gain.targetRight;
  float* rightOut = dr->samples + offset;
  if (dl == dr) {
    if (right != left && interleaved_ && dl->sampleCount >= 2 * dl->frames) {
      rightOut = dl->samples + dl->frames + offset;
      // Tells MixChannel that the second half holds a real right side that may have to be folded.
      dl->stereoContent = 1;
      dl->rightOffset = dl->frames;
    } else {
      targetRight = 0;  // one buffer for both sides: only the left side is added
    }
  }
  AddWithRamp(dl->samples + offset, left, length, gain.targetLeft, gain.currentLeft, rampLength_, gain.PeakLeft());
  if (gain.targetLeft > 0) dl->content = 2;
  // Also called with a target of 0, so that a right gain left from before fades out instead of
  // breaking off.
  AddWithRamp(rightOut, right, length, targetRight, gain.currentRight, rampLength_, gain.PeakRight());
  if (targetRight > 0) dr->content = 2;
}

// Runs the plug-ins in order and returns how many processed the signal, 0 if all are bypassed or
// the buffer is empty. `signal` follows the current samples, which may move to scratch memory,
// while `home` marks the places in the buffer where the result must end up.
int32_t AudioEngine::ProcessChain(AudioChannel* c, AudioBuffer* b, int32_t offset, int32_t length, bool realTime) {
  if (!c->chain) return 0;
  if (!b->content && !(b->partner && b->partner->content)) return 0;
  const bool hasRightHalf = b->sampleCount >= 2 * b->frames;
  float* signal[2] = {b->samples + offset, nullptr};
  if (b->rightOffset) signal[1] = b->samples + b->rightOffset + offset;
  else if (b->partner) signal[1] = b->partner->samples + offset;
  int32_t channels = signal[1] ? 2 : 1;
  // The real-time pass and the block mix work on different threads and therefore need separate
  // scratch memory.
  float* scratch[2] = {realTime ? scratch_[0] : mix_[0], realTime ? scratch_[1] : mix_[1]};
  float* const home[2] = {signal[0], hasRightHalf ? b->samples + b->frames + offset : signal[1]};
  float m = 1.0f;
  int32_t processed = 0;
  for (AudioPlugInBase* p = c->chain; p; p = p->next) {
    if (p->bypassed) continue;
    p->busy = true;
    if (p->inChannels == 1 && channels == 2) {
      // A plug-in with one input gets the average of both sides, so equal sides keep their level.
      for (int32_t i = 0; i < length; ++i) signal[0][i] = (signal[0][i] + signal[1][i]) * 0.5f;
      channels = 1;
    }
    if (channels == 1 && p->outChannels == 2 && !signal[1]) {
      signal[1] = home[1] ? home[1] : scratch[1];
    }
    // `m` is the scale the signal currently carries. If one plug-in expects 32768 and the next 1,
    // the samples are multiplied by 32768 and then by 1/32768; a plug-in that returns 0 takes them
    // as they are.
    const float g = p->ExpectedInputGain();
    if (g != 0.0f && g != m) {
      const float k = g / m;
      for (int ch = 0; ch < channels; ++ch)
        for (int32_t i = 0; i < length; ++i) signal[ch][i] *= k;
      m = g;
    }
    float* side[2] = {nullptr, nullptr};
    if (p->sideChain && (!realTime || streaming_.load() > 0)) {
      // Takes the cursor of the same pass, so the side signal comes from the same position as the
      // main one.
      AudioBuffer* sb = realTime ? p->sideChain->realTimeCursor : p->sideChain->mixCursor;
      side[0] = sb->samples + offset;
      side[1] = sb->rightOffset ? sb->samples + sb->rightOffset + offset : side[0];
    }
    float* outPair[2] = {p->inPlace ? signal[0] : scratch[0], p->inPlace ? signal[1] : scratch[1]};
    p->Process(signal, outPair, static_cast<int32_t>(b->start) + offset, length, side, realTime ? 3 : 0);
    p->processed = true;
    b->content = 2;
    channels = p->outChannels;
    if (!p->inPlace) {
      // The output becomes the next input and the old input the next scratch space, which saves a
      // copy per plug-in. The buffer's own memory can thus end up as scratch.
      std::swap(signal[0], scratch[0]);
      std::swap(signal[1], scratch[1]);
    }
    p->busy = false;
    ++processed;
  }
  const float back = m != 1.0f ? 1.0f / m : 1.0f;
  for (int ch = 0; ch < channels && ch < 2; ++ch) {
    float* to = ch == 0 ? home[0] : (home[1] ? home[1] : signal[1]);
    if (!to || !signal[ch]) continue;
    // Needed after an odd number of swaps, when the result lies in scratch memory.
    if (to != signal[ch]) std::memcpy(to, signal[ch], static_cast<size_t>(length) * 4);
    if (back != 1.0f)
      for (int32_t i = 0; i < length; ++i) to[i] *= back;
  }
  if (channels == 1) {
    // The partner is read as the right side when mixing, so a mono result must be written there
    // too, or its old samples would be heard.
    if (b->partner) std::memcpy(b->partner->samples + offset, home[0], static_cast<size_t>(length) * 4);
    else b->rightOffset = 0;
  } else if (hasRightHalf) {
    b->rightOffset = b->frames;
  }
  return processed;
}
