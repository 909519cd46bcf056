// The editor's rate converter and stretch engine against sox in the same
// run: ten minutes of stereo 44.1 kHz audio converted to 48 kHz (64 taps
// per phase against "rate -v"), stretched to twice its length ("Standard"
// against "tempo 0.5") and raised by one semitone (against "pitch 100");
// then eight one-minute objects of a virtual project played stretched x1.5
// by their own stretchers in one render of 8192-frame blocks, against the
// offline stretch of the same eight minutes and against "tempo", and played
// a semitone up (through the stretchers' interpolator) against "pitch 100".
// Both sides are timed from the file to the file: ours reads the same float
// WAV, converts and writes its result as a float WAV, as the sox command
// does. The quality of
// both sides is measured by numpy (time_rate_quality.py) on short test
// signals converted the same way and follows on stdout.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/dsp/OfflineStretch.h"
#include "trelvo/dsp/RateConverter.h"
#include "trelvo/dsp/TimeStretch.h"
#include "trelvo/dsp/TimeStretchObjects.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A float WAV of interleaved stereo in [-1, 1].
bool WriteFloatWav(const std::string& path, const std::vector<float>& v, int rate) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t x) { f.write(reinterpret_cast<const char*>(&x), 4); };
  auto u16 = [&](uint16_t x) { f.write(reinterpret_cast<const char*>(&x), 2); };
  const uint32_t bytes = static_cast<uint32_t>(v.size() * 4);
  f.write("RIFF", 4);
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(3);
  u16(2);
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate) * 8);
  u16(8);
  u16(32);
  f.write("data", 4);
  u32(bytes);
  f.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(bytes));
  return static_cast<bool>(f);
}

// The samples of a float WAV written by WriteFloatWav; empty when it cannot
// be read whole.
std::vector<float> ReadFloatWav(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = f.tellg();
  if (!f || size < 44) return {};
  std::vector<float> v(static_cast<size_t>((size - 44) / 4));
  f.seekg(44);
  f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * 4));
  if (!f) return {};
  return v;
}

// Interleaved stereo through the program's converter, in blocks of 64000
// frames; the filter delay is dropped from the first block.
std::vector<float> ConvertOurs(const std::vector<float>& in, int from, int to) {
  constexpr long kBlock = 64000;
  trelvo::dsp::OpenRateConverter(from, to, kBlock);
  std::vector<float> out, piece(static_cast<size_t>(kBlock * 2.2 + 64) * 2);
  out.reserve(static_cast<size_t>(in.size() * (static_cast<double>(to) / from) + 1000));
  g_KeepRunning = 1;
  for (size_t at = 0; at < in.size(); at += kBlock * 2) {
    const long n = static_cast<long>(std::min<size_t>(kBlock * 2, in.size() - at));
    const long bytes = trelvo::dsp::ConvertRateFloat(in.data() + at, piece.data(), n);
    out.insert(out.end(), piece.begin(), piece.begin() + bytes / 4);
  }
  trelvo::dsp::CloseRateConverter();
  return out;
}

// A RAM wave project of 16-bit interleaved stereo holding the samples
// (in [-1, 1]), with room behind them for `extra` frames.
ProjektInfo* MakeProject(const std::vector<float>& v, LONG extra, const std::string& folder) {
  ProjectParams p{};
  p.pp_Kind = PROJECT_WAVE;
  p.pp_Channels = 1;
  p.pp_Rate = 44100;
  p.pp_Sample.sp_Length = static_cast<LONG>(v.size() / 2) + extra;
  p.pp_Sample.sp_Bits = 16;
  p.pp_Sample.sp_CreationFlags = SI_RAM | SI_STEREO;
  std::snprintf(p.pp_Name, sizeof p.pp_Name, "bench.wav");
  std::snprintf(p.pp_Folder, sizeof p.pp_Folder, "%s", folder.c_str());
  ProjektInfo* w = CreateProjekt(&p);
  if (!w) return nullptr;
  w->pi_Rate = 44100;
  VPointer* out = CreatePointer(FirstEntry<SampleInfo>(&w->pi_Channels), 0, VP_WRITE, __FILE__, __LINE__, 0);
  for (float x : v) WriteSample(out, x * 32767.0f);
  FreeVPointer(out, __FILE__, __LINE__);
  return w;
}

std::vector<float> Frames(ProjektInfo* p, int64_t from, int64_t count) {
  std::vector<float> v(static_cast<size_t>(count * 2));
  VPointer* r = CreatePointer(FirstEntry<SampleInfo>(&p->pi_Channels), from * 2, 0, __FILE__, __LINE__, 0);
  for (float& x : v) x = ReadSample(r) / 32768.0f;
  FreeVPointer(r, __FILE__, __LINE__);
  return v;
}

