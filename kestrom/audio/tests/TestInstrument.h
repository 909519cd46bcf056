// An instrument plug-in of the tests: it keeps every MIDI event the engine
// delivers (at its engine frame), every message its MIDI input takes and,
// when asked to, the host's time information of each block it renders,
// and plays each held key as a cosine that starts at its note-on's frame
// (level velocity / 127 x 0.25) and stops at the note-off's frame, so the
// first sample of a note is its level and the sample before it silence.
#pragma once

#include <cmath>
#include <mutex>
#include <vector>

#include "kestrom/audio/AudioInstruments.h"

class TestInstrument : public AudioInstrumentPlugIn {
 public:
  struct Delivered {
    int32_t frame;
    uint8_t status, data1, data2;
  };
  struct Voice {
    int key;
    float level;
    int64_t age;
  };

  void MidiEvent(int32_t time, uint8_t status, uint8_t data1, uint8_t data2) override {
    block_.push_back({time, status, data1, data2});
  }
  void MidiInput(int32_t index, const InstrumentMessage& m) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      inputs.push_back(m);
      inputIndexes.push_back(index);
    }
    AudioInstrumentPlugIn::MidiInput(index, m);
  }
  int32_t Init(int32_t, int32_t) override {
    ++inits;
    return 0;
  }
  int32_t Prepare(int32_t, int32_t rate, int32_t) override {
    rate_ = rate;
    return 0;
  }
  void Select() override {
    AudioInstrumentPlugIn::Select();
    ++selects;
  }
  void Deselect() override {
    AudioInstrumentPlugIn::Deselect();
    ++deselects;
  }
  int32_t Process(float* const*, float* const* out, int32_t position, int32_t length, float* const*,
                  int32_t) override {
    if (timeRequest) {
      const PlugInTimeInfo& info = HostTimeInfo(position, timeRequest);
      std::lock_guard<std::mutex> lock(mutex);
      times.push_back({position, info});
    }
    size_t next = 0;
    for (int32_t i = 0; i < length; ++i) {
      for (; next < block_.size() && block_[next].frame <= i; ++next) Apply(block_[next], position);
      float sum = 0;
      for (Voice& v : voices_) {
        sum += v.level * static_cast<float>(std::cos(2.0 * M_PI * Frequency(v.key) * static_cast<double>(v.age) / rate_));
        ++v.age;
      }
      out[0][i] = sum;
      out[1][i] = sum;
    }
    for (; next < block_.size(); ++next) Apply(block_[next], position);
    block_.clear();
    return 0;
  }

  static double Frequency(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

  std::mutex mutex;
  std::vector<Delivered> delivered;  // engine frames
  std::vector<InstrumentMessage> inputs;
  std::vector<int32_t> inputIndexes;
  int inits = 0, selects = 0, deselects = 0;
  // When set, each block asks the host's time information with this mask
  // and keeps it with the block's engine frame.
  int32_t timeRequest = 0;
  struct Asked {
    int32_t frame;
    PlugInTimeInfo info;
  };
  std::vector<Asked> times;

 private:
  void Apply(const Delivered& e, int32_t position) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      delivered.push_back({position + e.frame, e.status, e.data1, e.data2});
    }
    const uint8_t type = e.status & 0xF0;
    for (size_t k = 0; k < voices_.size(); ++k)
      if (voices_[k].key == e.data1 && (type == 0x80 || type == 0x90)) {
        voices_.erase(voices_.begin() + static_cast<long>(k));
        break;
      }
    if (type == 0x90 && e.data2) voices_.push_back({e.data1, 0.25f * e.data2 / 127.0f, 0});
  }
  std::vector<Delivered> block_;  // this block's events, offsets from its start
  std::vector<Voice> voices_;
  int32_t rate_ = 44100;
};
