// Exporting a virtual project as an integer WAV file: its float mix is
// rendered through a play unit without a device and written whole, and a
// mix too long for the 2 GB limit is refused before anything is rendered.
// Its selected objects saved as an object file and read back into another
// virtual project.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/base/tests/TestFiles.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/dsp/DitherNoise.h"
#include "trelvo/store/EdlImport.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/engine/tests/MixFixture.h"

namespace {

class VipExportTest : public MixFixture {
 protected:
  void SetUp() override {
    MixFixture::SetUp();
    if (HasFatalFailure()) return;
    dir_ = host::test::MakeTempFolder("vipexport");
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    MixFixture::TearDown();
  }
  // The sample data of a WAV file (after its "data" header) and its bits.
  static std::string DataOf(const std::string& path, int* bits) {
    const std::string f = host::test::ReadWholeFile(path);
    const size_t data = f.find("data");
    const size_t fmt = f.find("fmt ");
    if (data == std::string::npos || fmt == std::string::npos) return {};
    *bits = static_cast<unsigned char>(f[fmt + 22]) | (static_cast<unsigned char>(f[fmt + 23]) << 8);
    return f.substr(data + 8);
  }
  static LONG At24(const std::string& d, size_t i) {
    LONG v = static_cast<unsigned char>(d[3 * i]) | (static_cast<unsigned char>(d[3 * i + 1]) << 8) |
             (static_cast<unsigned char>(d[3 * i + 2]) << 16);
    return v & 0x800000 ? v - 0x1000000 : v;
  }
  std::string dir_;
};

TEST_F(VipExportTest, TheFloatMixIsWrittenAtTheChosenDepthToTheLastObjectsEndAndItsRunOn) {
  ProjektInfo* source = Constant(3000, 24576, -8192);
  ProjektInfo* v = Vip(1, 5000);
  ASSERT_TRUE(source && v);
  v->pi_Length = 5000;
  ASSERT_NE(Object(TrackOf(v, 0), source, 0, 3000), nullptr);
  v->pi_RangeInfo.ri_Left = 100;
  v->pi_RangeInfo.ri_Right = 200;
  const std::string path = dir_ + "/mix24.wav";
  ASSERT_EQ(ExportFloatProjectAsInteger(v, 24, path.c_str()), 1);
  int bits = 0;
  const std::string d = DataOf(path, &bits);
  EXPECT_EQ(bits, 24);
  // The project lasts 5000 frames, its object ends at 3000: the file holds
  // that and the run-on of "StudioBuffer" frames.
  ASSERT_EQ(d.size(), (3000u + kFrames) * 2 * 3);
  // 0.75 and -0.25 of full scale inside the object, silence behind it.
  EXPECT_NEAR(At24(d, 2 * 1500), 6291456, 2);
  EXPECT_NEAR(At24(d, 2 * 1500 + 1), -2097152, 2);
  EXPECT_NEAR(At24(d, 2 * 2999), 6291456, 2);
  EXPECT_EQ(At24(d, 2 * 3000), 0);
  EXPECT_EQ(At24(d, 2 * (3000 + kFrames - 1) + 1), 0);
  // The range the user had is back.
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, 100);
  EXPECT_EQ(v->pi_RangeInfo.ri_Right, 200);
}

TEST_F(VipExportTest, TheWaveExportOfAVipWritesItsMixIn16Bits) {
  ProjektInfo* source = Constant(2000, 24576, -8192);
  ProjektInfo* v = Vip(1, 3000);
  ASSERT_TRUE(source && v);
  v->pi_Length = 3000;
  ASSERT_NE(Object(TrackOf(v, 0), source, 1000, 3000), nullptr);
  const std::string path = dir_ + "/mix.wav";
  ASSERT_EQ(ExportProjectAsWave(v, path.c_str()), 1);
  int bits = 0;
  const std::string d = DataOf(path, &bits);
  EXPECT_EQ(bits, 16);
  ASSERT_EQ(d.size(), (3000u + kFrames) * 2 * 2);
  auto at = [&](size_t i) {
    return static_cast<SHORT>(static_cast<unsigned char>(d[2 * i]) | (static_cast<unsigned char>(d[2 * i + 1]) << 8));
  };
  EXPECT_EQ(at(2 * 500), 0);
  EXPECT_NEAR(at(2 * 2000), 24576, 1);
  EXPECT_NEAR(at(2 * 2000 + 1), -8192, 1);
}