// The engine's Standard stretch (pitch 0) or pitch shift of the whole
// material; the seconds taken and the result.
double StretchOurs(const std::vector<float>& in, double factor, bool pitch, const std::string& folder,
                   std::vector<float>* result) {
  const LONG frames = static_cast<LONG>(in.size() / 2);
  const LONG extra = static_cast<LONG>(frames * (pitch ? 1.0 / factor + 1.0 : factor)) + 4;
  ProjektInfo* p = MakeProject(in, extra, folder);
  if (!p) return -1;
  g_StretchSettings = StretchSettings{};
  g_StretchSettings.Algorithm = 1;
  g_StretchSettings.Operation = pitch ? 2 : 3;
  g_Settings.ResaFaktor = factor;
  g_Settings.ResaDelta = 900;
  trelvo::dsp::g_StretchUnit = trelvo::dsp::StretchUnit{};
  g_KeepRunning = 1;
  const auto start = bench::Clock::now();
  if (pitch)
    ApplyPitchShift(p, p, 0, frames, frames + 0);
  else
    ApplyTimeStretch(p, p, 0, frames, frames);
  const double taken = bench::Seconds(start);
  *result = Frames(p, frames, pitch ? frames : static_cast<int64_t>(frames * factor));
  trelvo::dsp::FreeStretchUnit(&trelvo::dsp::g_StretchUnit);
  DeleteProjekt(p);
  return taken;
}

// The objects' source: frames of the music from an offset, 16-bit.
struct MusicSource {
  const std::vector<float>* music;
  size_t offset, frames;
};

int ReadMusic(trelvo::dsp::ObjectResampleState* st) {
  if (st->requestBytes <= 0) return 1;
  const auto* m = static_cast<const MusicSource*>(st->readerContext);
  auto* out = static_cast<SHORT*>(st->requestAddress);
  const LONG frames = st->requestBytes / 4;
  for (LONG i = 0; i < frames; ++i) {
    const int64_t f = st->requestFrame + i;
    for (int c = 0; c < 2; ++c)
      out[2 * i + c] = f >= 0 && static_cast<size_t>(f) < m->frames
                           ? static_cast<SHORT>((*m->music)[2 * (m->offset + static_cast<size_t>(f)) + c] * 32767.0f)
                           : 0;
  }
  return 1;
}

// `count` objects of `frames` frames each played by their own stretchers
// at `speed` and `pitch` in one render of 8192-frame blocks, until each has
// played its stretched length; the seconds taken.
double StretchObjectsOurs(const std::vector<float>& music, int count, size_t frames, float speed, float pitch,
                          std::vector<float>* played = nullptr) {
  constexpr LONG kBlock = 8192;
  std::vector<MusicSource> sources(static_cast<size_t>(count));
  std::vector<trelvo::dsp::ObjectResampleState> states(static_cast<size_t>(count));
  std::vector<SHORT> out(kBlock * 2);
  for (int i = 0; i < count; ++i) {
    sources[static_cast<size_t>(i)] = {&music, static_cast<size_t>(i) * frames, frames};
    trelvo::dsp::ObjectResampleState& st = states[static_cast<size_t>(i)];
    st.reader = ReadMusic;
    st.readerContext = &sources[static_cast<size_t>(i)];
    st.mode = trelvo::dsp::OBJECT_STANDARD;
    st.stretchFactor = speed;
    st.pitch = pitch;
    st.playBlockFrames = kBlock;
    st.output = out.data();
    st.outputBytes = kBlock * 4;
  }
  const int64_t blocks = static_cast<int64_t>(static_cast<double>(frames) / speed / kBlock) + 1;
  long sum = 0;
  std::vector<std::vector<float>> each(played ? static_cast<size_t>(count) : 0);
  const auto start = bench::Clock::now();
  for (int64_t b = 0; b < blocks; ++b)
    for (size_t i = 0; i < states.size(); ++i) {
      trelvo::dsp::ObjectStretchBlock(&states[i]);
      sum += out[static_cast<size_t>(b % kBlock) * 2];
      if (played)
        for (SHORT x : out) each[i].push_back(x / 32768.0f);
    }
  if (played)
    for (const std::vector<float>& v : each) played->insert(played->end(), v.begin(), v.end());
  const double taken = bench::Seconds(start);
  for (auto& st : states) trelvo::dsp::DestroyObjectStretcher(&st);
  if (sum == 0x7FFFFFFF) std::printf("\n");
  return taken;
}

