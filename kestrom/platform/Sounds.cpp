/*
 * Synthesises the sounds in memory instead of loading them. Render turns a list of tones into a
 * complete wave image, RegisterWaveResources stores the images as resources on the first call, and
 * PlayWaveResource makes sure of that before it plays by number.
 */
#include "kestrom/platform/Sounds.h"

#include <cmath>

#include "host/mm/PlaySound.h"
#include "host/user/Resources.h"

namespace {

constexpr int kRate = 22050;

// Wave files are little-endian, so the low byte goes first whatever the machine's own order.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// Tones one after the other, each with a short attack and an exponential decay.
struct Tone {
  double hz;
  int ms;
};

std::vector<uint8_t> Render(std::initializer_list<Tone> tones) {
  std::vector<int16_t> samples;
  for (const Tone& t : tones) {
    const int n = kRate * t.ms / 1000;
    for (int i = 0; i < n; ++i) {
      // The volume climbs from 0 over the first 3 ms, about 66 samples, since a sudden start would
      // click.
      const double attack = std::min(1.0, i / (kRate * 0.003));
      // The decay depends on the tone's own length: every tone fades to about 2 percent at its
      // end.
      const double decay = std::exp(-4.0 * i / n);
      const double v = 0.5 * attack * decay * std::sin(2 * 3.14159265358979 * t.hz * i / kRate);
      samples.push_back(static_cast<int16_t>(std::lround(v * 32767)));
    }
  }
  std::vector<uint8_t> b;
  const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8-byte header. The 40 ms tick has 882 samples, so data is
  // 1764 and this field 1800.
  Put32(b, 36 + data);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, 1);
  Put32(b, kRate);
  Put32(b, kRate * 2);
  Put16(b, 2);
  Put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, data);
  for (int16_t s : samples) Put16(b, static_cast<uint16_t>(s));
  return b;
}

}  // namespace

std::vector<uint8_t> BuiltInSound(int id) {
  if (id == kSoundTick) return Render({{1000, 40}});
  if (id == kSoundRecordingEnd) return Render({{880, 120}, {1320, 180}});
  return {};
}

void RegisterWaveResources() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int id : {kSoundTick, kSoundRecordingEnd}) {
    std::vector<uint8_t> bytes = BuiltInSound(id);
    host::RegisterRawResource(nullptr, "WAVE", MAKEINTRESOURCE(id), std::vector<BYTE>(bytes.begin(), bytes.end()));
  }
}

bool PlayWaveResource(int id) {
  RegisterWaveResources();
  return PlaySound(MAKEINTRESOURCE(id), nullptr, SND_RESOURCE | SND_ASYNC | SND_NOSTOP | SND_NODEFAULT) != FALSE;
}