// One object of a 16-bit file at unity gain, bounced to 16 bits through
// both export commands: without dither the file holds the source's samples;
// with dither the noise lies within a step and leans nowhere.
TEST_F(VipExportTest, ALosslessBounceGivesBackItsSourceSamples) {
  const std::string check = "/usr/bin/python3 '" TEST_SOURCE_DIR "/bounce_check.py' ";
  const std::string wav = dir_ + "/source.wav";
  constexpr LONG kLength = 30000;
  ASSERT_EQ(std::system((check + "make '" + wav + "' " + std::to_string(kLength) + " >/dev/null").c_str()), 0);
  ProjektInfo* source = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(source, nullptr);
  waves_.push_back(source);
  ProjektInfo* v = Vip(1, kLength);
  ASSERT_NE(v, nullptr);
  v->pi_Length = kLength;
  ASSERT_NE(Object(TrackOf(v, 0), source, 0, kLength), nullptr);
  // Both exports run on by "StudioBuffer" frames after the object.
  auto verdict = [&](const char* mode, const std::string& path) {
    std::string out;
    if (FILE* p = popen((check + mode + " '" + wav + "' '" + path + "' " + std::to_string(kFrames)).c_str(), "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, p)) out += line;
      pclose(p);
    }
    return out;
  };
  struct Case {
    const char* name;
    LONG dither;
    const char* mode;
  };
  const Case cases[] = {{"plain", 1, "exact"}, {"triangular", 3, "dithered"}, {"rectangular", 2, "dithered"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_Settings.DitherFlags = c.dither;
    g_Settings.DitherBits = 0.5f;
    BuildDitherNoiseTable();
    const std::string wave = dir_ + "/" + c.name + "-wave.wav", integer = dir_ + "/" + c.name + "-16.wav";
    ASSERT_EQ(ExportProjectAsWave(v, wave.c_str()), 1);
    ASSERT_EQ(ExportFloatProjectAsInteger(v, 16, integer.c_str()), 1);
    EXPECT_EQ(verdict(c.mode, wave), "ok\n");
    EXPECT_EQ(verdict(c.mode, integer), "ok\n");
  }
  g_Settings.DitherFlags = 1;
  BuildDitherNoiseTable();
}

TEST_F(VipExportTest, AMixBeyondTwoGigabytesIsCutAfterTheMessage) {
  ProjektInfo* v = Vip(1, 1000);
  ASSERT_NE(v, nullptr);
  // Both exports: the float rendering beyond 268,435,328 frames, the 16-bit
  // one beyond 536,870,656. Asked for the file, the user cancels.
  const struct {
    LONG length;
    bool integer;
  } cases[] = {{268435329, true}, {536870657, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    v->pi_Length = c.length;
    host::test::TakeMessageBoxRecords();
    host::test::TakeFileDialogRecords();
    host::test::FileDialogAnswer cancel;
    cancel.ok = false;
    host::test::PushFileDialogAnswer(cancel);
    EXPECT_EQ(c.integer ? ExportFloatProjectAsInteger(v, 16, nullptr) : ExportProjectAsWave(v, nullptr), 0);
    auto boxes = host::test::TakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("will be truncated"), std::string::npos);
    EXPECT_EQ(host::test::TakeFileDialogRecords().size(), 1u);
  }
}

// A drive without room for the WAV asks before anything is rendered:
// "Cancel" writes nothing, "Other Directory" takes the place named next; a
// CD drive is never written to.
TEST_F(VipExportTest, AnExportWithoutRoomAsksForAnotherPlaceFirst) {
  ProjektInfo* source = Constant(1000, 24576, -8192);
  ProjektInfo* v = Vip(1, 1000);
  ASSERT_TRUE(source && v);
  v->pi_Length = 1000;
  ASSERT_NE(Object(TrackOf(v, 0), source, 0, 1000), nullptr);
  const std::string short_ = dir_ + "/short.wav", other = dir_ + "/other.wav";
  struct Restore {
    ~Restore() {
      trelvo::test::SetFreeSpaceOverride(~0ull);
      trelvo::test::SetDriveTypeOverride(0);
    }
  } restore;
  std::string asked;
  // 1. Cancel.
  trelvo::test::SetFreeSpaceOverride(1000);
  host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [&](HWND d) {
    char text[600];
    GetDlgItemText(d, IDC_REQUESTER_TEXT, text, sizeof text);
    asked = text;
    host::test::ClickButton(d, 2);
  });
  EXPECT_EQ(ExportProjectAsWave(v, short_.c_str()), 0);
  EXPECT_NE(asked.find("1.000 Bytes"), std::string::npos) << asked;
  // The drive named by the mount point of the file's folder.
  EXPECT_NE(asked.find("on drive '" + MountPointOf(dir_.c_str()) + "' is"), std::string::npos) << asked;
  EXPECT_FALSE(std::filesystem::exists(short_));
  // 2. Other Directory: the file dialog's place, where there is room.
  host::test::TakeFileDialogRecords();
  host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [](HWND d) {
    trelvo::test::SetFreeSpaceOverride(~0ull);
    host::test::ClickButton(d, 1);
  });
  host::test::FileDialogAnswer chosen;
  chosen.files = {other};
  host::test::PushFileDialogAnswer(chosen);
  ASSERT_EQ(ExportFloatProjectAsInteger(v, 24, short_.c_str()), 1);
  EXPECT_EQ(host::test::TakeFileDialogRecords().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(short_));
  int bits = 0;
  EXPECT_EQ(DataOf(other, &bits).size(), (1000u + kFrames) * 2 * 3);
  // 3. A CD drive: another place is asked for at once.
  trelvo::test::SetDriveTypeOverride(DRIVE_CDROM);
  host::test::FileDialogAnswer cancel;
  cancel.ok = false;
  host::test::PushFileDialogAnswer(cancel);
  EXPECT_EQ(ExportProjectAsWave(v, short_.c_str()), 0);
  EXPECT_EQ(host::test::TakeFileDialogRecords().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(short_));
}