// Ours from the file to the file: the stretch or pitch shift of the float
// WAV at `in`, its result written to `out`; the seconds taken.
double StretchFileOurs(const std::string& in, double factor, bool pitch, const std::string& folder,
                       const std::string& out) {
  const auto start = bench::Clock::now();
  const std::vector<float> v = ReadFloatWav(in);
  std::vector<float> result;
  if (v.empty() || StretchOurs(v, factor, pitch, folder, &result) < 0 || !WriteFloatWav(out, result, 44100))
    return -1;
  return bench::Seconds(start);
}

// The objects' render from the file to the file; the seconds taken.
double StretchObjectsFileOurs(const std::string& in, int count, size_t frames, float speed, float pitch,
                              const std::string& out) {
  const auto start = bench::Clock::now();
  const std::vector<float> v = ReadFloatWav(in);
  std::vector<float> played;
  if (v.size() < static_cast<size_t>(count) * frames * 2) return -1;
  StretchObjectsOurs(v, count, frames, speed, pitch, &played);
  if (!WriteFloatWav(out, played, 44100)) return -1;
  return bench::Seconds(start);
}

double SoxSeconds(const std::string& command) {
  const auto start = bench::Clock::now();
  if (!bench::Sh(command)) return -1;
  return bench::Seconds(start);
}

}  // namespace

