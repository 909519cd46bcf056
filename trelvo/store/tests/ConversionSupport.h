// Helpers of the conversion, import and wave output tests: reading a
// channel's samples back through sample pointers, the reference tool's
// reading of a file, and scripted answers of the dialogs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/user/Input.h"
#include "host/user/Scripted.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/AbortByEscape.h"
#include "trelvo/store/tests/ProjectFixture.h"

class ConversionFixture : public ProjectFixture {
 protected:
  // A file dialog makes the chosen folder the current one, as the platform's
  // does; the test's folder goes at the end, so the old one comes back.
  void SetUp() override {
    char here[4096];
    if (getcwd(here, sizeof here)) cwd_ = here;
    ProjectFixture::SetUp();
  }
  void TearDown() override {
    if (!cwd_.empty() && chdir(cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << cwd_;
    ProjectFixture::TearDown();
  }
  std::string cwd_;

  static bool HaveTool(const char* tool) { return Run(std::string("command -v ") + tool) == 0; }

  // Every stored sample of a channel as float (integers as they are).
  static std::vector<float> ChannelSamples(SampleInfo* si) {
    std::vector<float> out;
    if (!si || si->si_Length <= 0) return out;
    VPointer* p = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    EXPECT_NE(p, nullptr);
    if (!p) return out;
    out.reserve(static_cast<size_t>(si->si_Length));
    for (LONGLONG i = 0; i < si->si_Length; ++i) out.push_back(ReadSample(p));
    FreeVPointer(p, __FILE__, __LINE__);
    return out;
  }

  static SampleInfo* First(ProjektInfo* p) { return p ? FirstEntry<SampleInfo>(&p->pi_Channels) : nullptr; }

  // The reference tool's reading of a file as raw samples of `format`
  // ("-e signed -b 16", "-e floating-point -b 32", ...).
  template <typename T>
  std::vector<T> Reference(const std::string& file, const std::string& format, const std::string& input = "") {
    std::string raw = dir_ + "/reference.raw";
    EXPECT_EQ(Run("sox " + input + " '" + file + "' -t raw " + format + " -L '" + raw + "'"), 0) << file;
    std::string bytes = host::test::ReadWholeFile(raw);
    std::vector<T> v(bytes.size() / sizeof(T));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
    return v;
  }

  // A PCM WAV of the given format around the sample bytes.
  static std::string PcmWav(WORD tag, WORD channels, DWORD rate, WORD bits, WORD align, const std::string& data) {
    auto le = [](uint32_t v, int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
      return s;
    };
    std::string fmt = le(tag, 2) + le(channels, 2) + le(rate, 4) + le(rate * align, 4) + le(align, 2) + le(bits, 2);
    std::string body = "WAVE" + std::string("fmt ") + le(16, 4) + fmt + "data" + le(static_cast<uint32_t>(data.size()), 4) + data;
    return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
  }

  // The next save dialog chooses `path`.
  static void ChooseFile(const std::string& path) {
    host::test::FileDialogAnswer a;
    a.files = {path};
    host::test::PushFileDialogAnswer(a);
  }

  // How many abort questions were asked since the last call.
  static int AbortQuestions() {
    int n = 0;
    for (const auto& d : host::test::TakeDialogRecords()) n += d.id == IDD_TWO_BUTTON_REQUESTER;
    return n;
  }

  // Largest difference between two sample lists of the same length.
  template <typename A, typename B>
  static double MaxDifference(const std::vector<A>& a, const std::vector<B>& b) {
    EXPECT_EQ(a.size(), b.size());
    double worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
      const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
      worst = std::max(worst, d < 0 ? -d : d);
    }
    return worst;
  }
};
