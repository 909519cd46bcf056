// The block engine and the Functions menu: normalize, gain, fades, silence,
// invert, reverse and DC removal of files made by sox equal an independent
// numpy computation on the same samples; the normalize answers, the depth
// conversion rules, Escape with Abort on both sides of a pair, and the
// question before a process without undo; only an Escape pressed during a
// process asks.
#include <cstdint>
#include <filesystem>

#include "host/kernel/Paths.h"
#include "host/user/Input.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/sampleeditor/SampleEdits.h"
#include "kestrom/sampleeditor/SampleFormats.h"
#include "kestrom/sampleeditor/tests/SampleEditorFixture.h"

using namespace sampletest;

namespace {

class SampleFunctionsTest : public SampleEditorTest {
 protected:
  std::string Model(const std::string& op, const std::string& in, const std::string& out, int32_t start, int32_t end,
                    int32_t arg = 0) {
    return Output("/usr/bin/python3 " TEST_SOURCE_DIR "/sample_model.py " + op + " '" + Path(in) + "' '" + Path(out) +
                  "' " + std::to_string(start) + " " + std::to_string(end) + " " + std::to_string(arg));
  }
};

TEST_F(SampleFunctionsTest, FunctionsEqualNumpyOnSoxFiles) {
  struct Case {
    const char* op;
    const char* make;  // sox output options | effects
    int32_t start, end, arg;
  };
  const char* mono16 = "-r 44100 -b 16 -c 1|synth 0.2 sine 440 sine 1000 remix 1 gain -3 dcshift 0.04";
  const char* stereo16 = "-r 44100 -b 16 -c 2|synth 0.2 sine 300 sine 700 gain -5 dcshift -0.03";
  const char* mono24 = "-r 48000 -b 24 -c 1 -t wavpcm|synth 0.2 sine 523 gain -7 dcshift 0.02";
  const Case cases[] = {
      {"normalize", mono16, 1000, 7000, 0},   {"normalize", stereo16, 0, 8820, 0},
      {"normalize", mono24, 500, 9000, 0},    {"gain", mono16, 100, 8000, 2550},
      {"gain", stereo16, 0, 8820, -5000},     {"gain", mono24, 2000, 3000, 12345},
      {"gain", mono16, 0, 8820, 90000},       {"fadein", mono16, 300, 5300, 0},
      {"fadeout", stereo16, 1000, 4000, 0},   {"fadein", mono24, 0, 9600, 0},
      {"invert", mono16, 10, 8000, 0},        {"invert", mono24, 0, 9600, 0},
      {"silence", stereo16, 4000, 5000, 0},   {"reverse", mono16, 123, 4567, 0},
      {"reverse", stereo16, 0, 8820, 0},      {"reverse", mono24, 1, 9599, 0},
      {"dc", mono16, 0, 0, 0},                {"dc", stereo16, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + c.make);
    Sox("in.wav", c.make);
    Copy("in.wav", "out.wav");
    uint8_t* f = std::string(c.make).find("-b 24") != std::string::npos ? Open24("out.wav", 48000) : Open("out.wav");
    Show(f, nullptr, c.start, c.end);
    const std::string op = c.op;
    int32_t r = 0;
    if (op == "normalize") r = NormalizeSelection();
    if (op == "gain") r = ApplyChangeGain(c.arg);
    if (op == "fadein") r = FadeInSelection();
    if (op == "fadeout") r = FadeOutSelection();
    if (op == "invert") r = InvertSelection();
    if (op == "silence") r = SilenceSelection();
    if (op == "reverse") r = ReverseSelection();
    if (op == "dc") r = AnalyseDcOffset();
    EXPECT_EQ(r, 1);
    EXPECT_EQ(Model(c.op, "in.wav", "out.wav", c.start, c.end, c.arg), "ok");
    // Undo puts every sample back.
    EXPECT_EQ(SampleUndo().fileRef, AF16(f, AudioFileField::FileRef));
    EXPECT_EQ(SampleEditorUndoRedo(), 1);
    EXPECT_EQ(ReadAll(Path("out.wav")), ReadAll(Path("in.wav")));
    CloseAudioFile(f);
    ClearSampleUndo(0);
    EXPECT_TRUE(TakeAlerts().empty());
  }
}

TEST_F(SampleFunctionsTest, NormalizeAnswersAndRedo) {
  Python(
      "sf.write(folder + '/quiet.wav', np.zeros(1000, dtype=np.int16), 44100, subtype='PCM_16')\n"
      "x = (np.sin(np.arange(1000) / 10) * 20000).astype(np.int16); x[500] = -32768\n"
      "sf.write(folder + '/full.wav', x, 44100, subtype='PCM_16')\n"
      "y = (np.sin(np.arange(1000) / 10) * 20000).astype(np.int16)\n"
      "sf.write(folder + '/half.wav', y, 44100, subtype='PCM_16')\n");
  struct Case {
    const char* name;
    const char* alert;
  } cases[] = {{"quiet.wav", "[1][Nothing to normalize!|(is silenced)][Ok]"},
               {"full.wav", "[1][Already normalized!][Ok]"}};
  for (const Case& c : cases) {
    const std::string before = ReadAll(Path(c.name));
    Show(Open(c.name), nullptr, 0, 1000);
    EXPECT_EQ(NormalizeSelection(), 0);
    EXPECT_EQ(TakeAlerts(), std::vector<std::string>{c.alert});
    EXPECT_EQ(ReadAll(Path(c.name)), before);
    EXPECT_EQ(SampleUndo().type, 0);
  }
  // The question names the command, the file and the samples; Cancel refuses.
  SampleFunctionPrefs() = 0;
  const std::string before = ReadAll(Path("half.wav"));
  Show(Open("half.wav"), nullptr, 0, 1000);
  answers_ = {1};
  EXPECT_EQ(NormalizeSelection(), -1);
  EXPECT_EQ(TakeAlerts(), std::vector<std::string>{
                              "[2][Normalize|to Selection in audio file|\"half.wav\" ?|(1000 samples to process)|][Cancel|Process]"});
  EXPECT_EQ(ReadAll(Path("half.wav")), before);
  answers_ = {2};
  EXPECT_EQ(NormalizeSelection(), 1);
  EXPECT_EQ(Samples("half.wav", "int(np.max(np.abs(x)))"), "32767");
  EXPECT_EQ(std::string(UndoMenuText()), "Undo Normalize\tCtrl+Z");
  SampleFunctionPrefs() = 0x4;
  EXPECT_EQ(SampleEditorUndoRedo(), 1);
  EXPECT_EQ(ReadAll(Path("half.wav")), before);
  EXPECT_EQ(SampleUndo().redoState, 1);
  EXPECT_EQ(SampleEditorUndoRedo(), 1);  // redo normalizes again
  EXPECT_EQ(Samples("half.wav", "int(np.max(np.abs(x)))"), "32767");
  EXPECT_EQ(SampleEditorUndoRedo(), 1);
  EXPECT_EQ(ReadAll(Path("half.wav")), before);
}

TEST_F(SampleFunctionsTest, TheSampleEditOptionsComeFromThePreferencesFileOverARestart) {
  Python(
      "y = (np.sin(np.arange(1000) / 10) * 20000).astype(np.int16)\n"
      "sf.write(folder + '/half.wav', y, 44100, subtype='PCM_16')\n");
  std::filesystem::create_directories(std::filesystem::path(host::LocatePath(PrefsFilePath()).real).parent_path());
  auto question = [](const std::string& file) {
    return "[2][Normalize|to Selection in audio file|\"" + file + "\" ?|(999 samples to process)|][Cancel|Process]";
  };
  const std::string noUndo = "[2][Create Undo file|before normalize selection?| ][Create|No Undo|No Mess]";
  struct Case {
    const char* file;
    uint8_t bits;  // the byte as the preferences page leaves it
    bool asked, askedUndo;
  };
  const Case cases[] = {
      {"asked.wav", 0x00, true, false},      // the question's box checked
      {"quiet.wav", 0x04, false, false},     // unchecked: normalized at once, with undo
      {"no-undo.wav", 0x14, false, true},    // Create Undo file unchecked: asked on a part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Copy("half.wav", c.file);
    // Byte 384, which the Audio page's " Sample Edit " boxes set, is written
    // with the preferences and read at the next start.
    PrefsBlock()[384] = c.bits;
    PrefsValid() = true;
    ASSERT_EQ(WritePrefsFile(), 0);
    PrefsBlock()[384] = 0xFF;
    ASSERT_EQ(ReadDefaultPrefsFile(), 0);
    EXPECT_EQ(SampleFunctionPrefs(), c.bits);
    ClearSampleUndo(0);
    Show(Open(c.file), nullptr, 0, 999);
    answers_ = {2};  // Process, or No Undo
    EXPECT_EQ(NormalizeSelection(), 1);
    std::vector<std::string> want;
    if (c.asked) want.push_back(question(c.file));
    if (c.askedUndo) want.push_back(noUndo);
    EXPECT_EQ(TakeAlerts(), want);
    EXPECT_EQ(SampleUndo().type != 0, !c.askedUndo);
    EXPECT_EQ(Samples(c.file, "int(np.max(np.abs(x[:999])))"), "32767");
  }
  PrefsValid() = false;
}

TEST_F(SampleFunctionsTest, DepthConversionRules) {
  struct Case {
    int from, to;
    int32_t in;  // sample value at the source depth
    int32_t want;
  } cases[] = {
      {16, 8, 0x1280, 0x13},   // bit 7 of the low byte set: rounded up
      {16, 8, 0x127F, 0x12},   // clear: truncated
      {16, 8, 0x7FFF, 0x7F},   // already 127: not rounded past it
      {16, 8, -0x0180, -1},    // -384 = 0xFE80: 0xFE rounded to 0xFF
      {24, 16, 0x7FFFFF, 0x7FFF},  // rounding would overflow: saturates
      {24, 16, 0x123480, 0x1235},  {24, 16, 0x12347F, 0x1234},
      {8, 16, -2, -512},       {16, 24, -3, -768},
      {32, 24, 0x12345678, 0x123456},
  };
  for (const Case& c : cases) {
    uint8_t in[4] = {}, out[4] = {};
    const uint32_t u = static_cast<uint32_t>(c.in);
    for (int i = 0; i < BytesOfDepth(c.from); ++i) in[i] = static_cast<uint8_t>(u >> (8 * i));
    ASSERT_TRUE(ConvertSampleFormat(out, in, 1, c.to, c.from, 0));
    int32_t v = 0;
    const int b = BytesOfDepth(c.to);
    for (int i = 0; i < b; ++i) v |= out[i] << (8 * i);
    v = (v << (32 - 8 * b)) >> (32 - 8 * b);
    EXPECT_EQ(v, c.want) << c.from << "->" << c.to << " " << c.in;
  }
  // Right-aligned 24-bit values of 16-bit samples, and back.
  int16_t s[2] = {-32768, 12345};
  int32_t w[2];
  ASSERT_TRUE(ConvertSampleFormat(w, s, 2, 32, 16, 24));
  EXPECT_EQ(w[0], -32768 * 256);
  EXPECT_EQ(w[1], 12345 * 256);
  ASSERT_TRUE(ConvertSampleFormat(s, w, 2, 16, 32, 24));
  EXPECT_EQ(s[0], -32768);
  EXPECT_EQ(s[1], 12345);
  EXPECT_FALSE(ConvertSampleFormat(w, s, 1, 12, 16, 0));
}

TEST_F(SampleFunctionsTest, InvertOfTheMostNegativeSample) {
  Python("sf.write(folder + '/n.wav', np.array([-32768, 32767, -1, 0, 100], dtype=np.int16), 44100, subtype='PCM_16')\n");
  Show(Open("n.wav"), nullptr, 0, 5);
  EXPECT_EQ(InvertSelection(), 1);
  EXPECT_EQ(Samples("n.wav", "list(x[:, 0])"), "[32767, -32767, 1, 0, -100]");
}

TEST_F(SampleFunctionsTest, EscapeWithAbortRestoresBothSides) {
  // A linked pair of mono files and an interleaved stereo file; Escape comes
  // while the second channel is being written.
  Sox("l.wav", "-r 44100 -b 16 -c 1|synth 0.5 sine 440 gain -6");
  Sox("r.wav", "-r 44100 -b 16 -c 1|synth 0.5 sine 660 gain -6");
  Sox("s.wav", "-r 44100 -b 16 -c 2|synth 0.5 sine 440 sine 660 gain -6");
  struct Case {
    const char* left;
    const char* right;
  } cases[] = {{"l.wav", "r.wav"}, {"s.wav", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    const std::string left = ReadAll(Path(c.left)), right = c.right ? ReadAll(Path(c.right)) : "";
    uint8_t* l = Open(c.left);
    uint8_t* r = c.right ? Open(c.right) : nullptr;
    Show(l, r, 100, 20000);
    // Escape is down once the second channel's first block is written (the
    // first channel's pass writes one block: the selection fits in one).
    static int writes;
    writes = 0;
    gSampleWriteAt = [](const uint8_t* rec, const void* b, int32_t at, int32_t n) {
      ++writes;
      return SampleWriteAt(rec, b, at, n);
    };
    gSampleEscapeDown = []() -> int16_t { return writes >= 2; };
    answers_ = {1};
    EXPECT_EQ(ApplyChangeGain(5000), kAbortedByUser);
    EXPECT_EQ(TakeAlerts(), std::vector<std::string>{"[2][Abort sample process?][Abort|Continue]"});
    EXPECT_EQ(ReadAll(Path(c.left)), left);
    if (c.right) {
      EXPECT_EQ(ReadAll(Path(c.right)), right);
    }
    EXPECT_EQ(SampleUndo().type, 0);
    EXPECT_EQ(writes, 4);  // both channels written, then the first put back
    gSampleEscapeDown = nullptr;
    gSampleWriteAt = SampleWriteAt;
    CloseAudioFile(l);
    if (r) CloseAudioFile(r);
  }
  // Continue goes on to the end.
  uint8_t* m = Open("l.wav");
  Show(m, nullptr, 0, 22050);
  gSampleEscapeDown = []() -> int16_t { return 1; };
  answers_ = {2, 2};  // asked after the undo copy's block and after the inverted block
  EXPECT_EQ(InvertSelection(), 1);
  EXPECT_EQ(TakeAlerts(), std::vector<std::string>(2, "[2][Abort sample process?][Abort|Continue]"));
  EXPECT_EQ(SampleUndo().type, 12);
}

TEST_F(SampleFunctionsTest, OnlyAnEscapePressedDuringTheProcessAsks) {
  // The program's own key state: an Escape pressed and released before the
  // process (one that closed a menu) is no abort; one pressed while the
  // blocks are written asks, and Abort leaves the file as it was.
  Sox("m.wav", "-r 44100 -b 16 -c 1|synth 0.5 sine 440 gain -6");
  uint8_t* m = Open("m.wav");
  static bool pressDuring;
  gSampleWriteAt = [](const uint8_t* rec, const void* b, int32_t at, int32_t n) {
    if (pressDuring) {
      host::SetKeyState(VK_ESCAPE, true);
      host::SetKeyState(VK_ESCAPE, false);
      pressDuring = false;
    }
    return SampleWriteAt(rec, b, at, n);
  };
  gSampleEscapeDown = EscapeDown;
  const struct Case {
    bool before, during;
    int32_t result;
  } cases[] = {{false, false, 1}, {true, false, 1}, {false, true, kAbortedByUser}, {true, true, kAbortedByUser}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "before " << c.before << " during " << c.during);
    const std::string was = ReadAll(Path("m.wav"));
    Show(m, nullptr, 0, 22050);
    if (c.before) {
      host::SetKeyState(VK_ESCAPE, true);
      host::SetKeyState(VK_ESCAPE, false);
    }
    pressDuring = c.during;
    answers_ = {1};
    EXPECT_EQ(InvertSelection(), c.result);
    EXPECT_EQ(TakeAlerts().size(), c.during ? 1u : 0u);
    EXPECT_EQ(ReadAll(Path("m.wav")) != was, c.result == 1);
    answers_.clear();
  }
  gSampleWriteAt = SampleWriteAt;
  EscapeDown();
}

}  // namespace