TEST_F(VipExportTest, SelectedObjectsSavedAsAnObjectFileAreReadBackIntoAnotherVip) {
  ProjektInfo* source = Constant(3000, 1000, 1000);
  ProjektInfo* v = Vip(2, 5000);
  ProjektInfo* target = Vip(1, 5000);
  ASSERT_TRUE(source && v && target);
  PlayListEntry* chosen = Object(TrackOf(v, 0), source, 100, 1100, 500);
  ASSERT_NE(Object(TrackOf(v, 1), source, 2000, 2500), nullptr);
  ASSERT_NE(chosen, nullptr);
  const std::string path = dir_ + "/parts.OBJ";
  // Nothing selected: nothing to save.
  EXPECT_EQ(SaveObjectFile(v, path.c_str()), 0);
  chosen->ple_Flags |= OF_SELECTED;
  ASSERT_EQ(SaveObjectFile(v, path.c_str()), 1);
  const std::string file = host::test::ReadWholeFile(path);
  ASSERT_GE(file.size(), 16u);
  EXPECT_EQ(file.substr(8, 8), "QUIBSOBJ");

  target->pi_RangeInfo.ri_Left = target->pi_RangeInfo.ri_Right = 300;
  host::test::FileDialogAnswer answer;
  answer.files = {path};
  host::test::PushFileDialogAnswer(answer);
  LoadObjectFile(target);
  SampleInfo* track = TrackOf(target, 0);
  ASSERT_EQ(track->si_ObjectCount, 1);
  auto* o = FirstEntry<PlayListEntry>(&track->si_Objects);
  EXPECT_EQ(o->ple_PI, source);
  EXPECT_EQ(o->ple_StartZeit, 300);
  EXPECT_EQ(o->ple_EndZeit, 1300);
}

}  // namespace

