// Movie files for the tests, made by ffmpeg in a folder of their own: the
// test picture with and without sound, a short one, files whose video or
// sound has no decoder (an AVI with its codec tags replaced), sound only,
// and bytes that are no movie; and frames of a movie decoded by ffmpeg.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace moviefixtures {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Replaces the four bytes after every occurrence of `after` (searched from
// `from`) that equal `old` by `by`.
inline void PatchTag(std::string* bytes, const std::string& old, const std::string& by) {
  for (size_t at = bytes->find(old); at != std::string::npos; at = bytes->find(old, at + 4)) bytes->replace(at, 4, by);
}

// The 16-bit format tag of the sound stream's format chunk in an AVI.
inline void PatchSoundTag(std::string* bytes, uint16_t tag) {
  const size_t auds = bytes->find("auds");
  if (auds == std::string::npos) return;
  const size_t strf = bytes->find("strf", auds);
  if (strf == std::string::npos || strf + 10 > bytes->size()) return;
  (*bytes)[strf + 8] = static_cast<char>(tag & 0xFF);
  (*bytes)[strf + 9] = static_cast<char>(tag >> 8);
}

// Mean absolute difference of the colour bytes of two BGRX images.
inline double MeanDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (i % 4 == 3) continue;
    sum += std::abs(static_cast<int>(static_cast<uint8_t>(a[i])) - static_cast<int>(static_cast<uint8_t>(b[i])));
    ++n;
  }
  return sum / static_cast<double>(n);
}

struct Fixtures {
  Fixtures() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && *tmp ? tmp : "/tmp");
    base += "/movies-XXXXXX";
    if (!mkdtemp(base.data())) ADD_FAILURE() << "no fixture folder";
    dir = base;
    const std::string src = "-f lavfi -i testsrc=d=5:s=320x240:r=25";
    withSound = dir + "/m.mp4";
    videoOnly = dir + "/v.mp4";
    shortMovie = dir + "/short.mp4";
    unknownVideo = dir + "/nodecoder.avi";
    unknownSound = dir + "/nosound.avi";
    soundOnly = dir + "/tone.wav";
    garbage = dir + "/garbage.avi";
    bool ok = Run("ffmpeg -y " + src + " -f lavfi -i sine=d=5 -shortest -c:v mpeg4 -q:v 2 -c:a aac " + withSound) &&
              Run("ffmpeg -y " + src + " -c:v mpeg4 -q:v 2 " + videoOnly) &&
              Run("ffmpeg -y -f lavfi -i testsrc=d=1.5:s=160x120:r=20 -c:v mpeg4 " + shortMovie) &&
              Run("ffmpeg -y " + src + " -c:v mjpeg " + unknownVideo) &&
              Run("ffmpeg -y " + src + " -f lavfi -i sine=d=5 -shortest -c:v mjpeg -c:a pcm_s16le " + unknownSound) &&
              Run("ffmpeg -y -f lavfi -i sine=d=2 " + soundOnly);
    if (!ok) ADD_FAILURE() << "ffmpeg could not make the fixtures";
    std::string v = ReadAll(unknownVideo);
    PatchTag(&v, "MJPG", "QZQZ");
    PatchTag(&v, "mjpg", "qzqz");
    WriteAll(unknownVideo, v);
    std::string a = ReadAll(unknownSound);
    PatchSoundTag(&a, 0x7A7A);
    WriteAll(unknownSound, a);
    std::string junk(4096, '\0');
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919 + 13) & 0xFF);
    WriteAll(garbage, junk);
  }
  ~Fixtures() {
    std::error_code e;
    std::filesystem::remove_all(dir, e);
  }

  // The frame ffmpeg decodes at a time, as BGRX rows.
  std::string FrameAt(const std::string& movie, double seconds) const {
    const std::string out = dir + "/frame.raw";
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", seconds);
    if (!Run("ffmpeg -y -i " + movie + " -ss " + at + " -frames:v 1 -f rawvideo -pix_fmt bgr0 " + out)) return {};
    return ReadAll(out);
  }

  std::string dir, withSound, videoOnly, shortMovie, unknownVideo, unknownSound, soundOnly, garbage;
};

}  // namespace moviefixtures
