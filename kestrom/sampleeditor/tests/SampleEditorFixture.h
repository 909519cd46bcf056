// Audio files made by sox or python in a temp folder, opened as audio file
// records for the sample editor's engine and edits; alerts recorded and
// answered from a queue.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kestrom/audiofiles/AudioFileHeaders.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioFilesOnDisk.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "kestrom/sampleeditor/ChannelFiles.h"
#include "kestrom/sampleeditor/SampleEngine.h"

namespace sampletest {

// TestRecordFolder takes no fixture argument, so SetUp leaves the running test's temp folder here
// for it.
inline std::string gFolder;

// A dummy name is appended to get a full spec, then emptied, which leaves the spec naming the
// folder alone.
inline bool TestRecordFolder(FileSpec* spec) {
  PathToFileSpec((gFolder + "/x").c_str(), spec);
  spec->name[0] = 0;
  return true;
}

// Returns the command's standard output without trailing newlines and blanks, so expected texts
// need not carry print's newline. The exit status is dropped: a script that fails before printing
// shows up as an empty string.
inline std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class SampleEditorTest : public kestrom::testing::TempFolderTest {
 protected:
  void SetUp() override {
    // The base comes first because folder_ is copied right after it.
    TempFolderTest::SetUp();
    gFolder = folder_;
    gRecordFolderOfDevice = TestRecordFolder;
    kestrom::test::RecordAlerts(true);
    SetUpResponder();
    // Bit 0x4 runs sample functions without asking beforehand, so no such question lands in
    // alerts_ or uses up an answer.
    SampleFunctionPrefs() = 0x4;
  }
  // Each alert's text is recorded, then answered from the front of answers_, or with its default
  // button once the queue is empty: with {2} queued, the first alert gets 2 and the second its
  // default. Open24 calls this again to undo its own responder.
  void SetUpResponder() {
    kestrom::test::SetAlertResponder([this](const kestrom::test::AlertRecord& r) {
      alerts_.push_back(r.text);
      if (answers_.empty()) return r.defaultButton;
      const int a = answers_.front();
      answers_.pop_front();
      return a;
    });
  }
  void TearDown() override {
    // The global points at state_, a member that dies with the fixture. The responder cleared
    // below captures this fixture too.
    CurrentSampleEditor() = nullptr;
    ClearSampleUndo(0);
    DeleteAllChannelFiles();
    for (auto& r : records_) CloseAudioFile(r.data());
    gRecordFolderOfDevice = nullptr;
    gSampleEscapeDown = nullptr;
    kestrom::test::SetAlertResponder(nullptr);
    kestrom::test::RecordAlerts(false);
    SampleFunctionPrefs() = 0;
  }
  // The '|' in args is required and marks where the output file goes: "-r 44100 -c 1|synth 1" runs
  // sox with the format options, the path, then the effect. Without it the whole text would land
  // on both sides. -D turns dither off, keeping samples repeatable.
  void Sox(const std::string& name, const std::string& args) {
    const std::string cmd = "sox -D -n " + args.substr(0, args.find('|')) + " '" + Path(name) + "' " +
                            args.substr(args.find('|') + 1) + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  void Python(const std::string& code) {
    // The stream is a temporary, so the script is flushed and closed before python starts.
    std::ofstream(Path("make.py")) << "import numpy as np, soundfile as sf, sys\nfolder = sys.argv[1]\n" << code;
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + Path("make.py") + "' '" + folder_ + "'").c_str()), 0);
  }
  // A plain 24-bit mono PCM WAVE file (44-byte header), which the header
  // reader refuses, described by hand for the engine.
  uint8_t* Open24(const std::string& name, int32_t rate) {
    // Alerts from the header read get their default button without being recorded or taking a
    // queued answer.
    kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord& r) { return r.defaultButton; });
    records_.emplace_back(kNewAudioFileRecSize, 0);
    uint8_t* r = records_.back().data();
    std::strncpy(reinterpret_cast<char*>(r + AudioFileField::Name), name.c_str(), kAudioFileNameChars);
    SetAF32(r, AudioFileField::Count, 1);
    FileSpec spec = MakeFileSpec(name);
    FileRef ref = 0;
    EXPECT_EQ(FSpOpenRW(&spec, &ref), 0) << name;
    SetAF16(r, AudioFileField::FileRef, ref);
    ReadAudioFileHeader(r, nullptr, kQuietHeaderRead);
    int32_t size = 0;
    GetEOF(ref, &size);
    // Set after the header read so that these values stand. A frame is 3 bytes: a 3044-byte file
    // has 1000 frames.
    SetAF32(r, AudioFileField::DataOffset, 44);
    SetAF32(r, AudioFileField::Frames, (size - 44) / 3);
    SetAF16(r, AudioFileField::Bits, 24);
    SetAF16(r, AudioFileField::Channels, 1);
    SetAF32(r, AudioFileField::Rate, rate);
    SetUpResponder();
    return r;
  }
  uint8_t* Open(const std::string& name) {
    records_.emplace_back(kNewAudioFileRecSize, 0);
    uint8_t* r = records_.back().data();
    std::strncpy(reinterpret_cast<char*>(r + AudioFileField::Name), name.c_str(), kAudioFileNameChars);
    SetAF32(r, AudioFileField::Count, 1);
    FileSpec spec = MakeFileSpec(name);
    FileRef ref = 0;
    EXPECT_EQ(FSpOpenRW(&spec, &ref), 0) << name;
    SetAF16(r, AudioFileField::FileRef, ref);
    EXPECT_EQ(ReadAudioFileHeader(r, nullptr, 0), 1) << name;
    return r;
  }
  // Starts from a fresh state, so nothing from an earlier Show carries over.
  void Show(uint8_t* file, uint8_t* partner, int32_t start, int32_t end) {
    state_ = SampleEditorState();
    state_.file = file;
    state_.partner = partner;
    state_.selStart = start;
    state_.selEnd = end;
    CurrentSampleEditor() = &state_;
  }
  void Copy(const std::string& from, const std::string& to) {
    std::ofstream(Path(to), std::ios::binary) << ReadAll(Path(from));
  }
  std::vector<std::string> TakeAlerts() {
    auto a = alerts_;
    alerts_.clear();
    return a;
  }
  // "a; b; expression": the statements before the last "; " run first.
  static std::string Statements(const std::string& e) {
    // "a = x[:,0]; b = a.max(); b" gives two script lines here, and Printed returns the last "b".
    const size_t p = e.rfind("; ");
    std::string out = p == std::string::npos ? "" : e.substr(0, p);
    for (size_t q; (q = out.find("; ")) != std::string::npos;) out.replace(q, 2, "\n");
    return out.empty() ? out : out + "\n";
  }
  static std::string Printed(const std::string& e) {
    const size_t p = e.rfind("; ");
    return p == std::string::npos ? e : e.substr(p + 2);
  }
  // A python expression over the file's samples (int32 frames x channels as `x`).
  std::string Samples(const std::string& name, const std::string& expression) {
    // Reading as int32 left-justifies the samples, and the shift restores their own scale: a
    // 16-bit 1000 arrives as 65536000 and is shifted by 16. A subtype outside the table raises an
    // error, so the result is empty.
    std::ofstream(Path("read.py")) << "import numpy as np, soundfile as sf, sys\n"
                                      "info = sf.info(sys.argv[1])\n"
                                      "bits = {'PCM_16': 16, 'PCM_24': 24, 'PCM_U8': 8}[info.subtype]\n"
                                      "x = sf.read(sys.argv[1], dtype='int32', always_2d=True)[0].astype(np.int64) >> (32 - bits)\n"
                                   << Statements(expression) << "print((" << Printed(expression) << "))\n";
    return Output("/usr/bin/python3 '" + Path("read.py") + "' '" + Path(name) + "'");
  }
  std::deque<int> answers_;
  std::vector<std::string> alerts_;
  // Growing the outer vector moves the inner ones but not their heap buffers, so pointers returned
  // by Open stay valid for the whole test.
  std::vector<std::vector<uint8_t>> records_;
  SampleEditorState state_;
};

}  // namespace sampletest