namespace {

// A VIP written as an edit decision list comes back through the list's
// import: the same tracks, names, mute and the objects at their places with
// their source spans, fades and names.
TEST_F(VipExportTest, AnEdlExportIsReadBackByTheEdlImport) {
  const std::string wav = dir_ + "/source.wav";
  ASSERT_EQ(std::system(("sox -n -b 16 -r 44100 -c 2 '" + wav + "' synth 1 sine 440 >/dev/null 2>&1").c_str()), 0);
  ProjektInfo* source = OpenMediaFile(wav.c_str(), 0, 1, nullptr, nullptr, 0);
  ASSERT_NE(source, nullptr);
  ProjektInfo* v = Vip(2, 100000);
  ASSERT_NE(v, nullptr);
  PlayListEntry* o = Object(TrackOf(v, 0), source, 1000, 2000, 500);
  ASSERT_NE(o, nullptr);
  std::strcpy(o->ple_Name, "Take \"one\"");
  o->ple_FadeInLength = 100;
  o->ple_Volume = 32768;
  std::strcpy(TrackOf(v, 1)->si_Name, "Bass");
  TrackOf(v, 1)->si_TrackFlags |= 0x1;
  const std::string edl = dir_ + "/song.edl";
  ASSERT_EQ(ExportVipAsEdl(v, edl.c_str()), 1);
  const std::string text = host::test::ReadWholeFile(edl);
  EXPECT_EQ(text.rfind("QUIB EDL File Format Version 1.30\r\nSample Rate: 44100\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("source.wav\""), std::string::npos) << text;

  std::vector<ProjektInfo*> before;
  for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); p; p = NextEntry(p)) before.push_back(p);
  char path[MAX_PATH];
  host::CopyBounded(path, sizeof path, edl.c_str());
  HMMIO file = MyMmioOpen(path, MMIO_READ, 1);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ImportEdl(file, "song.edl", path, 0), 1);
  MyMmioClose(file);
  ProjektInfo* back = nullptr;
  for (auto* p = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); p; p = NextEntry(p))
    if (std::find(before.begin(), before.end(), p) == before.end()) back = p;
  ASSERT_NE(back, nullptr) << text;
  ASSERT_EQ(back->pi_Mode, 2);
  EXPECT_STREQ(TrackOf(back, 1)->si_Name, "Bass");
  EXPECT_TRUE(TrackOf(back, 1)->si_TrackFlags & 0x1);
  SampleInfo* t = TrackOf(back, 0);
  ASSERT_EQ(t->si_ObjectCount, 1) << text;
  auto* r = FirstEntry<PlayListEntry>(&t->si_Objects);
  EXPECT_EQ(r->ple_StartZeit, 1000);
  EXPECT_EQ(r->ple_EndZeit, 2000);
  EXPECT_EQ(r->ple_SourceStart, 500);
  EXPECT_EQ(r->ple_FadeInLength, 100);
  EXPECT_NEAR(r->ple_Volume, 32768, 2);
  EXPECT_STREQ(r->ple_Name, "Take 'one'");
  EXPECT_EQ(ExportVipAsEdl(source, (dir_ + "/wave.edl").c_str()), 0) << "only a VIP is a list of objects";
}

}  // namespace