int main() {
  const std::string dir = bench::TempFolder();
  if (dir.empty() || !bench::Sh("command -v sox")) {
    std::fprintf(stderr, "bench_time_rate: sox is missing\n");
    return 1;
  }
  if (!InitGlobalInfo() || !CreateMainFrameWindow()) {
    std::fprintf(stderr, "bench_time_rate: no data model\n");
    return 1;
  }
  // Ten minutes: two slow sweeps and a tone, different on each side.
  constexpr int kRate = 44100;
  const size_t frames = static_cast<size_t>(kRate) * 600;
  std::vector<float> music(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    music[2 * i] = static_cast<float>(0.3 * std::sin(2 * kPi * (200 * t + 3 * t * t)) + 0.2 * std::sin(2 * kPi * 440 * t));
    music[2 * i + 1] = static_cast<float>(0.3 * std::sin(2 * kPi * (300 * t + 5 * t * t)) + 0.2 * std::sin(2 * kPi * 660 * t));
  }
  const std::string in = dir + "music.wav";
  WriteFloatWav(in, music, kRate);

  // Resampling.
  auto start = bench::Clock::now();
  std::vector<float> converted = ConvertOurs(ReadFloatWav(in), 44100, 48000);
  if (!WriteFloatWav(dir + "ours48.wav", converted, 48000)) return 1;
  const double oursRate = bench::Seconds(start);
  const double soxRate = SoxSeconds("sox '" + in + "' -r 48000 '" + dir + "music48.wav' rate -v");
  std::printf("bench resample_44k1_48k_10min: ours %.2f s, reference %.2f s, ratio %.2f\n", oursRate, soxRate,
              soxRate / oursRate);
  converted.clear();
  converted.shrink_to_fit();

  // Stretch x2 and +1 semitone.
  std::vector<float> result;
  const double oursStretch = StretchFileOurs(in, 2.0, false, dir, dir + "ours_tempo.wav");
  if (oursStretch < 0) return 1;
  const double soxStretch = SoxSeconds("sox '" + in + "' '" + dir + "tempo.wav' tempo 0.5");
  std::printf("bench stretch_x2_10min: ours %.2f s, reference %.2f s, ratio %.2f\n", oursStretch, soxStretch,
              soxStretch / oursStretch);
  const double oursPitch = StretchFileOurs(in, std::pow(2.0, -1.0 / 12), true, dir, dir + "ours_pitch.wav");
  if (oursPitch < 0) return 1;
  const double soxPitch = SoxSeconds("sox '" + in + "' '" + dir + "pitch.wav' pitch 100");
  std::printf("bench pitch_up_1_semitone_10min: ours %.2f s, reference %.2f s, ratio %.2f\n", oursPitch, soxPitch,
              soxPitch / oursPitch);
  // Eight objects of a virtual project, one minute each, stretched x1.5
  // (and pitched up a semitone through the stretcher's interpolator) in one
  // render of 8192-frame blocks, against the offline stretch of the same
  // eight minutes and against sox.
  {
    constexpr int kObjects = 8;
    const size_t objectFrames = static_cast<size_t>(kRate) * 60;
    std::vector<float> eight(music.begin(), music.begin() + static_cast<std::ptrdiff_t>(kObjects * objectFrames * 2));
    const std::string eightIn = dir + "eight.wav";
    WriteFloatWav(eightIn, eight, kRate);
    const double oursObjects = StretchObjectsFileOurs(eightIn, kObjects, objectFrames, static_cast<float>(1.0 / 1.5),
                                                      0.0f, dir + "ours_eight_tempo.wav");
    const double offline = StretchFileOurs(eightIn, 1.5, false, dir, dir + "ours_eight_offline.wav");
    if (oursObjects < 0 || offline < 0) return 1;
    const double soxTempo = SoxSeconds("sox '" + eightIn + "' '" + dir + "eight_tempo.wav' tempo " + std::to_string(1.0 / 1.5));
    std::printf("bench object_stretch_x1.5_8x1min_8192: ours %.2f s, reference %.2f s, ratio %.2f (reference: offline stretch)\n",
                oursObjects, offline, offline / oursObjects);
    std::printf("bench object_stretch_x1.5_8x1min_vs_sox: ours %.2f s, reference %.2f s, ratio %.2f (reference: sox tempo)\n",
                oursObjects, soxTempo, soxTempo / oursObjects);
    const double oursPitched =
        StretchObjectsFileOurs(eightIn, kObjects, objectFrames, 1.0f, 1.0f, dir + "ours_eight_pitch.wav");
    if (oursPitched < 0) return 1;
    const double soxPitch8 = SoxSeconds("sox '" + eightIn + "' '" + dir + "eight_pitch.wav' pitch 100");
    std::printf("bench object_pitch_up_1_semitone_8x1min_8192: ours %.2f s, reference %.2f s, ratio %.2f (reference: sox pitch)\n",
                oursPitched, soxPitch8, soxPitch8 / oursPitched);
  }
  music.clear();
  music.shrink_to_fit();

  // Quality on short signals: a sweep and a 1 kHz tone for the converter,
  // a tone and a click track for the stretch and the pitch shift.
  const size_t shortFrames = static_cast<size_t>(kRate) * 10;
  std::vector<float> sweep(shortFrames * 2), tone(shortFrames * 2), clicks(shortFrames * 2, 0.0f);
  for (size_t i = 0; i < shortFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Logarithmic sweep 20 Hz .. 22 kHz.
    const double k = std::log(22000.0 / 20.0) / 10.0;
    sweep[2 * i] = sweep[2 * i + 1] = static_cast<float>(0.5 * std::sin(2 * kPi * 20.0 * (std::exp(k * t) - 1) / k));
    tone[2 * i] = tone[2 * i + 1] = static_cast<float>(0.8 * std::sin(2 * kPi * 1000.0 * t));
  }
  for (size_t c = 0; c < 20; ++c)
    for (size_t i = 0; i < 441; ++i) {
      const size_t at = c * 22050 + 2205 + i;
      clicks[2 * at] = clicks[2 * at + 1] = static_cast<float>(0.8 * std::sin(2 * kPi * 1000.0 * i / kRate));
    }
  const std::string sweepIn = dir + "sweep.wav", toneIn = dir + "tone.wav", clicksIn = dir + "clicks.wav";
  WriteFloatWav(sweepIn, sweep, kRate);
  WriteFloatWav(toneIn, tone, kRate);
  WriteFloatWav(clicksIn, clicks, kRate);
  WriteFloatWav(dir + "ours_sweep48.wav", ConvertOurs(sweep, 44100, 48000), 48000);
  WriteFloatWav(dir + "ours_tone48.wav", ConvertOurs(tone, 44100, 48000), 48000);
  bench::Sh("sox '" + sweepIn + "' -r 48000 '" + dir + "sox_sweep48.wav' rate -v");
  bench::Sh("sox '" + toneIn + "' -r 48000 '" + dir + "sox_tone48.wav' rate -v");
  for (const char* what : {"tone", "clicks"}) {
    const std::vector<float>& src = std::string(what) == "tone" ? tone : clicks;
    const std::string srcPath = dir + what + ".wav";
    StretchOurs(src, 2.0, false, dir, &result);
    WriteFloatWav(dir + "ours_" + what + "_x2.wav", result, kRate);
    StretchOurs(src, std::pow(2.0, -1.0 / 12), true, dir, &result);
    WriteFloatWav(dir + "ours_" + what + "_p1.wav", result, kRate);
    bench::Sh("sox '" + srcPath + "' '" + dir + "sox_" + what + "_x2.wav' tempo 0.5");
    bench::Sh("sox '" + srcPath + "' '" + dir + "sox_" + what + "_p1.wav' pitch 100");
  }
  const std::string script = std::string(TIME_RATE_QUALITY);
  std::fflush(stdout);
  return std::system(("/usr/bin/python3 '" + script + "' '" + dir + "'").c_str()) == 0 ? 0 : 1;
}
